#pragma once
// Curves along hex edges for the world view: per plot and edge a five-point segment along
// the middle of the edge, and three-point joints that carry a line round a corner into the
// next edge. What was never stored is computed as a straight default from the hex geometry,
// so readers always get points. Maps may wrap east-west: plots are wrapped before use and
// points read through a wrapped alias are shifted next to the alias.
//
// Filled on one thread while the terrain is built, then only read.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

namespace Engine
{
// A directed edge of a plot's hexagon: code % 6 is the edge, code < 6 and code >= 6 the two
// senses of travel around the hexagon.
struct HexEdgeCode
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t code = 0;

    bool operator==(const HexEdgeCode&) const = default;
};

struct HexPlot
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

struct SplinePoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// Lines round plots: points, the index of each line's first point, and per line whether it
// closes on itself.
struct HexOutline
{
    std::vector<SplinePoint> points;
    std::vector<int32_t> lineStarts;
    std::vector<uint8_t> closed;
};

class GameSplineDatabase
{
public:
    static constexpr int32_t kSegmentPoints = 5;
    static constexpr int32_t kJointPoints = 3;
    // Points appended after a line's first two, for the caller to fill.
    static constexpr int32_t kOutlineReservedPoints = 32;
    // Larger maps are refused.
    static constexpr int64_t kMaxPlots = int64_t{1} << 24;

    GameSplineDatabase() = default;
    ~GameSplineDatabase();
    GameSplineDatabase(const GameSplineDatabase&) = delete;
    GameSplineDatabase& operator=(const GameSplineDatabase&) = delete;

    // transform rows: X basis, Y basis, Z basis, origin (first two components used). Refuses
    // a width or height below 1 and a second call before Clear.
    bool Initialize(const ZhqMatrixRow& transform, int32_t width, int32_t height, bool wrap, uint32_t blockBytes);
    void Clear();
    bool IsInitialized() const { return m_bInitialized; }

    // The first store of a segment or joint wins.
    void AddEdgeSegment(const HexEdgeCode& edge, const SplinePoint points[kSegmentPoints]);
    void AddJoint(const HexEdgeCode& edge, int32_t direction, const SplinePoint points[kJointPoints]);

    // Both return the point count; the outputs may be null.
    int32_t GetEdgeSegment(const HexEdgeCode& edge, SplinePoint* points, bool* computed) const;
    int32_t GetJoint(const HexEdgeCode& edge, int32_t direction, SplinePoint* points, bool* computed) const;

    static HexEdgeCode StepNext(const HexEdgeCode& edge);
    static HexEdgeCode StepPrevious(const HexEdgeCode& edge);

    // Moves the edge to the plot that stores the joint (group 1 when it moved); returns
    // that plot wrapped. A direction of 0 counts as +1.
    HexPlot NormaliseJoint(HexEdgeCode& edge, int32_t direction, int32_t* group = nullptr) const;
    HexPlot WrapPlot(int32_t x, int32_t y) const;
    bool IsOnMap(const HexPlot& plot) const;

    // Walks from edge round the corners of its plot until a code whose bit is set in
    // stopMask, the walk's return to its start, or one full turn, appending to outline.
    // lineStart is the code that began the current line (updated when a new one begins).
    void AppendHexOutline(HexOutline& outline, const HexEdgeCode& edge, HexEdgeCode& lineStart,
                          const HexEdgeCode& previous, uint8_t stopMask) const;

    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }

private:
    struct Entry;

    Entry* FindEntry(const HexPlot& wrapped) const;
    Entry* TakeEntry(const HexPlot& wrapped);
    bool AllocateBlock();
    SplinePoint World(float x, float y, float w) const;
    SplinePoint Corner(const HexPlot& plot, int32_t corner) const;

    ZhqMatrixRow m_Transform{};
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    bool m_bWrap = false;
    bool m_bInitialized = false;
    uint32_t m_uEntriesPerBlock = 0;
    Entry** m_ppCells = nullptr;
    std::vector<Entry*> m_Blocks;
    Entry* m_pFreeList = nullptr;
};
} // namespace Engine
