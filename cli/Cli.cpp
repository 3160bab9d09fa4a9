/*
 * Turns a command line into one run of a command and its exit status. RunCli looks the first word
 * up in the static table from Commands(), which holds each command's help, options, function and
 * effect on files, then parses the rest with TArguments and calls the function with a
 * TCommandContext. Failures travel as exceptions, which RunCli turns into messages and statuses.
 * Damage found in containers is gathered in a list while the command runs and reported at the end,
 * where it can still turn success into an error. Open containers are cleared last, once their
 * damage has been read.
 */
#include "cli/Cli.h"

#include "cli/Commands.h"
#include "containers/Cancel.h"
#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/History.h"
#include "containers/KindTexts.h"
#include "containers/Notices.h"
#include "containers/Opener.h"
#include "containers/Platform.h"

#include <algorithm>
#include <cstring>
#include <exception>

#ifndef QUIVER_VERSION
// Used when the build does not define the version; the macro must expand to a string, as --version
// streams it.
#define QUIVER_VERSION "unknown"
#endif

namespace quiver::cli {

namespace {

// What a command does to files decides two things in RunCli: anything but Reads gets the Ctrl-C
// handling that stops at a safe point, and only Changes accepts the history options and shows
// their help. A new command that writes must therefore not be left at the default.
enum class TEffect {
    Reads,
    // Writes files: Ctrl-C then stops it at a safe point rather than at once, so nothing
    // is left half written.
    WritesFiles,
    // Changes a container, likewise, keeping what it replaces in the history.
    Changes,
};

// One row of the command table. The rows are filled by position, so the order of the fields
// matters, and the two with defaults stand last so that a row may leave them out.
struct TCommand {
    const char* Name;
    const char* Summary;
    // A string rather than a literal pointer, because some help texts are put together at run time
    // from the names of the container kinds.
    std::string Help;
    std::vector<TOption> Options;
    // Returns the exit status of a run that came to its end; trouble is thrown instead and gets
    // its status in RunCli.
    int (*Run)(TCommandContext&);
    // The default suits commands that only read. It also means that Ctrl-C is left to its ordinary
    // effect.
    TEffect Effect = TEffect::Reads;
    // The exit status of an error. diff gives 1 for "different", as diff does, so its
    // errors give 2.
    int ErrorStatus = esFailure;
};

// The kinds quiver-cli new writes, a line each, as its help lists them.
std::string NewKindLines()
{
    std::string lines;
    // Kinds without a CliName are skipped, so the list in the help follows the table of kinds and
    // needs no change here when a kind is added.
    for (const TContainerKindInfo& kind : ContainerKinds())
        if (kind.CliName != nullptr) {
            std::string name = kind.CliName;
            // Pads the name to 8 characters, so a name of 3 gets 5 spaces and its description
            // starts after 10 characters, the indent of 2 included. A name of 8 or more gets one
            // space, which also keeps the unsigned subtraction from wrapping round.
            lines += "  " + name + std::string(name.size() < 8 ? 8 - name.size() : 1, ' ') + kind.CliDescription + "\n";
        }
    return lines;
}

// The three predicates from here on are filters handed to KindNamesText, so that the help names
// the kinds whose table entries have the feature. This one needs both directories and a non-null
// AddedFileName, and serves the text of "add" about subdirectories.
bool WithFolderRule(const TContainerKindInfo& kind)
{
    return kind.HasDirs && kind.AddedFileName != nullptr;
}

// Filter for the help of "rename", which lists the kinds that can rename in place.
bool Renamed(const TContainerKindInfo& kind)
{
    return kind.CanRename;
}

// Filter for the help of "move". It asks for less than WithFolderRule: a kind with directories but
// a null AddedFileName passes here and not there.
bool WithDirs(const TContainerKindInfo& kind)
{
    return kind.HasDirs;
}

// text broken into lines of at most width characters at its spaces.
std::string Wrapped(const std::string& text, std::size_t width)
{
    // The result grows in one string, and lineStart is the index in it where the current line
    // begins, so lines.size() - lineStart is the length of that line so far. Width is counted in
    // bytes, and an empty text gives a single line break.
    std::string lines;
    std::size_t lineStart = 0;
    std::size_t wordStart = 0;
    while (wordStart < text.size()) {
        // Only the space character ends a word. Two spaces in a row give an empty word between
        // them, which is added like any other, so inner runs of spaces are kept within a line.
        std::size_t wordEnd = text.find(' ', wordStart);
        if (wordEnd == std::string::npos)
            wordEnd = text.size();
        std::string word = text.substr(wordStart, wordEnd - wordStart);
        // The 1 is the space that would go before the word. With width 10 and "aaaa bbbb cccc",
        // the second word makes 4 + 1 + 4 = 9 and stays, while the third would make 9 + 1 + 4 = 14
        // and starts a new line. A line that is still empty takes its word whatever the length, so
        // a word longer than width is not split and overruns the limit.
        if (lines.size() > lineStart && lines.size() - lineStart + 1 + word.size() > width) {
            lines += "\n";
            // Taken after the line break is added, so that the break does not count towards the
            // new line's length.
            lineStart = lines.size();
        } else if (lines.size() > lineStart) {
            lines += " ";
        }
        lines += word;
        // Steps over the space. After the last word this lands beyond the end of the text, which
        // ends the loop.
        wordStart = wordEnd + 1;
    }
    // The last line gets its break here, since the loop adds breaks only between lines.
    return lines + "\n";
}

// Shared by the commands that offer --json, so that its spelling and its lack of a value are the
// same for each of them.
const TOption JsonOption = {"--json", nullptr, false};

// The table of commands, in the order the general help prints them. It is a local static, built on
// the first call, because its help texts call KindNamesText and NewKindLines, which are then not
// needed during start-up. It is not changed afterwards, so pointers into it, such as those
// FindCommand returns, stay good for the rest of the run.
const std::vector<TCommand>& Commands()
{
    // Each row gives name, summary, help, options and function, then the effect and the error
    // status where the defaults do not fit. The options listed here are the ones the parser
    // accepts and the help text is separate prose, so a new option has to be entered in both.
    // Commands that change a container do not list the history options, which RunCli appends.
    static const std::vector<TCommand> commands = {
        {"info",
         "the kind of a container, its size and what the kind allows",
         R"(Usage: quiver-cli info [--json] CONTAINER

Prints the container's kind ()" +
             KindNamesText() + R"(),
its number of entries and directories, its size in bytes, and what its kind allows:
writing, renaming in place, directories. Plain output is one "key: value" line per
item:

  kind: GOB 2.0
  entries: 412
  dirs: 23
  size: 10483921
  writable: yes
  can_rename: yes
  has_dirs: yes

--json prints one object with the same keys: "kind" (string), "entries", "dirs",
"size" (numbers), "writable", "can_rename", "has_dirs" (true or false).
)",
         {JsonOption},
         RunInfo},
        {"list",
         "the entries in directory order, with their sizes",
         R"(Usage: quiver-cli list [--json] CONTAINER [MASK...]

Lists every entry in directory order with its full name inside the container, whose
directories are separated by "\". Plain output is one line per entry: the size in
bytes, a tab, the name. Control characters in a name are shown as "?"; --json gives
names exactly.

MASK selects entries by their full name: "*" stands for any run of characters, "?"
for one character, ";" separates masks; letter case is ignored. An entry is listed
when any mask matches it. Quote masks so the shell leaves them alone.

--json prints an array with one object per entry: "index" (0-based position in
directory order), "name", "size", "offset". Each byte of a name above 0x7F is written
as \u00XX, so decoding the string as Latin-1 gives back its exact bytes.
)",
         {JsonOption},
         RunList},
        {"cat",
         "one entry's bytes to standard output",
         R"(Usage: quiver-cli cat CONTAINER NAME
       quiver-cli cat --index N CONTAINER
       quiver-cli cat 'CONTAINER>NAME'

Writes the bytes of one entry to standard output.

By NAME, the full name inside the container is looked up ignoring case, and the first
of several equal names is taken. --index N takes exactly the entry at 0-based position
N in directory order (as "list --json" gives it), so every entry is reachable even
when names repeat. The one-argument form 'CONTAINER>NAME' opens the entry the way
nested paths are opened everywhere: by the file name of its last component, at the
container's root.
)",
         {{"--index", nullptr, true}},
         RunCat},
        {"extract",
         "entries to files, recreating their directories",
         R"(Usage: quiver-cli extract CONTAINER [-C DIR | --here] [--overwrite] [MASK...]

Writes the matching entries (all when no MASK is given; masks as in "list") to files
below DIR, the current directory by default, and recreates their directories.

  -C DIR, --directory DIR   extract below DIR, which must exist
  --here                    extract into a new folder beside the container, named
                            after it ("freedoom2"; "freedoom2~1" when that is taken)
  --overwrite               replace existing files

An existing file is not replaced without --overwrite: it is reported and the exit
status is 1. Entries whose full names repeat (ignoring case), as is common in WAD
files, are all written: the first under its own name, each later one with "~N"
before the extension of its last component (THINGS, THINGS~1, THINGS~2; a.txt,
a~1.txt), N being the smallest number from 1 up that no entry of the container
already uses. The names depend on the whole container, not on the masks.

Nothing is written outside DIR. An entry whose name is empty, ".", "..", absolute, or
has a ".." component, a "/" or a NUL byte (on Windows also a ":", a "\" in a name
without directories, or a device name such as CON) is refused with a message; the
other entries are still extracted, and the exit status is 1. Symbolic links below DIR
are never followed.
)",
         {{"--directory", "-C", true}, {"--here", nullptr, false}, {"--overwrite", nullptr, false}},
         RunExtract,
         TEffect::WritesFiles},
        {"export",
         "pictures to PNG and sounds to WAV files",
         R"(Usage: quiver-cli export CONTAINER [-C DIR | --here] [--format png|wav] [--palette NAME]
                         [--overwrite] [--json] [MASK...]

Converts the matching entries (masks as in "list") that are pictures or sounds of the
games' own formats to files below DIR, recreating their directories as "extract"
does: pictures to PNG files, transparent where the format leaves pixels out, and
sounds to WAV files. Without a MASK every picture and sound is converted. Each file
is named after its entry with ".png" or ".wav" appended (TITLEPIC.png,
textures\wall.bm.png, DSPISTOL.wav); the rules of "extract" for repeated names,
unsafe names and existing files hold alike.

  -C DIR, --directory DIR   write below DIR, which must exist
  --here                    write into a new folder beside the container, named after
                            it, as extract --here does
  --format png|wav          convert only pictures, or only sounds
  --palette NAME            show pictures in this palette: an entry of the container
                            by its full name, else a file; by default each picture
                            takes the container's palette nearest to it by directory
                            (PLAYPAL, gfx\palette.lmp, a .PAL, PLTT or .CMP), and
                            grey levels when it has none or it does not decode
  --overwrite               replace existing files
  --json                    print what became of each entry

Pictures: Doom flats, patches, sprites and graphics (also patches outside the marker
sections that PNAMES names or whose structure shows them), Quake pictures, the console
font and textures (.mip), Dark Forces BM, Jedi Knight MAT, PCX; PNG entries are
written as they are. A multiple BM or a MAT of several cels gives a file for each
frame, numbered from 0 (SWITCH.BM.0.png, SWITCH.BM.1.png). A paletted picture keeps
its indices and palette (an indexed PNG, its transparent index in tRNS); a Doom
picture's offsets go into a grAb chunk, a BM's flags and a .mip's name into a qvSr
chunk. Sounds: Doom DMX sounds, Doom PC speaker sounds (as square waves), Creative
Voice (VOC) and WAV files.

A matching entry that is no picture or sound, or whose data does not decode, is
reported on standard error and left out; the others are still converted, and the
exit status is 1. Pictures in grey levels for want of a palette are written; a
warning on standard error says why, once for each palette, and leaves the exit
status as it is.

--json prints an array with one object per entry reported: "index", "name", "type"
(what the entry was taken for), "format" ("png", "wav" or null), "file" (the path
written, or null) and "error" (null, or why nothing was written).
)",
         {{"--directory", "-C", true},
          {"--here", nullptr, false},
          {"--format", nullptr, true},
          {"--palette", nullptr, true},
          {"--overwrite", nullptr, false},
          JsonOption},
         RunExport,
         TEffect::WritesFiles},
        {"thumbnail",
         "a container's picture, small, as a PNG file",
         R"(Usage: quiver-cli thumbnail [--size N] CONTAINER OUT.png

Writes the picture that stands for the container, made to fit an N x N square (128 by
default, at most 1024) with its proportions kept, to OUT.png: a WAD's TITLEPIC, a Jedi
Knight container's first MAT, else the first picture the container holds that
decodes, in the container's palette. Pictures smaller than the square are written at
their own size. This is the command the file managers' thumbnailer runs; it writes
OUT.png and nothing else, and a link in its place is not followed.

A container without a picture, or whose first 16 pictures do not decode, is an error
(exit status 1), and OUT.png is not written.
)",
         {{"--size", nullptr, true}},
         RunThumbnail,
         TEffect::WritesFiles},
        {"check",
         "validate a container's structure",
         R"(Usage: quiver-cli check CONTAINER

Reads the container's header and directory and checks that every entry lies inside
the file and has a usable name. Prints one line per problem, then a summary line:
"no problems found", "1 problem found" or "N problems found". Exit status 0 when the
container is sound, 1 when it is damaged or cannot be read.
)",
         {},
         RunCheck},
        {"diff",
         "what differs between two containers, or a container and a folder",
         R"(Usage: quiver-cli diff A B [--json] [--content] [MASK...]

Compares the entries of A and B, each a container (nested paths too) or a folder of
files, of the same kind or not. Entries match by full name, letter case ignored; when
a name repeats (WAD lumps), the k-th entry of that name in A matches the k-th in B.
When one side is a folder, the container's entries are named as "extract" names
their files (THINGS, THINGS~1, ...), so a container and what it was extracted to
compare equal; a folder's files are named by their paths below it, with "\" between
directories. Masks (as in "list") select the entries compared, by those names.

Prints one line per difference, nothing when A and B are equal, fields separated by
tabs, the name as "list" shows it:

  only-in-a   NAME  SIZE       the entry is in A alone
  only-in-b   NAME  SIZE       the entry is in B alone
  changed     NAME  SIZE-A  SIZE-B   in both, with other sizes or other bytes
  moved       NAME  INDEX-A  INDEX-B   in both, in another order (WAD, LFD)

The differences come in A's order, then those only in B in B's order. Bytes are read
only where the sizes are equal, up to the first that differs. Where order is part of
the container (WAD, LFD, on both sides) the entries are told that moved: the fewest
that, moved, give B's order; INDEX is the 0-based position in directory order.

  --content   read every entry in both, and give each changed one's SHA-256 on
              either side after the sizes (the hashes of what "cat" writes)
  --json      print an array with one object per difference: "change" (one of the
              words above), "name", "index_a", "index_b", "size_a", "size_b" (null
              on the side without the entry), with --content "sha256_a", "sha256_b"

Exit status 0 when A and B are equal, 1 when they differ, 2 on trouble: a side that
cannot be read, a damaged container, wrong usage, a mask that matches no entry.
)",
         {JsonOption, {"--content", nullptr, false}},
         RunDiff,
         TEffect::Reads,
         esUsage},
        {"add",
         "add files and directories to a container",
         R"(Usage: quiver-cli add CONTAINER PATH... [--no-auto-dir] [--convert [--palette NAME]]
       quiver-cli add CONTAINER PATH... [--after LUMP | --index N | --namespace NS]

Adds files and whole directories. An entry of the same name is replaced. A directory
is added with its own name as the top directory of its entries. Files added directly
to a )" + KindNamesText(WithFolderRule) +
             R"( container go to the usual subdirectory for
