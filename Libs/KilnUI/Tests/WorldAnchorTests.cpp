// World anchors: projection into the visible copies of the wrapping map, constraint boxes,
// culling, the global hide switch and perspective drawing of the subtree.
#include "Events/Core/EventTemplate.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/WorldViewState.h"
#include "RenderTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace WorldAnchorTests
{
// The UI area is 1280 x 720 and the projection the identity: world (x, y) lands at
// ((x + 1) * 640, (0.5 - y / 2) * 720) on a copy whose view translates by its offset.
class WorldAnchorTest : public KilnUITest::RenderFixture
{
protected:
    void TearDown() override
    {
        KilnUI::GetWorldViewState().Clear();
        RenderFixture::TearDown();
    }
    static void PublishCopies(const std::vector<ZhqVector3>& offsets)
    {
        std::vector<ZhqMatrixRow> views(offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i)
            ZhqMatrixRow::Translation(views[i], offsets[i]);
        KilnUI::GetWorldViewState().Publish(uint32_t(offsets.size()), offsets.data(), views.data(),
                                            ZhqMatrixRow::Identity());
    }
    KilnUI::WorldAnchorControl* BuildAnchor(const std::string& attributes)
    {
        return dynamic_cast<KilnUI::WorldAnchorControl*>(
            Build("<WorldAnchor Size='20,10' " + attributes + "><Image Size='4,4' Texture='A.dds'/></WorldAnchor>"));
    }
    size_t DrawCount(KilnUI::ControlBase* control)
    {
        static const float kOne = 1.0f;
        static const float kZero = 0.0f;
        Graphics::CommandStream* stream = MakeStream();
        control->Render(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
        return Draws(stream).size();
    }
};

TEST_F(WorldAnchorTest, ProjectionCullingAndConstraints)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        std::vector<ZhqVector3> copies;
        ZhqVector3 point;
        std::optional<KilnUI::AABB> box;
        std::optional<KilnUI::AABB> margins;
        bool culled;
        ZhqVector2 offset;
        ZhqVector3 perspective; // Scaling only
    };
    const Case cases[] = {
        {"the right edge counts", "", {{0, 0, 0}}, {1.015625f, 0, 0}, {}, {}, false, {1290, 360}, {}},
        {"one pixel beyond it", "", {{0, 0, 0}}, {1.015625f + 1.0f / 640.0f, 0, 0}, {}, {}, true, {1291, 360}, {}},
        {"off in copy 0, on in copy 1",
         "",
         {{-100, 0, 0}, {100, 0, 0}},
         {-100, 0.5f, 0},
         {},
         {},
         false,
         {640, 180},
         {}},
        {"copy 1 in perspective",
         "Scaling='true'",
         {{-100, 0, 0}, {100, 0, 0}},
         {-100, 0.5f, 0},
         {},
         {},
         false,
         {0, 0},
         {0, 0.5f, 0}},
        {"the world offset counts", "WorldOffset='0.5,0,0'", {{0, 0, 0}}, {0, 0, 0}, {}, {}, false, {960, 360}, {}},
        {"clamped, never culled",
         "",
         {{0, 0, 0}},
         {5, -5, 0},
         KilnUI::AABB{0, 0, 1280, 720},
         KilnUI::AABB{10, 20, 30, 40},
         false,
         {1250, 680},
         {}},
        {"clamped from the other side",
         "",
         {{0, 0, 0}},
         {-5, 5, 0},
         KilnUI::AABB{0, 0, 1280, 720},
         KilnUI::AABB{10, 20, 30, 40},
         false,
         {10, 20},
         {}},
        {"no copies", "", {}, {0, 0, 0}, {}, {}, true, {0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PublishCopies(c.copies);
        KilnUI::WorldAnchorControl* anchor = BuildAnchor(c.attributes);
        ASSERT_NE(anchor, nullptr);
        if (c.box)
            anchor->SetConstraintBox(*c.box);
        if (c.margins)
            anchor->SetConstraintSize(*c.margins);
        anchor->SetWorldPosition(c.point);
        EXPECT_EQ(anchor->IsCulled(), c.culled);
        EXPECT_EQ(anchor->GetOffset(), c.offset);
        EXPECT_EQ(DrawCount(anchor), c.culled ? 0u : 1u);
        if (anchor->GetFlags() & KilnUI::WorldAnchorControl::kScaling)
        {
            EXPECT_EQ(anchor->GetPerspectivePosition().x, c.perspective.x);
            EXPECT_EQ(anchor->GetPerspectivePosition().y, c.perspective.y);
        }
        else if (!c.culled)
        {
            EXPECT_EQ(anchor->GetDepth(), 1.0f) << "w of the projection";
        }
    }
}

TEST_F(WorldAnchorTest, HideSwitchAndConstraintsWaitForTheFrameUpdate)
{
    PublishCopies({{0, 0, 0}});
    KilnUI::WorldAnchorControl* anchor = BuildAnchor("ConsumeMouse='1' DepthAdjust='0.25' Anchor='R,B'");
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->GetLayoutFlags() & 0x3Fu, 0u) << "placed by projection, anchored top-left";
    EXPECT_EQ(anchor->GetDepthAdjust(), 0.25f);
    EXPECT_EQ(anchor->GetOffset(), ZhqVector2(640, 360));
    m_Manager->SetMousePos(642, 362);
    const KilnUI::InputStruct click = KilnUI::InputStruct::Pointer(13, 642, 362);
    EXPECT_TRUE(anchor->ProcessInput(click, KilnUI::ControlBase::NO_OFFSET));

    // Hidden by the switch: nothing drawn, input passes, the position still follows.
    m_Manager->SetHideWorldAnchors(true);
    anchor->SetWorldPositionVal(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(anchor->GetOffset(), ZhqVector2(960, 360));
    EXPECT_EQ(DrawCount(anchor), 0u);
    m_Manager->SetMousePos(962, 362);
    EXPECT_FALSE(anchor->ProcessInput(KilnUI::InputStruct::Pointer(13, 962, 362), KilnUI::ControlBase::NO_OFFSET));
    m_Manager->SetHideWorldAnchors(false);
    EXPECT_EQ(DrawCount(anchor), 1u);

    // A constraint box moves nothing until the frame globals are published.
    anchor->SetConstraintBox(KilnUI::AABB{0, 0, 100, 100});
    EXPECT_EQ(anchor->GetOffset(), ZhqVector2(960, 360));
    Events::Raise<UIEvent::FrameGlobalsUpdated>();
    EXPECT_EQ(anchor->GetOffset(), ZhqVector2(100, 100));

    // The world view losing its copies culls it at the next frame.
    KilnUI::GetWorldViewState().Clear();
    Events::Raise<UIEvent::FrameGlobalsUpdated>();
    EXPECT_TRUE(anchor->IsCulled());
    EXPECT_FALSE(anchor->ProcessInput(click, KilnUI::ControlBase::NO_OFFSET));
}
} // namespace WorldAnchorTests
