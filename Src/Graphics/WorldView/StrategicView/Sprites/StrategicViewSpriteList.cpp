/*
 * Holds sprite records in the order they were appended and finds them by a linear search on their
 * key. Changes to a record only set its dirty flag; the rebuild happens elsewhere. Cached sprites
 * are tied to a record through its sort key alone, so removals clear the cache while the records
 * still exist.
 */
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"

#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteCache.h"

#include <algorithm>

namespace StrategicView
{
SpriteRecord& SpriteList::Append(const SpriteRecord& record)
{
    m_Records.push_back(record);
    // The name hash is kept beside the pointer so that the definition can be found again by name;
    // MarkArt keeps the two in step.
    m_Records.back().artName = record.art ? record.art->nameHash : 0;
    return m_Records.back();
}

void SpriteList::RemoveByKey(SpriteInstanceCache& cache, uint64_t key)
{
    for (const SpriteRecord& record : m_Records)
        if (record.key == key)
            cache.RemoveKey(record.sortKey);
    std::erase_if(m_Records, [key](const SpriteRecord& record) { return record.key == key; });
}

SpriteRecord* SpriteList::FindByKey(uint64_t key)
{
    for (SpriteRecord& record : m_Records)
        if (record.key == key)
            return &record;
    return nullptr;
}

const SpriteRecord* SpriteList::FindByKey(uint64_t key) const
{
    return const_cast<SpriteList*>(this)->FindByKey(key);
}

void SpriteList::MarkState(uint64_t key, int32_t state)
{
    if (SpriteRecord* record = FindByKey(key))
    {
        record->flags |= kSpriteDirty;
        record->state = state;
    }
}

void SpriteList::MarkArt(uint64_t key, const StrategicViewSpriteDef* art)
{
    if (SpriteRecord* record = FindByKey(key))
    {
        record->flags |= kSpriteDirty;
        record->art = art;
        record->artName = art ? art->nameHash : 0;
    }
}

void SpriteList::MarkAllDirty()
{
    for (SpriteRecord& record : m_Records)
    {
        record.flags |= kSpriteDirty;
        record.state = 0;
    }
}

void SpriteList::Clear(SpriteInstanceCache& cache)
{
    // Goes record by record because the cache also holds entries of other lists.
    for (const SpriteRecord& record : m_Records)
        cache.RemoveKey(record.sortKey);
    m_Records.clear();
}

void StrategicView_SetSpriteFocus(SpriteList& lensMarkers, const SpriteInstanceCache& cache, uint64_t key,
                                  uint8_t focus)
{
    SpriteRecord* record = lensMarkers.FindByKey(key);
    if (record == nullptr)
        return;
    // Mask 0x3f drops the focus bit and the dirty bit, 0xbf only the focus bit. Flags 0xC4 with
    // focus 0 become 0x04 for a cached marker and 0x84 for one not cached.
    const bool cached = cache.HasKeyAt(cache.LowerBound(record->sortKey), record->sortKey);
    record->flags = uint8_t((record->flags & (cached ? 0x3f : 0xbf)) | focus);
}
} // namespace StrategicView
