#pragma once

// PNG and WAV files made into the games' own picture and sound formats on their way into
// a container. Every file is converted before anything is written, into a private
// folder, so a file that cannot be converted changes nothing; the converted files are
// then added as any file is.

#include "containers/Container.h"
#include "decoders/Import.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quiver {

// A private folder for converted files, made on first use and removed with everything
// in it when the object goes.
class TConversionFolder {
public:
    TConversionFolder() = default;
    ~TConversionFolder();
    TConversionFolder(const TConversionFolder&) = delete;
    TConversionFolder& operator=(const TConversionFolder&) = delete;

    // Writes a file of that name, in a folder of its own; returns its path.
    std::string Write(const std::string& fileName, const std::vector<std::uint8_t>& bytes);

private:
    std::string FPath;
    int FCount = 0;
};

struct TConversionRequest {
    // The kind every file becomes; null to convert each PNG and WAV file into what the
    // container and the place give, and to add the others as they are.
    const TImportKindInfo* Kind = nullptr;
    // Where a WAD's new lumps go, which decides a picture's kind there; npos for the end.
    std::size_t Position = TFileList::npos;
    // The palette's entry or file the user named; null for the container's own.
    const std::string* Palette = nullptr;
    // Without a kind: only PNG files are converted, WAV files added as they are.
    bool PicturesOnly = false;
};

struct TConvertedFiles {
    // One for each entry to add, in the order given: a converted file in the folder
    // (the frames of one MAT give one), or a path given that is added as it is.
    std::vector<std::string> Paths;
    std::size_t Converted = 0;
};

// Whether PNG files added to the container can become its own pictures, so that a user
// who drops some is asked: a WAD, a PAK, a Jedi Knight GOB, and a Dark Forces GOB that
// holds BMs.
bool TakesConvertedPictures(const TContainerFile& container);

// The kind an import into the container is offered first: what a PNG file added at its
// end becomes, else a PCX picture.
const TImportKindInfo& OfferedImportKind(const TContainerFile& container);

// Fails with EQuiverError naming the file and why it could not be converted.
TConvertedFiles ConvertFiles(TContainerFile& container, const std::vector<std::string>& paths,
                             const TConversionRequest& request, TConversionFolder& folder);

}  // namespace quiver
