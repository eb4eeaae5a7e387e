// The shader variants the effect system starts the particle system with: each kind draws
// through its generated shader set (its instance is the variant's word B, the set its draws name), the sets go
// with the system, and a started system's batches record their draws.
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/ResourceList.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VFXShaderVariants.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "ParticleKit/Tests/BlobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace VFXShaderVariantTests
{
using namespace Graphics;

constexpr uint64_t kKey = 1;

std::vector<VFXDefinitionBlob> g_Blobs;
std::vector<VFXDefinitionBlob> Definitions(void*)
{
    return g_Blobs;
}

// One effect of the test definition at the origin, unscaled; its index, or -1.
int32_t CreateEffectAtOrigin(Particle::ParticleSystem& particles)
{
    Particle::ParticleEffectParams params;
    params.assetKey = kKey;
    const float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(params.matrix, place, sizeof place);
    params.scale = 1.0f;
    int32_t index = -1;
    particles.CreateEffect(params, index);
    return index;
}

uint32_t PackageOf(const char* name)
{
    const ShaderRegistry::NamedShaderSet* set = ShaderRegistry::FindNamedShaderSet(name);
    return set ? set->package : 0xFFFFFFFFu;
}

// The package of the shader set a variant's draws name; -1 for one that names no live set.
int64_t VariantPackage(const Particle::ParticleShaderVariant& variant)
{
    uint32_t package = 0, count = 0;
    uint16_t sets[4] = {};
    if (!Renderer::GetShaderPackageInstanceInfo(uint16_t(variant.wordB & 0xFFFF), package, sets, count))
        return -1;
    return int64_t(package);
}

std::string Emitter(const char* shaderFile)
{
    // A burst of particles living a while, its shader block's first bytes "Halo".
    std::string emitter = R"({"burst": 4, "floats": {"108": 2.0})";
    if (shaderFile)
        emitter += std::string(R"(, "shaders": [{"file": ")") + shaderFile +
                   R"("}], "properties": [{"kind": 10, "text": "Halo.dds"}])";
    return R"({"chunks": [{"type": 0, "name": "E", "emitter": )" + emitter + "}}]}";
}

// A particle system started through the effects system as the world view starts it, its
// variants' instances given the view block `viewBlock` (0: none).
struct StartedParticles
{
    explicit StartedParticles(uint16_t viewBlock = 0)
    {
        start.SetStartSource(nullptr, &Definitions);
        start.SetRender(&render);
        start.SetViewConstants(viewBlock);
        effects.SetParticles(&start);
        render.SetParticleSystem(&particles);
        effects.Configure(VFXSettingsForDetailLevel(0));
    }
    void Stop()
    {
        effects.Release();
        effects.SetParticles(nullptr);
    }
    Particle::ParticleSystem particles;
    ParticleSystemEffects start{particles};
    VisualEffectSystem effects;
    VFXRender render{effects};
};

class VFXShaderVariantTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        RegisterVertexFormatStride(Particle::kParticleVertexFormat, sizeof(Particle::ParticleVertex));
    }
    void TearDown() override
    {
        g_Blobs.clear();
        WorldViewRendererTest::TearDown();
    }
    bool Use(const std::string& json)
    {
        blob = BlobFixture::Write(json);
        if (blob.bytes.empty() || !Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), kKey))
            return false;
        g_Blobs = {{"Effect", blob.Data(), blob.Size(), kKey, nullptr}};
        return true;
    }
    BlobFixture::Blob blob;
};

