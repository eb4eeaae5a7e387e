// The strategic view's behaviours (see StrategicReference.h): the terrain rows' hexagons placed
// from their record, each pixel in the colour of the cell's nearest plot, and the coasts along the
// edges between water and land plots, the sprites, the routes' roads and the clutter's cliffs and
// bridges.
#include "StrategicReference.h"

#include "ShaderBlob.h"
#include "WorldReference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace D3D12Internal
{
namespace
{
using namespace Raster;

constexpr uint32_t kViewBlockRegister = 8;
constexpr uint32_t kRecordRegister = 0;
constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kCentresAt = 128, kWeightsAt = 1152, kSlicesAt = 2176;
constexpr uint32_t kMaxHexagons = 64;
constexpr uint32_t kIndicesPerHexagon = 12;
constexpr uint32_t kSlots = 3;

// The unit hexagon's corners in cube space (q, r, s).
constexpr float kCorners[6][3] = {
    {2.0f / 3, -1.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3, -2.0f / 3},  {-1.0f / 3, 2.0f / 3, -1.0f / 3},
    {-2.0f / 3, 1.0f / 3, 1.0f / 3},  {-1.0f / 3, -1.0f / 3, 2.0f / 3}, {1.0f / 3, -2.0f / 3, 1.0f / 3},
};

// The row vector (x, y, z, 1) times a row-major matrix.
void Transform(const float m[4][4], const float p[3], float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
}

// A point of a hexagon as the rasteriser takes it: placed on the map by toWorld, flattened onto
// the map plane and projected; the varyings carry the hexagon's corner and its index.
RasterVertex PlacedCorner(const float toWorld[4][4], const float viewProjection[4][4], const float point[3],
                          const float corner[3], uint64_t hexagon)
{
    RasterVertex vertex{};
    float world[4];
    Transform(toWorld, point, world);
    world[2] = 0.0f;
    Transform(viewProjection, world, vertex.position);
    std::memcpy(vertex.varyings, corner, sizeof(float) * 3);
    vertex.varyings[3] = float(hexagon);
    return vertex;
}

// Each triangle of the draw's index list once for each of its first `count` instances, as
// `corner` (instance, world matrix from the record, vertex index, out) places its corners; a
// triangle with a corner `corner` refuses is left out.
template <class Corner>
void ForEachInstanceTriangle(const D3D12Test::DrawLogEntry& entry, const uint8_t* record, uint32_t count,
                             TriangleDrawer& drawer, Corner corner)
{
    uint64_t indexBytes = 0;
    const uint8_t* indices = BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes);
    for (uint32_t k = 0; k < count; ++k)
    {
        float world[4][4];
        std::memcpy(world, record + kMatrixBytes * k, sizeof(world));
        for (UINT t = 0; t + 3 <= entry.count; t += 3)
        {
            RasterVertex v[3];
            bool inside = true;
            for (UINT c = 0; c < 3 && inside; ++c)
                inside = corner(k, world, VertexIndex(entry, indices, indexBytes, t + c), v[c]);
            if (inside)
                drawer.Draw(v[0], v[1], v[2]);
        }
    }
}

// The first `count` instances' hexagons of the draw's flat-hexagon indices (vertex v is corner v
// of the unit hexagon), each placed by its world matrix in the record; the varyings carry the
// corner and the instance.
void DrawCellHexagons(const D3D12Test::DrawLogEntry& entry, const uint8_t* record, uint32_t count,
                      TriangleDrawer& drawer, const float (&viewProjection)[4][4])
{
    ForEachInstanceTriangle(entry, record, count, drawer,
                            [&](uint32_t k, const float(&world)[4][4], uint64_t index, RasterVertex& out) {
                                if (index >= 6)
                                    return false;
                                out = PlacedCorner(world, viewProjection, kCorners[index], kCorners[index], k);
                                return true;
                            });
}

// The slot whose plot's corner is nearest a pixel, from its weights along the slots (slot 0
// along +q, slot 1 along +s, slot 2 along +r).
uint32_t NearestSlot(const float (&along)[kSlots])
{
    uint32_t nearest = 0;
    for (uint32_t s = 1; s < kSlots; ++s)
        if (along[s] > along[nearest])
            nearest = s;
    return nearest;
}

struct Hexagon
{
    float centre[3];
    std::array<std::array<float, 4>, kSlots> colour; // weighted; alpha 0: the slot draws nothing
};

class StrategicPixels final : public PixelProgram
{
public:
    const std::vector<Hexagon>* hexagons = nullptr;

    // Varyings: the pixel's cube offset from the hexagon's centre, then the hexagon's number.
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        const long index = std::lround(varyings[3]);
        if (index < 0 || size_t(index) >= hexagons->size())
            return false;
        // Slot 0 lies along +q, slot 1 along +s, slot 2 along +r.
        const float along[kSlots] = {varyings[0], varyings[2], varyings[1]};
        const uint32_t slot = NearestSlot(along);
        const std::array<float, 4>& colour = (*hexagons)[size_t(index)].colour[slot];
        if (!(colour[3] > 0.0f))
            return false;
        std::memcpy(out, colour.data(), sizeof(float) * 4);
        return true;
    }
};

