/*
 * Reads integers and one boolean from a map of typed variants that the payload points to, finding
 * each by a fixed 32-bit key. The integer getters share ReadInt and differ in the key and in what
 * they return when there is no map. The boolean getter switches on the stored type itself, because
 * it must test the value at its stored width.
 */
#include "Events/Systems/GameCorePayloads.h"

#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantMap.h"

namespace GameCoreEvent
{

namespace
{

constexpr uint32_t kValueAKey = 0x9c594aff;
constexpr uint32_t kValueBKey = 0x18383f56;
constexpr uint32_t kValueCKey = 0x9ec5f4e8;
constexpr uint32_t kFlagKey = 0x27035944;
constexpr uint32_t kStatementKindKey = 0xbaef29be;

// withoutMap covers only a null map; a missing key or an unlisted type gives 0. GetValueA thus
// returns -1 without a map but 0 when the map lacks its key.
int32_t ReadInt(const Data::TypedVariantMap* map, uint32_t key, int32_t withoutMap)
{
    if (!map)
        return withoutMap;
    const Data::TypedVariant* value = map->Find(key);
    if (!value)
        return 0;
    switch (value->m_eType)
    {
    case Data::dvt_Bool:
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
    case Data::dvt_char8:
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        return value->m_Value.m_Payload.m_iValue;
    default:
        return 0;
    }
}

} // namespace

int32_t DiplomacyStatementData::GetValueA() const
{
    return ReadInt(m_pValues, kValueAKey, -1);
}

int32_t DiplomacyStatementData::GetValueB() const
{
    return ReadInt(m_pValues, kValueBKey, -1);
}

int32_t DiplomacyStatementData::GetValueC() const
{
    return ReadInt(m_pValues, kValueCKey, 0);
}

int32_t DiplomacyStatementData::GetStatementKind() const
{
    return ReadInt(m_pValues, kStatementKindKey, -1);
}

bool DiplomacyStatementData::GetFlag() const
{
    if (!m_pValues)
        return false;
    const Data::TypedVariant* value = m_pValues->Find(kFlagKey);
    if (!value)
        return false;
    // The test uses the member of the stored width: a 64-bit 0x100000000 counts as true, although
    // its low 32 bits are zero.
    switch (value->m_eType)
    {
    case Data::dvt_Bool:
    case Data::dvt_char8:
        return value->m_Value.m_Payload.m_aBytes[0] != 0;
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
        return value->m_Value.m_Payload.m_iValue != 0;
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        return value->m_Value.m_Payload.m_i64Value != 0;
    default:
        return false;
    }
}

} // namespace GameCoreEvent
