// The entry classifier. In a WAD the order of the lumps says what they are:
//   F_START .. F_END     flats (also FF_, F1_ to F3_; nested sections count)
//   S_START .. S_END     sprites (also SS_)
//   P_START .. P_END     patches (also PP_, P1_ to P3_)
//   MAP01, E1M1, ...     a map marker: any lump that THINGS, LINEDEFS or another map
//                        lump follows; the map lumps after it up to the first other name
// and outside them the names: PLAYPAL, COLORMAP, TEXTURE1/2, PNAMES, ENDOOM, DS* (DMX
// sounds), DP* (PC speaker sounds), D_* (music) and the screen graphics (TITLEPIC,
// M_*, ST*, WI*, ...). Other kinds name their entries with extensions; a LAB's type tag
// follows from the extension, and an LFD entry's type is its extension.

#include "decoders/EntryTypes.h"

#include "containers/ContainerKinds.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"
#include "decoders/DoomMap.h"

#include <unordered_map>

namespace quiver {

namespace {

constexpr TEntryTypeInfo TypeInfos[etEntryTypeCount] = {
    {"Unknown", ecOther},
    {"Container", ecContainer},
    {"Text", ecText},
    {"Doom marker", ecOther},
    {"Doom map marker", ecMap},
    {"Doom map lump", ecOther},
    {"Doom flat", ecPicture},
    {"Doom patch", ecPicture},
    {"Doom sprite", ecPicture},
    {"Doom graphic", ecPicture},
    {"Palette (PLAYPAL)", ecPalette},
    {"Doom colormap", ecOther},
    {"Doom texture definitions", ecOther},
    {"Doom patch names", ecOther},
    {"Doom end screen", ecOther},
    {"Sound (DMX)", ecSound},
    {"Sound (PC speaker)", ecSound},
    {"Music (Doom)", ecOther},
    {"Quake picture", ecPicture},
    {"Quake console font", ecPicture},
    {"Palette (Quake)", ecPalette},
    {"Quake texture (miptex)", ecPicture},
    {"Dark Forces BM", ecPicture},
    {"Palette (Dark Forces)", ecPalette},
    {"Palette (LFD PLTT)", ecPalette},
    {"LFD picture (DELT)", ecOther},
    {"LFD animation (ANIM)", ecOther},
    {"Jedi Knight MAT", ecPicture},
    {"Palette (Jedi Knight CMP)", ecPalette},
    {"PCX picture", ecPicture},
    {"PNG picture", ecPicture},
    {"BMP picture", ecPicture},
    {"JPEG picture", ecPicture},
    {"GIF picture", ecPicture},
    {"TGA picture", ecPicture},
    {"Sound (WAV)", ecSound},
    {"Sound (VOC)", ecSound},
    {"Half-Life picture", ecPicture},
    {"Half-Life texture (miptex)", ecPicture},
};

using TExtensionTable = std::unordered_map<std::string_view, TEntryType, TTextHash, TSameText>;

const TExtensionTable& Extensions()
{
    static const TExtensionTable table = [] {
        TExtensionTable t = {
            {".BM", etDfBm},         {".PAL", etDfPalette}, {".PLT", etLfdPalette},   {".PLTT", etLfdPalette},
            {".CMP", etJkColormap},  {".MAT", etJkMat},     {".LMP", etQuakePicture}, {".PCX", etPcx},
            {".MIP", etQuakeMiptex}, {".PNG", etPng},       {".BMP", etBmp},          {".JPG", etJpeg},
            {".JPEG", etJpeg},       {".GIF", etGif},       {".TGA", etTga},          {".WAV", etWav},
            {".VOC", etVoc},         {".VOIC", etVoc},      {".BLAS", etVoc},         {".DELT", etLfdDelt},
            {".DLT", etLfdDelt},     {".ANIM", etLfdAnim},  {".ANM", etLfdAnim},
        };
        // The games' own text formats: levels, scripts, messages, settings.
        for (std::string_view text : {".TXT", ".TEXT", ".MSG", ".LEV", ".O",   ".INF", ".GOL", ".LST", ".LVL", ".CFG",
                                      ".RC",  ".INI",  ".JKL", ".COG", ".PUP", ".SND", ".SPR", ".AI",  ".AI0", ".AI2",
                                      ".KEY", ".UNI",  ".LVT", ".OBT", ".ITM", ".ATX", ".PHY", ".RCS"})
            t.emplace(text, etText);
        for (const TContainerKindInfo& kind : ContainerKinds())
            if (kind.Extension != nullptr)
                t[kind.Extension] = etContainer;
        return t;
    }();
    return table;
}

std::string_view BaseName(std::string_view name)
{
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool IsJediKnightKind(ContainerKind kind)
{
    return kind == ckGOB2 || kind == ckGOO;
}

enum TWadSection { wsNone, wsFlats, wsSprites, wsPatches };

// F_START, FF_END, P2_START, ...: the section a marker opens or closes, and which.
bool SectionMarker(std::string_view name, TWadSection& section, bool& start)
{
    std::size_t underscore = name.rfind('_');
    if (underscore == std::string_view::npos)
        return false;
    const std::string_view suffix = name.substr(underscore + 1);
    if (SameText(suffix, "START"))
        start = true;
    else if (SameText(suffix, "END"))
        start = false;
    else
        return false;
    const std::string_view prefix = name.substr(0, underscore);
    const char first = FoldCase(prefix.empty() ? '\0' : prefix[0]);
    const char second = prefix.size() > 1 ? FoldCase(prefix[1]) : '\0';
    const bool shortPrefix = prefix.size() <= 2;
    section = wsNone;
    if (shortPrefix && first == 'f' && (second == '\0' || second == 'f' || (second >= '1' && second <= '3')))
        section = wsFlats;
    else if (shortPrefix && first == 's' && (second == '\0' || second == 's'))
        section = wsSprites;
    else if (shortPrefix && first == 'p' && (second == '\0' || second == 'p' || (second >= '1' && second <= '3')))
        section = wsPatches;
    return true;
}

bool IsScreenGraphicName(std::string_view name)
{
    for (std::string_view whole :
         {"TITLEPIC", "INTERPIC", "CREDIT", "HELP", "HELP1", "HELP2", "BOSSBACK", "VICTORY2", "ENDPIC"})
        if (SameText(name, whole))
            return true;
    for (std::string_view prefix : {"M_", "ST", "WI", "AMMNUM", "BRDR_", "CWILV", "PFUB"})
        if (StartsWithText(name, prefix))
            return true;
    // END0 to END6, the pieces of Doom's end-of-game animation.
    return name.size() == 4 && StartsWithText(name, "END") && name[3] >= '0' && name[3] <= '9';
}

TEntryType ClassifyWadName(std::string_view name)
{
    static constexpr struct {
        std::string_view Name;
        TEntryType Type;
    } named[] = {
        {"PLAYPAL", etDoomPlaypal},   {"COLORMAP", etDoomColormap}, {"TEXTURE1", etDoomTextures},
        {"TEXTURE2", etDoomTextures}, {"PNAMES", etDoomPatchNames}, {"ENDOOM", etDoomEndScreen},
    };
    for (const auto& entry : named)
        if (SameText(name, entry.Name))
            return entry.Type;
    if (StartsWithText(name, "DS") && name.size() > 2)
        return etDoomSound;
    if (StartsWithText(name, "DP") && name.size() > 2)
        return etDoomSpeakerSound;
    if (StartsWithText(name, "D_") && name.size() > 2)
        return etDoomMusic;
    if (IsScreenGraphicName(name))
        return etDoomGraphic;
    return etUnknown;
}

void ClassifyWad(const TFileList& files, std::vector<TEntryType>& types)
{
    int flats = 0;
    int sprites = 0;
    int patches = 0;
    bool inMap = false;
    const std::size_t count = files.Count();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = files.Name(i);
        TWadSection section;
        bool start;
        if (SectionMarker(name, section, start)) {
            int* depth = section == wsFlats     ? &flats
                         : section == wsSprites ? &sprites
                         : section == wsPatches ? &patches
                                                : nullptr;
            if (depth != nullptr)
                *depth = start ? *depth + 1 : (*depth > 0 ? *depth - 1 : 0);
            types[i] = etDoomMarker;
            inMap = false;
            continue;
        }
        const bool mapLump = IsMapLumpName(name);
        if (inMap && mapLump) {
            types[i] = etDoomMapLump;
            continue;
        }
        inMap = false;
        if (!mapLump && i + 1 < count && IsMapLumpName(files.Name(i + 1))) {
            types[i] = etDoomMapMarker;
            inMap = true;
        } else if (flats + sprites + patches > 0 && files.Info(i)->Size == 0) {
            types[i] = etDoomMarker;
        } else if (flats > 0) {
            types[i] = etDoomFlat;
        } else if (sprites > 0) {
            types[i] = etDoomSprite;
        } else if (patches > 0) {
            types[i] = etDoomPatch;
        } else {
            types[i] = ClassifyWadName(name);
        }
    }
}

// A lump of a Quake or Half-Life WAD, by the type its record stores (the lump types of
// formats/Wad2.h).
TEntryType ClassifyQuakeLump(std::string_view name, const TFileInfo& info, bool wad3)
{
    const int type = info.TypeCode();
    if (wad3) {
        if (type == 0x42)
            return etHalfLifePicture;
        // Decals (0x40) are laid out as textures.
        return type == 0x43 || type == 0x40 ? etHalfLifeMiptex : etUnknown;
    }
    // Quake's console font is stored as a texture, but is raw pixels.
    if (SameText(name, "conchars"))
        return etQuakeConchars;
    switch (type) {
    case 0x40: return info.Size == 768 ? etQuakePalette : etUnknown;
    case 0x42: return etQuakePicture;
    case 0x44: return etQuakeMiptex;
    default: return etUnknown;
    }
}

}  // namespace

TEntryType DoomSectionAt(const TFileList& files, std::size_t position)
{
    int depths[4] = {};
    for (std::size_t i = 0; i < position && i < files.Count(); ++i) {
        TWadSection section;
        bool start;
        if (SectionMarker(files.Name(i), section, start) && section != wsNone) {
            int& depth = depths[section];
            depth = start ? depth + 1 : (depth > 0 ? depth - 1 : 0);
        }
    }
    // Where sections nest, they rank as the classification ranks them.
    return depths[wsFlats] > 0     ? etDoomFlat
           : depths[wsSprites] > 0 ? etDoomSprite
           : depths[wsPatches] > 0 ? etDoomPatch
                                   : etUnknown;
}

const TEntryTypeInfo& EntryTypeInfo(TEntryType type)
{
    return TypeInfos[type < etEntryTypeCount ? type : etUnknown];
}

TEntryType ClassifyName(std::string_view name, ContainerKind kind)
{
    const std::string_view base = BaseName(name);
    if (SameText(base, "palette.lmp"))
        return etQuakePalette;
    if (SameText(base, "conchars") || SameText(base, "conchars.lmp"))
        return etQuakeConchars;
    // Quake's light table and its registered-version check: .lmp files but no pictures.
    if (SameText(base, "colormap.lmp") || SameText(base, "pop.lmp"))
        return etUnknown;
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos)
        return etUnknown;
    const TExtensionTable& table = Extensions();
    const auto found = table.find(base.substr(dot));
    if (found == table.end())
        return etUnknown;
    // Jedi Knight's BMs are another format than Dark Forces', and a Dark Forces CMP is a
    // light table without colours.
    if (found->second == etDfBm && IsJediKnightKind(kind))
        return etUnknown;
    if (found->second == etJkColormap && kind == ckGOB)
        return etUnknown;
    return found->second;
}

std::vector<TEntryType> ClassifyEntries(const TFileList& files, ContainerKind kind)
{
    std::vector<TEntryType> types(files.Count(), etUnknown);
    if (kind == ckWAD) {
        ClassifyWad(files, types);
        return types;
    }
    if (kind == ckWAD2 || kind == ckWAD3) {
        for (std::size_t i = 0; i < files.Count(); ++i)
            types[i] = ClassifyQuakeLump(files.Name(i), *files.Info(i), kind == ckWAD3);
        return types;
    }
    for (std::size_t i = 0; i < files.Count(); ++i)
        types[i] = ClassifyName(files.Name(i), kind);
    return types;
}

std::string EntryTypeText(std::string_view name, TEntryType type)
{
    if (type != etUnknown)
        return EntryTypeDescription(type);
    std::string_view extension = EntryExtension(BaseName(name));
    if (extension.size() <= 1)
        return "File";
    std::string text = UpperCaseAscii(std::string(extension.substr(1)));
    return text + " file";
}

}  // namespace quiver
