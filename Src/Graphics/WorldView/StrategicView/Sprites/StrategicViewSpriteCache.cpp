/*
 * Keeps placed sprites in one vector sorted by an unsigned 64-bit key, so that a lookup is a
 * binary search. A caller takes an index from LowerBound and hands it to InsertAt, which does not
 * check it against the order; a wrong index would mislead later searches. Insertions and erasures
 * move entries, so references and indices do not outlive them.
 */
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteCache.h"

#include <algorithm>

namespace StrategicView
{
void SpriteInstanceEntry::Reset()
{
    ZhqMatrixRow::SetIdentityArray(matrix, kSpritesPerEntry);
    for (uint32_t i = 0; i < kSpritesPerEntry; ++i)
    {
        uv[i][0] = 0.0f;
        uv[i][1] = 0.0f;
        uv[i][2] = 1.0f;
        uv[i][3] = 1.0f;
        sliceOffset[i] = 0;
        mode[i] = 0;
        texture0[i] = 0;
        texture1[i] = 0;
    }
    for (float& c : tint)
        c = 1.0f;
    anim = 0.0f;
    animTime = 0.0f;
    count = 0;
    visible = 1;
}

size_t SpriteInstanceCache::LowerBound(uint64_t sortKey) const
{
    auto at = std::lower_bound(m_Entries.begin(), m_Entries.end(), sortKey,
                               [](const SpriteInstanceEntry& entry, uint64_t key) { return entry.key < key; });
    return size_t(at - m_Entries.begin());
}

SpriteInstanceEntry* SpriteInstanceCache::Find(uint64_t sortKey)
{
    const size_t at = LowerBound(sortKey);
    return HasKeyAt(at, sortKey) ? &m_Entries[at] : nullptr;
}

SpriteInstanceEntry& SpriteInstanceCache::InsertAt(size_t at, uint64_t sortKey, float random)
{
    SpriteInstanceEntry entry;
    entry.key = sortKey;
    entry.random = random;
    return *m_Entries.insert(m_Entries.begin() + ptrdiff_t(std::min(at, m_Entries.size())), entry);
}

void SpriteInstanceCache::EraseAt(size_t at)
{
    if (at < m_Entries.size())
        m_Entries.erase(m_Entries.begin() + ptrdiff_t(at));
}

void SpriteInstanceCache::RemoveKey(uint64_t sortKey)
{
    // Equal keys lie side by side, so one run covers them; for an absent key the run is empty and
    // nothing is erased.
    const size_t at = LowerBound(sortKey);
    size_t end = at;
    while (end < m_Entries.size() && m_Entries[end].key == sortKey)
        m_Entries[end++].Reset();
    m_Entries.erase(m_Entries.begin() + ptrdiff_t(at), m_Entries.begin() + ptrdiff_t(end));
}
} // namespace StrategicView
