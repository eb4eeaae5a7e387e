// Compiling the draw data of a container of 200 models (400 meshes, 2,000 primitive groups of
// four passes each) against a plain loop that asks the library the same four questions and
// makes one uncached renderer object per pass. The goal: the compile costs at most twice the
// plain loop (its caches and sort pay for themselves). Compare the pair of one run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "ZhqModelFramework/ModelDrawBuilder.h"

namespace
{
using ZhqModel::ContainerDesc;
using ZhqModel::DrawResourceBinding;
using ZhqModel::ModelDrawContext;
using ZhqModel::ModelDrawPass;

// 200 * 2 * 5 gives 2,000 primitive groups, and four passes each make 8,000 state blocks per turn
// of the plain loop.
constexpr uint32_t kModels = 200;
constexpr uint32_t kMeshesPerModel = 2;
constexpr uint32_t kGroupsPerMesh = 5;
constexpr uint32_t kPasses = 4;

// Renderer objects as the renderer makes them: a slot and a copy of the record. The fakes are
// never inlined: the model library and the renderer are reached through calls in both loops,
// and a loop that inlined them would measure less than the questions cost.
class CheapResources final : public ZhqModel::ModelDrawResources
{
public:
    [[gnu::noinline]] uint32_t CreateStateBlock(const DrawResourceBinding& state) override
    {
        // The counter is raised first, so handles start at 1 while the storage is a ring: handles
        // 1 and 1,025 both land in slot 1. The same counter also numbers constant buffers and
        // handle sets.
        states[++next % 1024] = state;
        return next;
    }
    [[gnu::noinline]] uint16_t CreateConstantBuffer(uint32_t, const void* data) override
    {
        std::memcpy(constants[++next % 64], data, 48);
        return uint16_t(next);
    }
    [[gnu::noinline]] uint16_t CreateHandleSet(uint32_t, const uint16_t*, uint32_t) override
    {
        return uint16_t(++next);
    }
    // Reports two kinds for any shader set, 16 bytes for kind 1 and 48 for kind 6.
    // FillConstantBlock must write the same sizes, and the caller's arrays need room for two
    // entries.
    [[gnu::noinline]] uint32_t GetConstantKinds(uint32_t, uint32_t* kinds, uint32_t* sizes) override
    {
        kinds[0] = 1;
        sizes[0] = 16;
        kinds[1] = 6;
        sizes[1] = 48;
        return 2;
    }
    [[gnu::noinline]] uint32_t GetProgramIndex(uint32_t shaderSet, uint32_t) override { return shaderSet * 3; }
    // No references are counted: the answer is a fixed 2 and the releases do nothing, since the
    // objects live in fixed rings.
    [[gnu::noinline]] uint32_t AddRefConstantBuffer(uint16_t) override { return 2; }
    [[gnu::noinline]] uint32_t AddRefHandleSet(uint16_t) override { return 2; }
    [[gnu::noinline]] void ReleaseConstantBuffer(uint16_t) override {}
    [[gnu::noinline]] void ReleaseHandleSet(uint16_t) override {}
    uint32_t next = 0;
    DrawResourceBinding states[1024];
    uint8_t constants[64][48] = {};
};

class BenchBuilder final : public ZhqModel::ModelDrawBuilder
{
public:
    // The shader set rotates through 20, 21 and 22 by group and pass: group 4 gets 21, 22, 20, 21.
    // The last value gives each pass a bit of its own, 1, 2, 4 and 8.
    [[gnu::noinline]] uint8_t GetPasses(ModelDrawPass* out, const ModelDrawContext& context) override
    {
        const uint32_t g = Group(context);
        for (uint32_t m = 0; m < kPasses; ++m)
            out[m] = ModelDrawPass{uint16_t(20 + (g + m) % 3), 0, 1 + (m & 1) * 2, 1u << m};
        return kPasses;
    }
    [[gnu::noinline]] void FillDrawState(DrawResourceBinding& state, const ModelDrawContext& context) override
    {
        // The group index stands in the primitive count, so states of different groups differ.
        // nShaderSet is left alone here, because the plain loop sets it before this call.
        state.nPrimitiveCount = Group(context);
        state.nFirstIndex = 6;
        state.hIndexBuffer = 3;
        state.hVertexBuffer = 4;
        state.nTextureCount = 6;
        for (uint32_t t = 0; t < 6; ++t)
            state.ahTextures[t] = uint16_t(100 + t);
    }
    // Every float of the block, as a material's constants are.
    [[gnu::noinline]] void FillConstantBlock(uint32_t kind, void* buffer, const ModelDrawContext& context) override
    {
        float values[12];
        // Contents repeat every 16 groups, so equal blocks do occur: groups 1 and 17 both give 1,
        // 1.5, 2, 2.5 and so on. Kind 1 takes just the first four of these floats.
        for (uint32_t i = 0; i < 12; ++i)
            values[i] = float(Group(context) % 16) + float(i) * 0.5f;
        std::memcpy(buffer, values, kind == 1 ? 16 : 48);
    }
    [[gnu::noinline]] uint32_t WriteMaterialData(void* buffer, uint32_t, const ModelDrawContext& context) override
    {
        // Eight different contents in all, as group 9 writes the same bytes as group 1. The buffer
        // must hold at least 32 bytes, the length returned.
        std::memset(buffer, int(Group(context) % 8), 32);
        return 32;
    }
    static uint32_t Group(const ModelDrawContext& context)
    {
        // The index comes from pointer subtraction, so pContainer must be set and pPrimGroup must
        // point into that container's own array.
        return uint32_t(context.pPrimGroup - context.pContainer->m_PrimGroups.Data());
    }
};

void NoStateRelease(uint32_t)
{
}
void NoSetRelease(uint16_t)
{
}

struct Scene
{
    Scene()
    {
        // Set on the class rather than on one object, so it is in place before the benchmark
        // compiles any draw data.
        ZhqModel::ModelDrawData::SetReleaser({&NoStateRelease, &NoSetRelease});
        for (uint32_t i = 0; i < kModels; ++i)
        {
            ContainerDesc::Model& model = *container.m_Models.PushBack();
            // The size before the meshes are added is the index of the first one: model 3 starts
            // at mesh 6, and its first mesh at group 30.
            model.m_nMeshStart = container.m_Meshes.Size();
            model.m_nMeshCount = kMeshesPerModel;
            for (uint32_t j = 0; j < kMeshesPerModel; ++j)
            {
                // The reference is used only while other arrays grow; adding another mesh while it
                // is held could move the storage under it.
                ContainerDesc::Mesh& mesh = *container.m_Meshes.PushBack();
                mesh.m_nGroupStart = container.m_PrimGroups.Size();
                mesh.m_nGroupCount = kGroupsPerMesh;
                mesh.m_nBoundBones = 4;
                for (uint32_t k = 0; k < kGroupsPerMesh; ++k)
                {
                    ContainerDesc::PrimGroup& group = *container.m_PrimGroups.PushBack();
                    group.m_nStateMask = k % 2 + 1;
                    // Read before the push below, so every group gets a material of its own whose
                    // index equals the group's index.
                    group.m_nMaterialID = container.m_Materials.Size();
                    container.m_Materials.PushBack();
                }
            }
        }
    }
    ~Scene() { container.Release(); }
    ContainerDesc container;
    CheapResources resources;
    BenchBuilder builder;
};

// Both loops reach the library and the renderer through their interfaces, as the model library does.
template <class T> T& Opaque(T& object)
{
    T* pointer = &object;
    // The compiler must assume the pointer may have changed, so it cannot see the concrete final
    // class behind it and turn the interface calls into direct ones.
    benchmark::DoNotOptimize(pointer);
    return *pointer;
}

void BM_CompileContainer(benchmark::State& state)
{
    Scene scene;
    ZhqModel::ModelDrawBuilder& builder = Opaque<ZhqModel::ModelDrawBuilder>(scene.builder);
    ZhqModel::ModelDrawResources& resources = Opaque<ZhqModel::ModelDrawResources>(scene.resources);
    for (auto _ : state)
    {
        // New in each turn, with its release inside the timing, while the builder and its caches
        // live on across turns.
        ZhqModel::ModelDrawData data;
        builder.Compile(resources, nullptr, nullptr, scene.container, data);
        benchmark::DoNotOptimize(data.m_Batches.Data());
        data.Release();
    }
    // Done while the scene's resources still exist, since the cached objects are released through
    // them.
    scene.builder.ReleaseCaches(scene.resources);
}
BENCHMARK(BM_CompileContainer)->Unit(benchmark::kMicrosecond);

// The same questions with one creation per pass and nothing kept.
void BM_PlainQuestionLoop(benchmark::State& state)
{
    Scene scene;
    const ContainerDesc& container = scene.container;
    ZhqModel::ModelDrawBuilder& builder = Opaque<ZhqModel::ModelDrawBuilder>(scene.builder);
    ZhqModel::ModelDrawResources& resources = Opaque<ZhqModel::ModelDrawResources>(scene.resources);
    for (auto _ : state)
    {
        // One context serves the whole walk: each loop level fills in its own pointer before the
        // callbacks run, and they find the group index through it.
        ModelDrawContext context;
        context.pContainer = &container;
        alignas(16) uint8_t material[512] = {};
        alignas(16) uint8_t constants[48] = {};
        uint32_t sum = 0;
        for (const ContainerDesc::Model& model : container.m_Models)
            for (uint32_t j = 0; j < model.m_nMeshCount; ++j)
            {
                const ContainerDesc::Mesh& mesh = container.m_Meshes[model.m_nMeshStart + j];
                context.pMesh = &mesh;
                for (uint32_t k = 0; k < mesh.m_nGroupCount; ++k)
                {
                    const ContainerDesc::PrimGroup& group = container.m_PrimGroups[mesh.m_nGroupStart + k];
                    context.pPrimGroup = &group;
                    context.pMaterial = &container.m_Materials[group.m_nMaterialID];
                    ModelDrawPass passes[ZhqModel::ModelDrawBuilder::kMaxPasses];
                    const uint32_t count = builder.GetPasses(passes, context);
                    // Asked once per group, not once per pass; adding the length to sum keeps the
                    // result in use.
                    sum += builder.WriteMaterialData(material, sizeof(material), context);
                    for (uint32_t m = 0; m < count; ++m)
                    {
                        DrawResourceBinding binding;
                        binding.nShaderSet = passes[m].nShaderSet;
                        builder.FillDrawState(binding, context);
                        // Four places each, of which the fake resources fill two, so every pass
                        // fills two constant blocks into the same scratch buffer.
                        uint32_t kinds[4], sizes[4];
                        const uint32_t kindCount = resources.GetConstantKinds(passes[m].nShaderSet, kinds, sizes);
                        for (uint32_t c = 0; c < kindCount; ++c)
                            builder.FillConstantBlock(kinds[c], constants, context);
                        sum += resources.CreateStateBlock(binding);
                    }
                }
            }
        // Consumes the sum of lengths and handles, so the work behind it cannot be discarded.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainQuestionLoop)->Unit(benchmark::kMicrosecond);
} // namespace
