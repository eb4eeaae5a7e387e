/*
 * Builds one-slot frames and compares the draw records and light vectors with values worked out
 * from the test model. TestDefinition plugs in a view mask, a transform that derives the position
 * from the instance id, and a draw setup that notes the light vector it is given. The mask and the
 * noted vectors are file statics, so the vectors must be cleared between builds that are checked
 * apart.
 */
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"

namespace ModelVisUpdateJobTests
{
using namespace ModelVisTesting;

uint32_t s_viewMask = 0;
uint32_t ViewMaskOf(const ModelVis&, const RenderView&)
{
    return s_viewMask;
}
// Instance 2 stands mirrored.
void MirrorTwo(uint32_t, ModelVis&, uint32_t id, uint32_t, float matrix[16])
{
    if (id == 2)
        matrix[0] = -1.0f;
    // Instance 4 lands at x 4 and z 40, so a noted vector shows which instance it came from.
    matrix[12] = static_cast<float>(id);
    matrix[14] = 10.0f * static_cast<float>(id);
}
std::vector<std::vector<float>> s_lights;
void NoteLight(const ModelVisDrawContext& context)
{
    s_lights.push_back(std::vector<float>(context.lightVector, context.lightVector + 4));
    if (DrawList* list = context.sort->GetThreadList(context.worker).tail)
        list->AllocateConstantData(16);
}

// Definitions share s_viewMask, so the latest call also decides the mask of those made earlier.
ModelVisDefinition TestDefinition(uint32_t viewMask)
{
    s_viewMask = viewMask;
    s_lights.clear();
    ModelVisDefinition definition = ModelVisDefinition::Default();
    definition.viewMask = &ViewMaskOf;
    definition.transform = &MirrorTwo;
    definition.drawSetups.fill(&NoteLight);
    return definition;
}

TEST_F(ModelVisTest, AHiddenVisStillRegroupsAndRebuilds)
{
    const ModelVisDefinition definition = TestDefinition(0);
    VisHandle* vis = Make(&definition);
    AddRoots(vis, {Root(one, 1)});
    Frame(3.0);
    const ModelVis& model = Vis(vis);
    EXPECT_EQ(model.state, 0u);
    EXPECT_EQ(model.groups.size(), 1u);
    // Four templates give three records, since the one with key 0 gives none. The translucent
    // submesh is counted although the instance is opaque; opacity matters only when items are
    // drawn.
    EXPECT_EQ(model.draws.size(), 3u);
    EXPECT_DOUBLE_EQ(model.lastTime, 3.0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(s_lights.empty()) << "no draw setup, no pose";
}

TEST_F(ModelVisTest, DrawItemsOfTheRecords)
{
    const ModelVisDefinition definition = TestDefinition(0x11);
    VisHandle* vis = Make(&definition);
    // 1 opaque, 2 mirrored, 3 translucent.
    AddRoots(vis, {Root(one, 1, 0x1), Root(one, 2, 0x1), Root(one, 3, 0x7)});
    system.SetInstanceOpacity(0, vis, 3, 0.5f, VIS_SOURCE_LOCATION);
    Frame();
    struct Item
    {
        uint32_t key, passes, view;
        uint16_t first, second;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    for (const DrawRecord& draw : Draws())
        items.push_back({draw.state, draw.maskA, draw.maskB, draw.method, draw.shaderSet});
    // Submesh 0's second template has draw key 0; instance 3 draws only the records whose
    // opacity modes include 2 (submeshes 1 and 2).
    const std::vector<Item> expected = {
        {11, 3, 0x11, 5, 1}, {11, 1536, 0x11, 5, 1}, {12, 16, 0x11, 6, 2}, {13, 4, 0x11, 7, 3}};
    // Instance 2 is mirrored, which turns pass flags 3 into 3 << 9 = 1536.
    EXPECT_EQ(items, expected);
    ASSERT_EQ(s_lights.size(), 4u);
    EXPECT_EQ(s_lights[0], (std::vector<float>{0, 0, 0, 10})) << "no grid: (0, 0, 0, z)";
    EXPECT_EQ(s_lights[3], (std::vector<float>{0, 0, 0, 30}));
    EXPECT_NE(Draws()[0].constants, nullptr) << "the setup's constants";
}

TEST_F(ModelVisTest, LightVectorsFromTheGridAndPastTheEnd)
{
    struct Grid
    {
        static void Sample(void*, const float position[3], float colour[3])
        {
            colour[0] = position[0];
            colour[1] = 0.5f;
            colour[2] = 0.25f;
        }
    };
    const ModelVisLightingGrid grid = {nullptr, &Grid::Sample};
    const ModelVisSystemDesc desc = SmallDesc(1);
    // The fixture started the system without a grid, so it is initialised again with one.
    ASSERT_TRUE(system.Init(nullptr, &grid, &desc));
    const ModelVisDefinition definition = TestDefinition(1);
    VisHandle* vis = Make(&definition);
    AddRoots(vis, {Root(one, 4, 0x1)});
    Frame();
    ASSERT_EQ(s_lights.size(), 1u);
    // Sample received the instance's position: x 4 returns as the first colour, and z 40 is the
    // fourth value.
    EXPECT_EQ(s_lights[0], (std::vector<float>{4, 0.5f, 0.25f, 40}));

    // A model without bones has no light vectors: its index is past the last one.
    TestModel boneless;
    boneless.model.boneCount = 0;
    s_lights.clear();
    VisHandle* flat = Make(&definition);
    AddRoots(flat, {Root(boneless, 1, 0x1)});
    // Otherwise the first vis would draw again and add a second vector.
    system.DestroyVis(0, vis, VIS_SOURCE_LOCATION);
    Frame();
    ASSERT_EQ(s_lights.size(), 1u);
    // Neither the grid's colour nor the depth of 10 appears, only the fallback (0, 0, 0, 1).
    EXPECT_EQ(s_lights[0], (std::vector<float>{0, 0, 0, 1}));
}
} // namespace ModelVisUpdateJobTests
