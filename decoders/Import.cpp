/*
 * Turns decoded pictures and sounds into the bytes of a game entry of a chosen kind. ImportPicture
 * checks the request, has InPalette turn the pixels into palette indices and a mask of holes, and
 * passes the result to that kind's encoder; Mip, Mat and Pcx are separate paths for textures with
 * smaller levels and for files that bring their own palette. Colours are matched through
 * NearestColour against a set of usable indices, which keeps reserved colours out of matched
 * pixels. ImportSound brings samples down to 8-bit mono before encoding. A request the kind cannot
 * hold ends in an EQuiverError.
 */
#include "decoders/Import.h"

#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "decoders/Encode.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace quiver {

namespace {

// ImportKindInfo indexes this table with the kind itself, so the rows must stand in the order of
// the TImportKind values. A new kind needs its row at the matching place, and ImportKindNames
// lists the names in this order.
constexpr TImportKindInfo Kinds[] = {
    {ikPatch, "patch", "Doom patch", false, etDoomPlaypal, ""},
    {ikFlat, "flat", "Doom flat", false, etDoomPlaypal, ""},
    {ikSound, "sound", "Doom sound", true, etUnknown, ""},
    {ikLmp, "lmp", "Quake picture", false, etQuakePalette, ".lmp"},
    {ikMip, "mip", "Quake texture", false, etQuakePalette, ".mip"},
    {ikBm, "bm", "Dark Forces BM", false, etDfPalette, ".bm"},
    {ikVoc, "voc", "VOC sound", true, etUnknown, ".voc"},
    {ikMat, "mat", "Jedi Knight MAT", false, etJkColormap, ".mat"},
    {ikPcx, "pcx", "PCX picture", false, etUnknown, ".pcx"},
};

// Quake draws 224 to 255 at full brightness whatever the light, and an .lmp shows 255
// as a hole: matched colours stay below.
constexpr int QuakeFullbright = 224;
// An alpha below this is a hole; anything above shows.
constexpr std::uint8_t ShownAlpha = 128;
constexpr std::uint8_t DfTransparentFlag = 0x08;
// Flags of the game's own BMs: walls that show every pixel, and those with holes.
constexpr std::uint8_t DfOpaqueFlags = 0x36;
// The opaque flags with the transparency bit added: 0x36 | 0x08 = 0x3E.
constexpr std::uint8_t DfTransparentFlags = 0x3E;
constexpr int MipLevels = 4;
constexpr int MatMostMipmaps = 4;
constexpr int MatSmallestMipmap = 8;

// The colours of pictures hold few distinct values, so each is matched once.
class TMatcher {
public:
    TMatcher(const TPalette& palette, const std::array<bool, 256>& usable) : FPalette(palette), FUsable(usable) {}

