// The label on the real font system: attributes, the face chain, layout with a font, drawing
// through the text renderer and the follow-up on a new pixel scale.
#include "RenderTestSupport.h"

#include "Font/FontSystem.h"
#include "Font/TextDrawRecord.h"
#include "Font/TextRenderer.h"
#include "KilnUI/Context.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Render/RenderTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kLabelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A second face, so that a test can tell the default font from one that was asked for by name.
constexpr const char* kLabelBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class TextControlTest : public KilnUITest::RenderFixture
{
protected:
    // The default font is static and shared by all labels, so the old path is copied here and put
    // back in TearDown. It has to be set before a label is built without a font of its own.
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_SavedFont = KilnUI::TextControl::GetDefaultFont();
        KilnUI::TextControl::SetDefaultFont(kLabelFont);
    }
    void TearDown() override
    {
        KilnUI::TextControl::SetDefaultFont(m_SavedFont.c_str());
        RenderFixture::TearDown();
    }
    // Gives null when the build fails or makes a control that is not a TextControl, so callers
    // check the result first.
    KilnUI::TextControl* Label(const std::string& xml) { return dynamic_cast<KilnUI::TextControl*>(Build(xml)); }
    // Measures one glyph for an expected value, so that no font metric is written into a test. The
    // advance is read between Lock and Unlock and kept in a local variable, so the lock is
    // released before the return.
    float Advance(uint32_t face, uint32_t codePoint)
    {
        Font::FontSystem* fonts = m_Manager->GetFontSystem();
        fonts->Lock(0);
        const float advance = fonts->GetAdvance(face, codePoint);
        fonts->Unlock(0);
        return advance;
    }
    std::string m_SavedFont;
};

