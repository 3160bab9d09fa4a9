/*
 * Picks the entries that may stand for a container, then scales a decoded picture down. The two
 * functions share no state: the first returns directory indexes judged by name, type and size,
 * decoding nothing, and the second takes a picture that is already decoded. The type list must run
 * parallel to the file list, as one index serves both.
 */
#include "decoders/Thumbnail.h"

#include "decoders/Decode.h"

#include <algorithm>

namespace quiver {

std::vector<std::size_t> ThumbnailCandidates(const TFileList& files, const std::vector<TEntryType>& types,
                                             ContainerKind kind, std::size_t limit)
{
    std::vector<std::size_t> candidates;
    // The passes below overlap, so an index already taken is dropped here and keeps its earlier,
    // better place.
    const auto add = [&](std::size_t index) {
        if (candidates.size() < limit && std::find(candidates.begin(), candidates.end(), index) == candidates.end())
            candidates.push_back(index);
    };
    if (kind == ckWAD) {
        const std::size_t title = files.IndexOf("TITLEPIC");
        if (title != TFileList::npos && CanDecodePicture(types[title]))
            add(title);
    }
    if (kind == ckGOB2)
        for (std::size_t i = 0; i < types.size() && candidates.size() < limit; ++i)
            if (types[i] == etJkMat)
                add(i);
    // Empty entries are passed over here, so they use up none of the limit.
    for (std::size_t i = 0; i < types.size() && candidates.size() < limit; ++i)
        if (CanDecodePicture(types[i]) && files.Info(i)->Size > 0)
            add(i);
    return candidates;
}

TImage FitPicture(const TImage& image, int side)
{
    TImage fitted;
    const int longest = std::max(image.Width, image.Height);
    if (longest <= side) {
        fitted.Width = image.Width;
        fitted.Height = image.Height;
        fitted.Pixels = image.Pixels;
        fitted.HasTransparency = image.HasTransparency;
        return fitted;
    }
    // The longer side becomes side: 640 x 400 into 256 gives 256 x 160. A very thin picture keeps
    // at least one pixel: 1000 x 2 into 100 would otherwise be 0 high.
    fitted.Width = std::max(1, static_cast<int>(static_cast<long long>(image.Width) * side / longest));
    fitted.Height = std::max(1, static_cast<int>(static_cast<long long>(image.Height) * side / longest));
    fitted.Pixels.resize(static_cast<std::size_t>(fitted.Width) * static_cast<std::size_t>(fitted.Height) * 4);
    for (int y = 0; y < fitted.Height; ++y) {
        // Each box ends where the next begins, so no source pixel is counted twice: 5 rows into 2
        // give rows 0-1 and 2-4.
        const int top = static_cast<int>(static_cast<long long>(y) * image.Height / fitted.Height);
        const int bottom = std::max(top + 1,
                                    static_cast<int>(static_cast<long long>(y + 1) * image.Height / fitted.Height));
        for (int x = 0; x < fitted.Width; ++x) {
            const int left = static_cast<int>(static_cast<long long>(x) * image.Width / fitted.Width);
            const int right = std::max(left + 1,
                                       static_cast<int>(static_cast<long long>(x + 1) * image.Width / fitted.Width));
            // Colours weighted by alpha, so see-through pixels lend no colour.
            unsigned long long sum[3] = {}, alpha = 0, count = 0;
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx) {
                    const std::uint8_t* pixel = image.At(sx, sy);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += static_cast<unsigned long long>(pixel[c]) * pixel[3];
                    alpha += pixel[3];
                    ++count;
                }
            std::uint8_t* out = fitted.Pixels.data() + (static_cast<std::size_t>(y) * fitted.Width + x) * 4;
            // Adding half the divisor rounds to nearest. One opaque red and one clear pixel give
            // red 65025 / 255 = 255, and alpha (255 + 1) / 2 = 128.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(alpha == 0 ? 0 : (sum[c] + alpha / 2) / alpha);
            out[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
            fitted.HasTransparency = fitted.HasTransparency || out[3] != 255;
        }
    }
    return fitted;
}

}  // namespace quiver
