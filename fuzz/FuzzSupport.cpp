/*
 * Turns a container's wrong answer into an abort: entries are opened, copied and compared with the
 * raw bytes the container was opened on. ReadEverything walks the directories, then hands each
 * entry to CheckEntryRead, where EntryWithin settles beforehand whether the read must succeed or
 * fail. CheckRewrite sends the entries through a creator and compares them again; it needs entries
 * that can be read, which a true result from ReadEverything establishes. Violated does not return,
 * so nothing after a failed check runs.
 */
#include "fuzz/FuzzSupport.h"

#include "containers/Opener.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace quiver::fuzz {

namespace {

class TScratchDir {
public:
    TScratchDir()
    {
        std::random_device device;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = base / ("quiver-fuzz-" + std::to_string(device()));
            // create_directory gives false when the directory already exists, so one that belongs
            // to another process is passed over and another number is tried.
            if (std::filesystem::create_directory(candidate)) {
                FPath = candidate.string();
                return;
            }
        }
        Violated("cannot create a scratch directory");
    }
    ~TScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }

    std::string FPath;
};

std::string Describe(const TContainerFile& container, std::size_t i)
{
    const TFileInfo& info = *container.Files().Info(i);
    return "entry " + std::to_string(i) + " \"" + std::string(container.Files().Name(i)) + "\" (offset " +
           std::to_string(info.Offset) + ", size " + std::to_string(info.Size) + ")";
}

// Reads one entry by open(), holding it to the promise for where it lies.
void CheckEntryRead(const TContainerFile& container, std::size_t i, std::string_view bytes,
                    const std::function<std::unique_ptr<TFile>()>& open)
{
    const TFileInfo& info = *container.Files().Info(i);
    const bool within = EntryWithin(info, bytes.size());
    std::string data;
    try {
        std::unique_ptr<TFile> file = open();
        // The stream must agree with the directory's size even for an entry outside the file, if
        // it opens at all. Violated aborts and does not throw, so this check cannot land in the
        // handler below.
        if (file->Fsize() != info.Size)
            Violated(Describe(container, i) + ": its stream claims " + std::to_string(file->Fsize()) + " bytes");
        data = CopyAll(*file);
    } catch (const EQuiverError& error) {
        if (within)
            Violated(Describe(container, i) + " lies within the file but failed to read: " + error.what());
        // Container path and entry name are joined by '>', as in a.gob>hello.txt, and the error
        // text must hold that whole string.
        std::string named = container.Path() + ">" + std::string(container.Files().Name(i));
        if (std::string_view(error.what()).find(named) == std::string_view::npos)
            Violated(Describe(container, i) + ": the error does not name the entry: " + error.what());
        return;
    }
    if (!within)
        Violated(Describe(container, i) + " runs outside the " + std::to_string(bytes.size()) +
                 "-byte file but was read as whole");
    // An empty entry is left out because its offset may lie past the end, where substr would
    // throw. For the others, within already proves that offset and size fit.
    if (info.Size != 0 &&
        data != bytes.substr(static_cast<std::size_t>(info.Offset), static_cast<std::size_t>(info.Size)))
        Violated(Describe(container, i) + ": the bytes read are not the bytes at its offset");
}

}  // namespace

const std::string& ScratchDir()
{
    // Built at the first call and shared by later ones. It is destroyed at a normal exit; abort
    // runs no static destructors, so after Violated the directory stays.
    static TScratchDir dir;
    return dir.FPath;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes)
{
    std::string path = ScratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        Violated("cannot write the scratch file " + path);
    return path;
}

