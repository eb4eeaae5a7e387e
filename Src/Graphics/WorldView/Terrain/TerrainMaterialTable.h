#pragma once
// What the terrain build and the cell bake read of the terrain materials: the 64 GPU material
// records (texture handles and blend parameters, record k for material identifier k + 1) and
// the views of element height, blend and id data of the detail level being built.
#include <cstdint>

namespace BLP
{
class BigDataEntry;
struct BigDataRequest;
} // namespace BLP

constexpr uint32_t kTerrainMaterialRecordCount = 64;
// The records the fixed materials take; the "MaterialSet" list fills those after them.
constexpr uint32_t kTerrainFixedMaterialCount = 25;
constexpr uint32_t kTerrainDetailLevels = 3;
// The built-in texture that stands for a missing fuzz texture.
constexpr uint16_t kTerrainNoFuzzTexture = 1;

// One material as the terrain shaders see it (48 bytes, the layout they index).
struct TerrainGPUMaterial
{
    uint8_t id;          // the entry's m_nID when 1..255, else 0
    uint8_t reserved[7]; // zero
    const char* name;    // the material entry's name, null without material
    float texelScale[2]; // 16 / full-resolution width of the base colour texture
    int32_t blendLevel;
    int32_t priority;
    uint16_t baseColor;
    uint16_t height;
    uint16_t specular;
    uint16_t fowColor;
    uint16_t fuzz;
    uint8_t padding[6];
};
static_assert(sizeof(TerrainGPUMaterial) == 48, "a terrain material record is 48 bytes");

// A height element's samples at one detail level: v stands for v x range / 255 - bias. All
// zero when the level has no data or the data do not match the element's dimensions.
struct TerrainHeightView
{
    float bias;
    float negativeBias;
    float toSample;   // 255 / range
    float fromSample; // range / 255
    const uint8_t* data;
    int32_t rowPitch;
    int32_t width;
    int32_t height;
    int32_t width2;
    int32_t height2;
};
static_assert(sizeof(TerrainHeightView) == 48, "a height view is 48 bytes");

// Blend weights or material ids of an element at one detail level; same validity rule.
struct TerrainMaskView
{
    const uint8_t* data;
    int32_t rowPitch;
    int32_t width;
    int32_t height;
    int32_t width2;
    int32_t height2;
    int32_t zero;
};
static_assert(sizeof(TerrainMaskView) == 32, "a blend or id view is 32 bytes");

// Reads big-data blocks for the material set. The program's reader goes to the package files;
// tests hand blocks over from memory.
class TerrainBlockReader
{
public:
    // Every request's callback runs once with the block's bytes in its storage for the call.
    virtual void ReadWithScratch(BLP::BigDataRequest* requests, uint32_t count) = 0;
    // Fills the storage each block already owns; callbacks (when set) get the read's result.
    virtual void ReadIntoStorage(BLP::BigDataRequest* requests, uint32_t count) = 0;

protected:
    ~TerrainBlockReader() = default;
};

// The reader over the packages' big-data files.
TerrainBlockReader& GetPackageBlockReader();

// The byte size a block of element data must have at `level` for dimensions (width, height):
// each shifted right by the level. -1 for negative or zero dimensions at that level, and for
// sizes that do not fit a 32-bit block.
int64_t TerrainElementBytesAtLevel(int32_t width, int32_t height, uint32_t level);
