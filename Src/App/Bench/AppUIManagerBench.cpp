// The UI manager's file lookup against the catalog lookup it is built on. Run by hand in a
// Release build: App_Bench --benchmark_filter=UIRedirect
//   a catalog hit through AppUIManager::RedirectFilePath should cost at most 1.5x
//   CatalogManager::FindFile of the same path.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "App/AppUIManager.h"
#include "AppHost/Config.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Platform/Utf.h"

namespace
{
constexpr const char16_t* kBenchPath = u"../../Assets/UI/BenchPanel.xml";

// A catalog of a few hundred files, one of them the looked-up panel.
struct RedirectCatalog
{
    std::filesystem::path root;
    RedirectCatalog()
    {
        char pattern[] = "/tmp/uiredirectbenchXXXXXX";
        root = mkdtemp(pattern);
        for (int folder = 0; folder < 8; ++folder)
            for (int file = 0; file < 40; ++file)
            {
                const std::filesystem::path dir = root / ("Folder" + std::to_string(folder));
                std::filesystem::create_directories(dir);
                std::ofstream(dir / ("File" + std::to_string(file) + ".xml")) << "<x/>";
            }
        std::ofstream(root / "Folder3" / "BenchPanel.xml") << "<Context/>";
        FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
        FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(root.string()).c_str());
    }
    ~RedirectCatalog()
    {
        FileSystem::CatalogManager::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void UIRedirect_FindFile(benchmark::State& state)
{
    RedirectCatalog catalog;
    char16_t out[260];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FileSystem::CatalogManager::FindFile(kBenchPath, out, 260));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(UIRedirect_FindFile);

void UIRedirect_RedirectFilePath(benchmark::State& state)
{
    RedirectCatalog catalog;
    AppHost::Config options;
    App::AppUIManager manager(&options);
    char16_t out[260];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.RedirectFilePath(kBenchPath, out, 260));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(UIRedirect_RedirectFilePath);
} // namespace
