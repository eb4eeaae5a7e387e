/*
 * Turns the fog look's sprite lists into placed quads and draws the ones in view. FOWSprites_Place
 * makes the instances, FOWSpriteField::Build sorts them into a 32 x 32 grid of cells, and Draw
 * calls Select to cull that sorted list. The order number ties the stages together: it names one
 * entry of one list, sorts the sprites and splits the draws. Instances hold bare pointers into the
 * FOWSystem lists, so those lists have to stay unchanged while a field built from them is in use.
 * Create has to succeed before Draw has indices to draw with.
 */
#include "Graphics/WorldView/FogOfWar/FOWSpriteField.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float kDecorationZ = 5.0f;
constexpr float kWaveZ = 0.1f;
constexpr uint16_t kSpriteProgram = 11;
constexpr uint16_t kSpriteSetTag = 11;

struct ScatterKind
{
    const std::vector<FOWSpriteEntry>* list;
    // Fraction of half a grid cell by which a point may move toward x0 and y0; 0 keeps it at the
    // cell's centre.
    float jitter;
    uint8_t waterBit; // 0: any plot
    float z;
    uint32_t orderBase;
};

// Converts a world point to the plot under it and tests one state bit; a missing map or a point
// off the map counts as dry.
bool OnWater(const FOWPlacementMap& m, float x, float y, uint8_t bit)
{
    if (!m.map || !m.map->GetStates())
        return false;
    const ZhqVector2 hex = ZhqMatrixRow::TransformCoord2(ZhqVector2{x, y}, m.worldToHex);
    // The negated comparisons also catch NaN, so nothing unfit for an int reaches the casts below.
    if (!(std::fabs(hex.x) < 1.0e7f) || !(std::fabs(hex.y) < 1.0e7f))
        return false;
    ZhqVector4 cube = {hex.x, hex.y, -hex.x - hex.y, 1.0f};
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    const int32_t r = static_cast<int32_t>(cube.y);
    // Rows are staggered, so the column gains half the row, rounded down: cube x = -1 in row 3
    // gives column 0.
    int32_t column = static_cast<int32_t>(cube.x) + (r >> 1);
    const int32_t width = m.map->GetWidth();
    if (m.wraps && width > 0)
        column = ((column % width) + width) % width;
    if (!m.map->Contains(column, r))
        return false;
    return (m.map->GetStates()[static_cast<size_t>(column) + static_cast<size_t>(r) * width] & bit) != 0;
}

