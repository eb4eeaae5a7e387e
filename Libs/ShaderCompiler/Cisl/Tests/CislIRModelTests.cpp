// Swizzles and scalar constants of the IR.
#include "ShaderCompiler/Cisl/ConstantValue.h"
#include "ShaderCompiler/Cisl/Swizzle.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace CislIRModelTests
{

// Checks the value types beneath the IR, swizzles and scalar constants, without building a module.
// The tables of cases pair an input with its expected result and run through one loop each. Types
// are looked up by name in a local TypeTable, and constants are compared by Equals, with their
// printed form used only to explain a failure.
struct SwizzleCase
{
    const char* text;
    const char* type;
    bool valid;
};

TEST(CislSwizzle, ValidityByTypeAndLength)
{
    CISL::TypeTable table;
    // Letters from xyzw and rgba may be mixed, so xgz is valid. A swizzle has one to four letters,
    // and each must name a component the type has: z needs three, so float2 refuses it, while a
    // scalar accepts only its first, as x or r.
    const SwizzleCase cases[] = {
        {"xgz", "float3", true},  {"xyzwx", "float4", false}, {"z", "float2", false},
        {"y", "float", false},    {"x", "float", true},       {"r", "int", true},
        {"wzyx", "float4", true}, {"q", "float4", false},     {"", "float4", false},
    };
    for (const SwizzleCase& c : cases)
        EXPECT_EQ(CISL::IsValidSwizzle(c.text, table.FindType(c.type)), c.valid) << c.text << " on " << c.type;
}

TEST(CislSwizzle, ParseAndPrintKeepComponents)
{
    const CISL::Swizzle swizzle = CISL::ParseSwizzle("bAx");
    // Case is ignored and both letter sets map to the same indices: b is 2, A is 3, x is 0.
    // Printed with the letters xyzw, these become zwx.
    ASSERT_EQ(swizzle.m_nCount, 3);
    EXPECT_EQ(swizzle.m_aComponents[0], 2);
    EXPECT_EQ(swizzle.m_aComponents[1], 3);
    EXPECT_EQ(swizzle.m_aComponents[2], 0);
    char text[8];
    CISL::PrintSwizzle(swizzle, "xyzw", text);
    EXPECT_STREQ(text, "zwx");
}

struct ConvertCase
{
    CISL::ConstantValue from;
    CISL::ScalarKind to;
    CISL::ConstantValue expected;
};

TEST(CislConstantValue, ConvertTruncatesAndKeepsResultsDefined)
{
    using CISL::ConstantValue;
    using CISL::ScalarKind;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // C++ leaves a float to integer conversion undefined when the value does not fit, so NaN and
    // 1e20 have a fixed result, INT32_MIN. A negative float goes to unsigned by wrapping: -2.0
    // becomes 0xFFFFFFFE. A conversion from or to no valid kind gives false as a Bool.
    const ConvertCase cases[] = {
        {ConstantValue::Float(2.7f), ScalarKind::Int, ConstantValue::Int(2)},
        {ConstantValue::Float(2.7f), ScalarKind::Bool, ConstantValue::Bool(true)},
        {ConstantValue::Bool(true), ScalarKind::Float, ConstantValue::Float(1.0f)},
        {ConstantValue::Float(nan), ScalarKind::Int, ConstantValue::Int(INT32_MIN)},
        {ConstantValue::Float(1e20f), ScalarKind::Int, ConstantValue::Int(INT32_MIN)},
        {ConstantValue::Double(1e20), ScalarKind::Int, ConstantValue::Int(INT32_MIN)},
        {ConstantValue::Float(-1.5f), ScalarKind::Int, ConstantValue::Int(-1)},
        {ConstantValue::Float(0.0f), ScalarKind::Bool, ConstantValue::Bool(false)},
        {ConstantValue::Int(-1), ScalarKind::UInt, ConstantValue::UInt(0xFFFFFFFFu)},
        {ConstantValue::UInt(3), ScalarKind::Double, ConstantValue::Double(3.0)},
        {ConstantValue::Float(-2.0f), ScalarKind::UInt, ConstantValue::UInt(0xFFFFFFFEu)},
        {ConstantValue{}, ScalarKind::Float, ConstantValue::Bool(false)},
        {ConstantValue::Int(5), ScalarKind::Invalid, ConstantValue::Bool(false)},
    };
    for (const ConvertCase& c : cases)
    {
        const ConstantValue result = ConstantValue::Convert(c.from, c.to);
        char got[64];
        char want[64];
        result.Print(got, sizeof got);
        c.expected.Print(want, sizeof want);
        EXPECT_TRUE(ConstantValue::Equals(result, c.expected)) << "got " << got << ", want " << want;
    }
}

TEST(CislConstantValue, PrintFormsByKind)
{
    using CISL::ConstantValue;
    const std::pair<ConstantValue, const char*> cases[] = {
        {ConstantValue::Bool(true), "true"},
        {ConstantValue::Int(-3), "-3"},
        {ConstantValue::UInt(3), "3u"},
        {ConstantValue::Half(1.5f), "1.500000h"},
        {ConstantValue::Float(1.5f), "1.500000f"},
        {ConstantValue::Double(1.5), "1.500000"},
        {ConstantValue{}, "???"},
    };
    for (const auto& [value, text] : cases)
    {
        char buffer[32];
        value.Print(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, text);
    }
    EXPECT_TRUE(ConstantValue::Zero(CISL::ScalarKind::Double).IsZero());
    // Unlike Convert, Zero keeps the invalid kind and does not fall back to a Bool.
    EXPECT_EQ(ConstantValue::Zero(CISL::ScalarKind::Invalid).m_eKind, CISL::ScalarKind::Invalid);
    // Truncation goes toward zero, so -7.9 gives -7 where rounding down would give -8.
    EXPECT_EQ(ConstantValue::Float(-7.9f).AsInteger(), -7);
}

} // namespace CislIRModelTests