TEST_F(VFXShaderVariantTest, EachShaderFileDrawsThroughItsKindsSetAndTheSetsGoWithTheSystem)
{
    struct Case
    {
        const char* file;
        const char* set; // of the emitter's own variant; null: it keeps the default
        bool constants;
    };
    const Case cases[] = {
        {nullptr, nullptr, false},
        {"Glow.txt", "Vlq6ForkGlowShader", true},
        {"Brightness.txt", "Vlq6ForkBrightnessShader", true},
        {"Mask.txt", "Vlq6ForkMaskShader", true},
        {"glow.txt", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file ? c.file : "no shader");
        ASSERT_TRUE(Use(Emitter(c.file)));
        Particle::ParticleSystem system;
        ParticleSystemEffects effects(system);
        effects.SetStartSource(nullptr, &Definitions);
        ASSERT_TRUE(effects.Start(0, VFXSettings{8, 8, 64, 8}));
        ASSERT_TRUE(system.IsDefinitionRegistered(kKey));
        const auto& variants = system.ShaderVariants();
        // The two base variants: the particle path's set, and the fake volume's.
        EXPECT_EQ(VariantPackage(variants[0]), int64_t(PackageOf("EffectParticle")));
        EXPECT_EQ(VariantPackage(variants[1]), int64_t(PackageOf("Vlq6ForkFakeVolumeShader")));
        EXPECT_EQ(effects.ShaderSets().Count(), c.set ? 3u : 2u);
        std::vector<const Particle::ParticleShaderVariant*> made;
        bool found = !c.set;
        for (uint32_t i = 0; i < 8; ++i)
        {
            if (!variants.InUse(i))
                continue;
            made.push_back(&variants[i]);
            if (i < 2 || !c.set)
                continue;
            EXPECT_EQ(VariantPackage(variants[i]), int64_t(PackageOf(c.set)));
            found = true;
        }
        EXPECT_TRUE(found);
        std::vector<Particle::ParticleShaderVariant> copies;
        for (const Particle::ParticleShaderVariant* variant : made)
            copies.push_back(*variant);
        effects.Shutdown();
        EXPECT_EQ(effects.ShaderSets().Count(), 0u);
        const ResourceList& instances = ResourceList::Get(ResourceKind::ShaderInstance);
        for (const Particle::ParticleShaderVariant& variant : copies)
            EXPECT_FALSE(instances.IsLive(variant.wordB)) << "shader set " << variant.wordB << " outlives the system";
    }
}

TEST_F(VFXShaderVariantTest, KindsWithoutASetLeaveTheVariantAlone)
{
    VFXShaderVariantSets sets;
    Particle::ParticleShaderVariant variant;
    sets.Make(5, nullptr, 0, variant);
    sets.Make(0xFFFFFFFFu, nullptr, 0, variant);
    EXPECT_EQ(variant.wordB, 0u);
    EXPECT_EQ(sets.Count(), 0u);

    // A glow variant takes the block's first value; one without a block writes nothing.
    const uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    sets.Make(Particle::kShaderGlow, block, sizeof block, variant);
    sets.Make(Particle::kShaderBrightness, nullptr, 0, variant);
    EXPECT_EQ(sets.Count(), 2u);
    EXPECT_NE(variant.wordB, 0u);
    // The factory outside a start fills nothing.
    Particle::ParticleShaderVariant outside;
    VFXShaderVariantSets::Factory(Particle::kShaderDefault, nullptr, 0, outside);
    EXPECT_EQ(outside.wordB, 0u);
    sets.Release();
    EXPECT_EQ(sets.Count(), 0u);
}

// The first constant set of the instance a variant's draws name, and how many it holds.
const uint8_t* FirstSetBytes(const Particle::ParticleShaderVariant& variant, uint32_t& count)
{
    uint32_t package = 0;
    uint16_t sets[4] = {};
    count = 0;
    if (!Renderer::GetShaderPackageInstanceInfo(uint16_t(variant.wordB & 0xFFFF), package, sets, count) || count == 0)
        return nullptr;
    return Renderer::MapBuffer(sets[0]);
}

TEST_F(VFXShaderVariantTest, AKindsConstantsAreCopiedOnlyFromABlockThatHoldsThemAll)
{
    struct Case
    {
        uint32_t kind;
        uint32_t blockBytes;
        uint32_t copied; // bytes of the block in the set's constants; 0 none
    };
    const Case cases[] = {
        {Particle::kShaderMask, 16, 16},     {Particle::kShaderMask, 40, 16}, {Particle::kShaderMask, 15, 0},
        {Particle::kShaderMask, 4, 0},       {Particle::kShaderGlow, 4, 4},   {Particle::kShaderGlow, 3, 0},
        {Particle::kShaderBrightness, 0, 0},
    };
    const uint8_t block[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", a block of " << c.blockBytes);
        VFXShaderVariantSets sets;
        Particle::ParticleShaderVariant variant;
        sets.Make(c.kind, block, c.blockBytes, variant);
        uint32_t count = 0;
        const uint8_t* constants = FirstSetBytes(variant, count);
        ASSERT_NE(constants, nullptr);
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(constants[i], i < c.copied ? block[i] : 0) << "byte " << i;
        sets.Release();
    }
}