    std::uint8_t Match(TRgb colour)
    {
        // Packed as 0xRRGGBB, so two different colours never share a key: (255, 128, 0) becomes
        // 0xFF8000.
        const std::uint32_t key = (static_cast<std::uint32_t>(colour.R) << 16) |
                                  (static_cast<std::uint32_t>(colour.G) << 8) | colour.B;
        auto found = FCache.find(key);
        if (found != FCache.end())
            return found->second;
        const std::uint8_t index = NearestColour(FPalette, FUsable, colour);
        FCache.emplace(key, index);
        return index;
    }

private:
    // Held by reference, so the palette must outlive the matcher; the usable set is a copy.
    const TPalette& FPalette;
    std::array<bool, 256> FUsable;
    std::unordered_map<std::uint32_t, std::uint8_t> FCache;
};

// Compares only the PaletteSize colours the file brings, so a 16-colour file matches when its
// colours equal the first 16 of the target. A picture without a palette or without indices never
// matches, and its pixels go through colour matching instead.
bool SamePalette(const TSourcePicture& source, const TPalette& palette)
{
    if (source.PaletteSize <= 0 || source.Image.Indices.empty())
        return false;
    return std::equal(palette.Colors.begin(), palette.Colors.begin() + source.PaletteSize,
                      source.Image.Palette.Colors.begin());
}

// The picture in the target palette: the file's own indices where its palette is the
// target's, else each shown pixel's nearest usable colour.
TIndexedPicture InPalette(const TSourcePicture& source, const TPalette& palette, const std::array<bool, 256>& usable)
{
    const TImage& image = source.Image;
    TIndexedPicture picture;
    picture.Width = image.Width;
    picture.Height = image.Height;
    picture.Offsets = image.Offsets;
    const std::size_t count = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
    picture.Indices.resize(count);
    bool anyHole = false;
    std::vector<std::uint8_t> opaque(count);
    for (std::size_t i = 0; i < count; ++i) {
        opaque[i] = image.Pixels[4 * i + 3] >= ShownAlpha ? 1 : 0;
        anyHole = anyHole || opaque[i] == 0;
    }
    // The mask is stored only when there is a hole. An empty one makes Shows() true for every
    // pixel and AnyTransparent() false, and Reduced relies on the same rule.
    if (anyHole)
        picture.Opaque = std::move(opaque);
    // The indices are taken over as they are, even those outside usable: a Quake pixel of colour
    // 240 stays 240. Matching again could also move a pixel to another index that holds the same
    // colour.
    if (SamePalette(source, palette)) {
        picture.Indices = image.Indices;
        return picture;
    }
    TMatcher matcher(palette, usable);
    // Holes are not matched and keep the index 0 that resize gave them. The mask, not the index,
    // says that they are holes.
    for (std::size_t i = 0; i < count; ++i)
        if (picture.Shows(i))
            picture.Indices[i] = matcher.Match({image.Pixels[4 * i], image.Pixels[4 * i + 1], image.Pixels[4 * i + 2]});
    return picture;
}

// A smaller level made from the first: each pixel the mean colour of the block of
// shown pixels it stands for, matched again; a hole where most of the block is one.
TIndexedPicture Reduced(const TIndexedPicture& full, int factor, const TPalette& palette, TMatcher& matcher)
{
    TIndexedPicture level;
    // Both callers pass only factors that divide the sides exactly, so no pixels at the right or
    // bottom edge are lost to the division.
    level.Width = full.Width / factor;
    level.Height = full.Height / factor;
    const auto width = static_cast<std::size_t>(level.Width);
    const auto height = static_cast<std::size_t>(level.Height);
    level.Indices.resize(width * height);
    if (!full.Opaque.empty())
        level.Opaque.assign(width * height, 1);
    const auto block = static_cast<std::size_t>(factor);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            unsigned r = 0, g = 0, b = 0, shown = 0;
            for (std::size_t dy = 0; dy < block; ++dy)
                for (std::size_t dx = 0; dx < block; ++dx) {
                    // With factor 2 and a full width of 8, the level's pixel (1, 1) covers pixels
                    // 18, 19, 26 and 27 of the full picture.
                    const std::size_t pixel = (y * block + dy) * static_cast<std::size_t>(full.Width) + x * block + dx;
                    if (!full.Shows(pixel))
                        continue;
                    // The mean is taken over the palette colours the full level ended up with, not
                    // over the source's, so smaller levels follow what the largest one shows.
                    const TRgb& colour = palette.Colors[full.Indices[pixel]];
                    r += colour.R;
                    g += colour.G;
                    b += colour.B;
                    ++shown;
                }
            const std::size_t at = y * width + x;
            // With factor 2, two shown pixels of four still make a shown pixel, and one makes a
            // hole. Past this check shown is at least 2, so the divisions below never divide by
            // zero. Without a mask every pixel counts as shown, so the write to level.Opaque is
            // reached only when that vector has been filled.
            if (shown * 2 < block * block) {
                level.Opaque[at] = 0;
                continue;
            }
            // Adding half the count rounds to the nearest value: a sum of 7 over 2 pixels gives (7
            // + 1) / 2 = 4.
            level.Indices[at] = matcher.Match({static_cast<std::uint8_t>((r + shown / 2) / shown),
                                               static_cast<std::uint8_t>((g + shown / 2) / shown),
                                               static_cast<std::uint8_t>((b + shown / 2) / shown)});
        }
    return level;
}

