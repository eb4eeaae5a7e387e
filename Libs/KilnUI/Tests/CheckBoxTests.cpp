// Check boxes and radio buttons: clicks toggle and call the check handler before the click
// callbacks; radio groups stay exclusive per layout file.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/RadioButtonControl.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Tests/LayoutTestSupport.h"

#include <sstream>
#include <string>

namespace
{
using KilnUI::ButtonCallback;
using KilnUI::ButtonCallbackData;
using KilnUI::CheckBoxControl;
using KilnUI::ContextBase;
using KilnUI::InputStruct;
using KilnUI::RadioButtonControl;

// Adds "ID:callback name " to the string that target points at. The "?" stands in for a control
// without an ID or a kind without a name, because appending a null char pointer to a std::string
// is undefined.
void LogCheckCall(void* target, const ButtonCallbackData* data)
{
    auto* log = static_cast<std::string*>(target);
    *log += data->m_pButton->GetID() ? data->m_pButton->GetID() : "?";
    *log += ":";
    *log += KilnUI::GetButtonCallbackName(data->m_iKind) ? KilnUI::GetButtonCallbackName(data->m_iKind) : "?";
    *log += " ";
}

// For the check handler m_iKind holds the new check state, not a callback kind, and the two void
// values come from the control's XML: Void1="4" Void2="5" on a box just checked gives
// "Box:checked(4,5) ". The ID is appended without a null test, so controls built by Add need one.
void LogCheckHandler(void* target, const ButtonCallbackData* data)
{
    auto* log = static_cast<std::string*>(target);
    *log += data->m_pButton->GetID();
    *log += data->m_iKind ? ":checked(" : ":unchecked(";
    *log += std::to_string(data->m_iVoid1) + "," + std::to_string(data->m_iVoid2) + ") ";
}

// Both log functions write to the one m_Log, so a single string comparison checks which callbacks
// ran and in what order.
class CheckBoxTest : public KilnUITest::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        m_Log.clear();
        for (int i = 0; i < 2; ++i)
        {
            m_pFiles[i] = ContextBase::Create();
            m_pFiles[i]->SetSizeVal(1280, 720);
            // The differing base names make the two contexts count as separate layout files; the
            // radio test expects the same group name to give a different group id in each.
            m_pFiles[i]->SetBaseFileName(i == 0 ? "First" : "Second");
        }
        // Only file 0 takes part in input from the start. A test that clicks a control of file 1
        // has to add that context itself first.
        m_Manager->AddRootContext(m_pFiles[0]);
    }
    void TearDown() override
    {
        for (ContextBase* file : m_pFiles)
        {
            // Each context leaves the manager before it is destroyed, so the manager keeps no
            // pointer to a dead one. The call is also made for file 1 in tests that never added it
            // as a root.
            m_Manager->RemoveRootContext(file);
            file->DestroyControl();
        }
        LayoutTest::TearDown();
        KilnUI::UIEventSystem::ResetForTests();
    }
    // A check box or radio button built into layout file 0 or 1 at (x, 100), with the log on
    // every callback kind and on the check handler.
    CheckBoxControl* Add(const std::string& xml, int file = 0, float x = 100)
    {
        const XML::Element element = Parse(xml);
        // The cast is unchecked, so the XML must describe a check box or a radio button. A failed
        // build comes back as null, which the tests assert on before they use the pointer.
        auto* box = static_cast<CheckBoxControl*>(m_Manager->BuildControl(element, m_pFiles[file]));
        if (!box)
            return nullptr;
        box->SetOffsetVal(x, 100);
        m_pFiles[file]->AddChild(box);
        box->Initialize();
        // Enter and exit are left out, since every Click and Leave moves the pointer and would
        // otherwise put extra entries into the expected logs.
        for (int32_t kind = 0; kind < KilnUI::kNumButtonCallbacks; ++kind)
            if (kind != KilnUI::BUTTON_eMouseEnter && kind != KilnUI::BUTTON_eMouseExit)
                box->SetNativeCallback(kind, ButtonCallback{&m_Log, &LogCheckCall});
        // Callbacks and handler are attached after Initialize, so a box built with IsChecked set
        // starts its test with an empty log.
        box->SetNativeCheckHandler(ButtonCallback{&m_Log, &LogCheckHandler});
        return box;
    }
    // Moves over (x, 110), presses and releases the left button there.
    void Click(float x)
    {
        // The manager's mouse position and the position inside each input event are kept equal.
        // Click(110) lands 10 units inside a control that Add placed at (100, 100).
        m_Manager->SetMousePos(x, 110);
        for (uint8_t type : {12, 13, 14})
            m_Manager->ProcessInput(InputStruct::Pointer(type, static_cast<int16_t>(x), 110));
    }
    void Leave()
    {
        // Add places controls at y 100 and the tests use x up to 400, so (900, 600) lies clear of
        // all of them.
        m_Manager->SetMousePos(900, 600);
        m_Manager->ProcessInput(InputStruct::Pointer(12, 900, 600));
    }

    ContextBase* m_pFiles[2] = {};
    std::string m_Log;
};

