/*
 * Pins down the pure text helpers that the XML loader relies on when it turns attribute text into
 * SQL. The first two tests fix how a value's text is sorted into null, integer, real or text, and
 * how boolean words become "1" or "0". The other two fix which strings pass as names, types,
 * references, plain words or UTF-8, and how quoting escapes its own delimiter. The tests are table
 * driven and need no database connection, and a failing row prints its input text.
 */
#include "Database/XMLValueClass.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Database::XMLValueClass;

TEST(XMLValueClassTest, Classes)
{
    struct Case
    {
        const char* value;
        XMLValueClass expected;
    };
    // The text is judged strictly as written. "NULLABLE" counts as Null because the prefix "NULL"
    // decides, while lower-case "null" is plain Text. A number may have one leading minus and one
    // point that digits follow, so ".5" is Real but "5." is Text. A plus sign, an exponent or a
    // surrounding space makes it Text.
    const Case cases[] = {
        {"", XMLValueClass::Null},       {"NULL", XMLValueClass::Null}, {"NULLABLE", XMLValueClass::Null},
        {"null", XMLValueClass::Text},   {"0", XMLValueClass::Integer}, {"-5", XMLValueClass::Integer},
        {"007", XMLValueClass::Integer}, {"-", XMLValueClass::Text},    {"--5", XMLValueClass::Text},
        {"5-", XMLValueClass::Text},     {"1.5", XMLValueClass::Real},  {"-0.25", XMLValueClass::Real},
        {".5", XMLValueClass::Real},     {"5.", XMLValueClass::Text},   {"1.2.3", XMLValueClass::Text},
        {"1..2", XMLValueClass::Text},   {"+5", XMLValueClass::Text},   {"1e5", XMLValueClass::Text},
        {" 5", XMLValueClass::Text},     {"5 ", XMLValueClass::Text},   {"1-2", XMLValueClass::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Database::ClassifyXMLValue(c.value), c.expected) << c.value;
}

TEST(XMLValueClassTest, BooleanConversionLooksAtThePrefix)
{
    // A match on the first letters, in any case, is enough: "trueish" gives "1" and "fAlSe!" gives
    // "0". Whatever doesn't begin with a full "true" or "false" comes back unchanged, including
    // "tru", the empty string and " true" with its leading space.
    const std::pair<const char*, const char*> cases[] = {
        {"true", "1"},  {"TRUE", "1"},    {"True", "1"}, {"trueish", "1"}, {"false", "0"}, {"fAlSe!", "0"},
        {"tru", "tru"}, {"fals", "fals"}, {"1", "1"},    {"yes", "yes"},   {"", ""},       {" true", " true"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Database::ConvertXMLBoolean(value), expected) << value;
}

// What may be written bare into a statement: anything else is refused or quoted.
TEST(XMLValueClassTest, NamesTypesReferencesAndWords)
{
    struct Case
    {
        // The helpers share one signature, so a single table can drive them all. The text converts
        // to a view at the call and ends at its first zero byte.
        bool (*check)(std::string_view);
        const char* text;
        bool accepted;
    };
    // The empty string is refused as a name but accepted as a type. Type parentheses take one or
    // two signed numbers, so "NUMERIC(10, 2)" passes and "NUMERIC(1, 2, 3)" doesn't. Constraint
    // words are matched whole: "text NOT NULL" is refused, yet "nothing" is a valid type. A name
    // that is valid UTF-8 but not ASCII still isn't plain.
    const Case cases[] = {
        {Database::IsPlainSQLName, "Kinds", true},
        {Database::IsPlainSQLName, "_Kinds_2", true},
        {Database::IsPlainSQLName, "2Kinds", false},
        {Database::IsPlainSQLName, "", false},
        {Database::IsPlainSQLName, "a b", false},
        {Database::IsPlainSQLName, "a\"b", false},
        {Database::IsPlainSQLName, "main.Kinds", false},
        {Database::IsPlainSQLName, "K\xc3\xa9", false},
        {Database::IsSQLTypeName, "", true},
        {Database::IsSQLTypeName, "text", true},
        {Database::IsSQLTypeName, "LONG TEXT", true},
        {Database::IsSQLTypeName, "varchar(255)", true},
        {Database::IsSQLTypeName, "NUMERIC(10, 2)", true},
        {Database::IsSQLTypeName, "DECIMAL( -1.5 ,+2 )", true},
        {Database::IsSQLTypeName, "NUMERIC(1, 2, 3)", false},
        {Database::IsSQLTypeName, "NUMERIC()", false},
        {Database::IsSQLTypeName, "NUMERIC(1", false},
        {Database::IsSQLTypeName, "text) ; DROP TABLE T; --", false},
        {Database::IsSQLTypeName, "text check(1)", false},
        {Database::IsSQLTypeName, "text default 'x'", false},
        {Database::IsSQLTypeName, "text DEFAULT(5)", false},
        {Database::IsSQLTypeName, "int generated always as (1)", false},
        {Database::IsSQLTypeName, "text NOT NULL", false},
        {Database::IsSQLTypeName, "nothing", true},
        {Database::IsSQLReference, "Kinds", true},
        {Database::IsSQLReference, "Kinds(Kind)", true},
        {Database::IsSQLReference, "Kinds ( Kind , Hash )", true},
        {Database::IsSQLReference, "Kinds(Kind) ON DELETE CASCADE", true},
        {Database::IsSQLReference, "Kinds(Kind) DEFERRABLE INITIALLY DEFERRED", true},
        {Database::IsSQLReference, "Kinds()", false},
        {Database::IsSQLReference, "Kinds(Kind", false},
        {Database::IsSQLReference, "Kinds(Kind)) , x text", false},
        {Database::IsSQLReference, "Kinds(Kind) ON DELETE SET DEFAULT; DROP TABLE T", false},
        {Database::IsSQLReference, "\"Kinds\"(Kind)", false},
        {Database::IsSQLWords, "DESC", true},
        {Database::IsSQLWords, "COLLATE NOCASE ASC", true},
        {Database::IsSQLWords, "DESC, Other", false},
        {Database::IsValidUtf8, "plain", true},
        {Database::IsValidUtf8, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
        {Database::IsValidUtf8, "\xff", false},
        {Database::IsValidUtf8, "\xc3", false},             // cut short
        {Database::IsValidUtf8, "\xc0\xaf", false},         // overlong
        {Database::IsValidUtf8, "\xed\xa0\x80", false},     // surrogate
        {Database::IsValidUtf8, "\xf4\x90\x80\x80", false}, // past U+10FFFF
        {Database::IsValidUtf8, "\xe2\x82", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.text), c.accepted) << c.text;
}

TEST(XMLValueClassTest, QuotingDoublesTheQuoteCharacter)
{
    // Only the chosen quote character is doubled: "it's" grows to 'it''s' in single quotes but
    // keeps its apostrophe in double quotes. Two apostrophes become four, plus the enclosing pair,
    // which makes six.
    const struct
    {
        const char* text;
        char quote;
        const char* expected;
    } cases[] = {
        {"Kind", '\'', "'Kind'"},    {"it's", '\'', "'it''s'"}, {"''", '\'', "''''''"},
        {"a\"b", '"', "\"a\"\"b\""}, {"it's", '"', "\"it's\""}, {"", '"', "\"\""},
    };
    for (const auto& c : cases)
    {
        // The leading "x" shows that the helper appends to the string and keeps what was already
        // there.
        std::string out = "x";
        Database::AppendSQLQuoted(out, c.text, c.quote);
        EXPECT_EQ(out, std::string("x") + c.expected) << c.text;
    }
    // A plain name is written bare; any other is wrapped in double quotes with inner ones doubled.
    std::string names;
    Database::AppendSQLName(names, "Kind");
    names += ',';
    Database::AppendSQLName(names, "odd \"name\"");
    EXPECT_EQ(names, "Kind,\"odd \"\"name\"\"\"");
}
} // namespace
