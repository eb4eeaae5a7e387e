/*
 * Converts typed variants to and from rapidjson values. TypedVariant::ToJSON and FromJSON handle
 * the type and value wrapper and pick a converter from the type table; the container converters
 * call the map and vector functions, which call back into TypedVariant for their entries. One
 * depth counter per thread is shared by this recursion and bounds it. An entry that fails is left
 * out and turns the result of the containers around it into partial, so the rest of the tree
 * survives. Readers build their values with the default manager.
 */
#include "DataVariant/Data_Variant_JSONSerialization.h"

#include <cmath>
#include <cstring>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_VariantAccess.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Platform/Format.h"
#include "Platform/TextHash.h"
#include "rapidjson/document.h"

namespace Data
{
// Also guarantees that entry 0 is dvt_None, which the fallback of both lookups relies on.
static_assert(
    [] {
        for (uint16_t i = 0; i < dvt_Count; ++i)
            if (s_VariantTypeInfos[i].m_eType != i)
                return false;
        return true;
    }(),
    "the type table is in code order");

// Code 0 and an unknown code give the same entry, so a caller cannot tell them apart from the
// result.
const VariantTypeInfo& FindVariantTypeInfo(uint16_t code)
{
    for (const VariantTypeInfo& info : s_VariantTypeInfos)
        if (info.m_eType == code)
            return info;
    return s_VariantTypeInfos[0];
}

const VariantTypeInfo& FindVariantTypeInfo(const char* name, uint32_t length)
{
    if (!name)
        return s_VariantTypeInfos[0];
    // The hash covers exactly length characters, so name needs no terminator.
    const uint32_t hash = Platform::HashStringN(name, length);
    // The length is compared before memcmp, which keeps the comparison inside both texts; memcmp
    // then settles a hash collision.
    for (const VariantTypeInfo& info : s_VariantTypeInfos)
        if (info.m_uiNameHash == hash && info.m_uiNameLength == length &&
            std::memcmp(info.m_pszName, name, length) == 0)
            return info;
    return s_VariantTypeInfos[0];
}

namespace
{
// Nesting of maps and vectors in the conversion under way on this thread.
thread_local uint32_t t_uiDepth = 0;

// Counts one container level for as long as it lives. The limit is tested before the increment, so
// kMaxVariantNesting levels pass and the next one is refused.
struct DepthGuard
{
    bool m_bOk;
    // The counter also goes up for a refused level, because the destructor lowers it in either
    // case.
    DepthGuard() : m_bOk(t_uiDepth < kMaxVariantNesting) { ++t_uiDepth; }
    ~DepthGuard() { --t_uiDepth; }
};

// The number's integer bits (two's complement), or false when it has none.
bool NumberBits(const rapidjson::Value& json, uint64_t& bits)
{
    // Integers are taken before the double path so that large ones stay exact: 9223372036854775807
    // has no exact double.
    if (json.IsInt64())
    {
        bits = uint64_t(json.GetInt64());
        return true;
    }
    // Reached only by integers above the int64 range, since smaller ones satisfied the test
    // before.
    if (json.IsUint64())
    {
        bits = json.GetUint64();
        return true;
    }
    if (json.IsNumber())
    {
        const double number = json.GetDouble();
        // Casting a double outside the target range is undefined behaviour, so NaN, infinities and
        // numbers from 2^64 upwards are turned away first.
        if (!std::isfinite(number) || number <= -9223372036854775809.0 || number >= 18446744073709551616.0)
            return false;
        // The fraction is cut towards zero: -1.5 becomes -1, with all 64 bits set, and 2.9 becomes
        // 2. Negative numbers go through int64_t because a direct cast to uint64_t is undefined
        // for -1 and below.
        bits = number < 0 ? uint64_t(int64_t(number)) : uint64_t(number);
        return true;
    }
    return false;
}

// Drops what the value held and gives it a new code. The readers call it only after the JSON has
// passed their checks, so a refused number or string leaves the old value in place.
void ResetTo(TypedVariant& value, uint16_t type)
{
    value.Release(TypedVariantManager::GetDefault());
    value.m_eType = type;
}
} // namespace

namespace JsonConverters
{
int BoolTo(const TypedVariant& value, rapidjson::Value& json, JsonAllocator&)
{
    // Only the first payload byte carries the bool, here and in BoolFrom.
    json.SetBool(value.m_Value.m_Payload.m_aBytes[0] != 0);
    return JSON_Success;
}

int BoolFrom(const rapidjson::Value& json, TypedVariant& value)
{
    ResetTo(value, dvt_Bool);
    // Anything but JSON true is read as false, including numbers and strings; this reader has no
    // failure result.
    value.m_Value.m_Payload.m_aBytes[0] = json.IsTrue() ? 1 : 0;
    return JSON_Success;
}

int Int32To(const TypedVariant& value, rapidjson::Value& json, JsonAllocator&)
{
    json.SetInt(value.m_Value.m_Payload.m_iValue);
    return JSON_Success;
}

int Int32From(const rapidjson::Value& json, TypedVariant& value)
{
    uint64_t bits = 0;
    if (!NumberBits(json, bits))
        return JSON_Failure;
    ResetTo(value, dvt_Int32);
    // Keeps the low 32 bits, so an out-of-range number wraps instead of failing: 4294967295 is
    // stored as -1.
    value.m_Value.m_Payload.m_uiValue = uint32_t(bits);
    return JSON_Success;
}

int UInt32To(const TypedVariant& value, rapidjson::Value& json, JsonAllocator&)
{
    json.SetUint(value.m_Value.m_Payload.m_uiValue);
    return JSON_Success;
}

int UInt32From(const rapidjson::Value& json, TypedVariant& value)
{
    uint64_t bits = 0;
    if (!NumberBits(json, bits))
        return JSON_Failure;
    ResetTo(value, dvt_UInt32);
    // Wraps in the same way: -1 is stored as 4294967295 and 4294967296 as 0.
    value.m_Value.m_Payload.m_uiValue = uint32_t(bits);
    return JSON_Success;
}

int FloatTo(const TypedVariant& value, rapidjson::Value& json, JsonAllocator&)
{
    // Widening to double is exact, so FloatFrom gets the same float back: 0.1f is held as about
    // 0.100000001490116 and narrows to 0.1f again.
    json.SetDouble(double(AsFloat(value)));
    return JSON_Success;
}

int FloatFrom(const rapidjson::Value& json, TypedVariant& value)
{
    // Integers count as numbers too, so a JSON 6 is read as 6.0f.
    if (!json.IsNumber())
        return JSON_Failure;
    ResetTo(value, dvt_Float);
    value.m_Value.m_Payload.m_fValue = float(json.GetDouble());
    return JSON_Success;
}

int Char8To(const TypedVariant& value, rapidjson::Value& json, JsonAllocator& allocator)
{
    const Variant& cell = value.m_Value;
    // Text is stored either as an array of characters or as a single character inside the payload;
    // both become a JSON string.
    if (cell.IsArray())
    {
        const char* text = static_cast<const char*>(cell.m_Payload.m_pData);
        if (text && cell.m_uiElementSize == 1 && cell.GetCount() > 0)
        {
            // Never past the array: an unterminated text ends at its count.
            json.SetString(text, rapidjson::SizeType(strnlen(text, cell.GetCount())), allocator);
            return JSON_Success;
        }
        // No data, no elements, or elements that are not one byte wide are written as an empty
        // string, not as a failure.
        json.SetString("", 0, allocator);
        return JSON_Success;
    }
    const char single = cell.m_Payload.m_cValue;
    // The allocator makes rapidjson copy the character, which is needed because single is a local.
    // A zero character gives an empty string.
    json.SetString(&single, single ? 1 : 0, allocator);
    return JSON_Success;
}

int Char8From(const rapidjson::Value& json, TypedVariant& value)
{
    if (!json.IsString())
        return JSON_Failure;
    ResetTo(value, dvt_char8);
    DataVariant::SetOwnedString(value.m_Value, json.GetString());
    return JSON_Success;
}

int MapTo(const TypedVariant& value, rapidjson::Value& json, JsonAllocator& allocator)
{
    if (const TypedVariantMap* map = value.AsTypedVariantMap())
        return TypedVariantMap::ToJSON(*map, json, allocator);
    // A value with the map code but no map object is written as an empty object; reading it back
    // gives a real, empty map.
    json.SetObject();
    return JSON_Success;
}

int MapFrom(const rapidjson::Value& json, TypedVariant& value)
{
    if (!json.IsObject())
        return JSON_Failure;
    TypedVariantManager::GetDefault()->CreateTypedVariantMap(value);
    // The kind was checked above, so the remaining cause of failure is the nesting limit. The new
    // map is then released; a partial map is kept.
    const int result = TypedVariantMap::FromJSON(json, *value.AsTypedVariantMap());
    if (result == JSON_Failure)
        value.Release(TypedVariantManager::GetDefault());
    return result;
}

int VectorTo(const TypedVariant& value, rapidjson::Value& json, JsonAllocator& allocator)
{
    if (const TypedVariantVector* vector = value.AsTypedVariantVector())
        return TypedVariantVector::ToJSON(*vector, json, allocator);
    // The counterpart of the missing map: no vector object gives an empty array.
    json.SetArray();
    return JSON_Success;
}

int VectorFrom(const rapidjson::Value& json, TypedVariant& value)
{
    if (!json.IsArray())
        return JSON_Failure;
    TypedVariantManager::GetDefault()->CreateTypedVariantVector(value);
    const int result = TypedVariantVector::FromJSON(json, *value.AsTypedVariantVector());
    // As in MapFrom, only a vector nested too deeply gets here, and its empty container is not
    // left behind.
    if (result == JSON_Failure)
        value.Release(TypedVariantManager::GetDefault());
    return result;
}

int Int64To(const TypedVariant& value, rapidjson::Value& json, JsonAllocator&)
{
    json.SetInt64(value.m_Value.m_Payload.m_i64Value);
    return JSON_Success;
}

int Int64From(const rapidjson::Value& json, TypedVariant& value)
{
    uint64_t bits = 0;
    if (!NumberBits(json, bits))
        return JSON_Failure;
    ResetTo(value, dvt_Int64);
    value.m_Value.m_Payload.m_ui64Value = bits;
    // A 64-bit payload is marked with the wide flag, the same state that SetUInt64 leaves in a map
    // entry.
    value.m_Value.m_uiCountAndFlags = VF_Wide;
    return JSON_Success;
}

int UInt64To(const TypedVariant& value, rapidjson::Value& json, JsonAllocator&)
{
    json.SetUint64(value.m_Value.m_Payload.m_ui64Value);
    return JSON_Success;
}

int UInt64From(const rapidjson::Value& json, TypedVariant& value)
{
    uint64_t bits = 0;
    if (!NumberBits(json, bits))
        return JSON_Failure;
    ResetTo(value, dvt_UInt64);
    // A negative number keeps its two's complement bits: -1 becomes 18446744073709551615.
    value.m_Value.m_Payload.m_ui64Value = bits;
    value.m_Value.m_uiCountAndFlags = VF_Wide;
    return JSON_Success;
}
} // namespace JsonConverters

int TypedVariant::ToJSON(const TypedVariant& value, rapidjson::Value& json, JsonAllocator& allocator)
{
    // The scalar converters read the number straight from the payload, which in an array holds a
    // pointer. Text is the one array type with a converter that handles it.
    if (value.m_Value.IsArray() && value.m_eType != dvt_char8)
        return JSON_Failure;
    const VariantTypeInfo& info = FindVariantTypeInfo(value.m_eType);
    if (!info.m_pfnToJSON)
        return JSON_Failure;
    // The payload is converted into a temporary first, so on failure json has not been changed.
    rapidjson::Value converted;
    const int result = info.m_pfnToJSON(value, converted, allocator);
    if (result == JSON_Failure)
        return JSON_Failure;
    json.SetObject();
    // The names are static text: the document refers to them without copying.
    json.AddMember("type", rapidjson::Value(rapidjson::StringRef(info.m_pszName, info.m_uiNameLength)), allocator);
    // AddMember moves the temporary into the object and leaves it null.
    json.AddMember("value", converted, allocator);
    // A partial result from a nested container is passed up, though the wrapper itself is
    // complete.
    return result;
}

int TypedVariant::FromJSON(const rapidjson::Value& json, TypedVariant& value)
{
    if (!json.IsObject())
        return JSON_Failure;
    // The two members may come in either order, and additional members are ignored.
    auto type = json.FindMember("type");
    auto member = json.FindMember("value");
    if (type == json.MemberEnd() || member == json.MemberEnd() || !type->value.IsString())
        return JSON_Failure;
    const VariantTypeInfo& info = FindVariantTypeInfo(type->value.GetString(), type->value.GetStringLength());
    // Covers an unknown name as well as a known type without a converter, such as "dvt_GUID".
    if (!info.m_pfnFromJSON)
        return JSON_Failure;
    return info.m_pfnFromJSON(member->value, value);
}

int TypedVariantMap::ToJSON(const TypedVariantMap& map, rapidjson::Value& json, JsonAllocator& allocator)
{
    // A container past the limit reports failure, so its parent drops it and the levels above
    // still get converted.
    DepthGuard guard;
    if (!guard.m_bOk)
        return JSON_Failure;
    json.SetObject();
    bool partial = false;
    for (const auto& [key, value] : map.GetEntries())
    {
        rapidjson::Value converted;
        const int result = TypedVariant::ToJSON(value, converted, allocator);
        if (result != JSON_Success)
            partial = true;
        // The failed entry is missing from the object, and partial has already recorded that.
        if (result == JSON_Failure)
            continue;
        // Eight digits for a 32-bit key plus the terminator. Keys are not padded: 10 gives "A".
        char name[9];
        const int length = Platform::snprintf(name, sizeof(name), "%X", key);
        // The name is copied with the allocator because the buffer is gone after this iteration.
        json.AddMember(rapidjson::Value(name, rapidjson::SizeType(length > 0 ? length : 0), allocator), converted,
                       allocator);
    }
    return partial ? JSON_Partial : JSON_Success;
}

namespace
{
// The leading hexadecimal digits of a member name, as "%X" reads them; false when there
// are none or they do not fit in 32 bits.
bool ParseHexKey(const char* text, uint32_t length, uint32_t& key)
{
    // Leading white space is skipped; parsing then stops at the first character that is not a
    // digit, so "1Fz" gives 31.
    uint32_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    uint64_t value = 0;
    uint32_t digits = 0;
    for (; i < length; ++i)
    {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else
            break;
        value = value * 16 + digit;
        // Testing after each digit keeps the 64-bit sum from wrapping. The limit is on the value,
        // not on the digits: "100000000" is refused, while "0000000001" gives 1.
        if (value > 0xFFFFFFFFu)
            return false;
        ++digits;
    }
    if (digits == 0)
        return false;
    // Written only on success, so the caller's key is unchanged otherwise.
    key = uint32_t(value);
    return true;
}
} // namespace

int TypedVariantMap::FromJSON(const rapidjson::Value& json, TypedVariantMap& map)
{
    if (!json.IsObject())
        return JSON_Failure;
    DepthGuard guard;
    if (!guard.m_bOk)
        return JSON_Failure;
    bool partial = false;
    for (auto member = json.MemberBegin(); member != json.MemberEnd(); ++member)
    {
        uint32_t key = 0;
        // A member whose name is no key is passed over and does not make the result partial.
        if (!ParseHexKey(member->name.GetString(), member->name.GetStringLength(), key))
            continue;
        // The entry is made first and filled in place. "A" and "a" are the same key, so a later
        // member that converts replaces the value of the earlier one.
        TypedVariant& entry = map.GetOrAdd(key, dvt_None, 0);
        const int result = TypedVariant::FromJSON(member->value, entry);
        if (result == JSON_Failure)
        {
            // Takes away the entry added for this member, so no empty value stays under the key.
            map.Remove(key);
            partial = true;
        }
        else if (result == JSON_Partial)
            partial = true;
    }
    return partial ? JSON_Partial : JSON_Success;
}

int TypedVariantVector::ToJSON(const TypedVariantVector& vector, rapidjson::Value& json, JsonAllocator& allocator)
{
    DepthGuard guard;
    if (!guard.m_bOk)
        return JSON_Failure;
    json.SetArray();
    // Room for the full count is reserved up front; fewer elements may follow if some fail.
    json.Reserve(rapidjson::SizeType(vector.GetCount()), allocator);
    bool partial = false;
    for (const TypedVariant& element : vector.GetElements())
    {
        rapidjson::Value converted;
        const int result = TypedVariant::ToJSON(element, converted, allocator);
        if (result != JSON_Success)
            partial = true;
        if (result != JSON_Failure)
            json.PushBack(converted, allocator);
    }
    return partial ? JSON_Partial : JSON_Success;
}

int TypedVariantVector::FromJSON(const rapidjson::Value& json, TypedVariantVector& vector)
{
    if (!json.IsArray())
        return JSON_Failure;
    DepthGuard guard;
    if (!guard.m_bOk)
        return JSON_Failure;
    bool partial = false;
    for (const rapidjson::Value& element : json.GetArray())
    {
        // The appended zero is a placeholder that the reader overwrites through the pointer. The
        // slot is used only until the next append.
        TypedVariant* slot = vector.AppendInt(0);
        const int result = TypedVariant::FromJSON(element, *slot);
        if (result == JSON_Failure)
        {
            // Removing the placeholder closes the gap, so later elements take lower positions than
            // they had in the JSON.
            vector.Remove(slot);
            partial = true;
        }
        else if (result == JSON_Partial)
            partial = true;
    }
    return partial ? JSON_Partial : JSON_Success;
}
} // namespace Data
