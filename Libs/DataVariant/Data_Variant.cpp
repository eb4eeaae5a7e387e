/*
 * Implements a value cell whose flags, not its type code, say whether the payload is an inline
 * scalar, an array or a pointer to a container. Moves hand ownership over and Release frees
 * according to the flags. WriteVariantBody and ReadVariantBody share one layout, a flags word, an
 * element size and a body chosen by the flags, so they must change together. Containers in a
 * stream are read by their own Read with a growing depth, which is capped. The text functions
 * gather output in a std::string and convert it at the end.
 */
#include "DataVariant/Data_Variant.h"

#include <cstring>

#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantInternal.h"
#include "DataVariant/Data_VariantMap.h"
#include "Platform/Format.h"
#include "Platform/Memory.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"
#include "Types/String/BasicT.h"

namespace Data
{
namespace
{
// Display names; code 22 and beyond have none of their own.
constexpr const char* kDisplayNames[] = {
    "None",         "Bool",         "Int",          "UInt",          "Float",           "Char",
    "Char16",       "GUID",         "VariantMap",   "VariantVector", "TypedVariantMap", "TypedVariantVector",
    "Coord2DInt16", "Coord2DInt32", "Coord2DFloat", "Coord3DInt16",  "Coord3DInt32",    "Coord3DFloat",
    "PairInt16",    "PairInt32",    "Int64",        "UInt64",
};
// GetTypeName indexes the table with codes up to dvt_UInt64, so a code added below that limit
// needs its name at the matching position.
static_assert(sizeof(kDisplayNames) / sizeof(kDisplayNames[0]) == dvt_UInt64 + 1, "display names cover codes 0 to 21");

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int written = Platform::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written > 0)
        out.append(buffer, size_t(written));
}

// Formats one payload without the type name or brackets, which AppendVariantText adds. It serves
// both single values and array elements that were copied into a payload.
void AppendInlineText(std::string& out, uint16_t code, const Variant::Payload& payload, bool inArray)
{
    switch (code)
    {
    case dvt_None:
        out += "No Value";
        return;
    case dvt_Bool:
        out += payload.m_aBytes[0] ? "true" : "false";
        return;
    case dvt_Int32:
        AppendFormat(out, "%i", payload.m_iValue);
        return;
    case dvt_UInt32:
        AppendFormat(out, "%u", payload.m_uiValue);
        return;
    case dvt_Float:
        AppendFormat(out, "%f", double(payload.m_fValue));
        return;
    case dvt_char8:
        // A zero character adds nothing, so no terminator ends up inside the text.
        if (payload.m_cValue != 0)
            out += payload.m_cValue;
        return;
    default:
        break;
    }
    // Array elements are plain bytes: never follow them as container pointers.
    if (!inArray && code == dvt_TypedVariantMap)
        return;
    if (!inArray && code == dvt_TypedVariantVector)
        return;
    out += "Unparsed VarType";
}
} // namespace

Variant::Variant(Variant&& other) noexcept
    : m_Payload(other.m_Payload), m_uiElementSize(other.m_uiElementSize), m_uiCountAndFlags(other.m_uiCountAndFlags)
{
    // Both objects now hold the same pointer; resetting the source leaves one owner, otherwise the
    // memory could be freed twice.
    other.Reset();
}

// Overwrites the old payload without freeing it, so an owning target must be released beforehand.
Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other)
    {
        m_Payload = other.m_Payload;
        m_uiElementSize = other.m_uiElementSize;
        m_uiCountAndFlags = other.m_uiCountAndFlags;
        other.Reset();
    }
    return *this;
}

// The flag check keeps scalar bits and array memory from being taken for an object pointer;
// without a container flag the answer is null.
VariantContainer* Variant::GetContainer() const
{
    if (!(m_uiCountAndFlags & VF_ContainerMask))
        return nullptr;
    return Detail::PayloadToContainer(m_Payload.m_pData);
}

// Forgets the payload without freeing it. That suits a value whose ownership has moved on or which
// owns nothing; Release is the call that frees.
void Variant::Reset()
{
    m_Payload.m_ui64Value = 0;
    m_uiElementSize = 0;
    m_uiCountAndFlags = 0;
}

