/*
 * Rebuilds the border bands and fills of regions that contain a dirty cell. For each one,
 * BuildRegion floods the region into marks, then BuildLines finds its boundary loops, walks them
 * into points, rounds and offsets these, and writes textured strips into a chain of chunks whose
 * head is stored in the region's cells. The marks describe one region at a time and are shared:
 * FloodRegion has to fill them before FindBoundaryLoops or TurnDecision reads them. Setup must
 * come before a build, and Execute lowers inFlight as its last act.
 */
#include "Graphics/WorldView/Overlays/BordersBuilder.h"

#include "Graphics/Renderer.h"
#include "Platform/Log.h"
#include "Platform/Time.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Borders
{
namespace
{
// For each edge code, the code whose direction (modulo 6) is looked at next. Codes 0 to 5 go round
// the hex one way, through directions 0, 4, 2, 3, 1, 5; codes 6 to 11 go the other way, through 0,
// 5, 1, 3, 2, 4. Both depend on the order of kDirections.
constexpr uint8_t kNext[12] = {4, 5, 3, 1, 2, 0, 11, 9, 10, 8, 6, 7};
constexpr double kNearOffset = 0.5;
constexpr double kFarOffset = 12.0;
constexpr double kBandWidth = 12.5;
// The fill outline runs just inside the line, on the band's side.
constexpr double kFillOffset = 0.1;
constexpr int kRelaxIterations = 20;
constexpr char16_t kLogName[] = u"CultureBordersLog.txt";

template <typename V> void SmoothPass(std::vector<V>& p, bool open)
{
    const size_t n = p.size();
    if (n < 3)
        return;
    // Reads come from a copy, so a point already smoothed does not feed into its neighbour. A
    // spike of 0, 4, 0 becomes 2 in the middle. An open line keeps both its end points.
    std::vector<V> src = p;
    for (size_t i = 0; i < n; ++i)
    {
        if (open && (i == 0 || i + 1 == n))
            continue;
        const V& a = src[(i + n - 1) % n];
        const V& c = src[(i + 1) % n];
        p[i] = {0.25 * a.x + 0.5 * src[i].x + 0.25 * c.x, 0.25 * a.y + 0.5 * src[i].y + 0.25 * c.y};
    }
}

template <typename V> std::vector<V> Chaikin(const std::vector<V>& p, bool open)
{
    const size_t n = p.size();
    std::vector<V> out;
    out.reserve(2 * n);
    const size_t segments = open ? n - 1 : n;
    for (size_t i = 0; i < segments; ++i)
    {
        const V& a = p[i];
        const V& b = p[(i + 1) % n];
        out.push_back({0.75 * a.x + 0.25 * b.x, 0.75 * a.y + 0.25 * b.y});
        out.push_back({0.25 * a.x + 0.75 * b.x, 0.25 * a.y + 0.75 * b.y});
    }
    return out;
}
} // namespace

BordersBuilder::BordersBuilder()
{
    m_descriptor = {"<Null Job Name>", 0};
}

BordersBuilder::~BordersBuilder()
{
    Release();
}

void BordersBuilder::Setup(const BuilderSetup& setup)
{
    m_Featurelines = setup.featurelines;
    // One past the last real owner: with 4 owners, 0 to 3 are valid and 4 means unowned.
    noOwner = setup.ownerCount;
    width = setup.width;
    height = setup.height;
    wrapX = setup.wrapX;
    showFill = setup.showFill;
    m_HexToWorld = setup.hexToWorld;
    m_WorldToHex = setup.worldToHex;
    const size_t plots = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    BorderCell blank;
    blank.owner = noOwner;
    blank.splitByValue = setup.splitByValue;
    cells.assign(plots, blank);
    marks.assign(plots, 0);
    // Three coordinates per plot. This is enough because FloodRegion pushes a plot at most once.
    m_FillStack.assign(plots * 3, 0);
}

// May be called repeatedly, since the lists are emptied and a buffer handle of 0 is skipped. No
// build may be running, because WriteBand writes into the arrays deleted here.
void BordersBuilder::Release()
{
    for (BorderLinePage& page : linePages)
    {
        delete[] page.vertices;
        if (page.vertexBuffer)
            Graphics::Renderer::ReleaseVertexBuffer(page.vertexBuffer);
    }
    for (BorderFillPage& page : fillPages)
    {
        delete[] page.vertices;
        delete[] page.indices;
        if (page.vertexBuffer)
            Graphics::Renderer::ReleaseVertexBuffer(page.vertexBuffer);
        if (page.indexBuffer)
            Graphics::Renderer::ReleaseIndexBuffer(page.indexBuffer);
    }
    linePages.clear();
    fillPages.clear();
    lineChunks.clear();
    fillChunks.clear();
    cells.clear();
    marks.clear();
    m_FillStack.clear();
    lineFreeHead = kNone;
    fillFreeHead = kNone;
    resultsReady = 0;
    width = height = 0;
}

// Turns axial coordinates into a cell index, or -1 off the grid: q = -1, r = 2 is column 0 of row
// 2. On a wrapping map q may lie outside the map, and the column is folded back.
int64_t BordersBuilder::CellOf(int32_t q, int32_t r) const
{
    return CellIndex(int64_t{q} + (r >> 1), r, width, height, wrapX);
}

void BordersBuilder::Execute(int32_t workerIndex)
{
    Build(workerIndex);
    resultsReady = 1;
    // The release order publishes the finished build: a thread that reads the lowered count with
    // acquire order also sees the results.
    inFlight.fetch_sub(1, std::memory_order_release);
}

void BordersBuilder::Build(int32_t workerIndex)
{
    Platform::Timer timer;
    timer.Start();
    m_Reports.clear();
    m_FillReports.clear();
    m_OutOfChunks = false;
    // BuildRegion clears the dirty flag across the whole region, so a region with many dirty cells
    // is built once, from the first one met.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].dirty)
            BuildRegion(i, workerIndex);
    const double ms = (Platform::GetSeconds() - timer.m_dStartSeconds) * 1000.0;
    // to_chars keeps the decimal point whatever the process locale says.
    char text[256] = "Culture Border Build Time: ";
    char* end = text + std::strlen(text);
    // The limit leaves 16 bytes for the 4 copied next, suffix and terminator. If the number did
    // not fit, to_chars would return that limit, so the copy still stays inside text.
    end = std::to_chars(end, text + 240, std::max(ms, 0.0), std::chars_format::fixed, 2).ptr;
    std::memcpy(end, "ms\n", 4);
    Platform::LogWrite(kLogName, text);
    if (m_OutOfChunks)
        Platform::LogWrite(kLogName, "Culture borders: out of chunk indices, some regions have no border\n");
}

void BordersBuilder::BuildRegion(size_t seed, int32_t workerIndex)
{
    const BorderCell seedCell = cells[seed];
    std::fill(marks.begin(), marks.end(), uint16_t{0});
    const uint32_t plots = FloodRegion(seed);
    uint16_t fillHead = kNone;
    // An unowned region gets no new border, but still passes through the loops below so that its
    // old chunks go. For an owned one the new chunks are taken while the old are still held, so
    // both sets must fit at once.
    const uint16_t lineHead =
        seedCell.owner < noOwner ? BuildLines(seedCell.owner, seedCell.value, workerIndex, plots, &fillHead) : kNone;
    // Old fills go even while fills are hidden: kept, a region that has since lost its owner
    // (and is never marked again) would show its stale fill once fills are back.
    for (size_t i = 0; i < cells.size(); ++i)
        if (marks[i] & kInRegion)
        {
            ReleaseLineChunks(cells[i].lineChunk);
            ReleaseFillChunks(cells[i].fillChunk);
        }
    // This also runs when the build failed: the heads are then kNone and the flags are cleared, so
    // the region is not tried again until a cell is marked dirty.
    for (size_t i = 0; i < cells.size(); ++i)
        if (marks[i] & kInRegion)
        {
            cells[i].lineChunk = lineHead;
            cells[i].fillChunk = fillHead;
            cells[i].dirty = 0;
        }
}

// Marks the plots connected to the seed that share its owner, and its value too when the seed
// splits by value. Returns their number, from which the walks take their step limit. Expects marks
// to be clear.
uint32_t BordersBuilder::FloodRegion(size_t seed)
{
    const BorderCell& s = cells[seed];
    const int32_t sy = static_cast<int32_t>(seed / static_cast<size_t>(width));
    const int32_t sx = static_cast<int32_t>(seed % static_cast<size_t>(width));
    size_t top = 0;
    auto push = [&](int32_t q, int32_t r) {
        m_FillStack[top * 3] = q;
        m_FillStack[top * 3 + 1] = r;
        m_FillStack[top * 3 + 2] = -q - r;
        ++top;
    };
    push(AxialQ(sx, sy), sy);
    marks[seed] |= kQueued;
    uint32_t count = 0;
    while (top > 0)
    {
        --top;
        const int32_t q = m_FillStack[top * 3];
        const int32_t r = m_FillStack[top * 3 + 1];
        const int64_t here = CellOf(q, r);
        marks[static_cast<size_t>(here)] |= kInRegion | kUnmet;
        ++count;
        for (const auto& d : kDirections)
        {
            const int64_t n = CellOf(q + d[0], r + d[1]);
            if (n < 0 || (marks[static_cast<size_t>(n)] & kQueued))
                continue;
            const BorderCell& c = cells[static_cast<size_t>(n)];
            if (c.owner != s.owner || (s.splitByValue && c.value != s.value))
                continue;
            // Marked when pushed, not when popped; otherwise several neighbours could push the
            // same plot and overrun the stack.
            marks[static_cast<size_t>(n)] |= kQueued;
            push(q + d[0], r + d[1]);
        }
    }
    return count;
}

// Looks at the plot beside the next edge and chooses the step that keeps the walk on the region's
// boundary. Plots off the grid count as outside, so a walk can follow the map's rim. The sign
// flips for codes 6 to 11, which go round the hex the other way.
int32_t BordersBuilder::TurnDecision(const Engine::HexEdgeCode& cursor) const
{
    const uint8_t code = static_cast<uint8_t>(cursor.code % 12);
    const int32_t* d = kDirections[kNext[code] % 6];
    const int64_t n = CellOf(cursor.x + d[0], cursor.y + d[1]);
    const bool inside = n >= 0 && (marks[static_cast<size_t>(n)] & kInRegion);
    if (inside)
        return code < 6 ? -1 : 1;
    return code < 6 ? 1 : -1;
}

Engine::HexEdgeCode BordersBuilder::Turn(const Engine::HexEdgeCode& cursor, int32_t decision) const
{
    return decision < 0 ? Engine::GameSplineDatabase::StepPrevious(cursor)
                        : Engine::GameSplineDatabase::StepNext(cursor);
}

// A loop round a region that spans every column of a wrapping map meets its start one map
// width away, never at the same place: that ends the walk too, as an open band.
bool BordersBuilder::IsStart(const Engine::HexEdgeCode& cursor, const Engine::HexEdgeCode& start, bool* open) const
{
    if (cursor.code != start.code || cursor.y != start.y)
        return false;
    if (cursor.x == start.x)
    {
        *open = false;
        return true;
    }
    // Rows are equal here, so the axial difference is a difference in columns. On a map 20 wide, a
    // walk begun at x = 3 ends at 23 or -17, and either leaves remainder 0.
    if (wrapX && width > 0 && (int64_t{cursor.x} - start.x) % width == 0)
    {
        *open = true;
        return true;
    }
    return false;
}

// Collects one starting edge per loop and returns how many region plots the walks touched. It
// traces each loop just to mark its edges; WalkLoop later repeats the walk to gather points. Needs
// fresh marks from FloodRegion, since it uses up the kUnmet bits.
uint32_t BordersBuilder::FindBoundaryLoops(std::vector<Engine::HexEdgeCode>& starts)
{
    for (uint16_t& m : marks)
        m = static_cast<uint16_t>(m & ~kEdgeBits);
    uint32_t boundaryPlots = 0;
    uint32_t regionPlots = 0;
    for (uint16_t m : marks)
        regionPlots += (m & kInRegion) ? 1u : 0u;
    // Six edges per plot bound any loop, so a walk that fails to close still ends. A lone plot
    // allows 6 steps.
    const uint32_t stepBound = 6 * regionPlots;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (uint8_t k = 0; k < 6; ++k)
            {
                // Edge k has the bit 4 << k, so edge 3 is 32. A set bit means an earlier walk
                // passed it; without this test a loop would be started again from its other edges.
                if (!(marks[cell] & kInRegion) || (marks[cell] & (4u << k)))
                    continue;
                const int32_t q = AxialQ(x, y);
                const int64_t n = CellOf(q + kDirections[k][0], y + kDirections[k][1]);
                if (n < 0 || (marks[static_cast<size_t>(n)] & kInRegion))
                    continue;
                const Engine::HexEdgeCode start{q, y, -q - y, k};
                Engine::HexEdgeCode cursor = start;
                bool open = false;
                for (uint32_t step = 0; step < stepBound; ++step)
                {
                    const int64_t here = CellOf(cursor.x, cursor.y);
                    if (here >= 0)
                    {
                        uint16_t& m = marks[static_cast<size_t>(here)];
                        m = static_cast<uint16_t>(m | (4u << (cursor.code % 6)));
                        if (m & kUnmet)
                        {
                            m = static_cast<uint16_t>(m & ~kUnmet);
                            ++boundaryPlots;
                        }
                    }
                    cursor = Turn(cursor, TurnDecision(cursor));
                    if (IsStart(cursor, start, &open))
                        break;
                }
                starts.push_back(start);
            }
        }
    return boundaryPlots;
}