their extension (for example "cog\" or "maps\") unless --no-auto-dir is given.

In a WAD, where order is meaning and names repeat, no lump is replaced: the files go
to the end in the order given, a directory's files in name order, except that a
map's lumps follow its header in the order the engines read them (MAP01 or E1M1,
THINGS, LINEDEFS, SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS, REJECT,
BLOCKMAP, BEHAVIOR, SCRIPTS). A file's lump name is its name without the extension,
in upper case ("e1m1.txt" becomes E1M1); a name of more than 8 characters, or with
characters other than A-Z, 0-9 and [ ] - _ \, is refused and nothing is changed.

  --after LUMP       insert after the one lump named LUMP
  --index N          insert so that the first file becomes entry N (0-based)
  --namespace NS     insert before the namespace's end marker: F for the flats
                     (before F_END or FF_END), S for sprites, P for patches

--convert makes the PNG and WAV files named directly (not those inside a directory)
into the container's own formats first, as "import" does: in a WAD a PNG becomes a
flat between F_START and F_END, a sprite between S_START and S_END, a patch between
P_START and P_END and a graphic elsewhere, and a WAV a Doom sound; in a PAK a PNG
becomes a Quake picture (.lmp); in a Dark Forces GOB a BM, and a WAV a VOC sound; in
a GOB 2.0 container a MAT. Other files are added as they are.

  --convert          convert PNG and WAV files first
  --palette NAME     the palette the pictures take (as for "import")

