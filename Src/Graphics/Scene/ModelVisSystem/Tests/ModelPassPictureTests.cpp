// The model passes through the compiled shader package on the software device: a coloured
// model of one triangle drawn by the visual pass, placed by its instance's matrix and seen
// through the view's constants, read back from the pass's target.
#include "ModelVisTestSupport.h"

#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"

#include "D3D12/D3D12Test.h"

#include <cstring>
#include <vector>

namespace ModelPassPictureTests
{
using namespace ModelVisTesting;

constexpr uint32_t kSide = 16;
constexpr uint32_t kColouredFormat = 6; // VF_Coloured
// The package a plain rigid model's material draws its main passes with, and its opaque method.
constexpr uint16_t kModelPackage = 51;
constexpr uint16_t kOpaqueMethod = 0;
constexpr uint32_t kClear = 0xFF000000u;

struct ColouredVertex
{
    float position[3];
    float normal[3];
    uint32_t colour0;
    uint32_t colour1;
    float uv[2];
};
static_assert(sizeof(ColouredVertex) == 40, "the coloured vertex format's stride");

// Placed by the instance id: id 1 at the origin, id 2 at world (1, 0), id 3 mirrored in x at
// the origin (drawn by the mirrored row of the pass).
void PlaceById(uint32_t, ModelVis&, uint32_t id, uint32_t, float world[16])
{
    world[12] = id == 2 ? 1.0f : 0.0f;
    world[0] = id == 3 ? -1.0f : 1.0f;
}

class ModelPassPictureTest : public ModelVisTest
{
protected:
    void SetUp() override
    {
        ModelVisTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        Graphics::RenderTextureDesc colourDesc;
        colourDesc.width = colourDesc.height = kSide;
        colour = Graphics::Renderer::CreateRenderTexture(colourDesc, "Models", 0);
        Graphics::DepthTargetDesc depthDesc;
        depthDesc.width = depthDesc.height = kSide;
        depth = Graphics::Renderer::CreateDepthTarget(depthDesc, 0);
        Graphics::CommandStreamDesc clearDesc = {};
        clearDesc.commandSets = 4;
        clears = Graphics::CommandStream::Create(clearDesc, 0);
        ASSERT_TRUE(colour != 0 && depth != 0 && clears != nullptr);

        // A triangle round the model's origin, reddish, its uv at the white texture's corner.
        const uint32_t rgba = 0xFF2040E0u; // r 0xE0, g 0x40, b 0x20
        const ColouredVertex vertices[3] = {{{-0.5f, -0.5f, 0.0f}, {0, 0, 1}, rgba, rgba, {0, 0}},
                                            {{0.5f, -0.5f, 0.0f}, {0, 0, 1}, rgba, rgba, {0, 0}},
                                            {{0.0f, 0.5f, 0.0f}, {0, 0, 1}, rgba, rgba, {0, 0}}};
        const uint16_t indices[3] = {0, 1, 2};
        vertexBuffer = Graphics::Renderer::CreateVertexBuffer(0, kColouredFormat, 3, vertices, 0, 0);
        indexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, 3, indices, 0, 0);
        ASSERT_TRUE(vertexBuffer != 0 && indexBuffer != 0);
        Graphics::DrawState state{};
        state.shaderPackage = kModelPackage;
        state.primitiveCount = 1;
        state.indexBuffer = indexBuffer;
        state.vertexBuffer = vertexBuffer;
        state.textureCount = 1;
        state.textures[0] = kWhiteTexture;
        stateBlock = Graphics::Renderer::CreateStateBlock(state);
        // As the model compiler makes it for a package of no mutable sets: no constant set.
        instance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kModelPackage);
        viewConstants = Graphics::Renderer::CreateConstantSet(3, 256);
        ASSERT_TRUE(stateBlock != 0 && instance != 0 && viewConstants != 0);

