#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveWalk.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"

#include <cmath>
#include <vector>

#include <immintrin.h>

namespace CoastalWaves
{
void SegmentLengths(const Line& line, float* lengths, uint32_t k)
{
    for (; k + 4 <= line.count - 1; k += 4)
    {
        // Points k - 1 to k + 3, as x and y lanes.
        const float* p = line.points + 2 * (k - 1);
        const __m128 a01 = _mm_loadu_ps(p), a23 = _mm_loadu_ps(p + 4);
        const __m128 b01 = _mm_loadu_ps(p + 2), b23 = _mm_loadu_ps(p + 6);
        const __m128 ax = _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(2, 0, 2, 0)),
                     ay = _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 bx = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(2, 0, 2, 0)),
                     by = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 dx = _mm_sub_ps(bx, ax), dy = _mm_sub_ps(by, ay);
        _mm_storeu_ps(lengths + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    }
    for (; k + 1 < line.count; ++k)
    {
        const float* a = line.points + 2 * (k - 1);
        const float* b = line.points + 2 * k;
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        lengths[k] = std::sqrt(dx * dx + dy * dy);
    }
}

namespace
{
// SegmentLengths eight at a time in AVX2 (the caller asked the processor), lane for lane.
__attribute__((target("avx2"))) void SegmentLengths8(const Line& line, float* lengths)
{
    uint32_t k = 1;
    for (; k + 8 <= line.count - 1; k += 8)
    {
        // Points k - 1 to k + 7 as x and y lanes in the order k - 1, k, k + 3, k + 4 | k + 1,
        // k + 2, k + 5, k + 6 (the shuffles keep to their halves), put back in order at the end.
        const float* p = line.points + 2 * (k - 1);
        const __m256 a0 = _mm256_loadu_ps(p), a1 = _mm256_loadu_ps(p + 8);
        const __m256 b0 = _mm256_loadu_ps(p + 2), b1 = _mm256_loadu_ps(p + 10);
        const __m256 ax = _mm256_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 ay = _mm256_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 bx = _mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 by = _mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 dx = _mm256_sub_ps(bx, ax), dy = _mm256_sub_ps(by, ay);
        const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
        _mm256_storeu_ps(lengths + k,
                         _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(length), _MM_SHUFFLE(3, 1, 2, 0))));
    }
    SegmentLengths(line, lengths, k);
}

// A line walks at most this many sections ahead of its placement.
constexpr uint32_t kLaneLineCap = 1u << 16;

// The walk of kLanes lines side by side: per lane SectionWalk's state (the segment, the
// sections walked, the line's point count, room for records, its segment lengths and where its
// records go, and the lengths and distances of the walk).
template <uint32_t kLanes> struct LaneWalk
{
    uint32_t segment[kLanes] = {}, walked[kLanes] = {}, count[kLanes] = {}, room[kLanes] = {};
    const float* lengths[kLanes] = {};
    float* out[kLanes] = {};
    alignas(32) float along[kLanes] = {};
    alignas(32) float remaining[kLanes] = {};
    alignas(32) float length[kLanes] = {};
    alignas(32) float next[kLanes] = {};
    alignas(32) float after[kLanes] = {};
};

