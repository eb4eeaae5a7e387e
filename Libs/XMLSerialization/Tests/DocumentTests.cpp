/*
 * Exercises the XML document model through its handles: parsing, name searches, typed reads and
 * writes, counting, building, the nesting limit, reparsing and file loading. Most tests start from
 * Parsed, which copies a text into a writable buffer, parses it there and fetches the root
 * element. Text then turns a handle's name or value into a string for comparison. Handles refer to
 * nodes of the document, so the Parsed object has to outlive the handles taken from it. The file
 * tests use a fixture that holds one temporary path per test and rewrites that file before each
 * load.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

namespace
{
// Returns the value when the flag is true and the name otherwise. The copy is bounded by the
// reported length, because the bytes need not end in a NUL. A failed getter gives a marker string,
// which keeps an invalid handle apart from an empty name or value.
std::string Text(const XMLSerialization::Handle& handle, bool value)
{
    const char* text = nullptr;
    uint32_t length = 0;
    bool ok = value ? handle.GetValue(text, length) : handle.GetName(text, length);
    return ok ? std::string(text, length) : std::string("<invalid>");
}

// A document over its own copy of the text.
struct Parsed
{
    // The parse works in place, so names and values keep pointing into the buffer, which is why it
    // is a member and not a local. The terminator must be there before Parse, which gets no
    // length. The result of GetRootElement is dropped: tests look at ok before they rely on root.
    explicit Parsed(const std::string& text) : buffer(text.begin(), text.end())
    {
        buffer.push_back('\0');
        ok = document.Parse(buffer.data());
        document.GetRootElement(root);
    }
    // Declared before the document, so it is destroyed after it.
    std::vector<char> buffer;
    XMLSerialization::Document document;
    XML::Element root;
    bool ok = false;
};

TEST(XmlDocument, ByteOrderMarkIsSkipped)
{
    Parsed plain("<a x='1'>v</a>");
    // The escape for the last mark byte ends at the '<', which is no hex digit; a letter from a to
    // f in that place would be taken into the escape.
    Parsed marked("\xEF\xBB\xBF<a x='1'>v</a>");
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(marked.ok);
    EXPECT_EQ(Text(marked.root, false), "a");
    EXPECT_EQ(Text(marked.root, true), Text(plain.root, true));
}

// Blanks around element text are dropped, so " v " reads as "v", while the blanks inside the
// attribute value stay once the entity is expanded.
TEST(XmlDocument, EntitiesAndTrimmedValue)
{
    Parsed p("<a x='1 &amp; 2'> v </a>");
    ASSERT_TRUE(p.ok);
    XMLSerialization::Attribute x;
    ASSERT_TRUE(p.root.FindAttribute(x, "x"));
    EXPECT_EQ(Text(x, true), "1 & 2");
    EXPECT_EQ(Text(p.root, true), "v");
}

TEST(XmlDocument, NameSearches)
{
    // The order matters: "ab" comes first, so a search by prefix would stop there instead of at
    // the first "a".
    Parsed p("<r><ab/><a n='1'/><a n='2'/></r>");
    ASSERT_TRUE(p.ok);
    XML::Element byNul, byLength, none;
    // A length of 0 means that the name runs up to its NUL.
    ASSERT_TRUE(p.root.FindChild(byNul, "a", 0));
    ASSERT_TRUE(p.root.FindChild(byLength, "abc", 1)); // explicit length: just "a"
    EXPECT_EQ(byNul.GetNode(), byLength.GetNode());
    EXPECT_EQ(Text(byNul, false), "a"); // "ab" is not found by "a"

    XML::Element first, next;
    ASSERT_TRUE(p.root.FindChild(first, nullptr)); // null name: first child
    EXPECT_EQ(Text(first, false), "ab");
    ASSERT_TRUE(byNul.FindNextSibling(next, "a"));
    XMLSerialization::Attribute n;
    ASSERT_TRUE(next.FindAttribute(n, "n"));
    EXPECT_EQ(Text(n, true), "2");
    EXPECT_FALSE(next.FindNextSibling(none, "a"));
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(p.root.FindChild(none, "A")); // case-sensitive
}

TEST(XmlDocument, AttributeWalk)
{
    // The name k occurs twice on purpose. Duplicates are kept and counted, and FindNext starts
    // after the attribute it is called on, so from the first k it reaches the one with value 3 and
    // not itself.
    Parsed p("<a k='1' m='2' k='3'/>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.root.CountAttributes(), 3u);
    XMLSerialization::Attribute first, second, again;
    ASSERT_TRUE(p.root.GetFirstAttribute(first));
    ASSERT_TRUE(first.GetNext(second));
    EXPECT_EQ(Text(second, false), "m");
    ASSERT_TRUE(first.FindNext(again, "k"));
    EXPECT_EQ(Text(again, true), "3");
    XML::Element owner;
    ASSERT_TRUE(again.GetElement(owner));
    EXPECT_EQ(owner.GetNode(), p.root.GetNode());
}

// A read takes the leading number and ignores what follows, so 12abc gives 12. An empty value
// succeeds with 0, and a number out of range is clamped to the nearer limit: 3000000000 becomes
// 2147483647. Text that fails to read leaves the target as it was.
TEST(XmlDocument, Int32Reads)
{
    struct Case
    {
        const char* xml;
        bool ok;
        int32_t expected;
    } cases[] = {
        {"<a>12abc</a>", true, 12},
        {"<a>\xC3\xA9</a>", false, 77},
        {"<a></a>", true, 0},
        {"<a>-42</a>", true, -42},
        {"<a>+7</a>", true, 7},
        {"<a>3000000000</a>", true, 2147483647},
        {"<a>-3000000000</a>", true, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Parsed p(c.xml);
        ASSERT_TRUE(p.ok);
        // No row parses to 77, so finding it after a failed read shows that the target was not
        // written.
        int32_t value = 77;
        EXPECT_EQ(p.root.ReadInt32(value), c.ok);
        EXPECT_EQ(value, c.expected);
    }
}

// Unlike the 32-bit signed read, these narrow by wrapping: -1 read as unsigned gives 4294967295.
// The two 64-bit rows sit exactly on the limits of their types.
TEST(XmlDocument, OtherIntegerReads)
{
    Parsed p("<r><a>-1</a><b>70000</b><c>18446744073709551615</c><d>-9223372036854775808</d></r>");
    ASSERT_TRUE(p.ok);
    XML::Element a, b, c, d;
    p.root.FindChild(a, "a");
    p.root.FindChild(b, "b");
    p.root.FindChild(c, "c");
    p.root.FindChild(d, "d");
    uint32_t u = 0;
    EXPECT_TRUE(a.ReadUInt32(u));
    EXPECT_EQ(u, 4294967295u);
    int16_t s = 0;
    EXPECT_TRUE(b.ReadInt16(s));
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(s, static_cast<int16_t>(70000 & 0xFFFF));
    uint64_t u64 = 0;
    EXPECT_TRUE(c.ReadUInt64(u64));
    EXPECT_EQ(u64, UINT64_MAX);
    int64_t i64 = 0;
    EXPECT_TRUE(d.ReadInt64(i64));
    EXPECT_EQ(i64, INT64_MIN);
}

// The first letter decides, in either case, which is why "Fx" reads as false. Otherwise the text
// is a number and nonzero means true, even one too large for 32 bits. "-1" and the empty text
// fail; the integer read accepts an empty text as 0, this one does not.
TEST(XmlDocument, BoolReads)
{
    struct Case
    {
        const char* value;
        bool ok;
        bool expected;
    } cases[] = {
        {"True", true, true}, {"t", true, true},  {"false", true, false},
        {"Fx", true, false},  {"0", true, false}, {"2", true, true},
        {"-1", false, true},  {"", false, true},  {"99999999999", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        Parsed p(std::string("<a>") + c.value + "</a>");
        ASSERT_TRUE(p.ok);
        // Starts as true, so the two failing rows would show a target that had been reset to
        // false.
        bool value = true;
        EXPECT_EQ(p.root.ReadBool(value), c.ok);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(XmlDocument, TypedReadsTakeOnlyTheValuesOwnBytes)
{
    // In-place entity expansion leaves the rest of the original text behind the value:
    // "&#49;&#50;" becomes "12" followed by "49;&#50;" in memory.
    Parsed parsed("<r v='&#49;&#50;'>&#49;&#50;</r>");
    ASSERT_TRUE(parsed.ok);
    int32_t value = 0;
    // A read that ran on past the two bytes of the value would see "1249" and return 1249.
    ASSERT_TRUE(parsed.root.ReadInt32(value));
    EXPECT_EQ(value, 12);
    XMLSerialization::Attribute v;
    ASSERT_TRUE(parsed.root.FindAttribute(v, "v"));
    double d = 0;
    ASSERT_TRUE(v.ReadDouble(d));
    EXPECT_EQ(d, 12.0);

    // Values set through handles sit next to each other in the pool.
    Parsed built("<r><a/><b/></r>");
    XML::Element a, b;
    built.root.FindChild(a, "a");
    built.root.FindChild(b, "b");
    // With the 9 of the other element right behind it, a read without a bound would return
    // 123456789.
    ASSERT_TRUE(a.SetValue("12345678", 8));
    ASSERT_TRUE(b.SetValue("9", 1));
    ASSERT_TRUE(a.ReadInt32(value));
    EXPECT_EQ(value, 12345678);
    uint64_t wide = 0;
    ASSERT_TRUE(a.ReadUInt64(wide));
    EXPECT_EQ(wide, 12345678u);
    float f = 0;
    ASSERT_TRUE(a.ReadFloat(f));
    // 12345678 is below 2^24, so a float holds it exactly and can be compared for equality.
    EXPECT_EQ(f, 12345678.0f);
}

TEST(XmlDocument, NumberWritesReadBackEqual)
{
    Parsed p("<a/>");
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.5"}, {1e30, "1e+30"},   {1e-30, "1e-30"}, {-0.25, "-0.25"},
        {0, "0"},     {INFINITY, "inf"}, {NAN, "nan"},     {4e-7, "4e-07"},
    };
    // The same element is overwritten in each round, so a longer earlier text must not show
    // through in a shorter later one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(p.root.SetValueDouble(c.value));
        EXPECT_EQ(Text(p.root, true), c.text);
        double back = 0;
        ASSERT_TRUE(p.root.ReadDouble(back));
        // NaN is unequal to itself, so it can't go through the comparison below.
        if (std::isnan(c.value))
        {
            EXPECT_TRUE(std::isnan(back));
        }
        else
        {
            EXPECT_EQ(back, c.value);
        }

        // The float text is only checked for not being empty; what counts is that it reads back as
        // the same float.
        ASSERT_TRUE(p.root.SetValueFloat(static_cast<float>(c.value)));
        EXPECT_FALSE(Text(p.root, true).empty());
        float backFloat = 0;
        ASSERT_TRUE(p.root.ReadFloat(backFloat));
        if (!std::isnan(c.value))
        {
            EXPECT_EQ(backFloat, static_cast<float>(c.value));
        }
    }
    // 0.1 has no exact binary form. The short text is expected here, not the longer digits of the
    // nearest double.
    ASSERT_TRUE(p.root.SetValueDouble(0.1));
    EXPECT_EQ(Text(p.root, true), "0.1");
    // The largest finite float needs enough digits: cut to six it would be written as 3.40283e+38,
    // which lies above the float range and could not read back equal.
    ASSERT_TRUE(p.root.SetValueFloat(3.4028235e38f));
    float big = 0;
    ASSERT_TRUE(p.root.ReadFloat(big));
    EXPECT_EQ(big, 3.4028235e38f);
    ASSERT_TRUE(p.root.SetValueInt(-5));
    EXPECT_EQ(Text(p.root, true), "-5");
    ASSERT_TRUE(p.root.SetValueUInt(4294967295u));
    EXPECT_EQ(Text(p.root, true), "4294967295");
    ASSERT_TRUE(p.root.SetValueBool(false));
    EXPECT_EQ(Text(p.root, true), "false");
}

// The depth is the number of levels counted below the element: 1 takes b and d, 2 adds c, and -1
// means no limit. Zero and other negative depths count nothing, and a depth beyond the tree gives
// the full 3.
TEST(XmlDocument, CountChildren)
{
    Parsed p("<a><b><c/></b><d/></a>");
    ASSERT_TRUE(p.ok);
    const struct
    {
        int32_t depth;
        uint32_t expected;
    } cases[] = {{1, 2}, {2, 3}, {-1, 3}, {0, 0}, {-2, 0}, {5, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(p.root.CountChildren(c.depth), c.expected) << c.depth;
    XML::Element invalid;
    EXPECT_EQ(invalid.CountChildren(1), 0u);
    EXPECT_EQ(invalid.CountAttributes(), 0u);
}

TEST(XmlDocument, BuildingThroughHandles)
{
    Parsed p("<root/>");
    XML::Element child;
    ASSERT_TRUE(p.root.AddChild(child));
    // A new child has an empty name, which is readable and not the same as an invalid handle.
    EXPECT_EQ(Text(child, false), "");
    ASSERT_TRUE(child.SetNameString("item"));
    // A null string is accepted and sets an empty value.
    ASSERT_TRUE(child.SetValueString(nullptr));
    EXPECT_EQ(Text(child, true), "");
    XMLSerialization::Attribute attribute;
    ASSERT_TRUE(child.AddAttribute(attribute));
    ASSERT_TRUE(attribute.SetNameString("k"));
    ASSERT_TRUE(attribute.SetValueString("v w"));
    // Looks the child up again from the root, which proves that the name set through the handle is
    // the one searches see.
    XML::Element found;
    ASSERT_TRUE(p.root.FindChild(found, "item"));
    XMLSerialization::Attribute k;
    ASSERT_TRUE(found.FindAttribute(k, "k"));
    EXPECT_EQ(Text(k, true), "v w");
    XML::Element parent;
    ASSERT_TRUE(found.GetParent(parent));
    EXPECT_EQ(parent.GetNode(), p.root.GetNode());
    EXPECT_EQ(found.GetDocument(), &p.document);

    // A node outside any document: nothing can be added or set.
    rapidxml::xml_node<char> detached(rapidxml::node_element);
    // This node lives on the stack and was not allocated by a document, so the handle is valid but
    // has no document behind it.
    XML::Element loose = XML::Element::FromNode(&detached);
    XML::Element out;
    EXPECT_FALSE(loose.AddChild(out));
    EXPECT_FALSE(out.IsValid());
    EXPECT_FALSE(loose.SetNameString("x"));
    XMLSerialization::Attribute looseAttribute;
    EXPECT_FALSE(loose.AddAttribute(looseAttribute));

    // Invalid handles fail everything.
    XML::Element invalid;
    const char* text = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(invalid.GetName(text, length));
    EXPECT_FALSE(invalid.SetValue("1", 1));
    int32_t value = 5;
    EXPECT_FALSE(invalid.ReadInt32(value));
    EXPECT_EQ(value, 5);
}

// Opens the element the given number of times and then closes it as often, so the text is balanced
// and its depth equals the argument.
std::string Nested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

TEST(XmlDocument, NestingLimit)
{
    // The root counts as level 1, so 256 is the last depth accepted.
    EXPECT_TRUE(Parsed(Nested(256)).ok);
    EXPECT_FALSE(Parsed(Nested(257)).ok);

    // About 349,526 opening tags that are left unclosed. The text is malformed anyway; the point
    // is that the parse returns false instead of running out of stack.
    std::string run;
    run.reserve(1 << 20);
    while (run.size() < (1u << 20))
        run += "<a>";
    EXPECT_FALSE(Parsed(run).ok);

    // Markup that cannot open elements does not count.
    std::string deepComment =
        "<r><!--" + Nested(400) + "--><![CDATA[" + Nested(400) + "]]>" + "<x v='" + std::string(300, '<') + "'/></r>";
    // The comment and the CDATA section hold 400 levels each and the attribute value 300 opening
    // brackets. Each exceeds 256 by itself, so counting any of them as elements would fail this
    // parse.
    Parsed comment("<!DOCTYPE r [ <!ELEMENT r ANY> <!-- <a><a> --> ]>" + deepComment);
    EXPECT_TRUE(comment.ok);
    // The element x is the one child: the comment and the CDATA section don't count as children.
    EXPECT_EQ(comment.root.CountChildren(1), 1u);
    // Self-closing elements do not nest.
    std::string flat = "<r>";
    for (int i = 0; i < 1000; ++i)
        flat += "<e/>";
    EXPECT_TRUE(Parsed(flat + "</r>").ok);
}

// The count must split the text the way the parser does. Each of these ends a construct
// where the parser ends it, not where a looser reading would, and so hides a deep run of
// elements from a looser count (the parser then exhausts the stack).
TEST(XmlDocument, NestingCountedAsTheParserReadsIt)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const std::string texts[] = {
        "<a'>" + deep + "'>",                     // a quote is a name character
        "<!DOCTYPE r \">" + deep + "\">",         // the DOCTYPE ends at its first '>'
        "<!DOCTYPE r [ <!-- ] -->" + deep + "]>", // its brackets are counted through comments
        "<!X '>" + deep + "'>",                   // any other declaration ends at the first '>'
        "<r a='1' b=\"" + deep,                   // unterminated value: the parser fails too
    };
    for (const std::string& text : texts)
    {
        // Only the start of the text, since the deep run alone is 300,000 bytes.
        SCOPED_TRACE(text.substr(0, 30));
        // These texts are unbalanced as well, so false does not tell which check refused them.
        // What matters is that the call returns at all.
        EXPECT_FALSE(Parsed(text).ok);
    }
    // The same shapes within the limit still parse.
    EXPECT_TRUE(Parsed("<a'><b/></a'>").ok);
    // The quoted '>' stands inside the brackets and does not end the DOCTYPE. The elements after
    // it are still counted in full, so the limit stays between 256 and 257.
    const std::string subset = "<!DOCTYPE r [ <!ENTITY e \">\"> ]>";
    EXPECT_TRUE(Parsed(subset + Nested(256)).ok);
    EXPECT_FALSE(Parsed(subset + Nested(257)).ok);
    EXPECT_TRUE(Parsed("<!X '>" + Nested(256)).ok);
}

TEST(XmlDocument, SyntaxErrorsAndNullText)
{
    // In order: a tag cut short, an unquoted value, a closing tag cut short, a closing tag with
    // nothing open, an attribute without a value, and an empty name.
    const char* broken[] = {"<a", "<a x=1/>", "<a><b></a", "</a>", "<a x='1' x2></a>", "<>"};
    for (const char* text : broken)
        EXPECT_FALSE(Parsed(text).ok) << text;
    XMLSerialization::Document document;
    EXPECT_FALSE(document.Parse(nullptr));
    XML::Element root;
    EXPECT_FALSE(document.GetRootElement(root));
}

TEST(XmlDocument, ClearAndReparse)
{
    Parsed p("<a><b/></a>");
    ASSERT_TRUE(p.ok);
    p.document.Clear(false);
    // A new handle is needed, because p.root still refers to the tree that was just cleared.
    XML::Element root;
    EXPECT_FALSE(p.document.GetRootElement(root));
    // Parse writes into its text, so this is a mutable array with its own terminator, and it has
    // to outlive the use of the new tree.
    std::vector<char> again = {'<', 'c', '/', '>', '\0'};
    ASSERT_TRUE(p.document.Parse(again.data()));
    ASSERT_TRUE(p.document.GetRootElement(root));
    EXPECT_EQ(Text(root, false), "c");
    p.document.Clear(true);
    EXPECT_FALSE(p.document.GetRootElement(root));
}

// Makes 5001 elements and 10000 attributes while staying two levels deep, so the nesting limit
// plays no part.
TEST(XmlDocument, ManyNodesGrowThePool)
{
    std::string text = "<r>";
    for (int i = 0; i < 5000; ++i)
        text += "<item a='1' b='2'>value</item>";
    text += "</r>";
    Parsed p(text);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.root.CountChildren(1), 5000u);
}

// Gives each test a file of its own: SetUp creates it and TearDown removes it.
class XmlDocumentFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkstemp replaces the X characters in place, so this must be a writable array. It also
        // creates the file, which reserves the name; the descriptor is closed at once because
        // later steps open the file by path.
        char pattern[] = "/tmp/xmldocXXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        m_path = pattern;
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    // Opening with "wb" truncates, so each call replaces the whole content, and the bytes are
    // written unchanged. A failed assertion leaves this helper only, not the test that called it.
    void Write(const std::string& bytes)
    {
        FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Widens byte by byte, which is correct only for ASCII paths such as the one made in SetUp.
    std::u16string WidePath() const { return std::u16string(m_path.begin(), m_path.end()); }

    std::string m_path;
};

TEST_F(XmlDocumentFile, LoadFile)
{
    Write("\xEF\xBB\xBF<?xml version='1.0'?>\n<root a='x'><v>3</v></root>\n");
    XMLSerialization::Document document;
    ASSERT_TRUE(document.LoadFile(WidePath().c_str()));
    XML::Element root, v;
    ASSERT_TRUE(document.GetRootElement(root));
    EXPECT_EQ(Text(root, false), "root");
    ASSERT_TRUE(root.FindChild(v, "v"));
    int32_t value = 0;
    ASSERT_TRUE(v.ReadInt32(value));
    EXPECT_EQ(value, 3);

    // The same document is loaded again. After the empty file it must have no root, so nothing of
    // the first tree may remain.
    Write("<root><unclosed></root");
    EXPECT_FALSE(document.LoadFile(WidePath().c_str()));
    Write("");
    EXPECT_TRUE(document.LoadFile(WidePath().c_str())); // an empty text parses to nothing
    EXPECT_FALSE(document.GetRootElement(root));
    EXPECT_FALSE(document.LoadFile(u"/nonexistent/folder/file.xml"));
    EXPECT_FALSE(document.LoadFile(nullptr));
}
} // namespace
