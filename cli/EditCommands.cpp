// The commands that change a container: add, delete, rename, move, new. The edit
// lists and the safe rebuild are the core's; these only gather what the user named.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/EditSupport.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/History.h"
#include "containers/NameCompare.h"
#include "containers/NewContainer.h"
#include "containers/Opener.h"
#include "containers/Platform.h"
#include "containers/Rebuild.h"

#include <unordered_map>
#include <utility>

namespace quiver::cli {

namespace {

// Turns the operands and options of each changing command into a list of entries and hands that
// list to the core. Add, import, delete and move --to-index go through Rebuild, while rename and a
// move into a directory call RenameFiles on the container, and new creates a file from scratch.
// Commands on an existing container get it from OpenForChange, which refuses those that can't be
// changed. Each command creates its TChangeNote just before the change and keeps it in scope until
// the change is over.
std::vector<std::string> OperandsFrom(const TArguments& args, std::size_t first)
{
    // first may equal the number of operands, which gives an empty list, but must not exceed it;
    // callers ensure this with RequireOperands.
    return {args.Operands().begin() + static_cast<std::ptrdiff_t>(first), args.Operands().end()};
}

TRebuildProgress ProgressFor(TCommandContext& context)
{
    return [&context](std::size_t done, std::size_t total) {
        // The call with done == 0 starts the line and each later call moves it by one. The
        // callback holds context by reference, so it must not outlive the command.
        if (done == 0)
            context.Progress.Begin("Writing container...", static_cast<std::int64_t>(total));
        else
            context.Progress.Advance();
    };
}

// The one file's entry name, for a change that adds one; "" for several.
std::string OnlyName(const std::vector<TAddItem>& added)
{
    return added.size() == 1 ? added[0].Name : std::string();
}

void Rebuild(TCommandContext& context, TContainerFile& container, TRebuildList list)
{
    RebuildContainer(container, std::move(list), ProgressFor(context));
    context.Progress.End();
}

// Whether the container's entries are told apart by position (WAD): only there do
// the options that place entries by position apply.
bool OrderIsMeaning(const TContainerFile& container)
{
    const TContainerKindInfo* kind = FindContainerKind(container.Kind());
    // A kind that is not in the table counts as unordered, so the placing options are refused for
    // it.
    return kind != nullptr && kind->OrderedEntries;
}

void RequireOrder(const TContainerFile& container, const char* option)
{
    if (!OrderIsMeaning(container))
        throw EUsageError(std::string(option) + " places entries by position, which only WAD containers keep; " +
                          container.Path() + " is not one");
}

// The entry at the position the option gives, which must exist.
std::size_t PositionFrom(const TCommandContext& context, const TContainerFile& container, const char* option)
{
    // Value is dereferenced unchecked, so callers test Has(option) first. The option is passed on
    // to ParseIndex as well.
    std::size_t position = ParseIndex(*context.Args.Value(option), option);
    std::size_t count = container.Files().Count();
    // Positions run from 0 to count - 1: with 5 entries, 4 is accepted and 5 is refused, and an
    // empty container has no valid position.
    if (position >= count)
        throw EQuiverError("There is no entry " + std::to_string(position) + ": " + container.Path() + " holds " +
                           std::to_string(count) + " entries");
    return position;
}

// The records of every entry with one of names, in directory order; a name that no
// entry has is an error.
std::vector<const TFileInfo*> EntriesNamed(const TContainerFile& container, const std::vector<std::string>& names)
{
    // One pass over the entries: building the container's name index would cost more.
    std::unordered_map<std::string_view, bool, TTextHash, TSameText> wanted;
    // The keys are views into names, which must outlive the map. A name given twice gets a single
    // key, so its entries are not collected twice.
    for (const std::string& name : names)
        wanted.emplace(name, false);
    const TFileList& files = container.Files();
    std::vector<const TFileInfo*> found;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        auto match = wanted.find(files.Name(i));
        // The scan doesn't stop at the first match, because several entries can share a name:
        // asking for A among A, B, A gives the records at 0 and 2.
        if (match != wanted.end()) {
            match->second = true;
            found.push_back(files.Info(i));
        }
    }
    // Going through names rather than the map reports the first missing name in the order the user
    // gave them.
    for (const std::string& name : names)
        if (!wanted[name])
            throw EQuiverError("File not found: " + name);
    return found;
}

}  // namespace

std::unique_ptr<TContainerFile> OpenForChange(const std::string& path)
{
    if (IsNestedPath(path))
        throw EQuiverError(path + " is stored inside another container; extract it to change it");
    std::unique_ptr<TContainerFile> container = CreateContainer(path);
    const TContainerKindInfo* kind = FindContainerKind(container->Kind());
    // A kind without a Creator can't be written, so it is refused here, before a command gathers
    // or converts anything.
    if (kind != nullptr && kind->Creator == nullptr)
        throw EQuiverError(path + " is a " + kind->Name + " container, which is read only");
    return container;
}

