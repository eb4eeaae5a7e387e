#pragma once
// Shared by the loader and big-data tests: a temporary folder that HOME points at, package
// files written from headers built in the test, and a library that records its calls.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Package/Package.h"

namespace LoaderTest
{
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::u16string Wide(const std::string& name) const;

private:
    std::string m_path;
    std::string m_savedHome;
    bool m_hadHome = false;
};

std::u16string Widen(const std::string& text);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// A package body: entries by name (several names may map to one entry: "=Other" maps to the
// entry named Other), and optional texture entries whose blocks lie in the big-data area.
struct EntryRow
{
    EntryRow(std::string n, std::string a = {}, std::vector<BLP::BigDataDependency> d = {})
        : name(std::move(n)), alias(std::move(a)), dependencies(std::move(d))
    {
    }
    std::string name;
    std::string alias; // non-empty: this name maps to the entry of that earlier name
    std::vector<BLP::BigDataDependency> dependencies;
};
struct BlockDesc
{
    BlockDesc(std::string n, uint64_t o, uint32_t s, uint32_t f = 0) : name(std::move(n)), offset(o), size(s), flags(f)
    {
    }
    std::string name;
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};
std::vector<uint8_t> BuildBody(const std::vector<EntryRow>& entries, const std::vector<BlockDesc>& textures = {},
                               uint64_t contentVersion = 1);

struct FileLayout
{
    explicit FileLayout(std::vector<uint8_t> b, std::vector<uint8_t> d = {}) : body(std::move(b)), bigData(std::move(d))
    {
    }
    std::vector<uint8_t> body;
    std::vector<uint8_t> bigData; // placed right after the body; the big-data base points at it
    uint64_t word40 = 0;
    uint32_t word48 = 0;
    const char* magic = "VLQBLP";
};
// The 512-byte header, the body, then the big-data area.
std::vector<uint8_t> BuildFile(const FileLayout& wanted);
uint32_t BigDataBaseOf(const std::vector<uint8_t>& file);

// Records each call of the library's operations by name, in order.
class RecordingLibrary final : public BLP::PackageLibrary
{
public:
    ~RecordingLibrary() override;

    bool AcceptPackage(const uint8_t* header) override;
    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* reference) override;
    void LoadResources() override { calls.push_back("LoadResources"); }
    void FinishLoad() override { calls.push_back("FinishLoad"); }
    void BeforePackageUnload(BLP::PackageRecord*) override { calls.push_back("BeforePackageUnload"); }
    void CreateEntry(BLP::PackageEntryRef*, BLP::PackageAssetEntry*) override { calls.push_back("CreateEntry"); }
    void ReleaseEntry(BLP::PackageEntryRef*) override { calls.push_back("ReleaseEntry"); }
    void UnloadPackage(BLP::PackageRecord*) override { calls.push_back("UnloadPackage"); }

    // The calls since the last Take, and clears them.
    std::vector<std::string> Take();
    // The resolved entry's name for a name; "" when it does not resolve.
    std::string Resolve(const char* name) const;

    bool requireZeroWord40 = false;
    int32_t liveReferences = 0;
    std::vector<std::string> calls;
};

uint32_t Count(const std::vector<std::string>& calls, const std::string& name);
// Position of the first call of that name; calls.size() when there is none.
size_t IndexOf(const std::vector<std::string>& calls, const std::string& name);
} // namespace LoaderTest