// The water and coasts' record (b0): the instances' world matrices at 0, their revealed weights
// from 3072, their colour indices (bank, then water) from 3200 and 3328; the fourth word at
// 3200 holds the cell's water slots (bit s for slot s) and its river edges (bit 3 + e).
constexpr uint32_t kWaterInstances = 8;
constexpr uint32_t kWaterRevealedAt = 3072, kBankAt = 3200, kWaterAt = 3328, kWaterRecordBytes = 3712;
constexpr uint32_t kColourBlockRegister = 7;
constexpr uint32_t kColoursAt = 64, kColourCount = 4;
// How near a plots' edge, in the cube distance between the two nearest slots, the coast runs.
constexpr float kCoastBand = 0.2f;
// And a river, along the edge it runs on.
constexpr float kRiverBand = 0.2f;
constexpr uint32_t kRiverEdgeBit = 3;

// The edge between two slots: 0 south (slots 0 and 1), 1 north-east (0 and 2), 2 north-west (1 and 2).
uint32_t EdgeBetween(uint32_t a, uint32_t b)
{
    return a + b - 1;
}

struct WaterCell
{
    float revealed[kSlots];
    bool water[kSlots];
    bool river[kSlots]; // by edge
    uint32_t bank[kSlots], colour[kSlots];
};

class WaterPixels final : public PixelProgram
{
public:
    const std::vector<WaterCell>* cells = nullptr;
    const float (*colours)[4] = nullptr;

    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        const long index = std::lround(varyings[3]);
        if (index < 0 || size_t(index) >= cells->size())
            return false;
        const WaterCell& cell = (*cells)[size_t(index)];
        const float along[kSlots] = {varyings[0], varyings[2], varyings[1]};
        const uint32_t nearest = NearestSlot(along);
        uint32_t next = nearest == 0 ? 1 : 0;
        for (uint32_t s = 0; s < kSlots; ++s)
            if (s != nearest && along[s] > along[next])
                next = s;
        if (!(cell.revealed[nearest] > 0.0f))
            return false;
        // A river runs along its edge in the water's colour, as the nearest plot is seen.
        bool river = false;
        for (uint32_t s = 0; s < kSlots; ++s)
            river = river ||
                    (s != nearest && cell.river[EdgeBetween(nearest, s)] && along[nearest] - along[s] < kRiverBand);
        // Only the edge between a water plot and a land plot is a coast: the bank on its land
        // side, the water on its other.
        if (!river && (cell.water[nearest] == cell.water[next] || !(along[nearest] - along[next] < kCoastBand)))
            return false;
        const uint32_t pick = river || cell.water[nearest] ? cell.colour[nearest] : cell.bank[nearest];
        if (pick >= kColourCount)
            return false;
        std::memcpy(out, colours[pick], sizeof(float) * 4);
        out[3] = 1.0f;
        return true;
    }
};

