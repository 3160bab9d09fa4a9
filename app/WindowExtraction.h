#pragma once

// The window's part in an extraction, which runs as a job: entries whose names cannot
// be files are left out and listed together at its end, however many there are; any
// other failure ends the command with its message. A Cancel ends it after what was
// written, which the status bar counts.

#include "Job.h"
#include "containers/Extract.h"
#include "convert/ExportFiles.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QStatusBar;

namespace quiver {

class TCommandRunner;
class TContainerFile;
class TEditedCopies;

// The text for a shell-execute result code of 32 or less; "" for 0.
QString ShellErrorText(unsigned int code);

class TWindowExtraction : public TExtractHandler {
public:
    TWindowExtraction(TCommandRunner& runner, QStatusBar* status);

    // On the job's thread, as the extraction goes.
    void Refused(std::size_t, const EQuiverError& error) override;
    void EntryStarting(std::size_t position) override;
    void EntryDone(std::size_t) override { ++FJob.EntriesDone; }
    void Written(const TExtractTarget&) override { ++FWritten; }

    // By default each entry lands by its file name in directory; with epFullPath its
    // directories below parent are made there too. The refused names are shown also
    // when the extraction fails.
    void Run(TContainerFile& container, const std::vector<std::size_t>& positions, const std::string& directory,
             TExtractPlacement placement = epFileName, const std::string& parent = {});

protected:
    // On the job's thread: writes the entries.
    virtual void Extract(TContainerFile& container, const std::vector<std::size_t>& positions,
                         const std::string& directory, TExtractPlacement placement, const std::string& parent);

private:
    void ShowRefused() const;

    TCommandRunner& FRunner;
    QStatusBar* FStatus;
    TJob FJob;
    QStringList FRefused;
    const TContainerFile* FContainer = nullptr;
    std::size_t FWritten = 0;
};

// Extract: a file that was there before is asked about, once for each or once for all.
class TExtractToDirectory : public TWindowExtraction {
public:
    using TWindowExtraction::TWindowExtraction;

    void Written(const TExtractTarget& target) override;
    TExistingFileAnswer Existing(const TExtractTarget& target) override;

private:
    std::unordered_set<std::string> FWrittenPaths;
    std::optional<TExistingFileAnswer> FForAll;
};

// Export as PNG/WAV: the pictures and sounds selected, each written as a PNG or WAV
// file; what cannot be converted is listed with the refused names, and the rest goes on.
class TExportToDirectory final : public TExtractToDirectory {
public:
    using TExtractToDirectory::TExtractToDirectory;

    bool Failed(const TExtractTarget& target, const std::exception& error) override;
    void WriteData(TFile& entry, TFile& file, const TExtractTarget& target) override;

protected:
    void Extract(TContainerFile& container, const std::vector<std::size_t>& positions, const std::string& directory,
                 TExtractPlacement placement, const std::string& parent) override;

private:
    std::unique_ptr<TExportConverter> FConverter;
    std::vector<bool> FNotConverted;
    // The palettes already said to be missing or damaged; "" for none at all.
    std::vector<std::string> FGreyPalettes;
};

// Open: each copy is handed to the desktop as soon as it is written. The directory is
// the program's own, so a copy replaces one of the same name from an earlier Open.
class TOpenCopies final : public TWindowExtraction {
public:
    TOpenCopies(TCommandRunner& runner, QStatusBar* status, QStringList& tempFiles, const TContainerFile& container,
                TEditedCopies& edited);

    // The program starts from the window's thread, and the copy is watched there.
    void Written(const TExtractTarget& target) override;

private:
    void Open(const TExtractTarget& target);

    QStringList& FTempFiles;
    const TContainerFile& FOpened;
    TEditedCopies& FEdited;
};

}  // namespace quiver
