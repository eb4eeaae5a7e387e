// The slider: values and steps, thumb placement on the track, the attributes, and the drag,
// track-click, wheel and key input routed through the UI manager, read back as the values the
// native callback reported.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Grid/GridDrawRecord.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Tests/LayoutTestSupport.h"
#include "RenderTestSupport.h"
#include "Types/List.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace
{
using KilnUI::ContextBase;
using KilnUI::InputStruct;
using KilnUI::SliderControl;

struct SliderLog
{
    std::string text;
    int calls = 0;
    int32_t void1 = 0;
    SliderControl* destroyOn = nullptr; // destroyed by its own callback
};

void LogSliderValue(void* target, const SliderControl::CallbackRecord* record)
{
    auto* log = static_cast<SliderLog*>(target);
    std::ostringstream text;
    text.precision(4);
    text << record->m_fValue << " ";
    log->text += text.str();
    ++log->calls;
    log->void1 = record->m_iVoid1;
    if (log->destroyOn == record->m_pSlider)
    {
        log->destroyOn = nullptr;
        record->m_pSlider->DestroyControl();
    }
}

// A slider 200 long with a 40-long thumb and a gutter of 5 (travel 150), at (100, 100) of a
// root context registered with the manager.
constexpr const char* kSliderXml = "<Slider Size='200,20' Gutter='5' Void1='7'><Thumb Size='40,20'/></Slider>";

class SliderTest : public KilnUITest::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_Log = SliderLog{};
        m_pRoot = ContextBase::Create();
        m_pRoot->SetSizeVal(1280, 720);
        m_Manager->AddRootContext(m_pRoot);
        m_pRoot->Initialize();
    }
    void TearDown() override
    {
        m_Manager->RemoveRootContext(m_pRoot);
        m_pRoot->DestroyControl();
        LayoutTest::TearDown();
        KilnUI::UIEventSystem::ResetForTests();
    }
    // Built, placed at (100, 100) under the root and initialised.
    SliderControl* Attach(const std::string& xml)
    {
        const XML::Element element = Parse(xml);
        KilnUI::ControlBase* control = element.IsValid() ? m_Manager->BuildControl(element, nullptr) : nullptr;
        if (!control || control->GetType() != SliderControl::kTypeCode)
            return nullptr;
        auto* slider = static_cast<SliderControl*>(control);
        slider->SetOffsetVal(100, 100);
        m_pRoot->AddChild(slider);
        slider->Initialize();
        slider->SetNativeSliderCallback(&m_Log, &LogSliderValue);
        return slider;
    }
    bool Route(uint8_t type, float x, float y, uint8_t flags = 0)
    {
        m_Manager->SetMousePos(x, y);
        const bool taken = m_Manager->ProcessInput(
            InputStruct::Pointer(type, static_cast<int16_t>(x), static_cast<int16_t>(y), flags));
        KilnUI::UIEventSystem::Publish();
        return taken;
    }
    bool Wheel(float x, float y, int16_t delta)
    {
        m_Manager->SetMousePos(x, y);
        InputStruct input = InputStruct::Pointer(22, static_cast<int16_t>(x), static_cast<int16_t>(y));
        input.SetWheel(delta, 0);
        return m_Manager->ProcessInput(input);
    }
    void PublishForcedUp()
    {
        if (auto record = Events::Queue<UIEvent::ForcedButtonUp>())
        {
            const InputStruct input = InputStruct::Pointer(14, 0, 0);
            std::memcpy(record->m_aRecord, &input, sizeof input);
        }
        KilnUI::UIEventSystem::Publish();
    }

    ContextBase* m_pRoot = nullptr;
    SliderLog m_Log;
};

