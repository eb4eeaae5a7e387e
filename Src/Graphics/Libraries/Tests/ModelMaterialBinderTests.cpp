// The model material binder: passes by material kind, textures and samplers bound by name hash,
// constants and effect draw data; and the bake that calls it (sharing and release).
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Libraries/ModelMaterialBinder.h"
#include "Graphics/Libraries/ModelRendererAdapter.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Entries/VFXModelColorCurve.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/Common/Tests/StartedRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ModelMaterialBinderTests
{
using ZhqModel::ContainerDesc;
using ZhqModel::DrawResourceBinding;
using ZhqModel::ModelDrawContext;
using ZhqModel::ModelDrawPass;

// The index that means no texture, as the opacity and noise map fields use it below.
constexpr uint32_t kNone = UINT32_MAX;

// Returns the stored object itself, so fields set through the pointer after the call are seen by
// the binder.
template <class K> K* Add(ZhqModel::UserDataCollection& collection)
{
    auto* object = new K();
    collection.Add(object);
    return object;
}

// Copies the bytes out, because a byte buffer need not be aligned for a float and reading it
// through a cast pointer would break the aliasing rules.
float FloatAt(const uint8_t* bytes, uint32_t offset)
{
    float value = 0;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// One container with one mesh, one primitive group and one material, over a package of four
// textures (handles 200-203; texture 0 is 64 x 32, texture 1 16 x 8 with channel scale 0.5).
struct Sample
{
    // The handles are plain numbers set by hand; no renderer object stands behind them. Each
    // source has its own range (200 textures, 300 vertex buffers, 400 index buffers, 600 scene
    // handles), so an expected value tells where a bound handle came from.
    Sample()
    {
        for (uint32_t i = 0; i < 4; ++i)
            package.m_Textures.PushBack()->m_hGraphicsHandle = 200 + i;
        package.m_Textures[0].m_nWidth = 64;
        package.m_Textures[0].m_nHeight = 32;
        package.m_Textures[1].m_nWidth = 16;
        package.m_Textures[1].m_nHeight = 8;
        package.m_Textures[1].m_vChannelScales.x = 0.5f;
        // Two buffers of each kind, so that an index of 1 and an index of 0 give different handles
        // and a binder that ignored the index would be caught.
        for (uint32_t i = 0; i < 2; ++i)
        {
            package.m_VBs.PushBack()->m_hGraphicsHandle = 300 + i;
            package.m_IBs.PushBack()->m_hGraphicsHandle = 400 + i;
        }
        container.m_AssetClassName.Assign("Unit");
        container.m_Models.PushBack()->m_nMeshCount = 1;
        ContainerDesc::Mesh& mesh = *container.m_Meshes.PushBack();
        mesh.m_nGroupCount = 1;
        container.m_PrimGroups.PushBack();
        container.m_Materials.PushBack();
        // Thirteen scene handles, 600 to 612, one for each position the library offers here.
        for (uint16_t i = 0; i < 13; ++i)
            library.GetSceneHandles()[i] = uint16_t(600 + i);
    }
    // Releases the container with the records the tests added to it. A record that points at a
    // test's local object must be cleared before this runs.
    ~Sample() { container.Release(); }
    ZhqModel::UserDataCollection& Material() { return container.m_Materials[0].m_UserData; }
    // Gives the primitive group its range; without it the group has no geometry to draw. Vertex
    // buffer 1 is handle 301 and index buffer 0 is handle 400. The count of 14 is no multiple of
    // three, to show how the remainder is treated.
    ModelPrimGroupData* Range()
    {
        auto* range = Add<ModelPrimGroupData>(container.m_PrimGroups[0].m_UserData);
        range->m_VertexBuffer = 1;
        range->m_IndexBuffer = 0;
        range->m_nFirstIndex = 6;
        range->m_nIndexCount = 14;
        range->m_nBaseVertexIndex = 3;
        return range;
    }
    // The context is a set of pointers into this sample, so it is valid while the sample lives and
    // its arrays do not grow. The tests build a new one for each call.
    ModelDrawContext Context()
    {
        ModelDrawContext context;
        context.pLibrary = &library;
        context.pPackage = &package;
        context.pContainer = &container;
        context.pMesh = &container.m_Meshes[0];
        context.pPrimGroup = &container.m_PrimGroups[0];
        context.pMaterial = &container.m_Materials[0];
        return context;
    }

    BLP::Package package;
    ContainerDesc container;
    ModelLibrary library{"Sample"}; // keeps the scene's shared handles
};

struct PassCase
{
    const char* name;
    const char* assetClass;
    uint32_t boundBones;
    // The value 0xFF leaves the record out altogether, which is a different case from a record
    // whose flags are zero.
    uint32_t assetFlags; // 0xFF: no asset record
    int kind;            // 0 standard, 1 effect, 2 lens, 3 none
    bool opacity;
    uint32_t effectMode;
    uint32_t effectFlags;
    // The expected passes in order, each as shader set, technique, layer and pass bit.
    std::vector<ModelDrawPass> passes;
};

TEST(ModelMaterialBinderTest, PassesFollowTheMaterialKindMeshAndAssetFlags)
{
    // One or no bound bone counts as rigid, three or four as skinned: a Unit moves from sets 43
    // and 57 to 52 and 59, an effect from 22 to 23. The flag value 6 is bits 1 and 2; with it the
    // skinned Unit has three passes where the rigid one has six. With opacity, the building's
    // first layer uses pass bits 2 and 8 in place of 1 and 4.
    const PassCase cases[] = {
        {"rigid Unit, opaque",
         "Unit",
         1,
         0xFF,
         0,
         false,
         0,
         0,
         {{43, 0, 1, 1}, {57, 0, 1, 4}, {57, 0, 1, 0x40}, {43, 0, 2, 0x10}, {57, 0, 2, 0x20}, {57, 2, 2, 0x100}}},
        {"skinned Unit, asset flags 1 and 2",
         "Unit",
         4,
         6,
         0,
         false,
         0,
         0,
         {{52, 0, 1, 1}, {52, 0, 2, 0x10}, {59, 0, 2, 0x20}}},
        {"rigid building with opacity and asset flag 0",
         "Building",
         0,
         1,
         0,
         true,
         0,
         0,
         {{50, 1, 1, 2}, {58, 1, 1, 8}, {50, 1, 2, 0x10}, {58, 1, 2, 0x20}, {58, 3, 2, 0x100}}},
        {"effect, alpha mode 2", "Unit", 1, 0xFF, 1, false, 2, 0, {{22, 3, 3, 0x10}, {22, 5, 3, 0x100}}},
        {"skinned effect, alpha mode 1",
         "Unit",
         3,
         0xFF,
         1,
         false,
         1,
         0,
         {{23, 3, 3, 0x10}, {23, 5, 3, 0x100}, {23, 6, 3, 0x20}}},
        {"effect, masked without exposure", "Unit", 1, 0xFF, 1, false, 0, 4, {{22, 1, 1, 1}, {22, 2, 1, 4}}},
        {"lens", "Unit", 1, 0xFF, 2, false, 0, 0, {{42, 0, 1, 1}}},
        {"no kind", "Unit", 1, 0xFF, 3, false, 0, 0, {}},
    };
    for (const PassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sample sample;
        sample.Range();
        sample.container.m_AssetClassName.Assign(c.assetClass);
        sample.container.m_Meshes[0].m_nBoundBones = c.boundBones;
        if (c.assetFlags != 0xFF)
            Add<AssetMaterialData>(sample.container.m_UserData)->m_nBitFlags = c.assetFlags;
        // Kind 0 with opacity names texture 2; without it the field holds the no-texture index.
        // Kind 3 matches no branch, so the material keeps no record and no pass is expected.
        if (c.kind == 0)
            Add<ModelMaterialData>(sample.Material())->m_nOpacity = c.opacity ? 2 : kNone;
        else if (c.kind == 1)
        {
            auto* effect = Add<ModelMaterialData_VFX>(sample.Material());
            effect->m_eAlphaMode = uint8_t(c.effectMode);
            effect->m_nBitFlags = c.effectFlags;
        }
        else if (c.kind == 2)
            Add<UILensMaterialData>(sample.Material());
        ModelMaterialBinder binder;
        // GetPasses is told no size, so the array has to have room for the longest list; the cases
        // here need six at most.
        ModelDrawPass passes[8] = {};
        const uint8_t count = binder.GetPasses(passes, sample.Context());
        // Fatal on a mismatch, since the loop below indexes the expected list by the returned
        // count.
        ASSERT_EQ(count, c.passes.size());
        for (uint32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(passes[i].nShaderSet, c.passes[i].nShaderSet) << i;
            EXPECT_EQ(passes[i].nTechnique, c.passes[i].nTechnique) << i;
            EXPECT_EQ(passes[i].nLayer, c.passes[i].nLayer) << i;
            EXPECT_EQ(passes[i].nPassBit, c.passes[i].nPassBit) << i;
        }
    }
}

TEST(ModelMaterialBinderTest, APrimGroupWithoutItsRangeHasNoPassAndACountedLine)
{
    Sample sample;
    // The material is complete, so the missing range is the one reason for getting no passes.
    Add<ModelMaterialData>(sample.Material());
    ModelMaterialBinder binder;
    ArtTest::LogCapture log;
    ModelDrawPass passes[8];
    EXPECT_EQ(binder.GetPasses(passes, sample.Context()), 0u);
    // Asked twice on purpose: the counter rises to 2 while the log keeps a single line, so a bad
    // model drawn often does not fill the log.
    EXPECT_EQ(binder.GetPasses(passes, sample.Context()), 0u);
    EXPECT_EQ(binder.GetMissingRangeCount(), 2u);
    EXPECT_EQ(log.Count(" A model primitive group has no range data"), 1u);
    DrawResourceBinding binding;
    binding.nShaderSet = 43;
    // Filling the state for such a group must also be harmless: it leaves the primitive count at
    // 0.
    binder.FillDrawState(binding, sample.Context());
    EXPECT_EQ(binding.nPrimitiveCount, 0u) << "no geometry to bind";
}

TEST(ModelMaterialBinderTest, TexturesBindByNameIntoTheSlotsTheSetDeclares)
{
    struct Case
    {
        const char* name;
        uint16_t set;
        bool snow;
        uint32_t textureCount;
        std::vector<std::pair<uint32_t, uint16_t>> slots; // slot, handle
    };
    // Handles from 200 come from the package and those from 600 from the library's scene handles;
    // the small ones fill slots for which the material names no texture. Slots 14 to 17 take 601,
    // 603, 602 and 604, so slot order is not handle order. Slot 22 gets nothing and stays 0.
    const Case cases[] = {
        {"main set: every parameter", 43, false, 24, {{0, 200},  {1, 4},    {2, 1},    {3, 201},  {4, 9},
                                                      {5, 4},    {6, 203},  {7, 1},    {8, 202},  {9, 1},
                                                      {10, 203}, {11, 1},   {12, 1},   {13, 600}, {14, 601},
                                                      {15, 603}, {16, 602}, {17, 604}, {18, 607}, {19, 608},
                                                      {20, 609}, {21, 610}, {22, 0},   {23, 606}}},
        {"second set declares two", 57, false, 2, {{0, 4}, {1, 200}, {2, 0}, {3, 0}}},
        {"snow without a noise map overrides the burn noise", 43, true, 24, {{10, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sample sample;
        sample.Range();
        // The container names texture 3 and the material texture 1 for the same map, so slot 6
        // must hold 203 and not 201.
        Add<AssetMaterialData>(sample.container.m_UserData)->m_nAOMap = 3;
        auto* material = Add<ModelMaterialData>(sample.Material());
        material->m_nDiffuseTint = 0;
        material->m_nLeanMap0 = 1;
        material->m_nEmissionMap = 2;
        material->m_nAOMap = 1; // the container's wins
        // The burn noise is texture 3, so slot 10 holds 203. In the snow case the snow record
        // names no texture and still takes precedence, which turns the slot into the default
        // handle 1.
        Add<ModelBurnMaterialData>(sample.Material())->m_nNoiseMap = 3;
        if (c.snow)
            Add<ModelSnowMaterialData>(sample.Material())->m_nNoiseMap = kNone;
        ModelMaterialBinder binder;
        DrawResourceBinding binding;
        // The shader set is an input: FillDrawState reads it to learn which slots exist, so it has
        // to be set before the call.
        binding.nShaderSet = c.set;
        binder.FillDrawState(binding, sample.Context());
        EXPECT_EQ(binding.nTextureCount, c.textureCount);
        for (const auto& [slot, handle] : c.slots)
            EXPECT_EQ(binding.ahTextures[slot], handle) << "slot " << slot;
        // 14 / 3 gives 4 whole triangles; the two indices left over are not drawn.
        EXPECT_EQ(binding.nPrimitiveCount, 4u) << "14 indices";
        EXPECT_EQ(binding.nFirstIndex, 6u);
        EXPECT_EQ(binding.nBaseVertex, 3);
        EXPECT_EQ(binding.hIndexBuffer, 400u);
        EXPECT_EQ(binding.hVertexBuffer, 301u);
        EXPECT_EQ(binding.nSamplerCount, 0u);
    }
}

// The world view's draw settings, handed to a library, are what its models' lit passes bind:
// each scene parameter takes the settings' handle of its role.
TEST(ModelMaterialBinderTest, TheLibrarysDrawSettingsAreTheSceneTexturesItsDrawsBind)
{
    using S = ModelDrawSettings;
    Sample sample;
    sample.Range();
    Add<ModelMaterialData>(sample.Material());
    S settings;
    // Numbers from 700 up differ from the 600s the sample put in, so a handle left from before
    // SetDrawSettings would show.
    for (uint16_t i = 0; i < S::kHandleCount; ++i)
        settings.handles[i] = uint16_t(700 + i);
    // Handed over before the state is filled, because the binder takes the scene handles from the
    // library at that moment.
    sample.library.SetDrawSettings(settings);
    // Set 43's slots of the scene parameters, in the order the package declares them; the fog's
    // mask follows past the slot a wall piece's chain takes.
    const std::pair<uint32_t, S::Handle> roles[] = {{13, S::kEnvironmentCubes},   {14, S::kBeckmanLUT},
                                                    {15, S::kShadowMap},          {16, S::kGGXLUT},
                                                    {17, S::kOpacityShadowMap},   {18, S::kLightIndexRanges},
                                                    {19, S::kFlattenedLightInfo}, {20, S::kPrimaryOverlay},
                                                    {21, S::kScreenSpaceOverlay}, {23, S::kFogMask}};
    ModelMaterialBinder binder;
    DrawResourceBinding binding;
    binding.nShaderSet = 43;
    binder.FillDrawState(binding, sample.Context());
    for (const auto& [slot, role] : roles)
        EXPECT_EQ(binding.ahTextures[slot], settings.handles[role]) << "slot " << slot;
    // Reading the settings back must give the same values, so a caller can compare them to find
    // out whether anything changed.
    EXPECT_TRUE(sample.library.GetDrawSettings() == settings);
}

TEST(ModelMaterialBinderTest, EffectAndLensMaterialsBindLayersSamplersAndPositions)
{
    Sample sample;
    sample.Range();
    auto* effect = Add<ModelMaterialData_VFX>(sample.Material());
    // Layer 0 takes texture 2 and the scroll mask of layer 1 texture 3, so slot 0 is 202 and slot
    // 5 is 203. The four slots between keep default handles.
    effect->m_nLayer0Map = 2;
    effect->m_nLayer1ScrollMask = 3;
    // The value 2 is bit 1 alone, so the first sampler state changes and the second stays 0.
    effect->m_nBitFlags = 2;
    ModelMaterialBinder binder;
    DrawResourceBinding binding;
    binding.nShaderSet = 22;
    binder.FillDrawState(binding, sample.Context());
    const uint16_t layers[6] = {202, 4, 4, 4, 1, 203};
    EXPECT_EQ(binding.nTextureCount, 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(binding.ahTextures[i], layers[i]) << i;
    EXPECT_EQ(binding.nSamplerCount, 2u);
    EXPECT_EQ(binding.nSamplerStates[0], 2u) << "bit 1 clamps layer 0";
    EXPECT_EQ(binding.nSamplerStates[1], 0u);

    // A fresh sample gives the material one kind of record, while the binder is the same object,
    // so anything it kept from the effect material would show up here.
    Sample lensSample;
    lensSample.Range();
    Add<UILensMaterialData>(lensSample.Material())->m_nDiffuseMap = 1;
    DrawResourceBinding lens;
    lens.nShaderSet = 42;
    binder.FillDrawState(lens, lensSample.Context());
    EXPECT_EQ(lens.nTextureCount, 2u);
    EXPECT_EQ(lens.ahTextures[0], 201u);
    EXPECT_EQ(lens.ahTextures[1], 1u);

    // The material gets no record at all. Textures stay unbound, but the buffers are still set,
    // since they come from the primitive group's range.
    Sample plain;
    plain.Range();
    DrawResourceBinding geometry;
    geometry.nShaderSet = 43;
    binder.FillDrawState(geometry, plain.Context());
    EXPECT_EQ(geometry.nTextureCount, 0u) << "no kind: geometry only";
    EXPECT_EQ(geometry.hVertexBuffer, 301u);
}

TEST(ModelMaterialBinderTest, ConstantsAndDrawDataComeFromTheMaterialRecords)
{
    Sample sample;
    sample.Range();
    // The box runs from -1 to 15 in z. The constants store the bottom, -1, at offset 60 and the
    // height, 15 - (-1) = 16, at offset 64.
    Add<AssetAABBData>(sample.container.m_UserData)->m_AABB = ZhqBoundBox{{0, 0, -1}, {2, 2, 15}};
    auto* material = Add<ModelMaterialData>(sample.Material());
    material->m_nBitFlags = 4;
    material->m_nLeanMap0 = 1;
    material->m_nDiffuseTint = 0;
    material->m_afExtraConstants[0] = 0.25f;
    material->m_afExtraConstants[3] = 0.75f;
    auto* burn = Add<ModelBurnMaterialData>(sample.Material());
    burn->m_nBurnMap = 1;
    burn->m_fBurnGradientScale = 3.0f;
    burn->m_fNoiseFreq = 5.0f;
    ModelMaterialBinder binder;
    // Zeroed first, so that a float the binder does not write reads as 0 instead of stack
    // contents.
    uint8_t constants[128] = {};
    binder.FillConstantBlock(0, constants, sample.Context());
    struct Value
    {
        uint32_t offset;
        float value;
    };
    // Offset 8 is the channel scale 0.5 of texture 1. Offsets 24 and 28 are size ratios: the
    // diffuse texture is 64 x 32 and texture 1 is 16 x 8, so both come to 4. Offsets 32 and 76
    // hold the first and fourth extra constants, 40 and 48 the burn gradient scale and the noise
    // frequency.
    const Value values[] = {{0, 0.0f},  {8, 0.5f},   {12, 1.0f},  {24, 4.0f},  {28, 4.0f},  {32, 0.25f},
                            {40, 3.0f}, {48, 5.0f},  {60, -1.0f}, {64, 16.0f}, {76, 0.75f}, {80, 1.0f},
                            {96, 1.0f}, {108, 0.0f}, {112, 2.0f}, {116, 3.0f}, {120, 1.0f}};
    for (const Value& v : values)
        EXPECT_EQ(FloatAt(constants, v.offset), v.value) << v.offset;
    uint8_t untouched[128] = {};
    // A standard material has nothing to put into blocks of kinds 6 and 1. The binder must leave
    // such a buffer as it was, not fill it with another kind's layout.
    binder.FillConstantBlock(6, untouched, sample.Context());
    binder.FillConstantBlock(1, untouched, sample.Context());
    EXPECT_EQ(std::memcmp(untouched, std::vector<uint8_t>(128, 0).data(), 128), 0);
    uint8_t drawData[512] = {};
    EXPECT_EQ(binder.WriteMaterialData(drawData, 512, sample.Context()), 0u);

    // No range is added here: the constants and the draw data depend on the material, not on the
    // geometry.
    Sample effectSample;
    auto* effect = Add<ModelMaterialData_VFX>(effectSample.Material());
    effect->m_eAlphaOp = 1;
    effect->m_eColorMode1 = 0;
    effect->m_fLayer1Multiplier = 7.0f;
    effect->m_vUVOffset1Alpha = ZhqVector2{0.5f, -0.5f};
    VFXModelColorCurve curve;
    curve.m_Keys.PushBack(ZhqVector4{1, 1, 1, 1});
    curve.m_Keys.PushBack(ZhqVector4{0, 0, 0, 0});
    // The record points at a local curve, which has to be taken back before the sample goes.
    effect->m_pLayer1Curve = &curve;
    uint8_t effectConstants[48] = {};
    binder.FillConstantBlock(6, effectConstants, effectSample.Context());
    EXPECT_EQ(FloatAt(effectConstants, 0), 0.0f);
    // The choice is written as a row of floats with a 1 at the chosen place: alpha op 1 sets the
    // third, at 2 x 4 = 8, and leaves the first at 0.
    EXPECT_EQ(FloatAt(effectConstants, 8), 1.0f) << "alpha op 1 is the third";
    EXPECT_EQ(FloatAt(effectConstants, 32), 1.0f);
    EXPECT_EQ(FloatAt(effectConstants, 36), 0.0f);
    EXPECT_EQ(FloatAt(effectConstants, 44), 7.0f);
    ASSERT_EQ(binder.WriteMaterialData(drawData, 512, effectSample.Context()), 96u);
    // The pairs are two floats each, so the sixth begins at 5 x 8 = 40.
    EXPECT_EQ(FloatAt(drawData, 40), 0.5f) << "the sixth pair: UV offset 1 alpha";
    EXPECT_EQ(FloatAt(drawData, 44), -0.5f);
    uint32_t points[2] = {};
    // The two key counts lie at offsets 72 and 76: layer 0 has no curve and gives 0, layer 1 gives
    // its 2 keys.
    std::memcpy(points, drawData + 72, sizeof(points));
    EXPECT_EQ(points[0], 0u);
    EXPECT_EQ(points[1], 2u);
    const void* keys = nullptr;
    // The second of two 8-byte pointers, from 88 to the end at 96. It is the address of the
    // curve's own keys, not of a copy, so the keys must outlive the draw data that names them.
    std::memcpy(&keys, drawData + 88, sizeof(keys));
    EXPECT_EQ(keys, curve.m_Keys.Data());
    // The curve is declared after the sample and so is destroyed before it. Cleared here, the
    // record does not point at a dead object when the sample releases its container; the keys are
    // then released by hand.
    effect->m_pLayer1Curve = nullptr;
    curve.m_Keys.Release();
}

// The expected hashes come from a separate implementation, so an error in the C++ hash cannot
// confirm itself. The slots, in turn, check that lookups by those hashes reach the right
// parameter.
TEST(ModelMaterialBinderTest, EveryNameLooksUpByThePythonFnv1aHashOfIt)
{
    // The interpreter is an outside tool, so its absence skips the test and does not fail it.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    struct Name
    {
        uint32_t set;
        const char* name;
        int32_t slot;
    };
    const Name names[] = {{43, "g_DiffuseTexture", 0},      {43, "g_BurnRoughness", 11}, {56, "g_SSOverlayMap", 21},
                          {44, "LightIndexRanges", 18},     {58, "g_OpacityMap", 0},     {22, "tLayer1_ScrollMask", 5},
                          {23, "tLayer0_StationaryMask", 2}};
    // FNV-1a starts from 0x811c9dc5 and, for each byte, first xors and then multiplies by
    // 16777619. Python integers do not overflow, so the mask keeps the low 32 bits as uint32_t
    // arithmetic would.
    std::string command = "python3 -c 'import sys\nfor n in sys.argv[1:]:\n    h = 0x811c9dc5\n"
                          "    for b in n.encode(): h = ((h ^ b) * 16777619) & 0xffffffff\n    print(h)\n'";
    for (const Name& n : names)
        command += std::string(" '") + n.name + "'";
    // Three more names follow those of the table, so their hashes sit at size, size + 1 and size +
    // 2 below.
    command += " sLayer0 sLayer1 visual_blended";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<uint32_t> hashes;
    unsigned long value = 0;
    while (std::fscanf(pipe, "%lu", &value) == 1)
        hashes.push_back(uint32_t(value));
    // A non-zero exit status means the script failed, and the numbers read so far could not be
    // relied on.
    ASSERT_EQ(pclose(pipe), 0);
    // Fatal on a wrong count, because the lookups below index the hashes by position.
    ASSERT_EQ(hashes.size(), std::size(names) + 3);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(Graphics::ShaderRegistry::GetTextureSlotByHash(names[i].set, hashes[i]), names[i].slot)
            << names[i].name;
    EXPECT_EQ(Graphics::ShaderRegistry::GetSamplerSlotByHash(22, hashes[std::size(names)]), 0);
    EXPECT_EQ(Graphics::ShaderRegistry::GetSamplerSlotByHash(23, hashes[std::size(names) + 1]), 1);
    // Method 3 is the technique number the effect passes with blending expect above.
    EXPECT_EQ(Graphics::ShaderRegistry::GetMethodByHash(22, hashes[std::size(names) + 2]), 3u);
}

// A binder whose two passes use shader set 3, which has one constant block (kind 1).
class ConstantBinder final : public ZhqModel::ModelDrawBuilder
{
public:
    // The two passes differ in layer and pass bit but use the same set, so they can share buffers
    // and handle sets while still falling into two batches.
    uint8_t GetPasses(ModelDrawPass* out, const ModelDrawContext&) override
    {
        out[0] = ModelDrawPass{3, 0, 1, 1};
        out[1] = ModelDrawPass{3, 0, 2, 2};
        return 2;
    }
    void FillDrawState(DrawResourceBinding& state, const ModelDrawContext&) override { state.nTextureCount = 1; }
    // Records which kind was asked for and writes the same float each time, so that equal contents
    // reach the cache and can be shared.
    void FillConstantBlock(uint32_t kind, void* buffer, const ModelDrawContext&) override
    {
        kinds.push_back(kind);
        std::memcpy(buffer, &value, sizeof(value));
    }
    // Twenty bytes is deliberately no multiple of 16, to make the padding visible in the size of
    // the stored data.
    uint32_t WriteMaterialData(void* buffer, uint32_t, const ModelDrawContext&) override
    {
        std::memset(buffer, 0x11, 20);
        return 20;
    }
    std::vector<uint32_t> kinds;
    float value = 1.0f;
};

// The bake creates real state blocks and buffers, so these tests need the running renderer that
// the base fixture supplies.
class ModelBakeTest : public WorldViewRendererTest
{
};

TEST_F(ModelBakeTest, IdenticalBindingsShareStateBlocksAndReleaseEmptiesTheDrawData)
{
    Sample sample;
    sample.Range();
    Add<ModelMaterialData>(sample.Material());
    ModelMaterialBinder binder;
    ModelRendererAdapter adapter;
    Graphics::Renderer::FlushResources();
    ZhqModel::ModelDrawData data;
    const auto report = binder.Compile(adapter, &sample.package, &sample.library, sample.container, data);
    ASSERT_TRUE(report.bValid);
    ASSERT_FALSE(report.bNoMemory);
    // Six draws but two state blocks: the passes that use the same shader set bind the same
    // resources, and technique and layer are not part of the binding.
    EXPECT_EQ(data.m_Draws.Size(), 6u);
    EXPECT_EQ(data.m_nModelCount, 1u);
    ASSERT_EQ(data.m_StateBlocks.Size(), 2u) << "one binding for set 43, one for set 57";
    std::vector<uint32_t> packages;
    for (uint32_t block : data.m_StateBlocks)
    {
        Graphics::DrawState state{};
        ASSERT_TRUE(Graphics::Renderer::CopyStateBlock(block, state));
        packages.push_back(state.shaderPackage);
        if (state.shaderPackage == 43)
        {
            EXPECT_EQ(state.textures[0], 4u) << "no diffuse texture: white";
        }
    }
    // The blocks appear in the order of first use: the first pass uses set 43, the second set 57.
    EXPECT_EQ(packages, (std::vector<uint32_t>{43, 57}));
    for (const ZhqModel::ModelDrawItem& draw : data.m_Draws)
        EXPECT_TRUE(draw.hStateBlock == data.m_StateBlocks[0] || draw.hStateBlock == data.m_StateBlocks[1]);
    EXPECT_EQ(data.m_MaterialData.Size(), 0u);
    // The handle is copied out now because Release empties the array that holds it.
    const uint32_t block = data.m_StateBlocks[0];
    data.Release();
    EXPECT_TRUE(data.Empty());
    EXPECT_EQ(data.m_Draws.Data(), nullptr);
    // The release takes effect with the flush, so the lookup below would be premature without it.
    Graphics::Renderer::FlushResources();
    Graphics::DrawState state{};
    EXPECT_FALSE(Graphics::Renderer::CopyStateBlock(block, state)) << "the draw data's state blocks are released";
    // Release leaves the arrays empty, so a second call must not drop the references again.
    data.Release(); // finds nothing
    binder.ReleaseCaches(adapter);
}

TEST_F(ModelBakeTest, SharedConstantBuffersAndHandleSetsLiveUntilTheirLastReference)
{
    const uint32_t start = Graphics::Renderer::GetLiveBufferCount();
    ModelRendererAdapter adapter;
    const uint8_t data[16] = {1};
    const uint16_t buffer = adapter.CreateConstantBuffer(1, data);
    ASSERT_NE(buffer, 0u);
    // A new buffer starts with one reference and AddRef returns the new count, so two releases are
    // needed to free it.
    EXPECT_EQ(adapter.AddRefConstantBuffer(buffer), 2u);
    adapter.ReleaseConstantBuffer(buffer);
    Graphics::BufferRecord record{};
    EXPECT_TRUE(Graphics::Renderer::GetConstantSetInfo(buffer, record)) << "live after the first release";
    adapter.ReleaseConstantBuffer(buffer);
    Graphics::Renderer::FlushResources();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), start) << "gone after the second";
    // Handle 0 names nothing: adding a reference to it is ignored and reported as a count of 0.
    EXPECT_EQ(adapter.AddRefConstantBuffer(0), 0u);
    EXPECT_EQ(adapter.AddRefHandleSet(0), 0u);

    Sample sample;
    sample.Range();
    ConstantBinder binder;
    ZhqModel::ModelDrawData first, second;
    ASSERT_TRUE(binder.Compile(adapter, &sample.package, &sample.library, sample.container, first).bValid);
    // The second bake uses the same binder before its caches are released, so it can find the
    // buffer and handle set of the first.
    ASSERT_TRUE(binder.Compile(adapter, &sample.package, &sample.library, sample.container, second).bValid);
    // Two bakes of two passes give four calls. The block is filled each time, and sharing is
    // decided afterwards from its contents.
    EXPECT_EQ(binder.kinds, std::vector<uint32_t>(4, 1u)) << "one block of kind 1 a pass";
    EXPECT_EQ(binder.GetCachedConstantBufferCount(), 1u) << "equal contents share one buffer";
    EXPECT_EQ(binder.GetCachedHandleSetCount(), 1u);
    ASSERT_EQ(first.m_DrawHandleSets.Size(), 2u);
    // Compares different positions in the two bakes, which shows the set is shared between passes
    // as well as between models.
    EXPECT_EQ(first.m_DrawHandleSets[0], second.m_DrawHandleSets[1]);
    // 20 bytes round up to 32. Were the data stored once per pass, the size would be 64.
    EXPECT_EQ(first.m_MaterialData.Size(), 32u) << "20 bytes padded to 16, shared by both passes";
    ASSERT_EQ(first.m_Batches.Size(), 2u) << "two layers";
    // The second batch starts at offset 0 as well, so it reads the bytes the first one uses.
    EXPECT_EQ(first.m_Batches[1].nMaterialDataOffset, 0u);
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), start + 1);

    // The caches hold references of their own. Dropping them ends the sharing with later bakes but
    // must not free what finished draw data still uses.
    binder.ReleaseCaches(adapter); // the end of the pass
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), start + 1) << "the draw data still holds the set";
    // One of two owners goes, so the buffer has to survive; it is freed when the second lets go
    // and the flush has run.
    first.Release();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), start + 1);
    second.Release();
    Graphics::Renderer::FlushResources();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), start) << "the last set's release frees its buffer";
}
} // namespace ModelMaterialBinderTests
