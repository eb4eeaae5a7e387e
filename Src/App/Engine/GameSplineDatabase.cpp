/*
 * Stores spline points for hex plot edges and the joints between them, and computes straight ones
 * from the plot corners where nothing was stored. Initialize makes a grid of empty cells; the Add
 * methods take a plot's entry from a free list fed by blocks, and Clear releases the blocks whole.
 * Reads wrap the plot, find its entry and shift the points back to the column the caller asked
 * for. Edges are directed codes, stepped through the tables below, which AppendHexOutline also
 * walks to trace outlines from corners alone.
 */
#include "App/Engine/GameSplineDatabase.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Engine
{
// One plot's data. A mask bit says that the slot of the same index holds points, so a zeroed entry
// is an empty one. The joints' first index is the group from NormaliseJoint.
struct GameSplineDatabase::Entry
{
    uint8_t segmentMask;
    uint8_t jointMask[2];
    SplinePoint segments[6][kSegmentPoints];
    SplinePoint joints[2][6][kJointPoints];
    // Links free entries only; TakeEntry sets it to null.
    Entry* nextFree;
};

namespace
{
// Plot steps across edges 0 to 5. Each sums to zero, and entries i and i + 3 are opposite.
constexpr int32_t kDirection[6][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}, {0, -1, 1}, {1, 0, -1}, {-1, 1, 0}};
// The same directed edge named from the plot on its other side: code 0 here is code 9 there, and 9
// leads back to 0.
constexpr uint8_t kFlip[12] = {9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2};
// The following edge around the same plot. Codes 0 to 5 cycle as 0, 4, 2, 3, 1, 5 and codes 6 to
// 11 the other way round, so a step never mixes the halves.
constexpr uint8_t kNext[12] = {4, 5, 3, 1, 2, 0, 11, 9, 10, 8, 6, 7};
// The corner where each code starts; its end is kCorner[kNext[code]]. Code 0 runs from corner 2 to
// 1, and code 6 is the same edge from 1 to 2.
constexpr uint8_t kCorner[12] = {2, 4, 0, 5, 1, 3, 1, 3, 5, 4, 0, 2};
constexpr float kCornerOffset[6][2] = {
    {2.0f / 3.0f, -1.0f / 3.0f}, {1.0f / 3.0f, 1.0f / 3.0f},   {-1.0f / 3.0f, 2.0f / 3.0f},
    {-2.0f / 3.0f, 1.0f / 3.0f}, {-1.0f / 3.0f, -1.0f / 3.0f}, {1.0f / 3.0f, -2.0f / 3.0f},
};

// Plot coordinates come from the gameplay library and saved games: sums wrap (C++20 integer
// conversion is modular) rather than overflow.
int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<int64_t>(a) + b);
}

int32_t NegSum(int32_t a, int32_t b)
{
    return static_cast<int32_t>(-(static_cast<int64_t>(a) + b));
}

// Moves the edge to the neighbour across edge code % 6 and takes the flipped code there.
void CrossEdge(HexEdgeCode& e)
{
    const int32_t* d = kDirection[e.code % 6];
    e.x = Add(e.x, d[0]);
    e.y = Add(e.y, d[1]);
    e.z = Add(e.z, d[2]);
    e.code = kFlip[e.code];
}

// Brings the code into 0 to 11, the range of the twelve-entry tables: 14 becomes 2.
HexEdgeCode Normalised(const HexEdgeCode& e)
{
    HexEdgeCode r = e;
    r.code = static_cast<uint8_t>(e.code % 12);
    return r;
}

// A plot's map column. The shift rounds down for negative rows too: y = 3 adds 1 and y = -1
// subtracts 1.
int64_t Column(int32_t x, int32_t y)
{
    return static_cast<int64_t>(x) + (y >> 1);
}

SplinePoint Lerp(const SplinePoint& a, float wa, const SplinePoint& b, float wb)
{
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y};
}
} // namespace

GameSplineDatabase::~GameSplineDatabase()
{
    Clear();
}

