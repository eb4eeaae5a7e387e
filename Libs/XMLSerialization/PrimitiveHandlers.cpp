// The serializer's whole-value handlers of the primitive types and the interned strings,
// registered under their type names in the reader and writer registries.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "XMLSerialization/ArrayHandlers.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"
#include "XMLSerialization/Serializer.h"

namespace XMLSerialization
{
namespace
{
using Serialization::HandlerContext;
using Serialization::XmlHandlerFunction;

// What becomes of a number of type T read from a text beyond T's range.
template <class T> constexpr const char* BeyondRangeText()
{
    if constexpr (std::is_same_v<T, float>)
        return "becomes infinite beyond the float range";
    else if constexpr (std::is_same_v<T, double>)
        return "becomes infinite beyond the double range";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "saturates beyond the 32-bit integer range";
    else if constexpr (sizeof(T) == 8)
        return "saturates beyond the 64-bit integer range";
    else if constexpr (sizeof(T) == 4)
        return "wraps beyond the unsigned 32-bit range";
    else if constexpr (sizeof(T) == 2)
        return "wraps beyond the 16-bit range";
    else
        return "wraps beyond the 8-bit range";
}

// True when the number the text spells (blanks and a sign skipped, as the handle's reads do)
// lies outside T's range; an unsigned type takes negative numbers of its own magnitude, as
// the reads give their low bits.
template <class T> bool BeyondRange(const char* text, uint32_t length)
{
    const char* end = text + length;
    while (text != end && (*text == ' ' || (*text >= '\t' && *text <= '\r')))
        ++text;
    bool negative = false;
    if (text != end && (*text == '+' || *text == '-'))
        negative = *text++ == '-';
    long double magnitude = 0;
    const auto [stop, error] = std::from_chars(
        text, end, magnitude, std::is_floating_point_v<T> ? std::chars_format::general : std::chars_format::fixed);
    (void)stop;
    if (error == std::errc::result_out_of_range)
        return true;
    if (error != std::errc())
        return false;
    const long double limit = negative && std::is_signed_v<T> ? -static_cast<long double>(std::numeric_limits<T>::min())
                                                              : static_cast<long double>(std::numeric_limits<T>::max());
    return magnitude > limit;
}

template <class T> void NoteBeyondRange(const T& read, XML::Element& element, HandlerContext context)
{
    auto* readContext = static_cast<ReadContext*>(context.context);
    if (readContext == nullptr)
        return;
    if constexpr (std::is_floating_point_v<T>)
    {
        if (std::isnan(read))
            readContext->NoteValue(element, "is not a number");
        else if (std::isinf(read))
            readContext->NoteValue(element, BeyondRangeText<T>());
    }
    else
    {
        const char* text = nullptr;
        uint32_t length = 0;
        // Texts of no more digits than the type always holds are the common case and fit.
        if (element.GetValue(text, length) && text != nullptr && length > std::numeric_limits<T>::digits10 &&
            BeyondRange<T>(text, length))
            readContext->NoteValue(element, BeyondRangeText<T>());
    }
}

// Reads through the handle's conversion of type W and stores the low bits as T; a text
// beyond T's range is noted in the read context.
template <class T, class W, bool (Handle::*Read)(W&) const>
bool ReadAs(void* value, XML::Element& element, HandlerContext context)
{
    W wide{};
    if (!(element.*Read)(wide))
        return false; // the value is kept
    *static_cast<T*>(value) = static_cast<T>(wide);
    NoteBeyondRange(*static_cast<T*>(value), element, context);
    return true;
}

bool SetTyped(XML::Element& e, int32_t v)
{
    return e.SetValueInt(v);
}
bool SetTyped(XML::Element& e, uint32_t v)
{
    return e.SetValueUInt(v);
}
bool SetTyped(XML::Element& e, int64_t v)
{
    return e.SetValueInt64(v);
}
bool SetTyped(XML::Element& e, uint64_t v)
{
    return e.SetValueUInt64(v);
}
bool SetTyped(XML::Element& e, float v)
{
    return e.SetValueFloat(v);
}
bool SetTyped(XML::Element& e, double v)
{
    return e.SetValueDouble(v);
}

// Widens the stored T to W and writes it.
template <class T, class W> bool WriteAs(void* value, XML::Element& element, HandlerContext)
{
    return SetTyped(element, static_cast<W>(*static_cast<const T*>(value)));
}

bool ReadBool(void* value, XML::Element& element, HandlerContext)
{
    bool b = false;
    if (!element.ReadBool(b))
        return false;
    *static_cast<bool*>(value) = b;
    return true;
}

bool WriteBool(void* value, XML::Element& element, HandlerContext)
{
    return element.SetValueBool(*static_cast<const bool*>(value));
}

bool ReadGlobal(void* value, XML::Element& element, HandlerContext)
{
    return element.ReadGlobalString(*static_cast<String::Global*>(value));
}

bool WriteGlobal(void* value, XML::Element& element, HandlerContext)
{
    const char* text = static_cast<const String::Global*>(value)->m_sz;
    return element.SetValueString(text ? text : "");
}

bool ReadGlobalID(void* value, XML::Element& element, HandlerContext)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.GetValue(text, length))
        return false;
    String::Global interned(text, length);
    static_cast<String::GlobalID*>(value)->m_id = interned.GetID();
    return true;
}

