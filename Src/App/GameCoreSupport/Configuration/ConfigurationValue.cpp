/*
 * Reads lists of small text maps out of configuration values. The functions that take a map and
 * key look up the cell and pass it to those that take a value, which check the type at each level
 * before going deeper, so a missing or differently shaped value ends as 0 or null.
 */
#include "App/GameCoreSupport/Configuration/ConfigurationValue.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"

namespace
{
const Data::TypedVariantVector* ListValue(const Data::TypedVariant& value)
{
    return value.m_eType == Data::dvt_TypedVariantVector ? value.AsTypedVariantVector() : nullptr;
}
} // namespace

namespace ConfigurationValue
{
uint32_t ArrayCount(const Data::TypedVariant& value)
{
    const Data::TypedVariantVector* list = ListValue(value);
    return list ? list->GetCount() : 0;
}

uint32_t GetArrayCount(const Data::TypedVariantMap& map, uint32_t key)
{
    return ArrayCount(map.FindOrNone(key));
}

const char* ArrayElementString(const Data::TypedVariant& value, uint32_t index, uint32_t member)
{
    const Data::TypedVariantVector* list = ListValue(value);
    // With 2 elements the valid indexes are 0 and 1; index 2 already gives null.
    if (!list || index >= list->GetCount())
        return nullptr;
    const Data::TypedVariant* element = list->GetAt(index);
    if (!element || element->m_eType != Data::dvt_TypedVariantMap)
        return nullptr;
    const Data::TypedVariantMap* record = element->AsTypedVariantMap();
    if (!record)
        return nullptr;
    // The null fallback lets callers tell an absent member from an empty text, which reads as "".
    return ConfigurationKeys::ReadText(record->FindOrNone(member), nullptr);
}

const char* GetArrayElementString(const Data::TypedVariantMap& map, uint32_t key, uint32_t index, uint32_t member)
{
    return ArrayElementString(map.FindOrNone(key), index, member);
}
} // namespace ConfigurationValue
