#pragma once
// The slot of each unit in the simulation's table: open addressing with linear probing on the
// 64-bit key, at most half full, removal by shifting the cluster back (no tombstones).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AppSimulation
{
class SimUnitIndex
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t Find(uint64_t key) const
    {
        if (m_Entries.empty())
            return kNone;
        for (size_t at = Home(key);; at = (at + 1) & m_Mask)
        {
            const Entry& entry = m_Entries[at];
            if (entry.slot == kNone || entry.key == key)
                return entry.slot;
        }
    }
    // Adds or replaces the key's slot.
    void Set(uint64_t key, uint32_t slot);
    void Erase(uint64_t key);
    void Clear();

private:
    size_t Home(uint64_t key) const
    {
        // Keys differ mostly in their high id bits: a multiplicative mix spreads them.
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_Mask;
    }
    void Grow();

    // Key and slot side by side: a probe reads one cache line.
    struct Entry
    {
        uint64_t key = 0;
        uint32_t slot = kNone; // kNone: empty
    };
    std::vector<Entry> m_Entries;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};
} // namespace AppSimulation
