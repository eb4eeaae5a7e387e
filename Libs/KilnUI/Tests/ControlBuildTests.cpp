// Building controls from layout elements and styles; the attribute parsers and the word
// splitter.
#include "KilnUI/Core/ControlFactory.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Tests/LayoutTestSupport.h"
#include "KilnUI/Tests/UITestFiles.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using KilnUI::ControlBase;

// This fixture adds nothing of its own. Build and m_Manager, which the tests below use, come from
// LayoutTest.
class ControlBuildTest : public KilnUITest::LayoutTest
{
};

// Every row builds one control from its XML and hands it to the row's own check. The styles and
// the colour atlas are loaded before the loop because the rows refer to them by name.
TEST_F(ControlBuildTest, AttributeTable)
{
    // The XML is a std::string, not a plain pointer, because one row puts its text together at run
    // time from repeated characters.
    struct Case
    {
        std::string xml;
        std::function<void(const ControlBase&)> check;
    };
    // Several rows fix what happens when attributes meet. Bits 0x600 are the two auto-size
    // directions: "Vertical" leaves 0x400 of the style's 0x600, while the unknown word "maybe"
    // leaves the style's value alone. Disabled="false" does not undo a style's Disabled="1".
    // InnerPadding="7,9" sets the inner offset to its truncated half, 3,4, unless InnerOffset is
    // given. ConsumeMouse="false" wins over ConsumeAllMouse="true", and SizePadding wins over a
    // Padding written after it. ModalBlocksInput sets bit 0x200 for "False" but not for "yes",
    // although ParseBool reads "yes" as false.
    const Case cases[] = {
        {R"(<Container Size="full,parent-20"/>)",
         [](const ControlBase& c) {
             // "full" is already resolved to the screen width when the build returns; no
             // Initialize call is needed.
             EXPECT_EQ(c.GetSize().x, 1280.0f);
             // A parent-relative size keeps its signed difference in a field of its own, as the
             // parent's size is not known at this point.
             EXPECT_EQ(c.GetParentRelativeSizeValue().y, -20.0f);
             // The mask covers the size mode bits. 0x240 is 0x40, full width, plus 0x200, height
             // from the parent.
             EXPECT_EQ(c.GetLayoutFlags() & 0x3C0u, 0x240u);
         }},
        {R"(<Container Offset="50%,10"/>)",
         [](const ControlBase& c) {
             // A percentage is stored as a fraction, 50% as 0.5, and is turned into pixels only
             // when the control is anchored.
             EXPECT_FLOAT_EQ(c.GetOffset().x, 0.5f);
             EXPECT_EQ(c.GetOffset().y, 10.0f);
             // 0x400 marks x as a fraction. 0x800 would do the same for y and must stay clear,
             // since 10 is in pixels.
             EXPECT_EQ(c.GetLayoutFlags() & 0xC00u, 0x400u);
         }},
        {R"(<Container Size="100x40"/>)", [](const ControlBase& c) { EXPECT_EQ(c.GetSize(), ZhqVector2(100, 40)); }},
        {R"(<Container Size="100 40" Offset="3|4"/>)",
         [](const ControlBase& c) {
             // A space and a bar separate two numbers just as a comma or an x does.
             EXPECT_EQ(c.GetSize(), ZhqVector2(100, 40));
             EXPECT_EQ(c.GetOffset(), ZhqVector2(3, 4));
         }},
        {R"(<Container AutoSize="1" Style="Both"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetFlags() & 0x600u, 0x600u); }},
        {R"(<Container Style="Both" AutoSize="Vertical"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetFlags() & 0x600u, 0x400u); }},
        {R"(<Container Style="Both" AutoSize="maybe"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetFlags() & 0x600u, 0x600u); }},
        {R"(<Container Style="Off" Disabled="false"/>)",
         [](const ControlBase& c) { EXPECT_TRUE(c.GetFlags() & ControlBase::DISABLED); }},
        {R"(<Container InnerPadding="7,9"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetInnerOffset(), ZhqVector2(3, 4)); }},
        {R"(<Container InnerPadding="7,9" InnerOffset="0,0"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetInnerOffset(), ZhqVector2(0, 0)); }},
        {R"(<Container ConsumeMouse="false" ConsumeAllMouse="true"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetMouseFlags() & 0x38u, 0u); }},
        {R"(<Container ConsumeAllMouse="T" ConsumeMouseWheel="0"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetMouseFlags() & 0x38u, 0x18u); }},
        {R"(<Container debug="+3"/>)", [](const ControlBase& c) { EXPECT_EQ(c.GetDebugFlags(), 0x93u); }},
        {R"(<Container d="#12"/>)", [](const ControlBase& c) { EXPECT_EQ(c.GetTag(), 12u); }},
        {R"(<Container d="*id"/>)", [](const ControlBase& c) { EXPECT_EQ(c.GetDebugFlags(), 0x47u); }},
        {R"(<Container ModalBlocksInput="False"/>)",
         [](const ControlBase& c) { EXPECT_TRUE(c.GetMouseFlags() & 0x200u); }},
        {R"(<Container ModalBlocksInput="yes"/>)",
         [](const ControlBase& c) { EXPECT_FALSE(c.GetMouseFlags() & 0x200u); }},
        {R"(<Container Anchor="R,B" AnchorSide="O,I"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetLayoutFlags() & 0x3Fu, 0x16u); }},
        {R"(<Container Anchor="C,C" AnchorSide="i,o"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetLayoutFlags() & 0x3Fu, 0x29u); }},
        {R"(<Container ID="Panel" Hidden="1" NoClip="t" Alpha="0.5" MinSize="4,5" Padding="1,2"/>)",
         [](const ControlBase& c) {
             EXPECT_STREQ(c.GetID(), "Panel");
             // Hidden and NoClip are checked together, so both bits of the mask must be set. "t"
             // counts as true just as "1" does.
             EXPECT_EQ(c.GetFlags() & 0x104u, 0x104u);
             EXPECT_FLOAT_EQ(c.GetAlpha(), 0.5f);
             EXPECT_EQ(c.GetMinSize(), ZhqVector2(4, 5));
             EXPECT_EQ(c.GetPadding(), ZhqVector2(1, 2));
         }},
        {R"(<Container SizePadding="3,3" Padding="9,9"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetPadding(), ZhqVector2(3, 3)); }},
        {R"(<Container Color="Gold,128"/>)", [](const ControlBase& c) { EXPECT_EQ(c.GetColorValue(), 0x8000C8FFu); }},
        {R"(<Container Color="1,2,3"/>)", [](const ControlBase& c) { EXPECT_EQ(c.GetColorValue(), 0xFF030201u); }},
        {R"(<Container ToolTip="Hello" ToolTipType="Small"/>)",
         [](const ControlBase& c) {
             EXPECT_STREQ(c.GetToolTipString(), "Hello");
             // Giving the text is enough to turn the tooltip on; there is no separate attribute
             // for it in this row.
             EXPECT_TRUE(c.GetFlags() & ControlBase::TOOLTIP_ENABLED);
             EXPECT_NE(c.GetToolTipType(), 0u);
         }},
        {R"(<Container ShowOnMouseOver="1" HideOnMouseOver="1" ShowOnMouseOut="true"/>)",
         [](const ControlBase& c) {
             // The three mouse-over groups do not exclude one another: each attribute adds its own
             // bit.
             EXPECT_EQ(c.GetMouseFlags() & 0x7u, 0x7u);
             // The control is SKIPPED straight after the build, before any mouse-over has been
             // granted or lost.
             EXPECT_TRUE(c.GetFlags() & ControlBase::SKIPPED);
         }},
        {R"(<Container TutorialActive="1"/>)",
         [](const ControlBase& c) { EXPECT_TRUE(c.GetFlags() & ControlBase::TUTORIAL_HIGHLIGHT); }},
        // Values that are not read: non-7-bit, too long, unparsable numbers.
        {"<Container ID=\"caf\xC3\xA9\" Size=\"nan,1e999\" Offset=\"-99999999999,x,,x\"/>",
         [](const ControlBase& c) {
             // One character outside 7-bit ASCII drops the whole ID. It is not shortened to "caf".
             EXPECT_EQ(c.GetID(), nullptr);
             // "nan" does come through as a NaN, and 1e999 overflows to infinity instead of being
             // clamped or set to zero. A NaN is unequal to itself, hence isnan.
             EXPECT_TRUE(std::isnan(c.GetSize().x));
             EXPECT_TRUE(std::isinf(c.GetSize().y));
             // The offset is held as a float here, so a value far outside the int range survives.
             // The rest of the text, "x,,x", is made of separators and gives no y.
             EXPECT_EQ(c.GetOffset().x, -99999999999.0f);
         }},
        {"<Container ID=\"" + std::string(300, 'a') + "\" Size=\"" + std::string(260, '7') + "\"/>",
         [](const ControlBase& c) {
             // Text that is too long is ignored as a whole, not cut: the ID stays null and the
             // size keeps its zeros.
             EXPECT_EQ(c.GetID(), nullptr);
             EXPECT_EQ(c.GetSize(), ZhqVector2(0, 0));
         }},
        {R"(<Container Style="Missing" Style="Sized"/>)",
         [](const ControlBase& c) { EXPECT_EQ(c.GetSize(), ZhqVector2(11, 12)); }},
    };
    KilnUITest::TempFolder folder;
    // The element name is the style's name. "Missing" is left out on purpose: the last row shows
    // that an unknown style is passed over and that a second Style attribute is still applied.
    const std::u16string styles = KilnUITest::ToU16(folder.Write("Styles.xml", R"(<Styles>
  <Both AutoSize="true"/><Off Disabled="1"/><Sized Size="11,12"/></Styles>)"));
    // With Gold as 255,200,0, the text "Gold,128" becomes 0x8000C8FF: alpha 128 in the top byte,
    // then blue 0, green 200 and red 255. Without a fourth number, as in "1,2,3", alpha is 0xFF.
    const std::u16string atlas =
        KilnUITest::ToU16(folder.Write("Atlas.xml", R"(<C><Color Name="Gold" Color="255,200,0"/></C>)"));
    // Styles and colours are looked up while a control is being built, so both files must be
    // loaded before the first Build.
    m_Manager->LoadStyleDoc(styles.c_str());
    m_Manager->LoadColorAtlas(atlas.c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const ControlBase* control = Build(c.xml);
        // The check takes a reference, so a failed build has to end the test here.
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->GetFlags() & ControlBase::OWNED_BY_PARENT); // built from XML
        c.check(*control);
    }
}

// Group elements are not controls themselves: what stands inside them becomes a direct child of
// the outer container, marked with mouse-over bits. Thumb, InstanceTest, Unknown and GridX add no
// child, which leaves A, B and C in document order.
TEST_F(ControlBuildTest, MouseOverGroupsAndChildren)
{
    ControlBase* parent = Build(R"(<Container>
  <ShowOnMouseOver><Container ID="A"/><Thumb/></ShowOnMouseOver>
  <HideOnMouseOver><Image ID="B"/></HideOnMouseOver>
  <Label ID="C"/><InstanceTest Name="Row"/><Unknown/><GridX/>
</Container>)");
    ASSERT_NE(parent, nullptr);
    // The container with the groups carries a bit of its own, separate from the group bits on its
    // children.
    EXPECT_TRUE(parent->GetMouseFlags() & 0x40u);
    ASSERT_EQ(parent->GetNumChildren(), 3);
    for (int i = 0; i < 2; ++i)
    {
        const ControlBase* child = parent->GetChildAt(i);
        // The same bit, 0x2, is expected on both children, although B comes from the
        // HideOnMouseOver element.
        EXPECT_EQ(child->GetMouseFlags() & 0x2u, 0x2u) << i;
        EXPECT_TRUE(child->GetFlags() & ControlBase::SKIPPED) << i;
        EXPECT_EQ(child->GetParent(), parent);
    }
    EXPECT_STREQ(parent->GetChildAt(0)->GetID(), "A");
    EXPECT_STREQ(parent->GetChildAt(1)->GetID(), "B");
    EXPECT_STREQ(parent->GetChildAt(2)->GetID(), "C");
    EXPECT_EQ(parent->GetChildAt(2)->GetType(), ControlBase::TYPE_TEXT);
}

// The expected rows are compared with the factory's table index by index, so their order matters.
// Each tag is then built to see which type comes out and which cache the object was taken from.
TEST_F(ControlBuildTest, FactoryRowsGiveTheirTypeFromTheirCache)
{
    struct Expected
    {
        const char* tag;
        int type; // -1: no control
        const char* cache;
    };
    // Two tags may share a type and a cache, as Box and ColorBox do, and two caches may share a
    // type, as with Container and Platform, both 0. ToolTipType has a row in the table but builds
    // no control. The types are written as plain numbers, so renumbering one fails here.
    const Expected rows[] = {
        {"ScrollAnim", 4, "ScrollAnim"},
        {"FlipAnim", 5, "FlipAnim"},
        {"SlideAnim", 6, "SlideAnim"},
        {"AlphaAnim", 7, "AlphaAnim"},
        {"Button", 1, "ButtonControl"},
        {"TextButton", 19, "TextButtonControl"},
        {"Image", 2, "ImageControl"},
        {"Label", 3, "TextControl"},
        {"Stack", 11, "StackControl"},
        {"Context", 8, "ContextBase"},
        {"DLLContext", 9, "DLLContext"},
        {"LuaContext", 10, "LuaContext"},
        {"CheckBox", 13, "CheckBoxControl"},
        {"GridButton", 23, "GridButtonControl"},
        {"Grid", 12, "GridControl"},
        {"ScrollPanel", 14, "ScrollPanelControl"},
        {"Meter", 18, "MeterControl"},
        {"Bar", 15, "BarControl"},
        {"TextureBar", 26, "TextureBarControl"},
        {"Box", 16, "ColorBoxControl"},
        {"ColorBox", 16, "ColorBoxControl"},
        {"Drag", 29, "DragControl"},
        {"BoxButton", 17, "ColorBoxButtonControl"},
        {"WorldAnchor", 20, "WorldAnchorControl"},
        {"RadioButton", 21, "RadioButtonControl"},
        {"Container", 0, "ControlBase"},
        {"Slider", 22, "SliderControl"},
        {"EditBox", 24, "EditBoxControl"},
        {"PullDown", 25, "PullDownControl"},
        {"SimplePullDown", 34, "SimplePullDownControl"},
        {"TabControl", 35, "TabControl"},
        {"Line", 27, "LineControl"},
        {"ToolTipType", -1, nullptr},
        {"Tutorial", 30, "TutorialControl"},
        {"Movie", 31, "MovieControl"},
        {"Render", 32, "RenderControl"},
        {"Platform", 0, "PlatformControl"},
        {"ListBox", 36, "ListBoxControl"},
        {"MultiSelectListBox", 37, "MultiSelectListBoxControl"},
        {"Graph", 38, "GraphControl"},
    };
    uint32_t count = 0;
    const KilnUI::ControlFactoryRow* table = KilnUI::GetControlFactoryRows(count);
    // This has to stop the test on a mismatch, because the loop below uses one count to index both
    // tables.
    ASSERT_EQ(count, sizeof(rows) / sizeof(rows[0]));
    // The caches have no count to ask for: the walk ends at the first index that gives null. An
    // unknown name also gives null, which the loop reports as a failure.
    auto cacheByName = [](const char* name) -> KilnUI::UIObjectCache* {
        for (uint32_t i = 0; KilnUI::GetClassCacheAt(i); ++i)
            if (std::strcmp(KilnUI::GetClassCacheAt(i)->GetName(), name) == 0)
                return KilnUI::GetClassCacheAt(i);
        return nullptr;
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(rows[i].tag);
        EXPECT_STREQ(table[i].tag, rows[i].tag);
        KilnUI::UIObjectCache* cache = rows[i].cache ? cacheByName(rows[i].cache) : nullptr;
        // The use count is compared as a difference, so objects still alive from an earlier row
        // with the same cache do not disturb it.
        const uint32_t before = cache ? cache->GetNumInUse() : 0;
        // A pull-down needs its button to be built at all.
        const std::string tag = rows[i].tag;
        // The inner Button is taken from ButtonControl, a different cache, so the pull-down's own
        // cache still grows by exactly one.
        ControlBase* control = Build(tag == "PullDown" || tag == "SimplePullDown"
                                         ? "<" + tag + "><ButtonData><Button/></ButtonData></" + tag + ">"
                                         : "<" + tag + "/>");
        if (rows[i].type < 0)
        {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetType(), rows[i].type);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->GetNumInUse(), before + 1);
    }
}

TEST_F(ControlBuildTest, DataTagsAndUnknownNamesBuildNothing)
{
    // Adds up the objects in use over every class cache, so a leak shows whatever class it belongs
    // to.
    auto totalInUse = [] {
        uint32_t total = 0;
        for (uint32_t i = 0; KilnUI::GetClassCacheAt(i); ++i)
            total += KilnUI::GetClassCacheAt(i)->GetNumInUse();
        return total;
    };
    const uint32_t before = totalInUse();
    uint32_t count = 0;
    const char* const* tags = KilnUI::GetDataTags(count);
    EXPECT_EQ(count, 13u);
    // The nested Container would be a valid control on its own. It must not be built either, or
    // the total at the end would differ.
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(Build("<" + std::string(tags[i]) + "><Container/></" + tags[i] + ">"), nullptr) << tags[i];
    // These names come close to Grid and Container: longer, in another case, or cut short. A tag
    // must match exactly, including case.
    for (const char* name : {"GridX", "grid", "Containers", "Gri"})
        EXPECT_EQ(Build("<" + std::string(name) + "/>"), nullptr) << name;
    EXPECT_EQ(totalInUse(), before);
}

// The style sets both size and ID while the element sets only the size. A size of 5,6 together
// with the style's ID proves that both were applied, and in that order.
TEST_F(ControlBuildTest, AContainerTakesItsStyleBeforeItsOwnAttributes)
{
    KilnUITest::TempFolder folder;
    const std::u16string styles =
        KilnUITest::ToU16(folder.Write("S.xml", R"(<S><Wide Size="300,10" ID="FromStyle"/></S>)"));
    m_Manager->LoadStyleDoc(styles.c_str());
    const ControlBase* container = Build(R"(<Container Style="Wide" Size="5,6"/>)");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetSize(), ZhqVector2(5, 6));
    EXPECT_STREQ(container->GetID(), "FromStyle");
    // An image applies its style itself, before its own attributes.
    const ControlBase* image = Build(R"(<Image Style="Wide" Size="7,8"/>)");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetSize(), ZhqVector2(7, 8));
    EXPECT_STREQ(image->GetID(), "FromStyle");
}

TEST(UIText, ParsersAndTokenizer)
{
    KilnUI::UIToken tokens[4];
    // A lone x is a separator, so this gives a, b, c and d, exactly as many as the array holds.
    EXPECT_EQ(KilnUI::SplitUITokens("a,b x c|d", tokens, 4), 4u);
    // A run of separators makes no empty tokens.
    EXPECT_EQ(KilnUI::SplitUITokens(",,||  ", tokens, 4), 0u);
    EXPECT_EQ(KilnUI::SplitUITokens(nullptr, tokens, 4), 0u);
    EXPECT_EQ(KilnUI::ParseInt("-99999999999"), KilnUI::ParseInt("-99999999999")); // defined, no trap
    EXPECT_EQ(KilnUI::ParseInt("42,7"), 42);
    EXPECT_EQ(KilnUI::ParseInt(""), 0);
    ZhqVector2 v(9, 9);
    KilnUI::ParseVector2("5", v);
    EXPECT_EQ(v, ZhqVector2(5, 9)); // a missing token leaves its component
    ZhqVector2 size, relative;
    // The keywords ignore case. The last argument supplies the value for both components, the
    // "parent" one included.
    EXPECT_EQ(KilnUI::ParseSize("FULL,Parent", size, relative, ZhqVector2(10, 20)), 0x40u | 0x200u);
    EXPECT_EQ(size, ZhqVector2(10, 20));
    EXPECT_EQ(relative.y, 0.0f);
    float one = 0, rel = 0;
    // A single component reports the width's bit, 0x100; for "parent" in second place ParseSize
    // gives 0x200.
    EXPECT_EQ(KilnUI::ParseSizeComponent("parent+8", one, rel, 30), 0x100u);
    EXPECT_EQ(rel, 8.0f);
    ZhqVector2 offset;
    EXPECT_EQ(KilnUI::ParseOffset("10,25%", offset), 0x800u);
    EXPECT_FLOAT_EQ(offset.y, 0.25f);
    EXPECT_TRUE(KilnUI::ParseBool("True"));
    EXPECT_TRUE(KilnUI::ParseBool("1"));
    EXPECT_FALSE(KilnUI::ParseBool("yes"));
    EXPECT_FALSE(KilnUI::ParseBool(""));
}

TEST(UIText, SplitWordsIsCutToTheRecordsField)
{
    // The guard bytes lie behind the record, so a write that runs past its end changes them.
    struct Guarded
    {
        UIEvent::UIE_DebugConsoleInputData record;
        unsigned char guard[64];
    } data;
    // The fill also covers the text field, so the terminator that strlen needs below can only come
    // from SplitWords.
    std::memset(&data, 0xAB, sizeof(data));
    std::string line;
    for (int i = 0; i < 200; ++i)
        line += "word ";
    line.resize(1000, 'z');
    // The call fills the record and also a word store shared by all callers, which GetWord reads
    // without being given a record.
    KilnUI::SplitWords(data.record.m_uWordCount, data.record.m_szText, sizeof(data.record.m_szText), line.c_str());
    EXPECT_EQ(std::strlen(data.record.m_szText), sizeof(data.record.m_szText) - 1);
    for (unsigned char byte : data.guard)
        ASSERT_EQ(byte, 0xAB);
    // The line has 200 words, but the count stops at the store's limit, and asking for the word at
    // that limit gives an empty string.
    EXPECT_EQ(data.record.m_uWordCount, KilnUI::kMaxWords);
    EXPECT_STREQ(KilnUI::GetWord(0), "word");
    EXPECT_STREQ(KilnUI::GetWord(KilnUI::kMaxWords), "");

    const std::string longWord(400, 'q');
    KilnUI::SplitWords(data.record.m_uWordCount, data.record.m_szText, sizeof(data.record.m_szText),
                       ("go " + longWord).c_str());
    EXPECT_EQ(data.record.m_uWordCount, 2u);
    EXPECT_EQ(std::strlen(KilnUI::GetWord(1)), KilnUI::kWordLength - 1);
    // The first call left "word" at this index. The second call has only two words, so the old one
    // must no longer be visible.
    EXPECT_STREQ(KilnUI::GetWord(2), "");
}
} // namespace

namespace
{
TEST(UILocalize, CopiesAreSharedAndWideTextIsConverted)
{
    // The cast picks the overload: a bare nullptr would fit the narrow and the wide one equally
    // well.
    KilnUI::LocalizedString empty = KilnUI::LocalizeCopy(static_cast<const char*>(nullptr));
    EXPECT_FALSE(empty.HasText());
    EXPECT_STREQ(empty.GetText(), "");
    // The inner block ends the lives of two copies while the first string is still in use. Its
    // text must survive that.
    KilnUI::LocalizedString first = KilnUI::LocalizeCopy("Hello");
    {
        KilnUI::LocalizedString second = first;
        KilnUI::LocalizedString third;
        third = second;
        // Self-assignment must not let go of the text before taking it again.
        third = third;
        EXPECT_STREQ(third.GetText(), "Hello");
    }
    EXPECT_STREQ(first.GetText(), "Hello");
    // The UTF-16 unit 00E9 becomes the two UTF-8 bytes C3 A9.
    EXPECT_STREQ(KilnUI::LocalizeCopy(u"caf\u00e9").GetText(), "caf\xC3\xA9");
    EXPECT_FALSE(KilnUI::LocalizeCopy(u"").HasText());
}
} // namespace