std::string SizeText(const TImage& image)
{
    return std::to_string(image.Width) + " x " + std::to_string(image.Height);
}

std::array<bool, 256> AllUsable()
{
    std::array<bool, 256> usable{};
    usable.fill(true);
    return usable;
}

// A Quake texture's own name: the one the exported picture kept, else the given one.
std::string TextureName(const TSourcePicture& source, const std::string& given)
{
    const TFormatFields& fields = source.Image.Fields;
    if (fields.Tag == "QMIP" && !fields.Data.empty()) {
        // The name runs to the first NUL, or over the whole field when there is none.
        auto end = std::find(fields.Data.begin(), fields.Data.end(), 0);
        return {fields.Data.begin(), end};
    }
    return given;
}

// Builds the four levels largest first, each smaller one from the full level and not from the one
// before it, so matching errors do not add up. Sides that are multiples of 16 keep whole pixels
// down to an eighth: 64 x 32 gives 32 x 16, 16 x 8 and 8 x 4.
std::vector<std::uint8_t> Mip(const TSourcePicture& source, const TImportOptions& options)
{
    const TImage& image = source.Image;
    if (image.Width % 16 != 0 || image.Height % 16 != 0)
        throw EQuiverError("a Quake texture's sides are multiples of 16, not " + SizeText(image));
    // Only 0 to 223 are usable. That leaves out the fullbright colours and with them 255.
    std::array<bool, 256> usable{};
    std::fill(usable.begin(), usable.begin() + QuakeFullbright, true);
    std::vector<TIndexedPicture> levels{InPalette(source, *options.Palette, usable)};
    if (levels[0].AnyTransparent())
        throw EQuiverError("a Quake texture has no see-through pixels");
    // One matcher serves the three smaller levels, so a colour met in one is found in the cache
    // for the next.
    TMatcher matcher(*options.Palette, usable);
    for (int level = 1; level < MipLevels; ++level)
        levels.push_back(Reduced(levels[0], 1 << level, *options.Palette, matcher));
    return EncodeQuakeMiptex(TextureName(source, options.TextureName), levels);
}

std::vector<std::uint8_t> Mat(const std::vector<TSourcePicture>& sources, const TImportOptions& options)
{
    // All cels are scanned before the first is converted, because they share one usable set: a
    // hole in any cel takes colour 0 away from matching in all of them.
    bool anyHole = false;
    for (const TSourcePicture& source : sources)
        for (std::size_t i = 3; i < source.Image.Pixels.size() && !anyHole; i += 4)
            anyHole = source.Image.Pixels[i] < ShownAlpha;
    // Colour 0 is the key colour the game makes see-through: no shown pixel may take it.
    std::array<bool, 256> usable = AllUsable();
    usable[0] = !anyHole;
    TMatcher matcher(*options.Palette, usable);
    std::vector<std::vector<TIndexedPicture>> cels;
    for (const TSourcePicture& source : sources) {
        std::vector<TIndexedPicture> mipmaps{InPalette(source, *options.Palette, usable)};
        // Halves the cel until it has four mipmaps, a side no longer divides evenly or a side
        // would fall below 8. A 64 x 64 cel gives 64, 32, 16 and 8; a 24 x 24 one stops after 12,
        // as 6 is too small.
        for (int factor = 2; static_cast<int>(mipmaps.size()) < MatMostMipmaps && source.Image.Width % factor == 0 &&
                             source.Image.Height % factor == 0 && source.Image.Width / factor >= MatSmallestMipmap &&
                             source.Image.Height / factor >= MatSmallestMipmap;
             factor *= 2)
            mipmaps.push_back(Reduced(mipmaps[0], factor, *options.Palette, matcher));
        cels.push_back(std::move(mipmaps));
    }
    return EncodeJkMat(cels);
}

