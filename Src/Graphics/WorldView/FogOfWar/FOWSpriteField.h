#pragma once
// The fog's decoration sprites: placed once per map (and again after an art reload) from the
// look's four sprite lists, deterministically from the map's water layout; kept in a 32 x 32
// grid of cells for culling; drawn each frame where the fog state wants them.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Graphics
{
class CommandStream;
}

struct FOWSpriteInstance
{
    float x = 0.0f, y = 0.0f;
    float a[2] = {0.0f, 0.0f}; // half-extent along u
    float b[2] = {0.0f, 0.0f}; // half-extent along v
    float z = 0.0f;
    const FOWSpriteEntry* sprite = nullptr;
    uint32_t order = 0; // the sprite's place in the look's lists: equal sprites sort together
};

// The map the sprites are placed on.
struct FOWPlacementMap
{
    float rect[4] = {}; // x0, y0, x1, y1 in world units
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    int32_t width = 0, height = 0; // plots
    bool wraps = false;
    float hexWidth = 0.0f;
    const PlotVisibilityMap* map = nullptr;
};

constexpr uint32_t kFOWMaxSpriteInstances = 16384;
constexpr uint32_t kFOWMaxDrawnSprites = 2048;

// Borders first (never lost to a full buffer), then decorations, shallow and ocean waves.
std::vector<FOWSpriteInstance> FOWSprites_Place(const FOWSystem& look, const FOWPlacementMap& map, uint32_t seed);

struct FOWSpriteCell
{
    float box[4];
    uint32_t first;
    uint32_t count;
};

class FOWSpriteField
{
public:
    bool Create();
    void Release();
    // Replaces the instances and cells; finds the compass roses.
    void Build(const float rect[4], std::vector<FOWSpriteInstance> instances);
    // The sprites in view this frame as (instance, copy) pairs, sorted by sprite.
    std::vector<std::pair<uint32_t, uint32_t>> Select(const float view[4], const float (*offsets)[2], uint32_t copies,
                                                      const PlotVisibilityMap* visibility) const;
    // Writes the selected quads into the vertex buffer and draws them into the open set, with
    // the package instance given (the field's own when 0).
    uint32_t Draw(Graphics::CommandStream& stream, const float view[4], const float (*offsets)[2], uint32_t copies,
                  const PlotVisibilityMap* visibility, int32_t variantOverride, uint16_t texture1, uint16_t texture2,
                  uint32_t vertexBuffer, uint16_t instance = 0) const;

    const std::vector<FOWSpriteInstance>& GetInstances() const { return m_Instances; }
    const std::vector<std::array<float, 2>>& GetCompassPositions() const { return m_CompassPositions; }
    const std::vector<std::array<float, 2>>& GetCompassExtents() const { return m_CompassExtents; }
    const FOWSpriteCell& GetCell(uint32_t cx, uint32_t cy) const { return m_Cells[cx + 32 * cy]; }
    uint16_t GetResourceSet() const { return m_Program.handleSet; }

private:
    Graphics::ProgramHandleSet m_Program;
    uint32_t m_QuadIndices = 0;
    uint32_t m_CompassHash = 0;
    std::vector<FOWSpriteInstance> m_Instances;
    std::vector<std::array<float, 2>> m_CompassPositions;
    std::vector<std::array<float, 2>> m_CompassExtents;
    std::array<FOWSpriteCell, 1024> m_Cells{};
};

// A fog test of a sprite at (x, y): a decoration shows while any sample plot is never seen, a
// wave while any is in mid fog.
bool FOWSprites_PassesFog(const FOWSpriteInstance& instance, const PlotVisibilityMap& visibility);
// The 16-bit indices of quads 0..count-1: (4k, 4k+1, 4k+2), (4k+1, 4k+3, 4k+2).
std::vector<uint16_t> FOWSprites_QuadIndices(uint32_t count);