// Spreads one list over the map on a jittered grid. The summed weights are the wanted sprites per
// plot, and a weighted random pick then gives a grid point its sprite. Points on the wrong plots
// or over the map's edge are dropped, not moved.
void Scatter(const ScatterKind& kind, const FOWPlacementMap& m, Math::TinyMT& random, uint32_t capacity,
             std::vector<FOWSpriteInstance>& out)
{
    const std::vector<FOWSpriteEntry>& list = *kind.list;
    // The cap matches the cumulative array below and the 256 orders set aside per list.
    const size_t entries = std::min<size_t>(list.size(), 256);
    float total = 0.0f;
    for (size_t i = 0; i < entries; ++i)
        total += list[i].weight;
    if (!(total > 0.0f) || !std::isfinite(total))
        return;
    const uint32_t left = capacity > out.size() ? capacity - static_cast<uint32_t>(out.size()) : 0;
    if (left == 0)
        return;
    // Scaling both sides by the root makes the point count follow the total: 80 x 50 plots with a
    // total of 0.25 give 40 x 25 = 1000 points.
    const float root = std::sqrt(total);
    int64_t cols = static_cast<int64_t>(std::floor(static_cast<float>(m.width) * root));
    int64_t rows = static_cast<int64_t>(std::floor(static_cast<float>(m.height) * root));
    // Water lists may lose many points to land, so their grid ignores the space left and the final
    // copy does the limiting.
    const uint32_t gridCapacity = kind.waterBit == 0 ? left : kFOWMaxSpriteInstances;
    // A grid that is too large becomes a square just under the limit: 16384 gives 127 x 127 =
    // 16129 points.
    if (static_cast<int64_t>(gridCapacity) < rows * cols)
        rows = cols =
            std::max<int64_t>(static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(gridCapacity)))) - 1, 0);
    if (rows <= 0 || cols <= 0)
        return;
    const float x0 = m.rect[0], y0 = m.rect[1], x1 = m.rect[2], y1 = m.rect[3];
    std::vector<FOWSpriteInstance> grid;
    grid.reserve(static_cast<size_t>(rows * cols));
    for (int64_t j = 0; j < cols; ++j)
        for (int64_t k = 0; k < rows; ++k)
        {
            // The numbers are drawn in a fixed sequence, two for a point here and one per point in
            // the pick loop, so changing the loops' order or skipping a draw changes the layout a
            // seed gives.
            const float rx = random.NextFloat();
            const float ry = random.NextFloat();
            const float tx = (0.5f - rx * kind.jitter * 0.5f + static_cast<float>(j)) / static_cast<float>(cols);
            const float ty = (0.5f - ry * kind.jitter * 0.5f + static_cast<float>(k)) / static_cast<float>(rows);
            FOWSpriteInstance instance;
            instance.x = (1.0f - tx) * x0 + tx * x1;
            instance.y = (1.0f - ty) * y0 + ty * y1;
            grid.push_back(instance);
        }
    float cumulative[256];
    float running = 0.0f;
    // Weights 1 and 3 become 0.25 and 1, so a random 0.6 picks the second entry.
    for (size_t i = 0; i < entries; ++i)
        cumulative[i] = (running += list[i].weight) / total;
    std::vector<FOWSpriteInstance> kept;
    for (FOWSpriteInstance& instance : grid)
    {
        const float x = random.NextFloat();
        // Rounding can leave the last sum a little below 1; a number above it falls to the last
        // entry.
        size_t pick = entries - 1;
        for (size_t i = 0; i < entries; ++i)
            if (cumulative[i] >= x)
            {
                pick = i;
                break;
            }
        const FOWSpriteEntry& sprite = list[pick];
        instance.sprite = &sprite;
        instance.order = kind.orderBase + static_cast<uint32_t>(pick);
        instance.a[0] = sprite.width * 0.5f;
        instance.b[1] = sprite.height * 0.5f;
        instance.z = kind.z;
        if (kind.waterBit != 0)
        {
            const float ax = instance.a[0], by = instance.b[1];
            const float corners[5][2] = {{instance.x - ax, instance.y - by},
                                         {instance.x - ax, instance.y + by},
                                         {instance.x + ax, instance.y + by},
                                         {instance.x + ax, instance.y - by},
                                         {instance.x, instance.y}};
            bool wet = true;
            for (const auto& c : corners)
                wet = wet && OnWater(m, c[0], c[1], kind.waterBit);
            if (!wet)
                continue;
        }
        const float ex = std::fabs(instance.a[0]) + std::fabs(instance.b[0]);
        const float ey = std::fabs(instance.a[1]) + std::fabs(instance.b[1]);
        if (x0 <= instance.x - ex && instance.x + ex <= x1 && y0 <= instance.y - ey && instance.y + ey <= y1)
            kept.push_back(instance);
    }
    // The grid was walked column by column, so when space runs out it is the sprites at the high x
    // end that are missing.
    const size_t copy = std::min<size_t>(left, kept.size());
    out.insert(out.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(copy));
}

// Looks a border up by the hash of its name; with duplicates the first wins, and order is left
// alone when nothing matches.
const FOWSpriteEntry* FindBorder(const std::vector<FOWSpriteEntry>& list, const char* name, uint32_t& order,
                                 uint32_t base)
{
    const uint32_t hash = Platform::HashString(name);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].nameHash == hash)
        {
            order = base + static_cast<uint32_t>(i);
            return &list[i];
        }
    return nullptr;
}