// Joins the curve of each edge and the joint after it into one outline. Fails if the walk does not
// close within stepBound, has fewer than 3 points or contains a non-finite one. By then out and
// fill may hold partial data, which the caller has to discard.
bool BordersBuilder::WalkLoop(const Engine::HexEdgeCode& start, uint32_t stepBound, std::vector<Vec2>& out, bool* open,
                              FillStream* fill) const
{
    out.clear();
    Engine::HexEdgeCode cursor = start;
    Engine::HexEdgeCode ringStart = start;
    // Any other hex: the loop's first step starts a ring of its own.
    Engine::HexEdgeCode previous = start;
    previous.x = start.x - 1;
    bool previousComputed = false;
    Engine::SplinePoint points[8];
    for (uint32_t step = 0; step < stepBound; ++step)
    {
        bool computed = true;
        const int32_t edgeCount = m_Featurelines->GetEdgeSegment(cursor, points, &computed);
        for (int32_t i = 0; i < edgeCount; ++i)
            out.push_back({points[i].x, points[i].y});
        // Stored and generated curves meet with a kink: smooth the joint before this edge.
        if (step > 0 && computed != previousComputed && out.size() >= 11)
        {
            // p(0) is the eighth point from the end. The smoothing reaches back to p(-3), which is
            // why at least 11 points are required above. It must run before the next joint is
            // appended, as positions are counted from the end.
            const size_t b = out.size() - 8;
            auto p = [&](int i) -> Vec2& { return out[b + static_cast<size_t>(i)]; };
            auto mid = [](const Vec2& a, const Vec2& c) { return Vec2{0.5 * (a.x + c.x), 0.5 * (a.y + c.y)}; };
            auto quarter = [](const Vec2& a, const Vec2& m, const Vec2& c) {
                return Vec2{0.25 * a.x + 0.5 * m.x + 0.25 * c.x, 0.25 * a.y + 0.5 * m.y + 0.25 * c.y};
            };
            p(1) = mid(p(-1), p(3));
            p(-1) = quarter(p(-3), p(-1), p(1));
            p(3) = quarter(p(1), p(3), p(5));
            p(0) = mid(p(-1), p(1));
            p(2) = mid(p(1), p(3));
            // The final pass averages from a snapshot, so the new value of one point does not
            // affect the next.
            Vec2 window[9];
            for (int i = -3; i <= 5; ++i)
                window[i + 3] = p(i);
            for (int i = -2; i <= 4; ++i)
                p(i) = quarter(window[i + 2], window[i + 3], window[i + 4]);
        }
        previousComputed = computed;
        const int32_t decision = TurnDecision(cursor);
        const int32_t jointCount = m_Featurelines->GetJoint(cursor, decision, points, nullptr);
        for (int32_t i = 0; i < jointCount; ++i)
            out.push_back({points[i].x, points[i].y});
        if (fill)
        {
            AppendFillStep(*fill, cursor, ringStart, previous);
            previous = cursor;
        }
        cursor = Turn(cursor, decision);
        if (IsStart(cursor, start, open))
        {
            for (const Vec2& v : out)
                if (!std::isfinite(v.x) || !std::isfinite(v.y))
                    return false;
            return out.size() >= 3;
        }
    }
    return false;
}

