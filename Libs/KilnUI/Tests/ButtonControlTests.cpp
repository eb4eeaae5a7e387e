// Buttons: the press/hover/select state machine driven by input records through the UI
// manager, read back as a callback log and the visual state index.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Tests/LayoutTestSupport.h"

#include <cstring>
#include <sstream>
#include <string>

namespace
{
using KilnUI::ButtonCallback;
using KilnUI::ButtonCallbackData;
using KilnUI::ButtonControl;
using KilnUI::ButtonControlBase;
using KilnUI::ContextBase;
using KilnUI::ControlBase;
using KilnUI::InputStruct;

// Drives a button inside a root context with scripted pointer, touch and event steps and compares
// what comes out. The fixture builds the tree, points the native callback slots at one shared log
// and subscribes a counter to the sound events. Run turns each word of a script into input through
// the manager, a queued event or a direct call on the button, then publishes, so that queued
// effects land before the next word. The tests then read the log text, the sound count, the visual
// state and the flags. Table tests rebuild the fixture for each row, so no row sees the state of
// another.
struct ButtonLog
{
    std::string text;
    int sounds = 0;
    ButtonControlBase* destroyOn = nullptr; // destroyed by its own eLClick
};

// Appends the kind's name and a space, so expected texts end in a space too. Left clicks and taps
// also carry the last pointer position, which is relative to the button: the pointer at 110,110
// over a button at 100,100 logs "@10,10".
void LogButtonCall(void* target, const ButtonCallbackData* data)
{
    auto* log = static_cast<ButtonLog*>(target);
    log->text += KilnUI::GetButtonCallbackName(data->m_iKind);
    if (data->m_iKind == KilnUI::BUTTON_eLClick || data->m_iKind == KilnUI::BUTTON_eTap)
    {
        const ZhqVector2& at = data->m_pButton->GetLastPointerPosition();
        log->text += "@" + std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y));
    }
    log->text += " ";
    // This comes last because data->m_pButton must not be used once DestroyControl has run. The
    // field is cleared first, so the log keeps no pointer to a destroyed button and a further
    // click cannot ask for a second destruction.
    if (log->destroyOn == data->m_pButton && data->m_iKind == KilnUI::BUTTON_eLClick)
    {
        log->destroyOn = nullptr;
        data->m_pButton->DestroyControl();
    }
}

// The payload is ignored, so a published ControlAudio event counts whichever control asked for it.
void CountButtonSound(void* log, const void*)
{
    ++static_cast<ButtonLog*>(log)->sounds;
}

