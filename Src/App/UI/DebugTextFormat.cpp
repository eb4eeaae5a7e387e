// Hand formatting of the debug labels' printf subset. %f is the exact decimal value of the
// double rounded to nearest, ties to even, which is what glibc prints in the default rounding
// mode: the double is m * 2^e, so m * 10^precision shifted by e is done in 128-bit integers.
#include "App/UI/DebugTextFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace App::DebugUI
{
namespace
{
constexpr int kMaxPrecision = 9;
constexpr uint64_t kPowersOfTen[kMaxPrecision + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
};

// Writes like snprintf: at most capacity - 1 bytes kept, the whole length counted.
class Writer
{
public:
    Writer(char* out, size_t capacity) : m_out(out), m_capacity(capacity) {}

    void Put(const char* bytes, size_t count)
    {
        if (m_length + 1 < m_capacity)
        {
            const size_t room = m_capacity - 1 - m_length;
            std::memcpy(m_out + m_length, bytes, count < room ? count : room);
        }
        m_length += count;
    }
    void Repeat(char c, size_t count)
    {
        for (size_t k = 0; k < count; ++k)
            Put(&c, 1);
    }
    // The sign, then the digits right-aligned in `width` with blanks or, with the 0 flag, zeros
    // after the sign.
    void Field(bool negative, const char* digits, size_t count, size_t width, bool zeroPad)
    {
        const size_t length = count + (negative ? 1 : 0);
        const size_t pad = width > length ? width - length : 0;
        if (!zeroPad)
            Repeat(' ', pad);
        if (negative)
            Put("-", 1);
        if (zeroPad)
            Repeat('0', pad);
        Put(digits, count);
    }
    void Finish()
    {
        if (m_capacity)
            m_out[m_length < m_capacity ? m_length : m_capacity - 1] = '\0';
    }
    size_t Length() const { return m_length; }

private:
    char* m_out;
    size_t m_capacity;
    size_t m_length = 0;
};

// Decimal digits of value, written backwards ending at `end`; returns where they start.
char* Digits(uint64_t value, char* end)
{
    char* p = end;
    do
    {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    return p;
}

// NaN, infinities and values too large for 64-bit units are rare: snprintf writes that one
// conversion.
void WriteFixedRare(Writer& writer, double value, size_t width, int precision, bool zeroPad)
{
    char conversion[16];
    std::snprintf(conversion, sizeof conversion, "%%%s%zu.%df", zeroPad ? "0" : "", width, precision);
    char text[1100]; // width up to 512, 309 digits, the point and 9 decimals
    const int length = std::snprintf(text, sizeof text, conversion, value);
    if (length > 0)
        writer.Put(text, std::min(static_cast<size_t>(length), sizeof text - 1));
}

void WriteFixed(Writer& writer, double value, size_t width, int precision, bool zeroPad)
{
    if (!std::isfinite(value))
        return WriteFixedRare(writer, value, width, precision, zeroPad);
    using U128 = unsigned __int128;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074; // subnormal
    if (biased != 0)
    {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const uint64_t scale = kPowersOfTen[precision];
    const U128 scaled = static_cast<U128>(mantissa) * scale; // below 2^83
    U128 units = 0;                                          // value * 10^precision, rounded
    if (exponent >= 0)
    {
        if (exponent > 44)
            return WriteFixedRare(writer, value, width, precision, zeroPad);
        units = scaled << exponent;
    }
    else if (-exponent < 128)
    {
        const int shift = -exponent;
        units = scaled >> shift;
        const U128 rest = scaled - (units << shift);
        const U128 half = U128{1} << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0))
            ++units;
    }
    // else: below 2^-45 of a unit, so it rounds to 0.
    if (units >> 64)
        return WriteFixedRare(writer, value, width, precision, zeroPad);

    const uint64_t whole = static_cast<uint64_t>(units) / scale;
    uint64_t fraction = static_cast<uint64_t>(units) % scale;
    char text[40];
    char* end = text + sizeof text;
    char* p = end;
    if (precision > 0)
    {
        for (int k = 0; k < precision; ++k)
        {
            *--p = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    p = Digits(whole, p);
    writer.Field(negative, p, static_cast<size_t>(end - p), width, zeroPad);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

int FormatDebugText(char* out, size_t capacity, const char* format, const TextArg* args, size_t count)
{
    Writer writer(out, capacity);
    size_t next = 0;
    const char* p = format;
    while (*p)
    {
        const char* literal = p;
        while (*p && *p != '%')
            ++p;
        writer.Put(literal, static_cast<size_t>(p - literal));
        if (!*p)
            break;
        ++p; // '%'
        if (*p == '%')
        {
            writer.Put("%", 1);
            ++p;
            continue;
        }
        bool zeroPad = false;
        while (*p == '0')
        {
            zeroPad = true;
            ++p;
        }
        size_t width = 0;
        for (; IsDigit(*p); ++p)
        {
            width = width * 10 + static_cast<size_t>(*p - '0');
            if (width > 512)
                return -1;
        }
        int precision = -1;
        if (*p == '.')
        {
            ++p;
            precision = 0;
            for (; IsDigit(*p); ++p)
            {
                precision = precision * 10 + (*p - '0');
                if (precision > kMaxPrecision)
                    return -1;
            }
        }
        const char conversion = *p;
        if (!conversion || next >= count)
            return -1;
        ++p;
        const TextArg& arg = args[next++];
        char digits[24];
        char* end = digits + sizeof digits;
        switch (conversion)
        {
        case 'd':
        case 'i':
        {
            if (arg.kind != TextArg::Kind::Int || precision >= 0)
                return -1;
            const uint64_t magnitude =
                arg.i < 0 ? uint64_t{0} - static_cast<uint64_t>(arg.i) : static_cast<uint64_t>(arg.i);
            char* start = Digits(magnitude, end);
            writer.Field(arg.i < 0, start, static_cast<size_t>(end - start), width, zeroPad);
            break;
        }
        case 'u':
        {
            if (arg.kind != TextArg::Kind::Unsigned || precision >= 0)
                return -1;
            char* start = Digits(arg.u, end);
            writer.Field(false, start, static_cast<size_t>(end - start), width, zeroPad);
            break;
        }
        case 'f':
            if (arg.kind != TextArg::Kind::Double)
                return -1;
            WriteFixed(writer, arg.d, width, precision < 0 ? 6 : precision, zeroPad);
            break;
        case 's':
            if (arg.kind != TextArg::Kind::Text || zeroPad || width || precision >= 0)
                return -1;
            if (arg.s)
                writer.Put(arg.s, std::strlen(arg.s));
            else
                writer.Put("(null)", 6); // as glibc prints it
            break;
        default:
            return -1;
        }
    }
    if (next != count)
        return -1;
    writer.Finish();
    return writer.Length() > 0x7FFFFFFF ? -1 : static_cast<int>(writer.Length());
}
} // namespace App::DebugUI
