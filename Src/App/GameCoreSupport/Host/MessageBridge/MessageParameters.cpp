/*
 * Turns one variant cell into an int, a bool or a whole ComponentID, checking the cell's kind and
 * how its value is stored before the payload is touched. The map readers look the key up, then
 * hand the cell to the cell readers; ReadParameterReference does its own, stricter check. Nothing
 * is kept between calls.
 */
#include "App/GameCoreSupport/Host/MessageBridge/MessageParameters.h"

#include <cstring>

#include "DataVariant/Data_TypedVariantMap.h"

namespace GameCore
{
namespace
{
bool IsInline(const Data::TypedVariant& cell)
{
    // Array and container flags mean the payload does not hold the value itself, so reading it as
    // a number would yield pointer bits.
    return (cell.m_Value.m_uiCountAndFlags & (Data::VF_Array | Data::VF_ContainerMask)) == 0;
}

bool HoldsOutOfLine(const Data::TypedVariant& cell, uint64_t bytes)
{
    // The byte count is checked as well as the pointer, since the memcpy in the callers takes a
    // full ComponentID.
    return cell.m_Value.IsArray() && cell.m_Value.m_Payload.m_pData && cell.m_Value.GetArrayBytes() >= bytes;
}
} // namespace

int32_t ReadCellInt(const Data::TypedVariant& cell)
{
    if (!IsInline(cell))
        return 0;
    switch (cell.m_eType)
    {
    case Data::dvt_Bool:
    case Data::dvt_char8:
        return cell.m_Value.m_Payload.m_aBytes[0];
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        // 64-bit kinds are narrowed to 32 bits: 4294967297 reads as 1.
        return cell.m_Value.m_Payload.m_iValue;
    default:
        return 0;
    }
}

bool ReadCellBool(const Data::TypedVariant& cell)
{
    switch (cell.m_eType)
    {
    case Data::dvt_Bool:
    case Data::dvt_char8:
        return IsInline(cell) && cell.m_Value.m_Payload.m_aBytes[0] != 0;
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
        return IsInline(cell) && cell.m_Value.m_Payload.m_iValue != 0;
    case Data::dvt_Int64:
    case Data::dvt_UInt64:
        return cell.m_Value.m_Payload.m_pData != nullptr;
    default:
        return false;
    }
}

bool ReadCellComponent(const Data::TypedVariant& cell, ComponentID* reference)
{
    const void* bytes = nullptr;
    // The two storage forms exclude each other: the reference kind needs an array, the 64-bit
    // kinds need an inline value.
    if (cell.m_eType == kComponentReferenceKind && HoldsOutOfLine(cell, sizeof(ComponentID)))
        bytes = cell.m_Value.m_Payload.m_pData;
    else if ((cell.m_eType == Data::dvt_Int64 || cell.m_eType == Data::dvt_UInt64) && IsInline(cell))
        bytes = cell.m_Value.m_Payload.m_aBytes;
    if (!bytes)
        return false;
    std::memcpy(reference, bytes, sizeof(ComponentID));
    return true;
}

int32_t ReadParameterInt(const Data::TypedVariantMap* map, uint32_t key)
{
    const Data::TypedVariant* cell = map ? map->Find(key) : nullptr;
    return cell ? ReadCellInt(*cell) : 0;
}

bool ReadParameterBool(const Data::TypedVariantMap* map, uint32_t key)
{
    const Data::TypedVariant* cell = map ? map->Find(key) : nullptr;
    return cell && ReadCellBool(*cell);
}

bool ReadParameterReference(const Data::TypedVariantMap* map, uint32_t key, ComponentID* reference)
{
    const Data::TypedVariant* cell = map ? map->Find(key) : nullptr;
    // Unlike ReadCellComponent, an inline 64-bit integer is refused here, and the output stays
    // unwritten.
    if (!cell || cell->m_eType != kComponentReferenceKind || !HoldsOutOfLine(*cell, sizeof(ComponentID)))
        return false;
    std::memcpy(reference, cell->m_Value.m_Payload.m_pData, sizeof(ComponentID));
    return true;
}
} // namespace GameCore
