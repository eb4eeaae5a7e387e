// The text button on the real font system: the shown text and size follow the visual state,
// colour sets per state, SetText and the compound parent.
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/Button/TextButtonControl.h"
#include "KilnUI/Tests/UITestFiles.h"
#include "RenderTestSupport.h"

namespace TextButtonTests
{
using KilnUI::TextButtonControl;
// The tests compare widths measured with this face with each other, not with fixed numbers, so
// they do not depend on its exact advances.
constexpr const char* kTextButtonFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Counts the CompoundChildUpdated calls it gets.
class CompoundProbe : public KilnUI::ControlBase
{
public:
    // The pointer is kept only to be compared with the sender. The probe neither owns the child
    // nor calls through it.
    void CompoundChildUpdated(KilnUI::ControlBase* child) override
    {
        ++updates;
        last = child;
    }
    int updates = 0;
    KilnUI::ControlBase* last = nullptr;
};

class TextButtonTest : public KilnUITest::RenderFixture
{
protected:
    // The base set-up must run first, because the later lines use m_Manager. The default font is
    // static state of TextControl and outlives a test, so the old path is copied before it is
    // replaced.
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_SavedFont = KilnUI::TextControl::GetDefaultFont();
        KilnUI::TextControl::SetDefaultFont(kTextButtonFont);
        const std::u16string styles = KilnUITest::ToU16(
            m_Folder.Write("Styles.xml", R"(<Styles><Big FontSize="40"/><Small FontSize="10"/></Styles>)"));
        const std::u16string atlas = KilnUITest::ToU16(m_Folder.Write(
            "Atlas.xml",
            R"(<C><ColorSet Name="Red" Color="255,0,0,255"/><ColorSet Name="Blue" Color="0,0,255,255"/></C>)"));
        // Both documents are loaded before a test builds its first button, so the style and colour
        // set names in the button's XML have something to be found in.
        m_Manager->LoadStyleDoc(styles.c_str());
        m_Manager->LoadColorAtlas(atlas.c_str());
    }
    void TearDown() override
    {
        KilnUI::TextControl::SetDefaultFont(m_SavedFont.c_str());
        RenderFixture::TearDown();
    }
    // Gives null both when the build fails and when the XML makes another type. The type code is
    // checked before the cast, so callers only have to assert that the result is not null.
    TextButtonControl* BuildTextButton(const std::string& xml)
    {
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == TextButtonControl::kTypeCode ? static_cast<TextButtonControl*>(control)
                                                                             : nullptr;
    }
    std::string m_SavedFont;
    KilnUITest::TempFolder m_Folder;
};

