/*
 * Tests the fixed-size strings, which store their characters inside the object and never grow. A
 * text that does not fit is cut to the capacity less one, stays terminated, and the call returns
 * false, so false means shortened and not unchanged. The base type lets buffers of different sizes
 * be read through one pointer type.
 */
#include <gtest/gtest.h>

#include <string>

#include "Types/String/Buffer.h"

namespace
{

using Name = String::Buffer<256, 0>;

TEST(StringBuffer, AssignNCutsAtCapacityLessOne)
{
    const std::string text(300, 'q');
    struct Case
    {
        uint32_t length;
        uint32_t kept;
        bool fits;
    } cases[] = {{0, 0, true}, {1, 1, true}, {255, 255, true}, {256, 255, false}, {300, 255, false}};
    for (const Case& c : cases)
    {
        Name b;
        // Old content makes sure that the call replaces the text, also when the new length is 0.
        b.Assign("previous");
        EXPECT_EQ(b.AssignN(text.c_str(), c.length), c.fits) << c.length;
        EXPECT_EQ(b.Length(), c.kept) << c.length;
        EXPECT_EQ(std::string(b.c_str()), text.substr(0, c.kept)) << c.length;
    }
    Name b("x");
    // A null text empties the buffer and succeeds, whatever length is passed.
    EXPECT_TRUE(b.AssignN(nullptr, 5));
    EXPECT_TRUE(b.IsEmpty());
}

TEST(StringBuffer, AssignZeroTerminated)
{
    Name b;
    EXPECT_TRUE(b.Assign(std::string(255, 'a').c_str()));
    EXPECT_EQ(b.Length(), 255u);
    EXPECT_FALSE(b.Assign(std::string(256, 'b').c_str()));
    // The call returned false, yet the first 255 new characters have replaced the old ones.
    EXPECT_EQ(std::string(b.c_str()), std::string(255, 'b'));
    EXPECT_TRUE(b.Assign(nullptr));
    EXPECT_EQ(b.Length(), 0u);
    EXPECT_EQ(b.c_str()[0], '\0');
}

TEST(StringBuffer, AppendFillsThenReportsTheCut)
{
    String::Buffer<8, 0> b("abc");
    EXPECT_TRUE(b.Append("de"));
    EXPECT_TRUE(b.Append("xyz", 0));
    EXPECT_STREQ(b.c_str(), "abcde");
    EXPECT_FALSE(b.Append("fghij")); // 7 characters fit
    EXPECT_STREQ(b.c_str(), "abcdefg");
    EXPECT_EQ(b.Length(), 7u);
    EXPECT_FALSE(b.Append("z", 1)); // already full
    EXPECT_STREQ(b.c_str(), "abcdefg");
    // Appending null adds nothing, so it succeeds even on a full buffer.
    EXPECT_TRUE(b.Append(nullptr));
}

TEST(StringBuffer, PrintfCutsAndReportsFalse)
{
    String::Buffer<16, 0> b;
    EXPECT_TRUE(b.Printf("%d.%d", 1, 2));
    EXPECT_STREQ(b.c_str(), "1.2");
    EXPECT_EQ(b.Length(), 3u);
    // 19 characters into 16 bytes: the first 15 stay, and the length reports what was stored, not
    // what was wanted.
    EXPECT_FALSE(b.Printf("%s", "0123456789abcdefXYZ"));
    EXPECT_STREQ(b.c_str(), "0123456789abcde");
    EXPECT_EQ(b.Length(), 15u);
}

TEST(StringBuffer, WideFormCutsTheSameWay)
{
    String::WideBuffer<260> w;
    const std::u16string text(300, u'\u00e9');
    EXPECT_FALSE(w.Assign(text.c_str()));
    EXPECT_EQ(w.Length(), 259u);
    EXPECT_EQ(std::u16string(w.c_str()), text.substr(0, 259));
    EXPECT_TRUE(w.AssignN(u"path/file", 4));
    EXPECT_EQ(std::u16string(w.c_str()), u"path");
    EXPECT_TRUE(w.Append(u"/x"));
    EXPECT_EQ(std::u16string(w.c_str()), u"path/x");
}

TEST(StringBuffer, CopiesPointAtTheirOwnCharacters)
{
    Name a("original");
    Name b(a);
    Name c;
    c = a;
    for (const Name* n : {&a, &b, &c})
    {
        const char* self = reinterpret_cast<const char*>(n);
        // The object holds a pointer to its own characters. A memberwise copy would leave b and c
        // pointing into a, so copying has to set the pointer anew.
        EXPECT_EQ(n->c_str(), self + 16); // pointer, length, padding, then the characters
        EXPECT_STREQ(n->c_str(), "original");
    }
    b.Assign("changed");
    EXPECT_STREQ(a.c_str(), "original");

    // A text taken from the buffer itself.
    a.AssignN(a.c_str() + 2, 3);
    // The source began two characters into the destination, so the copy must cope with overlapping
    // ranges.
    EXPECT_STREQ(a.c_str(), "igi");
}

TEST(StringBuffer, BaseGivesAccessWithoutTheCapacity)
{
    String::Buffer<512, 0> big("long");
    String::Buffer<260, 0> path("short");
    const String::Base* items[] = {&big, &path};
    EXPECT_EQ(items[0]->Length(), 4u);
    EXPECT_STREQ(items[1]->c_str(), "short");
}

} // namespace
