/*
 * Compares the shader registry's tables with literal values and then uses the registry through the
 * renderer. The plain tests look up vertex formats, samplers, mutable sets, methods and textures,
 * and probe the lookups with unknown names and numbers past the end. The fixture tests start a
 * renderer, construct and destroy shader sets by name, and reload the shaders from a scratch copy
 * of the sources. Two pieces of shared state have to be put back: the registered vertex formats,
 * and the process's working folder, which the reload changes.
 */
#include "Graphics/D3D12/InputLayouts.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/ResourceList.h"
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
using namespace Graphics::ShaderRegistry;

// Slot 0 is the full-screen quad's format (the same list); the others go back to empty.
void ClearRegistryFormats()
{
    // A null list of length 0 empties a slot, and its stride reads 0 again. Without this, tests
    // that run later in the process would find the formats still registered.
    for (uint32_t i = 1; i < kVertexFormatCount; ++i)
        Graphics::Internal::RegisterVertexFormat(i, nullptr, 0);
}

TEST(ShaderRegistryTest, VertexFormatStrides)
{
    // Bytes per vertex, indexed by format number: entry 20 is 80, and entry 37, the last one
    // written, is 8. The array is sized by kVertexFormatCount, so a format added without a stride
    // here is compared with 0.
    const uint32_t strides[kVertexFormatCount] = {20, 4,  32,  20, 40,  28, 40, 68, 76, 64, 32, 28, 12,
                                                  8,  16, 8,   16, 112, 16, 20, 80, 16, 12, 8,  24, 32,
                                                  24, 12, 112, 28, 20,  8,  12, 24, 16, 48, 52, 8};
    ASSERT_TRUE(InitVertexFormats());
    for (uint32_t i = 0; i < kVertexFormatCount; ++i)
        EXPECT_EQ(Graphics::GetVertexFormatStride(i), strides[i]) << "format " << i;
    for (uint32_t i = kVertexFormatCount; i < Graphics::kVertexFormatSlots; ++i)
        EXPECT_EQ(Graphics::GetVertexFormatStride(i), 0u) << "unregistered slot " << i;

    // The element lists reach the input layouts: format 20 uses every semantic but COLOR0/1 and
    // TEXCOORD1-3; format 37 only POSITION, TEXCOORD0 and TEXCOORD1.
    Graphics::Internal::BuildInputLayouts();
    // 0x3F07 has bits 0 to 2 and 8 to 13 set, which leaves bits 3 to 7 for the five absent
    // semantics. 0x000D has bits 0, 2 and 3 set, one for each of the three semantics named.
    EXPECT_EQ(Graphics::Internal::GetInputLayoutSemanticMask(20), 0x3F07u);
    EXPECT_EQ(Graphics::Internal::GetInputLayoutSemanticMask(37), 0x000Du);
    ClearRegistryFormats();
    // The layouts are built again after the clear; otherwise those made above would outlive the
    // formats they describe.
    Graphics::Internal::BuildInputLayouts();
    EXPECT_EQ(Graphics::GetVertexFormatStride(20), 0u);
}

