#pragma once
// Reads of list values in a configuration: a list whose elements are small maps of texts
// (the mod records of ENABLED_MODS and REQUIRED_MODS).
#include <cstdint>

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data

namespace ConfigurationValue
{
// Element count of the list under key (0 when absent or not a list).
uint32_t GetArrayCount(const Data::TypedVariantMap& map, uint32_t key);
uint32_t ArrayCount(const Data::TypedVariant& value);
// The member text of element index; null when the value is not a list, the index is past the
// end, the element is not a map or the member is absent or not text.
const char* GetArrayElementString(const Data::TypedVariantMap& map, uint32_t key, uint32_t index, uint32_t member);
const char* ArrayElementString(const Data::TypedVariant& value, uint32_t index, uint32_t member);
} // namespace ConfigurationValue