TEST_F(VFXShaderVariantTest, GivenTheViewsConstantsAVariantsDrawsReadThemBesideItsOwn)
{
    const uint16_t view = Renderer::CreateConstantSet(3, 256);
    ASSERT_NE(view, 0);
    const ResourceList& instances = ResourceList::Get(ResourceKind::ShaderInstance);
    const ResourceList& constantSets = ResourceList::Get(ResourceKind::ConstantSet);
    struct Case
    {
        uint32_t kind;
        const char* set;
        bool ownConstants; // the first set is the kind's, else the view's
    };
    const Case cases[] = {
        {Particle::kShaderDefault, "EffectParticle", false},
        {Particle::kShaderGlow, "Vlq6ForkGlowShader", true},
        {Particle::kShaderMask, "Vlq6ForkMaskShader", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        VFXShaderVariantSets sets;
        sets.SetViewConstants(view);
        Particle::ParticleShaderVariant variant;
        sets.Make(c.kind, nullptr, 0, variant);
        uint32_t package = 0, count = 0;
        uint16_t handles[4] = {};
        ASSERT_TRUE(Renderer::GetShaderPackageInstanceInfo(uint16_t(variant.wordB), package, handles, count));
        EXPECT_EQ(package, PackageOf(c.set));
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(handles[1], view) << "the device reads the view block from the second set";
        EXPECT_EQ(handles[0] != view, c.ownConstants);
        sets.Release();
        EXPECT_FALSE(instances.IsLive(variant.wordB));
        EXPECT_TRUE(constantSets.IsLive(view)) << "the view's set outlives the variants";
    }
    Renderer::ReleaseConstantSet(view);
}

// Looking down on the origin from 100 units up, one map copy; world x and y times the scale
// are clip x and y.
RenderView DownView(float clipPerUnit = 0.01f)
{
    RenderView view;
    ZhqMatrixRow::Translation(view.camera, 0.0f, 0.0f, 100.0f);
    ZhqMatrixRow::Translation(view.view, 0.0f, 0.0f, -100.0f);
    ZhqMatrixRow scale = ZhqMatrixRow::Identity();
    scale.mRow0.x = clipPerUnit;
    scale.mRow1.y = clipPerUnit;
    scale.mRow2.z = -0.005f;
    view.viewProjection = ZhqMatrixRow::Multiply(view.view, scale);
    view.lightMatrix = view.viewProjection;
    view.overlayViewProjection = view.viewProjection;
    view.target.width = 64;
    view.target.height = 64;
    view.frameTime = 0.05f;
    view.lightDirection = ZhqVector3{0.0f, 0.0f, 1.0f};
    view.sceneMin = ZhqVector3{-100, -100, -10};
    return view;
}

TEST_F(VFXShaderVariantTest, AStartedSystemsBatchesRecordTheirDraws)
{
    ASSERT_TRUE(Use(Emitter(nullptr)));
    StartedParticles started;
    auto& [particles, start, effects, render] = started;
    ASSERT_TRUE(render.ParticlesReady());

    const int32_t index = CreateEffectAtOrigin(particles);
    ASSERT_GE(index, 0);

    VFXViewSetup setup;
    BuildViewSetup(DownView(), setup);
    uint32_t batches = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        render.SetupRender(0, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, 0);
        batches = uint32_t(particles.RenderBuffer().Batches().size());
    }
    ASSERT_GT(batches, 0u) << "the burst is in view";
    ASSERT_NE(particles.DrawRecordList(), nullptr);
    const uint32_t before = particles.DrawRecordList()->GetDrawCount();
    // The pass's colour and depth targets are the particles' command set's.
    const uint16_t handles[2] = {21, 22};
    Graphics::CommandStream& stream = *particles.OwnStream();
    const uint32_t sets = stream.GetSetCount();
    const uint32_t submitted = SubmissionList::GetCount();
    EXPECT_EQ(render.SubmitParticles(0, 0, handles, setup.copyCount, -1, nullptr, 0), 1u);
    EXPECT_EQ(SubmissionList::GetCount(), submitted + 1) << "the view's set joins the frame's submissions";
    EXPECT_GT(particles.DrawRecordList()->GetDrawCount(), before) << "a variant with a shader set records its draws";
    ASSERT_EQ(stream.GetSetCount(), sets + 1);
    const Graphics::SurfaceSetFields& surface = stream.GetSets()[sets].surface;
    EXPECT_EQ(surface.targetCount, 1u);
    EXPECT_EQ(surface.targets[0], 21u);
    EXPECT_EQ(surface.depthTarget, 22u);
    started.Stop();
}
// Each view writes its constants to a clone of the particle constant buffer of its own, and the
// view's command sets bind that clone in place of the template, so two map copies' particles are
// placed by their own copy's matrices rather than one shared block; the clones go with the system.
TEST_F(VFXShaderVariantTest, EveryViewWritesItsConstantsToItsOwnCloneThatItsCommandSetsBind)
{
    ASSERT_TRUE(Use(Emitter(nullptr)));
    const uint32_t liveBefore = Renderer::GetLiveBufferCount();
    {
        StartedParticles started;
        auto& [particles, start, effects, render] = started;
        ASSERT_TRUE(render.ParticlesReady());

        const uint16_t base = start.ViewConstantsTemplate();
        ASSERT_NE(base, 0);
        std::vector<uint32_t> pairs;
        particles.RenderBuffer().ForEachViewResource(
            0, &pairs, [](void*, uint32_t pair, const float*, const float*, uint32_t, uint32_t, void* argument) {
                static_cast<std::vector<uint32_t>*>(argument)->push_back(pair);
            });
        ASSERT_EQ(pairs.size(), size_t(VFXViewSetup::kViews));
        BufferRecord baseRecord{}, record{};
        ASSERT_TRUE(Renderer::GetConstantSetInfo(base, baseRecord));
        std::vector<uint16_t> clones;
        for (uint32_t pair : pairs)
        {
            EXPECT_EQ(pair & 0xFFFFu, base) << "the template in the low half";
            const uint16_t clone = uint16_t(pair >> 16);
            EXPECT_TRUE(clone != 0 && clone != base);
            EXPECT_EQ(std::count(clones.begin(), clones.end(), clone), 0) << "a clone per view";
            ASSERT_TRUE(Renderer::GetConstantSetInfo(clone, record));
            EXPECT_EQ(record.type, baseRecord.type);
            EXPECT_EQ(record.words[1], baseRecord.words[1]);
            clones.push_back(clone);
        }

        const int32_t index = CreateEffectAtOrigin(particles);
        ASSERT_GE(index, 0);

        // Two map copies, the second one shifted sideways.
        VFXViewSetup setup;
        BuildViewSetup(DownView(), setup);
        setup.copyCount = 2;
        std::memcpy(setup.matrixA[1], setup.matrixA[0], sizeof setup.matrixA[1]);
        std::memcpy(setup.matrixB[1], setup.matrixB[0], sizeof setup.matrixB[1]);
        setup.matrixA[1][12] += 0.5f;
        setup.matrixB[1][12] -= 0.25f;
        for (int frame = 0; frame < 3; ++frame)
            render.SetupRender(0, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, 0);
        for (uint32_t copy = 0; copy < 2; ++copy)
        {
            SCOPED_TRACE(copy);
            const uint8_t* bytes = Renderer::MapBuffer(clones[copy]);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(std::memcmp(bytes, setup.matrixB[copy], 64), 0) << "the copy's second matrix first";
            EXPECT_EQ(std::memcmp(bytes + 64, setup.matrixA[copy], 64), 0) << "then its view matrix";
            EXPECT_EQ(std::memcmp(bytes + 128, setup.targetB, 16), 0) << "then the view's target";
        }

        const uint16_t handles[2] = {21, 22};
        Graphics::CommandStream& stream = *particles.OwnStream();
        const uint32_t sets = stream.GetSetCount();
        EXPECT_EQ(render.SubmitParticles(0, 0, handles, setup.copyCount, -1, nullptr, 0), 2u);
        ASSERT_EQ(stream.GetSetCount(), sets + 2);
        for (uint32_t copy = 0; copy < 2; ++copy)
        {
            SCOPED_TRACE(copy);
            const Graphics::CommandSet& set = stream.GetSets()[sets + copy];
            uint32_t bound = 0;
            for (uint32_t i = 0; i < set.bindingCount; ++i)
                if (set.bindingSlots[i] == base)
                {
                    EXPECT_EQ(set.bindingHandles[i], clones[copy]) << "the copy's own clone for the template";
                    ++bound;
                }
            EXPECT_EQ(bound, 1u);
        }
        started.Stop();
    }
    EXPECT_EQ(Renderer::GetLiveBufferCount(), liveBefore) << "the template and the clones go with the system";
}

