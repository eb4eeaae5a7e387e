/*
 * Converts between the raw text of a node and typed values, using just the virtual name and value
 * accessors that a concrete handle supplies. Numeric and boolean reads take a terminated ASCII
 * copy of the value, convert it and then assign the output, so a failed load leaves the output
 * alone. Numeric writes format into a stack buffer and pass pointer and length to SetValue, which
 * does the pool copy.
 */
#include "XMLSerialization/Handle.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "Platform/Memory.h"

namespace XMLSerialization
{
namespace
{
bool IsAscii(const char* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
    {
        // The cast matters where char is signed: byte 0xC3 would otherwise compare as a negative
        // number and pass as ASCII.
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// Created once on first use and kept for the life of the process. Plain strtod follows the global
// locale, so under one with a decimal comma "1.5" would stop at the dot and read as 1.
locale_t CLocale()
{
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_locale;
}

// A value's own bytes, terminated. Values are not terminated in the tree (the parse keeps
// them in place, SetValue copies them into the pool), so converting at the value's pointer
// would run on into whatever text follows it.
class ValueText
{
public:
    ~ValueText()
    {
        if (m_text != m_small)
            Platform::Free(m_text);
    }

    // False on an invalid handle or a non-ASCII byte.
    bool Load(const Handle& handle)
    {
        const char* text = nullptr;
        uint32_t length = 0;
        if (!handle.GetValue(text, length) || !IsAscii(text, length))
            return false;
        // The terminator needs a byte too: 63 characters still fit the 64-byte buffer, while 64 go
        // to a heap block of 65. Load is for one call per object, since the destructor frees a
        // single block.
        if (length >= sizeof(m_small))
        {
            m_text = static_cast<char*>(Platform::Allocate(static_cast<size_t>(length) + 1));
            if (m_text == nullptr)
            {
                // Points back at the inline buffer so that the destructor has nothing to free.
                m_text = m_small;
                return false;
            }
        }
        if (length)
            std::memcpy(m_text, text, length);
        m_text[length] = '\0';
        m_length = length;
        return true;
    }

    const char* Text() const { return m_text; }
    uint32_t Length() const { return m_length; }

private:
    char m_small[64];
    char* m_text = m_small;
    uint32_t m_length = 0;
};

int32_t ClampToInt32(long long value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// strtol as a 32-bit long does it: saturated at the 32-bit range.
int32_t ParseInt32(const char* text)
{
    // strtoll stops at the first character that is not part of the number and saturates at 64
    // bits, and the clamp then narrows the result: "12px" gives 12, "3000000000" gives 2147483647.
    return ClampToInt32(std::strtoll(text, nullptr, 10));
}

template <class T> bool SetNumber(Handle& handle, T value)
{
    // Large enough for every type used here: a 64-bit integer takes at most 20 characters and the
    // shortest form of a double at most 24. to_chars ignores the locale and writes no terminator,
    // hence the explicit length.
    char buffer[64];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (r.ec != std::errc())
        return false;
    return handle.SetValue(buffer, static_cast<uint32_t>(r.ptr - buffer));
}
} // namespace

bool Handle::GetNameString(const char*& text, uint32_t& length) const
{
    GetName(text, length);
    return true;
}

// The length is measured here because SetName takes 0 as empty text, unlike the name searches,
// where 0 means "measure it".
bool Handle::SetNameString(const char* text)
{
    return SetName(text ? text : "", text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

bool Handle::SetValueString(const char* text)
{
    return SetValue(text ? text : "", text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

// Works on locals so the caller's outputs change only on success. The result still points into the
// tree and is not terminated.
bool Handle::GetValueAscii(const char*& text, uint32_t& length) const
{
    const char* t = nullptr;
    uint32_t n = 0;
    if (!GetValue(t, n) || !IsAscii(t, n))
        return false;
    text = t;
    length = n;
    return true;
}

bool Handle::GetNameAscii(const char*& text, uint32_t& length) const
{
    const char* t = nullptr;
    uint32_t n = 0;
    if (!GetName(t, n) || !IsAscii(t, n))
        return false;
    text = t;
    length = n;
    return true;
}

bool Handle::ReadInt16(int16_t& out) const
{
    ValueText value;
    if (!value.Load(*this))
        return false;
    // Wraps instead of clamping to 16 bits: "40000" reads as -25536.
    out = static_cast<int16_t>(static_cast<uint16_t>(ParseInt32(value.Text())));
    return true;
}

bool Handle::ReadInt32(int32_t& out) const
{
    ValueText value;
    if (!value.Load(*this))
        return false;
    out = ParseInt32(value.Text());
    return true;
}

bool Handle::ReadUInt32(uint32_t& out) const
{
    ValueText value;
    if (!value.Load(*this))
        return false;
    // Parsed as 64 bits and then cut, so "4294967296" reads as 0 rather than saturating.
    out = static_cast<uint32_t>(std::strtoull(value.Text(), nullptr, 10));
    return true;
}

bool Handle::ReadInt64(int64_t& out) const
{
    ValueText value;
    if (!value.Load(*this))
        return false;
    // Out-of-range text saturates: "9223372036854775808" reads as 9223372036854775807.
    out = static_cast<int64_t>(std::strtoll(value.Text(), nullptr, 10));
    return true;
}

bool Handle::ReadUInt64(uint64_t& out) const
{
    ValueText value;
    if (!value.Load(*this))
        return false;
    out = static_cast<uint64_t>(std::strtoull(value.Text(), nullptr, 10));
    return true;
}

bool Handle::ReadFloat(float& out) const
{
    ValueText value;
    if (!value.Load(*this))
        return false;
    out = static_cast<float>(strtod_l(value.Text(), nullptr, CLocale()));
    return true;
}

bool Handle::ReadDouble(double& out) const
{
    ValueText value;
    if (!value.Load(*this))
        return false;
    out = strtod_l(value.Text(), nullptr, CLocale());
    return true;
}

bool Handle::ReadGlobalString(String::Global& out) const
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!GetValueAscii(text, length))
        return false;
    out = String::Global(text, length);
    return true;
}

bool Handle::ReadBool(bool& out) const
{
    ValueText value;
    // An empty value is refused here, before its first character is examined; the numeric reads
    // would turn it into 0.
    if (!value.Load(*this) || value.Length() == 0)
        return false;
    const char first = value.Text()[0];
    if (first == 'T' || first == 't')
    {
        out = true;
        return true;
    }
    if (first == 'F' || first == 'f')
    {
        out = false;
        return true;
    }
    // Text without leading digits converts to 0, so "yes" reads as false, while "2" reads as true
    // and "-1" fails.
    const int32_t number = ParseInt32(value.Text());
    if (number < 0)
        return false;
    out = number > 0;
    return true;
}

bool Handle::SetValueInt(int32_t value)
{
    return SetNumber(*this, value);
}

bool Handle::SetValueUInt(uint32_t value)
{
    return SetNumber(*this, value);
}

bool Handle::SetValueInt64(int64_t value)
{
    return SetNumber(*this, value);
}

bool Handle::SetValueUInt64(uint64_t value)
{
    return SetNumber(*this, value);
}

bool Handle::SetValueFloat(float value)
{
    // Passed on as float, not widened: 0.1f is written as "0.1", whereas the same value as a
    // double would need "0.10000000149011612".
    return SetNumber(*this, value);
}

bool Handle::SetValueDouble(double value)
{
    return SetNumber(*this, value);
}

bool Handle::SetValueBool(bool value)
{
    return value ? SetValue("true", 4) : SetValue("false", 5);
}
} // namespace XMLSerialization