void Add(std::vector<FOWSpriteInstance>& out, const FOWSpriteEntry* sprite, uint32_t order, float x, float y, float ax,
         float ay, float bx, float by)
{
    if (out.size() >= kFOWMaxSpriteInstances)
        return;
    FOWSpriteInstance instance;
    instance.x = x;
    instance.y = y;
    instance.a[0] = ax;
    instance.a[1] = ay;
    instance.b[0] = bx;
    instance.b[1] = by;
    instance.z = kDecorationZ;
    instance.sprite = sprite;
    instance.order = order;
    out.push_back(instance);
}

// Frames the map with sprites lying just outside its rectangle. The signs of the half-extents turn
// the same art for the four sides so that b, and with it the v = 0 edge, points away from the map.
void PlaceBorders(const FOWSystem& look, const FOWPlacementMap& m, uint32_t base, std::vector<FOWSpriteInstance>& out)
{
    const float x0 = m.rect[0], y0 = m.rect[1], y1 = m.rect[3];
    // A wrapping map has no left or right side, and its strips span the plots' full width instead
    // of the rectangle's.
    const float x1 = m.wraps ? x0 + static_cast<float>(m.width) * m.hexWidth : m.rect[2];
    const bool sides = !m.wraps;
    uint32_t edgeOrder = 0, leftOrder = 0, rightOrder = 0;
    const FOWSpriteEntry* edge = FindBorder(look.mapBorders, "EdgeSprite", edgeOrder, base);
    const FOWSpriteEntry* cornerL = FindBorder(look.mapBorders, "CornerCL", leftOrder, base);
    const FOWSpriteEntry* cornerR = FindBorder(look.mapBorders, "CornerCR", rightOrder, base);
    if (edge && edge->width > 0.0f)
    {
        const float w = edge->width, h = edge->height;
        // A whole number of sprites has to fill the side, so they are stretched to fit: 1000 units
        // with a width of 300 give 3 sprites of 333.3 each. A side under half a width gets none.
        const int64_t n = std::llround((x1 - x0) / w);
        const float d = n > 0 ? (x1 - x0) / static_cast<float>(n) : 0.0f;
        for (int64_t i = 0; i < n && out.size() < kFOWMaxSpriteInstances; ++i)
            Add(out, edge, edgeOrder, x0 + (static_cast<float>(i) + 0.5f) * d, y1 + h / 2, d / 2, 0, 0, h / 2);
        for (int64_t i = 0; i < n && out.size() < kFOWMaxSpriteInstances; ++i)
            Add(out, edge, edgeOrder, x0 + (static_cast<float>(i) + 0.5f) * d, y0 - h / 2, -d / 2, 0, 0, -h / 2);
    }
    if (cornerL && sides)
    {
        const float w = cornerL->width, h = cornerL->height;
        Add(out, cornerL, leftOrder, x0 - w / 2, y1 + h / 2, w / 2, 0, 0, h / 2);
        Add(out, cornerL, leftOrder, x1 + w / 2, y0 - h / 2, -w / 2, 0, 0, -h / 2);
    }
    if (cornerR && sides)
    {
        const float w = cornerR->width, h = cornerR->height;
        Add(out, cornerR, rightOrder, x1 + w / 2, y1 + h / 2, w / 2, 0, 0, h / 2);
        Add(out, cornerR, rightOrder, x0 - w / 2, y0 - h / 2, -w / 2, 0, 0, -h / 2);
    }
    if (edge && sides && edge->width > 0.0f)
    {
        const float w = edge->width, h = edge->height;
        const int64_t n = std::llround((y1 - y0) / w);
        const float e = n > 0 ? (y1 - y0) / static_cast<float>(n) : 0.0f;
        for (int64_t j = 0; j < n && out.size() < kFOWMaxSpriteInstances; ++j)
            Add(out, edge, edgeOrder, x1 + h / 2, y0 + (static_cast<float>(j) + 0.5f) * e, 0, -e / 2, h / 2, 0);
        for (int64_t j = 0; j < n && out.size() < kFOWMaxSpriteInstances; ++j)
            Add(out, edge, edgeOrder, x0 - h / 2, y0 + (static_cast<float>(j) + 0.5f) * e, 0, e / 2, -h / 2, 0);
    }
}

