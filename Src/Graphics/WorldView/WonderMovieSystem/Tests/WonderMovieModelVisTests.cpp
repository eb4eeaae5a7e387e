// The sequence over the model visibility system itself: the wonder's vis record and instance
// placement, submesh visibility as each instance's mesh mask, fades as opacity, the tint in the
// record and the instance parameter as instance data.
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieModelVis.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace WonderMovieTest
{
namespace
{
using namespace Graphics;

// Three opaque submeshes, mesh bits 1, 2 and 4.
struct DrawModel
{
    ModelDrawTemplate templates[1] = {{11, 1, 0, 3, 5, 0}};
    ModelSubmeshDesc submeshes[3] = {
        {0x1, 0, 0, 1, 0, 0, 100, 0, 1, 0}, {0x2, 0, 0, 1, 0, 0, 100, 0, 1, 0}, {0x4, 0, 0, 1, 0, 0, 100, 0, 1, 0}};
    ModelVisModel model;
    ModelVisBinding binding;
    DrawModel()
    {
        model.submeshes = submeshes;
        model.submeshCount = 3;
        model.templates = templates;
        model.templateCount = 1;
        model.boneCount = 1;
        binding = {&model, nullptr, 0};
    }
};

class WonderMovieModelVisTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        const ModelVisSystemDesc desc{{64, 64, 4096, 1, 1, 0, 16384, 64}};
        ASSERT_TRUE(system.Init(nullptr, nullptr, &desc));
        // Base's two submeshes are bits 1 and 2, Tower's bit 4; Plain draws nothing of its own.
        WonderMovieModel& model = wonder.asset.models[0];
        model.drawModel = &draw.model;
        model.drawBinding = &draw.binding;
        model.meshes[0].submeshes[0].meshMask = 0x1;
        model.meshes[0].submeshes[1].meshMask = 0x2;
        model.meshes[1].submeshes[0].meshMask = 0x4;
        wonder.asset.describeAttachment = [](const void*) {
            static DrawModel statue;
            WonderMovieAttachmentAsset own;
            own.drawable = true;
            own.drawModel = &statue.model;
            own.drawBinding = &statue.binding;
            return own;
        };
    }
    void TearDown() override
    {
        movie.Reset(0);
        system.Reset();
        Platform::JobManager::Shutdown();
        WorldViewRendererTest::TearDown();
    }
    const ModelVis* Vis() const { return ModelVisSystem::FindVis(reinterpret_cast<VisHandle*>(movie.GetModelVis())); }
    // The fixture wonder's vis, tinted, with its two instances (x 40 and 44) applied.
    void BuildVis()
    {
        WonderMovieSystems systems = services.All();
        systems.vis = &port;
        systems.fog = nullptr;
        movie.Init(0, &wonder.asset, 1, Placement(), systems, StatueAttachment());
        movie.SetTint(0, 0.5f, 0.25f, 1.0f);
        system.UpdateVises();
    }
    const ModelVisInstance* Instance(uint32_t id) const { return Vis() ? Vis()->FindInstance(id) : nullptr; }

    ModelVisSystem system;
    Systems services; // decals and terrain recorded; the vis is the real one
    WonderMovieModelVis port{system};
    DrawModel draw;
    FixtureWonder wonder;
    WonderMovie movie;
};

