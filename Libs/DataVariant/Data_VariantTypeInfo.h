/*
 * Ties each variant type code to the text that names it in JSON and to the pair of functions that
 * convert its payload. The table is built at compile time by the helpers in TypeInfoDetail. A
 * writer goes from code to entry and calls its ToJSON function; a reader goes from name to entry
 * and calls its FromJSON function. An entry without converters marks a type that has no JSON form,
 * and the fallback entry is one of these, so an unknown type ends the same way as an unsupported
 * one.
 */
#pragma once
// The table of variant type codes used by the JSON form: enumerator name, its hash and
// the converters. Lookups that find nothing fall back to entry 0 (dvt_None, no converters).
#include "DataVariant/Data_Variant.h"
#include "Platform/TextHash.h"

#include "rapidjson/fwd.h"

namespace Data
{
class TypedVariant;

using JsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
// Results: 0 success, 1 partial, 2 failure.
using ToJsonFn = int (*)(const TypedVariant& value, rapidjson::Value& json, JsonAllocator& allocator);
using FromJsonFn = int (*)(const rapidjson::Value& json, TypedVariant& value);

struct VariantTypeInfo
{
    // Equals the entry's own index in the table; a static_assert beside the lookups checks this.
    uint16_t m_eType;
    const char* m_pszName;
    // Length without the terminator, so a lookup can compare names that are not null-terminated.
    uint32_t m_uiNameLength;
    // Compared first in the lookup by name. The lookup hashes with Platform::HashStringN, which
    // must agree with HashName or no name would be found.
    uint32_t m_uiNameHash;
    // Null, together with m_pfnFromJSON, for types that cannot be written or read; callers test
    // the pointer before the call.
    ToJsonFn m_pfnToJSON;
    FromJsonFn m_pfnFromJSON;
};

namespace JsonConverters
{
// The readers report 2 when the JSON has the wrong kind and leave the target untouched in that
// case. BoolFrom is the exception, as it accepts any JSON.
int BoolTo(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int BoolFrom(const rapidjson::Value&, TypedVariant&);
int Int32To(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int Int32From(const rapidjson::Value&, TypedVariant&);
int UInt32To(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int UInt32From(const rapidjson::Value&, TypedVariant&);
int FloatTo(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int FloatFrom(const rapidjson::Value&, TypedVariant&);
int Char8To(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int Char8From(const rapidjson::Value&, TypedVariant&);
// The container converters recurse through the table for their entries, so these are the ones that
// can return 1.
int MapTo(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int MapFrom(const rapidjson::Value&, TypedVariant&);
int VectorTo(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int VectorFrom(const rapidjson::Value&, TypedVariant&);
int Int64To(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int Int64From(const rapidjson::Value&, TypedVariant&);
int UInt64To(const TypedVariant&, rapidjson::Value&, JsonAllocator&);
int UInt64From(const rapidjson::Value&, TypedVariant&);
} // namespace JsonConverters

namespace TypeInfoDetail
{
// The type name hash (Platform::HashString), evaluated at compile time for the table.
constexpr uint32_t HashName(const char* text)
{
    return Platform::HashStringConstexpr(text);
}
// A strlen that can run in a constant expression; "dvt_Bool" gives 8.
constexpr uint32_t NameLength(const char* text)
{
    uint32_t length = 0;
    while (text[length])
        ++length;
    return length;
}
// Leaving out the converters gives null pointers, which declares the type as having no JSON form.
constexpr VariantTypeInfo Entry(VariantType type, const char* name, ToJsonFn to = nullptr, FromJsonFn from = nullptr)
{
    return VariantTypeInfo{uint16_t(type), name, NameLength(name), HashName(name), to, from};
}
} // namespace TypeInfoDetail

// A new type code needs its entry at the matching position. A forgotten entry leaves a zeroed one
// at the end, whose code 0 differs from its index, and the build stops at the static_assert.
inline constexpr VariantTypeInfo s_VariantTypeInfos[dvt_Count] = {
    TypeInfoDetail::Entry(dvt_None, "dvt_None"),
    TypeInfoDetail::Entry(dvt_Bool, "dvt_Bool", &JsonConverters::BoolTo, &JsonConverters::BoolFrom),
    TypeInfoDetail::Entry(dvt_Int32, "dvt_Int32", &JsonConverters::Int32To, &JsonConverters::Int32From),
    TypeInfoDetail::Entry(dvt_UInt32, "dvt_UInt32", &JsonConverters::UInt32To, &JsonConverters::UInt32From),
    TypeInfoDetail::Entry(dvt_Float, "dvt_Float", &JsonConverters::FloatTo, &JsonConverters::FloatFrom),
    TypeInfoDetail::Entry(dvt_char8, "dvt_char8", &JsonConverters::Char8To, &JsonConverters::Char8From),
    TypeInfoDetail::Entry(dvt_char16, "dvt_char16"),
    TypeInfoDetail::Entry(dvt_GUID, "dvt_GUID"),
    TypeInfoDetail::Entry(dvt_VariantMap, "dvt_VariantMap"),
    TypeInfoDetail::Entry(dvt_VariantVector, "dvt_VariantVector"),
    TypeInfoDetail::Entry(dvt_TypedVariantMap, "dvt_TypedVariantMap", &JsonConverters::MapTo, &JsonConverters::MapFrom),
    TypeInfoDetail::Entry(dvt_TypedVariantVector, "dvt_TypedVariantVector", &JsonConverters::VectorTo,
                          &JsonConverters::VectorFrom),
    TypeInfoDetail::Entry(dvt_Coord2DInt16, "dvt_Coord2DInt16"),
    TypeInfoDetail::Entry(dvt_Coord2DInt32, "dvt_Coord2DInt32"),
    TypeInfoDetail::Entry(dvt_Coord2DFloat, "dvt_Coord2DFloat"),
    TypeInfoDetail::Entry(dvt_Coord3DInt16, "dvt_Coord3DInt16"),
    TypeInfoDetail::Entry(dvt_Coord3DInt32, "dvt_Coord3DInt32"),
    TypeInfoDetail::Entry(dvt_Coord3DFloat, "dvt_Coord3DFloat"),
    TypeInfoDetail::Entry(dvt_PairInt16, "dvt_PairInt16"),
    TypeInfoDetail::Entry(dvt_PairInt32, "dvt_PairInt32"),
    TypeInfoDetail::Entry(dvt_Int64, "dvt_Int64", &JsonConverters::Int64To, &JsonConverters::Int64From),
    TypeInfoDetail::Entry(dvt_UInt64, "dvt_UInt64", &JsonConverters::UInt64To, &JsonConverters::UInt64From),
    TypeInfoDetail::Entry(dvt_TypedVariantVectorMap, "dvt_TypedVariantVectorMap"),
};

// Entry by code (linear search, as the JSON writer does); entry 0 when unknown.
const VariantTypeInfo& FindVariantTypeInfo(uint16_t code);
// Entry by name: hash first, then the full text; entry 0 when unknown.
const VariantTypeInfo& FindVariantTypeInfo(const char* name, uint32_t length);
} // namespace Data