TEST(ShaderRegistryTest, Lookups)
{
    struct SamplerCase
    {
        uint32_t package;
        const char* name;
        int32_t slot;
    };
    // Slots belong to a package: sLayer0 is slot 0 in packages 22 and 23 but -1 in 21. The hash is
    // of the exact spelling, so slayer0 misses, and a package number at or past the count gives -1
    // too.
    const SamplerCase samplers[] = {
        {22, "sLayer0", 0},
        {22, "sLayer1", 1},
        {23, "sLayer0", 0},
        {23, "sLayer1", 1},
        {21, "sLayer0", -1},
        {24, "sLayer1", -1},
        {22, "slayer0", -1},
        {kShaderPackageCount, "sLayer0", -1},
        {0xFFFFFFFF, "sLayer0", -1},
        // The count the generated slot names end with is the third slot.
        {22, "NUM_SAMPLER_SLOTS", 2},
        {23, "NUM_SAMPLER_SLOTS", 2},
        {0, "NUM_SAMPLER_SLOTS", -1},
    };
    for (const SamplerCase& test : samplers)
    {
        EXPECT_EQ(GetSamplerSlotByHash(test.package, Graphics::Renderer::HashName(test.name)), test.slot)
            << test.package << " " << test.name;
    }
    EXPECT_EQ(GetSamplerSlotByHash(22, 0), -1);

    const uint32_t bytes[kMutableSetTypeCount] = {128, 16, 16, 16, 16, 16, 48, 48, 112, 240, 112, 16};
    for (uint32_t i = 0; i < kMutableSetTypeCount; ++i)
    {
        const uint32_t* desc = nullptr;
        uint32_t size = 0;
        // EXPECT_EQ takes its operands by reference, so desc is read for the comparison only after
        // the call has filled it in.
        EXPECT_EQ(GetMutableSetDesc(i, &desc, &size), desc);
        ASSERT_NE(desc, nullptr);
        // The first word of a record is its own size in bytes, the number that also comes back
        // through size: set 0 gives 128 both ways.
        EXPECT_EQ(*desc, bytes[i]);
        EXPECT_EQ(size, bytes[i]);
        // Both outputs are optional; a caller that only wants the record passes null for them.
        EXPECT_EQ(GetMutableSetDesc(i, nullptr, nullptr), desc);
    }
    // Both outputs start out with other values, so the checks below prove that a failed lookup
    // clears them instead of leaving them untouched.
    const uint32_t* desc = &bytes[0];
    uint32_t size = 5;
    EXPECT_EQ(GetMutableSetDesc(kMutableSetTypeCount, &desc, &size), nullptr);
    EXPECT_EQ(desc, nullptr);
    EXPECT_EQ(size, 0u);

    struct SetCase
    {
        const char* name;
        uint32_t package, mutableSet;
        bool compute;
    };
    // A package number means little without the compute flag: 3 is Vlq6ForkGlowShader among the
    // graphics packages and TerrainCacheNormals among the compute ones.
    const SetCase sets[] = {
        {"FontShader", 69, kNoMutableSet, false},
        {"MenuShader", 73, kNoMutableSet, false},
        {"UILineShader", 74, kNoMutableSet, false},
        {"GridShader", 72, kNoMutableSet, false},
        {"Vlq6ForkGlowShader", 3, 1, false},
        {"Vlq6ForkBrightnessShader", 4, 4, false},
        {"Vlq6ForkMaskShader", 5, 5, false},
        {"TerrainDecalShader", 77, kNoMutableSet, false},
        {"LeaderCompute", 2, kNoMutableSet, true},
        {"TerrainCacheMaterial", 75, kNoMutableSet, false},
        {"TerrainCacheResolve", 76, kNoMutableSet, false},
        {"TerrainCacheNormals", 3, kNoMutableSet, true},
        {"TerrainCacheCompress", 4, kNoMutableSet, true},
    };
    for (const SetCase& test : sets)
    {
        const NamedShaderSet* set = FindNamedShaderSet(test.name);
        ASSERT_NE(set, nullptr) << test.name;
        EXPECT_EQ(set->package, test.package) << test.name;
        EXPECT_EQ(set->mutableSet, test.mutableSet) << test.name;
        EXPECT_EQ(set->compute, test.compute) << test.name;
    }
    EXPECT_EQ(FindNamedShaderSet("fontshader"), nullptr);
    EXPECT_EQ(FindNamedShaderSet(""), nullptr);
    EXPECT_EQ(FindNamedShaderSet(nullptr), nullptr);

    // The renderer's shader sets are found through the registry: same package, and only
    // graphics sets that have an instance.
    for (const char* name : {"FontShader", "MenuShader", "UILineShader", "GridShader"})
    {
        const Graphics::ShaderSet* set = Graphics::ShaderSet::Find(name);
        ASSERT_NE(set, nullptr) << name;
        EXPECT_EQ(set->package, FindNamedShaderSet(name)->package) << name;
        EXPECT_NE(set->instance, 0) << name;
    }
    // Being in the registry is not enough here: LeaderCompute is a compute set and
    // Vlq6ForkGlowShader has no instance, so both miss although FindNamedShaderSet knows them.
    for (const char* name : {"LeaderCompute", "Vlq6ForkGlowShader", "fontshader", ""})
        EXPECT_EQ(Graphics::ShaderSet::Find(name), nullptr) << name;
    EXPECT_EQ(Graphics::ShaderSet::Find(nullptr), nullptr);
}