TEST_F(WonderMovieModelVisTest, SequenceDrivesTheWondersVis)
{
    Systems services; // decals and terrain recorded; the vis is the real one
    WonderMovieSystems systems = services.All();
    systems.vis = &port;
    systems.fog = nullptr;
    movie.Init(0, &wonder.asset, 1, Placement(), systems, StatueAttachment());
    ASSERT_NE(movie.GetModelVis(), 0u);
    movie.SetTint(0, 0.5f, 0.25f, 1.0f);
    movie.SetInstanceParam(0, false);
    movie.SetProgress(60); // B0 and B1 show, T0 not yet
    movie.SetDisplayMode(kShowModel, 0.0f, 0.0f);
    movie.Update(0, 0.1f, 0.0f, false);
    system.UpdateVises();

    ASSERT_NE(Vis(), nullptr);
    const auto* record = static_cast<const WonderMovieVisRecord*>(Vis()->record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->instanceCount, 2u);
    EXPECT_EQ(record->tint[1], 0.25f);
    EXPECT_NEAR(record->boundingRadius, 50.0f, 1e-3);
    const ModelVisInstance* wonderModel = Instance(0);
    const ModelVisInstance* statue = Instance(1);
    ASSERT_NE(wonderModel, nullptr);
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(wonderModel->meshMask & 0x7u, 0x3u) << "Base shows, Tower not yet";
    EXPECT_EQ(wonderModel->opacity, 1.0f) << "faded in at once";
    EXPECT_EQ(wonderModel->state, uint32_t(kConstruction));
    float pair[2];
    std::memcpy(pair, wonderModel->userData, sizeof(pair));
    EXPECT_EQ(pair[0], 3.0f);
    EXPECT_EQ(pair[1], 3.0f);

    float world[16];
    PlaceWonderInstance(0, const_cast<ModelVis&>(*Vis()), 1, 0, world);
    EXPECT_EQ(world[12], 44.0f);
    EXPECT_EQ(world[14], 5.0f) << "the statue stands 2 above the terrain";

    movie.SetProgress(100);
    movie.Update(0, 0.1f, 0.0f, false);
    system.UpdateVises();
    EXPECT_EQ(Instance(0)->meshMask & 0x7u, 0x7u);

    // Each draw's record: the instance's matrix, the tint, its id, its data and opacity.
    RenderView view;
    system.BuildCommandStreams(0, 1.0, view, 0);
    system.GetSort()->Wait();
    uint32_t records = 0;
    for (const DrawList* list = system.GetSort()->GetSlot(0).head; list; list = list->m_next)
        for (uint32_t i = 0; i < list->GetDrawCount(); ++i)
        {
            const DrawRecord& drawn = list->GetDraws()[i];
            ASSERT_NE(drawn.constants, nullptr);
            float values[23];
            std::memcpy(values, drawn.constants, sizeof(values));
            uint32_t id;
            std::memcpy(&id, drawn.constants + 76, 4);
            EXPECT_EQ(values[16], 0.5f);
            EXPECT_EQ(values[17], 0.25f);
            EXPECT_EQ(values[20], 3.0f) << "the instance parameter pair";
            EXPECT_EQ(values[22], 1.0f) << "opacity";
            EXPECT_EQ(values[12], id == 0 ? 40.0f : 44.0f) << "placed by its own record";
            ++records;
        }
    EXPECT_GE(records, 3u) << "the wonder's three submeshes at least";
    SubmissionList::EndFrame();
    movie.SetDisplayMode(kShowNothing, 0.0f, 0.0f);
    movie.Update(0, 0.1f, 0.0f, false);
    system.UpdateVises();
    EXPECT_EQ(Instance(0)->opacity, 0.0f);
    EXPECT_EQ(Instance(0)->meshMask & 0x7u, 0u) << "faded out: everything hidden";
    EXPECT_EQ(Instance(1)->meshMask, 0u);

    EXPECT_EQ(system.GetVisCount(), 1u);
    const WonderVisId id = movie.GetModelVis();
    movie.Reset(0);
    EXPECT_EQ(movie.GetModelVis(), 0u);
    EXPECT_NE(ModelVisSystem::FindVis(reinterpret_cast<VisHandle*>(id)), nullptr) << "until the messages apply";
    for (int frame = 0; frame < 3; ++frame)
        system.UpdateVises();
    EXPECT_EQ(system.GetVisCount(), 0u) << "the reset destroyed the vis";
}
// Each pass kind's writer: its size, the pass's constants where the kind puts them (cut at its
// room), the vis's tint, the draw's id, light vector and instance data where the kind has them,
// zeros elsewhere; every other kind the object-to-world record the device places by.
TEST_F(WonderMovieModelVisTest, EachPassKindWritesItsRecordBytes)
{
    BuildVis();
    ASSERT_NE(Vis(), nullptr);
    std::vector<uint8_t> constants(3000);
    for (size_t i = 0; i < constants.size(); ++i)
        constants[i] = uint8_t(i * 7 + 1);
    const uint8_t userData[8] = {9, 10, 11, 12, 13, 14, 15, 16};
    float world[16];
    for (int i = 0; i < 16; ++i)
        world[i] = float(i) + 0.5f;
    ModelVisDrawContext context{};
    context.constantSource = constants.data();
    context.instanceId = 7;
    context.opacity = 0.75f;
    context.vis = const_cast<ModelVis*>(Vis());
    const float light[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    std::memcpy(context.lightVector, light, sizeof(light));
    context.userData = userData;
    context.worldMatrix = world;
    struct Row
    {
        const char* name;
        uint32_t kind;
        uint32_t bytes;
        uint32_t constantsAt;
        uint32_t constantRoom;
        int32_t ownAt; // -1: no values of the vis
    };
    const Row rows[] = {
        {"fixed", 9, 96, 0, 48, 48},
        {"small", 31, 64, 0, 64, -1},
        {"large", 30, 2048, 0, 2048, -1},
        {"variable", 8, 2928, 48, 2880, 0},
    };
    for (const uint32_t available : {3000u, 20u})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(available) + " bytes of constants");
            context.constantBytes = available;
            ASSERT_EQ(WonderDrawRecordBytes(row.kind), row.bytes);
            std::vector<uint8_t> out(row.bytes, 0xEE);
            FillWonderDrawRecord(row.kind, context, out.data());
            std::vector<uint8_t> expected(row.bytes, 0);
            std::memcpy(expected.data() + row.constantsAt, constants.data(), std::min(available, row.constantRoom));
            if (row.ownAt >= 0)
            {
                const float tint[3] = {0.5f, 0.25f, 1.0f};
                std::memcpy(expected.data() + row.ownAt, tint, 12);
                std::memcpy(expected.data() + row.ownAt + 12, &context.instanceId, 4);
                std::memcpy(expected.data() + row.ownAt + 16, light, 16);
                std::memcpy(expected.data() + row.ownAt + 32, userData, 8);
            }
            EXPECT_EQ(out, expected);
        }
    // The draws of our packages (kind 0): matrix, tint, id, data, opacity.
    std::vector<uint8_t> out(WonderDrawRecordBytes(0), 0xEE);
    ASSERT_EQ(out.size(), kWonderDrawRecordBytes);
    FillWonderDrawRecord(0, context, out.data());
    float values[24];
    std::memcpy(values, out.data(), sizeof(values));
    EXPECT_EQ(0, std::memcmp(out.data(), world, 64));
    EXPECT_EQ(values[16], 0.5f);
    EXPECT_EQ(values[18], 1.0f);
    EXPECT_EQ(0, std::memcmp(out.data() + 76, &context.instanceId, 4));
    EXPECT_EQ(0, std::memcmp(out.data() + 80, userData, 8));
    EXPECT_EQ(values[22], 0.75f);
    EXPECT_EQ(values[23], 0.0f);
    // The vis's definition takes these writers for their kinds.
    const ModelVisDefinition& definition = WonderMovieVisDefinition();
    EXPECT_NE(definition.drawSetups[9], definition.drawSetups[0]);
    EXPECT_NE(definition.drawSetups[8], definition.drawSetups[9]);
    EXPECT_EQ(definition.drawSetups[1], definition.drawSetups[0]);
    EXPECT_EQ(definition.viewMask, &WonderMovieViewMask);
}