// A PCX brings its colours: the file's own palette, else the picture's colours when
// they are at most 256, else the container's palette.
std::vector<std::uint8_t> Pcx(const TSourcePicture& source, const TImportOptions& options)
{
    const TImage& image = source.Image;
    if (image.HasTransparency) {
        for (std::size_t i = 3; i < image.Pixels.size(); i += 4)
            if (image.Pixels[i] < ShownAlpha)
                throw EQuiverError("a PCX picture has no see-through pixels");
    }
    // The target here is the picture's own palette, so InPalette finds the two equal and passes
    // the file's indices through unchanged.
    if (source.PaletteSize > 0 && !image.Indices.empty())
        return EncodePcx(InPalette(source, image.Palette, AllUsable()), image.Palette);
    // Collects the distinct colours in the order they first appear; seen maps each to its slot in
    // own.
    TPalette own;
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    bool fits = true;
    for (std::size_t i = 0; i < image.Pixels.size() && fits; i += 4) {
        const std::uint32_t key = (static_cast<std::uint32_t>(image.Pixels[i]) << 16) |
                                  (static_cast<std::uint32_t>(image.Pixels[i + 1]) << 8) | image.Pixels[i + 2];
        if (seen.count(key) != 0)
            continue;
        // This is a 257th distinct colour, one more than a palette holds, so the exact path is
        // given up.
        if (seen.size() == 256) {
            fits = false;
            break;
        }
        own.Colors[seen.size()] = {image.Pixels[i], image.Pixels[i + 1], image.Pixels[i + 2]};
        // The count before the insertion is the slot just filled above: the first colour gets 0,
        // and the 256th gets 255.
        seen.emplace(key, static_cast<std::uint8_t>(seen.size()));
    }
    if (fits) {
        // The copy is given the collected palette, its size and matching indices, so that
        // InPalette takes the indices as they are and no colour changes.
        TSourcePicture exact = source;
        exact.Image.Palette = own;
        exact.PaletteSize = static_cast<int>(seen.size());
        exact.Image.Indices.resize(image.Pixels.size() / 4);
        for (std::size_t i = 0; i < exact.Image.Indices.size(); ++i)
            exact.Image.Indices[i] =
                seen[(static_cast<std::uint32_t>(image.Pixels[4 * i]) << 16) |
                     (static_cast<std::uint32_t>(image.Pixels[4 * i + 1]) << 8) | image.Pixels[4 * i + 2]];
        return EncodePcx(InPalette(exact, own, AllUsable()), own);
    }
    // Only this last path needs the container's palette, so a missing one is an error here and not
    // earlier.
    if (options.Palette == nullptr)
        throw EQuiverError("the picture has more than 256 colours, and the container holds no palette to match "
                           "them to (--palette names one)");
    return EncodePcx(InPalette(source, *options.Palette, AllUsable()), *options.Palette);
}

}  // namespace

bool TIndexedPicture::AnyTransparent() const
{
    return std::find(Opaque.begin(), Opaque.end(), 0) != Opaque.end();
}

std::span<const TImportKindInfo> ImportKinds()
{
    return Kinds;
}

const TImportKindInfo& ImportKindInfo(TImportKind kind)
{
    return Kinds[kind];
}

// The result points into the static table and stays valid; an unknown name gives null.
const TImportKindInfo* FindImportKind(std::string_view name)
{
    for (const TImportKindInfo& info : Kinds)
        if (SameText(name, info.Name))
            return &info;
    return nullptr;
}

