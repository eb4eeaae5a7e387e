#pragma once
// Shared by the art tests: "ArtDef.log" captured in memory, art roots written to a temporary
// folder, ".dep" and ".artdef" texts, a provider filled in memory and recording consumers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/ArtDefs/AssetLibrary.h"

namespace ArtTest
{
// Every text sent to "ArtDef.log" while it lives, one entry per log call.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Lines() const;
    // Entries starting with the prefix.
    uint32_t Count(const std::string& prefix) const;
    bool Has(const std::string& prefix) const { return Count(prefix) != 0; }
    void Clear();
};

// A fresh folder under the temporary directory, removed with the object.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_Path; }
    std::u16string WidePath(const std::string& relative = "") const;
    // Writes the text below the folder, making folders on the way; returns the full path.
    std::string Write(const std::string& relative, const std::string& text) const;

private:
    std::string m_Path;
};

struct ConsumerDep
{
    std::string name;
    std::vector<std::string> artDefs;
    std::vector<std::string> libraries;
    bool loadsLibraries = true;
};
struct LibraryDep
{
    std::string name;
    std::vector<std::string> packages;
};
std::string DepText(const std::string& name, const std::string& id,
                    const std::vector<std::pair<std::string, std::string>>& required,
                    const std::vector<ConsumerDep>& consumers, const std::vector<LibraryDep>& libraries = {});
// An art-definition document of one template with one root collection of elements, each with
// one float value {element name, value name, value}.
struct FloatElement
{
    std::string element;
    std::string value;
    float number;
};
std::string ArtDefText(const std::string& templateName, const std::string& collection,
                       const std::vector<FloatElement>& elements);

// Each document read into a set of its own and merged into `set`, as a consumer job does;
// false when one does not read.
bool MergeDocuments(const std::vector<std::string>& texts, AssetObjects::ArtDefSet& set);
// An art-definition document of one template with the root collections given as XML.
std::string ArtDefDocument(const std::string& templateName, const std::string& collections);
// An element's XML: its name and its values' XML ("<Element class=...>...</Element>").
std::string ElementXml(const std::string& name, const std::string& values);
std::string FloatXml(const std::string& name, float value);
std::string Coord3DXml(const std::string& name, float x, float y, float z);
std::string CollectionXml(const std::string& name, const std::string& elements);

// A provider whose records the test fills directly.
class MemoryProvider final : public IArtDefProvider
{
public:
    std::unique_ptr<ArtDefLockGuard> AcquireReadLock() override;
    std::unique_ptr<ArtDefLockGuard> AcquireWriteLock() override;
    const ConsumerDependencyRecord* FindConsumerDependencies(uint32_t nameHash) const override;
    const ArtDefFilesRecord* FindArtDef(uint32_t nameHash) const override;
    const LibraryDataRecord* FindLibraryData(uint32_t nameHash) const override;
    const PackageFilesRecord* FindPackage(uint32_t nameHash) const override;
    std::vector<uint32_t> GetArtFileOrder() const override { return order; }
    uint32_t HashName(const char* name) const override;
    void GetPackageFolders(std::vector<FileSystem::PathBuffer>&) const override {}

    ConsumerDependencyRecord& Consumer(const std::string& name, const std::vector<std::string>& artDefs,
                                       const std::vector<std::string>& libraries);
    // The first baseFileCount files are base content.
    void ArtDefFiles(const std::string& name, const std::vector<std::u16string>& files, uint32_t baseFileCount = 1);
    void Library(const std::string& name, const std::vector<std::string>& packages);
    void PackageFiles(const std::string& name, const std::vector<PackageFile>& files);

    std::unordered_map<uint32_t, ConsumerDependencyRecord> consumers;
    std::unordered_map<uint32_t, ArtDefFilesRecord> artDefs;
    std::unordered_map<uint32_t, LibraryDataRecord> libraries;
    std::unordered_map<uint32_t, PackageFilesRecord> packages;
    std::vector<uint32_t> order;
    std::atomic<int32_t> readers{0};
};

// Counts its configures and remembers where and with what it ran.
class RecordingConsumer final : public IArtDefConsumer
{
public:
    explicit RecordingConsumer(bool onlyInGame = false) : m_bOnlyInGame(onlyInGame) {}
    void Configure(AssetObjects::ArtDefSet& set) override;
    bool LoadsOnlyInGame() const override { return m_bOnlyInGame; }

    uint32_t Configures() const { return m_nConfigures.load(); }
    std::thread::id LastThread() const;
    // Run inside Configure (under the consumer's own lock).
    std::function<void(AssetObjects::ArtDefSet&)> read;
    // Global configure order of all recording consumers.
    uint32_t Order() const { return m_nOrder.load(); }
    static void ResetOrder();

private:
    bool m_bOnlyInGame;
    std::atomic<uint32_t> m_nConfigures{0};
    std::atomic<uint32_t> m_nOrder{0};
    mutable std::mutex m_Lock;
    std::thread::id m_Thread;
};

// An asset library that records the ten operations it receives.
class RecordingLibrary final : public AssetLibrary
{
public:
    explicit RecordingLibrary(const char* name) : AssetLibrary(name) {}
    bool AcceptPackage(const uint8_t* header) override;
    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void LoadResources() override { calls.push_back("LoadResources"); }
    void FinishLoad() override { calls.push_back("FinishLoad"); }
    void BeforePackageUnload(BLP::PackageRecord*) override { calls.push_back("BeforePackageUnload"); }
    void CreateEntry(BLP::PackageEntryRef*, BLP::PackageAssetEntry*) override { calls.push_back("CreateEntry"); }
    void ReleaseEntry(BLP::PackageEntryRef*) override { calls.push_back("ReleaseEntry"); }
    void UnloadPackage(BLP::PackageRecord*) override { calls.push_back("UnloadPackage"); }
    void Clear() override;

    std::vector<std::string> calls;
};

std::string FixtureFolder();
} // namespace ArtTest