TEST_F(TextControlTest, AttributesFromXml)
{
    using T = KilnUI::TextControl;
    struct Case
    {
        const char* xml;
        // Only the flags in the mask are compared. A mask of 0, as in the FontSize row, leaves the
        // flags out and checks the size alone.
        uint32_t flagsMask;
        uint32_t flags;
        int fontSize;
    };
    // Align goes by its first letter: "cxyz" centres, "Right" aligns right, and "xenon" sets
    // neither flag. When WrapWidth and TruncateWidth are both given, only truncation stays on. A
    // label with no FontSize gets 18.
    const Case cases[] = {
        {R"(<Label String="x"/>)", T::ALIGN_CENTRE | T::ALIGN_RIGHT, 0, 18},
        {R"(<Label String="x" FontSize="30"/>)", 0, 0, 30},
        {R"(<Label String="x" Align="cxyz"/>)", T::ALIGN_CENTRE | T::ALIGN_RIGHT, T::ALIGN_CENTRE, 18},
        {R"(<Label String="x" Align="Right"/>)", T::ALIGN_CENTRE | T::ALIGN_RIGHT, T::ALIGN_RIGHT, 18},
        {R"(<Label String="x" Align="xenon"/>)", T::ALIGN_CENTRE | T::ALIGN_RIGHT, 0, 18},
        {R"(<Label String="x" WrapWidth="50" TruncateWidth="40"/>)", T::WRAP | T::TRUNCATE_WIDTH, T::TRUNCATE_WIDTH,
         18},
        {R"(<Label String="x" ForceIME="true" SmallCapsType="everyWORD"/>)", T::FORCE_IME | T::SMALL_CAPS_EVERY_WORD,
         T::FORCE_IME | T::SMALL_CAPS_EVERY_WORD, 18},
    };
    for (const Case& c : cases)
    {
        T* label = Label(c.xml);
        ASSERT_NE(label, nullptr) << c.xml;
        EXPECT_EQ(label->GetTextFlags() & c.flagsMask, c.flags) << c.xml;
        EXPECT_EQ(label->GetFontSize(), c.fontSize) << c.xml;
        // None of the rows names a font, so the face has to come from the default set in SetUp.
        EXPECT_NE(label->GetFont(), KilnUI::kTextNoFace) << c.xml;
    }

    T* truncated = Label(R"(<Label String="abc" TruncateWidth="100"/>)");
    ASSERT_NE(truncated, nullptr);
    // A TruncateWidth given in the XML keeps room for three ellipsis glyphs (U+2026). If one were
    // 18 wide, the limit of 100 would become 100 - 54 = 46. The same value passed to the setter
    // later is taken as it is.
    EXPECT_FLOAT_EQ(truncated->GetWidthLimit(), 100.0f - 3.0f * Advance(truncated->GetFont(), 0x2026));
    truncated->SetTruncateWidth(100.0f);
    EXPECT_FLOAT_EQ(truncated->GetWidthLimit(), 100.0f) << "a later width is not reduced";

    T* turned = Label(R"(<Label String="x" Rotate="90"/>)");
    ASSERT_NE(turned, nullptr);
    // The first three values are the cosine, the negative sine and the sine of the angle: 0, -1
    // and 1 for 90 degrees. A tolerance is needed because the cosine of a float right angle is not
    // exactly 0.
    EXPECT_NEAR(turned->GetRotation()[0], 0.0f, 1e-6f);
    EXPECT_NEAR(turned->GetRotation()[1], -1.0f, 1e-6f);
    EXPECT_NEAR(turned->GetRotation()[2], 1.0f, 1e-6f);

    T* coloured = Label(R"(<Label String="x" Color="10,20,30" EffectColor="1,2,3"/>)");
    ASSERT_NE(coloured, nullptr);
    uint32_t expected = 0;
    // The expected colour goes through the byte parser of the colour tables, so the test does not
    // depend on the channel order. The 8 is the length of "10,20,30".
    KilnUI::ColorTables::ColorFromBytes("10,20,30", 8, expected);
    EXPECT_EQ(coloured->GetColors().primary, expected);
    EXPECT_TRUE(coloured->GetTextFlags() & T::COLORS_GIVEN);

    T* text = Label(R"(<Label String="x"/>)");
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->GetSizeX(), 0.0f);
    // One row is as high as the font size, here 18.
    EXPECT_FLOAT_EQ(text->GetSizeY(), 18.0f);
    text->SetText("");
    // An empty string leaves neither size nor rows behind from the text before it.
    EXPECT_EQ(text->GetSize(), ZhqVector2(0, 0));
    EXPECT_EQ(text->GetRows(), 0u);
    std::string accents;
    // Each character takes two bytes, so 4050 of them make 8100 bytes, more than a label keeps.
    // The 8090 bytes that remain are 4045 whole characters.
    for (int i = 0; i < 4050; ++i)
        accents += "\xC3\xA9";
    text->SetText(accents.c_str());
    EXPECT_EQ(text->GetText().size(), 8090u) << "whole characters only";
    // A text read from the label's own string is copied before that string goes back.
    text->SetText(text->GetTextChars() + 8080);
    // Of the 8090 bytes, those from 8080 on were passed in: 10 bytes, or five characters.
    EXPECT_EQ(text->GetTextView(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_FALSE(text->HasText() && text->GetSize() == ZhqVector2(0, 0));
    // Null removes the text altogether, so the character pointer becomes null and does not point
    // to an empty string.
    text->SetText(nullptr);
    EXPECT_FALSE(text->HasText());
    EXPECT_EQ(text->GetTextChars(), nullptr);
    KilnUI::TextControl::SetDefaultFont(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(KilnUI::TextControl::GetDefaultFont(), kLabelFont) << "a wide path is kept as UTF-8";
}

TEST_F(TextControlTest, FaceChainAndSizes)
{
    // The default is set to bold before the label is built. The fallback below can then be told
    // from the regular face, which the fixture would otherwise have made the default.
    KilnUI::TextControl::SetDefaultFont(kLabelBoldFont);
    KilnUI::TextControl* label = Label(R"(<Label String="word"/>)");
    ASSERT_NE(label, nullptr);
    const uint32_t bold = label->GetFont();
    ASSERT_NE(bold, KilnUI::kTextNoFace);
    label->SetFont("DEJAVUSANS.TTF", 18);
    const uint32_t regular = label->GetFont();
    EXPECT_NE(regular, bold) << "found in the system font folders in any case";
    label->SetFont("NoSuchFontAnywhere.ttf", 18);
    // The fallback at the same size gives the same face number as the first label face, so the two
    // can be compared directly.
    EXPECT_EQ(label->GetFont(), bold) << "falls back to the default font";

    // A size tag sizes only its own layout: the next one starts at the control's size.
    label->SetText("[SIZE_30]x");
    // The tag raises the row above 18 for this text. The control's own font size is not touched,
    // as the last check of this group shows.
    EXPECT_GT(label->GetSizeY(), 18.0f);
    label->SetText("x");
    EXPECT_FLOAT_EQ(label->GetSizeY(), 18.0f);
    EXPECT_EQ(label->GetFontSize(), 18);

    // The last glyph reaches the limit: the line breaks at the space, which is dropped.
    label->SetText("one two");
    const auto whole = static_cast<float>(label->GetStringSize("one two"));
    // One less than the whole text's width is enough to force a break, whatever the font measures.
    label->SetWrapWidth(whole - 1.0f);
    EXPECT_EQ(label->GetRows(), 2u);
    // The label is no wider than the longer of its two words. If the space at the break were still
    // counted, the first row would be too wide.
    EXPECT_LE(label->GetSizeX(),
              static_cast<float>(std::max(label->GetStringSize("one"), label->GetStringSize("two"))));
}

TEST_F(TextControlTest, DrawsRunsThroughTheTextRenderer)
{
    Font::TextRenderer* renderer = m_Manager->GetTextRenderer();
    ASSERT_NE(renderer, nullptr);
    // The outer label has no String and the inner one has two letters, so any glyph drawn must
    // come from the child.
    KilnUI::TextControl* empty = Label(R"(<Label><Label ID="Child" String="ab"/></Label>)");
    ASSERT_NE(empty, nullptr);
    const float alpha = 1.0f;
    const float scale = 1.0f;
    // The renderer's counter keeps running, so each check takes the difference from a value read
    // just before the draw.
    uint32_t before = renderer->GetGlyphCounter();
    empty->Render(Layer(0), ZhqVector2(0, 0), alpha, scale, scale);
    EXPECT_EQ(renderer->GetGlyphCounter() - before, 2u) << "only the child's text";
    EXPECT_EQ(empty->GetMemSize(), 2 * sizeof(KilnUI::TextControl)) << "own size plus the child's";

    KilnUI::TextControl* label = Label(R"(<Label String="abc" FontStyle="Stroke"/>)");
    ASSERT_NE(label, nullptr);
    before = renderer->GetGlyphCounter();
    label->PerspectiveRender(Layer(0), ZhqVector2(0, 0), alpha, ZhqVector3(0, 0, 0), 1.0f);
    // The perspective path draws no glyphs, even for a label that has text.
    EXPECT_EQ(renderer->GetGlyphCounter(), before) << "no text in perspective";
    label->Render(Layer(0), ZhqVector2(0, 0), alpha, scale, scale);
    // Three letters are drawn twice, once for the stroke and once for the text itself, which makes
    // six glyphs.
    EXPECT_EQ(renderer->GetGlyphCounter() - before, 6u) << "stroke pass and main pass";

    // Hostile texts lay out and draw with no sanitizer report.
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "[COLOR_Red]y";
    // Among these are a three-byte character that lacks its last byte, a size far above what a
    // byte can hold, a tag that is never closed and long runs of single brackets.
    const std::string texts[] = {"\xE6\x97",      nested,      std::string(300 * 10, ']'),
                                 "[SIZE_99999]x", "abc[ICON_", std::string(8091, '[')};
    KilnUI::AABB clip{0, 0, 50, 50};
    for (const std::string& text : texts)
    {
        // The narrow width makes the texts go through line breaking as well, and the clipped draw
        // then runs over whatever rows result.
        label->SetWrapWidth(40.0f);
        label->SetText(text.c_str());
        label->ClipRender(Layer(0), ZhqVector2(0, 0), alpha, scale, scale, clip);
    }
    renderer->EndFrame(0);
}

// A clipped label's text record carries its box as left, top, right, bottom, as the device
// reads it: in the quads' order a box right of its own top clipped all of an edit box's text.
TEST_F(TextControlTest, ClippedTextCarriesItsBoxAsLeftTopRightBottom)
{
    KilnUI::TextControl* label = Label(R"(<Label String="abc"/>)");
    ASSERT_NE(label, nullptr);
    Graphics::CommandStream* stream = Layer(0);
    // The stream may already hold draws, so the count is taken first and only later ones are
    // examined.
    const size_t before = Draws(stream).size();
    // The four edges all differ, and left is greater than both top and bottom. A swapped order
    // therefore cannot give the same numbers by chance.
    const KilnUI::AABB clip{600.0f, 300.0f, 760.0f, 316.0f};
    label->ClipRender(stream, ZhqVector2(600, 300), 1.0f, 1.0f, 1.0f, clip);
    const auto draws = Draws(stream);
    bool sawText = false;
    for (size_t i = before; i < draws.size(); ++i)
    {
        // Draws of other kinds are passed over. A text draw is recognised by constants of exactly
        // the size of a TextDrawRecord.
        if (draws[i].constants.size() != sizeof(Font::TextDrawRecord))
            continue;
        sawText = true;
        // The offset is in bytes and the constants are read as four-byte floats, so dividing by 4
        // gives the index of the box's first value.
        const uint32_t word = offsetof(Font::TextDrawRecord, clip) / 4;
        EXPECT_FLOAT_EQ(draws[i].F(word), 600.0f);
        EXPECT_FLOAT_EQ(draws[i].F(word + 1), 300.0f);
        EXPECT_FLOAT_EQ(draws[i].F(word + 2), 760.0f);
        EXPECT_FLOAT_EQ(draws[i].F(word + 3), 316.0f);
    }
    // Without this check the test would pass with no comparison made if the label drew no text at
    // all.
    EXPECT_TRUE(sawText);
    m_Manager->GetTextRenderer()->EndFrame(0);
}

// The icon is static, so the returned pointer stays valid after the call. The text says
// [ICON_Star] but the name compared here is STAR: the layout passes icon names in upper case.
const KilnUI::TextIcon* LabelIconLookup(const char* name, uint32_t)
{
    static const KilnUI::TextIcon star{0, 4.0f, 8.0f, 16.0f, 12.0f, 1.0f, 2.0f, 20};
    return std::string(name) == "STAR" ? &star : nullptr;
}

TEST_F(TextControlTest, FontIconsRegisterOncePlaceAndDraw)
{
    KilnUI::UITextureInfo* atlas = m_Manager->GetTexture(u"Icons/Atlas.dds", nullptr);
    KilnUI::UITextureInfo* again = m_Manager->GetTexture(u"Icons/Atlas.dds", nullptr);
    ASSERT_NE(atlas, nullptr);
    // Null also gives 0, the same as the first atlas, so the return value alone does not tell a
    // failure. The count of 1 below shows that null added nothing.
    EXPECT_EQ(KilnUI::TextControl::AddFontIcon(nullptr), 0u);
    EXPECT_EQ(KilnUI::TextControl::AddFontIcon(atlas), 0u);
    EXPECT_EQ(KilnUI::TextControl::AddFontIcon(again), 0u) << "the same texture name, the same index";
    // Gives back the second reference to the texture. The icon table still counts its one atlas
    // afterwards.
    m_Manager->ReleaseTexture(again);
    EXPECT_EQ(KilnUI::TextControl::GetFontIconAtlasCount(), 1u);

    // The lookup is needed only while the label is built, because the text is laid out then. It is
    // removed straight after, so it cannot reach other tests, and the later Render works from the
    // stored layout.
    KilnUI::TextControl::SetIconLookup(&LabelIconLookup);
    KilnUI::TextControl* label = Label(R"(<Label String="ab[ICON_Star]c"/>)");
    KilnUI::TextControl::SetIconLookup(nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->GetLayout().icons.size(), 1u);
    const float pen = static_cast<float>(label->GetStringSize("ab"));
    // The icon sits at the pen after "ab", moved right by its offset of 1. Vertically it is raised
    // by its height of 12 and lowered by its offset of 2, which gives -10.
    EXPECT_FLOAT_EQ(label->GetLayout().icons[0].x, pen + 1.0f);
    EXPECT_FLOAT_EQ(label->GetLayout().icons[0].y, -12.0f + 2.0f);
    ASSERT_EQ(label->GetLayout().runs.size(), 2u);
    // The text after the icon starts 20 further on. That is the icon's own advance, the last value
    // in its table, and not its drawn width.
    EXPECT_FLOAT_EQ(label->GetLayout().runs[1].x, pen + 20.0f);
    const size_t before = Draws(Layer(0)).size();
    const float one = 1.0f;
    label->Render(Layer(0), ZhqVector2(0, 0), one, one, one);
    EXPECT_GT(Draws(Layer(0)).size(), before) << "the icon's quad";
}

// "full"/"parent" width values and a parent-relative "Size" make the wrap limit follow the
// parent; the base follows the parent's width too and anchoring keeps the laid-out width.
TEST_F(TextControlTest, RelativeWidthsFollowTheParent)
{
    // Ten words are too long for any of the three limits, so each label has to wrap.
    const std::string words = "one two three four five six seven eight nine ten";
    KilnUI::ControlBase* root = Build(R"(<Container Size="200,100"><Label WrapWidth="parent-20" String=")" + words +
                                      R"("/><Label Size="parent-60,20" String=")" + words +
                                      R"("/><Label WrapWidth="90" String=")" + words + R"("/></Container>)");
    ASSERT_NE(root, nullptr);
    struct Case
    {
        int child;
        bool relative;
        float limit;
    };
    // With a parent 200 wide, "parent-20" gives 180 and "parent-60" gives 140. The third label has
    // a plain width of 90 and must not be marked as relative.
    const Case cases[] = {{0, true, 180.0f}, {1, true, 140.0f}, {2, false, 90.0f}};
    for (const Case& c : cases)
    {
        auto* label = dynamic_cast<KilnUI::TextControl*>(root->GetChildAt(c.child));
        ASSERT_NE(label, nullptr) << c.child;
        EXPECT_EQ(label->IsWidthRelative(), c.relative) << c.child;
        EXPECT_EQ((label->GetLayoutFlags() & KilnUI::TextControl::kBaseRelativeWidth) != 0, c.relative) << c.child;
        EXPECT_GT(label->GetRows(), 1u) << c.child;
        EXPECT_LE(label->GetSizeX(), c.limit) << c.child;
        // The lower bound proves that the right limit was used. A label limited to 180 must come
        // out wider than 120, so one that wrapped at a much smaller width fails.
        EXPECT_GT(label->GetSizeX(), c.limit - 60.0f) << c.child << ": wraps near its limit";
        EXPECT_FLOAT_EQ(label->GetSizeX(), label->GetLayout().width) << c.child << ": anchoring keeps the text width";
    }
}

TEST_F(TextControlTest, NewPixelScaleLaysTheLabelOutAgain)
{
    KilnUI::TextControl* label = Label(R"(<Label String="Hi"/>)");
    ASSERT_NE(label, nullptr);
    const uint32_t face = label->GetFont();
    const float width = label->GetSizeX();
    // The scale is set before the event is raised, so a label that reacts to the event already
    // finds the new value.
    m_Manager->SetPixelScale(1.5f);
    UIEvent::UIE_SystemUpdateUIData record{};
    record.m_iKind = UIEvent::SCREEN_RESIZE;
    Events::Raise<UIEvent::SystemUpdateUI>(record);
    EXPECT_NE(label->GetFont(), face) << "a face at the new scale";
    // Label sizes are not in device pixels, so the width stays about the same with a face 1.5
    // times as dense. The tolerance of 1 leaves room for advances that round differently at the
    // new size.
    EXPECT_NEAR(label->GetSizeX(), width, 1.0f);
}
} // namespace