std::vector<TAddItem> AddedFiles(TCommandContext& context, ContainerKind kind, const std::vector<std::string>& paths)
{
    // All paths are checked before any is expanded, so one missing path fails the command as a
    // whole.
    for (const std::string& path : paths)
        if (!platform::FileExists(path) && !DirectoryExists(path))
            throw EQuiverError(path + " not found");
    // A WAD has no subdirectories to leave out; its files always take lump names.
    const TContainerKindInfo* info = FindContainerKind(kind);
    const bool ordered = info != nullptr && info->OrderedEntries;
    // ckNone replaces the container's kind when --no-auto-dir is given, except for ordered kinds,
    // where the option has no effect.
    return ExpandAddList(paths, context.Args.Has("--no-auto-dir") && !ordered ? ckNone : kind);
}

namespace {

// add and import: the files, converted where asked, placed where asked.
int AddTo(TCommandContext& context, const TImportKindInfo* kind, bool convert)
{
    const TArguments& args = context.Args;
    args.RequireOperands(2);
    const char* placed = nullptr;
    // At most one placing option is allowed. With --after and --index together, placed already
    // holds "--after" when "--index" is reached, and the error names both.
    for (const char* option : {"--after", "--index", "--namespace"})
        if (args.Has(option)) {
            if (placed != nullptr)
                throw EUsageError(std::string("give ") + placed + " or " + option + ", not both");
            placed = option;
        }
    std::unique_ptr<TContainerFile> container = OpenForChange(args.Operand(0));
    std::size_t position = TFileList::npos;
    if (placed != nullptr) {
        RequireOrder(*container, placed);
        const std::string& value = *args.Value(placed);
        // The new files go behind the named entry, so an entry at position 4 gives 5. The
        // std::string makes this a comparison of text and not of pointers.
        if (std::string(placed) == "--after")
            position = OnlyPositionOf(*container, value) + 1;
        else if (std::string(placed) == "--index")
            position = ParseIndex(value);
        else
            position = NamespaceEndPosition(*container, value);
    }
    // Declared at this level so that it lasts until the rebuild has read the files named in added.
    TConversionFolder folder;
    std::vector<TAddItem> added = convert
                                      ? ConvertFiles(context, *container, OperandsFrom(args, 1), kind, position, folder)
                                      : AddedFiles(context, container->Kind(), OperandsFrom(args, 1));
    // The count is taken after expansion or conversion, so it is the number of entries added and
    // not the number of operands.
    TChangeNote note(TChange::Add, added.size(), OnlyName(added));
    Rebuild(context, *container,
            placed == nullptr ? MakeAddRebuildList(*container, added)
                              : MakeInsertRebuildList(*container, position, added));
    return esSuccess;
}

}  // namespace

int RunAdd(TCommandContext& context)
{
    // Without a kind, files are converted only on request; import below names the kind and always
    // converts.
    return AddTo(context, nullptr, context.Args.Has("--convert"));
}

int RunImport(TCommandContext& context)
{
    const std::string* name = context.Args.Value("--as");
    if (name == nullptr)
        throw EUsageError("import needs --as KIND: " + ImportKindNames());
    const TImportKindInfo* kind = FindImportKind(*name);
    if (kind == nullptr)
        throw EUsageError("unknown KIND '" + *name + "'; use " + ImportKindNames());
    return AddTo(context, kind, true);
}

int RunDelete(TCommandContext& context)
{
    const TArguments& args = context.Args;
    std::vector<const TFileInfo*> removed;
    std::unique_ptr<TContainerFile> container;
    std::string onlyName;
    // A position removes exactly that entry even if others share its name, while a name removes
    // every entry that has it. The collected records belong to container, which stays open through
    // the rebuild.
    if (args.Has("--index")) {
        args.RequireOperands(1, 1);
        container = OpenForChange(args.Operand(0));
        std::size_t position = PositionFrom(context, *container, "--index");
        removed.push_back(container->Files().Info(position));
        onlyName = container->Files().Name(position);
    } else {
        args.RequireOperands(2);
        container = OpenForChange(args.Operand(0));
        removed = EntriesNamed(*container, OperandsFrom(args, 1));
        onlyName = args.Operand(1);
    }
    TChangeNote note(TChange::Delete, removed.size(), onlyName);
    Rebuild(context, *container, MakeDeleteRebuildList(*container, removed));
    return esSuccess;
}

int RunRename(TCommandContext& context)
{
    const TArguments& args = context.Args;
    std::unique_ptr<TContainerFile> container;
    TFileInfo* info = nullptr;
    std::string oldName;
    // With --index the operands are the container and the new name; otherwise the old name stands
    // between them. The new name is last in both forms, which is why back() finds it below.
    if (args.Has("--index")) {
        args.RequireOperands(2, 2);
        container = OpenForChange(args.Operand(0));
        std::size_t position = PositionFrom(context, *container, "--index");
        info = container->Files().Info(position);
        oldName = container->Files().Name(position);
    } else {
        args.RequireOperands(3, 3);
        container = OpenForChange(args.Operand(0));
        oldName = args.Operand(1);
        info = container->GetFileInfo(oldName);
        if (info == nullptr)
            throw EQuiverError("File not found: " + oldName);
    }
    TChangeNote note(TChange::Rename, 1, oldName, args.Operands().back());
    // The kind reports what it refused through the notices, which go to standard error.
    return container->RenameFiles({{args.Operands().back(), info}}) ? esSuccess : esFailure;
}

