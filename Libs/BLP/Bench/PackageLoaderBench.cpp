// The package loader and the span reader against reading the same file whole, in the same run
// (page cache warm after the first pass):
// - a load pass (LoadPackages, WaitForLoads, CloseFiles) of a package of about 1 MiB whose body
//   is mostly 8,000 texture entries, against ReadCompleteFile of that file;
// - LoadBigData of 2,000 blocks (64 MiB) with empty callbacks, against ReadCompleteFile of the
//   same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "BLP/BigData/BigData.h"
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Loader/PackageLoader.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/PackageReflection.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/WholeFile.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace
{
constexpr uint32_t kTextureEntries = 8000;
constexpr uint32_t kBlocks = 2000;
// Rounded down to a multiple of 16: 67,108,864 / 2,000 gives 33,554, which becomes 33,552. The
// 2,000 blocks then hold 67,104,000 bytes, a little under 64 MiB.
constexpr uint32_t kBlockSize = (64u << 20) / kBlocks / 16 * 16;

class BenchLibrary final : public BLP::PackageLibrary
{
};

// The folder is made on the first call and kept for the process, so both packages land in the same
// place. mkdtemp replaces the XXXXXX in the string's own buffer; when it fails, the files go
// straight into /tmp.
std::string Folder()
{
    static const std::string s_folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/aurevant-blpbench-XXXXXX";
        char* made = ::mkdtemp(pattern.data());
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return s_folder;
}

// Writes a package of `count` texture entries, each `blockSize` bytes of big data.
std::u16string WritePackage(const char* name, uint32_t count, uint32_t blockSize)
{
    BLP::RegisterPackageDescriptors();
    BLP::Package package;
    package.m_Textures.Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        char text[32];
        // Five digits give each entry its own name of equal length. The hash below is taken from
        // the same text, so name and hash agree.
        std::snprintf(text, sizeof(text), "texture%05u", i);
        BLP::TextureEntry& entry = *package.m_Textures.PushBack();
        entry.m_Name.Assign(text);
        entry.m_nNameHash = BLP::HashName(text);
        // Blocks lie back to back, counted from the start of the big data: entry 3 of the big-data
        // package starts at 100,656. With a block size of 0 every offset is 0.
        entry.m_nOffset = uint64_t(i) * blockSize;
        entry.m_nSize = blockSize;
        entry.m_eFormat = 28;
        entry.m_nWidth = entry.m_nHeight = 16;
        entry.m_nDepth = entry.m_nArraySize = entry.m_nMips = 1;
    }
    std::vector<uint8_t> body;
    std::string error;
    if (!PackageTool::AssemblePackage(body, &package, Serialization::GetTypeInfo<BLP::Package>(), {}, &error))
        std::fprintf(stderr, "writing the package failed: %s\n", error.c_str());
    std::vector<uint8_t> header(512, 0);
    std::memcpy(header.data(), "VLQBLP", 6);
    // Header size, body size and the file position just after the body, where the blocks begin.
    // They go to bytes 8, 12 and 16 of the header; what follows them up to byte 512 stays zero.
    const uint32_t fields[3] = {512, uint32_t(body.size()), uint32_t(512 + body.size())};
    std::memcpy(header.data() + 8, fields, sizeof(fields));
    const std::string path = Folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    std::vector<char> block(blockSize);
    // With a block size of 0 nothing follows the body. Otherwise one buffer is refilled for each
    // block with the low byte of its index, so blocks 0 and 256 hold the same bytes.
    for (uint32_t i = 0; i < count && blockSize > 0; ++i)
    {
        std::memset(block.data(), int(i), block.size());
        out.write(block.data(), std::streamsize(block.size()));
    }
    return std::u16string(path.begin(), path.end());
}

const std::u16string& EntriesPackage()
{
    // Written once, on first use, before the callers' timed loops start. The string lives as long
    // as the process, so pointers from its c_str() stay valid.
    static const std::u16string s_path = WritePackage("entries.blp", kTextureEntries, 0);
    return s_path;
}

const std::u16string& BigDataPackage()
{
    static const std::u16string s_path = WritePackage("bigdata.blp", kBlocks, kBlockSize);
    return s_path;
}

void ReadWhole(benchmark::State& state, const std::u16string& path)
{
    for (auto _ : state)
    {
        // The buffer is new in each iteration, so getting and releasing its memory counts in the
        // time along with the read.
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        benchmark::DoNotOptimize(Platform::ReadCompleteFile(path.c_str(), buffer));
        benchmark::DoNotOptimize(buffer.Data());
    }
}