// Builds the bands of a region's loops as a single chunk chain and returns its head, or kNone. The
// fill is made after the last loop, because it needs the outlines of them all.
uint16_t BordersBuilder::BuildLines(uint32_t owner, int32_t value, int32_t workerIndex, uint32_t regionPlots,
                                    uint16_t* fillHead)
{
    std::vector<Engine::HexEdgeCode> starts;
    FindBoundaryLoops(starts);
    if (!m_Featurelines)
        return kNone;
    uint16_t head = kNone;
    uint16_t tail = kNone;
    std::vector<Vec2> outline;
    FillStream fill;
    FillStream* fillOut = showFill ? &fill : nullptr;
    for (const Engine::HexEdgeCode& start : starts)
    {
        bool open = false;
        // Sizes before the walk, so that a rejected loop can be cut from the fill again without
        // touching earlier ones.
        const size_t partStart = fill.outline.points.size();
        const size_t ringsBefore = fill.outline.lineStarts.size();
        if (!WalkLoop(start, 6 * regionPlots, outline, &open, fillOut))
        {
            fill.Truncate(partStart, ringsBefore);
            continue;
        }
        // Two rounds of corner cutting make a closed outline of 100 points 400, and an open one
        // 198 and then 394.
        std::vector<Vec2> p = Chaikin(Chaikin(outline, open), open);
        const size_t n = p.size();
        std::vector<Vec2> nearSide(n), farSide(n), inner(fillOut ? n : 0);
        for (size_t i = 0; i < n; ++i)
        {
            const Vec2& a = p[open ? (i == 0 ? 0 : i - 1) : (i + n - 1) % n];
            const Vec2& c = p[open ? std::min(i + 1, n - 1) : (i + 1) % n];
            // The direction from a to c turned a quarter left, so positive offsets lie left of the
            // walk and negative ones right. Where a and c coincide the normal stays zero and the
            // point is not shifted.
            double nx = a.y - c.y, ny = c.x - a.x;
            const double len = std::hypot(nx, ny);
            if (len > 0.0)
            {
                nx /= len;
                ny /= len;
            }
            nearSide[i] = {p[i].x + kNearOffset * nx, p[i].y + kNearOffset * ny};
            farSide[i] = {p[i].x - kFarOffset * nx, p[i].y - kFarOffset * ny};
            if (fillOut)
                inner[i] = {p[i].x - kFillOffset * nx, p[i].y - kFillOffset * ny};
        }
        if (fillOut)
        {
            PlaceOutline(fill, partStart, inner);
            fill.loopEnds.push_back(fill.outline.points.size());
        }
        // Smoothing removes folds in the far side at tight corners but pulls it out of place, so
        // each round then puts every far point back at 12.5 from its near partner. The order
        // matters: ending on the smoothing would leave the width uneven.
        for (int it = 0; it < kRelaxIterations; ++it)
        {
            for (int pass = 0; pass < 3; ++pass)
                SmoothPass(farSide, open);
            for (size_t i = 0; i < n; ++i)
            {
                const double dx = farSide[i].x - nearSide[i].x, dy = farSide[i].y - nearSide[i].y;
                const double len = std::hypot(dx, dy);
                if (len > 0.0)
                    farSide[i] = {nearSide[i].x + dx * kBandWidth / len, nearSide[i].y + dy * kBandWidth / len};
            }
        }
        if (!WriteBand(nearSide, farSide, open, owner, value, workerIndex, head, tail))
        {
            // The chain also holds the bands of earlier loops, so the region ends up with no
            // border, not part of one. fillHead keeps the caller's kNone.
            ReleaseLineChunks(head);
            m_OutOfChunks = true;
            return kNone;
        }
        if (m_KeepReports)
        {
            LoopReport report{owner, static_cast<uint32_t>(outline.size()), static_cast<uint32_t>(n), open};
            double area = 0.0;
            // Shoelace sum: positive for a counter-clockwise loop, negative for a clockwise one. A
            // unit square sums to 2, halved below to 1. An open band encloses nothing and reports
            // 0.
            for (size_t i = 0; i < n && !open; ++i)
                area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
            report.signedArea = 0.5 * area;
            report.minBandWidth = DBL_MAX;
            for (size_t i = 0; i < n; ++i)
            {
                const double w = std::hypot(farSide[i].x - nearSide[i].x, farSide[i].y - nearSide[i].y);
                report.minBandWidth = std::min(report.minBandWidth, w);
                report.maxBandWidth = std::max(report.maxBandWidth, w);
            }
            m_Reports.push_back(report);
        }
    }
    if (fillOut && fillHead)
        *fillHead = BuildFill(fill, owner, value, workerIndex);
    return head;
}

