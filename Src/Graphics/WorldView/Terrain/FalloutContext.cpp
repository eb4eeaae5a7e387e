/*
 * Keeps the plots with fallout in two forms: one bit per plot, which settles duplicates and
 * unknown removals at once, and a list of pages with each plot's world position, which Update
 * walks to post the effects. Create must size the bits for the map before any plot is accepted,
 * and adds and removals are ignored until an effect system is set. Every page but the last is
 * full. Emptied pages go to a free list and are reused, while m_Storage owns them all.
 */
#include "Graphics/WorldView/Terrain/FalloutContext.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/TextHash.h"

#include <cstring>

namespace WorldView
{
namespace
{
constexpr uint32_t kFalloutEffect = Platform::HashStringConstexpr("NUCLEAR_FALLOUT");
}

// One page of the list: its links, its entry count and 254 entries in 4 KB.
struct FalloutContext::Page
{
    Page* next = nullptr;
    Page* previous = nullptr;
    uint32_t count = 0;
    // The entries start at byte 20, so 254 of them end at 4084 and the page takes 4088 bytes with
    // 64-bit pointers. One entry more would need 4104 and break the 4 KB limit.
    Entry entries[kEntriesPerPage];
};
static_assert(sizeof(FalloutContext::Entry) == 16);

FalloutContext::FalloutContext() = default;
// Defined here because the header only declares Page, and destroying the unique_ptrs in m_Storage
// needs the complete type.
FalloutContext::~FalloutContext() = default;

void FalloutContext::Init()
{
    static_assert(sizeof(Page) <= 4096, "a page fits 4 KB");
    m_pEffects = nullptr;
    m_Bits = {};
    m_uBitCount = 0;
    m_iMapWidth = m_iMapHeight = 0;
    m_pFirst = m_pLast = m_pFree = nullptr;
    m_Storage.clear();
    m_Storage.shrink_to_fit();
}

void FalloutContext::Create(const WorldInfo& info, const Engine::TerrainHeightSampler* heights)
{
    std::memcpy(m_fHexToWorld, info.hexToWorld, sizeof m_fHexToWorld);
    m_pHeights = heights;
    m_iMapWidth = info.mapWidth;
    m_iMapHeight = info.mapHeight;
    // Multiplied in 64 bits with negative sizes taken as 0, so an oversized map is cut to the
    // largest 32-bit count instead of wrapping round.
    const int64_t plots = int64_t{info.mapWidth > 0 ? info.mapWidth : 0} * (info.mapHeight > 0 ? info.mapHeight : 0);
    m_uBitCount = plots > int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(plots);
    // Rounded up to whole words: 33 plots take 2.
    m_Bits.assign((size_t{m_uBitCount} + 31) / 32, 0u);
}

void FalloutContext::Shutdown()
{
    while (m_pLast)
    {
        m_pLast->count = 0;
        ReleaseLastPage();
    }
    std::fill(m_Bits.begin(), m_Bits.end(), 0u);
    m_uBitCount = 0;
    // With a map size of 0, PlotIndex refuses every key until the next Create.
    m_iMapWidth = m_iMapHeight = 0;
    m_pHeights = nullptr;
}

int64_t FalloutContext::PlotIndex(uint64_t plotKey) const
{
    // Columns or rows outside the map are not plots: through the index they would alias
    // plots of the next or previous row.
    const int32_t x = static_cast<int32_t>(plotKey);
    const int32_t y = static_cast<int32_t>(plotKey >> 32);
    if (x < 0 || y < 0 || x >= m_iMapWidth || y >= m_iMapHeight)
        return -1;
    // Row by row: on a map 10 wide, (3, 2) is 23. Without the range check (10, 0) would give 10,
    // which is plot (0, 1).
    const int64_t index = int64_t{y} * m_iMapWidth + x;
    return index >= 0 && index < int64_t{m_uBitCount} ? index : -1;
}

FalloutContext::Page* FalloutContext::TakePage()
{
    Page* page = m_pFree;
    if (page)
        m_pFree = page->next;
    else
    {
        m_Storage.push_back(std::make_unique<Page>());
        page = m_Storage.back().get();
    }
    page->next = nullptr;
    page->previous = m_pLast;
    page->count = 0;
    (m_pLast ? m_pLast->next : m_pFirst) = page;
    // Set last, since both links above are made from the old last page.
    m_pLast = page;
    return page;
}

// Needs a last page to exist. Taking off the only page leaves both ends of the list null.
void FalloutContext::ReleaseLastPage()
{
    Page* page = m_pLast;
    m_pLast = page->previous;
    (m_pLast ? m_pLast->next : m_pFirst) = nullptr;
    page->previous = nullptr;
    page->next = m_pFree;
    m_pFree = page;
}

void FalloutContext::AddFallout(uint64_t plotKey)
{
    if (!m_pEffects)
        return;
    const int64_t index = PlotIndex(plotKey);
    if (index < 0 || TestBit(static_cast<uint32_t>(index)))
        return;
    const uint32_t plot = static_cast<uint32_t>(index);
    m_Bits[plot >> 5] |= 1u << (plot & 31);

    // Cube coordinates of the plot (offset rows: odd rows shift half a hex).
    const int64_t px = static_cast<int32_t>(plotKey);
    const int64_t py = static_cast<int32_t>(plotKey >> 32);
    // Plot (3, 5) gives q = 3 - 2 = 1 and the cube coordinates (1, 5, -6), which add up to 0.
    const int64_t q = px - (py >> 1);
    const int64_t cube[3] = {q, py, -q - py};
    float world[2];
    for (int axis = 0; axis < 2; ++axis)
        world[axis] = static_cast<float>(cube[0]) * m_fHexToWorld[0][axis] +
                      static_cast<float>(cube[1]) * m_fHexToWorld[1][axis] +
                      static_cast<float>(cube[2]) * m_fHexToWorld[2][axis] + m_fHexToWorld[3][axis];
    // The height is sampled once, as the plot is added; Update posts the stored value. Without a
    // sampler the effect stands at 0.
    float z = 0.0f;
    if (m_pHeights)
    {
        ZhqVector2 position = {world[0], world[1]};
        z = m_pHeights->GetHeightAt(position);
    }

    Page* page = m_pLast && m_pLast->count < kEntriesPerPage ? m_pLast : TakePage();
    page->entries[page->count++] = {world[0], world[1], z, plot};
}

// The bit tells at once whether the plot is listed; finding its entry is a walk through the pages.
// Filling the hole from the end means that removals change the list order.
void FalloutContext::RemoveFallout(uint64_t plotKey)
{
    if (!m_pEffects)
        return;
    const int64_t index = PlotIndex(plotKey);
    if (index < 0 || !TestBit(static_cast<uint32_t>(index)))
        return;
    const uint32_t plot = static_cast<uint32_t>(index);
    m_Bits[plot >> 5] &= ~(1u << (plot & 31));

    for (Page* page = m_pFirst; page; page = page->next)
        for (uint32_t i = 0; i < page->count; ++i)
        {
            if (page->entries[i].plotIndex != plot)
                continue;
            // The last entry fills the hole, so only the last page ever empties.
            page->entries[i] = m_pLast->entries[m_pLast->count - 1];
            if (--m_pLast->count == 0)
                ReleaseLastPage();
            // The walk must end here: the page may just have moved to the free list, where its
            // next link leads to other free pages. A plot is listed only once, so nothing is
            // missed.
            return;
        }
}

void FalloutContext::Update(uint32_t)
{
    if (!m_pEffects || !m_pFirst)
        return;
    // This object's address together with the plot index gives each plot its own effect key.
    const uint64_t owner = reinterpret_cast<uintptr_t>(this);
    for (const Page* page = m_pFirst; page; page = page->next)
        for (uint32_t i = 0; i < page->count; ++i)
        {
            const Entry& entry = page->entries[i];
            // Posted again every update: a cleared plot's effect ends after its next frame.
            ZhqMatrixRow at = ZhqMatrixRow::Identity();
            at.mRow3 = ZhqVector4(entry.x, entry.y, entry.z, 1.0f);
            m_pEffects->PlayImpactVFXOnce(Graphics::VFXKey(owner, uint32_t(entry.plotIndex), 0, 0), kFalloutEffect,
                                          &at.mRow0.x, 0, 0, 1.0f, true);
        }
}

std::vector<FalloutContext::Entry> FalloutContext::GetEntries() const
{
    std::vector<Entry> entries;
    for (const Page* page = m_pFirst; page; page = page->next)
        entries.insert(entries.end(), page->entries, page->entries + page->count);
    return entries;
}

uint32_t FalloutContext::GetUsedPages() const
{
    uint32_t pages = 0;
    for (const Page* page = m_pFirst; page; page = page->next)
        ++pages;
    return pages;
}

uint32_t FalloutContext::GetFreePages() const
{
    uint32_t pages = 0;
    for (const Page* page = m_pFree; page; page = page->next)
        ++pages;
    return pages;
}
} // namespace WorldView
