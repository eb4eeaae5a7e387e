// A second discovery over 1,000 unchanged mods against a bare walk of the same tree (the file
// search plus each file's attributes). Discovery should stay within three times the walk.
#include "Database/Database.h"
#include "Database/MakeHashFunction.h"
#include "Modding/FilePath.h"
#include "Modding/Framework.h"
#include "Modding/ModDiscoveryService.h"
#include "Modding/ModLoaderService.h"
#include "Modding/PropertiesService.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
constexpr int kMods = 1000;

// Writes the mod files and runs a first discovery, so that both benchmarks measure an unchanged,
// already recorded tree. It is built once and shared.
struct Tree
{
    std::string folder;
    Database::IDatabaseConnection1* bootstrap = nullptr;
    Modding::Framework* framework = nullptr;

    Tree()
    {
        Database::Initialize();
        std::string pattern = (std::filesystem::temp_directory_path() / "modding-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        for (int i = 0; i < kMods; ++i)
        {
            const std::string mod = folder + "/Mods/Mod" + std::to_string(i);
            std::filesystem::create_directories(mod + "/Data");
            std::ofstream(mod + "/Mod.modinfo")
                << "<Mod id='mod-" << i << "'><Properties><Name>Mod " << i
                << "</Name></Properties><Files><File>Data/A.sql</File></Files><Components><UpdateDatabase id='c'>"
                   "<Items><File>Data/A.sql</File></Items></UpdateDatabase></Components></Mod>";
            std::ofstream(mod + "/Data/A.sql") << "-- data\n";
        }
        bootstrap = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, nullptr);
        // Registered before the script runs, so the function is available to it.
        RegisterMakeHash(bootstrap);
        std::ifstream source(MODDING_BOOTSTRAP_SQL);
        std::stringstream script;
        script << source.rdbuf();
        bootstrap->ExecuteScript(script.str().c_str());
        framework = new Modding::Framework();
        // The services are in place before Initialize, which then gets the bootstrap connection
        // and the path of the mods database.
        framework->SetPropertiesService(new Modding::PropertiesService());
        framework->SetModDiscoveryService(new Modding::ModDiscovery());
        framework->SetModLoaderService(new Modding::ModLoader());
        framework->Initialize(bootstrap, (folder + "/Mods.sqlite").c_str());
        framework->GetModDiscoveryService()->AddSearchPath(Modding::FilePath(folder + "/Mods"), 0);
        // This first discovery records all 1,000 mods. One transaction around it groups the writes
        // into a single commit.
        framework->GetDatabase()->BeginTransaction();
        framework->GetModDiscoveryService()->DiscoverMods();
        framework->GetDatabase()->CommitTransaction();
    }

    ~Tree()
    {
        // The framework was initialized with the bootstrap connection, so it goes first, then the
        // connection, then the database library. The folder is removed last, once the database
        // file in it is no longer in use.
        delete framework;
        bootstrap->Release();
        Database::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Built at the first call and destroyed at program exit. The benchmarks call it before their timed
// loops, so the setup is not measured.
Tree& SharedTree()
{
    static Tree tree;
    return tree;
}

// Reads each file's attributes as well, so the walk includes that cost. Only files whose
// attributes could be read are counted, through the int behind `data`.
void CountFile(const char16_t* path, int kind, void* data)
{
    Platform::FileInfo info{};
    if (kind == Platform::FIND_KIND_FILE && Platform::GetFileInfo(path, info) == 0)
        ++*static_cast<int*>(data);
}

void BareWalk(benchmark::State& state)
{
    Tree& tree = SharedTree();
    const Modding::FilePath mods(tree.folder + "/Mods");
    for (auto _ : state)
    {
        int count = 0;
        Platform::FindFiles(mods.GetWide(), u"*.modinfo", true, CountFile, &count);
        // Keeps the count in use, so the compiler can't discard the work that produced it.
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BareWalk)->Unit(benchmark::kMillisecond);

// Fresh outputs in each round keep results from piling up. An unchanged tree has to report no mods
// and no deletions; anything else means different work was timed, so the run is marked as failed.
void SecondDiscovery(benchmark::State& state)
{
    Tree& tree = SharedTree();
    for (auto _ : state)
    {
        Modding::RowIdList mods;
        uint32_t deleted = 0;
        tree.framework->GetModDiscoveryService()->DiscoverMods(mods, deleted, true);
        if (!mods.empty() || deleted != 0)
            state.SkipWithError("the tree changed between runs");
    }
}
BENCHMARK(SecondDiscovery)->Unit(benchmark::kMillisecond);
} // namespace
