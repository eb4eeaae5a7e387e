// The grid button on the real font system: label creation and anchoring, size to text, the
// selected text colour, grid data, state offsets, text widths and what it draws.
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Grid/GridDrawRecord.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Tests/UITestFiles.h"
#include "RenderTestSupport.h"
#include "Types/List.h"

namespace GridButtonTests
{
using KilnUI::GridButtonControl;
// Text is measured with this font file. The expected sizes are therefore built from the label's
// measured size and not written as pixel numbers.
constexpr const char* kGridButtonFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GridButtonTest : public KilnUITest::RenderFixture
{
protected:
    // The default font is a static setting shared by text controls, so the old one is saved before
    // it is replaced. The style document is loaded after the base SetUp, before a button can name
    // the Framed style.
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_SavedFont = KilnUI::TextControl::GetDefaultFont();
        KilnUI::TextControl::SetDefaultFont(kGridButtonFont);
        const std::u16string styles = KilnUITest::ToU16(m_Folder.Write(
            "Styles.xml", R"(<Styles><Framed SliceCorner="4,4" SliceSize="8,8" ULSize="9,9"/></Styles>)"));
        m_Manager->LoadStyleDoc(styles.c_str());
    }
    // Puts the shared font back before the base fixture is taken down, so later tests do not
    // inherit this one.
    void TearDown() override
    {
        KilnUI::TextControl::SetDefaultFont(m_SavedFont.c_str());
        RenderFixture::TearDown();
    }
    // The type code is compared before the static_cast. A failed build and a control of another
    // type both give null, which the tests assert on.
    GridButtonControl* Button(const std::string& xml)
    {
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == GridButtonControl::kTypeCode ? static_cast<GridButtonControl*>(control)
                                                                             : nullptr;
    }
    // Holds its own copy of the font name, which stays valid after the default has been replaced.
    std::string m_SavedFont;
    KilnUITest::TempFolder m_Folder;
};

