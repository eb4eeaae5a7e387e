#include "App/Online/Telemetry/ConfigAttributes.h"

#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

#include <limits>

namespace App::OmbrelLive::Telemetry::Config
{
namespace
{
bool FindValue(const XML::Element& element, const char* name, const char*& text, uint32_t& length)
{
    XMLSerialization::Attribute attribute;
    return element.FindAttribute(attribute, name) && attribute.GetValue(text, length);
}

bool IsAscii(const char* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
    {
        if (static_cast<unsigned char>(text[i]) > 127)
            return false;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, an optional sign, then the digits' magnitude saturated at `limit`.
uint64_t ReadMagnitude(const char* text, uint32_t length, bool& negative, uint64_t limit)
{
    uint32_t i = 0;
    while (i < length && IsBlank(text[i]))
        ++i;
    negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}

int64_t ReadSigned32(const char* text, uint32_t length)
{
    bool negative = false;
    const uint64_t magnitude = ReadMagnitude(text, length, negative, uint64_t{1} << 31);
    if (negative)
        return -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
}
} // namespace

void ReadIntAttribute(const XML::Element& element, const char* name, int32_t& field)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (FindValue(element, name, text, length) && IsAscii(text, length))
        field = static_cast<int32_t>(ReadSigned32(text, length));
}

void ReadBoolAttribute(const XML::Element& element, const char* name, bool& field)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!FindValue(element, name, text, length) || length == 0 || !IsAscii(text, length))
        return;
    if (text[0] == 'T' || text[0] == 't')
        field = true;
    else if (text[0] == 'F' || text[0] == 'f')
        field = false;
    else if (const int64_t value = ReadSigned32(text, length); value >= 0)
        field = value > 0;
}

void ReadInt64Attribute(const XML::Element& element, const char* name, int64_t& field)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!FindValue(element, name, text, length))
        return;
    bool negative = false;
    const uint64_t magnitude = ReadMagnitude(text, length, negative, std::numeric_limits<uint64_t>::max());
    // strtoull negates in unsigned arithmetic, and saturation stays saturated.
    const uint64_t value = negative && magnitude != std::numeric_limits<uint64_t>::max() ? 0 - magnitude : magnitude;
    field = static_cast<int64_t>(value);
}

bool ReadTextAttribute(const XML::Element& element, const char* name, std::string& field)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!FindValue(element, name, text, length))
        return false;
    field.assign(text, length);
    return true;
}
} // namespace App::OmbrelLive::Telemetry::Config
