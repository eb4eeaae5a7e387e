// Style documents: precedence, slots, reload of changed files.
#include "KilnUI/Manager/StyleDocs.h"
#include "KilnUI/Tests/UITestFiles.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace
{
using KilnUI::StyleDocs;

// The "V" attribute of the named style, "" when there is none.
std::string StyleValue(const StyleDocs& docs, const char* name)
{
    XML::Element style;
    if (!docs.GetStyleElement(style, name))
        return "";
    XMLSerialization::Attribute attribute;
    const char* text = nullptr;
    uint32_t length = 0;
    // An empty result covers a missing style, a missing "V" and a value that cannot be read, so a
    // test expecting "" cannot tell these apart.
    if (!style.FindAttribute(attribute, "V") || !attribute.GetValueAscii(text, length))
        return "";
    return std::string(text, length);
}

// Adds to the stamp the last write left, so a rewrite counts as changed even when both writes fall
// in one tick of the file clock. Callers pass growing offsets (10, 20, 30) because each rewrite
// resets the stamp to about now; repeating an offset could give the same stamp twice.
void TouchLater(const std::string& path, int seconds)
{
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
}

TEST(StyleDocs, LaterDocumentsWinAndSlotsAreLimited)
{
    KilnUITest::TempFolder folder;
    const auto core = KilnUITest::ToU16(folder.Write("CoreStyles.xml", R"(<S><A V="core"/><B V="core"/></S>)"));
    const auto app = KilnUITest::ToU16(folder.Write("App.xml", R"(<S><A V="app"/><A V="second"/></S>)"));
    const auto broken = KilnUITest::ToU16(folder.Write("Broken.xml", R"(<S><A V="broken")"));
    const auto extra = KilnUITest::ToU16(folder.Write("Extra.xml", R"(<S><B V="extra"/></S>)"));
    StyleDocs docs;
    docs.LoadStyleDoc(core.c_str());
    docs.LoadStyleDoc(app.c_str());
    docs.LoadStyleDoc(broken.c_str()); // does not take a slot
    docs.LoadStyleDoc(nullptr);
    EXPECT_EQ(docs.GetNumDocs(), 2u);
    EXPECT_EQ(StyleValue(docs, "A"), "app"); // the first of two in one document
    // The later document has no "B", so the lookup falls back to the earlier one.
    EXPECT_EQ(StyleValue(docs, "B"), "core");
    // Loading the same path again takes a slot of its own: the two documents become three here and
    // four with the next load.
    docs.LoadStyleDoc(core.c_str());
    docs.LoadStyleDoc(extra.c_str());
    EXPECT_EQ(docs.GetNumDocs(), 4u);
    EXPECT_EQ(StyleValue(docs, "B"), "extra");
    const auto fifth = KilnUITest::ToU16(folder.Write("Fifth.xml", R"(<S><B V="fifth"/></S>)"));
    // All four slots are taken, so this load is dropped and replaces nothing; otherwise "B" would
    // read "fifth".
    docs.LoadStyleDoc(fifth.c_str());
    EXPECT_EQ(docs.GetNumDocs(), 4u);
    EXPECT_EQ(StyleValue(docs, "B"), "extra");
    XML::Element none;
    EXPECT_FALSE(docs.GetStyleElement(none, "Missing"));
    EXPECT_FALSE(docs.GetStyleElement(none, ""));
}

TEST(StyleDocs, ChangedFilesAreReadAgainAndUnchangedOnesAreNot)
{
    KilnUITest::TempFolder folder;
    const std::string path = folder.Write("S.xml", R"(<S><A V="one"/></S>)");
    const auto wide = KilnUITest::ToU16(path);
    StyleDocs docs;
    docs.LoadStyleDoc(wide.c_str());
    // The baseline is taken after the first load, so the check below does not depend on how many
    // parses a load costs.
    const uint32_t parses = docs.GetNumParses();

    // The step must exceed one second, or no check would be due and the equal count would prove
    // nothing.
    docs.CheckStylesReload(1.1f);
    EXPECT_EQ(docs.GetNumParses(), parses); // unchanged: not parsed again

    folder.Write("S.xml", R"(<S><A V="two"/></S>)");
    TouchLater(path, 10);
    docs.CheckStylesReload(0.5f); // not above one second yet
    EXPECT_EQ(StyleValue(docs, "A"), "one");
    // Time adds up over calls: 0.5 + 0.6 = 1.1 passes the one-second limit that neither step
    // reaches alone.
    docs.CheckStylesReload(0.6f);
    EXPECT_EQ(StyleValue(docs, "A"), "two");

    // A file caught half-written keeps the styles in use; the finished file is read at its
    // next change.
    folder.Write("S.xml", R"(<S><A V="thr)");
    TouchLater(path, 20);
    docs.CheckStylesReload(1.1f);
    EXPECT_EQ(StyleValue(docs, "A"), "two");
    // An explicit reload meets the same half-written file and must keep the old styles too.
    docs.ReloadStyleDocs();
    EXPECT_EQ(StyleValue(docs, "A"), "two");
    folder.Write("S.xml", R"(<S><A V="four"/></S>)");
    TouchLater(path, 30);
    docs.CheckStylesReload(1.1f);
    EXPECT_EQ(StyleValue(docs, "A"), "four");
}

TEST(StyleDocs, PathsGoThroughTheRedirect)
{
    KilnUITest::TempFolder folder;
    const std::string real = folder.Write("Real.xml", R"(<S><A V="real"/></S>)");
    StyleDocs docs;
    docs.SetRedirect([&](const char16_t*, char16_t* out, size_t size) {
        const std::u16string wide = KilnUITest::ToU16(real);
        // The size includes the terminator: a path of 10 characters needs room for 11, so equal
        // sizes are refused.
        if (wide.size() >= size)
            return false;
        std::copy(wide.begin(), wide.end(), out);
        out[wide.size()] = u'\0';
        return true;
    });
    // No file of this name is written by the test, so the value "real" shows that the redirected
    // path was opened.
    docs.LoadStyleDoc(u"Anything.xml");
    EXPECT_EQ(StyleValue(docs, "A"), "real");
}
} // namespace