bool GameSplineDatabase::Initialize(const ZhqMatrixRow& transform, int32_t width, int32_t height, bool wrap,
                                    uint32_t blockBytes)
{
    // A zero or negative size would leave the column wrap without an end.
    if (m_bInitialized || width <= 0 || height <= 0)
        return false;
    // Sizes come from saved games: far beyond any map is refused rather than allocated.
    if (static_cast<int64_t>(width) * height > kMaxPlots)
        return false;
    const size_t cellCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The () makes every cell null, which stands for a plot without data.
    Entry** cells = new (std::nothrow) Entry*[cellCount]();
    if (!cells)
        return false;
    m_ppCells = cells;
    m_Transform = transform;
    m_pFreeList = nullptr;
    // At least one entry per block even if blockBytes is smaller than an Entry, because
    // AllocateBlock links the last entry without testing for none.
    m_uEntriesPerBlock = std::clamp<uint32_t>(blockBytes / static_cast<uint32_t>(sizeof(Entry)), 1u, 65535u);
    m_iWidth = width;
    m_iHeight = height;
    m_bWrap = wrap;
    m_bInitialized = true;
    return true;
}

void GameSplineDatabase::Clear()
{
    // The cells and the free list point into these blocks, so all are dropped together; Initialize
    // can then run again.
    for (Entry* block : m_Blocks)
        ::operator delete (block, std::align_val_t{16});
    m_Blocks.clear();
    m_Blocks.shrink_to_fit();
    delete[] m_ppCells;
    m_ppCells = nullptr;
    m_pFreeList = nullptr;
    m_iWidth = 0;
    m_iHeight = 0;
    m_bWrap = false;
    m_bInitialized = false;
}

// Wraps the column only, never the row. At width 10, x = -2 and y = 3 give column -1, which
// becomes 9, so x is 8 and z is -11. Adding the width before the second % turns a negative
// remainder positive.
HexPlot GameSplineDatabase::WrapPlot(int32_t x, int32_t y) const
{
    HexPlot p{x, y, NegSum(x, y)};
    if (m_bWrap && m_iWidth > 0)
    {
        const int64_t width = m_iWidth;
        const int64_t col = ((Column(x, y) % width) + width) % width;
        p.x = static_cast<int32_t>(col - (y >> 1));
        p.z = NegSum(p.x, y);
    }
    return p;
}

// Tests the column rather than x: in row 4, column 0 is x = -2.
bool GameSplineDatabase::IsOnMap(const HexPlot& plot) const
{
    const int64_t col = Column(plot.x, plot.y);
    return col >= 0 && col < m_iWidth && plot.y >= 0 && plot.y < m_iHeight;
}

GameSplineDatabase::Entry* GameSplineDatabase::FindEntry(const HexPlot& wrapped) const
{
    if (!m_bInitialized || !IsOnMap(wrapped))
        return nullptr;
    return m_ppCells[Column(wrapped.x, wrapped.y) + static_cast<int64_t>(wrapped.y) * m_iWidth];
}

bool GameSplineDatabase::AllocateBlock()
{
    const size_t bytes = static_cast<size_t>(m_uEntriesPerBlock) * sizeof(Entry);
    Entry* block = static_cast<Entry*>(::operator new (bytes, std::align_val_t{16}, std::nothrow));
    if (!block)
        return false;
    // Zeroed masks mark the entries as empty; TakeEntry hands them out without clearing them.
    std::memset(static_cast<void*>(block), 0, bytes);
    // Chained in address order, the first entry at the head.
    for (uint32_t i = 0; i + 1 < m_uEntriesPerBlock; ++i)
        block[i].nextFree = &block[i + 1];
    block[m_uEntriesPerBlock - 1].nextFree = m_pFreeList;
    m_pFreeList = block;
    m_Blocks.push_back(block);
    return true;
}

// Returns the plot's entry, making it on first use; null when the plot is off the map or memory
// runs out. Expects a wrapped plot, as FindEntry does.
GameSplineDatabase::Entry* GameSplineDatabase::TakeEntry(const HexPlot& wrapped)
{
    if (!m_bInitialized || !IsOnMap(wrapped))
        return nullptr;
    // A reference, so that the assignment below fills the grid cell itself.
    Entry*& cell = m_ppCells[Column(wrapped.x, wrapped.y) + static_cast<int64_t>(wrapped.y) * m_iWidth];
    if (cell)
        return cell;
    if (!m_pFreeList && !AllocateBlock())
        return nullptr;
    Entry* entry = m_pFreeList;
    m_pFreeList = entry->nextFree;
    entry->nextFree = nullptr;
    cell = entry;
    return entry;
}