// Patches, sprites and graphics are all written as Doom patches. Null means that no kind here
// writes the type, as for etPng.
const TImportKindInfo* ImportKindForType(TEntryType type)
{
    switch (type) {
    case etDoomPatch:
    case etDoomSprite:
    case etDoomGraphic: return &ImportKindInfo(ikPatch);
    case etDoomFlat: return &ImportKindInfo(ikFlat);
    case etDoomSound: return &ImportKindInfo(ikSound);
    case etQuakePicture: return &ImportKindInfo(ikLmp);
    case etQuakeMiptex: return &ImportKindInfo(ikMip);
    case etDfBm: return &ImportKindInfo(ikBm);
    case etVoc: return &ImportKindInfo(ikVoc);
    case etJkMat: return &ImportKindInfo(ikMat);
    case etPcx: return &ImportKindInfo(ikPcx);
    default: return nullptr;
    }
}

std::string ImportKindNames()
{
    std::string names;
    // The first name gets no separator, the last gets " or " and the others a comma: "patch, flat,
    // sound, lmp, mip, bm, voc, mat or pcx".
    for (std::size_t i = 0; i < std::size(Kinds); ++i)
        names += std::string(i == 0 ? "" : i + 1 == std::size(Kinds) ? " or " : ", ") + Kinds[i].Name;
    return names;
}