TEST(ShaderRegistryTest, PackageConstantRowsAndNameLookups)
{
    struct Row
    {
        uint32_t package;
        uint32_t mutableCount;
        uint32_t firstMutable;
        uint32_t dynamicSet; // the UI sets' records: menu 0, font 1, line 2, grid 3
    };
    // A package without mutable sets still hands out a list, whose first entry is kNoMutableSet.
    // Package 69 returns a count of 0, yet first[0] can be read; package 3 returns 1, and its
    // first entry is mutable set 1.
    const Row rows[] = {{0, 0, kNoMutableSet, kNoDynamicSet},
                        {3, 1, 1, kNoDynamicSet},
                        {4, 1, 4, kNoDynamicSet},
                        {5, 1, 5, kNoDynamicSet},
                        {69, 0, kNoMutableSet, 1},
                        {72, 0, kNoMutableSet, 3},
                        {73, 0, kNoMutableSet, 0},
                        {74, 0, kNoMutableSet, 2},
                        {77, 0, kNoMutableSet, kNoDynamicSet}};
    for (const Row& row : rows)
    {
        const uint32_t* first = nullptr;
        EXPECT_EQ(GetPackageMutables(row.package, &first), row.mutableCount) << row.package;
        ASSERT_NE(first, nullptr) << row.package;
        EXPECT_EQ(first[0], row.firstMutable) << row.package;
        EXPECT_EQ(GetPackageDynamicSet(row.package), row.dynamicSet) << row.package;
        EXPECT_EQ(GetPackageConstants(row.package)->globalCount, 0u) << row.package;
    }
    // Starts at a valid address, so the null found afterwards must have been written by the call.
    const uint32_t* first = &kNoMutableSet;
    EXPECT_EQ(GetPackageMutables(kShaderPackageCount, &first), 0u);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(GetPackageMutables(3, nullptr), 1u);
    EXPECT_EQ(GetPackageConstants(kShaderPackageCount), nullptr);
    EXPECT_EQ(GetPackageDynamicSet(0xFFFFFFFF), kNoDynamicSet);

    const uint32_t hash = Graphics::Renderer::HashName("visual_blended");
    EXPECT_EQ(GetMethodByHash(kShaderPackageCount, hash), kUnknownMethod);
    EXPECT_EQ(GetMethodByHash(69, hash), kUnknownMethod);
    // An unknown format name gives 0, which is also the number of a real format. The result alone
    // does not tell a miss from format 0, unlike the method and texture lookups with their own
    // miss values.
    EXPECT_EQ(GetVertexFormatByHash(hash), 0u);
    // The model and layered packages' names: a name is known only to the packages that declare it.
    struct Named
    {
        uint32_t package;
        const char* name;
        uint32_t method;
        int32_t textureSlot;
    };
    // Each name goes through both the method and the texture lookup, and no row hits in both: osm
    // in package 23 is method 5 with texture slot -1, tLayer0 in 22 is texture 0 with no method.
    // The same name can sit in different slots, as g_DiffuseTexture does: 0 in package 43, 1 in
    // 58.
    const Named named[] = {
        {22, "visual_blended", 3, -1},
        {23, "osm", 5, -1},
        {22, "tLayer0", kUnknownMethod, 0},
        {23, "tLayer1_ScrollMask", kUnknownMethod, 5},
        {43, "opaque", 0, -1},
        {59, "alpha_osm", 3, -1},
        {43, "g_DiffuseTexture", kUnknownMethod, 0},
        {56, "g_SSOverlayMap", kUnknownMethod, 21},
        {57, "g_OpacityMap", kUnknownMethod, 0},
        {57, "g_LeanMap0", kUnknownMethod, -1},
        {58, "g_DiffuseTexture", kUnknownMethod, 1},
        {60, "g_OpacityMap", kUnknownMethod, -1},
        {22, "opaque", kUnknownMethod, -1},
        {42, "g_DiffuseTexture", kUnknownMethod, -1},
        // A package without texture slots; the UI's.
        {2, "quadTexture", kUnknownMethod, -1},
        {0, "quadTexture", kUnknownMethod, 0},
        {69, "uiMask", kUnknownMethod, 1},
        {73, "Mode22", 22, -1},
        {kShaderPackageCount, "opaque", kUnknownMethod, -1},
        {0xFFFFFFFF, "Draw", kUnknownMethod, -1},
    };
    for (const Named& row : named)
    {
        const uint32_t nameHash = Graphics::Renderer::HashName(row.name);
        EXPECT_EQ(GetMethodByHash(row.package, nameHash), row.method) << row.package << " " << row.name;
        EXPECT_EQ(GetTextureSlotByHash(row.package, nameHash), row.textureSlot) << row.package << " " << row.name;
    }
    EXPECT_EQ(GetVertexFormatByHash(Graphics::Renderer::HashName("VF_TerrainPacked")), 24u);
    EXPECT_EQ(GetVertexFormatByHash(Graphics::Renderer::HashName("VF_TerrainSkinned")), 25u);
    EXPECT_EQ(GetVertexFormatByHash(Graphics::Renderer::HashName("VF_Packed")), 1u);
    EXPECT_EQ(GetVertexFormatByHash(Graphics::Renderer::HashName("vf_packed")), 0u);
    // Texture names in slot order; none for a package without textures or past the last.
    const uint32_t* hashes = nullptr;
    ASSERT_EQ(GetTextureHashes(69, &hashes), 4u);
    ASSERT_NE(hashes, nullptr);
    // The index in this list is the texture slot: uiTexture comes first, uiMask has slot 1 in the
    // table above, and uiMask2 is the last of the four.
    EXPECT_EQ(hashes[0], Graphics::Renderer::HashName("uiTexture"));
    EXPECT_EQ(hashes[3], Graphics::Renderer::HashName("uiMask2"));
    for (uint32_t package : {2u, kShaderPackageCount})
    {
        // Pointed at something valid before each call, so that null can only come from the lookup.
        hashes = &hash;
        EXPECT_EQ(GetTextureHashes(package, &hashes), 0u) << package;
        EXPECT_EQ(hashes, nullptr) << package;
    }
}