// Frees an owned payload and leaves the value empty. Borrowed memory is merely forgotten, and a
// second call finds no flags set and does nothing more.
void Variant::Release(TypedVariantManager* manager)
{
    if (IsOwned() && m_Payload.m_pData)
    {
        // The flags, not the code, say what the payload is: a value whose code and flags
        // disagree must never have an array deleted as a container.
        if (m_uiCountAndFlags & VF_ContainerMask)
            delete Detail::PayloadToContainer(m_Payload.m_pData);
        else if (IsArray())
        {
            // Without a manager the memory goes straight to Platform::Free, the counterpart of the
            // Platform::Allocate call in ReadArray.
            if (manager)
                manager->Free(*this);
            else
                Platform::Free(m_Payload.m_pData);
        }
    }
    Reset();
}

const char* Variant::GetTypeName(uint16_t code)
{
    // The bound keeps unknown codes, which may come from a caller or a stream, from reading past
    // the table.
    return code <= dvt_UInt64 ? kDisplayNames[code] : "UndefinedType";
}

String::BasicT<char> Variant::ToString(uint16_t code) const
{
    std::string text;
    Detail::AppendVariantText(text, code, *this);
    return Detail::MakeEngineString(text);
}

bool Variant::Write(Serialization::OutputStream& stream) const
{
    return Detail::WriteVariantBody(stream, *this);
}

bool Variant::Read(Serialization::InputStream& stream, TypedVariantManager* manager)
{
    return Read(stream, manager, 0);
}

bool Variant::Read(Serialization::InputStream& stream, TypedVariantManager* manager, uint32_t depth)
{
    // ReadVariantBody begins with Reset, which would lose an owned payload without freeing it.
    Release(manager);
    // The code -1 marks the untyped form: there is no type code to check the container flag
    // against.
    return Detail::ReadVariantBody(stream, *this, -1, manager, depth);
}