// A started system's camera-view particles on the software device: drawn by the particle
// package's method of their state value on their view's pipeline, placed through the view block
// their instance holds, blended in the emitter's colour into the pass's target.
class VFXParticlePictureTest : public VFXShaderVariantTest
{
protected:
    static constexpr uint32_t kSide = 32;
    static constexpr uint32_t kClear = 0xFF000000u;

    void SetUp() override
    {
        VFXShaderVariantTest::SetUp();
        RenderTextureDesc colourDesc;
        colourDesc.width = colourDesc.height = kSide;
        colour = Renderer::CreateRenderTexture(colourDesc, "Particles", 0);
        DepthTargetDesc depthDesc;
        depthDesc.width = depthDesc.height = kSide;
        depth = Renderer::CreateDepthTarget(depthDesc, 0);
        CommandStreamDesc clearDesc = {};
        clearDesc.commandSets = 4;
        clears = CommandStream::Create(clearDesc, 0);
        viewConstants = Renderer::CreateConstantSet(3, 256);
        ASSERT_TRUE(colour != 0 && depth != 0 && clears != nullptr && viewConstants != 0);
    }
    void TearDown() override
    {
        SubmissionList::EndFrame();
        if (clears)
            CommandStream::Destroy(clears);
        Renderer::ReleaseConstantSet(viewConstants);
        Renderer::ReleaseTexture(colour);
        VFXShaderVariantTest::TearDown();
    }