        templates[0] = {stateBlock, instance, 0, 1, kOpaqueMethod, 0};
        submesh = {~0u, 0, 0, 1, 0, 0, 0, 0, 3, 0};
        model.templates = templates;
        model.templateCount = 1;
        model.submeshes = &submesh;
        model.submeshCount = 1;
        binding = {&model, nullptr, 0};
        definition = ModelVisDefinition::Default();
        definition.transform = &PlaceById;
        definition.drawSetups.fill(&ModelVisDrawSetup::WriteObjectToWorld);
    }
    void TearDown() override
    {
        system.Reset();
        Graphics::SubmissionList::EndFrame();
        if (clears)
            Graphics::CommandStream::Destroy(clears);
        Graphics::Renderer::ReleaseShaderPackageInstance(instance);
        Graphics::Renderer::ReleaseConstantSet(viewConstants);
        Graphics::Renderer::ReleaseStateBlock(stateBlock);
        Graphics::Renderer::ReleaseVertexBuffer(vertexBuffer);
        Graphics::Renderer::ReleaseIndexBuffer(indexBuffer);
        Graphics::Renderer::ReleaseTexture(colour);
        ModelVisTest::TearDown();
    }

    // The view: world (x, y) to clip at half scale; the sun's colour and exposure at 144.
    void WriteView(const float light[4])
    {
        uint8_t* bytes = Graphics::Renderer::MapBuffer(viewConstants);
        ASSERT_NE(bytes, nullptr);
        const float viewProjection[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(bytes, viewProjection, sizeof(viewProjection));
        std::memcpy(bytes + 144, light, 4 * sizeof(float));
    }

    // One vis of the given instance ids drawn by the visual pass; the target's texels.
    std::vector<uint32_t> Draw(std::initializer_list<uint32_t> ids)
    {
        static constexpr float kBlack[4] = {0, 0, 0, 1};
        VisHandle* vis = Make(&definition);
        for (uint32_t id : ids)
            AddRoots(vis, {ModelVisInstanceInput{&model, &binding, id, ~0u, 0, 0}});
        D3D12Test::TakeDrawLog();
        clears->Submit(clears->ClearRT(colour, kBlack));
        clears->Submit(clears->ClearDS(depth, 1.0f, 0));
        Frame();
        system.RenderVisual(0, {colour, depth}, 1, &viewConstants, nullptr, 0);
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        lastLog = D3D12Test::TakeDrawLog();
        system.DestroyVis(0, vis, VIS_SOURCE_LOCATION);
        system.UpdateVises();
        std::vector<uint32_t> texels(kSide * kSide, 0);
        ID3D12Resource* target = TargetResource();
        if (target)
        {
            EXPECT_TRUE(D3D12Test::ReadResourceBytes(target, 0, texels.data(), texels.size() * 4));
        }
        return texels;
    }
    // The colour target's device resource, as the last draw into one target names it.
    ID3D12Resource* TargetResource()
    {
        for (const D3D12Test::DrawLogEntry& entry : lastLog)
            if (entry.targetCount == 1)
                return entry.targets[0];
        return nullptr;
    }

    static constexpr uint16_t kWhiteTexture = 4;
    uint16_t colour = 0, depth = 0, viewConstants = 0, instance = 0;
    uint32_t vertexBuffer = 0, indexBuffer = 0, stateBlock = 0;
    Graphics::CommandStream* clears = nullptr;
    ModelDrawTemplate templates[1] = {};
    ModelSubmeshDesc submesh{};
    ModelVisModel model;
    ModelVisBinding binding;
    ModelVisDefinition definition;
    std::vector<D3D12Test::DrawLogEntry> lastLog;
};

// The triangle's rows at the origin: row 7 columns 7-8, row 8 7-8, row 9 6-9 (clip y up is
// the target's top).
bool AtOrigin(uint32_t x, uint32_t y)
{
    return (y == 7 || y == 8) ? (x == 7 || x == 8) : y == 9 && x >= 6 && x <= 9;
}

TEST_F(ModelPassPictureTest, TheVisualPassDrawsTheModelPlacedByItsInstanceAndLitByTheView)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        float light[4];
        uint32_t colour;
        uint32_t shift; // pixels right of the origin's
    };
    const Case cases[] = {
        {"at the origin in full light", 1, {1, 1, 1, 1}, 0xFF2040E0u, 0},
        // World 1 is clip 0.5: four pixels right.
        {"moved by its matrix", 2, {1, 1, 1, 1}, 0xFF2040E0u, 4},
        // 0xE0 x 0.5 = 0x70, 0x40 x 0.5 = 0x20, 0x20 x 0.5 = 0x10.
        {"at half light", 1, {1, 1, 1, 0.5f}, 0xFF102070u, 0},
        {"mirrored", 3, {1, 1, 1, 1}, 0xFF2040E0u, 0},
    };
    system.SetViewConstants(viewConstants);
    for (const Case& c : cases)
    {
        WriteView(c.light);
        const std::vector<uint32_t> texels = Draw({c.id});
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
            {
                const bool inside = x >= c.shift && AtOrigin(x - c.shift, y);
                ASSERT_EQ(texels[y * kSide + x], inside ? c.colour : kClear) << c.name << " at " << x << ", " << y;
            }
    }
}

TEST_F(ModelPassPictureTest, WithoutTheViewsConstantsTheDrawsDrawNothing)
{
    const float light[4] = {1, 1, 1, 1};
    WriteView(light);
    const std::vector<uint32_t> texels = Draw({1});
    for (uint32_t texel : texels)
        ASSERT_EQ(texel, kClear) << "a compiled model's instance holds no view block";
    EXPECT_EQ(system.GetViewSets().GetMadeCount(), 0u);
}

// The view sets: one instance made per model instance and reused, an instance of two sets kept,
// a changed view or a reset releasing what was made.
TEST_F(ModelPassPictureTest, ViewSetsMakeOneInstancePerModelInstanceAndKeepFullOnes)
{
    ModelVisViewSets sets;
    EXPECT_EQ(sets.InstanceFor(instance), instance) << "no view given";
    sets.SetViewConstants(viewConstants);
    const uint16_t made = sets.InstanceFor(instance);
    EXPECT_NE(made, instance);
    EXPECT_EQ(sets.InstanceFor(instance), made);
    EXPECT_EQ(sets.GetMadeCount(), 1u);
    uint32_t package = 0, count = 0;
    uint16_t handles[4] = {};
    ASSERT_TRUE(Graphics::Renderer::GetShaderPackageInstanceInfo(made, package, handles, count));
    EXPECT_EQ(package, kModelPackage);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(handles[1], viewConstants);

    const uint16_t material[2] = {Graphics::Renderer::CreateConstantSet(2, 64),
                                  Graphics::Renderer::CreateConstantSet(2, 64)};
    const uint16_t full = Graphics::Renderer::CreateShaderPackageInstance(material, 2, kModelPackage);
    ASSERT_NE(full, 0);
    EXPECT_EQ(sets.InstanceFor(full), full) << "its second set is the material's";
    EXPECT_EQ(sets.InstanceFor(0), 0);
    Graphics::Renderer::ReleaseShaderPackageInstance(full);

    sets.SetViewConstants(0);
    EXPECT_EQ(sets.GetMadeCount(), 0u);
    EXPECT_EQ(sets.InstanceFor(instance), instance);
}
} // namespace ModelPassPictureTests