The container is rebuilt into a new file, which then replaces it; the previous
version is kept as the backup (DARK.GOB becomes DARK.~GO).
)",
         {{"--no-auto-dir", nullptr, false},
          {"--convert", nullptr, false},
          {"--palette", nullptr, true},
          {"--after", nullptr, true},
          {"--index", nullptr, true},
          {"--namespace", nullptr, true}},
         RunAdd,
         TEffect::Changes},
        {"import",
         "PNG and WAV files into the games' own picture and sound formats",
         R"(Usage: quiver-cli import CONTAINER FILE... --as KIND [--palette NAME] [--name NAME]
                         [--after LUMP | --index N | --namespace NS] [--no-auto-dir]

Converts each FILE, a PNG picture or a WAV sound, into KIND and adds the result as
"add" adds a file (an entry of the same name is replaced; in a WAD the placing
options of "add" apply). Every file is converted before anything is written: a file
that cannot be converted is reported with the reason, and nothing is changed.

KIND is one of:
  patch   Doom patch, sprite or graphic (PNG)    lmp   Quake picture (PNG)
  flat    Doom flat (PNG)                        mip   Quake texture (PNG)
  sound   Doom sound (WAV)                       bm    Dark Forces BM (PNG)
  mat     Jedi Knight MAT (PNGs)                 voc   VOC sound (WAV)
  pcx     PCX picture (PNG)

A picture takes the indices of the container's palette: PLAYPAL, gfx\palette.lmp,
a .PAL or a .CMP of the container (the one nearest the root), or the one --palette
names (an entry of the container by its full name, else a file). A paletted PNG
whose palette is that palette keeps its indices exactly; any other picture has each
colour matched to the nearest colour of the palette (least squared distance in RGB),
never to Quake's fullbright colours (224 to 255) or to a kind's see-through colour.
Pixels with alpha below 128 are see-through: a patch leaves them out, a Quake
picture makes them 255, a BM colour 0 with its transparency flag, a MAT its key
colour 0; a flat, a Quake texture and a PCX refuse them. A PCX keeps the PNG's own
colours (at most 256) and needs no palette.

A patch takes its offsets from the PNG's grAb chunk; without one, a patch placed
between S_START and S_END (a sprite) stands at its bottom centre, any other at its
top left. A BM takes its flags, and a Quake texture its name, from the qvSr chunk
that "export" writes. Frames NAME.0.png, NAME.1.png, ... become the cels of one MAT.
A Quake texture's sides are multiples of 16; a flat is square or 64 pixels wide.
Sounds are mixed to mono and 8 bits, at their own rate.

Entries are named after their files, without ".png" or ".wav", with the kind's
extension (.lmp, .mip, .bm, .voc, .mat, .pcx) unless they have it: wall.bm.png
becomes wall.bm, and a file for a WAD becomes the lump named by its name in upper
case. --name NAME gives the one entry's name instead.
)",
         {{"--as", nullptr, true},
          {"--palette", nullptr, true},
          {"--name", nullptr, true},
          {"--no-auto-dir", nullptr, false},
          {"--after", nullptr, true},
          {"--index", nullptr, true},
          {"--namespace", nullptr, true}},
         RunImport,
         TEffect::Changes},
        {"delete",
         "remove entries from a container",
         R"(Usage: quiver-cli delete CONTAINER NAME...
       quiver-cli delete --index N CONTAINER

Removes every entry whose full name is one of the NAMEs (letter case ignored): in a
WAD, every lump of that name. A NAME that is not in the container is an error, and
then nothing is changed. --index N removes exactly the entry at 0-based position N
in directory order (as "list --json" gives it). The container is rebuilt and the
previous version kept as the backup, as for "add".
)",
         {{"--index", nullptr, true}},
         RunDelete,
         TEffect::Changes},
        {"rename",
         "rename one entry in place",
         R"(Usage: quiver-cli rename CONTAINER OLD NEW
       quiver-cli rename --index N CONTAINER NEW

Gives the entry OLD (full name, letter case ignored, the first of equal names), or
the entry at 0-based position N, the full name NEW, in place, in )" +
             KindNamesText(Renamed, " and ") + R"(
