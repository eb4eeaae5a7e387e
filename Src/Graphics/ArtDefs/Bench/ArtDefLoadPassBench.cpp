// One load pass of the art-definition manager over 64 consumers of 4 art-definition files each
// (no packages), waited for, against reading and parsing the same files with RapidXML alone on
// one thread. The pass also merges, resolves and configures, on the job workers. Compare the
// pair of one run; the goal is at most three times the plain parse.
#include <benchmark/benchmark.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

namespace
{
// Together these make 64 * 4 = 256 files with 60 * 4 = 240 values each, or 61440 values per pass.
constexpr int kConsumers = 64;
constexpr int kFilesPerConsumer = 4;
constexpr int kElements = 60;
constexpr int kValues = 4;

// Answers the manager from two maps that BenchArt fills before the first pass and nobody changes
// later, so the guards have no data to protect.
class FixedProvider final : public IArtDefProvider
{
public:
    std::unique_ptr<ArtDefLockGuard> AcquireReadLock() override { return std::make_unique<ArtDefLockGuard>(); }
    std::unique_ptr<ArtDefLockGuard> AcquireWriteLock() override { return std::make_unique<ArtDefLockGuard>(); }
    const ConsumerDependencyRecord* FindConsumerDependencies(uint32_t hash) const override
    {
        return Find(consumers, hash);
    }
    const ArtDefFilesRecord* FindArtDef(uint32_t hash) const override { return Find(artDefs, hash); }
    // With no library data and no packages, the pass has only art definitions to load.
    const LibraryDataRecord* FindLibraryData(uint32_t) const override { return nullptr; }
    const PackageFilesRecord* FindPackage(uint32_t) const override { return nullptr; }
    std::vector<uint32_t> GetArtFileOrder() const override { return {}; }
    // BenchArt builds its map keys with this same function, so look-ups by these hashes meet the
    // stored records.
    uint32_t HashName(const char* name) const override { return Platform::HashStringNoCase(name); }
    void GetPackageFolders(std::vector<FileSystem::PathBuffer>&) const override {}

    // The pointer refers to the record inside the map; unordered_map keeps it valid through later
    // insertions, until that record is erased.
    template <class Map> static const typename Map::mapped_type* Find(const Map& map, uint32_t hash)
    {
        const auto found = map.find(hash);
        return found != map.end() ? &found->second : nullptr;
    }
    std::unordered_map<uint32_t, ConsumerDependencyRecord> consumers;
    std::unordered_map<uint32_t, ArtDefFilesRecord> artDefs;
};

class CountingConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override
    {
        // Reads a value that each file of the consumer writes: "Param1" of "Item0007" is 8.25 in
        // file 0 and 11.25 in file 3.
        if (const AssetObjects::ArtDefElement* element = set.FindElement("Items", "Item0007"))
            benchmark::DoNotOptimize(element->m_Fields.GetFloat("Param1", 0.0f));
    }
};

// Builds the text of one file. The four files of a consumer share template, collection and element
// names and differ only in their values, so the merge meets the same elements again in each file.
std::string FileText(int consumer, int file)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::ArtDefSet><m_TemplateName text=\"Bench" +
        std::to_string(consumer) + "\"/><m_RootCollections><Element><m_CollectionName text=\"Items\"/>";
    // The longest piece, a value element, takes a little over 100 characters. snprintf would cut a
    // longer one and leave broken XML, so the buffer has to grow with the format.
    char buffer[192];
    for (int e = 0; e < kElements; ++e)
    {
        std::snprintf(buffer, sizeof(buffer),
                      "<Element><m_ChildCollections/><m_Name text=\"Item%04d\"/><m_Fields><m_Values>", e);
        text += buffer;
        for (int v = 0; v < kValues; ++v)
        {
            // The number is e + v + file: element 7, value 1 in file 3 gives 11.25.
            std::snprintf(buffer, sizeof(buffer),
                          "<Element class=\"AssetObjects::FloatValue\"><m_fValue>%d.25</m_fValue>"
                          "<m_ParamName text=\"Param%d\"/></Element>",
                          e + v + file, v);
            text += buffer;
        }
        text += "</m_Values></m_Fields></Element>";
    }
    return text + "</Element></m_RootCollections></AssetObjects::ArtDefSet>\n";
}