void BM_ReadCompleteFile_EntriesPackage(benchmark::State& state)
{
    ReadWhole(state, EntriesPackage());
}
BENCHMARK(BM_ReadCompleteFile_EntriesPackage)->Unit(benchmark::kMicrosecond);

void BM_LoadPass_EntriesPackage(benchmark::State& state)
{
    BLP::PackageLoader loader;
    BenchLibrary library;
    const char16_t* paths[] = {EntriesPackage().c_str()};
    for (auto _ : state)
    {
        loader.LoadPackages(&library, paths, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        // Checking and unloading are not timed. UnloadAll has to run before the next pass, so that
        // LoadPackages does not start with the package already loaded.
        state.PauseTiming();
        if (loader.GetRecordCount() != 1)
            state.SkipWithError("the package did not load");
        loader.UnloadAll();
        state.ResumeTiming();
    }
    loader.Shutdown();
}
BENCHMARK(BM_LoadPass_EntriesPackage)->Unit(benchmark::kMicrosecond);

// The deserialiser alone over the body already in memory: what of the pass is not the loader's.
void BM_DeserialiseOnly_EntriesPackage(benchmark::State& state)
{
    Platform::MemoryBuffer file(Platform::GetDefaultAllocator(), 0);
    Platform::ReadCompleteFile(EntriesPackage().c_str(), file);
    Platform::HeapAllocator<0, 0> allocator;
    for (auto _ : state)
    {
        Platform::MemoryBuffer memory;
        Serialization::CreatePackageMemoryBuffer(&memory, &allocator);
        // Skips the 512-byte header that WritePackage puts in front of the body.
        Serialization::PackageMemoryStream stream(file.Data() + 512, file.Size() - 512);
        Serialization::LoadResult result;
        Serialization::LoadPackageOwned(result, &allocator, &stream, &memory, nullptr);
        state.PauseTiming();
        if (result.object == nullptr)
            state.SkipWithError("the body did not load");
        else
        {
            // The object's memory came from the allocator, so its destructor is called by hand and
            // the memory then goes back to that same allocator.
            static_cast<BLP::Package*>(result.object)->~Package();
            allocator.Free(result.object);
        }
        // The buffer was set up by a call, so it is torn down by one too. The empty buffer then
        // built in its place gives the destructor at the end of the iteration a live object to
        // work on.
        Serialization::DestroyPackageMemoryBuffer(&memory);
        ::new (&memory) Platform::MemoryBuffer();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeserialiseOnly_EntriesPackage)->Unit(benchmark::kMicrosecond);

void BM_ReadCompleteFile_BigDataPackage(benchmark::State& state)
{
    ReadWhole(state, BigDataPackage());
}
BENCHMARK(BM_ReadCompleteFile_BigDataPackage)->Unit(benchmark::kMillisecond);

void EmptyCallback(void*, BLP::BigDataEntry*, uint32_t)
{
}

void BM_LoadBigData_2000Blocks(benchmark::State& state)
{
    // LoadBigData runs its callbacks as jobs, so the job manager must be up before the timed loop.
    // It is shut down last, after the loader.
    Platform::JobManager::Init(4);
    BLP::PackageLoader loader;
    BenchLibrary library;
    const char16_t* paths[] = {BigDataPackage().c_str()};
    loader.LoadPackages(&library, paths, 1);
    loader.WaitForLoads();
    // LoadBigData opens file 0 when it finds it closed and closes it again afterwards, so a timed
    // pass after this call includes that open and close.
    loader.CloseFiles();
    BLP::PackageRecord* record = loader.FindRecord(BLP::HashPath(paths[0]));
    if (record == nullptr)
    {
        state.SkipWithError("the package did not load");
        return;
    }
    std::vector<BLP::BigDataRequest> requests;
    // The requests point at entries inside the loaded package, so the record has to stay loaded
    // until the timed loop ends.
    for (BLP::TextureEntry& entry : record->m_pHeaderObject->m_Textures)
        requests.push_back({nullptr, &EmptyCallback, &entry, record});
    Platform::HeapAllocator<0, 0> allocator;
    for (auto _ : state)
    {
        BLP::BigDataReader reader;
        // A span takes at most 64 requests here, since 2,000 / 4 is capped at 64. That is about
        // 2.1 MB, well below half of the 32 MiB buffer, so one pass makes 32 reads.
        BLP::LoadBigData(reader, allocator, requests.data(), uint32_t(requests.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlocks) * kBlockSize);
    loader.Shutdown();
    Platform::JobManager::Shutdown();
}
BENCHMARK(BM_LoadBigData_2000Blocks)->Unit(benchmark::kMillisecond);
} // namespace