// A strategic draw's inputs: an indexed triangle list, the view block's view-projection and
// `recordBytes` of its record. Null when the draw is of another kind or either block is short.
const uint8_t* StrategicDrawRecord(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                                   uint32_t recordBytes, float viewProjection[4][4])
{
    if (entry.kind != D3D12Test::DrawLogEntry::DrawIndexed || entry.topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
        return nullptr;
    const uint8_t* view = ConstantBytes(program, entry, kViewBlockRegister, kMatrixBytes);
    const uint8_t* record = ConstantBytes(program, entry, kRecordRegister, recordBytes);
    if (!view || !record)
        return nullptr;
    std::memcpy(viewProjection, view, sizeof(float) * 16);
    return record;
}

bool DrawStrategicWater(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (entry.kind != D3D12Test::DrawLogEntry::DrawIndexed || entry.topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
        return false;
    const uint32_t count = std::min<uint32_t>(entry.instanceCount, kWaterInstances);
    const uint8_t* view = ConstantBytes(program, entry, kViewBlockRegister, kMatrixBytes);
    const uint8_t* record = ConstantBytes(program, entry, kRecordRegister, kWaterRecordBytes);
    const uint8_t* block = ConstantBytes(program, entry, kColourBlockRegister, kColoursAt + 16 * kColourCount);
    if (!view || !record || !block || count == 0)
        return false;
    float viewProjection[4][4], colours[kColourCount][4];
    std::memcpy(viewProjection, view, sizeof(viewProjection));
    std::memcpy(colours, block + kColoursAt, sizeof(colours));
    std::vector<WaterCell> cells(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        WaterCell& cell = cells[k];
        uint32_t bank[4], colour[4];
        std::memcpy(cell.revealed, record + kWaterRevealedAt + 16 * k, sizeof(cell.revealed));
        std::memcpy(bank, record + kBankAt + 16 * k, sizeof(bank));
        std::memcpy(colour, record + kWaterAt + 16 * k, sizeof(colour));
        for (uint32_t s = 0; s < kSlots; ++s)
        {
            cell.water[s] = (bank[3] >> s & 1u) != 0;
            cell.river[s] = (bank[3] >> (kRiverEdgeBit + s) & 1u) != 0;
            cell.bank[s] = bank[s];
            cell.colour[s] = colour[s];
        }
    }

    WaterPixels pixels;
    pixels.cells = &cells;
    pixels.colours = colours;
    TriangleDrawer drawer(program, entry, targets, pixels, 4);
    DrawCellHexagons(entry, record, count, drawer, viewProjection);
    return true;
}
// The sprites' record (b0): the instances' world matrices at 0, regions from 2048, colours from
// 2560 and texture 0's slices from 3072.
constexpr uint32_t kSpriteInstances = 32;
constexpr uint32_t kRegionsAt = 2048, kSpriteColoursAt = 2560, kSpriteSlicesAt = 3072, kSpriteRecordBytes = 4096;

struct Sprite
{
    float region[4];
    float colour[4];
    TextureSource texture;
};

class SpritePixels final : public PixelProgram
{
public:
    const std::vector<Sprite>* sprites = nullptr;

    // Varyings: the quad's texture coordinates, then the sprite's number.
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        const long index = std::lround(varyings[2]);
        if (index < 0 || size_t(index) >= sprites->size())
            return false;
        const Sprite& sprite = (*sprites)[size_t(index)];
        const float u = sprite.region[0] + varyings[0] * (sprite.region[2] - sprite.region[0]);
        const float v = sprite.region[1] + varyings[1] * (sprite.region[3] - sprite.region[1]);
        float texel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        sprite.texture.Sample(u, v, texel);
        if (!(texel[3] > 0.0f))
            return false;
        for (int c = 0; c < 3; ++c)
            out[c] = texel[c] * sprite.colour[c];
        out[3] = 1.0f;
        return true;
    }
};

bool DrawStrategicSprites(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (entry.kind != D3D12Test::DrawLogEntry::DrawIndexed || entry.topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
        return false;
    const uint32_t count = std::min<uint32_t>(entry.instanceCount, kSpriteInstances);
    const uint8_t* view = ConstantBytes(program, entry, kViewBlockRegister, kMatrixBytes);
    const uint8_t* record = ConstantBytes(program, entry, kRecordRegister, kSpriteRecordBytes);
    if (!view || !record || count == 0)
        return false;
    float viewProjection[4][4];
    std::memcpy(viewProjection, view, sizeof(viewProjection));
    std::vector<Sprite> sprites(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        std::memcpy(sprites[k].region, record + kRegionsAt + 16 * k, sizeof(sprites[k].region));
        std::memcpy(sprites[k].colour, record + kSpriteColoursAt + 16 * k, sizeof(sprites[k].colour));
        uint32_t slice = 0;
        std::memcpy(&slice, record + kSpriteSlicesAt + 16 * k, sizeof(slice));
        sprites[k].texture = FindTexture(program, entry, 0, slice);
    }

    VertexBytes vertices;
    vertices.Bind(entry);
    SpritePixels pixels;
    pixels.sprites = &sprites;
    TriangleDrawer drawer(program, entry, targets, pixels, 3);
    ForEachInstanceTriangle(entry, record, count, drawer,
                            [&](uint32_t k, const float(&world)[4][4], uint64_t index, RasterVertex& out) {
                                uint8_t raw[16];
                                float position[4], uv[4], placed[4];
                                vertices.Copy(program.position, index, raw);
                                ReadElement(program.position.format, raw, position);
                                vertices.Copy(program.texcoord, index, raw);
                                ReadElement(program.texcoord.format, raw, uv);
                                Transform(world, position, placed);
                                Transform(viewProjection, placed, out.position);
                                out.varyings[0] = uv[0];
                                out.varyings[1] = uv[1];
                                out.varyings[2] = float(k);
                                return true;
                            });
    return true;
}
// The routes' record (b0): the cell's world matrix at 0, its slots' revealed weights at 128 and
// its route piece at 144 (a record of four words a slot: x flip, y flip, kind, 1).
constexpr uint32_t kRouteRevealedAt = 128, kRoutePieceAt = 144, kRouteRecordBytes = 208;
// How near its line, in cube distance, a road is drawn.
constexpr float kRoadBand = 0.1f;
// Per slot: its plot's corner of the hexagon, and the far corners of its first and second edges
// (the plot's two edges that meet at the cell's middle).
constexpr uint32_t kSlotCorner[kSlots] = {0, 4, 2};
constexpr uint32_t kFirstEdgeCorner[kSlots] = {1, 3, 1};
constexpr uint32_t kSecondEdgeCorner[kSlots] = {5, 5, 3};

// A road's line in the slot's frame: (a, b) stands for the plot's centre plus a times the way to
// the first edge's far corner and b times the way to the second's; the cell's middle is (1, 1).
struct RoadLine
{
    float from[2], to[2];
};
// The lines the route pieces stand for, by what the road does in the slot: through the plot's
// centre out over the first or the second edge's middle, or bending round the first edge's far
// corner, the cell's middle or the second edge's far corner.
constexpr RoadLine kThroughFirst{{0.0f, 0.0f}, {1.0f, 0.5f}};
constexpr RoadLine kThroughSecond{{0.0f, 0.0f}, {0.5f, 1.0f}};
constexpr RoadLine kRoundFirst{{1.0f, 0.5f}, {0.75f, 0.0f}};
constexpr RoadLine kRoundMiddle{{1.0f, 0.5f}, {0.5f, 1.0f}};
constexpr RoadLine kRoundSecond{{0.5f, 1.0f}, {0.0f, 0.75f}};

struct RoutePiece
{
    int32_t slot, flipX, flipY, kind;
    const RoadLine* line;
};
// The records the cell grid writes, slot by slot (x flip, y flip, kind).
constexpr RoutePiece kRoutePieces[] = {
    {0, 0, 0, 2, &kThroughFirst},  {0, 0, 0, 3, &kThroughSecond}, {0, 0, 0, 0, &kRoundFirst},
    {0, 1, 0, 1, &kRoundMiddle},   {0, 1, 1, 1, &kRoundSecond},   {1, 1, 0, 2, &kThroughFirst},
    {1, 1, 0, 3, &kThroughSecond}, {1, 0, 0, 1, &kRoundMiddle},   {1, 0, 0, 0, &kRoundFirst},
    {1, 0, 1, 1, &kRoundSecond},   {2, 1, 1, 2, &kThroughFirst},  {2, 0, 1, 2, &kThroughSecond},
    {2, 0, 1, 0, &kRoundMiddle},   {2, 0, 1, 1, &kRoundFirst},    {2, 1, 1, 1, &kRoundSecond},
};

const RoadLine* RoadOf(uint32_t slot, const int32_t record[4])
{
    if (record[3] != 1)
        return nullptr;
    for (const RoutePiece& piece : kRoutePieces)
        if (uint32_t(piece.slot) == slot && piece.flipX == record[0] && piece.flipY == record[1] &&
            piece.kind == record[2])
            return piece.line;
    return nullptr;
}

// The cube point of (a, b) in the slot's frame.
void SlotPoint(uint32_t slot, const float ab[2], float out[3])
{
    const float* centre = kCorners[kSlotCorner[slot]];
    const float* first = kCorners[kFirstEdgeCorner[slot]];
    const float* second = kCorners[kSecondEdgeCorner[slot]];
    for (int i = 0; i < 3; ++i)
        out[i] = centre[i] + ab[0] * (first[i] - centre[i]) + ab[1] * (second[i] - centre[i]);
}

// The distance in cube space from p to the segment a-b.
float DistanceToSegment(const float p[3], const float a[3], const float b[3])
{
    float along = 0.0f, length = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        along += (p[i] - a[i]) * (b[i] - a[i]);
        length += (b[i] - a[i]) * (b[i] - a[i]);
    }
    const float t = length > 0.0f ? std::clamp(along / length, 0.0f, 1.0f) : 0.0f;
    float distance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = p[i] - (a[i] + t * (b[i] - a[i]));
        distance += d * d;
    }
    return std::sqrt(distance);
}