    // The target's texels after the effect's particles of a few frames are submitted for the
    // camera view; the particles' draws name instances with the given view block (0 none). A
    // shift adds a second map copy whose view-projection moves clip x by it; the depth target
    // is cleared to `depthClear` first.
    std::vector<uint32_t> Draw(uint16_t viewBlock, float shift = 0.0f, float depthClear = 1.0f)
    {
        StartedParticles started(viewBlock);
        auto& [particles, start, effects, render] = started;
        EXPECT_TRUE(render.ParticlesReady());
        Particle::ParticleEffectParams params;
        params.assetKey = kKey;
        int32_t index = -1;
        particles.CreateEffect(params, index);
        EXPECT_GE(index, 0);

        VFXViewSetup setup;
        RenderView view = DownView(0.05f);
        view.target.width = view.target.height = kSide;
        BuildViewSetup(view, setup);
        if (shift != 0.0f)
        {
            setup.copyCount = 2;
            std::memcpy(setup.matrixA[1], setup.matrixA[0], sizeof setup.matrixA[1]);
            std::memcpy(setup.matrixB[1], setup.matrixB[0], sizeof setup.matrixB[1]);
            setup.matrixB[1][12] += shift;
        }
        // The frame's view block: the camera view's view-projection first.
        if (uint8_t* bytes = Renderer::MapBuffer(viewConstants))
            std::memcpy(bytes, setup.matrixB[0], sizeof setup.matrixB[0]);
        for (int frame = 0; frame < 3; ++frame)
            render.SetupRender(0, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, 0);
        static constexpr float kBlack[4] = {0, 0, 0, 1};
        D3D12Test::TakeDrawLog();
        clears->Submit(clears->ClearRT(colour, kBlack));
        clears->Submit(clears->ClearDS(depth, depthClear, 0));
        const uint16_t handles[2] = {colour, depth};
        EXPECT_EQ(render.SubmitParticles(0, 0, handles, setup.copyCount, -1, nullptr, 0), setup.copyCount);
        Renderer::SubmitFrame();
        Renderer::IncFrame();
        D3D12Test::FlushQueues();
        const std::vector<D3D12Test::DrawLogEntry> log = D3D12Test::TakeDrawLog();
        started.Stop();
        std::vector<uint32_t> texels(kSide * kSide, kClear);
        for (const D3D12Test::DrawLogEntry& entry : log)
            if (entry.targetCount == 1)
            {
                EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[0], 0, texels.data(), texels.size() * 4));
                break;
            }
        drawn = log.size();
        return texels;
    }

    uint16_t colour = 0, depth = 0, viewConstants = 0;
    CommandStream* clears = nullptr;
    size_t drawn = 0;
};

// Within two steps per channel of (r, g, b) and opaque.
bool Near(uint32_t texel, const uint8_t rgb[3])
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int((texel >> (8 * c)) & 0xFF) - int(rgb[c])) > 2)
            return false;
    return (texel >> 24) == 0xFF;
}

