/*
 * Makes and frees sets of four terrain render textures and keeps a fixed stock of them to lend
 * out. A quality row says how many sets of each level the pool makes; the pool builds them
 * together in one array and keeps a stack of pointers per level. Acquire and Return move the line
 * between lent and free entries in those stacks, so lending makes or frees no texture. Pool Create
 * has to run before Acquire, and pool Release ends the loans still open.
 */
#include "Terrain/TerrainCacheSet.h"

#include "Graphics/Renderer.h"
#include "Platform/Memory.h"
#include "Texture/Texture.h"

namespace
{
struct CacheTextureRow
{
    const char* name;
    int32_t flag;
    int32_t compressed;
    int32_t plain;
};

// In set order: base, fog of war, normal, specular with fuzz.
constexpr CacheTextureRow kCacheTextures[4] = {
    {"BaseColorSpecTerrainCache", kTerrainCacheCompressBase, 72, 29},
    {"FOWColorTerrainCache", kTerrainCacheCompressFog, 72, 29},
    {"NormalCacheTexture", kTerrainCacheCompressNormal, 83, 49},
    {"SpecFuzzTerrainCache", kTerrainCacheCompressSpecFuzz, 83, 49},
};

constexpr TerrainCacheLevelRow None = {0, 0};
// viewLevels is indexed by the level itself. Option 0 has 128 view sets of level 7 (128 texels
// square) and 24 of level 8; option 1 has none, so its pool stays empty and Acquire gives null.
constexpr TerrainCacheQuality kQualities[5] = {
    {5, 15, {None, None, None, None, None, None, None, {128, 15}, {24, 15}, None, None, None}},
    {8, 15, {None, None, None, None, None, None, None, None, None, None, None, None}},
    {6, 15, {None, None, None, None, None, None, None, {64, 15}, {64, 15}, {16, 15}, None, None}},
    {7, 15, {None, None, None, None, None, None, None, None, {64, 15}, {32, 15}, {12, 15}, None}},
    {8, 15, {None, None, None, None, None, None, None, None, None, {48, 15}, {16, 15}, {6, 15}}},
};
} // namespace

void TerrainCacheSet::GetFormats(int32_t flags, int32_t formats[4])
{
    // The flag comes from the row because bit order differs from set order: normal is bit 8 at
    // index 2, specular with fuzz bit 4 at index 3. Flags 5 give formats 72, 29, 49, 83.
    for (uint32_t i = 0; i < 4; ++i)
        formats[i] = (flags & kCacheTextures[i].flag) ? kCacheTextures[i].compressed : kCacheTextures[i].plain;
}

uint64_t TerrainCacheSet::GetMemory(int32_t level, int32_t flags)
{
    if (level < kTerrainCacheMinLevel || level > kTerrainCacheMaxLevel)
        return 0;
    int32_t formats[4];
    GetFormats(flags, formats);
    uint64_t total = 0;
    for (int32_t format : formats)
        for (uint32_t mip = 0; mip < GetMipCount(level); ++mip)
        {
            // With L - 4 mips the smallest is 32 texels square: level 7 has 128, 64 and 32. The
            // division by 8 comes last so that formats under 8 bits per pixel don't round to zero.
            const uint64_t size = uint64_t{1} << (level - mip);
            total += size * size * Texture::GetBitsPerPixel(static_cast<uint32_t>(format)) / 8;
        }
    return total;
}

TerrainCacheSet* TerrainCacheSet::Create(TerrainCacheSet& record, int32_t level, int32_t flags, uint64_t* total)
{
    // Overwrites the record without releasing it, so it must not hold live textures. This also
    // makes freshly allocated memory valid, and the pointer returned is not null even for a
    // refused level.
    record = {};
    if (level < kTerrainCacheMinLevel || level > kTerrainCacheMaxLevel)
        return &record;
    record.flags = flags;
    record.level = level;
    GetFormats(flags, record.formats);
    for (uint32_t i = 0; i < 4; ++i)
    {
        Graphics::RenderTextureDesc desc;
        desc.width = desc.height = 1u << level;
        desc.mipCount = GetMipCount(level);
        desc.format = static_cast<uint32_t>(record.formats[i]);
        record.textures[i] = Graphics::Renderer::CreateRenderTexture(desc, kCacheTextures[i].name, 0);
    }
    if (total)
        *total += GetMemory(level, flags);
    return &record;
}

void TerrainCacheSet::Release()
{
    for (uint16_t texture : textures)
        if (texture)
            Graphics::Renderer::ReleaseTexture(texture);
    *this = {};
}