containers. A WAD lump name is stored in upper case and may repeat. When the
container refuses (the name exists already, or does not fit the kind), its messages
go to standard error and the exit status is 1.
)",
         {{"--index", nullptr, true}},
         RunRename,
         TEffect::Changes},
        {"move",
         "move entries into a directory",
         R"(Usage: quiver-cli move CONTAINER DIR NAME...
       quiver-cli move --to-index N CONTAINER [NAME...] [--index I]

Moves the named entries (full names) into the directory DIR inside the container, in
place; each keeps its file name, and "" means the root. Only )" +
             KindNamesText(WithDirs, " and ") + R"(
containers have directories. When the container refuses an entry, its messages go to
standard error and the exit status is 1.

With --to-index, in a WAD, the named lumps (each name held by one lump) and the lump
at position I are moved together, in their order, so that the first of them becomes
entry N; every other lump keeps its order. The WAD is rebuilt as for "add".
)",
         {{"--to-index", nullptr, true}, {"--index", nullptr, true}},
         RunMove,
         TEffect::Changes},
        {"new",
         "create an empty container",
         R"(Usage: quiver-cli new KIND CONTAINER [PATH...] [--no-auto-dir] [--overwrite]

Creates a container of KIND holding the PATHs, if any, named as "add" names them. It
is written beside CONTAINER and swapped in whole: a failure leaves what was there as it
was. An existing file at CONTAINER is not replaced unless --overwrite is given, and is
then kept as the backup. KIND is one of:

)" + NewKindLines(),
         {{"--no-auto-dir", nullptr, false}, {"--overwrite", nullptr, false}},
         RunNew,
         TEffect::Changes},
        {"history",
         "the versions a container's changes replaced",
         R"(Usage: quiver-cli history [--json] CONTAINER
       quiver-cli history --clear CONTAINER

Every change quiver-cli or the window makes to a container (add, delete, rename,
move, new --overwrite, putting an edited entry back, an undo) keeps what it replaced
as a version in the container's history, so that it can be taken back, also in a
later run. The versions live in the user's state directory ($XDG_STATE_HOME/quiver/
history, ~/.local/state/quiver/history by default; %LOCALAPPDATA%\Quiver\history on
Windows), a folder for each container by its absolute path. A rebuild's previous
file goes in under a second name (a hard link), copied only where the history lies
on another file system; an in-place rename keeps only the records it overwrote.

