#pragma once
// Cache texture sets: the four textures a cell is baked into (base colour with specular,
// fog-of-war colour, normal, specular with fuzz), 2^L texels square with L - 4 mips, and the
// pool of finer view-cache sets lent to cells near the camera.
#include <cstdint>

struct TerrainCell;

// Compression flag bits: each set texture is block-compressed.
constexpr int32_t kTerrainCacheCompressBase = 1;
constexpr int32_t kTerrainCacheCompressFog = 2;
constexpr int32_t kTerrainCacheCompressSpecFuzz = 4;
constexpr int32_t kTerrainCacheCompressNormal = 8;
constexpr int32_t kTerrainCacheMinLevel = 5;
constexpr int32_t kTerrainCacheMaxLevel = 11;
constexpr uint32_t kTerrainCacheLevels = 12;

// Texture order in a set.
enum TerrainCacheTexture : uint32_t
{
    kTerrainCacheBase = 0,
    kTerrainCacheFog = 1,
    kTerrainCacheNormal = 2,
    kTerrainCacheSpecFuzz = 3,
};

struct TerrainCacheSet
{
    int32_t flags;
    int32_t level;
    uint16_t textures[4];
    int32_t formats[4];
    TerrainCell* owner; // while lent to a cell

    // Fills the record and makes its textures; adds the set's memory to total when given.
    // Levels outside 5 to 11 leave the record empty.
    static TerrainCacheSet* Create(TerrainCacheSet& record, int32_t level, int32_t flags, uint64_t* total);
    void Release();

    static void GetFormats(int32_t flags, int32_t formats[4]);
    // Texel bytes of the four textures over the level's mips.
    static uint64_t GetMemory(int32_t level, int32_t flags);
    static uint32_t GetMipCount(int32_t level) { return level >= kTerrainCacheMinLevel ? level - 4 : 0; }
};

struct TerrainCacheLevelRow
{
    uint32_t count;
    int32_t flags;
};

// One terrain quality: the fixed sets every cell has and the view-cache sets per level.
struct TerrainCacheQuality
{
    int32_t fixedLevel;
    int32_t fixedFlags;
    TerrainCacheLevelRow viewLevels[kTerrainCacheLevels];

    // The highest level with sets, or the fixed level when higher.
    int32_t GetMaxLevel() const;
    bool NeedsCompression() const;
};

// Quality min(option, 4); negative options count as 0.
const TerrainCacheQuality& GetTerrainCacheQuality(int32_t option);

class TerrainViewCachePool
{
public:
    TerrainViewCachePool() = default;
    ~TerrainViewCachePool() { Release(); }
    TerrainViewCachePool(const TerrainViewCachePool&) = delete;
    TerrainViewCachePool& operator=(const TerrainViewCachePool&) = delete;

    // The sets of levels 5 to 11 of the row; returns their texture memory.
    uint64_t Create(const TerrainCacheQuality& quality);
    // Null when the level has none left.
    TerrainCacheSet* Acquire(int32_t level);
    // Records not of this pool, or not in use, are ignored.
    void Return(TerrainCacheSet* record);
    void Release();

    uint32_t GetSetCount() const { return m_uCount; }
    uint32_t GetInUse(int32_t level) const
    {
        return level >= 0 && level < static_cast<int32_t>(kTerrainCacheLevels) ? m_InUse[level] : 0;
    }
    uint32_t GetCapacity(int32_t level) const
    {
        return level >= 0 && level < static_cast<int32_t>(kTerrainCacheLevels) ? m_Capacity[level] : 0;
    }
    TerrainCacheSet* GetStackEntry(int32_t level, uint32_t index) const { return m_pStacks[level][index]; }

private:
    TerrainCacheSet* m_pSets = nullptr;
    uint32_t m_uCount = 0;
    TerrainCacheSet** m_pStacks[kTerrainCacheLevels] = {};
    uint32_t m_Capacity[kTerrainCacheLevels] = {};
    uint32_t m_InUse[kTerrainCacheLevels] = {};
};