struct RoadSlot
{
    float from[3], to[3];
    float colour[4]; // alpha 0: the slot draws no road
};

class RoutePixels final : public PixelProgram
{
public:
    const RoadSlot* slots = nullptr;

    // Varyings: the pixel's cube offset from the cell's middle.
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        const float along[kSlots] = {varyings[0], varyings[2], varyings[1]};
        const uint32_t nearest = NearestSlot(along);
        const RoadSlot& slot = slots[nearest];
        if (!(slot.colour[3] > 0.0f) || DistanceToSegment(varyings, slot.from, slot.to) > kRoadBand)
            return false;
        std::memcpy(out, slot.colour, sizeof(float) * 4);
        return true;
    }
};

bool DrawStrategicRoutes(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    float viewProjection[4][4], revealed[4];
    const uint8_t* record = StrategicDrawRecord(program, entry, kRouteRecordBytes, viewProjection);
    if (!record)
        return false;
    int32_t piece[kSlots][4];
    std::memcpy(revealed, record + kRouteRevealedAt, sizeof(revealed));
    std::memcpy(piece, record + kRoutePieceAt, sizeof(piece));
    RoadSlot slots[kSlots] = {};
    for (uint32_t s = 0; s < kSlots; ++s)
    {
        const RoadLine* line = RoadOf(s, piece[s]);
        if (!line || !(revealed[s] > 0.0f))
            continue;
        SlotPoint(s, line->from, slots[s].from);
        SlotPoint(s, line->to, slots[s].to);
        float texel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        FindTexture(program, entry, s + 1).Sample(0.5f, 0.5f, texel);
        slots[s].colour[0] = texel[0];
        slots[s].colour[1] = texel[1];
        slots[s].colour[2] = texel[2];
        slots[s].colour[3] = 1.0f;
    }

    RoutePixels pixels;
    pixels.slots = slots;
    TriangleDrawer drawer(program, entry, targets, pixels, 3);
    DrawCellHexagons(entry, record, 1, drawer, viewProjection);
    return true;
}
// The clutter's record (b0): the cell's world matrix at 0, its slots' revealed weights at 128,
// out-of-sight flags at 144, the piece's side values at 160 and use flags at 176.
constexpr uint32_t kClutterRevealedAt = 128, kClutterHiddenAt = 144, kClutterSideAt = 160, kClutterUseAt = 176,
                   kClutterRecordBytes = 192;