TEST_F(VFXParticlePictureTest, CameraViewParticlesRasteriseInTheirColourWhereTheViewBlockPlacesThem)
{
    // A burst of opaque particles standing at the origin, one colour over their long life.
    const char* emitter = R"({"burst": 8, "renderType": 1, "extents": [8, 8, 0, 0], "colour": [1, 1, 1, 1],)"
                          R"( "parameter0": [1, 0.5, 0.25, 1], "parameter1": [1, 0.5, 0.25, 1],)"
                          R"( "parameter2": [1, 0.5, 0.25, 1], "parameter3": [1, 0.5, 0.25, 1],)"
                          R"( "floats": {"108": 100}})";
    ASSERT_TRUE(Use(std::string(R"({"chunks": [{"type": 0, "name": "E", "emitter": )") + emitter + "}]}"));
    const uint8_t particle[3] = {0xFF, 0x80, 0x40};
    struct Case
    {
        const char* name;
        bool viewBlock;
        float shift; // of a second map copy, in clip x (0: one copy)
    };
    for (const Case& c : {Case{"with the frame's view block", true, 0.0f}, Case{"without a view block", false, 0.0f},
                          Case{"two map copies, the second one's view moved right", true, 0.5f}})
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> texels = Draw(c.viewBlock ? viewConstants : 0, c.shift);
        EXPECT_GT(drawn, 0u) << "the particles' draws reach the device";
        uint32_t coloured = 0, elsewhere = 0;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
            {
                const uint32_t texel = texels[y * kSide + x];
                if (Near(texel, particle))
                    ++coloured;
                else if (texel != kClear)
                    ++elsewhere;
            }
        EXPECT_EQ(elsewhere, 0u) << "only the particles' colour over the clear colour";
        if (!c.viewBlock)
        {
            EXPECT_EQ(coloured, 0u) << "a draw without its view block draws nothing";
            continue;
        }
        // At the origin, the frame's centre; not at its corners.
        EXPECT_TRUE(Near(texels[(kSide / 2) * kSide + kSide / 2], particle))
            << std::hex << texels[(kSide / 2) * kSide + kSide / 2];
        EXPECT_EQ(texels[0], kClear);
        EXPECT_EQ(texels[kSide * kSide - 1], kClear);
        EXPECT_GT(coloured, 4u);
        // Each copy where its own view places it: the second one a quarter of the target right,
        // past the first one's right edge.
        const uint32_t right = (kSide / 2) * kSide + kSide / 2 + kSide * 3 / 8;
        if (c.shift != 0.0f)
            EXPECT_TRUE(Near(texels[right], particle)) << std::hex << texels[right];
        else
            EXPECT_EQ(texels[right], kClear);
    }
}

// The camera view's particles test the frame's depth without writing it: what stands nearer
// (a ridge between the camera and the burst) hides them, open ground behind them does not.
TEST_F(VFXParticlePictureTest, CameraViewParticlesAreHiddenByWhatStandsNearerAndShownBeforeWhatLiesBehind)
{
    const char* emitter = R"({"burst": 8, "renderType": 1, "extents": [8, 8, 0, 0], "colour": [1, 1, 1, 1],)"
                          R"( "parameter0": [1, 0.5, 0.25, 1], "parameter1": [1, 0.5, 0.25, 1],)"
                          R"( "parameter2": [1, 0.5, 0.25, 1], "parameter3": [1, 0.5, 0.25, 1],)"
                          R"( "floats": {"108": 100}})";
    ASSERT_TRUE(Use(std::string(R"({"chunks": [{"type": 0, "name": "E", "emitter": )") + emitter + "}]}"));
    const uint8_t particle[3] = {0xFF, 0x80, 0x40};
    struct Case
    {
        const char* what;
        float depth;
        bool shown;
    };
    for (const Case& c : {Case{"a ridge nearer than the burst", 0.0f, false}, Case{"ground behind it", 1.0f, true}})
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> texels = Draw(viewConstants, 0.0f, c.depth);
        EXPECT_GT(drawn, 0u) << "the particles' draws reach the device";
        const uint32_t centre = texels[(kSide / 2) * kSide + kSide / 2];
        EXPECT_EQ(Near(centre, particle), c.shown) << std::hex << centre;
        if (!c.shown)
        {
            EXPECT_EQ(centre, kClear) << std::hex << centre;
        }
    }
}
} // namespace VFXShaderVariantTests