TEST_F(CheckBoxTest, ClicksToggleAndCallTheHandlerFirst)
{
    CheckBoxControl* box = Add(R"(<CheckBox ID="Box" Void1="4" Void2="5"/>)");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), 13);
    // The XML gives no size, so this is the default one; it also means that a click at x 110 hits
    // the box, which spans 100 to 132.
    EXPECT_EQ(box->GetSize(), ZhqVector2(32, 32));
    Click(110);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(m_Log, "Box:checked(4,5) Box:eLClick ");
    m_Log.clear();
    Click(110);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(m_Log, "Box:unchecked(4,5) Box:eLClick ");

    // Disabled: clicks are ignored even with callbacks allowed while disabled.
    m_Log.clear();
    box->ReceiveCallbacksIfDisabled(true);
    box->SetDisabled(true);
    Click(110);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(m_Log, "");

    // SetCheck changes the state quietly; SetAndCall calls the handler.
    box->SetCheck(true);
    EXPECT_EQ(m_Log, "");
    // The quiet SetCheck left the box checked, so this is a real change. The log gets the
    // handler's entry but no eLClick, because there was no click.
    box->SetAndCall(false);
    EXPECT_EQ(m_Log, "Box:unchecked(4,5) ");
}

TEST_F(CheckBoxTest, SelectedTexturesAndBoxSide)
{
    CheckBoxControl* box = Add(R"(<CheckBox ID="Sel" UseSelectedTextures="1" IsChecked="true" TextAnchorSide="x"/>)");
    ASSERT_NE(box, nullptr);
    // No BoxOnLeft is given here and the flag is still set, so the left side is the default; the
    // second box below clears it with BoxOnLeft="0".
    EXPECT_TRUE(box->GetCheckFlags() & CheckBoxControl::BOX_ON_LEFT);
    EXPECT_TRUE(box->IsSelected()) << "checked at Initialize selects";
    EXPECT_EQ(box->GetVisState(), 4);
    // The control, its button and its text button must all show the same state while selected, so
    // a change that updates only the outer control fails here.
    EXPECT_EQ(box->GetButton()->GetVisState(), 4);
    EXPECT_EQ(box->GetTextButton()->GetVisState(), 4);
    box->SetCheck(false);
    EXPECT_FALSE(box->IsSelected());
    EXPECT_EQ(box->GetButton()->GetVisState(), 0);

    CheckBoxControl* sized = Add(R"(<CheckBox ID="Sized" ButtonSize="20,10" BoxOnLeft="0"/>)", 0, 300);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->GetSize(), ZhqVector2(20, 10));
    EXPECT_FALSE(sized->GetCheckFlags() & CheckBoxControl::BOX_ON_LEFT);
}