namespace Detail
{
// Maps a container's type code to its flag, and other codes to 0. IsContainerCode and the typed
// check in ReadVariantBody rely on this, so a new container code belongs here as well as in the
// read and write branches.
uint32_t ContainerFlagForCode(uint16_t code)
{
    switch (code)
    {
    case dvt_VariantMap:
        return VF_VariantMapObject;
    case dvt_VariantVector:
        return VF_VariantVectorObject;
    case dvt_TypedVariantMap:
        return VF_TypedMapObject;
    case dvt_TypedVariantVector:
        return VF_TypedVectorObject;
    case dvt_TypedVariantVectorMap:
        return VF_TypedVectorMapObject;
    default:
        return 0;
    }
}

bool IsContainerCode(uint16_t code)
{
    return ContainerFlagForCode(code) != 0;
}

bool CountFits(Serialization::InputStream& stream, uint64_t count, uint64_t minBytes)
{
    uint64_t left = 0;
    if (!stream.GetBytesLeft(left))
        return true; // entries are read one at a time; a short stream fails the read
    // Dividing avoids a product that could overflow. With 100 bytes left and a minimum of 12, the
    // limit is 8 entries, so a count of 9 is refused.
    return count <= left / minBytes;
}

namespace
{
// Takes ownership of the container: it is either stored in value with VF_Owned or deleted when its
// Read fails, so callers pass a fresh object and never delete it.
template <typename T>
bool ReadContainer(Serialization::InputStream& stream, Variant& value, T* container, uint32_t flag, uint32_t depth)
{
    if (!container)
        return false;
    // Elements are read one level deeper than the container itself, which is what lets
    // ReadVariantBody stop runaway nesting.
    if (!container->Read(stream, depth + 1))
    {
        delete container;
        return false;
    }
    value.m_Payload.m_pData = ContainerToPayload(container);
    value.m_uiElementSize = 0;
    value.m_uiCountAndFlags = flag | VF_Owned;
    return true;
}

bool ReadArray(Serialization::InputStream& stream, Variant& value, uint32_t word)
{
    const uint32_t count = word & VF_CountMask;
    // Widened before multiplying, since two 32-bit factors can exceed 32 bits: 65536 elements of
    // 65536 bytes would wrap to 0.
    const uint64_t bytes = uint64_t(value.m_uiElementSize) * count;
    uint64_t left = 0;
    // When the stream knows its length, the array must fit in the rest; otherwise a fixed cap
    // limits how much a header alone can make this allocate.
    if (stream.GetBytesLeft(left) ? bytes > left : bytes > kMaxUnsizedArrayBytes)
        return false;
    // Reached when either the count or the element size is 0. The count is dropped, so a header
    // claiming 5 elements of size 0 yields an empty array that owns nothing.
    if (bytes == 0)
    {
        value.m_Payload.m_pData = nullptr;
        value.m_uiCountAndFlags = VF_Array;
        return true;
    }
    void* memory = Platform::Allocate(size_t(bytes));
    if (!memory)
    {
        // Keep the stream aligned when it can seek; the value stays an empty array.
        value.m_Payload.m_pData = nullptr;
        value.m_uiCountAndFlags = VF_Array;
        return stream.Skip(bytes);
    }
    if (!stream.ReadExact(memory, bytes))
    {
        Platform::Free(memory);
        return false;
    }
    value.m_Payload.m_pData = memory;
    // The flags are rebuilt from what was allocated instead of being copied from the stream, so
    // other bits of the word do not survive.
    value.m_uiCountAndFlags = count | VF_Owned | VF_Array;
    return true;
}
} // namespace

// Reads the header and then the body that its flags call for. A code of 0 or more is the type code
// of a typed variant; a negative one skips the code checks. On failure the value is left empty and
// owns nothing.
bool ReadVariantBody(Serialization::InputStream& stream, Variant& value, int32_t code, TypedVariantManager* manager,
                     uint32_t depth)
{
    // This does not free, so callers must have released any earlier payload.
    value.Reset();
    uint32_t header[2];
    if (!stream.ReadExact(header, sizeof(header)))
        return false;
    const uint32_t word = header[0];
    value.m_uiElementSize = header[1];

    const uint32_t containers = word & VF_ContainerMask;
    if (containers)
    {
        // Exactly one container flag, and (in the typed form) the code it belongs to: a
        // pointer never comes from the stream.
        if ((containers & (containers - 1)) != 0)
            return false;
        if (code >= 0 && ContainerFlagForCode(uint16_t(code)) != containers)
            return false;
        // Each nested container uses another round of native calls, so a deeply nested stream
        // could otherwise exhaust the stack.
        if (depth >= kMaxVariantNesting)
            return false;
        bool ok = false;
        switch (containers)
        {
        case VF_VariantMapObject:
        {
            VariantMap* map = new VariantMap();
            map->SetManager(manager);
            ok = ReadContainer(stream, value, map, VF_VariantMapObject, depth);
            break;
        }
        case VF_VariantVectorObject:
            // The writer emits no body for this kind, so an empty object is made and nothing more
            // is read from the stream.
            value.m_Payload.m_pData = ContainerToPayload(new VariantVector());
            value.m_uiElementSize = 0;
            value.m_uiCountAndFlags = VF_VariantVectorObject | VF_Owned;
            ok = true;
            break;
        case VF_TypedMapObject:
            ok = ReadContainer(stream, value, new TypedVariantMap(manager), VF_TypedMapObject, depth);
            break;
        case VF_TypedVectorObject:
            ok = ReadContainer(stream, value, new TypedVariantVector(manager), VF_TypedVectorObject, depth);
            break;
        case VF_TypedVectorMapObject:
            ok = ReadContainer(stream, value, new TypedVariantVectorMap(manager), VF_TypedVectorMapObject, depth);
            break;
        default:
            break;
        }
        // A failed ReadContainer has already deleted its object and stored no pointer; this clears
        // the element size taken from the header.
        if (!ok)
            value.Reset();
        return ok;
    }

    bool ok;
    if (word & VF_Owned)
    {
        ok = ReadArray(stream, value, word);
    }
    else
    {
        // The zeroed buffer gives a 4-byte value a zero upper half, because all 8 bytes are copied
        // into the payload below.
        uint8_t bytes[8] = {};
        const uint32_t size = (word & VF_Wide) ? 8 : 4;
        ok = stream.ReadExact(bytes, size);
        std::memcpy(value.m_Payload.m_aBytes, bytes, sizeof(bytes));
        value.m_uiCountAndFlags = word;
        // A borrowed array was written: its 4 bytes are not a value.
        if (word & VF_Array)
        {
            value.m_Payload.m_ui64Value = 0;
            value.m_uiCountAndFlags = 0;
        }
    }
    if (!ok)
    {
        // A failed ReadArray leaves no ownership flag and the scalar path never sets one, so this
        // just empties the value.
        value.Release(nullptr);
        return false;
    }
    // A container code without its flag carries no object.
    if (code >= 0 && IsContainerCode(uint16_t(code)))
    {
        // The body has been consumed, so the stream stays aligned for the next value; an array
        // that was read under such a code is freed here. The read still succeeds, with an empty
        // value.
        value.Release(nullptr);
    }
    return true;
}

bool WriteVariantBody(Serialization::OutputStream& stream, const Variant& value)
{
    const uint32_t word = value.m_uiCountAndFlags;
    if (!stream.WriteU32(word) || !stream.WriteU32(value.m_uiElementSize))
        return false;
    // The result is used only in branches where a container flag is set, since otherwise the
    // payload is not an object pointer.
    VariantContainer* container = PayloadToContainer(value.m_Payload.m_pData);
    if (word & VF_VariantMapObject)
    {
        if (container)
            return static_cast<VariantMap*>(container)->Write(stream);
        // A missing map still needs a body, here two zero words; the typed containers below write
        // a single zero, which TypedVariantVector::Read takes as a count of 0. A null container
        // therefore comes back as an empty one.
        return stream.WriteU32(0) && stream.WriteU32(0);
    }
    if (word & VF_VariantVectorObject)
        return true;
    if (word & VF_TypedMapObject)
        return container ? static_cast<TypedVariantMap*>(container)->Write(stream) : stream.WriteU32(0);
    if (word & VF_TypedVectorObject)
        return container ? static_cast<TypedVariantVector*>(container)->Write(stream) : stream.WriteU32(0);
    if (word & VF_TypedVectorMapObject)
        return container ? static_cast<TypedVariantVectorMap*>(container)->Write(stream) : stream.WriteU32(0);
    if (word & VF_Owned)
    {
        const uint64_t bytes = value.GetArrayBytes();
        if (bytes == 0)
            return true;
        if (value.m_Payload.m_pData)
            return stream.WriteBytes(value.m_Payload.m_pData, bytes);
        // An owned array whose memory is gone still writes its length, so readers stay aligned.
        static const uint8_t zeros[256] = {};
        // Writes the zeros in blocks: 600 bytes go out as 256, 256 and 88.
        for (uint64_t left = bytes; left > 0;)
        {
            const uint64_t n = left < sizeof(zeros) ? left : sizeof(zeros);
            if (!stream.WriteBytes(zeros, n))
                return false;
            left -= n;
        }
        return true;
    }
    return stream.WriteBytes(value.m_Payload.m_aBytes, (word & VF_Wide) ? 8 : 4);
}

// Writes the type name, then arrays in braces and other values in parentheses. Elements have no
// separator, so the integers 1 and 2 appear as {12}, while a single 7 appears as (7).
void AppendVariantText(std::string& out, uint16_t code, const Variant& value)
{
    out += Variant::GetTypeName(code);
    if (value.IsArray())
    {
        out += '{';
        const uint8_t* data = static_cast<const uint8_t*>(value.m_Payload.m_pData);
        const uint32_t count = value.GetCount();
        if (data && count > 0)
        {
            if (code == dvt_char8 && value.m_uiElementSize == 1)
            {
                // Never past the array: an unterminated text ends at its count.
                out.append(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), count));
            }
            else if (value.m_uiElementSize > 0)
            {
                // At most 8 bytes fit in a payload, but the stride stays the full element size:
                // 12-byte elements start at 0, 12 and 24, with the first 8 bytes of each copied.
                // Shorter elements leave the rest zero.
                const uint32_t take = value.m_uiElementSize < 8 ? value.m_uiElementSize : 8;
                for (uint32_t i = 0; i < count; ++i)
                {
                    Variant::Payload element;
                    element.m_ui64Value = 0;
                    std::memcpy(element.m_aBytes, data + uint64_t(i) * value.m_uiElementSize, take);
                    AppendInlineText(out, code, element, true);
                }
            }
        }
        out += '}';
        return;
    }
    out += '(';
    VariantContainer* container = value.GetContainer();
    // Code and flag must agree before the cast, because the flag tells the object's real class. On
    // a mismatch the value goes to AppendInlineText, which does not follow the pointer.
    if (code == dvt_TypedVariantMap && (value.m_uiCountAndFlags & VF_TypedMapObject))
    {
        if (container)
            AppendMapText(out, *static_cast<TypedVariantMap*>(container));
    }
    else if (code == dvt_TypedVariantVector && (value.m_uiCountAndFlags & VF_TypedVectorObject))
    {
        if (container)
            AppendVectorText(out, *static_cast<TypedVariantVector*>(container));
    }
    else
    {
        AppendInlineText(out, code, value.m_Payload, false);
    }
    out += ')';
}

String::BasicT<char> MakeEngineString(const std::string& text)
{
    return String::BasicT<char>(text.data(), uint32_t(text.size()));
}
} // namespace Detail
} // namespace Data
