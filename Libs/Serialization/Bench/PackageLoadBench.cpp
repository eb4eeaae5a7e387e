// Loading a package of one package vector of 1,000,000 plain 16-byte records from memory,
// against a memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Package/Vector.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace BenchTypes
{
// Four 32-bit fields without padding make exactly 16 bytes. The byte counts further down use a
// literal 16, so a changed field set must be carried over there.
struct Record16
{
    uint32_t a, b, c, d;
};
struct Root
{
    Types::Vector<Record16, Serialization::PackageVectorPolicy> items;
};
} // namespace BenchTypes

AUREVANT_REFLECT(BenchTypes::Record16, void, AUREVANT_FIELD(a) AUREVANT_FIELD(b) AUREVANT_FIELD(c) AUREVANT_FIELD(d))
AUREVANT_REFLECT(BenchTypes::Root, void, AUREVANT_FIELD(items))

namespace
{
// 1,000,000 records of 16 bytes give a payload of 16,000,000 bytes per iteration.
constexpr uint32_t kCount = 1000000;

const std::vector<uint8_t>& Package()
{
    // Built on the first call and then shared, so both benchmarks read the same bytes.
    static const std::vector<uint8_t> s_bytes = [] {
        BenchTypes::Root root;
        root.items.Reserve(kCount, true);
        for (uint32_t i = 0; i < kCount; ++i)
            root.items.PushBack(BenchTypes::Record16{i, i + 1, i + 2, i + 3});
        std::vector<uint8_t> bytes;
        PackageTool::AssemblePackage(bytes, &root, Serialization::GetTypeInfo<BenchTypes::Root>(), {});
        root.items.Release();
        return bytes;
    }();
    return s_bytes;
}

void BM_LoadVectorPackage(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Package();
    for (auto _ : state)
    {
        // Block, stream and root are new in each iteration, so allocating the block is part of the
        // measured time.
        Platform::MemoryBuffer block(Platform::GetDefaultAllocator(), 0);
        Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
        BenchTypes::Root root;
        Serialization::LoadResult result;
        Serialization::LoadPackage(result, &root, nullptr, nullptr, &stream, &block, nullptr);
        if (result.object == nullptr || root.items.Size() != kCount)
            state.SkipWithError(Serialization::GetLastLoadError());
        benchmark::DoNotOptimize(root.items.Data());
    }
    // The cast comes first so that the product is computed in 64 bits; 135 iterations already give
    // 2,160,000,000, beyond a signed 32-bit value.
    state.SetBytesProcessed(int64_t(state.iterations()) * kCount * 16);
}
BENCHMARK(BM_LoadVectorPackage)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Package();
    for (auto _ : state)
    {
        // Fresh memory each time, as the load's package block is.
        Platform::MemoryBuffer block(Platform::GetDefaultAllocator(), size_t(kCount) * 16);
        // The source range ends at byte 16,000,256, so the package must be at least that long.
        std::memcpy(block.Data(), bytes.data() + 256, size_t(kCount) * 16);
        benchmark::DoNotOptimize(block.Data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCount * 16);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
} // namespace