// Four lanes walked until one of them ends its line or fills its records. Between hand-overs
// the lanes' state is in locals none takes the address of, so it stays in registers: per lane
// the address of the length three segments ahead and where its next record goes, with their
// limits.
void StepLanes(LaneWalk<4>& s, float spacing)
{
    const __m128 spacingLanes = _mm_set1_ps(spacing);
    const auto select = [](__m128 mask, __m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
    __m128 vAlong = _mm_load_ps(s.along), vRemaining = _mm_load_ps(s.remaining), vLength = _mm_load_ps(s.length);
    __m128 vNext = _mm_load_ps(s.next), vAfter = _mm_load_ps(s.after);
    __m128i vSegment = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.segment));
    const float *a0 = s.lengths[0] + s.segment[0] + 3, *a1 = s.lengths[1] + s.segment[1] + 3;
    const float *a2 = s.lengths[2] + s.segment[2] + 3, *a3 = s.lengths[3] + s.segment[3] + 3;
    const float *const aEnd0 = s.lengths[0] + s.count[0] + 2, *const aEnd1 = s.lengths[1] + s.count[1] + 2;
    const float *const aEnd2 = s.lengths[2] + s.count[2] + 2, *const aEnd3 = s.lengths[3] + s.count[3] + 2;
    float *o0 = s.out[0] + 4 * size_t{s.walked[0]}, *o1 = s.out[1] + 4 * size_t{s.walked[1]};
    float *o2 = s.out[2] + 4 * size_t{s.walked[2]}, *o3 = s.out[3] + 4 * size_t{s.walked[3]};
    float* const oEnd0 = s.out[0] + 4 * size_t{std::min(s.room[0], kLaneLineCap)};
    float* const oEnd1 = s.out[1] + 4 * size_t{std::min(s.room[1], kLaneLineCap)};
    float* const oEnd2 = s.out[2] + 4 * size_t{std::min(s.room[2], kLaneLineCap)};
    float* const oEnd3 = s.out[3] + 4 * size_t{std::min(s.room[3], kLaneLineCap)};
    // A step moves a lane either to its next record or to its next segment, so the lanes'
    // smallest room left on either is a count of steps none of them stops in.
    for (;;)
    {
        ptrdiff_t steps = std::min(std::min(aEnd0 - a0, aEnd1 - a1), std::min(aEnd2 - a2, aEnd3 - a3));
        steps = std::min(steps, std::min(std::min(oEnd0 - o0, oEnd1 - o1), std::min(oEnd2 - o2, oEnd3 - o3)) / 4);
        if (steps <= 0)
            break;
        for (; steps > 0; --steps)
        {
            const __m128 ahead = _mm_setr_ps(*a0, *a1, *a2, *a3);
            const __m128 place = _mm_cmpgt_ps(vRemaining, spacingLanes);
            const uint32_t placed = static_cast<uint32_t>(_mm_movemask_ps(place));
            // Each lane's record, written where its next section goes (kept when placed).
            __m128 r0 = _mm_castsi128_ps(vSegment), r1 = vAlong, r2 = vLength, r3 = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(o0, r0);
            _mm_storeu_ps(o1, r1);
            _mm_storeu_ps(o2, r2);
            _mm_storeu_ps(o3, r3);
            const uint32_t b0 = placed & 1u, b1 = (placed >> 1) & 1u, b2 = (placed >> 2) & 1u, b3 = placed >> 3;
            o0 += 4 * b0;
            o1 += 4 * b1;
            o2 += 4 * b2;
            o3 += 4 * b3;
            a0 += 1 - b0;
            a1 += 1 - b1;
            a2 += 1 - b2;
            a3 += 1 - b3;
            vSegment = _mm_add_epi32(vSegment, _mm_add_epi32(_mm_set1_epi32(1), _mm_castps_si128(place)));
            vAlong = select(place, _mm_add_ps(vAlong, spacingLanes), _mm_sub_ps(spacingLanes, vRemaining));
            vRemaining = select(place, _mm_sub_ps(vRemaining, spacingLanes), _mm_add_ps(vRemaining, vNext));
            vLength = select(place, vLength, vNext);
            vNext = select(place, vNext, vAfter);
            vAfter = select(place, vAfter, ahead);
        }
    }
    _mm_store_ps(s.along, vAlong);
    _mm_store_ps(s.remaining, vRemaining);
    _mm_store_ps(s.length, vLength);
    _mm_store_ps(s.next, vNext);
    _mm_store_ps(s.after, vAfter);
    const float* as[4] = {a0, a1, a2, a3};
    float* os[4] = {o0, o1, o2, o3};
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        s.segment[lane] = static_cast<uint32_t>(as[lane] - s.lengths[lane] - 3);
        s.walked[lane] = static_cast<uint32_t>((os[lane] - s.out[lane]) / 4);
    }
}