Prints the versions, newest first, one line each: its number, the time of the change
that replaced it (local time), its size in bytes and what that change did:

  12	2026-12-18 09:14:02	28881212	deleted 3,649 entries

A version keeps its number while it is in the history; "undo" and "restore" take
them. A container's history keeps its last 20 versions and at most 2048 MB of them,
the oldest going first; a change that replaces more than the size limit keeps its version in the
backup alone, and says so. Commands that change a container take
--history-versions N and --history-megabytes N to set these limits for that change;
--history-versions 0 keeps no version.

  --clear   remove the container's history, all of it
  --json    print an array of objects, newest first: "number", "time" (UTC, as
            2026-12-18T09:14:02Z), "command", "summary", "title" (what the
            window's Undo names), "size", "kind" ("whole" for the whole file,
            "records" for the records of a rename), "takes_back" (for an undo or
            a redo, the number of the version whose change it took back, else null)
)",
         {{"--clear", nullptr, false}, JsonOption},
         RunHistory},
        {"undo",
         "take back the last change to a container",
         R"(Usage: quiver-cli undo [--force] CONTAINER

Puts back the version before the newest change in the container's history that has
not been taken back, and prints what it took back ("undone: deleted 3 entries"). An
undo is a change of its own: the container is swapped whole, the previous file kept
as the backup and as a version, so "redo" and a further undo take it back too.
Undoing again takes back the change before.

When the container is not what the last change left, another program changed it
since, and nothing is restored unless --force is given (that change is then lost,
but it is kept as a version like any other).
)",
         {{"--force", nullptr, false}},
         RunUndo,
         TEffect::Changes},
        {"redo",
         "take back the last undo",
         R"(Usage: quiver-cli redo [--force] CONTAINER

Takes back the newest undo, when no other change came after it, and prints what it
gave back ("redone: deleted 3 entries"). --force as for "undo".
)",
         {{"--force", nullptr, false}},
         RunRedo,
         TEffect::Changes},
        {"restore",
         "put back a version from the history",
         R"(Usage: quiver-cli restore [--force] CONTAINER N

Puts back version N of the container's history, as "history" numbers it: the
container as it was before that version's change. Like "undo" it is a change of its
own, which can be undone. --force as for "undo".
)",
         {{"--force", nullptr, false}},
         RunRestore,
         TEffect::Changes},
    };
    return commands;
}