// Gives the cell index, 0 to 31, of a coordinate: 500 between 0 and 1000 gives 16. Values outside
// the range, as the borders' are, go to the nearest end cell, and a value equal to high goes to
// 31.
int32_t CellOf(float value, float low, float high)
{
    const float t = (value - low) * 32.0f / (high - low);
    if (!(t > 0.0f))
        return 0;
    return std::min(static_cast<int32_t>(t), 31);
}
} // namespace

std::vector<FOWSpriteInstance> FOWSprites_Place(const FOWSystem& look, const FOWPlacementMap& m, uint32_t seed)
{
    // One generator serves the three scatters in turn, so a change to the decorations also shifts
    // the waves of the same seed.
    Math::TinyMT random(seed);
    std::vector<FOWSpriteInstance> out;
    out.reserve(kFOWMaxSpriteInstances);
    // Orders: decorations, borders, shallow, ocean (256 a list at most).
    PlaceBorders(look, m, 256, out);
    // A pass fills only what the ones before it left. The order bases also set the drawing order,
    // since Select sorts by them: decorations are drawn before borders, then shallow waves, then
    // ocean waves.
    Scatter({&look.fullFogDecorations, look.fullFogDecoJitter, 0, kDecorationZ, 0}, m, random, kFOWMaxSpriteInstances,
            out);
    Scatter({&look.shallowWaves, look.shallowWaveJitter, PlotVisibilityMap::kShallowWater, kWaveZ, 512}, m, random,
            kFOWMaxSpriteInstances, out);
    Scatter({&look.oceanWaves, look.oceanWaveJitter, PlotVisibilityMap::kDeepWater, kWaveZ, 768}, m, random,
            kFOWMaxSpriteInstances, out);
    if (out.size() >= kFOWMaxSpriteInstances)
        Platform::LogLinePrintf(u"Renderer.log",
                                "Fog of war: the map's sprites fill all %u places; the rest are left out\r\n",
                                kFOWMaxSpriteInstances);
    return out;
}

// Vertex numbers have to fit 16 bits, so count may be at most 16384; the 2048 quads Create asks
// for end at vertex 8191.
std::vector<uint16_t> FOWSprites_QuadIndices(uint32_t count)
{
    std::vector<uint16_t> indices;
    indices.reserve(count * 6);
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint16_t b = static_cast<uint16_t>(4 * k);
        indices.insert(indices.end(),
                       {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)});
    }
    return indices;
}

bool FOWSpriteField::Create()
{
    Release();
    const std::vector<uint16_t> indices = FOWSprites_QuadIndices(kFOWMaxDrawnSprites);
    m_QuadIndices =
        Graphics::Renderer::CreateIndexBuffer(0, 0, static_cast<uint32_t>(indices.size()), indices.data(), 0, 0);
    m_Program.Create(kSpriteSetTag, kSpriteProgram);
    m_CompassHash = Platform::HashString("FOW_Deco_Compass");
    return m_QuadIndices != 0;
}

void FOWSpriteField::Release()
{
    if (m_QuadIndices != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_QuadIndices);
    m_Program.Release();
    m_QuadIndices = 0;
    m_Instances.clear();
    m_CompassPositions.clear();
    m_CompassExtents.clear();
}

