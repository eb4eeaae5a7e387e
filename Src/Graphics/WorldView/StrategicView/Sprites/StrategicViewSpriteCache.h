#pragma once
// The sprite builder's instance cache: one entry of up to eight placed sprites per active
// record, kept ascending by the record's sort key.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace StrategicView
{
inline constexpr uint32_t kSpritesPerEntry = 8;
inline constexpr uint32_t kNoSpriteTexture = 2; // the built-in empty texture

struct SpriteInstanceEntry
{
    ZhqMatrixRow matrix[kSpritesPerEntry];
    float uv[kSpritesPerEntry][4];
    uint16_t sliceOffset[kSpritesPerEntry];
    uint16_t mode[kSpritesPerEntry];
    uint32_t texture0[kSpritesPerEntry]; // handle in the low 16 bits, array slice in the high
    uint32_t texture1[kSpritesPerEntry];
    float tint[4];
    float anim = 0.0f;
    float animTime = 0.0f;
    uint32_t count = 0;
    uint32_t visible = 1;
    uint64_t key = 0;
    float random = 0.0f;

    SpriteInstanceEntry() { Reset(); }
    // Everything but the key and the random value.
    void Reset();
};

class SpriteInstanceCache
{
public:
    // The first entry whose key is not below `sortKey` (unsigned).
    size_t LowerBound(uint64_t sortKey) const;
    bool HasKeyAt(size_t at, uint64_t sortKey) const { return at < m_Entries.size() && m_Entries[at].key == sortKey; }
    // Entry of that key, or null.
    SpriteInstanceEntry* Find(uint64_t sortKey);
    SpriteInstanceEntry& InsertAt(size_t at, uint64_t sortKey, float random);
    void EraseAt(size_t at);
    // Every entry of that key, each reset first.
    void RemoveKey(uint64_t sortKey);
    void Clear() { m_Entries.clear(); }

    size_t Size() const { return m_Entries.size(); }
    SpriteInstanceEntry& operator[](size_t i) { return m_Entries[i]; }
    const SpriteInstanceEntry& operator[](size_t i) const { return m_Entries[i]; }

private:
    std::vector<SpriteInstanceEntry> m_Entries;
};
} // namespace StrategicView
