// Loading a package of 64 landmarks (8 decals, a 16-corner obstruction profile and 2
// attachment points each) in place and destroying it, against copying the same bytes; and the
// index checks of all 64 landmarks. No goal: the figures show what an entry package costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Package/PackageManager.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace EntryLoadBench
{
namespace
{
constexpr uint32_t kLandmarks = 64;

// Builds the landmark package once and keeps its serialized bytes, which are all the benchmarks
// use. The package itself is gone when the constructor ends.
struct Fixture
{
    // Entries point at these strings, and the unique_ptr keeps each address fixed while the vector
    // grows.
    std::vector<std::unique_ptr<BLP::PackageString>> strings;
    std::vector<uint8_t> bytes;

    BLP::PackageString* Make(const char* text)
    {
        strings.push_back(std::make_unique<BLP::PackageString>(text));
        return strings.back().get();
    }

    Fixture()
    {
        BLP::RegisterEntryDescriptors();
        // One vertex buffer, one index buffer and one texture are enough, as the decals below
        // refer only to index 0.
        BLP::Package package;
        package.m_VBs.PushBack();
        package.m_IBs.PushBack();
        package.m_Textures.PushBack();
        for (uint32_t n = 0; n < kLandmarks; ++n)
        {
            char name[32];
            // Gives Landmark00 to Landmark63, so each entry has its own name; 10 characters fit
            // easily in the buffer.
            std::snprintf(name, sizeof(name), "Landmark%02u", n);
            auto* landmark = new LandmarkPackageEntry();
            landmark->m_Name.Assign(name);
            landmark->m_nNameHash = BLP::HashName(name);
            for (uint32_t d = 0; d < 8; ++d)
                landmark->m_DecalDescs.PushBack()->nBaseColorTexIndex = 0;
            for (uint16_t v = 0; v < 16; ++v)
            {
                landmark->m_Obstruction.m_PolygonVertices.PushBack(ZhqVector2{float(v), 1.0f});
                // Edges join each corner to the next, and the remainder closes the ring: v = 15
                // gives the edge 15 to 0.
                landmark->m_Obstruction.m_PolygonIndices.PushBack(TZhqUInt2{v, uint32_t(v + 1) % 16});
                landmark->m_Obstruction.m_TriangleVertices.PushBack(ZhqVector2{float(v), 2.0f});
            }
            // 42 indices make 14 triangles, as many as a 16-corner polygon splits into. The
            // remainder keeps each index below the 16 triangle vertices: t = 41 gives 9.
            for (uint16_t t = 0; t < 42; ++t)
                landmark->m_Obstruction.m_TriangleIndices.PushBack(uint16_t(t % 16));
            for (const char* point : {"Flag", "Smoke"})
            {
                AttachmentPointCookData& cooked = *landmark->m_AttachmentPointCookData.PushBack();
                cooked.m_pName = Make(point);
                auto* height = new BLP::FloatValue();
                height->m_pParamName = Make("Height");
                cooked.m_ValueSet.AddValue(height);
            }
            BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
            element.nNameHash = landmark->m_nNameHash;
            element.pEntry = landmark;
        }
        std::string error;
        if (!PackageTool::AssemblePackage(bytes, &package, Serialization::GetTypeInfo<BLP::Package>(), {}, &error))
            std::fprintf(stderr, "writing the landmark package failed: %s\n", error.c_str());
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so building is not
// measured.
Fixture& Shared()
{
    static Fixture s_fixture;
    return s_fixture;
}

void BM_LoadLandmarkPackage(benchmark::State& state)
{
    Fixture& f = Shared();
    Platform::Allocator* allocator = Platform::GetDefaultAllocator();
    for (auto _ : state)
    {
        // The block is new in each iteration, so the time covers setting it up, loading,
        // destroying the package and giving the memory back.
        Platform::MemoryBuffer block;
        Serialization::CreatePackageMemoryBuffer(&block, allocator);
        Serialization::PackageMemoryStream stream(f.bytes.data(), f.bytes.size());
        Serialization::LoadResult result;
        Serialization::LoadPackageOwned(result, allocator, &stream, &block, nullptr);
        auto* package = static_cast<BLP::Package*>(result.object);
        if (package == nullptr)
        {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the package did not load");
            break;
        }
        benchmark::DoNotOptimize(package->m_Entries.Size());
        package->~Package();
        // The destructor has already run through the explicit call, so only the memory is given
        // back here.
        allocator->Free(package);
        // The block is torn down by hand; the next line puts an empty buffer in its place, so that
        // the destructor at the end of the iteration finds a live object.
        Serialization::DestroyPackageMemoryBuffer(&block);
        ::new (&block) Platform::MemoryBuffer();
    }
    state.counters["bytes"] = double(f.bytes.size());
}
BENCHMARK(BM_LoadLandmarkPackage)->Unit(benchmark::kMicrosecond);

void BM_CopyPackageBytes(benchmark::State& state)
{
    Fixture& f = Shared();
    // Allocated before the loop, so the allocation is not part of the copy's time.
    std::vector<uint8_t> copy(f.bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), f.bytes.data(), f.bytes.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPackageBytes)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace EntryLoadBench
