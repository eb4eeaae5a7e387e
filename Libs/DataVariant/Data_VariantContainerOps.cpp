// Value operations shared by the keyed containers: change detection, scalar and data
// stores, and the text forms of containers.
#include <cstring>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Platform/Format.h"
#include "Platform/Memory.h"

namespace Data
{
namespace Detail
{
void CopyEntry(TypedVariant& dest, const TypedVariant& source, TypedVariantManager* manager)
{
    // Copy first: the source may live inside the value being replaced.
    TypedVariant copy;
    copy.CopyFrom(source, manager);
    dest.Release(manager);
    // The move does not release what dest held; without the release above, the old value's memory
    // would be lost.
    dest = std::move(copy);
}

bool ScalarDiffers(const TypedVariant& old, uint16_t type, const Variant::Payload& payload)
{
    if (old.m_eType != type)
        return true;
    Variant::Payload before;
    // An array's payload is an address, not a number, so it is compared as 0.
    before.m_ui64Value = old.m_Value.IsArray() ? 0 : old.m_Value.m_Payload.m_ui64Value;
    switch (type)
    {
    case dvt_Bool:
        // A Bool lives in the first byte only; differences in the rest of the union do not count
        // as a change.
        return before.m_aBytes[0] != payload.m_aBytes[0];
    case dvt_Float:
        // With two ordered comparisons, 0.0 against -0.0 counts as unchanged, and so does a NaN on
        // either side.
        return payload.m_fValue < before.m_fValue || payload.m_fValue > before.m_fValue;
    case dvt_Int64:
    case dvt_UInt64:
        return before.m_ui64Value != payload.m_ui64Value;
    default:
        return before.m_uiValue != payload.m_uiValue;
    }
}

void StoreScalar(TypedVariant& slot, uint16_t type, const Variant::Payload& payload, bool wide,
                 TypedVariantManager* manager)
{
    // The old value has to go first, because overwriting the payload would lose the address of an
    // owned array. The new word has a count of 0 and no Owned bit, so a later release finds no
    // memory to free.
    slot.Release(manager);
    slot.m_eType = type;
    slot.m_Value.m_Payload = payload;
    slot.m_Value.m_uiCountAndFlags = wide ? uint32_t(VF_Wide) : 0u;
}

// There are three cases: owned data with a size is copied into memory the cell owns, owned data of
// zero bytes becomes an empty array, and the rest is left to the manager's MakeData. A successful
// store leaves the entry's m_uiFlags as they were in each case.
bool StoreData(TypedVariant& slot, uint16_t type, const void* data, uint32_t elementSize, uint32_t count,
               uint32_t flags, TypedVariantManager* manager)
{
    // A larger count would run into the flag bits it is combined with below.
    if (count > kMaxVariantCount)
        return false;
    const uint64_t bytes = uint64_t(elementSize) * count;
    Variant& cell = slot.m_Value;
    if ((flags & VF_Owned) && bytes != 0)
    {
        // Only a plain array that the cell owns can be written over. A container's payload points
        // to an object, which must be released instead.
        const bool ownedArray =
            cell.IsOwned() && cell.IsArray() && !(cell.m_uiCountAndFlags & VF_ContainerMask) && cell.m_Payload.m_pData;
        if (ownedArray && cell.GetArrayBytes() >= bytes)
        {
            // Reuse the array ("hello" then "hi" keeps the 6-byte block).
            if (data)
                Platform::memmove(cell.m_Payload.m_pData, data, size_t(bytes));
            // The cell records the new size, not that of the block: once "hi" has replaced "hello"
            // it reports 3 bytes, so storing "hello" again takes a new block.
            cell.m_uiElementSize = elementSize;
            cell.m_uiCountAndFlags = count | VF_Owned | VF_Array;
        }
        else
        {
            // Build the new array before releasing the old one: data may point into it, and
            // a failed allocation must leave the entry as it was.
            Variant fresh;
            if (!manager->Allocate(elementSize, count, fresh))
                return false;
            if (data)
                Platform::memcpy(fresh.m_Payload.m_pData, data, size_t(bytes));
            else
                Platform::MemZero(fresh.m_Payload.m_pData, size_t(bytes));
            const uint16_t keepFlags = slot.m_uiFlags;
            slot.Release(manager);
            slot.m_uiFlags = keepFlags;
            cell = std::move(fresh);
        }
        slot.m_eType = type;
        return true;
    }
    if (flags & VF_Owned)
    {
        const uint16_t keepFlags = slot.m_uiFlags;
        slot.Release(manager);
        slot.m_uiFlags = keepFlags;
        slot.m_eType = type;
        // No block is needed: the cell is an array with count 0 and without the Owned bit, so
        // nothing is freed for it later.
        cell.m_uiCountAndFlags = VF_Array;
        return true;
    }
    const uint16_t keepFlags = slot.m_uiFlags;
    if (!manager->MakeData(slot, type, data, elementSize, count, flags))
        return false;
    slot.m_uiFlags = keepFlags;
    return true;
}

namespace
{
void AppendKeyName(std::string& out, const TypedVariantManager* manager, uint32_t key)
{
    const char* name = manager ? manager->GetKeyName(key) : nullptr;
    if (name)
    {
        out += name;
        return;
    }
    // The longest text, for a ten-digit key, is 31 characters plus the terminator, so it fits.
    char buffer[48];
    int written = Platform::snprintf(buffer, sizeof(buffer), "Unknown Variant Key(%u)", key);
    if (written > 0)
        out.append(buffer, size_t(written));
}
} // namespace

void AppendMapText(std::string& out, const TypedVariantMap& map)
{
    bool first = true;
    // An Int32 5 under "count" and a text under "city" give "count=Int(5), city=Char{Rome}"; no
    // outer brackets are added here.
    for (const auto& [key, value] : map.GetEntries())
    {
        if (!first)
            out += ", ";
        first = false;
        AppendKeyName(out, map.GetManager(), key);
        out += '=';
        AppendVariantText(out, value.m_eType, value.m_Value);
    }
}

void AppendVectorText(std::string& out, const TypedVariantVector& vector)
{
    bool first = true;
    for (const TypedVariant& value : vector.GetElements())
    {
        if (!first)
            out += ", ";
        first = false;
        AppendVariantText(out, value.m_eType, value.m_Value);
    }
}

void AppendVectorMapText(std::string& out, const TypedVariantVectorMap& map)
{
    bool first = true;
    for (const auto& entry : map.GetEntries())
    {
        if (!first)
            out += ", ";
        first = false;
        AppendKeyName(out, map.GetManager(), entry.m_uiKey);
        out += '=';
        AppendVariantText(out, entry.m_Value.m_eType, entry.m_Value.m_Value);
    }
}
} // namespace Detail
} // namespace Data