// Eight lanes' records (segment, length along, segment length, 0), each where its lane's next
// section goes: lanes k and k + 4 in the halves of row k.
__attribute__((target("avx2"), always_inline)) inline void StoreRecords8(float* const o[8], __m256i segment,
                                                                         __m256 along, __m256 length)
{
    const __m256 r0 = _mm256_castsi256_ps(segment), r1 = along, r2 = length, r3 = _mm256_setzero_ps();
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 q0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 q1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 q2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 q3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    _mm_storeu_ps(o[0], _mm256_castps256_ps128(q0));
    _mm_storeu_ps(o[1], _mm256_castps256_ps128(q1));
    _mm_storeu_ps(o[2], _mm256_castps256_ps128(q2));
    _mm_storeu_ps(o[3], _mm256_castps256_ps128(q3));
    _mm_storeu_ps(o[4], _mm256_extractf128_ps(q0, 1));
    _mm_storeu_ps(o[5], _mm256_extractf128_ps(q1, 1));
    _mm_storeu_ps(o[6], _mm256_extractf128_ps(q2, 1));
    _mm_storeu_ps(o[7], _mm256_extractf128_ps(q3, 1));
}

// The same for eight lanes in AVX2 (the caller asked the processor): each lane's operations
// are the four-lane walk's, a select a blend of the same two values.
__attribute__((target("avx2"))) void StepLanes(LaneWalk<8>& s, float spacing)
{
    const __m256 spacingLanes = _mm256_set1_ps(spacing);
    __m256 vAlong = _mm256_load_ps(s.along), vRemaining = _mm256_load_ps(s.remaining);
    __m256 vLength = _mm256_load_ps(s.length), vNext = _mm256_load_ps(s.next), vAfter = _mm256_load_ps(s.after);
    __m256i vSegment = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.segment));
    const float* a[8];
    float* o[8];
    const float* aEnd[8];
    float* oEnd[8];
    for (uint32_t lane = 0; lane < 8; ++lane)
    {
        a[lane] = s.lengths[lane] + s.segment[lane] + 3;
        aEnd[lane] = s.lengths[lane] + s.count[lane] + 2;
        o[lane] = s.out[lane] + 4 * size_t{s.walked[lane]};
        oEnd[lane] = s.out[lane] + 4 * size_t{std::min(s.room[lane], kLaneLineCap)};
    }
    // A step enters the next segment when nothing is left of the one it is on, then places a
    // section when there is room on it: the same enters and sections in the same order as
    // steps that each do one of the two. As in four lanes, the lanes' smallest room left on
    // either side is a count of steps none of them stops in (one less on the segments, so no
    // step enters past the line's end and places there); the last steps of a line each do one.
    for (;;)
    {
        ptrdiff_t segmentsLeft = std::numeric_limits<ptrdiff_t>::max(), recordsLeft = segmentsLeft;
        for (uint32_t lane = 0; lane < 8; ++lane)
        {
            segmentsLeft = std::min<ptrdiff_t>(segmentsLeft, aEnd[lane] - a[lane]);
            recordsLeft = std::min<ptrdiff_t>(recordsLeft, (oEnd[lane] - o[lane]) / 4);
        }
        const bool both = segmentsLeft > 1;
        ptrdiff_t steps = both ? std::min(segmentsLeft - 1, recordsLeft) : std::min(segmentsLeft, recordsLeft);
        if (steps <= 0)
            break;
        for (; steps > 0; --steps)
        {
            uint32_t entered = 0;
            if (both)
            {
                const __m256 ahead = _mm256_setr_ps(*a[0], *a[1], *a[2], *a[3], *a[4], *a[5], *a[6], *a[7]);
                const __m256 enter = _mm256_cmp_ps(vRemaining, spacingLanes, _CMP_NGT_UQ);
                entered = static_cast<uint32_t>(_mm256_movemask_ps(enter));
                vSegment = _mm256_sub_epi32(vSegment, _mm256_castps_si256(enter));
                vAlong = _mm256_blendv_ps(vAlong, _mm256_sub_ps(spacingLanes, vRemaining), enter);
                vRemaining = _mm256_blendv_ps(vRemaining, _mm256_add_ps(vRemaining, vNext), enter);
                vLength = _mm256_blendv_ps(vLength, vNext, enter);
                vNext = _mm256_blendv_ps(vNext, vAfter, enter);
                vAfter = _mm256_blendv_ps(vAfter, ahead, enter);
            }
            const __m256 place = _mm256_cmp_ps(vRemaining, spacingLanes, _CMP_GT_OQ);
            const uint32_t placed = static_cast<uint32_t>(_mm256_movemask_ps(place));
            StoreRecords8(o, vSegment, vAlong, vLength);
            if (!both)
            {
                // One of the two, as SectionWalk steps: a lane that does not place enters.
                const __m256 ahead = _mm256_setr_ps(*a[0], *a[1], *a[2], *a[3], *a[4], *a[5], *a[6], *a[7]);
                entered = ~placed & 0xFFu;
                vSegment =
                    _mm256_add_epi32(vSegment, _mm256_add_epi32(_mm256_set1_epi32(1), _mm256_castps_si256(place)));
                vAlong = _mm256_blendv_ps(_mm256_sub_ps(spacingLanes, vRemaining), _mm256_add_ps(vAlong, spacingLanes),
                                          place);
                vRemaining =
                    _mm256_blendv_ps(_mm256_add_ps(vRemaining, vNext), _mm256_sub_ps(vRemaining, spacingLanes), place);
                vLength = _mm256_blendv_ps(vNext, vLength, place);
                vNext = _mm256_blendv_ps(vAfter, vNext, place);
                vAfter = _mm256_blendv_ps(ahead, vAfter, place);
            }
            else
            {
                vAlong = _mm256_blendv_ps(vAlong, _mm256_add_ps(vAlong, spacingLanes), place);
                vRemaining = _mm256_blendv_ps(vRemaining, _mm256_sub_ps(vRemaining, spacingLanes), place);
            }
#pragma GCC unroll 8
            for (uint32_t lane = 0; lane < 8; ++lane)
            {
                o[lane] += 4 * ((placed >> lane) & 1u);
                a[lane] += (entered >> lane) & 1u;
            }
        }
    }
    _mm256_store_ps(s.along, vAlong);
    _mm256_store_ps(s.remaining, vRemaining);
    _mm256_store_ps(s.length, vLength);
    _mm256_store_ps(s.next, vNext);
    _mm256_store_ps(s.after, vAfter);
    for (uint32_t lane = 0; lane < 8; ++lane)
    {
        s.segment[lane] = static_cast<uint32_t>(a[lane] - s.lengths[lane] - 3);
        s.walked[lane] = static_cast<uint32_t>((o[lane] - s.out[lane]) / 4);
    }
}
} // namespace