// Writes near and far points alternately as a triangle strip. Each call starts a new chunk linked
// after tail, so loops share a chain but no triangle joins them. On false, head still leads to the
// chunks already taken, and the caller must release them.
bool BordersBuilder::WriteBand(const std::vector<Vec2>& nearSide, const std::vector<Vec2>& farSide, bool open,
                               uint32_t owner, int32_t value, int32_t workerIndex, uint16_t& head, uint16_t& tail)
{
    const size_t n = nearSide.size();
    // A closed band repeats its first pair at the end to close the gap.
    const size_t pairs = open ? n : n + 1;
    uint16_t chunk = kNone;
    uint32_t used = 0;
    auto grow = [&](BorderChunk& c, const BorderVertex& v) {
        c.bounds[0] = std::min(c.bounds[0], v.x);
        c.bounds[1] = std::min(c.bounds[1], v.y);
        c.bounds[2] = std::max(c.bounds[2], v.x);
        c.bounds[3] = std::max(c.bounds[3], v.y);
    };
    auto begin = [&]() -> bool {
        const uint16_t fresh = TakeLineChunk(workerIndex);
        if (fresh == kNone)
            return false;
        BorderChunk& c = lineChunks[fresh];
        c.owner = owner;
        c.value = value;
        // Inverted bounds, so the first vertex passed to grow sets all four.
        c.bounds[0] = c.bounds[1] = FLT_MAX;
        c.bounds[2] = c.bounds[3] = -FLT_MAX;
        c.next = kNone;
        c.count = 0;
        linePages[c.page].dirty = 1;
        if (tail != kNone)
            lineChunks[tail].next = fresh;
        else
            head = fresh;
        tail = fresh;
        chunk = fresh;
        used = 0;
        return true;
    };
    if (!begin())
        return false;
    for (size_t i = 0; i < pairs; ++i)
    {
        if (2 * used >= kLineChunkVertices)
        {
            const BorderChunk& full = lineChunks[chunk];
            const BorderVertex* last = linePages[full.page].vertices + full.firstVertex + used - 2;
            // The last pair is repeated at the start of the next chunk, so the strip goes on
            // without a gap. The copy and the count must both come before begin, which moves chunk
            // and resets used.
            const BorderVertex carried[2] = {last[0], last[1]};
            lineChunks[chunk].count = static_cast<uint16_t>(used - 2);
            if (!begin())
                return false;
            BorderChunk& c = lineChunks[chunk];
            BorderVertex* dst = linePages[c.page].vertices + c.firstVertex;
            dst[0] = carried[0];
            dst[1] = carried[1];
            grow(c, carried[0]);
            grow(c, carried[1]);
            used = 2;
        }
        BorderChunk& c = lineChunks[chunk];
        BorderVertex* dst = linePages[c.page].vertices + c.firstVertex + used;
        // The texture repeats every 9 pairs: pair 18 has u = 2. The closing pair has u = n / 9,
        // not 0, so the last quad does not run the texture backwards.
        const float u = static_cast<float>(static_cast<double>(i) / 9.0);
        dst[0] = {static_cast<float>(nearSide[i % n].x), static_cast<float>(nearSide[i % n].y), u, 0.0f};
        dst[1] = {static_cast<float>(farSide[i % n].x), static_cast<float>(farSide[i % n].y), u, 1.0f};
        grow(c, dst[0]);
        grow(c, dst[1]);
        used += 2;
    }
    // A strip has two triangles fewer than vertices: 10 pairs are 20 vertices and 18 triangles.
    lineChunks[chunk].count = static_cast<uint16_t>(used >= 2 ? used - 2 : 0);
    return true;
}

} // namespace Borders
