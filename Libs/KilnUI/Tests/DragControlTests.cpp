// The drag control driven by input scripts: threshold, buttons, drop off the control, snap
// back and its interruptions, the record it reports, and where it draws while dragged.
#include "KilnUI/Controls/Drag/DragControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Tests/LayoutTestSupport.h"
#include "RenderTestSupport.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

namespace DragControlTests
{
using KilnUI::ControlBase;
using KilnUI::DragControl;
using KilnUI::InputStruct;

struct DragLog
{
    std::string text;
};

bool LogDrag(void* target, const KilnUI::DragStruct& record)
{
    static const char kKinds[] = {'d', 'g', 'p'};
    auto* log = static_cast<DragLog*>(target);
    log->text += kKinds[record.Flags % 3];
    log->text += std::to_string(record.GetCoordX()) + "," + std::to_string(record.GetCoordY());
    log->text += "/" + std::to_string(record.GetStartX()) + " ";
    return record.Flags == KilnUI::DRAG_DRAG;
}

// A container at (100, 100) holding the drag control at rest offset 0, 0, size 50 x 40.
class DragTest : public KilnUITest::LayoutTest
{
protected:
    void TearDown() override
    {
        LayoutTest::TearDown();
        KilnUI::UIEventSystem::ResetForTests();
    }
    DragControl* MakeDrag(const std::string& attributes)
    {
        m_pHolder = Build("<Container Offset='100,100' Size='400,300'><Drag ID='Grip' Size='50,40' " + attributes +
                          "><Container Size='10,10'/></Drag></Container>");
        if (!m_pHolder)
            return nullptr;
        m_pHolder->Initialize();
        auto* drag = dynamic_cast<DragControl*>(m_pHolder->GetChildAt(0));
        if (drag)
            drag->SetDragHandler(KilnUI::DragHandler{&m_Log, &LogDrag});
        return drag;
    }
    // Destroys the last holder and its drag control now, so nothing of it hears later events.
    void DropHolder()
    {
        m_Built.erase(std::remove(m_Built.begin(), m_Built.end(), m_pHolder), m_Built.end());
        m_pHolder->DestroyControl();
        m_pHolder = nullptr;
    }
    // As the input translation delivers mouse records: to the drag focus alone while there is
    // one, else through the tree.
    bool Route(uint8_t type, int x, int y)
    {
        m_Manager->MoveMouseTo(ZhqVector2(float(x), float(y)));
        const InputStruct input = InputStruct::Pointer(type, int16_t(x), int16_t(y));
        if (ControlBase* focus = m_Manager->GetDragFocus())
            return focus->ProcessInput(input, ControlBase::NO_OFFSET);
        return m_pHolder->ProcessInput(input, ControlBase::NO_OFFSET);
    }
    void PublishForcedUp(uint8_t type)
    {
        if (auto record = Events::Queue<UIEvent::ForcedButtonUp>())
        {
            const InputStruct input = InputStruct::Pointer(type, 0, 0);
            std::memcpy(record->m_aRecord, &input, sizeof input);
        }
        KilnUI::UIEventSystem::Publish();
    }
    // Steps separated by spaces: ld/lu/rd/ru/mv@x,y (left, right, move), f14 (a left release
    // anywhere, as the forced button-up event), u (update 0.25 s), U (update 1 s), hide, show,
    // dis, en, stop (StopSnapBack).
    void Run(DragControl* drag, const std::string& script)
    {
        std::istringstream steps(script);
        std::string step;
        while (steps >> step)
        {
            const size_t at = step.find('@');
            if (at != std::string::npos)
            {
                const int x = std::stoi(step.substr(at + 1)), y = std::stoi(step.substr(step.find(',') + 1));
                const std::string name = step.substr(0, at);
                const uint8_t type = name == "ld" ? 13 : name == "lu" ? 14 : name == "rd" ? 16 : name == "ru" ? 17 : 12;
                Route(type, x, y);
            }
            else if (step == "f14")
                PublishForcedUp(14);
            else if (step == "u" || step == "U")
                drag->Update(step == "u" ? 0.25f : 1.0f);
            else if (step == "hide" || step == "show")
                drag->SetHide(step == "hide");
            else if (step == "dis" || step == "en")
                drag->SetDisabled(step == "dis");
            else if (step == "stop")
                drag->StopSnapBack();
            else
                ADD_FAILURE() << "unknown step " << step;
        }
    }

