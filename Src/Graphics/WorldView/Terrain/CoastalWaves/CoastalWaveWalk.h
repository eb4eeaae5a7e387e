// The walk along a coastline's polyline that finds its cross-sections, one every spacing:
// one line at a time (SectionWalk), or many lines side by side in vector lanes
// (CoastalWaveSystem::WalkLines). Used by the placement only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <immintrin.h>

namespace CoastalWaves
{
struct Line
{
    uint32_t count;
    const float* points;
};

// Segments k to count - 2 of a line (from 1 unless the eight-lane version did some), each as
// one alone, four at a time; the rest of lengths stays as it was (0: read, never used).
void SegmentLengths(const Line& line, float* lengths, uint32_t k = 1);

// The cross-sections of a line, one every `spacing` along its polyline: each segment takes
// over the length its segment before had left. A section is its segment k (from point k - 1
// to point k) and the length along it; its parameter is k - 1 + along / length.
class SectionWalk
{
public:
    // lengths: scratch for the segments' lengths, found here four at a time.
    SectionWalk(const Line& line, float spacing, std::vector<float>& lengths)
        : m_Line(line), m_fSpacing(spacing), m_pLengths(nullptr)
    {
        // Segments 1 to count - 2, each as one alone; the ends stay 0 (read, never used).
        lengths.assign(line.count, 0.0f);
        SegmentLengths(line, lengths.data());
        m_pLengths = lengths.data();
        // Segment 1 entered with nothing carried.
        m_fLength = m_pLengths[1];
        m_fRemaining = 0.0f + m_fLength;
        m_fAlong = m_fSpacing - 0.0f;
        m_fNextLength = m_pLengths[std::min(2u, line.count - 1)];
    }

    // Up to `most` sections as records (segment, length along, segment length, unused); fewer when
    // the line ends. Each step either places a section on the segment or enters the next one,
    // chosen by masks: which it is follows the lengths and would be guessed wrong half the time.
    // A step that places none writes its entry all the same (at most `most` - 1, overwritten).
    uint32_t Walk(uint32_t most, float* records)
    {
        const __m128 spacing = _mm_set_ss(m_fSpacing);
        __m128 along = _mm_set_ss(m_fAlong), remaining = _mm_set_ss(m_fRemaining);
        __m128 length = _mm_set_ss(m_fLength), next = _mm_set_ss(m_fNextLength);
        uint32_t segment = m_uSegment, walked = 0;
        const uint32_t lastIndex = m_Line.count - 1;
        // The lengths of the segments after the next, loaded ahead from the segment a step
        // starts on: a load whose address waited on the step's choice would lengthen the chain
        // of steps.
        __m128 after = _mm_load_ss(m_pLengths + std::min(segment + 2, lastIndex));
        const auto select = [](__m128 mask, __m128 a, __m128 b) {
            return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
        };
        while (walked < most && segment + 1 < m_Line.count)
        {
            const __m128 ahead = _mm_load_ss(m_pLengths + std::min(segment + 3, lastIndex));
            const __m128 place = _mm_cmpgt_ss(remaining, spacing);
            const uint32_t placed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(place))) & 1u;
            std::memcpy(records + 4 * walked, &segment, sizeof segment);
            _mm_store_ss(records + 4 * walked + 1, along);
            _mm_store_ss(records + 4 * walked + 2, length);
            walked += placed;
            // Placed: the next section on this segment. Else the next segment takes over what
            // is left (carried = remaining): remaining = carried + its length, along = spacing
            // - carried.
            along = select(place, _mm_add_ss(along, spacing), _mm_sub_ss(spacing, remaining));
            remaining = select(place, _mm_sub_ss(remaining, spacing), _mm_add_ss(remaining, next));
            length = select(place, length, next);
            next = select(place, next, after);
            after = select(place, after, ahead);
            segment += 1u - placed;
        }
        m_uSegment = segment;
        m_fAlong = _mm_cvtss_f32(along);
        m_fRemaining = _mm_cvtss_f32(remaining);
        m_fLength = _mm_cvtss_f32(length);
        m_fNextLength = _mm_cvtss_f32(next);
        return walked;
    }

private:
    Line m_Line;
    float m_fSpacing;
    const float* m_pLengths;
    uint32_t m_uSegment = 1;
    float m_fLength = 0.0f, m_fRemaining = 0.0f, m_fAlong = 0.0f, m_fNextLength = 0.0f;
};
} // namespace CoastalWaves
