/*
 * Reads a typed value as a float and stores text in a cell as a heap copy that the cell owns. Both
 * rely on the count-and-flags word, which tells arrays from scalars.
 */
#include "DataVariant/Data_VariantAccess.h"

#include <cstring>

#include "Platform/Memory.h"

float AsFloat(const Data::TypedVariant& value)
{
    const Data::Variant& cell = value.m_Value;
    if (cell.IsArray())
        return 0.0f;
    switch (value.m_eType)
    {
    case Data::dvt_Float:
        return cell.m_Payload.m_fValue;
    // These kinds are read as the whole 32-bit word, so whoever stores a Bool must leave the bytes
    // above the first at zero.
    case Data::dvt_Bool:
    case Data::dvt_UInt32:
    case Data::dvt_char8:
        return float(cell.m_Payload.m_uiValue);
    case Data::dvt_Int32:
        return float(cell.m_Payload.m_iValue);
    case Data::dvt_UInt64:
        return float(cell.m_Payload.m_ui64Value);
    case Data::dvt_Int64:
        return float(cell.m_Payload.m_i64Value);
    default:
        return 0.0f;
    }
}

namespace DataVariant
{
bool SetOwnedString(Data::Variant& cell, const char* text, uint32_t extraFlags)
{
    if (cell.IsOwned() || !text || !*text)
        return false;
    const size_t length = std::strlen(text);
    if (length + 1 > Data::kMaxVariantCount)
        return false;
    void* memory = Platform::Allocate(length + 1);
    if (!memory)
        return false;
    Platform::memcpy(memory, text, length + 1);
    cell.m_Payload.m_pData = memory;
    cell.m_uiElementSize = 1;
    // Container bits are dropped so that a release does not take the text for a container object.
    // For "Rome" the count is 5.
    cell.m_uiCountAndFlags = (extraFlags & Data::VF_FlagMask & ~uint32_t(Data::VF_ContainerMask)) |
                             uint32_t(length + 1) | Data::VF_Owned | Data::VF_Array;
    return true;
}
} // namespace DataVariant