namespace {

// move --to-index: the named entries, or the one at --index, go together to a position.
int MoveToIndex(TCommandContext& context)
{
    const TArguments& args = context.Args;
    // --index stands in for the entry names, so the container alone is enough. Names may still be
    // given with it, and the entry at --index is then added after them.
    args.RequireOperands(args.Has("--index") ? 1 : 2);
    std::unique_ptr<TContainerFile> container = OpenForChange(args.Operand(0));
    RequireOrder(*container, "--to-index");
    std::vector<std::size_t> positions = OnlyPositionsOf(*container, OperandsFrom(args, 1));
    if (args.Has("--index"))
        positions.push_back(PositionFrom(context, *container, "--index"));
    std::size_t to = ParseIndex(*args.Value("--to-index"), "--to-index");
    TChangeNote note(TChange::Reorder, positions.size(), {}, std::to_string(to));
    Rebuild(context, *container, MakeMoveToRebuildList(*container, positions, to));
    return esSuccess;
}

}  // namespace

int RunMove(TCommandContext& context)
{
    // --to-index selects the move by position; everything below moves entries between directories.
    if (context.Args.Has("--to-index"))
        return MoveToIndex(context);
    if (context.Args.Has("--index"))
        throw EUsageError("--index moves an entry only with --to-index");
    context.Args.RequireOperands(3);
    const std::string& path = context.Args.Operand(0);
    std::unique_ptr<TContainerFile> container = OpenForChange(path);
    // Such a move is carried out as a rename, so the container needs both directories and
    // renaming.
    if (!container->HasDirs() || !container->CanRename())
        throw EQuiverError(path + " has no directories to move entries into");
    std::vector<std::string> names = OperandsFrom(context.Args, 2);
    const TFileList& files = container->Files();
    std::vector<TListedFile> selected;
    for (const std::string& name : names) {
        std::size_t i = files.IndexOf(name);
        if (i == TFileList::npos)
            throw EQuiverError("File not found: " + name);
        // Each entry keeps its file name; only its directory changes.
        std::string_view full = files.Name(i);
        // For maps\e1\a.lmp the last backslash is at 7, so a.lmp is kept; a name without a
        // backslash is taken whole.
        std::size_t slash = full.rfind('\\');
        selected.push_back(
            {std::string(slash == std::string_view::npos ? full : full.substr(slash + 1)), files.Info(i)});
    }
    // The note carries an entry name only if a single one was moved; for several it stays empty.
    TChangeNote note(TChange::Move, selected.size(), names.size() == 1 ? names[0] : std::string(),
                     context.Args.Operand(1));
    return container->RenameFiles(MakeMoveRenameList(context.Args.Operand(1), selected)) ? esSuccess : esFailure;
}

int RunNew(TCommandContext& context)
{
    context.Args.RequireOperands(2);
    const std::string& kindName = context.Args.Operand(0);
    const TContainerKindInfo* kind = nullptr;
    std::string known;
    // The loop runs on after a match because it also collects the names for the error message.
    // Kinds without a CliName can't be chosen and are not listed.
    for (const TContainerKindInfo& candidate : ContainerKinds()) {
        if (candidate.CliName == nullptr)
            continue;
        if (SameText(kindName, candidate.CliName))
            kind = &candidate;
        known += (known.empty() ? "" : ", ") + std::string(candidate.CliName);
    }
    if (kind == nullptr) {
        // Turns the last comma into a word: "a, b, c" becomes "a, b or c". This needs at least two
        // listed kinds, since replace throws when no comma was found.
        std::size_t last = known.rfind(", ");
        throw EUsageError("unknown KIND '" + kindName + "'; use " + known.replace(last, 2, " or "));
    }
    const std::string& path = context.Args.Operand(1);
    if (path.find('>') != std::string::npos)
        throw EQuiverError(path + ": a container is created as a file on disk, not inside another container");
    bool replace = context.Args.Has("--overwrite");
    if (platform::FileExists(path) && !replace)
        throw EQuiverError(path + " exists; not replaced (use --overwrite)");

    // The new container is written beside the path and swapped in whole, files and all:
    // a failure leaves whatever was at the path as it was.
    std::vector<std::string> paths = OperandsFrom(context.Args, 2);
    std::vector<TRebuildItem> list;
    // The null record marks an item with no existing entry behind it; its content comes from the
    // file at DiskPath.
    for (TAddItem& item : AddedFiles(context, kind->Kind, paths))
        list.push_back({std::move(item.Name), nullptr, std::move(item.DiskPath)});
    // Read before list is moved away below. With no files to write, an empty callback is passed
    // and the progress line is neither started nor ended.
    bool told = !list.empty();
    TChangeNote note(TChange::New, list.size());
    CreateContainerFile(kind->Kind, path, std::move(list), replace, told ? ProgressFor(context) : TRebuildProgress());
    if (told)
        context.Progress.End();
    return esSuccess;
}

}  // namespace quiver::cli