// How near its edge a cliff is drawn, in the distance between the two slots' weights (the
// coast's band: a cliff on a shore stands over its bank); how far each side of its way a bridge
// reaches (beyond a road's band, which runs over it) and how far out from its edge's middle, as a
// share of the way to a plot's centre.
constexpr float kCliffBand = 0.2f, kBridgeHalfWidth = 0.16f, kBridgeReach = 0.35f;

// A side value's edge (its two slots and its far corner) and the slot whose side it is.
struct ClutterSide
{
    uint32_t owner, first, second, farCorner;
};
constexpr ClutterSide kClutterSides[6] = {{1, 1, 2, 3}, {1, 0, 1, 5}, {2, 0, 2, 1},
                                          {2, 1, 2, 3}, {0, 0, 1, 5}, {0, 0, 2, 1}};

struct ClutterSlot
{
    const ClutterSide* side = nullptr; // null: the slot draws nothing
    float colour[4] = {};
    float from[3] = {}, to[3] = {}; // a bridge's way across its edge
};

class ClutterPixels final : public PixelProgram
{
public:
    const ClutterSlot* slots = nullptr;
    bool bridge = false;

    // Varyings: the pixel's cube offset from the cell's middle.
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        const float along[kSlots] = {varyings[0], varyings[2], varyings[1]};
        const uint32_t nearest = NearestSlot(along);
        const ClutterSlot& slot = slots[nearest];
        if (!slot.side || !(slot.colour[3] > 0.0f))
            return false;
        if (bridge)
        {
            if (DistanceToSegment(varyings, slot.from, slot.to) > kBridgeHalfWidth)
                return false;
        }
        else
        {
            const uint32_t other = slot.side->first == nearest ? slot.side->second : slot.side->first;
            if (slot.side->owner != nearest || !(along[nearest] - along[other] < kCliffBand))
                return false;
        }
        std::memcpy(out, slot.colour, sizeof(float) * 4);
        out[3] = 1.0f;
        return true;
    }
};