// A row vector times the matrix, keeping x and y. The translation in row 3 cancels out where two
// results are subtracted to get a shift.
SplinePoint GameSplineDatabase::World(float x, float y, float w) const
{
    const ZhqMatrixRow& m = m_Transform;
    return {x * m.mRow0.x + y * m.mRow1.x + w * m.mRow2.x + m.mRow3.x,
            x * m.mRow0.y + y * m.mRow1.y + w * m.mRow2.y + m.mRow3.y};
}

SplinePoint GameSplineDatabase::Corner(const HexPlot& plot, int32_t corner) const
{
    const float x = static_cast<float>(plot.x) + kCornerOffset[corner][0];
    const float y = static_cast<float>(plot.y) + kCornerOffset[corner][1];
    return World(x, y, -(x + y));
}

// Continues from the edge's end, turning around the plot for which its code is below 6. Code 0
// becomes 4 in the same plot; code 6 at (0, 0) is seen as code 3 from (0, 1), steps to 1 and
// crosses back as code 10 at (-1, 1).
HexEdgeCode GameSplineDatabase::StepNext(const HexEdgeCode& edge)
{
    HexEdgeCode e = Normalised(edge);
    if (e.code < 6)
    {
        e.code = kNext[e.code];
        return e;
    }
    CrossEdge(e);
    e.code = kNext[e.code];
    CrossEdge(e);
    return e;
}

// Also continues from the edge's end but turns the other way, around the plot for which the code
// is 6 or more: code 0 at (0, 0) leads to code 5 at (1, 0).
HexEdgeCode GameSplineDatabase::StepPrevious(const HexEdgeCode& edge)
{
    HexEdgeCode e = Normalised(edge);
    if (e.code >= 6)
    {
        e.code = kNext[e.code];
        return e;
    }
    CrossEdge(e);
    e.code = kNext[e.code];
    CrossEdge(e);
    return e;
}

// Renames the edge so that its code is below 6 for a direction of 0 or more, and at least 6 for a
// negative one. The group is 1 if that meant crossing: direction 1 turns code 6 at (0, 0) into
// code 3 at (0, 1). The edge keeps its unwrapped plot; the result is the wrapped one.
HexPlot GameSplineDatabase::NormaliseJoint(HexEdgeCode& edge, int32_t direction, int32_t* group) const
{
    edge = Normalised(edge);
    const bool positive = direction >= 0;
    int32_t g = 0;
    if ((edge.code >= 6 && positive) || (edge.code < 6 && !positive))
    {
        CrossEdge(edge);
        g = 1;
    }
    if (group)
        *group = g;
    return WrapPlot(edge.x, edge.y);
}

void GameSplineDatabase::AddEdgeSegment(const HexEdgeCode& edge, const SplinePoint points[kSegmentPoints])
{
    if (!m_bInitialized || Add(Add(edge.x, edge.y), edge.z) != 0 || edge.code >= 6)
        return;
    const HexPlot wrapped = WrapPlot(edge.x, edge.y);
    // Points are stored unshifted, so only an edge named in its plot's own column is accepted.
    if (wrapped.x != edge.x)
        return;
    Entry* entry = TakeEntry(wrapped);
    // The first segment stored for an edge stays; later ones are ignored.
    if (!entry || (entry->segmentMask & (1u << edge.code)))
        return;
    entry->segmentMask = static_cast<uint8_t>(entry->segmentMask | (1u << edge.code));
    std::memcpy(entry->segments[edge.code], points, sizeof(entry->segments[0]));
}

