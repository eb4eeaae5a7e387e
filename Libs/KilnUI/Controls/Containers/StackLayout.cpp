#include "KilnUI/Controls/Containers/StackLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

namespace KilnUI
{
ZhqVector2 StackDirection(int32_t type)
{
    switch (static_cast<StackType>(type))
    {
    case StackType::Down:
        return ZhqVector2(0.0f, 1.0f);
    case StackType::Up:
        return ZhqVector2(0.0f, -1.0f);
    case StackType::Left:
        return ZhqVector2(-1.0f, 0.0f);
    case StackType::Right:
        return ZhqVector2(1.0f, 0.0f);
    default:
        return ZhqVector2();
    }
}

bool TakesStackRoom(const StackChild& child)
{
    return !child.hidden && !child.outside && child.size.x != 0.0f && child.size.y != 0.0f;
}

StackPlacer::StackPlacer(const StackSettings& settings)
    : m_Settings(settings), m_Growth(StackDirection(settings.growth)), m_Wrap(StackDirection(settings.wrapGrowth))
{
}

ZhqVector2 StackPlacer::Place(const StackChild& child)
{
    if (!TakesStackRoom(child))
        return ZhqVector2();
    // The first child of the pass is known by the pass, not by a cursor at (0, 0): a negative
    // offset can bring the cursor back there in the middle of a pass.
    const bool first = !m_bPlacedAny;
    m_bPlacedAny = true;
    bool wrapped = false;
    const ZhqVector2& d = m_Growth;
    const ZhqVector2& w = m_Wrap;
    const ZhqVector2& p = m_Settings.padding;
    const float limit = m_Settings.wrapLimit;

    ZhqVector2 result = m_Cursor;
    const ZhqVector2 padAlong(std::fabs(d.x) * p.x, std::fabs(d.y) * p.y);
    const ZhqVector2 ext = child.anchored + child.size + padAlong;
    const float proj = ext.Dot(d);
    const ZhqVector2 step = d * std::fabs(proj);
    if (limit > 0.0f)
    {
        if (std::fabs((m_Cursor + step).Dot(d)) > limit)
        {
            wrapped = true;
            m_RowOrigin = m_RowFarEdge;
            m_Cursor = m_RowFarEdge;
            result = m_RowFarEdge;
        }
        const float e = ext.Dot(w);
        if (e < 0.0f)
        {
            m_Cursor = d * m_Cursor.Dot(d) + m_RowOrigin - w * e;
            result = m_Cursor;
        }
    }
    m_Cursor += step;
    if (proj < 0.0f)
    {
        // No spacing before the first child of the stack or of a row.
        if (first || wrapped)
            m_Cursor += padAlong;
        result = m_Cursor;
    }
    if (limit > 0.0f)
    {
        const ZhqVector2 pw(p.x * w.x, p.y * w.y);
        const ZhqVector2 corner = result + child.totalSize;
        const float a = (result + pw).Dot(w);
        const float b = (m_Settings.sizePadding + corner + pw).Dot(w);
        m_RowFarEdge = w * std::max({m_RowFarEdge.Dot(w), a, b});
    }
    return result;
}

StackPassResult RunStackPassWithPlacer(const StackSettings& settings, const StackChild* children, size_t count,
                                       ZhqVector2* positions, const ZhqVector2& stackAnchored)
{
    StackPassResult out;
    ZhqVector2 visMin(std::fabs(stackAnchored.x), std::fabs(stackAnchored.y));
    ZhqVector2 visMax = visMin;
    StackPlacer placer(settings);
    for (size_t i = 0; i < count; ++i)
    {
        const StackChild& child = children[i];
        const ZhqVector2 r = placer.Place(child);
        if (child.hidden || child.size.x == 0.0f || child.size.y == 0.0f)
            continue;
        if (!child.outside)
        {
            const ZhqVector2 far = r + child.totalSize;
            out.boundsMin = ZhqVector2(std::min(out.boundsMin.x, r.x), std::min(out.boundsMin.y, r.y));
            out.boundsMax = ZhqVector2(std::max(out.boundsMax.x, far.x), std::max(out.boundsMax.y, far.y));
        }
        positions[i] = r;
        const ZhqVector2 lo = r + child.visMin, hi = r + child.visMax;
        visMin = ZhqVector2(std::min(visMin.x, lo.x), std::min(visMin.y, lo.y));
        visMax = ZhqVector2(std::max(visMax.x, hi.x), std::max(visMax.y, hi.y));
    }
    out.extent =
        ZhqVector2(std::fabs(out.boundsMax.x - out.boundsMin.x), std::fabs(out.boundsMax.y - out.boundsMin.y)) +
        settings.sizePadding;
    out.visMax = ZhqVector2(std::fabs(visMax.x - visMin.x), std::fabs(visMax.y - visMin.y));
    return out;
}

namespace
{
// The pass reads the two flags as one 16-bit word and each pair of neighbouring vectors as one
// 16-byte value.
static_assert(offsetof(StackChild, outside) == offsetof(StackChild, hidden) + 1);
static_assert(offsetof(StackChild, size) == offsetof(StackChild, anchored) + 8);
static_assert(offsetof(StackChild, totalSize) == offsetof(StackChild, size) + 8);
static_assert(offsetof(StackChild, visMax) == offsetof(StackChild, totalSize) + 8);
static_assert(offsetof(StackChild, visMin) == offsetof(StackChild, visMax) + 8);

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline float Min(float a, float b)
{
    return b < a ? b : a;
}

inline float Max(float a, float b)
{
    return b > a ? b : a;
}

inline Float4 Load4(const ZhqVector2* first)
{
    Float4 v;
    std::memcpy(&v, first, sizeof(v));
    return v;
}

// One vector in the low lanes, +0 in the high ones (one load, no masking; the vectors are
// only 4-byte aligned, hence the copy).
inline Float4 Load2(const ZhqVector2* v)
{
    double bits;
    std::memcpy(&bits, v, sizeof(bits));
    return (Float4)_mm_set_sd(bits);
}

// Two vectors from two places: (a, b).
inline Float4 Load2x2(const ZhqVector2* a, const ZhqVector2* b)
{
    return __builtin_shuffle(Load2(a), Load2(b), Int4{0, 1, 4, 5});
}

inline Float4 Mins(Float4 a, Float4 b)
{
    return b < a ? b : a;
}

// A stack that does not wrap: its plain children (shown, inside, non-zero, with an extent along
// the growth that is not negative nor NaN) each move the cursor by their extent, as a plain loop
// over the heights would, and only widen the extremes. Growing forwards a child sits where the
// cursor was, growing backwards where it lands (the first child of the pass, which then also
// takes the spacing, is left to the general code). The extremes of the run are kept apart from
// the pass's and folded in when it ends: no candidate is -0 (the cursor never is, and it is
// added to every one) and NaN is skipped, so neither the order nor the grouping of the
// candidates changes the bits. The positions only move one way, so the lowest of them is the
// first growing forwards and the last growing backwards. Returns the first child it did not
// place. Kept out of line: the pass's own state would otherwise crowd its registers.
template <int A, int S>
__attribute__((noinline)) const StackChild* StraightRun(const StackChild* child, const StackChild* end, ZhqVector2* out,
                                                        float padAlong, float& cursor, Float4& lowest, Float4& highest)
{
    const StackChild* const from = child;
    constexpr float inf = __builtin_inff();
    // Each holds two children side by side: (position + lowest visibility corner) twice,
    // (position + far corner) twice, (position + highest visibility corner) twice.
    Float4 lowVis = {inf, inf, inf, inf};
    Float4 highFar = {-inf, -inf, -inf, -inf}, highVis = highFar;
    // The cursor in lane 0 and +0 in the others (scalar adds keep them), so that one shuffle
    // of two cursors gives two positions, (c, 0, c', 0) or (0, c, 0, c').
    __m128 c = _mm_set_ss(cursor);
    const __m128 pad = _mm_set_ss(padAlong);
    constexpr int spread = A == 0 ? _MM_SHUFFLE(1, 0, 1, 0) : _MM_SHUFFLE(0, 1, 0, 1);
    // The extent along the growth, with the placer's order of additions; +0 in the other lanes.
    auto extent = [pad](const StackChild& ch) {
        const float* anchored = A == 0 ? &ch.anchored.x : &ch.anchored.y;
        const float* size = A == 0 ? &ch.size.x : &ch.size.y;
        return _mm_add_ss(_mm_add_ss(_mm_load_ss(anchored), _mm_load_ss(size)), pad);
    };
    // Moves the cursor by one extent; adding -0 (or its negation) leaves alone a cursor that is
    // never -0, so the extent stands for the placer's signed absolute value.
    auto step = [](const __m128& at, const __m128& e) { return S > 0 ? _mm_add_ss(at, e) : _mm_sub_ss(at, e); };
    // One mask bit per lane that is not a plain child: a zero size (either sign), an extent
    // below zero or NaN (the bits of the extents or-ed: a negative or NaN one shows in the
    // result, which is then negative or NaN too), or a flag set (hidden or outside).
    const __m128 zero = _mm_setzero_ps();
    auto flags = [](const StackChild& ch) {
        uint16_t bits;
        std::memcpy(&bits, &ch.hidden, sizeof(bits));
        return bits;
    };
    auto widen = [&](const Float4& positions, const StackChild& a, const StackChild& b) {
        const Float4 low = positions + Load2x2(&a.visMin, &b.visMin);
        const Float4 far = positions + Load2x2(&a.totalSize, &b.totalSize);
        const Float4 high = positions + Load2x2(&a.visMax, &b.visMax);
        lowVis = low < lowVis ? low : lowVis;
        highFar = far > highFar ? far : highFar;
        highVis = high > highVis ? high : highVis;
    };
    // Four children at a time (one test for all four) while they last, then one at a time.
    const StackChild* const quadsEnd = end - child >= 4 ? end - 3 : child;
    for (;;)
    {
        while (child < quadsEnd)
        {
            const __m128 e0 = extent(child[0]);
            const __m128 e1 = extent(child[1]);
            const __m128 e2 = extent(child[2]);
            const __m128 e3 = extent(child[3]);
            const __m128 zeroSizes = _mm_or_ps(_mm_cmpeq_ps((__m128)Load2x2(&child[0].size, &child[1].size), zero),
                                               _mm_cmpeq_ps((__m128)Load2x2(&child[2].size, &child[3].size), zero));
            const __m128 extents = _mm_or_ps(_mm_or_ps(e0, e1), _mm_or_ps(e2, e3));
            const int unusual = _mm_movemask_ps(_mm_or_ps(zeroSizes, _mm_cmpnge_ps(extents, zero))) | flags(child[0]) |
                                flags(child[1]) | flags(child[2]) | flags(child[3]);
            if (__builtin_expect(unusual != 0, 0))
                break;
            const __m128 c1 = step(c, e0);
            const __m128 c2 = step(c1, e1);
            const __m128 c3 = step(c2, e2);
            const __m128 c4 = step(c3, e3);
            const Float4 pair0 = (Float4)(S > 0 ? _mm_shuffle_ps(c, c1, spread) : _mm_shuffle_ps(c1, c2, spread));
            const Float4 pair1 = (Float4)(S > 0 ? _mm_shuffle_ps(c2, c3, spread) : _mm_shuffle_ps(c3, c4, spread));
            _mm_storeu_ps(reinterpret_cast<float*>(out), (__m128)pair0);
            _mm_storeu_ps(reinterpret_cast<float*>(out + 2), (__m128)pair1);
            widen(pair0, child[0], child[1]);
            widen(pair1, child[2], child[3]);
            c = c4;
            child += 4;
            out += 4;
        }
        if (child == end)
            break;
        const __m128 e = extent(*child);
        const __m128 sizes = (__m128)Load2x2(&child->size, &child->size);
        if ((_mm_movemask_ps(_mm_or_ps(_mm_cmpeq_ps(sizes, zero), _mm_cmpnge_ps(e, zero))) | flags(*child)) != 0)
            break;
        const __m128 next = step(c, e);
        const Float4 at = (Float4)(S > 0 ? _mm_shuffle_ps(c, c, spread) : _mm_shuffle_ps(next, next, spread));
        _mm_storel_pi(reinterpret_cast<__m64*>(out), (__m128)at);
        widen(at, *child, *child);
        c = next;
        ++child;
        ++out;
    }
    if (child != from)
    {
        const __m128 first = _mm_set_ss(cursor);
        const Float4 lowPos = (Float4)(S > 0 ? _mm_shuffle_ps(first, first, spread) : _mm_shuffle_ps(c, c, spread));
        const Float4 low =
            __builtin_shuffle(Mins(lowVis, __builtin_shuffle(lowVis, Int4{2, 3, 0, 1})), lowPos, Int4{0, 1, 4, 5});
        const Float4 highFar2 = __builtin_shuffle(highFar, Int4{2, 3, 0, 1});
        const Float4 highVis2 = __builtin_shuffle(highVis, Int4{2, 3, 0, 1});
        const Float4 high = __builtin_shuffle(highFar2 > highFar ? highFar2 : highFar,
                                              highVis2 > highVis ? highVis2 : highVis, Int4{0, 1, 4, 5});
        lowest = low < lowest ? low : lowest;
        highest = high > highest ? high : highest;
    }
    cursor = _mm_cvtss_f32(c);
    return child;
}

// The pass for a growth along axis A (0 x, 1 y) with sign S, and, when Wrap, wrapping along
// axis W with sign WS. The placer's rules, with the products by the
// direction vectors' zero components left out: one tight loop per direction, since the
// layout of long lists runs it for every child. Straight (stacks that do not wrap) takes runs of
// plain children through StraightRun.
template <int A, int S, bool Wrap, int W, int WS, bool Straight = !Wrap>
StackPassResult FastPass(const StackSettings& settings, const StackChild* children, size_t count, ZhqVector2* positions,
                         const ZhqVector2& stackAnchored)
{
    constexpr int B = 1 - A; // the other axis
    const float pad[2] = {settings.padding.x, settings.padding.y};
    const float padAlong = pad[A];
    const float limit = settings.wrapLimit;
    constexpr float ws = static_cast<float>(WS);
    const float pw = pad[W] * ws;
    const float sizePadW = W == 0 ? settings.sizePadding.x : settings.sizePadding.y;
    float cur[2] = {0.0f, 0.0f};
    // The row origin and far edge lie on the wrap axis (0 across it). The far edge is kept
    // projected on the wrap direction, so that its update is one max per child.
    float rowW = 0.0f;
    float farProjected = 0.0f;
    // Two running extremes of four lanes each, each built from one load of the child and the
    // position twice: lowest = (lowest visibility corner, position), highest = (far corner,
    // highest visibility corner). The position enters as position + 0, which only turns -0
    // into +0; neither can replace the +0 the lanes start from.
    const float seedX = std::fabs(stackAnchored.x), seedY = std::fabs(stackAnchored.y);
    Float4 lowest = {seedX, seedY, 0.0f, 0.0f};
    Float4 highest = {0.0f, 0.0f, seedX, seedY};
    bool placedAny = false;
    // Wrapping across the growth axis: a run of plain children (no backward step, no jump
    // across the row) shares its position on the wrap axis, so the far edge only needs the
    // run's extreme far corner, taken once when the run ends. The run keeps its own two
    // extremes; min/max keep the first of equal values and skip NaN, so folding them into the
    // pass's extremes gives the same bits as taking each child in turn. A zero or NaN far
    // edge candidate never replaces the far edge (it starts at +0 and only grows), so the
    // folded candidate is exact too.
    // The run's extremes leave out the row's position across (it is added once when the run
    // ends): rounding is monotonic, so the row plus the extreme is the extreme of the row plus
    // each value, and the row's position is never -0 (it starts at +0 and only grows), so +0
    // and -0 give the same sums. This keeps the cursor's chain apart from the far edge's.
    // The lowest visibility corners are kept for two children side by side: no candidate is
    // -0 (the cursor never is) and NaN is skipped, so the lowest does not depend on the order
    // the values come in. The lowest cursor along a run is its first growing forwards, its
    // last growing backwards (steps never go backwards there), and across it the row itself.
    // Wrapping towards negative values is left child by child: there a child with a positive
    // size jumps across the row, so runs would be one child long.
    constexpr bool Runs = Wrap && W != A && WS > 0;
    constexpr float inf = __builtin_inff();
    const Float4 noLow = {inf, inf, inf, inf};
    const Float4 noHigh = {-inf, -inf, -inf, -inf};
    Float4 runLowVis = noLow; // (lowest visibility corner) of two children
    Float4 runHigh = noHigh;
    float runLowest = 0.0f;
    bool runAny = false;
    auto endRun = [&]() {
        if (!runAny)
            return;
        runAny = false;
        placedAny = true;
        const float runW = cur[W]; // unchanged through the run
        const Float4 row = A == 0 ? Float4{0.0f, runW, 0.0f, runW} : Float4{runW, 0.0f, runW, 0.0f};
        const Float4 lowVis = Mins(runLowVis, __builtin_shuffle(runLowVis, Int4{2, 3, 0, 1}));
        const Float4 lowCursor = A == 0 ? Float4{runLowest, 0.0f, 0.0f, 0.0f} : Float4{0.0f, runLowest, 0.0f, 0.0f};
        const Float4 low = __builtin_shuffle(lowVis, lowCursor, Int4{0, 1, 4, 5}) + row;
        const Float4 high = runHigh + row;
        lowest = low < lowest ? low : lowest;
        highest = high > highest ? high : highest;
        const float a = (runW + pw) * ws;
        const float b = ((sizePadW + high[W]) + pw) * ws;
        farProjected = Max(farProjected, Max(a, b));
        runLowVis = noLow;
        runHigh = noHigh;
    };
    // Extents of two children side by side (or of one child twice): spacing along the growth,
    // -0 (which changes nothing) across it.
    const Float4 padLanes = {A == 0 ? padAlong : -0.0f, A == 1 ? padAlong : -0.0f, A == 0 ? padAlong : -0.0f,
                             A == 1 ? padAlong : -0.0f};
    constexpr float stepSign = static_cast<float>(S);
    const Float4 signLanes = {A == 0 ? stepSign : ws, A == 0 ? ws : stepSign, A == 0 ? stepSign : ws,
                              A == 0 ? ws : stepSign};
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    size_t i = 0;
    for (;;)
    {
        // Growing backwards, the first child of the pass also takes the spacing: left to the
        // general code below.
        if (Straight && (S > 0 || placedAny) && i < count)
        {
            const StackChild* const from = children + i;
            const StackChild* const to =
                StraightRun<A, S>(from, children + count, positions + i, padAlong, cur[A], lowest, highest);
            placedAny = placedAny || to != from;
            i = static_cast<size_t>(to - children);
            if (i == count)
                break;
        }
        // Runs of plain children: shown, inside, non-zero on both axes, their extent along and
        // across the row not negative (nor NaN) in the growth and wrap directions. Their steps
        // never move the cursor backwards, so once it lies at or past -limit along the growth
        // (always, but for children with negative offsets) the wrap test needs no absolute
        // value. The step is the extent itself: its absolute value differs only on a -0, and
        // adding -0 leaves the cursor alone, which is never -0 (it starts at +0 and only -0 + -0
        // gives -0).
        if (Runs && (S > 0 ? cur[A] >= -limit : cur[A] <= limit))
        {
            // The cursor along the growth as (x, y) twice with +0 across it, the shape of both
            // extremes' lanes; the row's position across is added to the stored positions and
            // to the run's extremes when it ends. The steps add the extent along the growth and
            // +0 across it.
            Float4 at = A == 0 ? Float4{cur[0], 0.0f, cur[0], 0.0f} : Float4{0.0f, cur[1], 0.0f, cur[1]};
            Float4 row = A == 0 ? Float4{0.0f, cur[W], 0.0f, cur[W]} : Float4{cur[W], 0.0f, cur[W], 0.0f};
            if (S > 0 && !runAny)
                runLowest = cur[A];
            const Int4 alongLanes = A == 0 ? Int4{-1, 0, -1, 0} : Int4{0, -1, 0, -1};
            const StackChild* child = children + i;
            const StackChild* const end = children + count;
            // Pairs start before the last child.
            const StackChild* const pairsEnd = count > 0 ? children + (count - 1) : children;
            ZhqVector2* out = positions + i;
            // The cursor moves to the start of the next row; the run so far ends there.
            auto newRow = [&]() -> Float4 {
                endRun();
                rowW = ws * farProjected;
                cur[W] = rowW;
                row = A == 0 ? Float4{0.0f, rowW, 0.0f, rowW} : Float4{rowW, 0.0f, rowW, 0.0f};
                if (S > 0)
                    runLowest = 0.0f;
                return zero;
            };
            auto past = [&](const Float4& lanes) { return S > 0 ? lanes[A] > limit : lanes[A] < -limit; };
            auto placeOne = [&](const StackChild& placed, ZhqVector2* position, const Float4& lanes) {
                _mm_storel_pi(reinterpret_cast<__m64*>(position), lanes + row);
                const Float4 low = lanes + Load2x2(&placed.visMin, &placed.visMin);
                const Float4 high = lanes + Load4(&placed.totalSize);
                runLowVis = low < runLowVis ? low : runLowVis;
                runHigh = high > runHigh ? high : runHigh;
                if (S < 0)
                    runLowest = lanes[A];
                runAny = true;
            };
            for (;;)
            {
                // Two children at a time: one test for both and one test of the farther cursor
                // against the limit (steps never go backwards here, so the nearer one is then
                // inside too). A pair holding an unusual child goes on one child at a time.
                if (child < pairsEnd)
                {
                    const StackChild& first = child[0];
                    const StackChild& second = child[1];
                    const Float4 v0 = Load4(&first.anchored), v1 = Load4(&second.anchored);
                    const Float4 offsets = __builtin_shuffle(v0, v1, Int4{0, 1, 4, 5});
                    const Float4 sizes = __builtin_shuffle(v0, v1, Int4{2, 3, 6, 7});
                    const Float4 ext = (offsets + sizes) + padLanes;
                    const Int4 unusual = (Int4)_mm_cmpnge_ps(ext * signLanes, zero) | (sizes == zero);
                    uint16_t flags0, flags1;
                    std::memcpy(&flags0, &first.hidden, sizeof(flags0));
                    std::memcpy(&flags1, &second.hidden, sizeof(flags1));
                    if (__builtin_expect((__builtin_ia32_movmskps((Float4)unusual) | flags0 | flags1) == 0, 1))
                    {
                        const Float4 steps = (Float4)((Int4)ext & alongLanes);
                        const Float4 step0 = __builtin_shuffle(steps, Int4{0, 1, 0, 1});
                        const Float4 step1 = __builtin_shuffle(steps, Int4{2, 3, 2, 3});
                        Float4 at1 = at + step0;
                        Float4 at2 = at1 + step1;
                        if (__builtin_expect(past(at2), 0))
                        {
                            // A row ends at the first child, the second, or both.
                            __asm__ volatile("");
                            Float4 at0 = at;
                            if (past(at1))
                            {
                                at0 = newRow();
                                at1 = at0 + step0;
                            }
                            at2 = at1 + step1;
                            placeOne(first, out, at0);
                            if (past(at2))
                            {
                                at1 = newRow();
                                at2 = at1 + step1;
                            }
                            placeOne(second, out + 1, at1);
                        }
                        else
                        {
                            const Float4 both = __builtin_shuffle(at, at1, Int4{0, 1, 4, 5});
                            _mm_storeu_ps(reinterpret_cast<float*>(out), both + row);
                            const Float4 low = both + Load2x2(&first.visMin, &second.visMin);
                            runLowVis = low < runLowVis ? low : runLowVis;
                            const Float4 high0 = at + Load4(&first.totalSize);
                            runHigh = high0 > runHigh ? high0 : runHigh;
                            const Float4 high1 = at1 + Load4(&second.totalSize);
                            runHigh = high1 > runHigh ? high1 : runHigh;
                            if (S < 0)
                                runLowest = at1[A];
                            runAny = true;
                        }
                        at = at2;
                        child += 2;
                        out += 2;
                        continue;
                    }
                }
                if (child == end)
                    break;
                // One child: (anchored, size) read as one value, its halves added crosswise;
                // lanes 2 and 3 hold size + anchored + spacing, equal to lanes 0 and 1 whenever
                // they are not NaN.
                const Float4 placement = Load4(&child->anchored);
                const Float4 crossed = __builtin_shuffle(placement, Int4{2, 3, 0, 1});
                const Float4 ext = (placement + crossed) + padLanes;
                const Int4 unusual = (Int4)_mm_cmpnge_ps(ext * signLanes, zero) | (placement == zero);
                uint16_t flags;
                std::memcpy(&flags, &child->hidden, sizeof(flags));
                if (__builtin_expect(((__builtin_ia32_movmskps((Float4)unusual) & 0xC) | flags) != 0, 0))
                    break;
                const Float4 step = (Float4)((Int4)ext & alongLanes);
                Float4 next = at + step;
                if (__builtin_expect(past(next), 0))
                {
                    __asm__ volatile("");
                    at = newRow();
                    next = at + step;
                }
                placeOne(*child, out, at);
                at = next;
                ++child;
                ++out;
            }
            i = static_cast<size_t>(child - children);
            cur[A] = at[A];
            if (i == count)
                break;
        }
        if (i == count)
            break;
        const StackChild& child = children[i];
        // One test for the common child: shown, inside, non-zero on both axes.
        uint16_t flags;
        std::memcpy(&flags, &child.hidden, sizeof(flags));
        // A zero size (either sign) on either axis, tested on the bits of both floats at once.
        uint64_t sizeBits;
        std::memcpy(&sizeBits, &child.size, sizeof(sizeBits));
        const bool empty = ((sizeBits & 0x7FFFFFFFull) == 0) | ((sizeBits & 0x7FFFFFFF00000000ull) == 0);
        if (__builtin_expect((flags != 0) | empty, 0))
        {
            if (child.hidden || empty)
            {
                ++i;
                continue;
            }
            if (Runs)
                endRun();
            // Anchored outside: at (0, 0), in the visibility box only.
            lowest[0] = Min(lowest[0], 0.0f + child.visMin.x);
            lowest[1] = Min(lowest[1], 0.0f + child.visMin.y);
            highest[2] = Max(highest[2], 0.0f + child.visMax.x);
            highest[3] = Max(highest[3], 0.0f + child.visMax.y);
            positions[i] = ZhqVector2(0.0f, 0.0f);
            ++i;
            continue;
        }
        // A backward step, a jump across the row, or a cursor far behind: child by child.
        if (Runs)
            endRun();
        const bool first = !placedAny;
        placedAny = true;
        bool wrapped = false;
        const float anchored[2] = {child.anchored.x, child.anchored.y};
        const float size[2] = {child.size.x, child.size.y};
        const float extA = anchored[A] + size[A] + padAlong;
        const float proj = S > 0 ? extA : -extA;
        const float len = std::fabs(proj);
        const float step = S > 0 ? len : -len;
        float res[2] = {cur[0], cur[1]};
        if (Wrap)
        {
            // Rare (once per row): a real branch keeps the test off the cursor's chain; the
            // empty asm stops the compiler from turning it into selects on that chain.
            if (__builtin_expect(std::fabs(cur[A] + step) > limit, 0))
            {
                __asm__ volatile("");
                wrapped = true;
                rowW = ws * farProjected;
                cur[W] = rowW;
                cur[1 - W] = 0.0f;
                res[0] = cur[0];
                res[1] = cur[1];
            }
            const float extW = anchored[W] + size[W] + (W == A ? padAlong : 0.0f);
            const float e = extW * ws;
            if (e < 0.0f)
            {
                // The new row starts on the far side of the wrap direction.
                const float along = cur[A];
                cur[A] = along + (A == W ? rowW : 0.0f);
                cur[B] = B == W ? rowW : 0.0f;
                cur[W] -= ws * e;
                res[0] = cur[0];
                res[1] = cur[1];
            }
        }
        cur[A] += step;
        if (proj < 0.0f)
        {
            // No spacing before the first child of the stack or of a row.
            if (first || wrapped)
                cur[A] += padAlong;
            res[0] = cur[0];
            res[1] = cur[1];
        }
        if (Wrap)
        {
            const float totalW = W == 0 ? child.totalSize.x : child.totalSize.y;
            const float a = (res[W] + pw) * ws;
            const float b = ((sizePadW + (res[W] + totalW)) + pw) * ws;
            farProjected = Max(farProjected, Max(a, b));
        }
        const Float4 at = {res[0], res[1], res[0], res[1]};
        const Float4 low = at + Load2(&child.visMin);
        const Float4 high = at + Load4(&child.totalSize);
        lowest = low < lowest ? low : lowest;
        highest = high > highest ? high : highest;
        positions[i] = ZhqVector2(res[0], res[1]);
        ++i;
    }
    if (Runs)
        endRun();
    StackPassResult out;
    out.boundsMin = ZhqVector2(lowest[2], lowest[3]);
    out.boundsMax = ZhqVector2(highest[0], highest[1]);
    out.extent =
        ZhqVector2(std::fabs(highest[0] - lowest[2]), std::fabs(highest[1] - lowest[3])) + settings.sizePadding;
    out.visMax = ZhqVector2(std::fabs(highest[2] - lowest[0]), std::fabs(highest[3] - lowest[1]));
    return out;
}

using PassFunction = StackPassResult (*)(const StackSettings&, const StackChild*, size_t, ZhqVector2*,
                                         const ZhqVector2&);

template <int A, int S> PassFunction PickPass(bool wrap, const ZhqVector2& w, bool straight)
{
    if (!wrap)
        return straight ? &FastPass<A, S, false, 0, 1, true> : &FastPass<A, S, false, 0, 1, false>;
    if (w.x > 0.0f)
        return &FastPass<A, S, true, 0, 1>;
    if (w.x < 0.0f)
        return &FastPass<A, S, true, 0, -1>;
    if (w.y > 0.0f)
        return &FastPass<A, S, true, 1, 1>;
    if (w.y < 0.0f)
        return &FastPass<A, S, true, 1, -1>;
    return nullptr; // wrapping without a wrap direction: left to the general placer
}

StackPassResult RunPass(const StackSettings& settings, const StackChild* children, size_t count, ZhqVector2* positions,
                        const ZhqVector2& stackAnchored, bool straight)
{
    const ZhqVector2 w = StackDirection(settings.wrapGrowth);
    const bool wrap = settings.wrapLimit > 0.0f;
    PassFunction pass = nullptr;
    switch (static_cast<StackType>(settings.growth))
    {
    case StackType::Down:
        pass = PickPass<1, 1>(wrap, w, straight);
        break;
    case StackType::Up:
        pass = PickPass<1, -1>(wrap, w, straight);
        break;
    case StackType::Left:
        pass = PickPass<0, -1>(wrap, w, straight);
        break;
    case StackType::Right:
        pass = PickPass<0, 1>(wrap, w, straight);
        break;
    default:
        break;
    }
    // No growth, or wrapping without a wrap direction: rare enough for the general placer.
    if (!pass)
        return RunStackPassWithPlacer(settings, children, count, positions, stackAnchored);
    return pass(settings, children, count, positions, stackAnchored);
}
} // namespace

StackPassResult RunStackPass(const StackSettings& settings, const StackChild* children, size_t count,
                             ZhqVector2* positions, const ZhqVector2& stackAnchored)
{
    return RunPass(settings, children, count, positions, stackAnchored, true);
}

StackPassResult RunStackPassWithoutStraightPath(const StackSettings& settings, const StackChild* children, size_t count,
                                                ZhqVector2* positions, const ZhqVector2& stackAnchored)
{
    return RunPass(settings, children, count, positions, stackAnchored, false);
}
} // namespace KilnUI