// The culling hook: a view sees the wonder when the sphere of the vis's bounding radius round
// any instance's position reaches into it.
TEST_F(WonderMovieModelVisTest, TheViewMaskTestsEachInstanceWithTheBoundingRadius)
{
    BuildVis();
    ASSERT_NE(Vis(), nullptr);
    const auto* record = static_cast<const WonderMovieVisRecord*>(Vis()->record);
    ASSERT_EQ(record->instanceCount, 2u);
    const float radius = record->boundingRadius;
    ASSERT_GT(radius, 1.0f);
    const RenderView view{};
    EXPECT_EQ(WonderMovieViewMask(*Vis(), view), ~0u) << "without volumes every view";
    // Planes x > -d: the instances stand at x 40 and 44.
    const float far[4] = {
        -44.0f - radius - 1.0f, // both spheres wholly behind
        -44.0f - radius + 1.0f, // only the statue's reaches in
        -40.0f - radius + 1.0f, // both
        -44.0f - radius * 0.5f, // both: the radius, not the centre, decides
    };
    CullingVolumeSet volumes;
    volumes.Reset();
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        const ZhqPlane plane{1.0f, 0.0f, 0.0f, far[slot]};
        volumes.SetPlanes(slot, &plane, 1);
    }
    SetWonderMovieCullingVolumes(&volumes);
    EXPECT_EQ(WonderMovieViewMask(*Vis(), view), 0b1110u);
    SetWonderMovieCullingVolumes(nullptr);
}