class ButtonTest : public KilnUITest::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // The callback slots and the subscription below keep the address of m_Log. It is reset by
        // assignment, so it stays the same object when a test calls SetUp again.
        m_Log = ButtonLog{};
        m_pRoot = ContextBase::Create();
        m_pRoot->SetSizeVal(1280, 720);
        m_Manager->AddRootContext(m_pRoot);
        // A plain control beside the button: a release over it still reaches the button.
        m_pRoot->AddChild(Make(64, 32, 300, 100));
        m_pButton = ButtonControl::Create();
        m_pButton->SetSizeVal(64, 32);
        // The button covers x 100 to 164 and y 100 to 132. The script positions in Run and the
        // "@10,10" in the expected logs depend on this offset.
        m_pButton->SetOffsetVal(100, 100);
        m_pRoot->AddChild(m_pButton);
        m_pRoot->Initialize();
        // The slots share one function and one target, and LogButtonCall tells the kinds apart by
        // m_iKind. A test that needs an empty slot overwrites it afterwards.
        for (int32_t kind = 0; kind < KilnUI::kNumButtonCallbacks; ++kind)
            m_pButton->SetNativeCallback(kind, ButtonCallback{&m_Log, &LogButtonCall});
        Events::Subscribe<UIEvent::ControlAudio>(Events::ListenerDelegate(&m_Log, &CountButtonSound));
    }
    void TearDown() override
    {
        // The manager gives up the root before the root is destroyed. m_pButton is left alone
        // here, because a test may have destroyed it already.
        m_Manager->RemoveRootContext(m_pRoot);
        m_pRoot->DestroyControl();
        LayoutTest::TearDown();
        // SetUp subscribes the counter anew each time, so a subscription left from an earlier
        // SetUp could count one sound twice.
        KilnUI::UIEventSystem::ResetForTests();
    }
    void Route(uint8_t type)
    {
        // The record takes its coordinates from the manager's mouse state, so press and release
        // steps act wherever the last "in" or "out" put the pointer.
        const ZhqVector2 at = m_Manager->GetMouseState().position;
        m_Manager->ProcessInput(InputStruct::Pointer(type, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y)));
    }
    // Sends a button release as an event instead of routing it through the manager, which is how
    // the button learns of a release it did not see itself.
    void Publish(uint8_t forcedType)
    {
        // Queue may return null, in which case nothing is written and only the publish below takes
        // place.
        if (auto record = Events::Queue<UIEvent::ForcedButtonUp>())
        {
            const InputStruct input = InputStruct::Pointer(forcedType, 0, 0);
            // The event carries the input record as raw bytes. The assertion stops the build if
            // InputStruct outgrows that space, since the memcpy would then write past it.
            static_assert(sizeof input <= sizeof record->m_aRecord);
            std::memcpy(record->m_aRecord, &input, sizeof input);
        }
        KilnUI::UIEventSystem::Publish();
    }
    // Runs a script of steps separated by spaces:
    //   in/out (pointer over the button or over the other control), ld lu rd ru ldbl rdbl
    //   td tu (touch), f14 (a left release elsewhere), drag, u (update 0.1 s),
    //   dis en sel desel.
    void Run(const std::string& script)
    {
        std::istringstream steps(script);
        std::string step;
        while (steps >> step)
        {
            if (step == "in" || step == "out")
            {
                // The position is set before the move record is routed, because Route reads it
                // back from the manager. 110 lies inside the button (100 to 164) and 310 inside
                // the other control, which starts at 300.
                m_Manager->SetMousePos(step == "in" ? 110.0f : 310.0f, 110.0f);
                Route(12);
            }
            else if (step == "ld")
                Route(13);
            else if (step == "lu")
                Route(14);
            else if (step == "ldbl")
                Route(15);
            else if (step == "rd")
                Route(16);
            else if (step == "ru")
                Route(17);
            else if (step == "rdbl")
                Route(18);
            else if (step == "td")
                Route(29);
            else if (step == "tu")
                Route(30);
            else if (step == "f14")
                Publish(14);
            else if (step == "drag")
                Events::Queue<UIEvent::DragCamera>();
            else if (step == "u")
                m_pButton->Update(0.1f);
            else if (step == "dis" || step == "en")
                m_pButton->SetDisabled(step == "dis");
            else if (step == "sel" || step == "desel")
                m_pButton->SetSelected(step == "sel");
            else
                ADD_FAILURE() << "unknown step " << step;
            // Sound requests, forced releases and camera drags wait in the event queue until this
            // call. Publishing after each step keeps their order: in "ld f14 u lu" the press has
            // ended before the update and the later release run.
            KilnUI::UIEventSystem::Publish();
        }
    }

    ContextBase* m_pRoot = nullptr;
    ButtonControlBase* m_pButton = nullptr;
    ButtonLog m_Log;
};

