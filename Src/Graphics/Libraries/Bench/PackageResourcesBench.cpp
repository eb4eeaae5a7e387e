// Package resources and material binding against the plain calls they wrap, same run, one
// thread:
// - CreatePackageResources over one package of 2,000 small marked vertex buffers whose bytes
//   are in memory, against Graphics::Renderer::CreateVertexBuffer called 2,000 times. Goal: at
//   most 1.5 times the direct calls.
// - ModelMaterialBinder::FillDrawState for an effect pass of 8 named slots (6 textures, 2
//   samplers), against 8 lookups of the same name hashes in a std::unordered_map. Goal: at most
//   2 times the map.
// Releases run outside the timing.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/Libraries/ModelMaterialBinder.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/TempHeap.h"

namespace
{
constexpr uint32_t kBuffers = 2000;
constexpr uint32_t kVertices = 16;
constexpr const char* kFormat = "VF_Position";

// Fixture of both vertex-buffer benchmarks, so they hand the renderer the same format, count and
// bytes. The byte block is declared before the package, so it is destroyed after the records that
// refer to it.
struct Buffers
{
    Buffers()
    {
        // The formats are set up before the lookup by hash, because the stride and so the size of
        // the byte block follow from the format found.
        Graphics::ShaderRegistry::InitVertexFormats();
        format = Graphics::ShaderRegistry::GetVertexFormatByHash(BLP::HashName(kFormat));
        // One block of 16 vertices serves all 2,000 records; a stride of 12 bytes, for example,
        // would make it 192 bytes.
        bytes.assign(size_t(Graphics::GetVertexFormatStride(format)) * kVertices, 7);
        for (uint32_t i = 0; i < kBuffers; ++i)
        {
            // This local name hides the member of the same name inside the loop; after the loop it
            // means the package record again.
            BLP::VertexBufferEntry& record = *package.m_VBs.PushBack();
            record.m_nFormat = BLP::HashName(kFormat);
            record.m_nVertexCount = kVertices;
            record.m_nSize = uint32_t(bytes.size());
            BLP::BigDataStorage::Set(record, bytes.data(), nullptr);
        }
        // The header pointer and the bit reset come before the marking loop, and the package joins
        // the library only once every vertex buffer is marked.
        record.m_pHeaderObject = &package;
        record.ResetBigDataBits(package);
        for (uint32_t i = 0; i < kBuffers; ++i)
            record.SetBigDataBit(BLP::BigDataType::VB, i);
        library.AddPackage(&record);
    }
    // Takes the setup apart in reverse: the record leaves the library, then lets go of the
    // package, which is a plain member here. The entries drop their byte pointers before the
    // vector behind them is destroyed.
    ~Buffers()
    {
        library.RemovePackage(&record);
        record.m_pHeaderObject = nullptr;
        for (BLP::VertexBufferEntry& vb : package.m_VBs)
            BLP::BigDataStorage::Set(vb, nullptr, nullptr);
    }
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
    BLP::Package package;
    BLP::PackageRecord record;
    BLP::PackageLibrary library;
};

// The baseline: the bare renderer call, with the handles kept in a vector sized before the timing
// starts.
void BM_CreateVertexBuffersDirectly(benchmark::State& state)
{
    Buffers buffers;
    std::vector<uint32_t> handles(kBuffers);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBuffers; ++i)
            handles[i] =
                Graphics::Renderer::CreateVertexBuffer(0, buffers.format, kVertices, buffers.bytes.data(), 0, 0);
        // The check, the releases and the flush all run with the clock stopped, so each pass
        // starts without the buffers of the one before.
        state.PauseTiming();
        if (handles[0] == 0)
            state.SkipWithError("the renderer made no vertex buffer");
        for (uint32_t handle : handles)
            Graphics::Renderer::ReleaseVertexBuffer(handle);
        Graphics::Renderer::FlushResources();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateVertexBuffersDirectly)->Unit(benchmark::kMicrosecond);

