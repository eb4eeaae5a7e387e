/*
 * Walks the text once with a bounded cursor, group by group, and gives up at the first character
 * that does not fit. The digits are gathered in local storage and copied out only at the end, so a
 * failure at any point leaves the caller's buffer as it was.
 */
#include "Platform/ParseGuid.h"

#include <cstring>

namespace Platform
{
namespace
{
struct Reader
{
    const char* p;
    const char* end;

    void SkipSeparators()
    {
        while (p != end && (*p == ' ' || *p == '-' || *p == '{'))
            ++p;
    }

    // Reads count hex digits into value; false on anything else or on the end of the text.
    bool Hex(int count, uint32_t& value)
    {
        // The first digit ends up highest: "1f" gives 1, then (1 << 4) | 15 = 31. Eight digits
        // just fill the 32 bits.
        value = 0;
        for (int i = 0; i < count; ++i, ++p)
        {
            if (p == end)
                return false;
            const char c = *p;
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
            value = (value << 4) | digit;
        }
        return true;
    }
};
} // namespace

bool ParseGuid(const char* text, size_t length, uint8_t* output)
{
    if (!text)
        return false;
    Reader r{text, text + length};
    uint32_t data1, data2, data3, byte;
    uint8_t bytes[16];

    r.SkipSeparators();
    if (!r.Hex(8, data1))
        return false;
    r.SkipSeparators();
    if (!r.Hex(4, data2))
        return false;
    r.SkipSeparators();
    if (!r.Hex(4, data3))
        return false;
    // Separators are skipped before each pair, not inside one, so "01-23" is accepted here and
    // "0-123" is not.
    for (int i = 0; i < 8; ++i)
    {
        r.SkipSeparators();
        if (!r.Hex(2, byte))
            return false;
        bytes[8 + i] = static_cast<uint8_t>(byte);
    }
    // Lowest byte first: "01234567" is stored as 67 45 23 01.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(data1 >> (8 * i));
    for (int i = 0; i < 2; ++i)
    {
        bytes[4 + i] = static_cast<uint8_t>(data2 >> (8 * i));
        bytes[6 + i] = static_cast<uint8_t>(data3 >> (8 * i));
    }
    if (output)
        std::memcpy(output, bytes, sizeof(bytes));
    return true;
}

bool ParseGuid(const char* text, uint8_t* output)
{
    return text ? ParseGuid(text, std::strlen(text), output) : false;
}
} // namespace Platform