// A function rather than a constant like ToolHelpTail, because the list of games and kinds comes
// from KindsByGameText at run time. The full stop is added before wrapping, so that it counts
// towards the 84 characters and cannot push a line past them.
std::string ToolHelpHead()
{
    return R"(Usage: quiver-cli COMMAND [OPTION...] [ARGUMENT...]
       quiver-cli --help | --version

Looks into and changes the resource containers of classic games:
)" + Wrapped(KindsByGameText() + ".", 84) +
           R"(
Commands:
)";
}

// Fixed text without run-time parts. The exit statuses it promises are produced by RunCli,
// ReportDamage and the ErrorStatus of each command, so a change there has to be matched here.
const char* const ToolHelpTail = R"(
Wherever a command reads a container, CONTAINER may also name a container stored
inside another one, such as 'mods.gob>level.gob'; commands that change a container
need a file on disk. Names inside containers separate directories with "\".

Options may stand anywhere after the command; "--" ends them. Run
"quiver-cli COMMAND --help" for a command's options and output.

A container whose directory is damaged but can be read in part (a negative entry
count, an LFD cut short) is read up to the damage: a command that reads it shows or
writes what lies before, then reports the damage on standard error ("res.lfd is
damaged: ...") and its exit status is 1. "check" reports it as a problem; commands
that change a container refuse it.

Exit status: 0 on success, 1 when the operation failed, 2 for wrong usage; diff
gives 0 when equal, 1 when different, 2 on any error.
)";

// Prints the general help: the head, a line for each command in table order, then the tail. It
// leaves flushing to the caller.
void PrintToolHelp(TOutput& out)
{
    out << ToolHelpHead();
    for (const TCommand& command : Commands()) {
        std::string name = command.Name;
        // Command names must have at most 10 characters. "thumbnail" has 9 and gets one space; a
        // name of 11 would make the unsigned subtraction wrap to a huge count, and the string
        // constructor would throw.
        out << "  " << name << std::string(10 - name.size(), ' ') << command.Summary << '\n';
    }
    out << ToolHelpTail;
}

// Finds a command by its exact name, letter case included; abbreviations are not accepted. Returns
// nullptr for an unknown name, which the caller has to check, else a pointer into the static table
// that nobody has to free.
const TCommand* FindCommand(const std::string& name)
{
    for (const TCommand& command : Commands())
        if (name == command.Name)
            return &command;
    return nullptr;
}

// The core's notices, such as the entries a rename could not apply, go to standard
// error as plain lines.
class TStandardErrorNotices final : public TNoticeSink {
public:
    // The stream is borrowed: it has to stay open as long as the sink is in use, and is not closed
    // here.
    explicit TStandardErrorNotices(std::FILE* err) : FErr(err) {}
    // The second string of the interface is ignored, as plain lines have no place for it.
    void ShowNotice(const std::string& text, const std::string&) override
    {
        std::fputs(text.c_str(), FErr);
        // Ends the line only where the text does not do so itself, so that no blank line follows.
        // The test for empty comes first because back() on an empty string is undefined; an empty
        // notice prints an empty line.
        if (text.empty() || text.back() != '\n')
            std::fputc('\n', FErr);
    }

private:
    std::FILE* FErr;
};

// Installs a notice sink for the length of a scope and puts the previous one back at its end, on a
// normal return as well as when an exception passes through. Bindings may be nested, as long as
// they end in the reverse order of their start. The sink is not owned and has to outlive the
// binding.
class TNoticeBinding {
public:
    // SetNoticeSink hands back the sink it replaces, which is what the destructor needs for
    // restoring.
    explicit TNoticeBinding(TNoticeSink* sink) : FPrevious(SetNoticeSink(sink)) {}
    ~TNoticeBinding() { SetNoticeSink(FPrevious); }
    // A copy would restore the previous sink a second time, and possibly too early, while the
    // first binding is still meant to hold.
    TNoticeBinding(const TNoticeBinding&) = delete;
    TNoticeBinding& operator=(const TNoticeBinding&) = delete;

private:
    // The sink that was installed before, put back as it was by the destructor.
    TNoticeSink* FPrevious;
};