// Times the whole walk over the library, which holds just the one package. The allocator is made
// once and shared by all passes, so its construction is not measured.
void BM_CreatePackageResources(benchmark::State& state)
{
    Buffers buffers;
    Platform::TempHeapAllocator allocator;
    for (auto _ : state)
    {
        CreatePackageResources(allocator, buffers.library, 0, nullptr);
        state.PauseTiming();
        // The last of the 2,000 records is tested, not the first, so a call that stopped partway
        // down the list would show.
        if (buffers.package.m_VBs[kBuffers - 1].m_hGraphicsHandle == 0)
            state.SkipWithError("the renderer made no vertex buffer");
        ReleasePackageResources(buffers.package, 0);
        Graphics::Renderer::FlushResources();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreatePackageResources)->Unit(benchmark::kMicrosecond);

// Order matters: the six textures come first and the two samplers last, which the modulo in the
// map benchmark relies on.
const char* const kSlotNames[] = {"tLayer0",
                                  "tLayer1",
                                  "tLayer0_StationaryMask",
                                  "tLayer1_StationaryMask",
                                  "tLayer0_ScrollMask",
                                  "tLayer1_ScrollMask",
                                  "sLayer0",
                                  "sLayer1"};

void BM_EightSlotLookupsInAMap(benchmark::State& state)
{
    std::unordered_map<uint32_t, int32_t> slots;
    std::vector<uint32_t> hashes;
    for (int32_t i = 0; i < 8; ++i)
    {
        hashes.push_back(Graphics::Renderer::HashName(kSlotNames[i]));
        // The modulo numbers textures and samplers separately: names 0 to 5 get slots 0 to 5, and
        // names 6 and 7 get sampler slots 0 and 1.
        slots.emplace(hashes.back(), i % 6);
    }
    for (auto _ : state)
    {
        int32_t sum = 0;
        for (uint32_t hash : hashes)
        {
            // Makes the hash opaque to the compiler, so it cannot work out the lookups ahead of
            // time.
            benchmark::DoNotOptimize(hash);
            // The iterator is used without a test because every hash in the list was also put into
            // the map.
            sum += slots.find(hash)->second;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EightSlotLookupsInAMap);

// Builds the least a draw context needs here: one mesh, one primitive group and one material, tied
// together by raw pointers to locals that outlive the loop.
void BM_BindEffectPass(benchmark::State& state)
{
    BLP::Package package;
    // The handles 100 to 103 are made up; no renderer texture stands behind them, since only the
    // binding is filled and nothing is drawn.
    for (uint32_t i = 0; i < 4; ++i)
        package.m_Textures.PushBack()->m_hGraphicsHandle = 100 + i;
    ZhqModel::ContainerDesc container;
    container.m_Meshes.PushBack();
    ZhqModel::ContainerDesc::PrimGroup& group = *container.m_PrimGroups.PushBack();
    group.m_UserData.Add(new ModelPrimGroupData());
    ZhqModel::ContainerDesc::Material& material = *container.m_Materials.PushBack();
    auto* effect = new ModelMaterialData_VFX();
    // Layer indices 1 and 2 both lie within the four textures added above.
    effect->m_nLayer0Map = 1;
    effect->m_nLayer1Map = 2;
    material.m_UserData.Add(effect);
    ZhqModel::ModelDrawContext context;
    context.pPackage = &package;
    context.pContainer = &container;
    context.pMesh = &container.m_Meshes[0];
    context.pPrimGroup = &group;
    context.pMaterial = &material;
    ModelMaterialBinder binder;
    // The caller zeroes the binding; the binder writes the same slots on every call.
    ZhqModel::DrawResourceBinding binding;
    binding.nShaderSet = 22;
    for (auto _ : state)
    {
        binder.FillDrawState(binding, context);
        benchmark::DoNotOptimize(&binding);
        benchmark::ClobberMemory();
    }
    // Confirms that the pass really filled 6 + 2 = 8 slots; otherwise the comparison with eight
    // map lookups would mean nothing.
    if (binding.nTextureCount != 6 || binding.nSamplerCount != 2)
        state.SkipWithError("the pass bound other slots");
    // The user data objects created with new above are not deleted here by hand; this call is the
    // only cleanup of the container.
    container.Release();
}
BENCHMARK(BM_BindEffectPass);
} // namespace