void GameSplineDatabase::AddJoint(const HexEdgeCode& edge, int32_t direction, const SplinePoint points[kJointPoints])
{
    // Tests the plot as given. Crossing may still lead off the map, and TakeEntry then returns
    // null.
    if (!m_bInitialized || direction == 0 || !IsOnMap(HexPlot{edge.x, edge.y, edge.z}))
        return;
    HexEdgeCode e = edge;
    int32_t group = 0;
    const HexPlot wrapped = NormaliseJoint(e, direction, &group);
    Entry* entry = TakeEntry(wrapped);
    const uint32_t bit = 1u << (e.code % 6);
    if (!entry || (entry->jointMask[group] & bit))
        return;
    entry->jointMask[group] = static_cast<uint8_t>(entry->jointMask[group] | bit);
    // The joint may belong to a neighbour across the wrap: keep it in that plot's own frame,
    // as reads shift from there.
    const float ex = static_cast<float>(e.x), ey = static_cast<float>(e.y);
    const float wx = static_cast<float>(wrapped.x), wy = static_cast<float>(wrapped.y);
    const SplinePoint from = World(ex, ey, -(ex + ey));
    const SplinePoint to = World(wx, wy, -(wx + wy));
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    SplinePoint* slot = entry->joints[group][e.code % 6];
    for (int32_t i = 0; i < kJointPoints; ++i)
    {
        // Codes of 6 and up are stored back to front; GetJoint reverses them again.
        const SplinePoint& p = points[e.code >= 6 ? kJointPoints - 1 - i : i];
        slot[i] = {p.x + dx, p.y + dy};
    }
}

// Looks only in the named plot, not in the neighbour across the edge. Returns the point count
// either way, and `computed` tells stored points from straight ones.
int32_t GameSplineDatabase::GetEdgeSegment(const HexEdgeCode& edge, SplinePoint* points, bool* computed) const
{
    const HexEdgeCode e = Normalised(edge);
    const HexPlot wrapped = WrapPlot(e.x, e.y);
    const Entry* entry = FindEntry(wrapped);
    const uint32_t bit = 1u << (e.code % 6);
    if (entry && (entry->segmentMask & bit))
    {
        if (computed)
            *computed = false;
        if (points)
        {
            // The difference of the two plots' positions carries stored points from the wrapped
            // column to the caller's.
            const SplinePoint a = World(static_cast<float>(e.x), static_cast<float>(e.y), 0.0f);
            const SplinePoint b = World(static_cast<float>(wrapped.x), static_cast<float>(wrapped.y), 0.0f);
            const SplinePoint* stored = entry->segments[e.code % 6];
            for (int32_t i = 0; i < kSegmentPoints; ++i)
            {
                const SplinePoint& p = stored[e.code > 5 ? kSegmentPoints - 1 - i : i];
                points[i] = {p.x + (a.x - b.x), p.y + (a.y - b.y)};
            }
        }
        return kSegmentPoints;
    }
    if (computed)
        *computed = true;
    if (points)
    {
        const float* s = kCornerOffset[kCorner[e.code]];
        const float* n = kCornerOffset[kCorner[kNext[e.code]]];
        const SplinePoint S{static_cast<float>(e.x) + s[0], static_cast<float>(e.y) + s[1]};
        const SplinePoint N{static_cast<float>(e.x) + n[0], static_cast<float>(e.y) + n[1]};
        // Weights of the start corner: the points lie at 1/4, 3/8, 1/2, 5/8 and 3/4 of the edge,
        // leaving both ends to the joints.
        constexpr float kWeights[kSegmentPoints] = {0.75f, 0.625f, 0.5f, 0.375f, 0.25f};
        for (int32_t i = 0; i < kSegmentPoints; ++i)
        {
            const SplinePoint p = Lerp(S, kWeights[i], N, 1.0f - kWeights[i]);
            points[i] = World(p.x, p.y, 0.0f);
        }
    }
    return kSegmentPoints;
}