// The damage of the containers a command read, and of those it opened on the way to a
// nested one, once each: what lay before it was shown, but not all the container holds,
// so a command that succeeded otherwise fails.
int ReportDamage(std::FILE* err, std::vector<std::string> damage, int status, int errorStatus)
{
    // The open containers are asked here, before RunCli clears them; after ClearOpenContainers
    // there would be none left to ask. Their messages join those the command noted itself, and
    // come after them.
    for (std::string& onTheWay : OpenContainersDamage())
        damage.push_back(std::move(onTheWay));
    // Holds the messages already printed. A container can be noted by the command and be among the
    // open ones too, and its message should then appear once. The search is linear, which keeps
    // the order in which the messages were first met.
    std::vector<std::string> reported;
    for (const std::string& message : damage) {
        if (std::find(reported.begin(), reported.end(), message) != reported.end())
            continue;
        std::fprintf(err, "%s\n", message.c_str());
        reported.push_back(message);
    }
    // Without damage the command's own status stands, diff's 1 included.
    if (reported.empty())
        return status;
    // diff's 1 ("different") is a result, which the damage makes an error too.
    if (status == esSuccess || (errorStatus != esFailure && status == esFailure))
        return errorStatus;
    // What remains keeps its status: wrong usage and an interruption say more than the damage
    // would, and an ordinary command that failed has the error status already. For example, "list"
    // goes from 0 to 1 above, and diff from 0 or 1 to 2, while an interrupted "extract" comes
    // through here unchanged.
    return status;
}

// Accepted by the commands whose effect is Changes, in addition to their own options. For other
// commands they are unknown options and end in a usage error.
const std::vector<TOption> HistoryOptions = {{"--history-versions", nullptr, true},
                                             {"--history-megabytes", nullptr, true}};

// Printed after the command's own help wherever HistoryOptions are accepted. The 20 and 2048 are
// only text here: the limits in force without the options are those a THistorySettings starts
// with, so the two have to be kept in step.
const char* const HistoryOptionsHelp = R"(
The change keeps what it replaces in the container's history (see "quiver-cli
history --help"):

  --history-versions N    keep the last N versions of the container (20; 0 keeps
                          none)
  --history-megabytes N   keep at most N MB of the container's versions (2048)
)";

// Every change keeps its version in the user's history, within the limits given.
void KeepHistory(const TArguments& arguments)
{
    // Starts from the default limits and overrides only what was given. This runs for reading
    // commands too; their option table lacks the history options, so both lookups give nullptr and
    // the defaults are set.
    THistorySettings history;
    history.Enabled = true;
    if (const std::string* versions = arguments.Value("--history-versions")) {
        // The option's name goes along with the text of its value. A value of 0 is valid and
        // switches the history off for this run through the next line, while 5 leaves it on and
        // keeps five versions.
        history.Versions = ParseIndex(*versions, "--history-versions");
        history.Enabled = history.Versions > 0;
    }
    // Unlike the number of versions, a size of 0 does not clear Enabled here; it is passed on as a
    // limit like any other.
    if (const std::string* megabytes = arguments.Value("--history-megabytes"))
        history.Megabytes = static_cast<std::int64_t>(ParseIndex(*megabytes, "--history-megabytes"));
    // Replaces the settings as a whole, so limits from an earlier call of RunCli in the same
    // process do not carry over.
    SetHistorySettings(history);
}

// Prints the message and a hint where to read on. A null command means that none was recognised,
// and the hint then points to the general help instead of a command's own.
void PrintUsageError(std::FILE* err, const std::string& message, const char* command)
{
    std::fprintf(err, "quiver-cli: %s\n", message.c_str());
    if (command != nullptr)
        std::fprintf(err, "Try 'quiver-cli %s --help'.\n", command);
    else
        std::fputs("Try 'quiver-cli --help'.\n", err);
}

}  // namespace

// Prints one message for the user on a line of its own. Progress writes to the same stream, so it
// is told to hide first; otherwise the message could land in the middle of the progress display.
void TCommandContext::Report(const std::string& message) const
{
    Progress.Hide();
    std::fputs(message.c_str(), Err);
    std::fputc('\n', Err);
}

// Called by a command for a container it has read. The damage is only put on the list here;
// ReportDamage prints it once the command has ended and its output is flushed, and lets it decide
// the exit status. A container without damage adds nothing, and noting the same one twice does no
// harm, since equal messages are printed once.
void TCommandContext::NoteDamage(const TContainerFile& container) const
{
    if (!container.Damage().empty())
        Damage.push_back(DamagedText(container.Path(), container.Damage()));
}

