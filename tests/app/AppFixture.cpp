#include "AppFixture.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "support/TestSupport.h"

#include <cstdio>

namespace quiver::test {

namespace {

class TKindDirectory final : public TTestLayoutDirectory {
public:
    TKindDirectory(std::string path, TStreamFactory source, ContainerKind kind)
        : TTestLayoutDirectory(std::move(path), kind, std::move(source)), FKind(kind)
    {
    }

protected:
    void ReadDirectory(TFile& file) override
    {
        unsigned char header[8];
        ReadExact(file, header, 8, "the header");
        ReadTestEntries(file, GetLE32(header + 4), FindContainerKind(FKind)->HasDirs);
    }

private:
    ContainerKind FKind;
};

template <ContainerKind Kind>
std::unique_ptr<TContainerFile> OpenAs(const std::string& path, TStreamFactory source)
{
    auto container = std::make_unique<TKindDirectory>(path, std::move(source), Kind);
    container->Refresh();
    return container;
}

}  // namespace

std::string BuildKindContainer(ContainerKind kind, const std::vector<TTestEntry>& entries)
{
    const TContainerKindInfo* info = FindContainerKind(kind);
    std::string signature = info && info->Signature ? info->Signature : "TEST";
    return signature + BuildTestContainer(entries, false).substr(4);
}

std::vector<TTestEntry> ManyEntries(std::size_t count)
{
    std::vector<TTestEntry> entries;
    entries.reserve(count);
    char name[32];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "file%06zu.dat", i);
        entries.push_back({name, ""});
    }
    return entries;
}

TFixtureReaders::TFixtureReaders()
{
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckGOB, OpenAs<ckGOB>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckGOB2, OpenAs<ckGOB2>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckWAD, OpenAs<ckWAD>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckLAB, OpenAs<ckLAB>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckLFD, OpenAs<ckLFD>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckGOO, OpenAs<ckGOO>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckPAK, OpenAs<ckPAK>));
}

}  // namespace quiver::test