int32_t TerrainCacheQuality::GetMaxLevel() const
{
    int32_t level = fixedLevel;
    for (int32_t i = 0; i < static_cast<int32_t>(kTerrainCacheLevels); ++i)
        if (viewLevels[i].count && i > level)
            level = i;
    return level;
}

bool TerrainCacheQuality::NeedsCompression() const
{
    // A level without sets doesn't count, whatever its flags say.
    bool any = fixedFlags != 0;
    for (const TerrainCacheLevelRow& row : viewLevels)
        any |= row.count != 0 && row.flags != 0;
    return any;
}

const TerrainCacheQuality& GetTerrainCacheQuality(int32_t option)
{
    return kQualities[option < 0 ? 0 : (option > 4 ? 4 : option)];
}

uint64_t TerrainViewCachePool::Create(const TerrainCacheQuality& quality)
{
    Release();
    uint32_t count = 0;
    for (int32_t level = kTerrainCacheMinLevel; level <= kTerrainCacheMaxLevel; ++level)
        count += quality.viewLevels[level].count;
    if (count == 0)
        return 0;
    m_pSets = static_cast<TerrainCacheSet*>(Platform::Allocate(sizeof(TerrainCacheSet) * count));
    m_uCount = count;
    uint64_t memory = 0;
    uint32_t next = 0;
    for (int32_t level = kTerrainCacheMinLevel; level <= kTerrainCacheMaxLevel; ++level)
    {
        const TerrainCacheLevelRow& row = quality.viewLevels[level];
        if (row.count == 0)
            continue;
        // Levels without sets keep capacity 0, which is what stops Acquire from reading their null
        // stack.
        m_Capacity[level] = row.count;
        m_pStacks[level] = static_cast<TerrainCacheSet**>(Platform::Allocate(sizeof(TerrainCacheSet*) * row.count));
        for (uint32_t i = 0; i < row.count; ++i)
            m_pStacks[level][i] = TerrainCacheSet::Create(m_pSets[next++], level, row.flags, &memory);
    }
    return memory;
}

TerrainCacheSet* TerrainViewCachePool::Acquire(int32_t level)
{
    if (level < 0 || level >= static_cast<int32_t>(kTerrainCacheLevels) || m_InUse[level] >= m_Capacity[level])
        return nullptr;
    // Entries below m_InUse are lent, those from it up to the capacity are free. The owner field
    // is left for the caller to set.
    return m_pStacks[level][m_InUse[level]++];
}

void TerrainViewCachePool::Return(TerrainCacheSet* record)
{
    if (!record || !m_pSets)
        return;
    // The address is tested against the array before record->level is read, so a pointer from
    // elsewhere is not dereferenced.
    const uintptr_t address = reinterpret_cast<uintptr_t>(record);
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_pSets);
    if (address < base || (address - base) / sizeof(TerrainCacheSet) >= m_uCount)
        return;
    const int32_t level = record->level;
    if (level < 0 || level >= static_cast<int32_t>(kTerrainCacheLevels) || m_InUse[level] == 0)
        return;
    TerrainCacheSet** stack = m_pStacks[level];
    const uint32_t last = m_InUse[level] - 1;
    // Searches the lent part alone, so a record that is already back is not found and changes
    // nothing.
    for (uint32_t i = 0; i <= last; ++i)
    {
        if (stack[i] != record)
            continue;
        m_InUse[level] = last;
        record->owner = nullptr;
        // The last lent entry fills the gap and the record becomes the first free one: with A, B,
        // C lent, returning A leaves C, B lent and A free.
        if (i != last)
        {
            // Published for readers of the stack on other threads.
            TerrainCacheSet* moved = stack[last];
            __atomic_store_n(&stack[i], moved, __ATOMIC_RELEASE);
            __atomic_store_n(&stack[last], record, __ATOMIC_RELEASE);
        }
        return;
    }
}

void TerrainViewCachePool::Release()
{
    // Textures go first, while the array that holds their handles still exists. Pointers still
    // lent out are invalid afterwards.
    for (uint32_t i = 0; i < m_uCount; ++i)
        m_pSets[i].Release();
    Platform::Free(m_pSets);
    m_pSets = nullptr;
    m_uCount = 0;
    for (uint32_t level = 0; level < kTerrainCacheLevels; ++level)
    {
        Platform::Free(m_pStacks[level]);
        m_pStacks[level] = nullptr;
        m_Capacity[level] = m_InUse[level] = 0;
    }
}
