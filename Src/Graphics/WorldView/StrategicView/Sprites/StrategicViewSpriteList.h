#pragma once
// A list of sprite records and the operations the load and the event handlers share. Records
// keep their order; several may share a key (a removal takes them all).
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteRecord.h"

#include <cstddef>
#include <vector>

namespace StrategicView
{
class SpriteInstanceCache;

class SpriteList
{
public:
    SpriteRecord& Append(const SpriteRecord& record);
    // Every record of the key, each with its cache entries; order of the rest kept.
    void RemoveByKey(SpriteInstanceCache& cache, uint64_t key);
    SpriteRecord* FindByKey(uint64_t key);
    const SpriteRecord* FindByKey(uint64_t key) const;
    // The first record of the key: marked dirty with the new value. Nothing without one.
    void MarkState(uint64_t key, int32_t state);
    void MarkArt(uint64_t key, const StrategicViewSpriteDef* art);
    // Every record dirty and unseen (a change of local player).
    void MarkAllDirty();
    // Records' cache entries removed, then the records.
    void Clear(SpriteInstanceCache& cache);

    size_t Size() const { return m_Records.size(); }
    bool Empty() const { return m_Records.empty(); }
    SpriteRecord& operator[](size_t i) { return m_Records[i]; }
    const SpriteRecord& operator[](size_t i) const { return m_Records[i]; }
    std::vector<SpriteRecord>& Records() { return m_Records; }
    const std::vector<SpriteRecord>& Records() const { return m_Records; }

private:
    std::vector<SpriteRecord> m_Records;
};

// Lens focus on the lens-marker list: kSpriteFocused to focus, 0 to unfocus. A cached marker
// loses a pending rebuild (it is only animated); one not cached keeps it.
void StrategicView_SetSpriteFocus(SpriteList& lensMarkers, const SpriteInstanceCache& cache, uint64_t key,
                                  uint8_t focus);
} // namespace StrategicView