std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Violated(const std::string& what)
{
    std::fprintf(stderr, "\n*** Quiver broke a promise: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

bool EntryWithin(const TFileInfo& info, std::size_t fileSize)
{
    // An empty entry reaches no byte, so its offset may point anywhere (WAD markers do).
    auto size = static_cast<std::int64_t>(fileSize);
    if (info.Offset < 0 || info.Size < 0)
        return false;
    // Subtracting avoids the overflow that Offset + Size could cause with huge values from a
    // damaged directory. In a 100-byte file, offset 90 with size 10 fits and with size 11 does
    // not.
    return info.Size == 0 || (info.Offset <= size && info.Size <= size - info.Offset);
}

std::string CopyAll(TFile& file)
{
    TMemoryFile sink("sink");
    CopyFileData(file, sink, file.Fsize() - file.Fpos());
    return sink.Bytes();
}

bool ReadEverything(TContainerFile& container, std::string_view bytes)
{
    std::vector<std::string> dirs{""};
    dirs.insert(dirs.end(), container.Dirs().begin(), container.Dirs().end());
    for (const std::string& dir : dirs) {
        if (!container.ChDir(dir))
            Violated("the listed directory \"" + dir + "\" cannot be entered");
        for (const TListedFile& row : container.ListFiles())
            if (container.Files().IndexOfInfo(row.Info) == TFileList::npos)
                Violated("a listing row \"" + row.Name + "\" is no entry of the container");
        container.ListDirs();
    }
    container.ChDir("");

    const TFileList& files = container.Files();
    bool allRead = true;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        const TFileInfo* info = files.Info(i);
        // Going by record also reaches an entry whose name an earlier entry already has.
        CheckEntryRead(container, i, bytes, [&] { return container.OpenFilebyFI(info); });
        // By name, the first entry of each name answers.
        if (files.IndexOf(files.Name(i)) == i)
            CheckEntryRead(container, i, bytes, [&] { return container.OpenFile(std::string(files.Name(i))); });
        allRead = allRead && EntryWithin(*info, bytes.size());
    }
    return allRead;
}

void CheckRewrite(TContainerFile& container, const std::string& newPath)
{
    std::vector<std::string> names;
    std::vector<std::string> contents;
    for (const TFileEntry& entry : container.Files()) {
        names.emplace_back(entry.Name);
        contents.push_back(CopyAll(*container.OpenFilebyFI(entry.Info)));
    }

    std::unique_ptr<TContainerCreator> creator = container.GetContainerCreator(newPath);
    // A kind may refuse a name it cannot store; once the names are taken, data that
    // read whole must be written.
    if (!IgnoringQuiverErrors([&] { creator->PrepareHeader(NameViews(names)); }))
        return;
    try {
        // AddFile gets no name, so the data must come in the order in which PrepareHeader got the
        // names.
        for (const TFileEntry& entry : container.Files())
            creator->AddFile(*container.OpenFilebyFI(entry.Info));
        creator->Finish();
    } catch (const std::exception& error) {
        Violated(std::string("writing readable entries anew failed: ") + error.what());
    }

    std::unique_ptr<TContainerFile> copy;
    try {
        copy = CreateContainer(newPath, ReadWholeFile(newPath));
        if (copy->Files().Count() != contents.size())
            Violated("the rewritten container lists " + std::to_string(copy->Files().Count()) + " entries, not " +
                     std::to_string(contents.size()));
        // Matched by position, since names may repeat or be stored changed by the kind's rule.
        for (std::size_t i = 0; i < contents.size(); ++i)
            if (CopyAll(*copy->OpenFilebyFI(copy->Files().Info(i))) != contents[i])
                Violated("entry " + std::to_string(i) + " of the rewritten container holds other bytes");
    } catch (const std::exception& error) {
        Violated(std::string("the rewritten container does not read back: ") + error.what());
    }
}

std::string TInputReader::ShortString(std::size_t maxLength)
{
    // The length byte is taken first, so the bytes left are counted after it. A length byte of 200
    // with maxLength 12 and 5 bytes left gives 12, then 5. At the end of the input Byte gives 0
    // and the string is empty.
    std::size_t length = std::min<std::size_t>(Byte(), maxLength);
    length = std::min(length, FSize - FPos);
    std::string text(reinterpret_cast<const char*>(FData) + FPos, length);
    FPos += length;
    return text;
}

}  // namespace quiver::fuzz
