/*
 * Times four operations: hashing a file name, looking one up among 100,000, registering that many,
 * and normalising a path. The two catalog benchmarks create the name tables, then the base
 * catalog, then a folder, and shut the catalogs down before the tables. Results go through
 * DoNotOptimize so that the compiler cannot drop the measured calls.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "FileSystem/Catalog/NameTables.h"
#include "FileSystem/Path.h"

using namespace FileSystem;

namespace
{

// Gives a different name for each index. The largest product, 99999 * 7919 = 791892081, still fits
// an int.
std::u16string Name(int i)
{
    std::string text = "Asset_" + std::to_string(i * 7919) + ".xml";
    return std::u16string(text.begin(), text.end());
}

void BM_HashFileName(benchmark::State& state)
{
    const std::u16string name = u"UI/Screens/InGame/Panels/DiplomacyRibbon_Leader.xml";
    for (auto _ : state)
        benchmark::DoNotOptimize(HashFileName(name.c_str()));
}
BENCHMARK(BM_HashFileName);

// Registering and finding names in a base catalog of 100,000 entries, as at start-up.
void BM_CatalogFindFile(benchmark::State& state)
{
    CatalogManager::InitializeNameTables(0, 0, 0);
    Catalog* base = CatalogManager::CreateBaseCatalog();
    const FolderIndex folder = RegisterFolder(u"/data/assets/");
    std::vector<std::u16string> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back(Name(i));
    for (const std::u16string& name : names)
        base->AddFile(folder, name.c_str(), 1, 0);
    char16_t out[260];
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CatalogManager::FindFile(names[i].c_str(), out, 260));
        // Steps through all the names, so the lookups do not keep hitting one cached entry.
        i = (i + 1) % names.size();
    }
    CatalogManager::Shutdown();
    CatalogManager::ShutdownNameTables();
}
BENCHMARK(BM_CatalogFindFile);

void BM_CatalogRegister100k(benchmark::State& state)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back(Name(i));
    for (auto _ : state)
    {
        // Set-up and teardown are timed along with the registering. Each round needs a fresh
        // catalog, because with flags 0 AddFile refuses a name that is already present.
        CatalogManager::InitializeNameTables(0, 0, 0);
        Catalog* base = CatalogManager::CreateBaseCatalog();
        const FolderIndex folder = RegisterFolder(u"/data/assets/");
        for (const std::u16string& name : names)
            base->AddFile(folder, name.c_str(), 1, 0);
        CatalogManager::Shutdown();
        CatalogManager::ShutdownNameTables();
    }
}
BENCHMARK(BM_CatalogRegister100k)->Unit(benchmark::kMillisecond);

void BM_PathNormalize(benchmark::State& state)
{
    const std::u16string path = u"C:\\Games\\\\Aurevant//Assets\\UI\\Screens\\\\Main.xml";
    char16_t buffer[260];
    for (auto _ : state)
    {
        // Normalize changes the buffer in place, so each round restores the raw path. The copy
        // adds no terminator, hence the next line.
        path.copy(buffer, path.size());
        buffer[path.size()] = 0;
        benchmark::DoNotOptimize(Path::Normalize(buffer, 260, true));
    }
}
BENCHMARK(BM_PathNormalize);

} // namespace
