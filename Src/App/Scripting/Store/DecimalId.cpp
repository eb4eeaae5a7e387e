/*
 * Converts between decimal text and 64-bit ids; 0 stands both for the id zero and for text that is
 * refused.
 */
#include "App/Scripting/Store/DecimalId.h"

#include <charconv>
#include <cstring>

namespace App
{
uint64_t ParseDecimalId(const char* text, size_t length)
{
    if (!text || length == 0 || length > 20)
        return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying: after 1844674407370955161 a final 5 passes, but 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

uint64_t ParseDecimalId(const char* text)
{
    return text ? ParseDecimalId(text, std::strlen(text)) : 0;
}

uint64_t ParseIdAfterLastAt(const char* text)
{
    const char* at = text ? std::strrchr(text, '@') : nullptr;
    return at ? ParseDecimalId(at + 1) : 0;
}

DecimalIdText FormatDecimalId(uint64_t id)
{
    DecimalIdText out{};
    // Twenty digits always fit, leaving one byte for the terminator.
    const std::to_chars_result result = std::to_chars(out.text, out.text + sizeof out.text - 1, id);
    *result.ptr = 0;
    return out;
}
} // namespace App