TEST_F(TextButtonTest, ShownTextAndSizeFollowTheState)
{
    // "Missing" is in no loaded style document. The disabled state therefore still switches to its
    // own text, but that text keeps the normal width.
    TextButtonControl* button = BuildTextButton(
        R"(<TextButton String="Press" MouseOverStyle="Big" ButtonDownStyle="Small" DisabledStyle="Missing"/>)");
    ASSERT_NE(button, nullptr);
    const ZhqVector2 normal = button->GetSize();
    ASSERT_GT(normal.x, 0.0f);
    // Addresses are compared, not strings: all the texts read "Press", so only the pointer tells
    // which one is shown.
    EXPECT_EQ(button->GetShownText(), &button->GetTextAt(TextButtonControl::TEXT_NORMAL));
    struct Case
    {
        int32_t state;
        int32_t shown;
        int grows; // 1 larger than normal, -1 smaller, 0 the same
    };
    // States 1 to 3 have a text of their own, while 4, 5 and 6 fall back to the normal one. State
    // 0 comes last to show that the button returns to its first text and width after all the
    // others.
    const Case cases[] = {
        {1, TextButtonControl::TEXT_OVER, 1},     {2, TextButtonControl::TEXT_DOWN, -1},
        {3, TextButtonControl::TEXT_DISABLED, 0}, {4, TextButtonControl::TEXT_NORMAL, 0},
        {5, TextButtonControl::TEXT_NORMAL, 0},   {6, TextButtonControl::TEXT_NORMAL, 0},
        {0, TextButtonControl::TEXT_NORMAL, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        button->SetVisState(c.state);
        EXPECT_EQ(button->GetShownText(), &button->GetTextAt(c.shown));
        // The size is read again after each state change, because the button takes the size of the
        // text now shown: wider with "Big" at 40, narrower with "Small" at 10.
        const float width = button->GetSize().x;
        if (c.grows > 0)
            EXPECT_GT(width, normal.x);
        else if (c.grows < 0)
            EXPECT_LT(width, normal.x);
        else
            EXPECT_FLOAT_EQ(width, normal.x);
    }
    EXPECT_STREQ(button->GetText(), "Press");
}

TEST_F(TextButtonTest, ColourSetsSetTextAndCompoundParent)
{
    TextButtonControl* plain = BuildTextButton(R"(<TextButton String="a"/>)");
    ASSERT_NE(plain, nullptr);
    // With no colour attribute no flag is set, and the texts of all states share one primary
    // colour.
    EXPECT_EQ(plain->GetColorFlags(), 0u);
    for (int32_t i = 0; i < TextButtonControl::kNumTexts; ++i)
        EXPECT_EQ(plain->GetTextAt(i).GetColors().primary, plain->GetTextAt(0).GetColors().primary) << i;

    TextButtonControl* coloured =
        BuildTextButton(R"(<TextButton String="a" NormalColor="Red" MouseOverColor="Blue" DisabledColor="Nowhere"/>)");
    ASSERT_NE(coloured, nullptr);
    // Three colour attributes are given and three bits are set. DisabledColor has its bit although
    // "Nowhere" is not in the atlas, so a bit says that the attribute was present, not that its
    // set was found.
    EXPECT_EQ(coloured->GetColorFlags(), 0x1u | 0x2u | 0x8u);
    const uint32_t red = coloured->GetTextAt(TextButtonControl::TEXT_NORMAL).GetColors().primary;
    const uint32_t blue = coloured->GetTextAt(TextButtonControl::TEXT_OVER).GetColors().primary;
    EXPECT_NE(red, blue);
    EXPECT_EQ(coloured->GetTextAt(TextButtonControl::TEXT_DOWN).GetColors().primary, red) << "a copy of normal";
    EXPECT_EQ(coloured->GetTextAt(TextButtonControl::TEXT_DISABLED).GetColors().primary, red) << "name not found";

    coloured->SetColor(0x11223344u);
    // SetColor replaces the normal colour but leaves the mouse-over text alone, which keeps the
    // blue from its own colour set.
    EXPECT_EQ(coloured->GetTextAt(TextButtonControl::TEXT_NORMAL).GetColors().primary, 0x11223344u);
    EXPECT_EQ(coloured->GetTextAt(TextButtonControl::TEXT_OVER).GetColors().primary, blue);

    CompoundProbe probe;
    coloured->SetCompoundParent(&probe);
    coloured->SetText("longer text");
    coloured->SetText("x");
    // One update comes from each SetText call, not one for each state's text, although the call
    // changes them all.
    EXPECT_EQ(probe.updates, 2);
    EXPECT_EQ(probe.last, coloured);
    for (int32_t i = 0; i < TextButtonControl::kNumTexts; ++i)
        EXPECT_EQ(coloured->GetTextAt(i).GetText(), "x") << i;
    // The probe lives on this function's stack and the button does not, so the button must let go
    // of it before the function returns.
    coloured->SetCompoundParent(nullptr);
}
TEST_F(TextButtonTest, CheckBoxWidensWhenItsLabelGrows)
{
    KilnUI::ControlBase* built = Build(R"(<CheckBox String="ab" BoxOnLeft="1"/>)");
    ASSERT_NE(built, nullptr);
    auto* box = static_cast<KilnUI::CheckBoxControl*>(built);
    const float before = box->GetSize().x;
    const float label = box->GetTextButton()->GetSize().x;
    ASSERT_GT(label, 0.0f);
    // The box takes 32 and the label adds its own width, with no gap between them.
    EXPECT_FLOAT_EQ(before, 32.0f + label);
    // Only the inner label is called here. The check box has to take up the label's new width
    // without a call of its own.
    box->GetTextButton()->SetText("a much longer label");
    EXPECT_GT(box->GetSize().x, before);
    EXPECT_FLOAT_EQ(box->GetSize().x, 32.0f + box->GetTextButton()->GetSize().x);
    // Box on the left, label at the right edge.
    EXPECT_FLOAT_EQ(box->GetButton()->GetOffset().x, 0.0f);
    // The label still starts at 32 after it has grown: with the box on the left, the added width
    // goes to the right.
    EXPECT_FLOAT_EQ(box->GetTextButton()->GetOffset().x, 32.0f);
}
} // namespace TextButtonTests