int32_t GameSplineDatabase::GetJoint(const HexEdgeCode& edge, int32_t direction, SplinePoint* points,
                                     bool* computed) const
{
    HexEdgeCode e = edge;
    int32_t group = 0;
    const HexPlot wrapped = NormaliseJoint(e, direction, &group);
    const Entry* entry = FindEntry(wrapped);
    if (entry && (entry->jointMask[group] & (1u << (e.code % 6))))
    {
        if (computed)
            *computed = false;
        if (points)
        {
            const float ex = static_cast<float>(e.x), ey = static_cast<float>(e.y);
            const float wx = static_cast<float>(wrapped.x), wy = static_cast<float>(wrapped.y);
            const SplinePoint a = World(ex, ey, -(ex + ey));
            const SplinePoint b = World(wx, wy, -(wx + wy));
            const SplinePoint* stored = entry->joints[group][e.code % 6];
            for (int32_t i = 0; i < kJointPoints; ++i)
            {
                const SplinePoint& p = stored[e.code > 5 ? kJointPoints - 1 - i : i];
                points[i] = {p.x + (a.x - b.x), p.y + (a.y - b.y)};
            }
        }
        return kJointPoints;
    }
    if (computed)
        *computed = true;
    if (points)
    {
        // After NormaliseJoint either step stays in e's plot, so the next edge needs no wrapping.
        const HexEdgeCode next = direction >= 0 ? StepNext(e) : StepPrevious(e);
        const float* s = kCornerOffset[kCorner[e.code]];
        const float* n = kCornerOffset[kCorner[next.code]];
        const float* n2 = kCornerOffset[kCorner[kNext[next.code]]];
        const float px = static_cast<float>(e.x), py = static_cast<float>(e.y);
        const float qx = static_cast<float>(next.x), qy = static_cast<float>(next.y);
        const SplinePoint S{px + s[0], py + s[1]};
        const SplinePoint N{qx + n[0], qy + n[1]};
        const SplinePoint N2{qx + n2[0], qy + n2[1]};
        // The joint's points are 7/8 along this edge, the shared corner and 1/8 along the next,
        // which continues the segments' even spacing of 1/8.
        const SplinePoint first = Lerp(S, 0.125f, N, 0.875f);
        const SplinePoint last = Lerp(N2, 0.125f, N, 0.875f);
        points[0] = World(first.x, first.y, 0.0f);
        points[1] = World(N.x, N.y, 0.0f);
        points[2] = World(last.x, last.y, 0.0f);
    }
    return kJointPoints;
}

void GameSplineDatabase::AppendHexOutline(HexOutline& outline, const HexEdgeCode& edge, HexEdgeCode& lineStart,
                                          const HexEdgeCode& previous, uint8_t stopMask) const
{
    const HexEdgeCode start = Normalised(edge);
    // The outline is drawn next to the plot's wrapped column; steps keep their offset from it.
    const HexPlot home = WrapPlot(start.x, start.y);
    const int32_t shiftX = home.x - start.x;
    // A change of plot begins a new line with the plot's centre and an empty point; the same plot
    // continues the last line.
    if (start.x != previous.x || start.y != previous.y || start.z != previous.z)
    {
        lineStart = start;
        outline.lineStarts.push_back(static_cast<int32_t>(outline.points.size()));
        outline.closed.push_back(0);
        const float hx = static_cast<float>(home.x), hy = static_cast<float>(home.y);
        outline.points.push_back(World(hx, hy, -(hx + hy)));
        outline.points.push_back(SplinePoint{});
    }
    if (outline.lineStarts.empty())
        return;
    // Added on every call that has a line, even if the walk then stops at once.
    outline.points.insert(outline.points.end(), kOutlineReservedPoints, SplinePoint{});

    auto stops = [stopMask](const HexEdgeCode& c) { return c.code < 8 && ((stopMask >> c.code) & 1u) != 0; };
    // Shifts each corner by the start plot's offset instead of wrapping it alone, so an outline
    // crossing the map's seam stays in one piece.
    auto corner = [this, shiftX](const HexEdgeCode& c) {
        return Corner(HexPlot{Add(c.x, shiftX), c.y, 0}, kCorner[c.code]);
    };
    HexEdgeCode c = StepNext(start);
    if (stops(c))
    {
        outline.closed.back() = 0;
        return;
    }
    // A walk comes back to its start after six steps: that return ends it, whatever the
    // mask holds (codes 8 to 11 have no bit).
    for (int32_t step = 1; step < 6 && !stops(c) && !(c == start); ++step)
    {
        outline.points.push_back(corner(c));
        c = StepNext(c);
    }
    // The edge that ended the walk still gives its starting corner. From code 0 with an empty
    // mask, the corners are 1, 0, 5, 4, 3, 2; with bit 3 set, they are 1, 0, 5.
    outline.points.push_back(corner(c));
    outline.closed.back() = c == lineStart ? 1 : 0;
}
} // namespace Engine