// Constructing a set creates device objects, so these tests need the started renderer. Whatever a
// test leaves alive after shutdown fails the live object count in the base class's TearDown.
class ShaderSetConstructionTest : public StartedRendererTest
{
};

TEST_F(ShaderSetConstructionTest, NamedSetsCreateTheirMutableSetsAndInstance)
{
    ShaderPackageInstanceView glow{};
    ASSERT_TRUE(ConstructShaderSet("Vlq6ForkGlowShader", glow));
    EXPECT_EQ(glow.package, 3u);
    EXPECT_STREQ(glow.name, "Vlq6ForkGlowShader");
    EXPECT_NE(glow.instance, 0u);
    // mutables is indexed by position in the package's list, not by mutable set number. Package 3
    // lists only mutable set 1, so its handle is in entry 0 and entry 1 stays 0.
    EXPECT_NE(glow.mutables[0], 0u) << "mutable set 1 of 16 bytes";
    EXPECT_EQ(glow.mutables[1], 0u);
    ShaderPackageInstanceView font{};
    ASSERT_TRUE(ConstructShaderSet("FontShader", font));
    EXPECT_EQ(font.package, 69u);
    EXPECT_EQ(font.mutables[0], 0u);
    EXPECT_NE(font.instance, glow.instance);
    // Kept aside because DestroyShaderSet zeroes the view, and the handle is still needed to ask
    // whether the set is gone.
    const uint16_t glowSet = glow.mutables[0];
    Graphics::ResourceList& sets = Graphics::ResourceList::Get(Graphics::ResourceKind::ConstantSet);
    EXPECT_TRUE(sets.IsLive(glowSet));
    DestroyShaderSet(glow);
    EXPECT_EQ(glow.instance, 0u);
    EXPECT_EQ(glow.mutables[0], 0u);
    EXPECT_FALSE(sets.IsLive(glowSet)) << "the instance took its mutable set along, once";
    DestroyShaderSet(font);

    // Unknown names and names of the other kind construct nothing.
    ShaderPackageInstanceView none{};
    // A stale value, to show that a failed construction resets the instance to 0 and does not
    // leave an old handle in the view.
    none.instance = 7;
    EXPECT_FALSE(ConstructShaderSet("fontshader", none));
    EXPECT_EQ(none.instance, 0u);
    EXPECT_FALSE(ConstructShaderSet("LeaderCompute", none));
    EXPECT_FALSE(ConstructShaderSet(nullptr, none));
    ComputePackageInstanceView compute{};
    EXPECT_FALSE(ConstructComputeSet("FontShader", compute));
    EXPECT_EQ(compute.instance, 0u);
    ASSERT_TRUE(ConstructComputeSet("LeaderCompute", compute));
    EXPECT_EQ(compute.package, 2u);
    EXPECT_NE(compute.instance, 0u);
    DestroyComputeSet(compute);
    EXPECT_EQ(compute.instance, 0u);
}