TEST_F(ButtonTest, InputScriptsGiveCallbacksAndVisualStates)
{
    // Bits that a row can combine; each one is applied to the fresh button before its script runs.
    enum Setup : uint32_t
    {
        kNone = 0,
        kHold = 1,
        kReceiveDisabled = 2,
        kNoNativeRDbl = 4,
        kStates2 = 8,
        kSilent = 16,
    };
    struct Case
    {
        const char* name;
        uint32_t setup;
        const char* script;
        const char* log;
        int32_t state;
        int sounds;
    };
    // Enter and exit make no sound, while a click, tap or double click makes one each: "in rdbl
    // ru" logs eRDblClick and eRClick and expects 2. In the hold rows five updates of 0.1 s give
    // just the click at the press, and seven give two more, one for each update past 0.5 s. Hold
    // clicks log "@0,0", where a click on release logs "@10,10".
    const Case cases[] = {
        {"press, move off, release elsewhere", kNone, "in ld out lu", "eMouseEnter eMouseExit ", 0, 0},
        {"press and release", kNone, "in ld lu", "eMouseEnter eMouseEnter eLClick@10,10 ", 1, 1},
        {"hold: click at the press, after 0.5 s, then every 0.07 s", kHold, "in ld u u u u u lu",
         "eMouseEnter eLClick@0,0 eMouseEnter ", 1, 1},
        {"hold: the update past 0.5 s repeats, the release calls nothing", kHold, "in ld u u u u u u u lu",
         "eMouseEnter eLClick@0,0 eLClick@0,0 eLClick@0,0 eMouseEnter ", 1, 3},
        {"disabled ignores clicks", kNone, "dis in ld lu", "eMouseEnter ", 3, 0},
        {"disabled with callbacks: clicks, state stays", kReceiveDisabled, "dis in ld lu",
         "eMouseEnter eMouseEnter eLClick@10,10 ", 3, 1},
        {"touch ignored while disabled", kReceiveDisabled, "dis in td tu", "eMouseEnter ", 3, 0},
        {"touch press and release", kNone, "in td tu", "eMouseEnter eMouseEnter eTap@10,10 ", 1, 1},
        {"right double click with a native slot", kNone, "in rdbl ru", "eMouseEnter eRDblClick eMouseEnter eRClick ", 1,
         2},
        {"right double click without one starts no press", kNoNativeRDbl, "in rdbl ru", "eMouseEnter ", 1, 0},
        {"left double click", kNone, "in ldbl lu", "eMouseEnter eLDblClick eMouseEnter eLClick@10,10 ", 1, 2},
        {"States 2 keeps over 1 until selected once", kStates2, "in", "eMouseEnter ", 1, 0},
        {"States 2 selected shows 2 but when normal", kStates2, "sel in out", "eMouseEnter eMouseExit ", 0, 0},
        {"States 2 after a deselect", kStates2, "sel desel in", "eMouseEnter ", 2, 0},
        {"selected over", kNone, "sel in", "eMouseEnter ", 5, 0},
        {"selecting a disabled button enables it", kNone, "dis sel", "", 4, 0},
        {"SoundID 0 asks for no sound", kSilent, "in ld lu", "eMouseEnter eMouseEnter eLClick@10,10 ", 1, 0},
        {"forced button up ends the press without a click", kNone, "in ld f14 u lu", "eMouseEnter eMouseExit ", 0, 0},
        {"camera drag cancels the press", kNone, "in td drag u tu", "eMouseEnter eMouseExit ", 0, 0},
        {"enabling under the pointer enters, state normal", kNone, "in dis en", "eMouseEnter eMouseEnter ", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once and will run TearDown after the test, so
        // calling them in this order keeps the pairs balanced while each row gets a new button and
        // an empty log.
        TearDown();
        SetUp();
        m_pButton->SetCallOnHold((c.setup & kHold) != 0);
        m_pButton->ReceiveCallbacksIfDisabled((c.setup & kReceiveDisabled) != 0);
        if (c.setup & kNoNativeRDbl)
            m_pButton->SetNativeCallback(KilnUI::BUTTON_eRDblClick, ButtonCallback{});
        if (c.setup & kStates2)
        {
            // The number is read from the front of the text, so "2 extra" counts as 2. Building
            // does not move the state indices by itself: over stays 1 until the button has been
            // selected once, as the States 2 rows show.
            const XML::Element element = Parse("<Button States=\"2 extra\"/>");
            m_pButton->BuildFromXML(element, nullptr);
        }
        if (c.setup & kSilent)
        {
            const XML::Element element = Parse("<Button SoundID=\"0\"/>");
            m_pButton->BuildFromXML(element, nullptr);
        }
        Run(c.script);
        EXPECT_EQ(m_Log.text, c.log);
        EXPECT_EQ(m_pButton->GetVisState(), c.state);
        EXPECT_EQ(m_Log.sounds, c.sounds);
        // Whatever way a script ends its press, no tracking bit may be left, or the button would
        // still believe it is being held.
        EXPECT_EQ(m_pButton->GetButtonFlags() & ButtonControlBase::TRACK_ANY, 0u) << m_pButton->GetButtonFlags();
    }
}

// Each row lists the normal, over, down and disabled indices after selecting and after
// deselecting. With 8 states selection moves all four up by 4, with 7 the disabled index stays 3,
// with 5 the first three share index 4, and with 4 selection changes nothing.
TEST_F(ButtonTest, SelectionIndicesFollowStates)
{
    struct Case
    {
        int32_t states;
        int32_t selected[4];
        int32_t deselected[4];
    };
    const Case cases[] = {
        {2, {0, 2, 2, 2}, {0, 2, 2, 3}}, {4, {0, 1, 2, 3}, {0, 1, 2, 3}}, {5, {4, 4, 4, 3}, {0, 1, 2, 3}},
        {8, {4, 5, 6, 7}, {0, 1, 2, 3}}, {7, {4, 5, 6, 3}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.states);
        TearDown();
        SetUp();
        const XML::Element element = Parse("<Button States=\"" + std::to_string(c.states) + "\"/>");
        m_pButton->BuildFromXML(element, nullptr);
        for (int pass = 0; pass < 2; ++pass)
        {
            // Selecting comes first because the second set of indices is the one left behind by a
            // deselect. With 2 states that makes over 2, where a button that was never selected
            // still shows 1.
            m_pButton->SetSelected(pass == 0);
            const int32_t* want = pass == 0 ? c.selected : c.deselected;
            EXPECT_EQ(m_pButton->GetNormalIndex(), want[0]);
            EXPECT_EQ(m_pButton->GetOverIndex(), want[1]);
            EXPECT_EQ(m_pButton->GetDownIndex(), want[2]);
            EXPECT_EQ(m_pButton->GetDisabledIndex(), want[3]);
            // SetSelected also shows the new normal index at once, without waiting for pointer
            // input.
            EXPECT_EQ(m_pButton->GetVisState(), want[0]);
        }
    }
}

TEST_F(ButtonTest, AttributesAndDisabledAtInitialize)
{
    ControlBase* built = Build("<Button Size=\"40,20\" Void1=\"-7\" Void2=\"9\" CallOnHold=\"true\" Disabled=\"1\" "
                               "DisabledCallbacks=\"T\" States=\"8\" SoundID=\"42\"/>");
    ASSERT_NE(built, nullptr);
    ButtonControlBase* button = ButtonControlBase::Cast(built);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetType(), 1);
    // Selecting a disabled button enables it, so this pair removes the disabled state from the XML
    // and brings the indices back to the unselected set.
    button->SetSelected(true);
    button->SetSelected(false);
    // Disabled again: the built flag shows the constant 3 at Initialize, whatever the index.
    button->SetDisabled(true);
    built->Initialize();
    EXPECT_EQ(button->GetVisState(), 3);
    EXPECT_EQ(button->GetVoid1(), -7);
    EXPECT_EQ(button->GetVoid2(), 9);
    EXPECT_TRUE(button->GetButtonFlags() & ButtonControlBase::CALL_ON_HOLD);
    EXPECT_TRUE(button->GetReceiveCallbacksIfDisabled());
    EXPECT_EQ(button->GetStates(), 8);
    EXPECT_EQ(button->GetSoundID(), 42u);

    // "yes" does not count as true for Disabled, while "true" and "T" were accepted for other
    // flags above. The attributes left out show the defaults: sound 1 and 7 states.
    ControlBase* fresh = Build("<Button Disabled=\"yes\" CallOnHold=\"0\" Void1=\"x\"/>");
    ASSERT_NE(fresh, nullptr);
    fresh->Initialize();
    ButtonControlBase* plain = ButtonControlBase::Cast(fresh);
    EXPECT_EQ(plain->GetVisState(), 0);
    EXPECT_FALSE(plain->IsDisabled());
    EXPECT_EQ(plain->GetButtonFlags() & ButtonControlBase::CALL_ON_HOLD, 0u);
    EXPECT_EQ(plain->GetSoundID(), 1u);
    EXPECT_EQ(plain->GetStates(), 7);

    // Only the classes built on the base cast.
    for (const char* tag : {"TextButton", "CheckBox", "RadioButton", "GridButton", "BoxButton", "Slider"})
        EXPECT_NE(ButtonControlBase::Cast(Build(std::string("<") + tag + "/>")), nullptr) << tag;
    for (const char* tag : {"Container", "Image"})
        EXPECT_EQ(ButtonControlBase::Cast(Build(std::string("<") + tag + "/>")), nullptr) << tag;
}

