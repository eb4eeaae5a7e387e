#pragma once
// A control's ordered children: a pooled block with room for four pointers inside; more
// spill into an aligned heap array. Blocks come from and return to the "ControlChildList"
// cache.
#include <cstdint>

namespace KilnUI
{
class ControlBase;

struct ChildList
{
    ControlBase** m_ppData;
    uint32_t m_uCapacity;
    uint32_t m_uCount;
    ControlBase* m_aInline[4];

    // A cleared list from the cache (under the UI lock); null when no memory is left.
    static ChildList* Take();
    // Frees the spilled array and returns the block to the cache.
    void Give();

    // False when the array cannot grow (nothing changes).
    bool Insert(uint32_t position, ControlBase* child);
    bool Append(ControlBase* child) { return Insert(m_uCount, child); }
    void RemoveAt(uint32_t position);
    // Position of the first occurrence, or -1.
    int32_t Find(const ControlBase* child) const;
    void Clear() { m_uCount = 0; }
    // Makes room for `required` children; false when the array cannot grow.
    bool Grow(uint32_t required);
};

} // namespace KilnUI
