#pragma once
// Places the instances of one clutter patch: the clutter of one foliage set on one plot, or
// one explicit point set. Candidates come from blue noise over the plot (thinned toward edges
// whose neighbour does not blend) or from the point rows; then plant types by priority level,
// rotations and scales; blockers, the height band, slopes and overlaps remove candidates; each
// plant is restored up to its minimum count; the centre model takes the candidate nearest the
// plot centre. Every random number comes from one TinyMT32 seeded by the patch, so a plot
// always grows the same clutter. Runs on worker threads: it only reads the set, the height
// sampler, the fog-of-war map and the blocker database, and works in the caller's run record
// (no heap).
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Types/Math/Bounds.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Engine
{
class TerrainHeightSampler;
}
class PlotVisibilityMap;
struct WorldGrid;

constexpr uint32_t kClutterMaxCandidates = 512;
constexpr uint8_t kClutterNoColumn = 255;

// ClutterGeneratorRun::visibility.
enum : uint8_t
{
    kClutterVisible = 1u << 0,  // drawn by the model vis
    kClutterRevealed = 1u << 1, // revealed but not visible: drawn by the fog-of-war vis
};

// Blocker kinds the clip rules query.
enum : uint32_t
{
    kClutterBlockRiver = 1u << 0,
    kClutterBlockCoastline = 1u << 1,
    kClutterBlockBuildings = 0xFCu,
};

// One generated instance: position, height, uniform scale and the cosines and sines of the
// rotation angles about x, y and z.
struct ClutterInstance
{
    float x;
    float y;
    float height;
    float scale;
    float cosine[3];
    float sine[3];
};
static_assert(sizeof(ClutterInstance) == 40, "ten floats");

enum class ClutterMode : uint8_t
{
    None = 0,
    Plot = 1,   // blue noise over one plot
    Points = 2, // explicit point rows
};

// Plot clutter: the plot centre in axial coordinates (q = x - floor(y / 2), r = y) and the
// neighbours, by direction, that carry the same set or one it blends with.
struct ClutterPlotShape
{
    float q = 0.0f;
    float r = 0.0f;
    uint8_t edgeMask = 0;
};

// Point sets: rows of `stride` floats, x and y in world units in columns 0 and 1.
struct ClutterPointShape
{
    const float* rows = nullptr;
    uint32_t stride = 0;
    uint32_t count = 0;
    uint8_t heightColumn = kClutterNoColumn;
    uint8_t rotationColumn = kClutterNoColumn;
};

struct ClutterPatchShape
{
    ClutterPlotShape plot;
    ClutterPointShape points;
};

// The map's hex geometry as the clutter keeps it: a cube position (q, r, -q - r, 1) times
// hexToWorld is the world position (rows: the three axis images and the origin), and a
// world point (x, y, 0, 1) times worldToHex its fractional cube coordinates.
struct ClutterHexGeometry
{
    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity();
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    ZhqVector2 worldMin = {0.0f, 0.0f};
    ZhqVector2 worldMax = {0.0f, 0.0f};
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
};

// The geometry of the world map's grid (its columns and rows are the map size).
ClutterHexGeometry MakeClutterHexGeometry(const WorldGrid& grid);
// (max(map width, map height))^2, the density scale of plot clutter.
float ClutterMapSpan2(int32_t mapWidth, int32_t mapHeight);

struct ClutterGeneratorContext
{
    const ClutterHexGeometry* geometry = nullptr;
    float mapSpan2 = 0.0f;
    // Already the low-end substitute at low detail (FoliageSetForDetail).
    const FoliageSet* set = nullptr;
    uint32_t detail = 1; // 0 low (plant group 0), 1 high (group 1)
    ClutterMode mode = ClutterMode::None;
    ClutterPatchShape shape;
    uint32_t seed = 0;
    // Each optional: without heights instances sit at the set's fixed height, without fog
    // they count as visible, without blockers nothing is clipped.
    const Engine::TerrainHeightSampler* heights = nullptr;
    const PlotVisibilityMap* fog = nullptr;
    const BlockerDatabase* blockers = nullptr;
    bool wrapX = false;
};

// One run's storage: the outputs, then the working arrays. About 40 KB; keep it off small
// worker stacks (the patch job owns one).
struct ClutterGeneratorRun
{
    // ---- Outputs.
    uint32_t count = 0;
    ClutterInstance instances[kClutterMaxCandidates];
    uint8_t plants[kClutterMaxCandidates];     // index into the group's plants
    uint8_t visibility[kClutterMaxCandidates]; // kClutterVisible / kClutterRevealed
    // The 2D bounds of all candidates (after thinning); empty (min > max) without any.
    ZhqRect bounds = {{0.0f, 0.0f}, {-1.0f, -1.0f}};

    // ---- Working arrays.
    uint32_t candidateCount = 0;
    float xs[kClutterMaxCandidates];
    float ys[kClutterMaxCandidates];
    float heights[kClutterMaxCandidates];
    float angles[3][kClutterMaxCandidates];
    float scales[kClutterMaxCandidates];
    uint8_t fog[kClutterMaxCandidates];
    uint8_t rejected[kClutterMaxCandidates];
    uint8_t hasHeight[kClutterMaxCandidates];
};

namespace ClutterGenerator
{
// Fills run's outputs for the context's patch. Never fails: a set with no plants or no
// density, or a context without geometry (plot clutter) or rows (point sets), yields none.
void Generate(const ClutterGeneratorContext& context, ClutterGeneratorRun& run);

// The hex kernel of a cube offset: 1 at the plot centre, 0 at the neighbours' centres; the
// kernels of all hexes sum to 1 everywhere.
float HexKernel(float x, float y, float z);
} // namespace ClutterGenerator

// The shape tests clutter clip rules rely on, as the blocker database attaches them: each
// marks the query points inside the blocker and never clears a mark.
namespace ClutterBlockerTest
{
inline void Polygon(const Blocker& blocker, const BlockerQuery& query)
{
    BlockerTestPolygons(blocker, query);
}
inline void Strip(const Blocker& blocker, const BlockerQuery& query)
{
    BlockerTestStrip(blocker, query);
}
inline void Triangles(const Blocker& blocker, const BlockerQuery& query)
{
    BlockerTestTriangles(blocker, query);
}
} // namespace ClutterBlockerTest