TEST_F(SliderTest, ValuesStepsAndThumbPlacement)
{
    enum Op
    {
        kValue,
        kStep,
    };
    struct Case
    {
        const char* name;
        const char* steps; // the Steps attribute, "" for none
        Op op;
        float argument;
        float value;
        int16_t step;
        float thumb; // thumb offset along the track
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"4 steps: 0.3 snaps down to step 1", "4", kValue, 0.3f, 0.25f, 1, 42},
        {"4 steps: 1.5 steps go away from zero", "4", kValue, 0.375f, 0.5f, 2, 80},
        {"4 steps: the top end stays exact", "4", kValue, 1.0f, 1.0f, 4, 155},
        {"4 steps: SetStep above the count", "4", kStep, 9, 1.0f, 4, 155},
        {"4 steps: SetStep below zero", "4", kStep, -3, 0.0f, 0, 5},
        {"4 steps: SetStep inside", "4", kStep, 3, 0.75f, 3, 117},
        {"continuous: half way puts the thumb at 80", "", kValue, 0.5f, 0.5f, 0, 80},
        {"continuous: above 1", "", kValue, 2.5f, 1.0f, 0, 155},
        {"continuous: below 0", "", kValue, -0.5f, 0.0f, 0, 5},
        {"continuous: not a number counts as 0", "", kValue, nan, 0.0f, 0, 5},
        {"continuous: thumb positions round down", "", kValue, 0.3f, 0.3f, 0, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string xml = kSliderXml;
        if (*c.steps)
            xml.replace(xml.find("Gutter"), 0, std::string("Steps='") + c.steps + "' ");
        SliderControl* slider = Attach(xml);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetTrackLength(), 150);
        if (c.op == kValue)
            slider->SetValue(c.argument);
        else
            slider->SetStep(static_cast<int32_t>(c.argument));
        EXPECT_EQ(slider->GetValue(), c.value);
        EXPECT_EQ(slider->GetStepIndex(), c.step);
        EXPECT_EQ(slider->GetThumb().GetOffset(), ZhqVector2(c.thumb, 0));
        EXPECT_EQ(m_Log.calls, 0) << "setting calls nothing";
    }
    SliderControl* slider = Attach(kSliderXml);
    ASSERT_NE(slider, nullptr);
    slider->SetAndCall(0.5f);
    slider->SetStepAndCall(1);
    EXPECT_EQ(m_Log.text, "0.5 0 ") << "no steps: step 1 is the top of 0 steps, clamped to 0";
    EXPECT_EQ(m_Log.void1, 7);
}

TEST_F(SliderTest, AttributesAndInitialisation)
{
    SliderControl* fresh = static_cast<SliderControl*>(Build(kSliderXml));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetValue(), -1.0f) << "before Initialize";
    EXPECT_EQ(fresh->GetWheelSteps(), 15.0f);
    EXPECT_NE(KilnUI::ButtonControlBase::Cast(fresh), nullptr);

    SliderControl* set = Attach("<Slider Size='200,20' Value='0.75' WheelSteps='4' Steps='2'/>");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetValue(), 1.0f) << "0.75 of 2 steps rounds to step 2";
    EXPECT_EQ(set->GetStepSize(), 0.5f);
    EXPECT_EQ(set->GetWheelSteps(), 4.0f);

    // The length attribute sets the axis only, after the size; on a vertical slider the thumb
    // centres across and moves down.
    SliderControl* vertical = Attach("<Slider Vertical='1' Size='20,50' Length='300'><Thumb Size='10,60'/></Slider>");
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_EQ(vertical->GetSize(), ZhqVector2(20, 300));
    EXPECT_EQ(vertical->GetTrack().GetSize(), ZhqVector2(20, 300));
    EXPECT_EQ(vertical->GetTrackLength(), 240);
    vertical->SetValue(0.5f);
    EXPECT_EQ(vertical->GetThumb().GetOffset(), ZhqVector2(0, 120));
    EXPECT_EQ(vertical->GetThumb().GetAnchoredOffset(), ZhqVector2(5, 120));
    SliderControl* parentSized = Attach("<Slider Vertical='1' Length='parent-20'/>");
    ASSERT_NE(parentSized, nullptr);
    EXPECT_EQ(parentSized->GetLayoutFlags() & 0x3C0u, 0x200u) << "parent mode moved to y";
    EXPECT_EQ(parentSized->GetSize().y, 700.0f);

    // Size changes take the axis only; the thumb stays until the value is set again.
    SliderControl* slider = Attach(kSliderXml);
    ASSERT_NE(slider, nullptr);
    slider->SetValue(1.0f);
    slider->SetLength(300);
    EXPECT_EQ(slider->GetSize(), ZhqVector2(300, 20));
    EXPECT_EQ(slider->GetTrack().GetSize(), ZhqVector2(300, 20));
    EXPECT_EQ(slider->GetTrackLength(), 250);
    EXPECT_EQ(slider->GetThumb().GetOffset(), ZhqVector2(155, 0));
    slider->SetThumbRatio(0.5f);
    EXPECT_EQ(slider->GetThumb().GetSize(), ZhqVector2(150, 20));
    EXPECT_EQ(slider->GetTrackLength(), 140);
    EXPECT_EQ(slider->GetThumb().GetOffset(), ZhqVector2(145, 0));

    Types::List<const KilnUI::ControlBase*> parts;
    slider->GetCompoundChildren(parts);
    ASSERT_EQ(parts.GetCount(), 2u);
    EXPECT_EQ(parts[0], &slider->GetThumb());
    EXPECT_EQ(parts[1], &slider->GetTrack());
    slider->SetVisState(2);
    EXPECT_EQ(slider->GetVisState(), 2);
}