// The reload compiles our sources from the working folder into the package folder. It runs in
// a copy of the run tree's sources, shader cache and package, so the staged package is never
// rewritten under the other tests.
class ReloadFolder
{
public:
    // The process id keeps parallel runs apart, and the name separates the folders within one run.
    // m_before is read before the working folder changes, as the destructor has to return there.
    explicit ReloadFolder(const char* name)
        : m_path(std::filesystem::temp_directory_path() / ("shader-reload-" + std::to_string(::getpid()) + "-" + name)),
          m_before(std::filesystem::current_path())
    {
        namespace fs = std::filesystem;
        // A run that ended early may have left a folder of this name, and its files would mix with
        // the new copy.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        for (const fs::directory_entry& entry : fs::directory_iterator(GRAPHICS_SHADER_PACKAGE_DIR))
        {
            const fs::path file = entry.path().filename();
            if (file.extension() == ".vyk" || file == "Include" || file == "VYK_SHADER_CACHE" ||
                file == "ShaderAutoGen_Win64_DX12.bs")
                fs::copy(entry.path(), m_path / file, fs::copy_options::recursive);
        }
        // Comes last: if a copy throws, the destructor does not run, and the process is then still
        // in its old working folder.
        fs::current_path(m_path);
    }
    // Leaves the folder before deleting it, so the process is never left inside a removed working
    // folder.
    ~ReloadFolder()
    {
        std::filesystem::current_path(m_before);
        std::filesystem::remove_all(m_path);
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_before;
};

TEST_F(ShaderSetConstructionTest, ReloadRecompilesOurSourcesOrKeepsTheShaders)
{
    const Graphics::Internal::MethodPipelineRange& range = Graphics::Internal::GetMethodPipelineRange(69, 0);
    ASSERT_NE(range.first, 0u);
    ID3D12PipelineState* before = Graphics::Internal::GetGraphicsPipeline(range.first);
    ASSERT_NE(before, nullptr);
    // The key, not the pipeline's address, is what has to survive a successful reload; the
    // pipeline itself is only required to exist afterwards.
    const uint64_t key = Graphics::Internal::GetPipelineKey(range.first);
    {
        // The block bounds the folder's life: at its end the old working folder is back and the
        // copy deleted, so the next block begins with unmodified sources.
        const ReloadFolder folder("sources");
        ASSERT_TRUE(ReloadShaderAutoGen("."));
        ASSERT_NE(Graphics::Internal::GetGraphicsPipeline(range.first), nullptr);
        EXPECT_EQ(Graphics::Internal::GetPipelineKey(range.first), key) << "the same sources: the same keys";
        // A package folder that cannot be written fails the compile.
        EXPECT_FALSE(ReloadShaderAutoGen("/nonexistent-folder"));
        // Runs after the failed reload as well, so it also shows that a failure does not prevent a
        // later reload.
        ASSERT_TRUE(ReloadShaderAutoGen(".")) << "twice";
    }
    {
        // A vertex shader writing a read-write texture: CISL refuses it, so nothing is written
        // and the shaders stay.
        const ReloadFolder folder("broken");
        // Appending keeps the existing packages. The stream is a temporary that closes at the end
        // of the statement, so the text is on disk before the reload reads it.
        std::ofstream("02_Packages.vyk", std::ios::app)
            << "\nuavset UV_Broken { ZhqTexture<float4> brokenImage; };\n"
               "hlsl BrokenVS {\n    float4 main(float3 p : POSITION) : SV_Position "
               "{ brokenImage[uint2(0, 0)] = float4(p, 1); return float4(p, 1); }\n}\n"
               "shaderpackage BrokenPackage {\n    Draw : vertexshader = BrokenVS;\n}\n";
        // Read again here because successful reloads have run since the pointer at the top of the
        // test was taken.
        ID3D12PipelineState* kept = Graphics::Internal::GetGraphicsPipeline(range.first);
        EXPECT_FALSE(ReloadShaderAutoGen("."));
        EXPECT_EQ(Graphics::Internal::GetGraphicsPipeline(range.first), kept) << "a failed reload keeps the shaders";
    }
    {
        // Sources missing altogether.
        const ReloadFolder folder("empty");
        // Only this one source is removed from the copy; a single missing file is enough to make
        // the reload return false.
        std::filesystem::remove("01_Shared.vyk");
        EXPECT_FALSE(ReloadShaderAutoGen("."));
    }
}
} // namespace