void FOWSpriteField::Build(const float rect[4], std::vector<FOWSpriteInstance> instances)
{
    // The compass roses are found by this hash, so Build works it out when Create has not.
    if (m_CompassHash == 0)
        m_CompassHash = Platform::HashString("FOW_Deco_Compass");
    struct Keyed
    {
        int32_t cx, cy;
        FOWSpriteInstance instance;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(instances.size());
    for (const FOWSpriteInstance& i : instances)
        keyed.push_back({CellOf(i.x, rect[0], rect[2]), CellOf(i.y, rect[1], rect[3]), i});
    // Cells need their sprites side by side, so row and column lead the sort; order comes last to
    // group equal sprites, and the stable sort keeps placement order among those.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& l, const Keyed& r) {
        if (l.cy != r.cy)
            return l.cy < r.cy;
        if (l.cx != r.cx)
            return l.cx < r.cx;
        return l.instance.order < r.instance.order;
    });
    m_Instances.clear();
    m_CompassPositions.clear();
    m_CompassExtents.clear();
    for (FOWSpriteCell& cell : m_Cells)
        cell = {{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}, 0, 0};
    int32_t previous = -1;
    for (const Keyed& k : keyed)
    {
        const uint32_t index = static_cast<uint32_t>(m_Instances.size());
        m_Instances.push_back(k.instance);
        const int32_t cell = k.cx + 32 * k.cy;
        FOWSpriteCell& c = m_Cells[static_cast<size_t>(cell)];
        // Sorting leaves one run per cell, so a change of cell number marks where its run begins.
        if (cell != previous)
            c.first = index;
        previous = cell;
        // Select measures sprites with the same radius, so a cell it turns down holds no sprite it
        // would have taken.
        const float r = k.instance.sprite ? k.instance.sprite->radius : 0.0f;
        c.box[0] = std::min(c.box[0], k.instance.x - r);
        c.box[1] = std::min(c.box[1], k.instance.y - r);
        c.box[2] = std::max(c.box[2], k.instance.x + r);
        c.box[3] = std::max(c.box[3], k.instance.y + r);
        ++c.count;
        // Matches the texture's name, not the sprite's. The two vectors share their index.
        if (k.instance.sprite && k.instance.sprite->textureNameHash == m_CompassHash)
        {
            m_CompassPositions.push_back({k.instance.x, k.instance.y});
            m_CompassExtents.push_back({k.instance.a[0], k.instance.a[1]});
        }
    }
}

bool FOWSprites_PassesFog(const FOWSpriteInstance& instance, const PlotVisibilityMap& visibility)
{
    if (!instance.sprite)
        return false;
    const uint8_t wanted = instance.sprite->kind == FOWSpriteKind::FullFogDeco ? 0 : 1;
    // Half the size rounded up to whole 32-unit steps: width 100 gives 64 and samples at -64, -32,
    // 0 and 32 from the centre. Even the smallest sprite gets one sample.
    const float hx = (std::floor(instance.sprite->width / 32.0f) + 1.0f) * 16.0f;
    const float hy = (std::floor(instance.sprite->height / 32.0f) + 1.0f) * 16.0f;
    for (float y = instance.y - hy; y < instance.y + hy; y += 32.0f)
        for (float x = instance.x - hx; x < instance.x + hx; x += 32.0f)
            if (visibility.GetVisibilityAt(x, y) == wanted)
                return true;
    return false;
}

std::vector<std::pair<uint32_t, uint32_t>> FOWSpriteField::Select(const float view[4], const float (*offsets)[2],
                                                                  uint32_t copies,
                                                                  const PlotVisibilityMap* visibility) const
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t copy = 0; copy < copies; ++copy)
    {
        const float ox = offsets[copy][0], oy = offsets[copy][1];
        for (const FOWSpriteCell& cell : m_Cells)
        {
            if (cell.count == 0 || !(cell.box[0] + ox < view[2] && cell.box[2] + ox > view[0] &&
                                     cell.box[1] + oy < view[3] && cell.box[3] + oy > view[1]))
                continue;
            // The limit matches the quads in the index buffer. Once it is reached, later cells and
            // copies add nothing.
            for (uint32_t i = cell.first; i < cell.first + cell.count && pairs.size() < kFOWMaxDrawnSprites; ++i)
            {
                const FOWSpriteInstance& s = m_Instances[i];
                const float r = s.sprite ? s.sprite->radius : 0.0f;
                const float x = s.x + ox, y = s.y + oy;
                if (!(x + r > view[0] && x - r < view[2] && y + r > view[1] && y - r < view[3]))
                    continue;
                // Borders skip the fog test; the others are tested at their own place on the map,
                // without the copy's offset.
                if (visibility && s.sprite && s.sprite->kind != FOWSpriteKind::MapBorder &&
                    !FOWSprites_PassesFog(s, *visibility))
                    continue;
                pairs.emplace_back(i, copy);
            }
        }
    }
    // Draw needs equal orders next to each other to put them in one call.
    std::stable_sort(pairs.begin(), pairs.end(), [this](const auto& l, const auto& r) {
        return m_Instances[l.first].order < m_Instances[r.first].order;
    });
    return pairs;
}

