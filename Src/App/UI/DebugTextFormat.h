#pragma once
// The debug panel's own number formatting: the few printf conversions its label formats use,
// written by hand so the per-frame texts do not pay for vsnprintf. The text is byte-identical
// to snprintf's in the C locale.
#include <cstddef>
#include <cstdint>

namespace App::DebugUI
{
// One argument of a label format.
struct TextArg
{
    enum class Kind : uint8_t
    {
        Int,
        Unsigned,
        Double,
        Text,
    };
    Kind kind;
    union
    {
        int64_t i;
        uint64_t u;
        double d;
        const char* s;
    };

    TextArg(int value) : kind(Kind::Int), i(value) {}
    TextArg(unsigned value) : kind(Kind::Unsigned), u(value) {}
    TextArg(double value) : kind(Kind::Double), d(value) {}
    TextArg(const char* value) : kind(Kind::Text), s(value) {}
};

// Formats `format` with `args` into `out` (capacity bytes, always terminated when capacity > 0,
// cut like snprintf) and returns the length the whole text needs, as snprintf does. Handles
// literal text, %%, %d and %i (Int), %u (Unsigned), %s (Text, no flag, width or precision; a
// null text prints "(null)") and %f (Double) with an optional 0 flag, a width up to 512 and a
// precision up to 9. NaN, infinities and huge values go to snprintf for their one conversion.
// Returns -1 for any other conversion, flag or length modifier, and for arguments that do not
// match the conversions in kind or number.
int FormatDebugText(char* out, size_t capacity, const char* format, const TextArg* args, size_t count);
} // namespace App::DebugUI
