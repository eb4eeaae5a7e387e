#pragma once
// The plots that carry nuclear fallout, and the fallout effect played on each of them every
// frame. Plots arrive one by one from the game core's fallout events.
#include "Graphics/WorldView/Map/WorldInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine
{
class TerrainHeightSampler;
}
namespace Graphics
{
class VisualEffectSystem;
}

namespace WorldView
{
class FalloutContext
{
public:
    struct Entry
    {
        float x;
        float y;
        float z;
        uint32_t plotIndex;
    };
    static constexpr uint32_t kEntriesPerPage = 254;

    FalloutContext();
    ~FalloutContext();
    FalloutContext(const FalloutContext&) = delete;
    FalloutContext& operator=(const FalloutContext&) = delete;

    // Frees everything and drops the effect system.
    void Init();
    void SetEffectSystem(Graphics::VisualEffectSystem* system) { m_pEffects = system; }
    void Create(const WorldInfo& info, const Engine::TerrainHeightSampler* heights);
    // Empties the list and the bit set; the pages stay for the next game.
    void Shutdown();

    // plotKey: x in the low 32 bits, y in the high 32 bits. Plots off the map, duplicates and
    // plots without fallout are ignored.
    void AddFallout(uint64_t plotKey);
    void RemoveFallout(uint64_t plotKey);
    void Update(uint32_t worker);

    // The entries in list order.
    std::vector<Entry> GetEntries() const;
    uint32_t GetUsedPages() const;
    uint32_t GetFreePages() const;
    uint32_t GetBitCount() const { return m_uBitCount; }

private:
    struct Page;
    // The plot index of a key, or -1 when it is not a plot of the map.
    int64_t PlotIndex(uint64_t plotKey) const;
    bool TestBit(uint32_t index) const { return (m_Bits[index >> 5] >> (index & 31)) & 1u; }
    Page* TakePage();
    void ReleaseLastPage();

    Graphics::VisualEffectSystem* m_pEffects = nullptr;
    const Engine::TerrainHeightSampler* m_pHeights = nullptr;
    float m_fHexToWorld[4][4] = {};
    std::vector<uint32_t> m_Bits;
    uint32_t m_uBitCount = 0;
    int32_t m_iMapWidth = 0;
    int32_t m_iMapHeight = 0;
    Page* m_pFirst = nullptr;
    Page* m_pLast = nullptr;
    Page* m_pFree = nullptr;
    // Every page allocated, in use or free.
    std::vector<std::unique_ptr<Page>> m_Storage;
};
} // namespace WorldView