    DragLog m_Log;
    ControlBase* m_pHolder = nullptr;
};

TEST_F(DragTest, InputScripts)
{
    struct Case
    {
        const char* attributes;
        const char* script;
        const char* log; // kind, coord x,y / start x
        float x, y;      // the control's screen position at the end
        bool focused;    // holds the drag focus at the end
        bool snapping;
    };
    const Case cases[] = {
        // Threshold 4: 4 pixels arm nothing, 5 start (down first, at the grab point).
        {"Buttons='L'", "ld@110,110 mv@114,114 mv@115,110", "d-90,-90/10 ", 100, 100, true, false},
        {"Buttons='L'", "ld@110,110 mv@115,110 mv@120,112 lu@120,112", "d-90,-90/10 g20,12/10 p20,12/10 ", 110, 102,
         false, false},
        {"Buttons='L' DragThreshold='0'", "ld@110,110", "d-90,-90/10 ", 100, 100, true, false},
        // Both buttons required: left alone arms nothing; right while left is held starts;
        // releasing either drops.
        {"Buttons='LR'", "ld@110,110 mv@130,110", "", 100, 100, false, false},
        {"Buttons='rl'", "ld@110,110 rd@110,110 mv@130,110 mv@131,111 lu@131,111", "d-90,-90/10 g31,11/10 p31,11/10 ",
         121, 101, false, false},
        // A release off the control still drops: through the focus, or heard as the forced
        // button-up alone (at the pointer's previous position). The move that starts a drag
        // does not move the control yet.
        {"Buttons='L'", "ld@110,110 mv@120,110 mv@400,400 lu@400,400", "d-90,-90/10 g300,300/10 p300,300/10 ", 390, 390,
         false, false},
        {"Buttons='L'", "ld@110,110 mv@115,110 mv@120,110 f14", "d-90,-90/10 g20,10/10 p15,10/10 ", 110, 100, false,
         false},
        // Snap back: presses are ignored while sliding; at the end it rests at 0, 0 and lets go.
        {"Buttons='L' SnapBackSpeed='2'", "ld@110,110 mv@115,110 mv@130,110 lu@130,110 ld@120,110 mv@140,110 u",
         "d-90,-90/10 g30,10/10 p30,10/10 ", 110, 100, true, true},
        {"Buttons='L' SnapBackSpeed='2'", "ld@110,110 mv@115,110 mv@130,110 lu@130,110 u U ld@110,110 mv@115,110",
         "d-90,-90/10 g30,10/10 p30,10/10 d-90,-90/10 ", 100, 100, true, false},
        {"Buttons='L' SnapBackSpeed='0.1'", "ld@110,110 mv@115,110 mv@130,110 lu@130,110 stop",
         "d-90,-90/10 g30,10/10 p30,10/10 ", 100, 100, false, false},
        // DefaultDrag false: it stays and only reports.
        {"Buttons='L' DefaultDrag='false'", "ld@110,110 mv@120,110 mv@125,118", "d-90,-90/10 g25,18/10 ", 100, 100,
         true, false},
        // Disabled while dragging: focus released, no drop, later input ignored.
        {"Buttons='L'", "ld@110,110 mv@115,110 mv@120,110 dis lu@120,110", "d-90,-90/10 g20,10/10 ", 110, 100, false,
         false},
        // Hidden mid-slide, then shown: the slide is over and the next press drags again.
        {"Buttons='L' SnapBackSpeed='0.5'",
         "ld@110,110 mv@115,110 mv@130,110 lu@130,110 u hide show ld@110,110 mv@115,110",
         "d-90,-90/10 g30,10/10 p30,10/10 d-90,-90/10 ", 100, 100, true, false},
        // Without Buttons nothing reacts.
        {"", "ld@110,110 mv@130,110 lu@130,110", "", 100, 100, false, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.attributes) + " | " + test.script);
        m_Log = DragLog{};
        DragControl* drag = MakeDrag(test.attributes);
        ASSERT_NE(drag, nullptr);
        Run(drag, test.script);
        EXPECT_EQ(m_Log.text, test.log);
        EXPECT_EQ(100.0f + drag->GetAnchoredOffset().x, test.x);
        EXPECT_EQ(100.0f + drag->GetAnchoredOffset().y, test.y);
        EXPECT_EQ(m_Manager->GetDragFocus() == drag, test.focused);
        EXPECT_EQ(drag->IsSnappingBack(), test.snapping);
        DropHolder();
    }
}