bool DrawStrategicClutter(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    float viewProjection[4][4], revealed[kSlots], hidden[kSlots];
    const uint8_t* record = StrategicDrawRecord(program, entry, kClutterRecordBytes, viewProjection);
    if (!record)
        return false;
    int32_t side[kSlots], use[kSlots];
    std::memcpy(revealed, record + kClutterRevealedAt, sizeof(revealed));
    std::memcpy(hidden, record + kClutterHiddenAt, sizeof(hidden));
    std::memcpy(side, record + kClutterSideAt, sizeof(side));
    std::memcpy(use, record + kClutterUseAt, sizeof(use));
    float art[2][4] = {};
    for (uint32_t form = 0; form < 2; ++form)
        FindTexture(program, entry, form + 1).Sample(0.5f, 0.5f, art[form]);

    ClutterSlot slots[kSlots];
    bool bridge = true, any = false;
    for (uint32_t s = 0; s < kSlots; ++s)
    {
        if (use[s] != 1 || side[s] < 0 || side[s] >= 6)
            continue;
        const ClutterSide& named = kClutterSides[side[s]];
        bridge = bridge && named.owner == s;
        if ((named.first != s && named.second != s) || !(revealed[s] > 0.0f))
            continue;
        any = true;
        ClutterSlot& slot = slots[s];
        slot.side = &named;
        std::memcpy(slot.colour, art[hidden[s] >= 0.5f ? 1 : 0], sizeof(slot.colour));
        const float* far = kCorners[named.farCorner];
        const float* first = kCorners[kSlotCorner[named.first]];
        const float* second = kCorners[kSlotCorner[named.second]];
        for (int i = 0; i < 3; ++i)
        {
            const float middle = 0.5f * far[i];
            slot.from[i] = middle + kBridgeReach * (first[i] - middle);
            slot.to[i] = middle + kBridgeReach * (second[i] - middle);
        }
    }
    if (!any)
        return true;

    ClutterPixels pixels;
    pixels.slots = slots;
    pixels.bridge = bridge;
    TriangleDrawer drawer(program, entry, targets, pixels, 3);
    DrawCellHexagons(entry, record, 1, drawer, viewProjection);
    return true;
}
// The reference map's record (b0): the world rectangle at 0, the alpha at 16.
constexpr uint32_t kReferenceAlphaAt = 16, kReferenceRecordBytes = 32;

class ReferenceMapPixels final : public PixelProgram
{
public:
    TextureSource picture;
    float alpha = 0.0f;

    // Varyings: the picture's texture coordinates.
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        float texel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        picture.Sample(varyings[0], varyings[1], texel);
        std::memcpy(out, texel, sizeof texel);
        out[3] = texel[3] * alpha;
        return true;
    }
};

bool DrawStrategicReferenceMap(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                               const Targets& targets)
{
    float viewProjection[4][4], rect[4], alpha = 0.0f;
    const uint8_t* record = StrategicDrawRecord(program, entry, kReferenceRecordBytes, viewProjection);
    if (!record)
        return false;
    std::memcpy(rect, record, sizeof(rect));
    std::memcpy(&alpha, record + kReferenceAlphaAt, sizeof(alpha));
    // The rectangle's corners placed by the quad's 0..1 positions, flat on the map.
    const float place[4][4] = {{rect[2] - rect[0], 0.0f, 0.0f, 0.0f},
                               {0.0f, rect[3] - rect[1], 0.0f, 0.0f},
                               {0.0f, 0.0f, 0.0f, 0.0f},
                               {rect[0], rect[1], 0.0f, 1.0f}};

    VertexBytes vertices;
    vertices.Bind(entry);
    ReferenceMapPixels pixels;
    pixels.picture = FindTexture(program, entry, 0, 0);
    pixels.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    TriangleDrawer drawer(program, entry, targets, pixels, 2);
    ForEachInstanceTriangle(entry, reinterpret_cast<const uint8_t*>(place), 1, drawer,
                            [&](uint32_t, const float(&world)[4][4], uint64_t index, RasterVertex& out) {
                                uint8_t raw[16];
                                float position[4], uv[4], placed[4];
                                vertices.Copy(program.position, index, raw);
                                ReadElement(program.position.format, raw, position);
                                vertices.Copy(program.texcoord, index, raw);
                                ReadElement(program.texcoord.format, raw, uv);
                                position[2] = 0.0f;
                                Transform(world, position, placed);
                                Transform(viewProjection, placed, out.position);
                                out.varyings[0] = uv[0];
                                out.varyings[1] = uv[1];
                                return true;
                            });
    return true;
}
// The overlay's record (b0, 720 bytes): the cell's world matrix at 0, its weights from 128 (seven
// matrices), the slots' colours at 576 and second colours at 624, the revealed weights at 672.
constexpr uint32_t kOverlayWeightsAt = 128, kOverlayColoursAt = 576, kOverlayColours2At = 624, kOverlayRevealedAt = 672,
                   kOverlayRecordBytes = 720;
// How near its edge, in the distance between the two slots' weights: a grid line (each side), a
// fog or lens line, an owner border (its outer half in the first colour, its inner half in the
// second).
constexpr float kGridBand = 0.05f, kLineBand = 0.1f, kOwnerBand = 0.16f;

