// The sequence over the model visibility system itself: the wonder's vis record and instance
// placement, submesh visibility as each instance's mesh mask, fades as opacity, the tint in the
// record and the instance parameter as instance data.
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieModelVis.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <cstring>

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
        system.Reset();
        Platform::JobManager::Shutdown();
        WorldViewRendererTest::TearDown();
    }
    const ModelVis* Vis() const { return ModelVisSystem::FindVis(reinterpret_cast<VisHandle*>(movie.GetModelVis())); }
    const ModelVisInstance* Instance(uint32_t id) const { return Vis() ? Vis()->FindInstance(id) : nullptr; }

    ModelVisSystem system;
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
} // namespace
} // namespace WonderMovieTest