struct BenchArt
{
    BenchArt()
    {
        // The process id keeps benchmarks that run at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("artdef-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (int c = 0; c < kConsumers; ++c)
        {
            const std::string name = "Consumer" + std::to_string(c);
            ConsumerDependencyRecord& record = provider.consumers[provider.HashName(name.c_str())];
            record.name = name;
            record.nameHash = provider.HashName(name.c_str());
            for (int f = 0; f < kFilesPerConsumer; ++f)
            {
                const std::string artDef = name + "_" + std::to_string(f) + ".artdef";
                const std::filesystem::path path = folder / artDef;
                // The temporary stream closes at the end of this statement, so the file is
                // complete before anything reads it.
                std::ofstream(path, std::ios::binary) << FileText(c, f);
                paths.push_back(path.string());
                record.artDefHashes.push_back(provider.HashName(artDef.c_str()));
                ArtDefFilesRecord& files = provider.artDefs[provider.HashName(artDef.c_str())];
                files.nameHash = provider.HashName(artDef.c_str());
                files.files.push_back(Platform::Utf8ToUtf16(path.string()));
            }
            names.push_back(name);
        }
        // Sized once, before the addresses of the elements are registered with a manager; a later
        // resize could move them.
        consumers.resize(kConsumers);
    }
    ~BenchArt() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    FixedProvider provider;
    std::vector<std::string> names;
    std::vector<std::string> paths;
    std::vector<CountingConsumer> consumers;
};

// Built on first use and shared, so both benchmarks read the same files. The folder is removed
// when the static object is destroyed at exit.
BenchArt& Art()
{
    static BenchArt art;
    return art;
}

void BM_LoadPass(benchmark::State& state)
{
    // Fetched before the loop, which keeps writing the files out of the measured time.
    BenchArt& art = Art();
    Platform::JobManager::Init(int32_t(std::thread::hardware_concurrency()));
    for (auto _ : state)
    {
        // Each iteration sets up a new manager and registers the consumers again while the clock
        // stands, so only issuing the loads and waiting for them is measured.
        state.PauseTiming();
        ArtDefManager* manager = ArtDefManager::Setup(&art.provider);
        for (int c = 0; c < kConsumers; ++c)
            manager->RegisterConsumer(art.names[size_t(c)].c_str(), &art.consumers[size_t(c)], 1);
        state.ResumeTiming();
        manager->IssueAllLoads(0);
        // The loads run on the job workers, so without this wait the timing would end before the
        // work does.
        manager->WaitForLoads();
        state.PauseTiming();
        ArtDefManager::Shutdown();
        state.ResumeTiming();
    }
    Platform::JobManager::Shutdown();
}
// Real time is what counts here: the processor time of the benchmark thread would leave out the
// workers.
BENCHMARK(BM_LoadPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RapidXmlOneThread(benchmark::State& state)
{
    BenchArt& art = Art();
    // Declared outside the loops so its capacity is reused instead of being allocated for each
    // file.
    std::vector<char> buffer;
    for (auto _ : state)
    {
        for (const std::string& path : art.paths)
        {
            std::ifstream file(path, std::ios::binary);
            buffer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            // RapidXML expects text that ends in a NUL.
            buffer.push_back(0);
            rapidxml::xml_document<char> document;
            // Parsing with flags 0 writes into the buffer, and the nodes point into it. The text
            // is therefore read anew for each parse, and the document ends before the buffer is
            // filled again.
            document.parse<0>(buffer.data());
            benchmark::DoNotOptimize(document.first_node());
        }
    }
}
BENCHMARK(BM_RapidXmlOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
