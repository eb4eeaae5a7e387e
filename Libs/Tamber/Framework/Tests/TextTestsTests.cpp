// The shared text tests: the id, e-mail and password rules and the braced key list.
#include <string>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/TextTests.h"
#include "TamberTestSupport.h"

namespace TextTestsTests {

namespace U = tamber::Utility;

TEST(TamberTextTests, IdsAreTwentyFourOrThirtyTwoLowerCaseHexDigits)
{
    // The lengths next to the two valid ones are refused, so 24 and 32 are exact sizes and not the
    // ends of a range. One upper-case letter or one "g" spoils an otherwise valid id.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {std::string(24, 'a'), true},
        {"0123456789abcdef0123456789abcdef", true},
        {std::string(31, '0'), false},
        {std::string(33, '0'), false},
        {std::string(23, '0'), false},
        {"0123456789ABCDEF0123456789abcdef", false},
        {"0123456789abcdef0123456789abcdeg", false},
        {"", false},
    };
    // The C string form and the tamber::string form must agree on each row.
    for (const auto& c : cases) {
        EXPECT_EQ(U::isValidID(c.text.c_str()), c.valid) << c.text;
        EXPECT_EQ(U::isValidPlayerID(tamber::string(c.text.c_str())), c.valid) << c.text;
    }
    // The cast selects the C string form, since a tamber::string is accepted as well.
    EXPECT_FALSE(U::isValidID(static_cast<const char*>(nullptr)));
    // A zero byte inside the string does not make a shorter valid id.
    const std::string embedded = std::string(24, 'a') + '\0' + "bbbbbbb";
    // The string is 24 + 1 + 7 = 32 characters long, a valid length, so only the zero byte can
    // fail it. Reading it as a C string would stop after 24 valid digits and accept it.
    EXPECT_FALSE(U::isValidID(tamber::string(embedded.data(), embedded.size())));
}

TEST(TamberTextTests, EmailRules)
{
    // An address needs an "@" before its last dot with text between them, and at least two
    // characters after that dot. Quotes, the backtick and the backslash are refused wherever they
    // stand. In "first.last@host" the last dot is at index 5 and the "@" at 10, so the order is
    // wrong.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"ab@cd.ef", true},
        {"player@example.org", true},
        {"a@b.cd", false},           // six characters
        {"player@example.o", false}, // one character after the last dot
        {"player@.example", false},  // "@" directly before the last dot
        {"play'er@example.org", false},
        {"play\"er@example.org", false},
        {"play`er@example.org", false},
        {"play\\er@example.org", false},
        {"playerexample.org", false},
        {"player@exampleorg", false},
        {"first.last@host", false}, // the last dot comes before the "@"
    };
    for (const auto& c : cases)
        EXPECT_EQ(U::isValidEmail(c.text), c.valid) << c.text;
    EXPECT_FALSE(U::isValidEmail(nullptr));
}

TEST(TamberTextTests, PasswordRules)
{
    // Four characters are enough and three are not. A space or a byte outside ASCII is refused
    // even without the mix. With the mix, letters alone and digits alone both fail, while letters
    // with digits or with punctuation pass. The "\xe9" text is split into two literals because a
    // hex escape would otherwise swallow the "cd" after it.
    const struct {
        const char* text;
        bool requireMix;
        bool valid;
    } cases[] = {
        {"abc1", true, true},
        {"abcd", true, false},
        {"abcd", false, true},
        {"abc", false, false},
        {"ab c1", false, false},
        {"1234", true, false},
        {"ab!?", true, true},
        {"ab\xe9"
         "cd",
         false, false},
        {"~!@#$%^&*()-=_+[]{}|;:,./<>?", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U::isValidPassword(c.text, c.requireMix), c.valid) << c.text << " mix " << c.requireMix;
    EXPECT_FALSE(U::isValidPassword(nullptr, false));
}

TEST(TamberTextTests, ContainerFieldTests)
{
    tamber::Container fields;
    fields.insertString(tamber::staticstring("id"), "0123456789abcdef01234567");
    fields.insertString(tamber::staticstring("mail"), "player@example.org");
    // "abcd" fails when a mix is required, so its success below shows that the field test asks for
    // no mix.
    fields.insertString(tamber::staticstring("pass"), "abcd");
    fields.insertInt(tamber::staticstring("number"), 5);
    EXPECT_TRUE(U::hasHexString(fields, "id"));
    EXPECT_TRUE(U::hasValidEmail(fields, "mail"));
    EXPECT_TRUE(U::hasValidPassword(fields, "pass"));
    // A field that holds a number is not converted to text: it fails like an absent one.
    EXPECT_FALSE(U::hasHexString(fields, "number"));
    EXPECT_FALSE(U::hasValidEmail(fields, "absent"));
    // The id text has no "@", so the e-mail half is enough to make this false.
    EXPECT_FALSE(U::hasValidPassword(fields, "id") && U::hasValidEmail(fields, "id"));
}

// findString returns end() for a missing key. The marker text keeps that case apart from a key
// whose value is empty.
std::string Value(tamber::Container& container, const char* key)
{
    tamber::string out;
    if (container.findString(tamber::staticstring(key), out) == tamber::Container::end())
        return "<absent>";
    return out.c_str();
}

TEST(TamberTextTests, BraceListSplitsOnlyOutsideNestedBraces)
{
    tamber::Container list;
    // Both "&" and "|" separate pieces, but only at the outer level. The "|" between x=2 and y=3
    // is inside the inner braces, so b keeps its value whole, braces included.
    ASSERT_TRUE(U::parseBraceList("{a=1&b={x=2|y=3}|c=4}", list));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(Value(list, "a"), "1");
    EXPECT_EQ(Value(list, "b"), "{x=2|y=3}");
    EXPECT_EQ(Value(list, "c"), "4");

    // Pieces without a key are skipped; the first "=" splits; the text after the last "}" goes.
    ASSERT_TRUE(U::parseBraceList("{=skip&plain&k=v=w}tail", list));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(Value(list, "k"), "v=w");

    // In order: no opening brace, empty text, nothing between the braces, no piece with both a key
    // and "=", and no closing brace.
    const char* failing[] = {"a=1}", "", "{}", "{novalue&=x}", "{"};
    for (const char* text : failing) {
        // The stale entry goes in before each attempt, so an empty list afterwards proves that a
        // failed parse clears it too.
        list.insertString(tamber::staticstring("stale"), "x");
        EXPECT_FALSE(U::parseBraceList(text, list)) << text;
        EXPECT_TRUE(list.empty()) << text;
    }
    EXPECT_FALSE(U::parseBraceList(nullptr, list));
}

TEST(TamberTextTests, SubstringAndLower)
{
    const tamber::string text("Hello World");
    const struct {
        uint64_t start;
        int64_t length;
        const char* expected;
    } cases[] = {{0, 5, "Hello"}, {6, -1, "World"}, {6, 100, "World"}, {11, 1, ""}, {40, -1, ""}, {3, 0, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(U::substring(text, c.start, c.length).c_str(), c.expected) << c.start << "," << c.length;
    tamber::string mixed("MiXeD 123 \xC9");
    // Only ASCII letters change, in place; the byte 0xC9 stays as it is, so text in another
    // encoding is not damaged.
    U::toLower(mixed);
    EXPECT_STREQ(mixed.c_str(), "mixed 123 \xC9");
}

} // namespace TextTestsTests