// Runs one command and returns the exit status. The first element of args is the command itself,
// so the caller has to leave out the program's name. Both streams are borrowed and stay open.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    TOutput output(out);
    if (args.empty()) {
        PrintUsageError(err, "no command given", nullptr);
        return esUsage;
    }
    // Only the first word is looked at, and whatever follows it is ignored. "quiver-cli list
    // --help" does not come this way: there the first word is the command, and TArguments finds
    // the request for help.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintToolHelp(output);
        output.Flush();
        return esSuccess;
    }
    if (args[0] == "--version") {
        output << "quiver-cli " << QUIVER_VERSION << '\n';
        output.Flush();
        return esSuccess;
    }
    // Looked up before anything global is set, so an unknown command returns without touching the
    // notice sink or the Ctrl-C handling.
    const TCommand* command = FindCommand(args[0]);
    if (command == nullptr) {
        PrintUsageError(err, "unknown command '" + args[0] + "'", nullptr);
        return esUsage;
    }

    // Declared before the binding, so that it is destroyed after it: the previous sink is back in
    // place before this one goes away.
    TStandardErrorNotices notices(err);
    TNoticeBinding binding(&notices);
    // Ctrl-C stops a command that writes at its next safe point, which cleans up as
    // after any failure there: no partial file, the container as it was. One that only
    // reads ends at once, as it always did. Static, as the signal handler keeps pointing
    // at it.
    static TWorkControl work;
    // The object outlives the call, so both flags are reset for each run; a cancelled run would
    // otherwise stop the next one in the same process. This has to come before the handler is
    // installed, as a reset afterwards could wipe out an early Ctrl-C.
    work.CancelRequested = false;
    work.PastReturn = false;
    if (command->Effect != TEffect::Reads)
        platform::CancelOnInterrupt(work.CancelRequested);
    // Declared outside the try block, so it still holds while the handlers below run and the
    // damage is reported, and ends when the function returns.
    TWorkScope workScope(work);
    int status = esFailure;
    // Lives outside the try block, so that damage noted before a command failed is still there to
    // be reported afterwards.
    std::vector<std::string> damage;
    try {
        // A copy, because the table is shared and constant while the history options are added for
        // this run only.
        std::vector<TOption> options = command->Options;
        if (command->Effect == TEffect::Changes)
            options.insert(options.end(), HistoryOptions.begin(), HistoryOptions.end());
        // Skips the command's name. The temporary list and the options need not outlive the
        // constructor: TArguments copies the words it keeps, and the long names it points to are
        // string literals.
        TArguments arguments(std::vector<std::string>(args.begin() + 1, args.end()), options);
        // Help is given only after the whole line has been parsed, so "list --help --bogus" is a
        // usage error and not a help text. Missing operands do not matter, as the command that
        // would ask for them is not run. Nothing has been opened yet, so returning from here
        // leaves nothing to report or clear.
        if (arguments.HelpAsked()) {
            output << command->Help;
            if (command->Effect == TEffect::Changes)
                output << HistoryOptionsHelp;
            output.Flush();
            return esSuccess;
        }
        // Has to come before the command runs, so that its changes are kept within the limits
        // given. It stands inside the try block, so an error about a limit is reported like other
        // errors.
        KeepHistory(arguments);
        // Lives inside the try block: when a command throws, the progress display is destroyed
        // before a handler below writes its message to the same stream.
        TProgress progress(err, TProgress::StandardErrorIsTerminal());
        // Filled by position, in the order of the structure's fields. The context ends with the
        // try block, so a command must not keep hold of it.
        TCommandContext context{arguments, output, err, progress, damage};
        status = command->Run(context);
        // The progress display is ended before the last output is flushed, so the two do not mix
        // on a terminal.
        progress.End();
        // Flushed inside the try block, so that a failure to write the last of the output becomes
        // an error status instead of passing for success.
        output.Flush();
    } catch (const EUsageError& error) {
        // Stands before the handler for std::exception, from which EUsageError derives: handlers
        // are tried in order, and the general one would catch it first. The command is known here,
        // so the hint names its own help.
        PrintUsageError(err, error.what(), command->Name);
        status = esUsage;
    } catch (const ECancelled& error) {
        // Output written before the interruption is still delivered where possible. A second
        // failure is dropped, because the interruption is already the result to report.
        try {
            output.Flush();
        } catch (const std::exception&) {
        }
        std::fprintf(err, "%s\n", error.what());
        // A status of its own, so that a caller can tell an interruption from a failure.
        // ReportDamage leaves it as it is.
        status = esInterrupted;
    } catch (const std::exception& error) {
        // What was printed before the failure still belongs to the output.
        try {
            // This flush may fail for the same reason that led here, such as an output that cannot
            // be written. Its exception is swallowed because it would otherwise leave RunCli from
            // within the handler, skipping the message, the damage report and the clearing of open
            // containers.
            output.Flush();
        } catch (const std::exception&) {
        }
        std::fprintf(err, "%s\n", DescribeError(error).c_str());
        // The command's own error status: 2 for diff, whose 1 means "different", and 1 for the
        // other commands.
        status = command->ErrorStatus;
    }
    // Reached after success and after each of the handlers, so damage is reported for failed
    // commands too. It comes after the flush, which puts the warnings behind the output they refer
    // to, and before the open containers are cleared, as their damage is read here.
    status = ReportDamage(err, std::move(damage), status, command->ErrorStatus);
    // Containers opened for nested paths hold files open; close them before leaving.
    ClearOpenContainers();
    return status;
}

}  // namespace quiver::cli
