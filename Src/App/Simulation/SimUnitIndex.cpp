/*
 * Inserts, erases and grows a probing hash table that stays at most half full, so every probe
 * meets an empty entry and ends.
 */
#include "App/Simulation/SimUnitIndex.h"

#include <algorithm>

namespace AppSimulation
{
// The slot must not be kNone, which marks an empty entry.
void SimUnitIndex::Set(uint64_t key, uint32_t slot)
{
    // Replacing a key can grow the table too: with 32 of 64 entries used, 33 * 2 exceeds 64.
    if ((m_Count + 1) * 2 > m_Entries.size())
        Grow();
    size_t at = Home(key);
    while (m_Entries[at].slot != kNone && m_Entries[at].key != key)
        at = (at + 1) & m_Mask;
    if (m_Entries[at].slot == kNone)
        ++m_Count;
    m_Entries[at] = {key, slot};
}

void SimUnitIndex::Erase(uint64_t key)
{
    if (m_Entries.empty())
        return;
    size_t at = Home(key);
    while (m_Entries[at].slot != kNone && m_Entries[at].key != key)
        at = (at + 1) & m_Mask;
    if (m_Entries[at].slot == kNone)
        return;
    m_Entries[at].slot = kNone;
    --m_Count;
    // Pull back every later entry of the cluster whose home does not lie between the hole and it.
    size_t hole = at;
    for (size_t next = (at + 1) & m_Mask; m_Entries[next].slot != kNone; next = (next + 1) & m_Mask)
    {
        const size_t home = Home(m_Entries[next].key);
        // The second form handles a cluster that wraps: with hole 62 and next 1, home 63 stays,
        // home 60 moves.
        const bool between = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (between)
            continue;
        m_Entries[hole] = m_Entries[next];
        m_Entries[next].slot = kNone;
        hole = next;
    }
}

void SimUnitIndex::Clear()
{
    std::fill(m_Entries.begin(), m_Entries.end(), Entry{});
    m_Count = 0;
}

void SimUnitIndex::Grow()
{
    std::vector<Entry> entries;
    entries.swap(m_Entries);
    const size_t capacity = entries.empty() ? 64 : entries.size() * 2;
    m_Entries.assign(capacity, Entry{});
    // Capacities are powers of two, as the mask requires.
    m_Mask = capacity - 1;
    m_Count = 0;
    // Homes depend on the mask, so entries are inserted afresh.
    for (const Entry& entry : entries)
        if (entry.slot != kNone)
            Set(entry.key, entry.slot);
}
} // namespace AppSimulation
