#pragma once
// How a text of the gameplay database's GlobalParameters table becomes a script value.
#include <cstdint>
#include <string_view>

namespace GlobalParametersValue
{
enum class Kind : uint8_t
{
    Null,    // no entry
    Integer, // integerValue
    Decimal, // decimalValue (single precision)
    String,  // the text itself
};

struct Value
{
    Kind kind = Kind::Null;
    int32_t integerValue = 0;
    float decimalValue = 0.0f;
};

// Empty text and text starting with "NULL" (any case) are null. Otherwise an optional leading
// '-', digits and at most one '.' that a digit follows make a number: with the '.' a decimal,
// without it an integer. A number out of the 32-bit integer or float range keeps its text as
// a string, as does everything else.
Value Classify(std::string_view text);
} // namespace GlobalParametersValue