TEST_F(SliderTest, InputGivesTheReportedValues)
{
    // Steps: "m X" moves the pointer to slider-relative x (y 10), "M X" the same with the left
    // button held, "ld"/"lu"/"ldbl" left button, "w+"/"w-" wheel notches, "kl"/"kr" arrow keys
    // up, "td"/"td2" one or two fingers down, "tm X" the first finger moves, "tu" it lifts, "u" an
    // update, "f" a forced button up.
    struct Case
    {
        const char* name;
        const char* setup; // extra attributes
        const char* script;
        const char* log;
        float value;
    };
    const Case cases[] = {
        {"track click centres the thumb under the pointer", "", "m 120 ld", "0.6333 ", 0.6333f},
        {"track click, drag on and release", "", "m 120 ld M 140 lu", "0.6333 0.7667 0.7667 ", 0.7667f},
        {"thumb grab keeps its offset", "", "m 15 ld M 90", "0.5 ", 0.5f},
        {"wheel up lowers by a fifteenth", "Value='0.5'", "m 60 w+", "0.4333 ", 0.4333f},
        {"wheel down raises", "Value='0.5'", "m 60 w-", "0.5667 ", 0.5667f},
        {"arrow keys over the slider", "Value='0.5'", "m 60 kl kr kr", "0.4333 0.5 0.5667 ", 0.5667f},
        {"pointer outside: wheel and keys go on", "Value='0.5'", "m 60 m 400 w+ kl", "", 0.5f},
        {"drag past the end clamps", "", "m 15 ld M 400 M -300 lu", "1 0 0 ", 0.0f},
        {"disabled track takes nothing", "Disabled='1' Value='0.5'", "m 120 ld w+", "", 0.5f},
        {"forced button up ends the drag and reports", "", "m 120 ld u f M 10", "0.6333 0.6333 ", 0.6333f},
        {"one finger drags the thumb", "", "m 15 td tm 90 tu", "0.5 0.5 ", 0.5f},
        {"two fingers start no drag", "", "m 15 td2 tm 90 tu", "", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string xml = kSliderXml;
        xml.replace(xml.find("Gutter"), 0, std::string(c.setup) + " ");
        SliderControl* slider = Attach(xml);
        ASSERT_NE(slider, nullptr);
        std::istringstream steps(c.script);
        std::string step;
        float x = 0;
        while (steps >> step)
        {
            if (step == "m" || step == "M")
            {
                steps >> x;
                Route(12, 100 + x, 110, step == "M" ? InputStruct::kLeftButton : 0);
            }
            else if (step == "ld")
                Route(13, 100 + x, 110);
            else if (step == "lu")
                Route(14, 100 + x, 110);
            else if (step == "ldbl")
                Route(15, 100 + x, 110);
            else if (step == "w+" || step == "w-")
                Wheel(100 + x, 110, step == "w+" ? 120 : -120);
            else if (step == "kl" || step == "kr")
                m_Manager->ProcessInput(InputStruct::Key(1, step == "kl" ? 83 : 85));
            else if (step == "td" || step == "td2")
            {
                // The routed record is finger 0; "td2" has another finger down already.
                if (step == "td2")
                    m_Manager->GetTouchManager()->OnTouchDown(2, 500, 500);
                Route(29, 100 + x, 110);
            }
            else if (step == "tm")
            {
                steps >> x;
                Route(28, 100 + x, 110);
            }
            else if (step == "tu")
                Route(30, 100 + x, 110);
            else if (step == "u")
                slider->Update(0.1f);
            else if (step == "f")
                PublishForcedUp();
            else
                ADD_FAILURE() << "unknown step " << step;
        }
        m_Manager->GetTouchManager()->Reset();
        EXPECT_EQ(m_Log.text, c.log);
        EXPECT_NEAR(slider->GetValue(), c.value, 1e-4f);
    }
}

TEST_F(SliderTest, ForcedUpListenerFollowsTheDrag)
{
    SliderControl* slider = Attach(kSliderXml);
    ASSERT_NE(slider, nullptr);
    Route(12, 220, 110);
    Route(13, 220, 110);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_FALSE(slider->HasSliderListener()) << "subscribed at the next update";
    slider->Update(0.1f);
    EXPECT_TRUE(slider->HasSliderListener());
    Route(14, 220, 110);
    slider->Update(0.1f);
    EXPECT_FALSE(slider->HasSliderListener());

    // A drag that ends before the next update leaves no listener behind (no later report of
    // a forced button-up).
    Route(12, 220, 110);
    Route(13, 220, 110);
    Route(14, 220, 110);
    slider->Update(0.1f);
    EXPECT_FALSE(slider->HasSliderListener());
    const int calls = m_Log.calls;
    PublishForcedUp();
    EXPECT_EQ(m_Log.calls, calls);
}

TEST_F(SliderTest, HostileSizesAndValues)
{
    // No thumb and no size: travel 0, pointer input changes nothing and nothing breaks.
    SliderControl* empty = Attach("<Slider Size='0,0' Value='nan' WheelSteps='0'/>");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetValue(), 0.0f);
    EXPECT_EQ(empty->GetTrackLength(), 0);
    Route(12, 100, 100);
    Route(13, 100, 100);
    Route(12, 150, 100);
    Route(14, 150, 100);
    EXPECT_EQ(empty->GetValue(), 0.0f);

    // A thumb as long as the slider: a click moves nothing.
    SliderControl* full = Attach("<Slider Size='100,20' Value='0.5'><Thumb Size='100,20'/></Slider>");
    ASSERT_NE(full, nullptr);
    Route(12, 150, 110);
    Route(13, 150, 110);
    EXPECT_EQ(full->GetValue(), 0.5f);
    Route(14, 150, 110);

    // A length beyond 16-bit pixel counts is limited rather than wrapped.
    SliderControl* huge = Attach("<Slider Size='100000,20'/>");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->GetTrackLength(), 32767);
    huge->SetValue(1.0f);
    EXPECT_EQ(huge->GetThumb().GetOffset(), ZhqVector2(32767, 0));

    // A callback that destroys its slider in the middle of a drag.
    SliderControl* doomed = Attach(kSliderXml);
    ASSERT_NE(doomed, nullptr);
    m_Log.destroyOn = doomed;
    Route(12, 220, 110);
    Route(13, 220, 110);
    EXPECT_EQ(m_Log.destroyOn, nullptr);
    Route(12, 230, 110);
}

