/*
 * Runs a table of parameter texts through Classify and checks the kind each one gets and, for
 * numbers, the value. It needs no database or Lua state.
 */
#include "App/Scripting/GlobalParametersValue.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using GlobalParametersValue::Kind;

struct ParameterTextCase
{
    const char* text;
    Kind kind;
    double number; // integer or decimal value
};

// Only plain digits with an optional leading minus and at most one point count as numbers, and
// integers must fit 32 bits: -2147483648 is an integer, -2147483649 stays text. Any text starting
// with "null" in either case is Null, so "Nullable" is but "NUL" is not.
TEST(GlobalParametersValueTest, TextsBecomeNumbersStringsOrNothing)
{
    const ParameterTextCase cases[] = {
        {"10", Kind::Integer, 10},
        {"-3", Kind::Integer, -3},
        {"0", Kind::Integer, 0},
        {"2147483647", Kind::Integer, 2147483647.0},
        {"-2147483648", Kind::Integer, -2147483648.0},
        {"1.5", Kind::Decimal, 1.5},
        {".5", Kind::Decimal, 0.5},
        {"-.25", Kind::Decimal, -0.25},
        {"0.1", Kind::Decimal, static_cast<double>(0.1f)}, // the single-precision value
        {"1.", Kind::String, 0},
        {"5e3", Kind::String, 0},
        {"1.2.3", Kind::String, 0},
        {"-", Kind::String, 0},
        {"1-2", Kind::String, 0},
        {" 7", Kind::String, 0},
        {"+7", Kind::String, 0},
        {"ALPHA", Kind::String, 0},
        // Out of range keeps the text.
        {"99999999999", Kind::String, 0},
        {"-2147483649", Kind::String, 0},
        {"1234567890123456789012345678901234567890.5", Kind::String, 0},
        {"NULL", Kind::Null, 0},
        {"Nullable", Kind::Null, 0},
        {"nUlL1", Kind::Null, 0},
        {"", Kind::Null, 0},
        {"NUL", Kind::String, 0},
    };
    for (const ParameterTextCase& c : cases)
    {
        const GlobalParametersValue::Value value = GlobalParametersValue::Classify(c.text);
        EXPECT_EQ(value.kind, c.kind) << c.text;
        // The number is compared only for the kind that fills it; the 0 in other rows is padding.
        if (c.kind == Kind::Integer)
        {
            EXPECT_EQ(value.integerValue, static_cast<int32_t>(c.number)) << c.text;
        }
        if (c.kind == Kind::Decimal)
        {
            EXPECT_EQ(static_cast<double>(value.decimalValue), c.number) << c.text;
        }
    }
}
} // namespace