// The per-instance transform hook: an overridden instance takes its own transform whole; one that
// follows the ground stands at its stored terrain height plus its height above, whatever height
// its rows hold; heights that are not numbers fall back; an id the record lacks is the identity.
TEST_F(WonderMovieModelVisTest, TheTransformHookPlacesOverriddenInstancesByTheirOwnTransform)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        bool overridden;
        float rowHeight, terrainHeight, heightAbove;
        float placedHeight;
    } rows[] = {
        {"follows the ground: the stored heights", false, 9.0f, 3.0f, 2.0f, 5.0f},
        {"overridden: its own height", true, 9.0f, 3.0f, 2.0f, 9.0f},
        {"follows the ground without stored heights: its own", false, 9.0f, nan, 2.0f, 9.0f},
        {"overridden without a height of its own: the terrain's", true, nan, 3.0f, 2.0f, 3.0f},
    };
    std::vector<WonderMovieInstanceRecord> records(std::size(rows));
    for (size_t i = 0; i < records.size(); ++i)
    {
        WonderMovieInstanceRecord& record = records[i];
        std::memset(&record, 0, sizeof(record));
        // A quarter turn about the vertical, at (10 i, 7).
        record.transform[0][1] = 1.0f;
        record.transform[1][0] = -1.0f;
        record.transform[2][2] = 1.0f;
        record.transform[3][0] = 10.0f * float(i);
        record.transform[3][1] = 7.0f;
        record.transform[3][2] = rows[i].rowHeight;
        record.terrainHeight = rows[i].terrainHeight;
        record.heightAbove = rows[i].heightAbove;
        record.visible = 1;
        record.overridden = rows[i].overridden ? 1 : 0;
    }
    WonderMovieVisCreate create;
    create.records = records.data();
    create.count = uint32_t(records.size());
    const WonderVisId id = port.CreateModelVis(0, create);
    ASSERT_NE(id, 0u);
    system.UpdateVises();
    auto* vis = const_cast<ModelVis*>(ModelVisSystem::FindVis(reinterpret_cast<VisHandle*>(id)));
    ASSERT_NE(vis, nullptr);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        float world[16];
        std::fill(std::begin(world), std::end(world), -5.0f);
        PlaceWonderInstance(0, *vis, uint32_t(i), 0, world);
        const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10.0f * float(i), 7, rows[i].placedHeight, 1};
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(world[k], expected[k]) << "element " << k;
    }
    float world[16];
    PlaceWonderInstance(0, *vis, uint32_t(std::size(rows)), 0, world);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(world[k], k % 5 == 0 ? 1.0f : 0.0f) << "an id past the records: element " << k;
    port.DestroyModelVis(0, id);
}
} // namespace
} // namespace WonderMovieTest