// Where a border-code bit stands in the weights: a matrix (or either of two) and its element.
struct WeightPlace
{
    uint8_t matrix[2];
    uint8_t row, column;
};
// Bits 0-2: the slot differs from both others; 3-5: the two slots but slot (bit - 3) agree
// and differ from it. The layer blocks' matrices, and the owner borders' (their elements move
// to the next matrix along a coast or a river).
constexpr WeightPlace kLayerPlaces[6] = {{{0, 0}, 0, 0}, {{1, 1}, 0, 1}, {{2, 2}, 0, 2},
                                         {{0, 0}, 1, 1}, {{1, 1}, 1, 2}, {{2, 2}, 1, 0}};
constexpr WeightPlace kOwnerPlaces[6] = {{{0, 1}, 0, 0}, {{2, 3}, 0, 1}, {{4, 4}, 0, 2},
                                         {{0, 1}, 1, 1}, {{2, 3}, 1, 2}, {{4, 4}, 1, 0}};

enum class OverlayForm : uint8_t
{
    Grid,
    OwnerBorder,
    Fill,
    Lines,
};

struct OverlayCell
{
    OverlayForm form = OverlayForm::Grid;
    bool revealed[kSlots] = {};
    bool bordered[kSlots][kSlots] = {}; // slot s's side of its edge to slot t
    float colour[kSlots][4] = {}, colour2[kSlots][4] = {};
};

class OverlayPixels final : public PixelProgram
{
public:
    const OverlayCell* cell = nullptr;

    // Varyings: the pixel's cube offset from the cell's middle.
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        const float along[kSlots] = {varyings[0], varyings[2], varyings[1]};
        const uint32_t nearest = NearestSlot(along);
        uint32_t next = nearest == 0 ? 1 : 0;
        for (uint32_t s = 0; s < kSlots; ++s)
            if (s != nearest && along[s] > along[next])
                next = s;
        if (!cell->revealed[nearest])
            return false;
        const float gap = along[nearest] - along[next];
        const float* colour = cell->colour[nearest];
        switch (cell->form)
        {
        case OverlayForm::Fill:
            break;
        case OverlayForm::Grid:
            if (!(gap < kGridBand))
                return false;
            break;
        case OverlayForm::Lines:
            if (!cell->bordered[nearest][next] || !(gap < kLineBand))
                return false;
            break;
        case OverlayForm::OwnerBorder:
            if (!cell->bordered[nearest][next] || !(gap < kOwnerBand))
                return false;
            if (!(gap < 0.5f * kOwnerBand))
                colour = cell->colour2[nearest];
            break;
        }
        if (!(colour[3] > 0.0f))
            return false;
        std::memcpy(out, colour, sizeof(float) * 4);
        return true;
    }
};

bool IsStrategicOverlay(uint8_t behaviour)
{
    return behaviour >= D3D12ShaderBlob::kStrategicOverlayGrid && behaviour <= D3D12ShaderBlob::kStrategicOverlayLines;
}

OverlayForm OverlayFormOf(uint8_t behaviour)
{
    switch (behaviour)
    {
    case D3D12ShaderBlob::kStrategicOverlayOwnerBorder:
        return OverlayForm::OwnerBorder;
    case D3D12ShaderBlob::kStrategicOverlayFill:
        return OverlayForm::Fill;
    case D3D12ShaderBlob::kStrategicOverlayLines:
        return OverlayForm::Lines;
    default:
        return OverlayForm::Grid;
    }
}

bool DrawStrategicOverlay(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    float viewProjection[4][4], revealed[kSlots], weights[7][4][4];
    const uint8_t* record = StrategicDrawRecord(program, entry, kOverlayRecordBytes, viewProjection);
    if (!record)
        return false;
    std::memcpy(revealed, record + kOverlayRevealedAt, sizeof(revealed));
    std::memcpy(weights, record + kOverlayWeightsAt, sizeof(weights));

    OverlayCell cell;
    cell.form = OverlayFormOf(program.behaviour);
    std::memcpy(cell.colour, record + kOverlayColoursAt, sizeof(cell.colour));
    std::memcpy(cell.colour2, record + kOverlayColours2At, sizeof(cell.colour2));
    const WeightPlace* places = cell.form == OverlayForm::OwnerBorder ? kOwnerPlaces : kLayerPlaces;
    bool bits[6] = {};
    for (uint32_t b = 0; b < 6; ++b)
        for (const uint8_t m : places[b].matrix)
            bits[b] = bits[b] || weights[m][places[b].row][places[b].column] != 0.0f;
    for (uint32_t s = 0; s < kSlots; ++s)
    {
        cell.revealed[s] = revealed[s] > 0.0f;
        // A border runs on s's side of its edge to t where s stands alone, or where s and the
        // third slot agree against t.
        for (uint32_t t = 0; t < kSlots; ++t)
            cell.bordered[s][t] = t != s && (bits[s] || bits[3 + t]);
    }

    OverlayPixels pixels;
    pixels.cell = &cell;
    TriangleDrawer drawer(program, entry, targets, pixels, 3);
    DrawCellHexagons(entry, record, 1, drawer, viewProjection);
    return true;
}
} // namespace