TEST_F(GridButtonTest, LabelGridDataAndStates)
{
    struct Case
    {
        std::string xml;
        bool text;
        // Anchor bits: 0x1 | 0x8 is what a label gets by default, 0x2 | 0x10 is what 'R,B' gives,
        // and 0 goes with a button that has no label.
        uint8_t anchor;
        bool gridData, gridAttributes;
        ZhqVector2 upperLeft; // the grid's corner size
    };
    // A FontSize without a String is enough to create a label, while a String of 130 characters
    // creates none. At most one of the two grid sources is marked as read in each row.
    const Case cases[] = {
        {"<GridButton/>", false, 0, false, false, {0, 0}},
        {"<GridButton String='Go'/>", true, 0x1 | 0x8, false, false, {0, 0}},
        {"<GridButton String='Go' TextAnchor='R,B'/>", true, 0x2 | 0x10, false, false, {0, 0}},
        {"<GridButton FontSize='12'/>", true, 0x1 | 0x8, false, false, {0, 0}},
        {"<GridButton String='" + std::string(130, 'x') + "'/>", false, 0, false, false, {0, 0}},
        {"<GridButton SliceCorner='6,6'/>", false, 0, false, true, {6, 6}},
        // GridData wins over the element's own grid attributes.
        {"<GridButton SliceCorner='6,6'><GridData SliceCorner='3,3'/></GridButton>", false, 0, true, false, {3, 3}},
        // The style and the element both carry grid attributes: read once, from the style first.
        {"<GridButton Style='Framed' SliceCorner='6,6'/>", false, 0, false, true, {4, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        GridButtonControl* button = Button(c.xml);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->FindTextControl() != nullptr, c.text);
        EXPECT_EQ(button->GetTextAnchor(), c.anchor);
        EXPECT_EQ(button->WasGridDataRead(), c.gridData);
        EXPECT_EQ(button->WereGridAttributesRead(), c.gridAttributes);
        EXPECT_EQ(button->GetGrid().GetPieceSize(KilnUI::kGridUpperLeft), c.upperLeft);
        // No row gives a size, so 256 by 38 is the default, and the grid has to be kept at the
        // button's size.
        EXPECT_EQ(button->GetSize(), ZhqVector2(256, 38));
        EXPECT_EQ(button->GetGrid().GetSize(), button->GetSize());
    }

    // Selected colour in states 4-6 only; state 2 with (0, 38) shifts the regions 76 down.
    GridButtonControl* button = Button("<GridButton String='Go' TextColor='255,0,0,255' "
                                       "SelectedTextColor='0,0,255,255'><GridData SliceCorner='4,4' "
                                       "StateOffsetIncrement='0,38' Texture='Strip'/></GridButton>");
    ASSERT_NE(button, nullptr);
    // Red is the low byte and alpha the high one, so '0,0,255,255' becomes 0xFFFF0000.
    const uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u;
    // The states run upwards, so state 7 also checks that the label goes back to its normal colour
    // after the selected ones.
    for (int32_t state = 0; state < 8; ++state)
    {
        button->SetVisState(state);
        const bool selected = state >= 4 && state <= 6;
        EXPECT_EQ(button->FindTextControl()->GetColors().primary, selected ? blue : red) << state;
    }
    button->SetVisState(2);
    EXPECT_EQ(button->GetGrid().GetStateOffset(), ZhqVector2(0, 76));
    // The texture offset is added to the state's own shift and does not replace it: (2, 0) + 2 *
    // (0, 38) = (2, 76).
    button->SetTextureOffsetVal(2, 0);
    EXPECT_EQ(button->GetGrid().GetStateOffset(), ZhqVector2(2, 76)) << "offset then the current state";

    GridButtonControl* plain = Button("<GridButton String='Go' TextColor='255,0,0,255'/>");
    ASSERT_NE(plain, nullptr);
    // State 5 is one of the selected states, so this reaches the fallback to the normal text
    // colour.
    plain->SetVisState(5);
    EXPECT_EQ(plain->FindTextControl()->GetColors().primary, red) << "no selected colour given";
}

TEST_F(GridButtonTest, SizeToTextAndTextWidths)
{
    GridButtonControl* button = Button("<GridButton String='Measured' SizeToText='10,4'/>");
    ASSERT_NE(button, nullptr);
    // Taken by value before the button is resized, so the later comparisons use the text size from
    // the first layout.
    const ZhqVector2 text = button->FindTextControl()->GetSize();
    ASSERT_GT(text.x, 0.0f);
    // The padding is added once to the text size as a total, not once per side.
    EXPECT_EQ(button->GetSize(), ZhqVector2(10, 4) + text);
    EXPECT_EQ(button->GetGrid().GetSize(), button->GetSize());
    EXPECT_NE(button->GetGridButtonFlags() & GridButtonControl::SIZE_TO_TEXT, 0u);
    // An explicit size ends the size-to-text mode, and SetSizeToText below turns it on again.
    button->SetSizeVal(300, 40);
    EXPECT_EQ(button->GetGridButtonFlags() & GridButtonControl::SIZE_TO_TEXT, 0u);
    button->SetSizeToText(2, 2);
    EXPECT_EQ(button->GetSize(), ZhqVector2(2, 2) + text);
    EXPECT_NE(button->GetGridButtonFlags() & GridButtonControl::SIZE_TO_TEXT, 0u);

    // The padding alone without text.
    GridButtonControl* empty = Button("<GridButton/>");
    ASSERT_NE(empty, nullptr);
    empty->SetSizeToText(7, 5);
    EXPECT_EQ(empty->GetSize(), ZhqVector2(7, 5));
    EXPECT_EQ(empty->GetText(), nullptr);
    // GetTextControl creates the missing label, with the default anchor, whereas GetText above
    // returned null for the button without one. Code that only wants to look should use
    // FindTextControl.
    KilnUI::TextControl* created = empty->GetTextControl();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(empty->GetTextAnchor(), 0x1 | 0x8);

    // A wrapping label follows the new width; a label in none of the modes keeps its widths.
    GridButtonControl* wrapped = Button("<GridButton String='Some longer words' WrapWidth='100'/>");
    ASSERT_NE(wrapped, nullptr);
    // WrapWidth turned this mode on. It decides whether a new button width is passed on to the
    // label: here the limit goes from 100 to 300, while the plain label below keeps its own.
    ASSERT_NE(wrapped->FindTextControl()->GetTextFlags() & KilnUI::TextControl::WRAP, 0u);
    wrapped->SetSizeVal(300, 40);
    EXPECT_EQ(wrapped->FindTextControl()->GetWidthLimit(), 300.0f);
    GridButtonControl* free = Button("<GridButton String='Words'/>");
    ASSERT_NE(free, nullptr);
    const float limit = free->FindTextControl()->GetWidthLimit();
    free->SetSizeVal(300, 40);
    EXPECT_EQ(free->FindTextControl()->GetWidthLimit(), limit);
}

TEST_F(GridButtonTest, DrawsGridThenChildren)
{
    GridButtonControl* button = Button("<GridButton Offset='5,6' Size='80,30' String='Go' Color='255,0,0,255'>"
                                       "<GridData SliceCorner='4,4'/><Box Size='10,10'/></GridButton>");
    ASSERT_NE(button, nullptr);
    const float one = 1.0f, zero = 0.0f;
    Graphics::CommandStream* stream = Layer(1);
    // The offset passed in is added to the button's own: 100 + 5 gives the 105 checked below.
    button->Render(stream, ZhqVector2(100, 100), one, one, zero);
    std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[0].state.shaderPackage, KilnUI::GridRecord::kShaderKind) << "the grid first";
    // A piece takes four floats in the record, and the third of them holds the x position. kColor
    // is a byte offset, so it is divided by 4 to index floats.
    EXPECT_EQ(draws[0].F(KilnUI::kGridUpperLeft * 4 + 2), 105.0f) << "upper-left piece at the button's position";
    EXPECT_EQ(draws[0].F(KilnUI::GridRecord::kColor / 4), 1.0f) << "Color tints the grid";
    EXPECT_EQ(draws[1].state.shaderPackage, 73) << "then the child box";

    // Perspective rendering draws only the children.
    Graphics::CommandStream* perspective = Layer(2);
    // The Box child does not count against this check: the loop rules out the grid's and the
    // label's shader kinds and accepts others.
    button->PerspectiveRender(perspective, ZhqVector2(0, 0), one, ZhqVector3(0, 0, 0), one);
    for (const KilnUITest::SeenDraw& draw : Draws(perspective))
    {
        EXPECT_NE(draw.state.shaderPackage, KilnUI::GridRecord::kShaderKind);
        EXPECT_NE(draw.state.shaderPackage, 69) << "nor the label's glyphs";
    }
    Types::List<const KilnUI::ControlBase*> list;
    button->GetCompoundChildren(list);
    // The grid and the label are the button's own parts, held apart from the normal child list.
    // Index 0 of that list is the Box from the markup.
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(button->IsCompoundChild(&button->GetGrid()));
    EXPECT_TRUE(button->IsCompoundChild(button->FindTextControl()));
    EXPECT_FALSE(button->IsCompoundChild(button->GetChildAt(0)));
}
} // namespace GridButtonTests

