#pragma once
// The manager's records, shared by its source files only.
#include "Graphics/ArtDefs/ArtDefManager.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/BLPEntryResolver.h"
#include "Platform/MemoryBuffer.h"
#include "XMLSerialization/Document.h"

#include <ranges>

struct ArtDefManager::ConsumerRecord
{
    struct ArtDef
    {
        uint32_t nameHash;
        uint64_t fileCount;
    };
    std::string name;
    uint32_t nameHash = 0;
    IArtDefConsumer* consumer = nullptr;
    std::vector<ArtDef> artDefs;
    std::vector<std::string> rootCollections; // as declared; none: not checked
    uint32_t loadGroup = 1;
    std::atomic<uint8_t> issued{0};
    std::atomic<uint8_t> loaded{0};
};

struct ArtDefManager::LibraryRecord
{
    struct Package
    {
        uint8_t loaded;
        uint32_t nameHash;
        uint64_t fileCount;
    };
    std::vector<std::string> names;
    std::vector<uint32_t> nameHashList; // the hash of each name, in the order of names
    std::unordered_set<uint32_t> nameHashes;
    uint8_t loaded = 0;
    AssetLibrary* library = nullptr;
    std::vector<Package> packages;
};

struct ArtDefManager::LibraryLoadRequest
{
    LibraryRecord* record = nullptr;
    AssetLibrary* library = nullptr;
    std::vector<std::u16string> paths;

    bool IsEmpty() const { return library == nullptr && paths.empty(); }
};

// One configure: reads, merges and resolves the consumer's files, calls Configure, reports
// to the completion and deletes itself.
class ArtDefManager::LoadConsumerJob final : public Platform::Job
{
public:
    static constexpr uint64_t kStartBufferBytes = 65536;

    LoadConsumerJob(IArtDefConsumer* consumer, std::vector<std::u16string> files, bool resolveBlpEntries,
                    ConsumerCompletion completion);
    void Execute(int32_t workerIndex) override;

    // For each file (by index), the root collection names its consumers read; null or past
    // the end: not checked.
    using RootNames = std::shared_ptr<const std::vector<std::string>>;
    void ExpectRootCollections(std::vector<RootNames> perFile) { m_ExpectedRoots = std::move(perFile); }
    // Per file: true for base content, whose elements a later file may change without a word.
    void MarkBaseFiles(std::vector<bool> perFile) { m_BaseFiles = std::move(perFile); }

    // The parse and merge step alone, for the runner and the tests: false when a file failed.
    bool ReadAndMerge();

    AssetObjects::ArtDefSet& GetSet() { return m_Set; }

private:
    Platform::HeapAllocator<0, 0> m_Allocator;
    Platform::MemoryBuffer m_Buffer;
    XMLSerialization::Document m_Document;
    AssetObjects::ArtDefSet m_Set;
    IArtDefConsumer* m_pConsumer;
    std::vector<std::u16string> m_Files;
    std::vector<RootNames> m_ExpectedRoots;
    std::vector<bool> m_BaseFiles;
    ConsumerCompletion m_Completion;
    RegistryEntryResolver m_Resolver{AssetLibraryRegistry::Get()};
    bool m_bResolveBlpEntries;
};

// The pass's root job: pops library requests and loads them one after another.
class ArtDefManager::LoadPipelineJob final : public Platform::Job
{
public:
    explicit LoadPipelineJob(ArtDefManager& manager) : m_Manager(manager) {}
    void Execute(int32_t) override { m_Manager.RunPipeline(m_nMode, m_bFullReload); }

    uint32_t m_nMode = 0;
    bool m_bFullReload = false;

private:
    ArtDefManager& m_Manager;
};

inline constexpr const char16_t* kArtDefLog = u"ArtDef.log";

// Holds a critical section for its scope.
class SectionGuard
{
public:
    explicit SectionGuard(Platform::CriticalSection& section) : m_Section(section) { m_Section.Enter(); }
    ~SectionGuard() { m_Section.Leave(); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;

private:
    Platform::CriticalSection& m_Section;
};

// The consumer records in registration order, as references.
inline auto Records(const std::vector<ArtDefManager::ConsumerRecord*>& records)
{
    return records | std::views::transform([](ArtDefManager::ConsumerRecord* record) -> ArtDefManager::ConsumerRecord& {
               return *record;
           });
}
