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
    sets.Make(5, nullptr, variant);
    sets.Make(0xFFFFFFFFu, nullptr, variant);
    EXPECT_EQ(variant.wordB, 0u);
    EXPECT_EQ(sets.Count(), 0u);


    // A glow variant takes the block's first value; one without a block writes nothing.
    const uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    sets.Make(Particle::kShaderGlow, block, variant);
    sets.Make(Particle::kShaderBrightness, nullptr, variant);
    EXPECT_EQ(sets.Count(), 2u);
    EXPECT_NE(variant.wordB, 0u);
    // The factory outside a start fills nothing.
    Particle::ParticleShaderVariant outside;
    VFXShaderVariantSets::Factory(Particle::kShaderDefault, nullptr, outside);
    EXPECT_EQ(outside.wordB, 0u);
    sets.Release();
    EXPECT_EQ(sets.Count(), 0u);
}

// Looking down on the origin from 100 units up, one map copy.
RenderView DownView()
{
    RenderView view;
    ZhqMatrixRow::Translation(view.camera, 0.0f, 0.0f, 100.0f);
    ZhqMatrixRow::Translation(view.view, 0.0f, 0.0f, -100.0f);
    ZhqMatrixRow scale = ZhqMatrixRow::Identity();
    scale.mRow0.x = 0.01f;
    scale.mRow1.y = 0.01f;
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
    Particle::ParticleSystem particles;
    ParticleSystemEffects start(particles);
    VisualEffectSystem effects;
    VFXRender render(effects);
    start.SetStartSource(nullptr, &Definitions);
    start.SetRender(&render);
    effects.SetParticles(&start);
    render.SetParticleSystem(&particles);
    effects.Configure(VFXSettingsForDetailLevel(0));
    ASSERT_TRUE(render.ParticlesReady());

    Particle::ParticleEffectParams params;
    params.assetKey = kKey;
    const float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(params.matrix, place, sizeof place);
    params.scale = 1.0f;
    int32_t index = -1;
    particles.CreateEffect(params, index);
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
    effects.Release();
    effects.SetParticles(nullptr);
}
} // namespace VFXShaderVariantTests