// The rows run in order on the same four radios and each starts from the state the previous one
// left, so moving or removing a row changes what the later ones should expect.
TEST_F(CheckBoxTest, RadioGroupsStayExclusivePerLayoutFile)
{
    struct Step
    {
        const char* action;  // "click N", "set N", "call N"
        const char* checked; // the four buttons, 1 checked
        // Covers this step alone, as the log is emptied before each one. An empty text means that
        // nothing was called: a click on a checked radio without click-off, or a quiet SetCheck.
        const char* log;
    };
    // Buttons 0 and 1: group "G" of file 0 (1 allows click-off); 2: group "G" of file 1;
    // 3: no group name, file 0.
    const Step steps[] = {
        {"click 0", "1000", "R0:checked(0,0) R0:eLClick "},
        {"click 1", "0100", "R1:checked(0,0) R1:eLClick "},
        {"click 1", "0000", "R1:unchecked(0,0) R1:eLClick "},
        {"click 0", "1000", "R0:checked(0,0) R0:eLClick "},
        {"click 0", "1000", ""},
        {"click 2", "1010", "R2:checked(0,0) R2:eLClick "},
        {"set 1", "0110", ""},
        {"call 0", "1010", "R0:checked(0,0) "},
        {"click 3", "1011", "R3:checked(0,0) R3:eLClick "},
    };
    RadioButtonControl* radios[4] = {
        static_cast<RadioButtonControl*>(Add(R"(<RadioButton ID="R0" RadioGroup="G"/>)", 0, 100)),
        static_cast<RadioButtonControl*>(Add(R"(<RadioButton ID="R1" RadioGroup="G" AllowClickOff="1"/>)", 0, 200)),
        static_cast<RadioButtonControl*>(Add(R"(<RadioButton ID="R2" RadioGroup="G"/>)", 1, 300)),
        static_cast<RadioButtonControl*>(Add(R"(<RadioButton ID="R3"/>)", 0, 400)),
    };
    for (RadioButtonControl* radio : radios)
        ASSERT_NE(radio, nullptr);
    // Without this root the "click 2" step could not reach R2, which lives in file 1.
    m_Manager->AddRootContext(m_pFiles[1]);
    EXPECT_EQ(radios[0]->GetGroupId(), radios[1]->GetGroupId());
    EXPECT_NE(radios[0]->GetGroupId(), radios[2]->GetGroupId());
    // A radio without a group name gets id 0, which keeps it apart from "G" in the same file:
    // "click 3" leaves R0 checked.
    EXPECT_EQ(radios[3]->GetGroupId(), 0u);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.action);
        m_Log.clear();
        std::istringstream words(step.action);
        std::string verb;
        int index = 0;
        words >> verb >> index;
        // The x follows from the index because the radios stand 100 apart: "click 2" gives 100 * 3
        // + 10 = 310, inside R2, which starts at 300.
        if (verb == "click")
            Click(100.0f * static_cast<float>(index + 1) + 10.0f);
        else if (verb == "set")
            radios[index]->SetCheck(true);
        else
            radios[index]->SetAndCall(true);
        std::string checked;
        for (RadioButtonControl* radio : radios)
            checked += radio->IsChecked() ? '1' : '0';
        EXPECT_EQ(checked, step.checked);
        // A radio that its group switches off adds nothing to the log. The first "click 1"
        // unchecks R0, yet only R1's two entries are expected.
        EXPECT_EQ(m_Log, step.log);
    }
    // A checked radio without click-off shows state 1 after the pointer leaves.
    Leave();
    EXPECT_EQ(radios[3]->GetVisState(), 1);
}

TEST_F(CheckBoxTest, RadiosBuiltCheckedBothStayUntilOneIsCheckedAgain)
{
    auto* a = static_cast<RadioButtonControl*>(Add(R"(<RadioButton ID="A" IsChecked="1"/>)", 0, 100));
    auto* b = static_cast<RadioButtonControl*>(Add(R"(<RadioButton ID="B" IsChecked="1"/>)", 0, 200));
    ASSERT_TRUE(a && b);
    // Building a radio as checked does not clear the others, even though these two have no group
    // name and share a file.
    EXPECT_TRUE(a->IsChecked() && b->IsChecked());
    // B is already checked, and setting it again must still clear A. An early return for an
    // unchanged state would break this.
    b->SetCheck(true);
    EXPECT_FALSE(a->IsChecked());
    EXPECT_TRUE(b->IsChecked());
}
} // namespace