TEST_F(ButtonTest, KindsAboveTenActAsExitAndNativeSlotsSurviveLuaSlots)
{
    // Kind 57 has no slot of its own and is logged as eMouseExit.
    m_pButton->DoCallback(57);
    // ClearCallback empties the Lua slot only, so the native click is still logged by
    // DoCallback(0) below. The index 99 is out of range and changes nothing.
    m_pButton->ClearCallback(0);
    m_pButton->ClearCallback(99);
    m_pButton->DoCallback(0);
    // A slot with a target and no function counts as set but calls nothing.
    m_pButton->SetNativeCallback(1, ButtonCallback{&m_Log, nullptr});
    m_pButton->DoCallback(1);
    m_pButton->DoCallback(-1);
    KilnUI::UIEventSystem::Publish();
    // The click reads "@0,0" because no pointer record has reached this button.
    EXPECT_EQ(m_Log.text, "eMouseExit eLClick@0,0 ");
    // One sound belongs to the logged click. The exit is silent, so the other comes from the calls
    // that log nothing.
    EXPECT_EQ(m_Log.sounds, 2);
}

TEST_F(ButtonTest, ClickHandlerThatDestroysItsButton)
{
    // The button goes away inside its own click callback, while the manager is still handling the
    // release. From then on m_pButton is dangling, so the rest of the test uses only the root, the
    // manager and the log.
    m_Log.destroyOn = m_pButton;
    Run("in ld lu");
    EXPECT_EQ(m_Log.text, "eMouseEnter eMouseEnter eLClick@10,10 ");
    // The plain control added in SetUp is the one child left.
    EXPECT_EQ(m_pRoot->GetNumChildren(), 1);
    // Its listener entries went with it: a later release elsewhere reaches nobody.
    Publish(14);
    // The pointer crosses the place where the button was, and the unchanged log shows that nothing
    // there answers.
    Run("in out");
    EXPECT_EQ(m_Log.text, "eMouseEnter eMouseEnter eLClick@10,10 ");
}
} // namespace