TEST_F(DragTest, AttributesAndTheSnapBackSlide)
{
    DragControl* drag =
        MakeDrag("Buttons='lmz' DragThreshold='12' SnapBackSpeed='4' DefaultDrag='" + std::string(300, 't') + "'");
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetRequiredButtons(), DragControl::LEFT_DOWN | DragControl::MIDDLE_DOWN);
    EXPECT_EQ(drag->GetDragThreshold(), 12u);
    EXPECT_TRUE(drag->GetFlags() & DragControl::DEFAULT_DRAG) << "an over-long value is ignored";
    ASSERT_NE(drag->GetSnapBackAnim(), nullptr);
    EXPECT_TRUE(drag->GetSnapBackAnim()->IsStopped());
    EXPECT_TRUE(drag->GetConsumeMouseButton());

    // The slide moves the drawn position from the drop towards rest, then rests.
    drag = MakeDrag("Buttons='L' DragThreshold='0' SnapBackSpeed='2'");
    ASSERT_NE(drag, nullptr);
    Run(drag, "ld@110,110 mv@150,130 lu@150,130");
    EXPECT_EQ(drag->GetOffset().x, 40.0f);
    EXPECT_TRUE(drag->IsListeningForRelease());
    drag->Update(0.25f);
    EXPECT_EQ(drag->GetAnchoredOffset().x, 20.0f);
    EXPECT_EQ(drag->GetAnchoredOffset().y, 10.0f);
    EXPECT_FALSE(drag->IsListeningForRelease()) << "no button down: unsubscribed at this update";
    drag->Update(0.25f);
    EXPECT_EQ(drag->GetAnchoredOffset().x, 0.0f);
    EXPECT_EQ(drag->GetOffset().x, 0.0f);
    EXPECT_EQ(m_Manager->GetDragFocus(), nullptr);
    // A speed change is refused mid-slide; 0 removes the slide.
    Run(drag, "ld@110,110 mv@150,130 lu@150,130");
    drag->SetSnapBackSpeed(0.0f);
    EXPECT_NE(drag->GetSnapBackAnim(), nullptr);
    drag->StopSnapBack();
    drag->SetSnapBackSpeed(0.0f);
    EXPECT_EQ(drag->GetSnapBackAnim(), nullptr);

    // Destroyed while holding the focus: the focus forgets it.
    drag = MakeDrag("Buttons='L' DragThreshold='0'");
    ASSERT_NE(drag, nullptr);
    Run(drag, "ld@110,110");
    ASSERT_EQ(m_Manager->GetDragFocus(), drag);
    m_pHolder->DestroyChild(drag);
    EXPECT_EQ(m_Manager->GetDragFocus(), nullptr);
    PublishForcedUp(14); // no listener left behind
}

class DragRenderTest : public KilnUITest::RenderFixture
{
};

TEST_F(DragRenderTest, DrawsInTheDragLayerWhileDragged)
{
    KilnUI::ControlBase* holder =
        Build("<Container><Drag Buttons='L' DragThreshold='0' Size='50,40'><Box Size='10,10' Color='255,0,0,255'/>"
              "</Drag></Container>");
    ASSERT_NE(holder, nullptr);
    auto* drag = dynamic_cast<DragControl*>(holder->GetChildAt(0));
    ASSERT_NE(drag, nullptr);
    const float one = 1.0f, zero = 0.0f;
    const KilnUI::AABB clip{200, 200, 300, 300};
    drag->ClipRender(Layer(1), ControlBase::NO_OFFSET, one, one, zero, clip);
    EXPECT_EQ(Draws(Layer(1)).size(), 0u) << "at rest the box is clipped away";
    m_Manager->MoveMouseTo(ZhqVector2(5, 5));
    drag->ProcessInput(InputStruct::Pointer(13, 5, 5), ControlBase::NO_OFFSET);
    ASSERT_TRUE(drag->IsDragging());
    drag->ClipRender(Layer(1), ControlBase::NO_OFFSET, one, one, zero, clip);
    EXPECT_EQ(Draws(Layer(1)).size(), 0u) << "nothing in the given stream";
    ASSERT_EQ(Draws(Layer(4)).size(), 1u);
    // Unclipped: the box lies outside the clip box given, yet it is drawn.
    EXPECT_EQ(Draws(Layer(4))[0].F(KilnUI::QuadWord::kSize), 10.0f);
    m_Manager->SetDragFocus(nullptr);
    KilnUI::UIEventSystem::ResetForTests();
}
} // namespace DragControlTests
