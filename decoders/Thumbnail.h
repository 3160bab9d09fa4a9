#pragma once

// A container's picture for a file manager's thumbnail: which entry stands for the
// container, and that picture made small.

#include "containers/Container.h"
#include "decoders/Decoded.h"
#include "decoders/EntryTypes.h"

#include <cstddef>
#include <vector>

namespace quiver {

// The entries that may stand for the container, best first: a WAD's TITLEPIC, a Jedi
// Knight container's MATs, then every picture the decoders read, in directory order.
// At most limit of them.
std::vector<std::size_t> ThumbnailCandidates(const TFileList& files, const std::vector<TEntryType>& types,
                                             ContainerKind kind, std::size_t limit);

// The picture made to fit a side x side square, its proportions kept, by the mean of
// the pixels each new pixel covers (weighted by their alpha); a picture that fits
// already is returned as it is, in RGBA.
TImage FitPicture(const TImage& image, int side);

}  // namespace quiver