namespace
{
TEST_F(ButtonTest, TouchDownDuringAStartedGestureIsIgnored)
{
    KilnUI::TouchManager* touch = m_Manager->GetTouchManager();
    ASSERT_NE(touch, nullptr);
    // A finger held still elsewhere long enough starts the hold gesture.
    touch->OnTouchDown(1, 900, 600);
    // The point 900,600 is far outside the button, so the gesture belongs to another finger
    // position and the button takes no part in it.
    touch->ProcessInput(InputStruct::Pointer(29, 900, 600));
    for (int i = 0; i <= KilnUI::TouchManager::kHoldMoves; ++i)
        touch->ProcessInput(InputStruct::Pointer(28, 900, 600));
    // Without a started gesture the check below would test an ordinary touch, so the test stops
    // here if the hold did not begin.
    ASSERT_TRUE(touch->IsAnyGestureStarted());
    m_Manager->SetMousePos(110, 110);
    // The record goes to the button directly, with coordinates that lie on it. The refusal
    // therefore comes from the gesture and not from a missed hit.
    EXPECT_FALSE(m_pButton->ProcessTouchInput(InputStruct::Pointer(29, 110, 110), true, ControlBase::NO_OFFSET));
    EXPECT_FALSE(m_pButton->IsTrackingTouch());
}
} // namespace