class SliderRenderTest : public KilnUITest::RenderFixture
{
};

TEST_F(SliderRenderTest, DrawsTrackThenThumbThenChildren)
{
    KilnUI::ControlBase* control = Build("<Slider Offset='5,6' Size='200,20' SliceCorner='4,4' Value='0.5'>"
                                         "<Thumb Size='40,20' SliceCorner='2,2'/><Box Size='10,10'/></Slider>");
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->GetType(), SliderControl::kTypeCode);
    const float one = 1.0f, zero = 0.0f;
    Graphics::CommandStream* stream = Layer(1);
    control->Render(stream, ZhqVector2(100, 100), one, one, zero);
    const std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    ASSERT_GE(draws.size(), 3u);
    EXPECT_EQ(draws[0].state.shaderPackage, KilnUI::GridRecord::kShaderKind) << "the track first";
    EXPECT_EQ(draws[0].F(KilnUI::kGridUpperLeft * 4 + 2), 105.0f) << "at the slider's position";
    EXPECT_EQ(draws[1].state.shaderPackage, KilnUI::GridRecord::kShaderKind) << "then the thumb";
    EXPECT_EQ(draws[1].F(KilnUI::kGridUpperLeft * 4 + 2), 185.0f) << "80 along the track";
    EXPECT_NE(draws[2].state.shaderPackage, KilnUI::GridRecord::kShaderKind) << "then the child box";

    // Perspective rendering draws only the children.
    Graphics::CommandStream* perspective = Layer(2);
    control->PerspectiveRender(perspective, ZhqVector2(0, 0), one, ZhqVector3(0, 0, 0), one);
    for (const KilnUITest::SeenDraw& draw : Draws(perspective))
        EXPECT_NE(draw.state.shaderPackage, KilnUI::GridRecord::kShaderKind);
}
} // namespace