// Picks the smallest squared distance in RGB. For (10, 10, 10), black lies at 300 and (16, 16, 16)
// at 108, so the second wins. Equal distances keep the lower index, as only a smaller one replaces
// the best. The largest possible distance, 3 * 255 * 255 = 195075, fits an int.
std::uint8_t NearestColour(const TPalette& palette, const std::array<bool, 256>& usable, TRgb colour)
{
    int best = -1;
    int bestDistance = 0;
    for (int index = 0; index < 256; ++index) {
        if (!usable[static_cast<std::size_t>(index)])
            continue;
        const TRgb& candidate = palette.Colors[static_cast<std::size_t>(index)];
        const int r = candidate.R - colour.R;
        const int g = candidate.G - colour.G;
        const int b = candidate.B - colour.B;
        const int distance = r * r + g * g + b * b;
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    // With no usable index best is still -1, and the result is 0.
    return static_cast<std::uint8_t>(std::max(best, 0));
}

std::vector<std::uint8_t> ImportPicture(const std::vector<TSourcePicture>& pictures, const TImportOptions& options)
{
    const TImportKindInfo& kind = ImportKindInfo(options.Kind);
    if (kind.Sound)
        throw EQuiverError(std::string("a picture cannot become a ") + kind.Description);
    if (pictures.empty())
        throw EQuiverError("no picture to convert");
    if (pictures.size() > 1 && options.Kind != ikMat)
        throw EQuiverError(std::string("a ") + kind.Description + " holds one picture, not " +
                           std::to_string(pictures.size()));
    // Runs before the palette check below, since a PCX can often be written without the
    // container's palette.
    if (options.Kind == ikPcx)
        return Pcx(pictures[0], options);
    if (options.Palette == nullptr)
        throw EQuiverError(std::string("the container holds no palette for a ") + kind.Description +
                           " (--palette names one)");
    if (options.Kind == ikMip)
        return Mip(pictures[0], options);
    if (options.Kind == ikMat)
        return Mat(pictures, options);

    const TSourcePicture& source = pictures[0];
    const TImage& image = source.Image;
    std::array<bool, 256> usable = AllUsable();
    switch (options.Kind) {
    case ikLmp: std::fill(usable.begin() + QuakeFullbright, usable.end(), false); break;
    default: break;
    }
    TIndexedPicture picture = InPalette(source, *options.Palette, usable);
    switch (options.Kind) {
    case ikPatch:
        // A sprite whose file brought no offsets gets its origin at the middle of its bottom edge:
        // 41 x 56 gives 20 and 56. Offsets from the file are kept.
        if (!image.HasOffsets && options.Sprite)
            picture.Offsets = {picture.Width / 2, picture.Height};
        return EncodeDoomPatch(picture);
    case ikFlat:
        if (picture.AnyTransparent())
            throw EQuiverError("a Doom flat has no see-through pixels");
        return EncodeDoomFlat(picture);
    case ikLmp: return EncodeQuakePicture(picture);
    case ikBm: {
        const bool holes = picture.AnyTransparent();
        std::uint8_t flags = holes ? DfTransparentFlags : DfOpaqueFlags;
        // A picture that kept its BM flags gets them back, with the transparency bit added when
        // there are holes: a kept 0x36 becomes 0x3E. Without holes they are written as kept.
        if (image.Fields.Tag == "DFBM" && !image.Fields.Data.empty())
            flags = static_cast<std::uint8_t>(image.Fields.Data[0] | (holes ? DfTransparentFlag : 0));
        // The first matching allowed colour 0, because whether there are holes is known only after
        // InPalette has built the mask.
        if (holes && !SamePalette(source, *options.Palette)) {
            // Colour 0 is the hole: matched again without it.
            std::array<bool, 256> withoutHole = AllUsable();
            withoutHole[0] = false;
            picture = InPalette(source, *options.Palette, withoutHole);
        }
        return EncodeDfBm(picture, flags);
    }
    default: break;
    }
    throw EQuiverError(std::string("no picture becomes a ") + kind.Description);
}

std::vector<std::uint8_t> ImportSound(const TSound& sound, TImportKind kind)
{
    const TImportKindInfo& info = ImportKindInfo(kind);
    if (!info.Sound)
        throw EQuiverError(std::string("a sound cannot become a ") + info.Description);
    const std::size_t frames = sound.FrameCount();
    if (frames == 0)
        throw EQuiverError("the sound has no samples");
    // Each frame's channels averaged; wider samples keep their top byte, rounded.
    const int bytes = sound.Bits / 8;
    TSound mono;
    mono.Rate = sound.Rate;
    mono.Channels = 1;
    mono.Bits = 8;
    mono.Samples.resize(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        long long sum = 0;
        for (int channel = 0; channel < sound.Channels; ++channel) {
            const std::uint8_t* sample = sound.Samples.data() + (frame * static_cast<std::size_t>(sound.Channels) +
                                                                 static_cast<std::size_t>(channel)) *
                                                                    static_cast<std::size_t>(bytes);
            if (bytes == 1) {
                // 8-bit samples are unsigned with silence at 128; taking that off makes them
                // signed, so both sample widths add up on the same scale.
                sum += static_cast<long long>(sample[0]) - 128;
                continue;
            }
            // The top two bytes as a signed 16-bit value.
            const auto high = static_cast<std::int16_t>(sample[bytes - 2] | (sample[bytes - 1] << 8));
            // Adding 128 before the shift rounds to the nearest step of 256: 1000 gives 1128 >> 8
            // = 4, where a plain shift would give 3.
            sum += (static_cast<long long>(high) + 128) >> 8;
        }
        const long long mean = sum / sound.Channels;
        // Rounding can go one past the range: a full-scale 32767 becomes 128, which the clamp
        // brings back to 127 and so to a stored 255. A mean of 0 is stored as 128, the silence of
        // unsigned samples.
        mono.Samples[frame] = static_cast<std::uint8_t>(std::clamp<long long>(mean, -128, 127) + 128);
    }
    return kind == ikSound ? EncodeDmxSound(mono) : EncodeVoc(mono);
}

// Only markers before position count, so a place directly at F_END still lies among the flats,
// while one at F_START does not. Outside the sections the answer is a patch; sprite is set in
// every case.
TImportKind WadPictureKindAt(const TFileList& files, std::size_t position, bool& sprite)
{
    const TEntryType section = DoomSectionAt(files, position);
    sprite = section == etDoomSprite;
    return section == etDoomFlat ? ikFlat : ikPatch;
}

}  // namespace quiver