bool WriteGlobalID(void* value, XML::Element& element, HandlerContext)
{
    const char* text = String::GlobalID::GetString(static_cast<const String::GlobalID*>(value)->m_id);
    return element.SetValueString(text ? text : "");
}

struct PrimitiveRow
{
    const char* name;
    XmlHandlerFunction read;
    XmlHandlerFunction write;
};

// Bytes and 16-bit values travel as signed or zero-extended 32-bit numbers; 64-bit values
// keep their full range.
const PrimitiveRow kPrimitives[] = {
    {"bool", &ReadBool, &WriteBool},
    {"int8", &ReadAs<int8_t, int16_t, &Handle::ReadInt16>, &WriteAs<int8_t, int32_t>},
    {"char", &ReadAs<int8_t, int16_t, &Handle::ReadInt16>, &WriteAs<int8_t, int32_t>},
    {"uint8", &ReadAs<uint8_t, uint32_t, &Handle::ReadUInt32>, &WriteAs<uint8_t, int32_t>},
    {"int16", &ReadAs<int16_t, int16_t, &Handle::ReadInt16>, &WriteAs<int16_t, int32_t>},
    {"uint16", &ReadAs<uint16_t, uint32_t, &Handle::ReadUInt32>, &WriteAs<uint16_t, int32_t>},
    {"char16", &ReadAs<uint16_t, uint32_t, &Handle::ReadUInt32>, &WriteAs<uint16_t, int32_t>},
    {"int32", &ReadAs<int32_t, int32_t, &Handle::ReadInt32>, &WriteAs<int32_t, int32_t>},
    {"uint32", &ReadAs<uint32_t, uint32_t, &Handle::ReadUInt32>, &WriteAs<uint32_t, uint32_t>},
    {"char32", &ReadAs<uint32_t, uint32_t, &Handle::ReadUInt32>, &WriteAs<uint32_t, uint32_t>},
    {"int64", &ReadAs<int64_t, int64_t, &Handle::ReadInt64>, &WriteAs<int64_t, int64_t>},
    {"uint64", &ReadAs<uint64_t, uint64_t, &Handle::ReadUInt64>, &WriteAs<uint64_t, uint64_t>},
    {"float", &ReadAs<float, float, &Handle::ReadFloat>, &WriteAs<float, float>},
    {"double", &ReadAs<double, double, &Handle::ReadDouble>, &WriteAs<double, double>},
    {"String::Global", &ReadGlobal, &WriteGlobal},
    {"String::GlobalID", &ReadGlobalID, &WriteGlobalID},
};
} // namespace

namespace Detail
{
bool SetElementIndexName(XML::Element& element, uint32_t index)
{
    char name[24];
    const int length = std::snprintf(name, sizeof(name), "Element%u", index);
    return element.SetName(name, static_cast<uint32_t>(length));
}
} // namespace Detail

void RegisterPrimitiveHandlers()
{
    Serialization::CustomSerializerRegistry& readers = GetReaderRegistry();
    Serialization::CustomSerializerRegistry& writers = GetWriterRegistry();
    for (const PrimitiveRow& row : kPrimitives)
    {
        readers.Register(row.name, Serialization::Handler::Make(row.read));
        writers.Register(row.name, Serialization::Handler::Make(row.write));
    }
    RegisterFixedArrayHandlers<float, 4>();
}
} // namespace XMLSerialization