bool IsStrategicBehaviour(uint8_t behaviour)
{
    return behaviour == D3D12ShaderBlob::kStrategicTerrain || behaviour == D3D12ShaderBlob::kStrategicWater ||
           behaviour == D3D12ShaderBlob::kStrategicSprites || behaviour == D3D12ShaderBlob::kStrategicRoutes ||
           behaviour == D3D12ShaderBlob::kStrategicClutter || behaviour == D3D12ShaderBlob::kStrategicReferenceMap ||
           IsStrategicOverlay(behaviour);
}

bool DrawStrategic(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (IsStrategicOverlay(program.behaviour))
        return DrawStrategicOverlay(program, entry, targets);
    if (program.behaviour == D3D12ShaderBlob::kStrategicClutter)
        return DrawStrategicClutter(program, entry, targets);
    if (program.behaviour == D3D12ShaderBlob::kStrategicReferenceMap)
        return DrawStrategicReferenceMap(program, entry, targets);
    if (program.behaviour == D3D12ShaderBlob::kStrategicSprites)
        return DrawStrategicSprites(program, entry, targets);
    if (program.behaviour == D3D12ShaderBlob::kStrategicRoutes)
        return DrawStrategicRoutes(program, entry, targets);
    return program.behaviour == D3D12ShaderBlob::kStrategicWater ? DrawStrategicWater(program, entry, targets)
                                                                 : DrawStrategicTerrain(program, entry, targets);
}

bool DrawStrategicTerrain(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (entry.kind != D3D12Test::DrawLogEntry::DrawIndexed || entry.topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
        return false;
    const uint32_t count = std::min<uint32_t>(entry.count / kIndicesPerHexagon, kMaxHexagons);
    const uint8_t* view = ConstantBytes(program, entry, kViewBlockRegister, kMatrixBytes);
    const uint8_t* record = ConstantBytes(program, entry, kRecordRegister, kSlicesAt + 16 * count);
    if (!view || !record || count == 0)
        return false;
    float viewProjection[4][4], cubeToWorld[4][4];
    std::memcpy(viewProjection, view, sizeof(viewProjection));
    std::memcpy(cubeToWorld, record + kMatrixBytes, sizeof(cubeToWorld));

    std::vector<Hexagon> hexagons(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        Hexagon& hexagon = hexagons[k];
        std::memcpy(hexagon.centre, record + kCentresAt + 16 * k, sizeof(hexagon.centre));
        float weights[4];
        uint32_t slices[4];
        std::memcpy(weights, record + kWeightsAt + 16 * k, sizeof(weights));
        std::memcpy(slices, record + kSlicesAt + 16 * k, sizeof(slices));
        for (uint32_t s = 0; s < kSlots; ++s)
        {
            std::array<float, 4>& colour = hexagon.colour[s];
            colour = {0.0f, 0.0f, 0.0f, 0.0f};
            const float weight = std::isfinite(weights[s]) ? std::clamp(weights[s], 0.0f, 1.0f) : 0.0f;
            if (weight <= 0.0f)
                continue;
            const TextureSource texture = FindTexture(program, entry, s + 1, slices[s + 1]);
            float texel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            texture.Sample(0.5f, 0.5f, texel);
            colour = {texel[0] * weight, texel[1] * weight, texel[2] * weight, 1.0f};
        }
    }

    uint64_t indexBytes = 0;
    const uint8_t* indices = BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes);
    StrategicPixels pixels;
    pixels.hexagons = &hexagons;
    TriangleDrawer drawer(program, entry, targets, pixels, 4);
    ForEachTriangle(entry, [&](const UINT* at) {
        RasterVertex v[3];
        for (int c = 0; c < 3; ++c)
        {
            const uint64_t index = VertexIndex(entry, indices, indexBytes, at[c]);
            const uint64_t hexagon = index / 6;
            if (hexagon >= count)
                return;
            const float* corner = kCorners[index % 6];
            const float* centre = hexagons[hexagon].centre;
            const float cube[3] = {centre[0] + corner[0], centre[1] + corner[1], centre[2] + corner[2]};
            v[c] = PlacedCorner(cubeToWorld, viewProjection, cube, corner, hexagon);
        }
        drawer.Draw(v[0], v[1], v[2]);
    });
    return true;
}
} // namespace D3D12Internal