namespace GridButtonTests
{
// The markup writes the icon as Dot but the lookup is asked for "DOT", so the name arrives in
// upper case. The icon is static because a pointer to it is returned.
const KilnUI::TextIcon* GridButtonIconLookup(const char* name, uint32_t)
{
    static const KilnUI::TextIcon dot{0, 0.0f, 0.0f, 8.0f, 8.0f, 0.0f, 0.0f, 10};
    return std::string(name) == "DOT" ? &dot : nullptr;
}

// The label goes over everything the button holds: its glyph run and its icon quad come after
// the child box.
constexpr uint16_t kFontShaderKind = 69;
TEST_F(GridButtonTest, TextDrawnAfterChildren)
{
    KilnUI::UITextureInfo* atlas = m_Manager->GetTexture(u"Icons/Atlas.dds", nullptr);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(KilnUI::TextControl::AddFontIcon(atlas), 0u);
    KilnUI::TextControl::SetIconLookup(&GridButtonIconLookup);
    GridButtonControl* button = Button("<GridButton Size='80,30' String='Go[ICON_Dot]'>"
                                       "<GridData SliceCorner='4,4'/><Box Size='10,10'/></GridButton>");
    // The lookup is shared by text controls, so it is removed before the first ASSERT that could
    // leave the test. The label has resolved its icon during the build and draws it without the
    // lookup.
    KilnUI::TextControl::SetIconLookup(nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->FindTextControl()->GetLayout().icons.size(), 1u);
    const float one = 1.0f, zero = 0.0f;
    const KilnUI::AABB clip{0, 0, 500, 500};
    // Render and ClipRender both have to keep the order, so each is run on a layer of its own. The
    // clip rectangle is larger than the button and cuts nothing away.
    for (const bool clipped : {false, true})
    {
        SCOPED_TRACE(clipped ? "clipped" : "plain");
        Graphics::CommandStream* stream = Layer(clipped ? 2 : 1);
        if (clipped)
            button->ClipRender(stream, ZhqVector2(0, 0), one, one, zero, clip);
        else
            button->Render(stream, ZhqVector2(0, 0), one, one, zero);
        const std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
        ASSERT_GE(draws.size(), 4u) << "grid, child box, then the label's glyphs and icon";
        EXPECT_EQ(draws[0].state.shaderPackage, KilnUI::GridRecord::kShaderKind);
        // Draws are recognised as using the atlas by texture handle. Empty slots hold 0 and are
        // skipped, so an atlas with a handle of 0 would match nothing.
        const auto usesAtlas = [&](const KilnUITest::SeenDraw& draw) {
            for (uint32_t i = 0; i < draw.state.textureCount && i < 31; ++i)
                if (draw.state.textures[i] != 0 && draw.state.textures[i] == atlas->ownHandle)
                    return true;
            return false;
        };
        EXPECT_EQ(draws[1].state.shaderPackage, 73u) << "the child box second";
        EXPECT_FALSE(usesAtlas(draws[1]));
        bool glyphs = false, icon = false;
        // Everything after the first two draws has to belong to the label, as glyphs or as the
        // icon. Both have to appear, but their order between themselves is left open.
        for (size_t i = 2; i < draws.size(); ++i)
        {
            glyphs = glyphs || draws[i].state.shaderPackage == kFontShaderKind;
            icon = icon || usesAtlas(draws[i]);
            EXPECT_TRUE(draws[i].state.shaderPackage == kFontShaderKind || usesAtlas(draws[i])) << i;
        }
        EXPECT_TRUE(glyphs && icon) << "the label's glyphs and icon after the children";
    }
}
} // namespace GridButtonTests