uint32_t FOWSpriteField::Draw(Graphics::CommandStream& stream, const float view[4], const float (*offsets)[2],
                              uint32_t copies, const PlotVisibilityMap* visibility, int32_t variantOverride,
                              uint16_t texture1, uint16_t texture2, uint32_t vertexBuffer, uint16_t instance) const
{
    const auto pairs = Select(view, offsets, copies, visibility);
    if (pairs.empty() || vertexBuffer == 0)
        return 0;
    // The buffer needs 80 bytes a quad, four vertices of five floats, so the 2048 at most take
    // 163840 bytes.
    float* v = reinterpret_cast<float*>(Graphics::Renderer::MapVertexBuffer(vertexBuffer));
    if (!v)
        return 0;
    for (const auto& [index, copy] : pairs)
    {
        const FOWSpriteInstance& s = m_Instances[index];
        const float X = s.x + offsets[copy][0], Y = s.y + offsets[copy][1];
        // The corners must keep this order, which FOWSprites_QuadIndices counts on; adding b gives
        // the v = 0 edge.
        const float quad[4][5] = {{X - s.a[0] + s.b[0], Y - s.a[1] + s.b[1], s.z, 0.0f, 0.0f},
                                  {X + s.a[0] + s.b[0], Y + s.a[1] + s.b[1], s.z, 1.0f, 0.0f},
                                  {X - s.a[0] - s.b[0], Y - s.a[1] - s.b[1], s.z, 0.0f, 1.0f},
                                  {X + s.a[0] - s.b[0], Y + s.a[1] - s.b[1], s.z, 1.0f, 1.0f}};
        std::memcpy(v, quad, sizeof quad);
        v += 20;
    }
    uint32_t draws = 0;
    // One draw covers a run of equal orders. Orders 3, 3, 7 give 4 triangles from index 0, then 2
    // triangles from index 12.
    for (size_t f = 0; f < pairs.size();)
    {
        const FOWSpriteInstance& first = m_Instances[pairs[f].first];
        size_t m = 1;
        while (f + m < pairs.size() && m_Instances[pairs[f + m].first].order == first.order)
            ++m;
        Graphics::DrawState state = {};
        state.shaderPackage = kSpriteProgram;
        state.primitiveCount = static_cast<uint32_t>(2 * m);
        state.firstIndex = static_cast<uint32_t>(6 * f);
        state.indexBuffer = m_QuadIndices;
        state.vertexBuffer = vertexBuffer;
        state.textureCount = 3;
        // An order stands for one list entry, so the first sprite's texture and kind hold for the
        // whole run; handle 0 shows the default.
        state.textures[0] = first.sprite ? first.sprite->texture : FOWSystem::kDefaultTexture;
        if (state.textures[0] == 0)
            state.textures[0] = FOWSystem::kDefaultTexture;
        state.textures[1] = texture1;
        state.textures[2] = texture2;
        const uint32_t record = stream.AddStateRecord(state);
        const uint16_t variant = static_cast<uint16_t>(
            variantOverride >= 0
                ? variantOverride
                : static_cast<int32_t>(first.sprite ? first.sprite->kind : FOWSpriteKind::FullFogDeco));
        if (record != 0)
        {
            stream.Draw(record, instance ? instance : m_Program.instance, variant);
            ++draws;
        }
        f += m;
    }
    return draws;
}