void CoastalWaveSystem::WalkLines(const uint32_t* pointCounts, const float* const* points, uint32_t lineCount,
                                  float spacing)
{
    if (m_bWideLanes)
        WalkLinesIn<8>(pointCounts, points, lineCount, spacing);
    else
        WalkLinesIn<4>(pointCounts, points, lineCount, spacing);
}

template <uint32_t kLanes>
void CoastalWaveSystem::WalkLinesIn(const uint32_t* pointCounts, const float* const* points, uint32_t lineCount,
                                    float spacing)
{
    // A line walks at most kLineCap sections ahead, the lines together about kTotalCap; a
    // line past either is walked again as it is placed.
    constexpr uint32_t kTotalCap = 1u << 18;
    if (m_Walked.size() < lineCount)
        m_Walked.resize(lineCount);
    // Each lane's state is the one SectionWalk keeps, in its operations lane for lane. The
    // lengths carry three zeros past a line's end, so the length three segments ahead needs
    // no clamp (SectionWalk's clamp reads the last segment's 0).
    std::vector<float> lengths[kLanes];
    uint32_t line[kLanes] = {};
    bool alive[kLanes] = {};
    LaneWalk<kLanes> s;
    uint32_t nextLine = 0, total = 0;
    const auto start = [&](uint32_t lane) {
        while (nextLine < lineCount)
        {
            const uint32_t j = nextLine++;
            WalkedLine& target = m_Walked[j];
            target.count = 0;
            target.complete = false;
            if (total >= kTotalCap)
                continue;
            const Line l{pointCounts[j], points[j]};
            lengths[lane].assign(l.count + 3, 0.0f);
            if constexpr (kLanes == 8)
                SegmentLengths8(l, lengths[lane].data());
            else
                SegmentLengths(l, lengths[lane].data());
            const float* lens = lengths[lane].data();
            if (target.records.size() < 4 * 1024)
                target.records.resize(4 * 1024);
            line[lane] = j;
            s.segment[lane] = 1;
            s.walked[lane] = 0;
            s.count[lane] = l.count;
            s.room[lane] = static_cast<uint32_t>(target.records.size() / 4);
            s.lengths[lane] = lens;
            s.out[lane] = target.records.data();
            s.length[lane] = lens[1];
            s.remaining[lane] = 0.0f + s.length[lane];
            s.along[lane] = spacing - 0.0f;
            s.next[lane] = lens[2];
            s.after[lane] = lens[3];
            return true;
        }
        return false;
    };
    // A lane whose line ended (or reached its cap) hands it over and, when refill, starts the
    // next; one whose records are full gets more. False when the lane has no line left.
    const auto settle = [&](uint32_t lane, bool refill) {
        for (;;)
        {
            WalkedLine& target = m_Walked[line[lane]];
            if (s.segment[lane] + 1 >= s.count[lane])
            {
                target.count = s.walked[lane];
                target.complete = true;
                // The placement reads records four at a time.
                if (target.records.size() < 4 * (size_t{s.walked[lane]} + 4))
                    target.records.resize(4 * (size_t{s.walked[lane]} + 4));
                total += s.walked[lane];
            }
            else if (s.walked[lane] >= kLaneLineCap)
                total += s.walked[lane]; // left incomplete
            else
            {
                if (s.walked[lane] >= s.room[lane])
                {
                    target.records.resize(target.records.size() * 2);
                    s.room[lane] = static_cast<uint32_t>(target.records.size() / 4);
                    s.out[lane] = target.records.data();
                }
                return true;
            }
            if (!refill || !start(lane))
                return alive[lane] = false;
        }
    };
    const auto stuck = [&](uint32_t lane) {
        return s.segment[lane] + 1 >= s.count[lane] || s.walked[lane] >= s.room[lane] || s.walked[lane] >= kLaneLineCap;
    };
    bool lanesFull = true;
    for (uint32_t lane = 0; lane < kLanes; ++lane)
        lanesFull = (alive[lane] = start(lane)) && lanesFull;
    if (lanesFull)
        for (bool all = true; all;)
        {
            StepLanes(s, spacing);
            for (uint32_t lane = 0; lane < kLanes; ++lane)
                all = settle(lane, true) && all;
        }
    // The lines still walking when no line is left to start finish one at a time.
    for (uint32_t lane = 0; lane < kLanes; ++lane)
        while (alive[lane])
        {
            if (stuck(lane) && !settle(lane, false))
                break;
            const uint32_t seg = s.segment[lane];
            float* record = s.out[lane] + 4 * s.walked[lane];
            std::memcpy(record, &seg, sizeof seg);
            record[1] = s.along[lane];
            record[2] = s.length[lane];
            record[3] = 0.0f;
            const float ahead = s.lengths[lane][seg + 3];
            if (s.remaining[lane] > spacing)
            {
                ++s.walked[lane];
                s.along[lane] = s.along[lane] + spacing;
                s.remaining[lane] = s.remaining[lane] - spacing;
            }
            else
            {
                ++s.segment[lane];
                s.along[lane] = spacing - s.remaining[lane];
                s.remaining[lane] = s.remaining[lane] + s.next[lane];
                s.length[lane] = s.next[lane];
                s.next[lane] = s.after[lane];
                s.after[lane] = ahead;
            }
        }
}
} // namespace CoastalWaves
