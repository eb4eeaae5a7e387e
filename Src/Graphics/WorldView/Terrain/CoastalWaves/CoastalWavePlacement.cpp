#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveWalk.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/QuadraticBSpline.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <type_traits>

#include <immintrin.h>

namespace CoastalWaves
{
namespace
{
using QuadraticBSpline::Point;

// Cross-sections looked at in one build, whatever the art's spacing: a hostile spacing near 0
// on a coast of rejected waves would otherwise walk for ever.
constexpr uint64_t kMaxSections = uint64_t{CoastalWaveSystem::kMaxWaves} * CoastalWaveSystem::kSections * 64;

Point UnitNormal(const Point& t)
{
    const float length = std::sqrt(t.x * t.x + t.y * t.y);
    if (!(length > 0.0f))
        return {0.0f, 0.0f};
    return {-t.y / length, t.x / length};
}

Point Unit(const Point& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(length > 0.0f))
        return {0.0f, 0.0f};
    return {v.x / length, v.y / length};
}

// The index pattern of one strip's quads from its first vertex.
struct QuadPattern
{
    alignas(16) uint16_t values[CoastalWaveSystem::kIndicesPerWave];
};
constexpr QuadPattern MakeQuadPattern()
{
    QuadPattern pattern{};
    for (uint32_t i = 0; i < CoastalWaveSystem::kSections; ++i)
    {
        const uint16_t b = static_cast<uint16_t>(2 * i);
        const uint16_t quad[6] = {b,
                                  static_cast<uint16_t>(b + 2),
                                  static_cast<uint16_t>(b + 1),
                                  static_cast<uint16_t>(b + 2),
                                  static_cast<uint16_t>(b + 3),
                                  static_cast<uint16_t>(b + 1)};
        for (uint32_t k = 0; k < 6; ++k)
            pattern.values[6 * i + k] = quad[k];
    }
    return pattern;
}
constexpr QuadPattern kQuadPattern = MakeQuadPattern();

// Per cross-section the fixed floats after a strip vertex's point and normal: across 0, along
// i / 16 on the left; across 1, along on the right (the slot or-ed into lane 2 of each).
struct StripTails
{
    alignas(16) float left[CoastalWaveSystem::kSections + 1][4];
    alignas(16) float right[CoastalWaveSystem::kSections + 1][4];
};
constexpr StripTails MakeStripTails()
{
    StripTails tails{};
    for (uint32_t i = 0; i <= CoastalWaveSystem::kSections; ++i)
    {
        const float along = static_cast<float>(i) / static_cast<float>(CoastalWaveSystem::kSections);
        tails.left[i][1] = along;
        tails.right[i][0] = 1.0f;
        tails.right[i][1] = along;
    }
    return tails;
}
constexpr StripTails kStripTails = MakeStripTails();
static_assert(CoastalWaveSystem::kIndicesPerWave % 8 == 0, "a strip's indices are written eight at a time");

Line LineAt(const Engine::SplineSet& lines, uint32_t index)
{
    const int32_t i = static_cast<int32_t>(index);
    return {static_cast<uint32_t>(std::max(lines.GetPointCount(i), 0)), lines.GetPoints(i)};
}

// Four records or rows (lanes k and k + 4 of a[k]) turned into rows of their four values, as
// _MM_TRANSPOSE4_PS turns four in each half.
__attribute__((target("avx2"), always_inline)) inline void Transpose8(__m256& a, __m256& b, __m256& c, __m256& d)
{
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
    const __m256 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    b = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    c = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    d = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

__attribute__((target("avx2"), always_inline)) inline __m256 Halves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The curve's blend of three points by three weights, lane for lane as in SectionFrames4.
__attribute__((target("avx2"), always_inline)) inline __m256 Blend8(__m256 a, __m256 b, __m256 c, __m256 p0, __m256 p1,
                                                                    __m256 p2)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, p0), _mm256_mul_ps(b, p1)), _mm256_mul_ps(c, p2));
}

// SectionSegments4 for eight sections in AVX2 (the caller asked the processor), lane for lane.
__attribute__((target("avx2"))) void SectionSegments8(float lastPlusOne, uint32_t last, const float* records,
                                                      float* parameters, int32_t* firsts, float* us)
{
    __m256 segment = Halves(_mm_loadu_ps(records), _mm_loadu_ps(records + 16));
    __m256 along = Halves(_mm_loadu_ps(records + 4), _mm_loadu_ps(records + 20));
    __m256 length = Halves(_mm_loadu_ps(records + 8), _mm_loadu_ps(records + 24));
    __m256 unused = Halves(_mm_loadu_ps(records + 12), _mm_loadu_ps(records + 28));
    Transpose8(segment, along, length, unused);
    const __m256i before = _mm256_sub_epi32(_mm256_castps_si256(segment), _mm256_set1_epi32(1));
    const __m256 parameter = _mm256_add_ps(_mm256_cvtepi32_ps(before), _mm256_div_ps(along, length));
    _mm256_storeu_ps(parameters, parameter);
    const __m256 t = _mm256_add_ps(parameter, _mm256_set1_ps(1.0f));
    const __m256 above = _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256 end = _mm256_cmp_ps(t, _mm256_set1_ps(lastPlusOne), _CMP_GE_OQ);
    const __m256i inside = _mm256_castps_si256(_mm256_andnot_ps(end, above));
    const __m256i floor = _mm256_cvttps_epi32(t);
    const __m256i first =
        _mm256_or_si256(_mm256_and_si256(inside, floor),
                        _mm256_and_si256(_mm256_castps_si256(end), _mm256_set1_epi32(static_cast<int32_t>(last))));
    const __m256 rest = _mm256_sub_ps(t, _mm256_cvtepi32_ps(floor));
    const __m256 u =
        _mm256_or_ps(_mm256_and_ps(_mm256_castsi256_ps(inside), rest), _mm256_and_ps(end, _mm256_set1_ps(1.0f)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(firsts), first);
    _mm256_storeu_ps(us, u);
}

// SectionFrames4 for eight sections in AVX2 (the caller asked the processor), lane for lane.
__attribute__((target("avx2"))) void SectionFrames8(const float* points, const int32_t* firsts, const float* us,
                                                    float* x, float* y, float* nx, float* ny)
{
    const float* p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = points + 2 * static_cast<uint32_t>(firsts[i]);
    // x0 y0 x1 y1 of sections k and k + 4, then their x2 y2.
    __m256 x0 = Halves(_mm_loadu_ps(p[0]), _mm_loadu_ps(p[4])), y0 = Halves(_mm_loadu_ps(p[1]), _mm_loadu_ps(p[5]));
    __m256 x1 = Halves(_mm_loadu_ps(p[2]), _mm_loadu_ps(p[6])), y1 = Halves(_mm_loadu_ps(p[3]), _mm_loadu_ps(p[7]));
    Transpose8(x0, y0, x1, y1);
    const auto tail = [](const float* q) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 4)));
    };
    const __m256 tails01 = _mm256_unpacklo_ps(Halves(tail(p[0]), tail(p[4])), Halves(tail(p[1]), tail(p[5])));
    const __m256 tails23 = _mm256_unpacklo_ps(Halves(tail(p[2]), tail(p[6])), Halves(tail(p[3]), tail(p[7])));
    const __m256 x2 = _mm256_shuffle_ps(tails01, tails23, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 y2 = _mm256_shuffle_ps(tails01, tails23, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 vu = _mm256_loadu_ps(us);
    const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    const __m256 rest = _mm256_sub_ps(one, vu);
    const __m256 w0 = _mm256_mul_ps(_mm256_mul_ps(half, rest), rest);
    const __m256 w1 = _mm256_sub_ps(_mm256_add_ps(half, vu), _mm256_mul_ps(vu, vu));
    const __m256 w2 = _mm256_mul_ps(_mm256_mul_ps(half, vu), vu);
    const __m256 d0 = _mm256_sub_ps(vu, one), d1 = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(2.0f), vu)), d2 = vu;
    const __m256 px = Blend8(w0, w1, w2, x0, x1, x2), py = Blend8(w0, w1, w2, y0, y1, y2);
    const __m256 tx = Blend8(d0, d1, d2, x0, x1, x2), ty = Blend8(d0, d1, d2, y0, y1, y2);
    const __m256 norm = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(tx, tx), _mm256_mul_ps(ty, ty)));
    const __m256 some = _mm256_cmp_ps(norm, _mm256_setzero_ps(), _CMP_GT_OQ);
    _mm256_storeu_ps(x, px);
    _mm256_storeu_ps(y, py);
    _mm256_storeu_ps(nx, _mm256_and_ps(some, _mm256_div_ps(_mm256_xor_ps(ty, _mm256_set1_ps(-0.0f)), norm)));
    _mm256_storeu_ps(ny, _mm256_and_ps(some, _mm256_div_ps(tx, norm)));
}

// The mean normals of four waves' frames, each lane MeanNormal's sums and Unit in their order,
// stored as x, y pairs.
template <typename Frames> void MeanNormals4(const Frames* frames, float* out)
{
    __m128 x = _mm_setzero_ps(), y = _mm_setzero_ps();
#pragma GCC unroll 17
    for (uint32_t i = 0; i <= CoastalWaveSystem::kSections; ++i)
    {
        x = _mm_add_ps(
            x, _mm_setr_ps(frames[0].normalX[i], frames[1].normalX[i], frames[2].normalX[i], frames[3].normalX[i]));
        y = _mm_add_ps(
            y, _mm_setr_ps(frames[0].normalY[i], frames[1].normalY[i], frames[2].normalY[i], frames[3].normalY[i]));
    }
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
    const __m128 some = _mm_cmpgt_ps(length, _mm_setzero_ps());
    const __m128 ux = _mm_and_ps(some, _mm_div_ps(x, length)), uy = _mm_and_ps(some, _mm_div_ps(y, length));
    _mm_storeu_ps(out, _mm_unpacklo_ps(ux, uy));
    _mm_storeu_ps(out + 4, _mm_unpackhi_ps(ux, uy));
}

// count value-made (zero) elements in place of what v held, copied in from a block of them:
// the copy of trivially copyable elements is a move of bytes, several times faster than the
// value-making one by one that assign and resize do.
template <size_t kBlock, typename T> void AssignZeroed(std::vector<T>& v, size_t count)
{
    static_assert(std::is_trivially_copyable_v<T>, "the elements are copied as bytes");
    static constexpr T kZero[kBlock] = {};
    v.clear();
    v.reserve(count);
    while (v.size() < count)
        v.insert(v.end(), kZero, kZero + std::min(kBlock, count - v.size()));
}

// A wave's seventeen values (parameters, or a row of its frames) copied in place, not by a
// call for each.
inline void CopySections(const float* from, float* to)
{
    static_assert(CoastalWaveSystem::kSections + 1 == 17, "a wave's values are four groups of four and one");
    for (uint32_t i = 0; i < 16; i += 4)
        _mm_storeu_ps(to + i, _mm_loadu_ps(from + i));
    to[16] = from[16];
}

// The unit mean of a wave's seventeen normals, summed in order.
Point MeanNormal(const float* nx, const float* ny)
{
    Point sum{0.0f, 0.0f};
#pragma GCC unroll 17
    for (uint32_t i = 0; i <= CoastalWaveSystem::kSections; ++i)
    {
        sum.x += nx[i];
        sum.y += ny[i];
    }
    return Unit(sum);
}

// Four sections' parameters, and the curve segment (its first point) and u at each parameter
// + 1 as Locate finds them, lane for lane: found for a batch ahead of the curve points, the
// points' loads no longer wait on the steps that give their addresses.
void SectionSegments4(float lastPlusOne, __m128i last, const float* records, float* parameters, int32_t* firsts,
                      float* us)
{
    __m128 segment = _mm_loadu_ps(records), along = _mm_loadu_ps(records + 4);
    __m128 length = _mm_loadu_ps(records + 8), unused = _mm_loadu_ps(records + 12);
    _MM_TRANSPOSE4_PS(segment, along, length, unused);
    const __m128i before = _mm_sub_epi32(_mm_castps_si128(segment), _mm_set1_epi32(1));
    const __m128 parameter = _mm_add_ps(_mm_cvtepi32_ps(before), _mm_div_ps(along, length));
    _mm_storeu_ps(parameters, parameter);
    const __m128 t = _mm_add_ps(parameter, _mm_set1_ps(1.0f));
    // Not above 0 (or NaN): segment 0 at u 0; at or past the last segment's end: the last at u
    // 1; else the floor of t (t is positive and below it) and what is left.
    const __m128 above = _mm_cmpgt_ps(t, _mm_setzero_ps());
    const __m128 end = _mm_cmpge_ps(t, _mm_set1_ps(lastPlusOne));
    const __m128i inside = _mm_castps_si128(_mm_andnot_ps(end, above));
    const __m128i floor = _mm_cvttps_epi32(t);
    const __m128i first = _mm_or_si128(_mm_and_si128(inside, floor), _mm_and_si128(_mm_castps_si128(end), last));
    const __m128 rest = _mm_sub_ps(t, _mm_cvtepi32_ps(floor));
    const __m128 u = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(inside), rest), _mm_and_ps(end, _mm_set1_ps(1.0f)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(firsts), first);
    _mm_storeu_ps(us, u);
}

// Four sections' curve frames from their segments: each lane the operations of
// EvaluateWithTangent and UnitNormal on its section, in their order, stored as rows of x, y,
// normal x and normal y.
void SectionFrames4(const float* points, const int32_t* firsts, const float* us, float* x, float* y, float* nx,
                    float* ny)
{
    __m128 rows[4], tails[4];
    for (int i = 0; i < 4; ++i)
    {
        const float* p = points + 2 * static_cast<uint32_t>(firsts[i]);
        rows[i] = _mm_loadu_ps(p);                                                             // x0 y0 x1 y1
        tails[i] = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4))); // x2 y2
    }
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    const __m128 x0 = rows[0], y0 = rows[1], x1 = rows[2], y1 = rows[3];
    const __m128 tails01 = _mm_unpacklo_ps(tails[0], tails[1]), tails23 = _mm_unpacklo_ps(tails[2], tails[3]);
    const __m128 x2 = _mm_movelh_ps(tails01, tails23), y2 = _mm_movehl_ps(tails23, tails01);
    const __m128 vu = _mm_loadu_ps(us);
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 rest = _mm_sub_ps(one, vu);
    const __m128 w0 = _mm_mul_ps(_mm_mul_ps(half, rest), rest);
    const __m128 w1 = _mm_sub_ps(_mm_add_ps(half, vu), _mm_mul_ps(vu, vu));
    const __m128 w2 = _mm_mul_ps(_mm_mul_ps(half, vu), vu);
    const __m128 d0 = _mm_sub_ps(vu, one), d1 = _mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(2.0f), vu)), d2 = vu;
    const auto blend = [](__m128 a, __m128 b, __m128 c, __m128 p0, __m128 p1, __m128 p2) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, p0), _mm_mul_ps(b, p1)), _mm_mul_ps(c, p2));
    };
    const __m128 px = blend(w0, w1, w2, x0, x1, x2), py = blend(w0, w1, w2, y0, y1, y2);
    const __m128 tx = blend(d0, d1, d2, x0, x1, x2), ty = blend(d0, d1, d2, y0, y1, y2);
    const __m128 norm = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(tx, tx), _mm_mul_ps(ty, ty)));
    const __m128 some = _mm_cmpgt_ps(norm, _mm_setzero_ps());
    const __m128 negative = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    _mm_storeu_ps(x, px);
    _mm_storeu_ps(y, py);
    _mm_storeu_ps(nx, _mm_and_ps(some, _mm_div_ps(_mm_xor_ps(ty, negative), norm)));
    _mm_storeu_ps(ny, _mm_and_ps(some, _mm_div_ps(tx, norm)));
}
// A strip's seventeen normals pulled toward the wave's mean direction (so the strip does not
// fold on bends) and made unit again, four at a time (the last alone): rows of x and y.
void PulledNormals(const float* nx, const float* ny, float meanX, float meanY, float* outX, float* outY)
{
    const __m128 pull = _mm_set1_ps(0.75f), mx = _mm_set1_ps(meanX), my = _mm_set1_ps(meanY);
    const auto group = [&](__m128 x, __m128 y, __m128& ux, __m128& uy) {
        const __m128 pulledX = _mm_add_ps(_mm_mul_ps(pull, x), mx), pulledY = _mm_add_ps(_mm_mul_ps(pull, y), my);
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(pulledX, pulledX), _mm_mul_ps(pulledY, pulledY)));
        const __m128 some = _mm_cmpgt_ps(length, _mm_setzero_ps());
        ux = _mm_and_ps(some, _mm_div_ps(pulledX, length));
        uy = _mm_and_ps(some, _mm_div_ps(pulledY, length));
    };
    __m128 ux, uy;
    for (uint32_t i = 0; i < CoastalWaveSystem::kSections; i += 4)
    {
        group(_mm_loadu_ps(nx + i), _mm_loadu_ps(ny + i), ux, uy);
        _mm_storeu_ps(outX + i, ux);
        _mm_storeu_ps(outY + i, uy);
    }
    group(_mm_load_ss(nx + CoastalWaveSystem::kSections), _mm_load_ss(ny + CoastalWaveSystem::kSections), ux, uy);
    _mm_store_ss(outX + CoastalWaveSystem::kSections, ux);
    _mm_store_ss(outY + CoastalWaveSystem::kSections, uy);
}

// The same eight at a time in AVX2 (the caller asked the processor), lane for lane.
__attribute__((target("avx2"))) void PulledNormals8(const float* nx, const float* ny, float meanX, float meanY,
                                                    float* outX, float* outY)
{
    const __m256 pull = _mm256_set1_ps(0.75f), mx = _mm256_set1_ps(meanX), my = _mm256_set1_ps(meanY);
    for (uint32_t i = 0; i < CoastalWaveSystem::kSections; i += 8)
    {
        const __m256 pulledX = _mm256_add_ps(_mm256_mul_ps(pull, _mm256_loadu_ps(nx + i)), mx);
        const __m256 pulledY = _mm256_add_ps(_mm256_mul_ps(pull, _mm256_loadu_ps(ny + i)), my);
        const __m256 length =
            _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(pulledX, pulledX), _mm256_mul_ps(pulledY, pulledY)));
        const __m256 some = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
        _mm256_storeu_ps(outX + i, _mm256_and_ps(some, _mm256_div_ps(pulledX, length)));
        _mm256_storeu_ps(outY + i, _mm256_and_ps(some, _mm256_div_ps(pulledY, length)));
    }
    const uint32_t last = CoastalWaveSystem::kSections;
    const float pulledX = 0.75f * nx[last] + meanX, pulledY = 0.75f * ny[last] + meanY;
    const __m128 length = _mm_sqrt_ss(_mm_set_ss(pulledX * pulledX + pulledY * pulledY));
    const __m128 some = _mm_cmpgt_ss(length, _mm_setzero_ps());
    _mm_store_ss(outX + last, _mm_and_ps(some, _mm_div_ss(_mm_set_ss(pulledX), length)));
    _mm_store_ss(outY + last, _mm_and_ps(some, _mm_div_ss(_mm_set_ss(pulledY), length)));
}

// The fixed lanes of one strip.
struct StripLanes
{
    float slot;
    __m128 slotLane; // or-ed into a tail's zero lane
    __m128 width, offset;
    float widthValue, offsetValue;
};

// Sections first to first + count - 1 of a strip (lanes of x, y and pulled normal x and y; the
// count 4, or 1 for the last): their vertex pairs written from out, the box grown vertex after
// vertex.
template <uint32_t kCount>
inline __attribute__((always_inline)) void StripGroup(const StripLanes& lanes, __m128 x, __m128 y, __m128 nX, __m128 nY,
                                                      uint32_t first, float* out, __m128& low, __m128& high)
{
    const __m128 px = _mm_add_ps(x, lanes.offset);
    __m128 l0 = _mm_sub_ps(px, _mm_mul_ps(lanes.width, nX)), l1 = _mm_sub_ps(y, _mm_mul_ps(lanes.width, nY));
    __m128 r0 = _mm_add_ps(px, _mm_mul_ps(lanes.width, nX)), r1 = _mm_add_ps(y, _mm_mul_ps(lanes.width, nY));
    __m128 l2 = nX, l3 = nY, r2 = nX, r3 = nY;
    _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 left[4] = {l0, l1, l2, l3}, right[4] = {r0, r1, r2, r3};
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kCount; ++k)
    {
        // Two vertices, fourteen floats: x y nx ny across along slot, twice. Each tail is
        // written four floats wide, its last over the float after it, which the next store
        // writes again; the last section of a strip has nothing after it to write over.
        const uint32_t i = first + k;
        float* o = out + 14 * k;
        low = _mm_min_ps(right[k], _mm_min_ps(left[k], low));
        high = _mm_max_ps(right[k], _mm_max_ps(left[k], high));
        _mm_storeu_ps(o, left[k]);
        _mm_storeu_ps(o + 4, _mm_or_ps(_mm_load_ps(kStripTails.left[i]), lanes.slotLane));
        _mm_storeu_ps(o + 7, right[k]);
        if (i < CoastalWaveSystem::kSections)
            _mm_storeu_ps(o + 11, _mm_or_ps(_mm_load_ps(kStripTails.right[i]), lanes.slotLane));
        else
        {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 11),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kStripTails.right[i])));
            o[13] = lanes.slot;
        }
    }
}

// Sections first to first + 7 of a strip in AVX2 (the caller asked the processor): each lane
// the operations of StripGroup on its section. Lanes k and k + 4 come out in the halves of
// row k, so the box grows over the first four sections from the box so far in the low halves
// and over the last four from nothing in the high halves; the high box taken after the low one
// (min(v, box) keeps the box on ties and NaN) is the box the eight vertex pairs in order give.
__attribute__((target("avx2"))) void StripGroup8(const StripLanes& lanes, const float* x, const float* y,
                                                 const float* pulledX, const float* pulledY, uint32_t first, float* out,
                                                 __m128& low, __m128& high)
{
    const __m256 width = _mm256_set1_ps(lanes.widthValue);
    const __m256 nX = _mm256_loadu_ps(pulledX), nY = _mm256_loadu_ps(pulledY);
    const __m256 px = _mm256_add_ps(_mm256_loadu_ps(x), _mm256_set1_ps(lanes.offsetValue));
    const __m256 vy = _mm256_loadu_ps(y);
    const __m256 wx = _mm256_mul_ps(width, nX), wy = _mm256_mul_ps(width, nY);
    __m256 left[4] = {_mm256_sub_ps(px, wx), _mm256_sub_ps(vy, wy), nX, nY};
    __m256 right[4] = {_mm256_add_ps(px, wx), _mm256_add_ps(vy, wy), nX, nY};
    Transpose8(left[0], left[1], left[2], left[3]);
    Transpose8(right[0], right[1], right[2], right[3]);
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    __m256 low8 = _mm256_insertf128_ps(infinity, low, 0);
    __m256 high8 = _mm256_insertf128_ps(_mm256_xor_ps(infinity, _mm256_set1_ps(-0.0f)), high, 0);
#pragma GCC unroll 4
    for (uint32_t k = 0; k < 4; ++k)
    {
        low8 = _mm256_min_ps(right[k], _mm256_min_ps(left[k], low8));
        high8 = _mm256_max_ps(right[k], _mm256_max_ps(left[k], high8));
    }
    // The vertex pairs in order, sections first + k in the low halves then first + k + 4 in the
    // high ones: each vertex's point and normal with its tail in one store, the last float of
    // a right tail written over by the next pair (the caller's last section comes after).
#pragma GCC unroll 8
    for (uint32_t k = 0; k < 8; ++k)
    {
        const uint32_t i = first + k;
        float* o = out + 14 * k;
        const __m256 leftTail = _mm256_castps128_ps256(_mm_or_ps(_mm_load_ps(kStripTails.left[i]), lanes.slotLane));
        const __m256 rightTail = _mm256_castps128_ps256(_mm_or_ps(_mm_load_ps(kStripTails.right[i]), lanes.slotLane));
        if (k < 4)
        {
            _mm256_storeu_ps(o, _mm256_permute2f128_ps(left[k], leftTail, 0x20));
            _mm256_storeu_ps(o + 7, _mm256_permute2f128_ps(right[k], rightTail, 0x20));
        }
        else
        {
            _mm256_storeu_ps(o, _mm256_permute2f128_ps(left[k - 4], leftTail, 0x21));
            _mm256_storeu_ps(o + 7, _mm256_permute2f128_ps(right[k - 4], rightTail, 0x21));
        }
    }
    low = _mm_min_ps(_mm256_extractf128_ps(low8, 1), _mm256_castps256_ps128(low8));
    high = _mm_max_ps(_mm256_extractf128_ps(high8, 1), _mm256_castps256_ps128(high8));
}
} // namespace

int32_t WaterQuery::FirstLandAlong(float x, float y, float dx, float dy, float step, int32_t first, int32_t last) const
{
    for (int32_t k = first; k <= last; ++k)
    {
        const float distance = step * static_cast<float>(k);
        if (GetWaterTypeAt(x + distance * dx, y + distance * dy) == WaterType::None)
            return k;
    }
    return -1;
}

void WaterQuery::FirstLandAlong4(const float x[4], const float y[4], const float dx[4], const float dy[4],
                                 uint32_t count, float step, int32_t first, int32_t last, int32_t out[4]) const
{
    for (uint32_t i = 0; i < count && i < 4; ++i)
        out[i] = FirstLandAlong(x[i], y[i], dx[i], dy[i], step, first, last);
}

void WaterQuery::FirstLandAlong8(const float x[8], const float y[8], const float dx[8], const float dy[8],
                                 uint32_t count, float step, int32_t first, int32_t last, int32_t out[8]) const
{
    FirstLandAlong4(x, y, dx, dy, std::min(count, 4u), step, first, last, out);
    if (count > 4)
        FirstLandAlong4(x + 4, y + 4, dx + 4, dy + 4, count - 4, step, first, last, out + 4);
}

bool CoastalWaveSystem::FacesNarrowWater(float x, float y, float nx, float ny) const
{
    if (!m_pWater)
        return false;
    // The first step 10 along the normal chooses the side: with water there, land in the next
    // 130 units makes the water narrow. The steps are asked for together; those past the first
    // count only when it had water.
    const int32_t land = m_pWater->FirstLandAlong(x, y, nx, ny, 10.0f, 1, 14);
    if (land != 1)
        return land >= 2;
    return NarrowBehind(x, y, nx, ny);
}

bool CoastalWaveSystem::NarrowBehind(float x, float y, float nx, float ny) const
{
    // Land 10 along the normal: the other side, if it has water there.
    if (m_pWater->GetWaterTypeAt(x - 10.0f * nx, y - 10.0f * ny) == WaterType::None)
        return true;
    return m_pWater->FirstLandAlong(x, y, -nx, -ny, 10.0f, 2, 14) >= 2;
}

template <uint32_t kLanes>
void CoastalWaveSystem::FacesNarrowWaterLanes(const float* x, const float* y, const float* nx, const float* ny,
                                              uint32_t count, bool* narrow) const
{
    count = std::min(count, kLanes);
    if (!m_pWater)
    {
        std::fill(narrow, narrow + count, false);
        return;
    }
    int32_t land[kLanes];
    if constexpr (kLanes == 8)
        m_pWater->FirstLandAlong8(x, y, nx, ny, count, 10.0f, 1, 14, land);
    else
        m_pWater->FirstLandAlong4(x, y, nx, ny, count, 10.0f, 1, 14, land);
    for (uint32_t i = 0; i < count; ++i)
        narrow[i] = land[i] != 1 ? land[i] >= 2 : NarrowBehind(x[i], y[i], nx[i], ny[i]);
}

void CoastalWaveSystem::FacesNarrowWater4(const float x[4], const float y[4], const float nx[4], const float ny[4],
                                          uint32_t count, bool narrow[4]) const
{
    FacesNarrowWaterLanes<4>(x, y, nx, ny, count, narrow);
}

void CoastalWaveSystem::FacesNarrowWater8(const float x[8], const float y[8], const float nx[8], const float ny[8],
                                          uint32_t count, bool narrow[8]) const
{
    FacesNarrowWaterLanes<8>(x, y, nx, ny, count, narrow);
}

bool CoastalWaveSystem::WideLanesSupported()
{
    static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return supported;
}

void CoastalWaveSystem::SetWideLanes(bool on)
{
    m_bWideLanes = on && WideLanesSupported();
}

bool CoastalWaveSystem::HitsCrashSpline(float x, float y, float rx, float ry) const
{
    const float ex = 16.0f * rx, ey = 16.0f * ry;
    for (const CrashSpline& spline : m_CrashSplines)
    {
        if (!spline.points || spline.count == 0)
            continue;
        if (!(spline.minX <= x && x < spline.maxX && spline.minY <= y && y < spline.maxY))
            continue;
        for (uint32_t k = 0; k < spline.count; ++k)
        {
            const float* a = spline.points + 2 * k;
            const float* b = spline.points + 2 * std::min(k + 1, spline.count - 1);
            const float sx = b[0] - a[0], sy = b[1] - a[1];
            const float det = ex * sy - ey * sx;
            if (!(std::fabs(det) > 0.0f))
                continue;
            const float ox = a[0] - x, oy = a[1] - y;
            const float t = (ox * sy - oy * sx) / det; // along the wave's probe
            const float u = (ox * ey - oy * ex) / det; // along the cliff segment
            if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)
                return true;
        }
    }
    return false;
}

void CoastalWaveSystem::PlaceWaves(const WaveSettingsEntry& settings)
{
    m_Waves.clear();
    m_Frames.clear();
    m_CrashSplines.clear();
    if (!m_pLines)
        return;
    const Engine::SplineSet lines(m_pLines);
    const float spacing = settings.waveLength / static_cast<float>(kSections);
    // The coastlines that can hold waves, their sections walked together up front.
    std::vector<uint32_t> pointCounts;
    std::vector<const float*> linePoints;
    for (int32_t j = 0, n = lines.GetCount(); j < n && spacing > 0.0f; ++j)
    {
        const Line line = LineAt(lines, static_cast<uint32_t>(j));
        if (lines.GetKind(j) == kCoastlineKind && line.points && lines.GetFloatsPerPoint(j) == 2 && line.count > 3)
        {
            pointCounts.push_back(line.count);
            linePoints.push_back(line.points);
        }
    }
    WalkLines(pointCounts.data(), linePoints.data(), static_cast<uint32_t>(pointCounts.size()), spacing);
    // Room for the waves the walked lines can hold, so the frames are not moved as they grow.
    size_t walkedWaves = 0;
    for (size_t j = 0; j < pointCounts.size(); ++j)
        walkedWaves += m_Walked[j].complete ? m_Walked[j].count / kSections : 0;
    walkedWaves = std::min<size_t>(walkedWaves, kMaxWaves);
    m_Waves.reserve(walkedWaves);
    m_Frames.reserve(walkedWaves);
    uint32_t coastline = 0;
    uint64_t sections = 0;
    for (int32_t j = 0, n = lines.GetCount(); j < n; ++j)
    {
        const uint8_t kind = lines.GetKind(j);
        const Line line = LineAt(lines, static_cast<uint32_t>(j));
        if (!line.points || lines.GetFloatsPerPoint(j) != 2)
            continue;
        if (kind == kCliffKind)
        {
            const uint32_t value = static_cast<uint32_t>(lines.GetValue(j));
            if (std::find(settings.splineTypes.begin(), settings.splineTypes.end(), value) ==
                settings.splineTypes.end())
                continue;
            CrashSpline crash{line.points, line.count, line.points[0], line.points[1], line.points[0], line.points[1]};
            for (uint32_t k = 1; k < line.count; ++k)
            {
                crash.minX = std::min(crash.minX, line.points[2 * k]);
                crash.maxX = std::max(crash.maxX, line.points[2 * k]);
                crash.minY = std::min(crash.minY, line.points[2 * k + 1]);
                crash.maxY = std::max(crash.maxY, line.points[2 * k + 1]);
            }
            crash.minX -= 10.0f;
            crash.minY -= 10.0f;
            crash.maxX += 10.0f;
            crash.maxY += 10.0f;
            m_CrashSplines.push_back(crash);
            continue;
        }
        if (kind != kCoastlineKind || line.count <= 3 || !(spacing > 0.0f))
            continue;
        const WalkedLine* walked = &m_Walked[coastline++];
        if (m_Waves.size() >= kMaxWaves || sections >= kMaxSections)
            continue; // nothing more can be stored; the cliff lines above still count
        // A coastline whose start touches a lake is a lake shore: no breakers there.
        const Point start = QuadraticBSpline::Evaluate(line.count, line.points, 1.5f);
        const Point startTangent = QuadraticBSpline::Tangent(line.count, line.points, 1.5f);
        const float sideX = -startTangent.y * 10.0f, sideY = startTangent.x * 10.0f;
        if (m_pWater && (m_pWater->GetWaterTypeAt(start.x + sideX, start.y + sideY) == WaterType::Lake ||
                         m_pWater->GetWaterTypeAt(start.x - sideX, start.y - sideY) == WaterType::Lake))
            continue;

        PlaceAlong(static_cast<uint32_t>(j), line.count, line.points, spacing, sections, walked);
    }
}

void CoastalWaveSystem::PlaceAlong(uint32_t spline, uint32_t pointCount, const float* points, float spacing,
                                   uint64_t& sections, const WalkedLine* prewalked)
{
    const Line line{pointCount, points};
    // The line is walked a batch of waves at a time: their sections' curve segments four at
    // once, then their frames (rows of x, y, normal x and normal y, section i at i), then the
    // water asked about the sections every wave asks about (its first nine: a wave is still
    // open there whatever the sections before found), then each wave's fate in order.
    constexpr uint32_t kBatchWaves = 16, kBatchSections = kBatchWaves * kSections;
    constexpr uint32_t kAlwaysAsked = kSections / 2 + 1;
    constexpr uint32_t kRow = kBatchSections + 4; // room for the last group's four lanes
    alignas(16) float rows[4][kRow];
    float* const rx = rows[0];
    float* const ry = rows[1];
    float* const rnx = rows[2];
    float* const rny = rows[3];
    alignas(16) float parameters[kRow];
    alignas(16) int32_t firsts[kBatchSections];
    alignas(16) float us[kBatchSections];
    bool faces[kRow];
    {
        // The first wave's first section starts the line; the others take over the section
        // their wave before ended on.
        const Point p = QuadraticBSpline::Evaluate(line.count, line.points, 1.0f);
        const Point n = UnitNormal(QuadraticBSpline::Tangent(line.count, line.points, 1.0f));
        rx[0] = p.x;
        ry[0] = p.y;
        rnx[0] = n.x;
        rny[0] = n.y;
        parameters[0] = 0.0f;
    }
    const uint32_t last = line.count - 3;
    const float lastPlusOne = static_cast<float>(last + 1);
    const __m128i lastLanes = _mm_set1_epi32(static_cast<int32_t>(last));
    const __m128 minX = _mm_set1_ps(m_Map.worldMinX), maxX = _mm_set1_ps(m_Map.worldMaxX);
    // The sections walked up front when the whole line was, else walked here.
    const bool ahead = prewalked && prewalked->complete;
    std::optional<SectionWalk> walk;
    if (!ahead)
        walk.emplace(line, spacing, m_Scratch);
    uint32_t taken = 0;
    bool ended = false;
    while (!ended && m_Waves.size() < kMaxWaves)
    {
        alignas(16) float walkedRecords[4 * kBatchSections];
        const uint32_t budget = static_cast<uint32_t>(std::min<uint64_t>(kBatchSections, kMaxSections - sections));
        uint32_t walked = 0;
        const float* records = walkedRecords;
        if (!ahead)
            walked = walk->Walk(budget, walkedRecords);
        else
        {
            walked = std::min(budget, prewalked->count - taken);
            records = prewalked->records.data() + 4 * size_t{taken};
            taken += walked;
        }
        sections += walked;
        ended = walked < kBatchSections; // the line (or the budget) ended: a wave it cut short is not placed
        const uint32_t waves = walked / kSections;
        if (m_bWideLanes)
        {
            for (uint32_t i = 0; i < waves * kSections; i += 8)
                SectionSegments8(lastPlusOne, last, records + 4 * i, parameters + 1 + i, firsts + i, us + i);
            for (uint32_t i = 0; i < waves * kSections; i += 8)
                SectionFrames8(line.points, firsts + i, us + i, rx + 1 + i, ry + 1 + i, rnx + 1 + i, rny + 1 + i);
        }
        else
        {
            for (uint32_t i = 0; i < waves * kSections; i += 4)
                SectionSegments4(lastPlusOne, lastLanes, records + 4 * i, parameters + 1 + i, firsts + i, us + i);
            for (uint32_t i = 0; i < waves * kSections; i += 4)
                SectionFrames4(line.points, firsts + i, us + i, rx + 1 + i, ry + 1 + i, rnx + 1 + i, rny + 1 + i);
        }
        // A wave's first eight sections in one ask, the ninth of eight waves in another.
        {
            uint32_t pending[8];
            uint32_t count = 0;
            const auto askNinths = [&]() {
                alignas(16) float x[8], y[8], nx[8], ny[8];
                for (uint32_t i = 0; i < 8; ++i)
                {
                    const uint32_t s = pending[i < count ? i : 0]; // lanes past the count repeat the first
                    x[i] = rx[s];
                    y[i] = ry[s];
                    nx[i] = rnx[s];
                    ny[i] = rny[s];
                }
                bool narrow[8];
                FacesNarrowWater8(x, y, nx, ny, count, narrow);
                for (uint32_t i = 0; i < count; ++i)
                    faces[pending[i]] = narrow[i];
                count = 0;
            };
            static_assert(kAlwaysAsked == 9, "a wave's always-asked sections are eight and one");
            for (uint32_t w = 0; w < waves; ++w)
            {
                const uint32_t s = w * kSections + 1;
                FacesNarrowWater8(rx + s, ry + s, rnx + s, rny + s, 8, faces + s);
                pending[count++] = s + 8;
                if (count == 8)
                    askNinths();
            }
            if (count)
                askNinths();
        }
        // The batch's kept waves are made whole here and stored together after it: one made
        // field by field and copied at once would be read back wider than it was written,
        // which the store forwarding cannot serve; one value-made in place is zeroed first.
        CoastalWave kept[kBatchWaves];
        uint32_t keptCount = 0;
        for (uint32_t w = 0; w < waves && m_Waves.size() + keptCount < kMaxWaves; ++w)
        {
            const uint32_t base = w * kSections;
            bool* waveFaces = faces + base;
            uint32_t narrow = 0;
            uint64_t firstFaces = 0;
            std::memcpy(&firstFaces, waveFaces + 1, sizeof firstFaces);
            if (firstFaces != 0 || waveFaces[kAlwaysAsked])
            {
                uint32_t asked = kAlwaysAsked; // the sections up to here have their answer in faces
                for (uint32_t section = 1; section <= kSections; ++section)
                {
                    // The probes only matter while the wave's fate is open: once half its
                    // sections face narrow water it is dropped, and once the sections left
                    // cannot make half it is kept.
                    const bool open = narrow < kSections / 2 && narrow + (kSections - section) + 1 >= kSections / 2;
                    if (open && section > asked)
                    {
                        // Up to four sections asked together, none past the last that can
                        // still be open (a section s is while s <= narrow + 9 and the wave is
                        // undecided). Lanes past the count repeat the section; their answers
                        // are not used.
                        const uint32_t lastOpen = std::min(kSections, narrow + kSections + 1 - kSections / 2);
                        const uint32_t count = std::min(4u, lastOpen - section + 1);
                        alignas(16) float x[4], y[4], nx[4], ny[4];
                        for (uint32_t i = 0; i < 4; ++i)
                        {
                            const uint32_t s = base + section + (i < count ? i : 0);
                            x[i] = rx[s];
                            y[i] = ry[s];
                            nx[i] = rnx[s];
                            ny[i] = rny[s];
                        }
                        FacesNarrowWater4(x, y, nx, ny, count, waveFaces + section);
                        asked = section + count - 1;
                    }
                    if (open && waveFaces[section])
                        ++narrow;
                }
            }
            // else: none of the first nine faces narrow water, and the rest cannot make half.
            if (narrow >= kSections / 2)
                continue;
            // Sections 1 to 16 past either side of the world: the last of them gives the copy
            // offset.
            uint32_t below = 0, beyond = 0;
            for (uint32_t g = 0; g < kSections; g += 4)
            {
                const __m128 x = _mm_loadu_ps(rx + base + 1 + g);
                below |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(x, minX))) << g;
                beyond |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(x, maxX))) << g;
            }
            float xOffset = 0.0f;
            if (below | beyond)
            {
                const uint32_t lastOut = 31u - static_cast<uint32_t>(__builtin_clz(below | beyond));
                xOffset = (below >> lastOut) & 1u ? m_Map.worldWidth : -m_Map.worldWidth;
            }
            // Every field set here.
            CoastalWave& wave = kept[keptCount++];
            wave.spline = spline;
            wave.zero[0] = wave.zero[1] = 0;
            wave.xOffset = xOffset;
            CopySections(parameters + base, wave.parameters);
            WaveFrames& frames = m_Frames.emplace_back();
            CopySections(rx + base, frames.x);
            CopySections(ry + base, frames.y);
            CopySections(rnx + base, frames.normalX);
            CopySections(rny + base, frames.normalY);
        }
        m_Waves.insert(m_Waves.end(), kept, kept + keptCount);
        // The next batch's first wave takes over the section this one ended on.
        const uint32_t end = waves * kSections;
        rx[0] = rx[end];
        ry[0] = ry[end];
        rnx[0] = rnx[end];
        rny[0] = rny[end];
        parameters[0] = parameters[end];
    }
}

void CoastalWaveSystem::BuildWave(uint32_t index, const WaveSettingsEntry& settings)
{
    const CoastalWave& wave = m_Waves[index];
    WaveState& state = m_States[index];
    WaveCrashList& crashes = m_CrashLists[index];

    (void)m_Random.NextFloat();
    const float r = m_Random.NextFloat();
    const float cycle = (1.0f - r) * settings.cycleTimeMin + r * settings.cycleTimeMax;
    const uint32_t pageDraw = m_Random.NextUInt();
    // The draw's remainder by a multiply (exact for every 32-bit draw) and the page's atlas
    // place from the build's table, when it has them.
    const uint32_t inUse = settings.crestPagesInUse;
    const uint32_t page =
        !inUse ? 0
        : m_uPageMagic && m_uPageDivisor == inUse
            ? static_cast<uint32_t>((static_cast<unsigned __int128>(m_uPageMagic * pageDraw) * inUse) >> 64)
            : pageDraw % inUse;
    state.inverseCycle = 1.0f / cycle;
    state.elapsed = m_Random.NextFloat() * cycle;
    if (page < m_PageAtlas.size() / 2)
    {
        state.atlasU = m_PageAtlas[2 * page];
        state.atlasV = m_PageAtlas[2 * page + 1];
    }
    else
        SetAtlasPage(state, settings, page);

    // The cross-sections as the placement found them (the curve again when it did not).
    WaveFrames local;
    const bool placed = m_Frames.size() > index;
    const WaveFrames& frames = placed ? m_Frames[index] : local;
    if (!placed)
    {
        const Line line = LineAt(Engine::SplineSet(m_pLines), wave.spline);
        for (uint32_t i = 0; i <= kSections; ++i)
        {
            const float t = wave.parameters[i] + 1.0f;
            const Point n = UnitNormal(QuadraticBSpline::Tangent(line.count, line.points, t));
            const Point p = QuadraticBSpline::Evaluate(line.count, line.points, t);
            local.x[i] = p.x;
            local.y[i] = p.y;
            local.normalX[i] = n.x;
            local.normalY[i] = n.y;
        }
    }
    // Normals pulled toward the wave's mean direction, as the build found them for all its
    // waves (here when it did not).
    if (!placed || m_Scratch.empty())
    {
        const Point mean = MeanNormal(frames.normalX, frames.normalY);
        WaveFrames& f = placed ? m_Frames[index] : local;
        PulledNormals(f.normalX, f.normalY, mean.x, mean.y, f.pulledX, f.pulledY);
    }
    const float* pulledX = frames.pulledX;
    const float* pulledY = frames.pulledY;
    const bool cliffs = !m_CrashSplines.empty();
    if (cliffs)
        for (uint32_t i = 0; i <= kSections && crashes.count < WaveCrashList::kCapacity; ++i)
        {
            // The probe along the unpulled normal, from the point as the strip has it.
            const float x = frames.x[i] + wave.xOffset, y = frames.y[i];
            const float rx = frames.normalX[i], ry = frames.normalY[i];
            if (HitsCrashSpline(x, y, rx, ry))
                crashes.points[crashes.count++] = {
                    x + settings.crashDistance * rx, y + settings.crashDistance * ry, rx, ry, kNoCrash,
                    static_cast<float>(i) / 17.0f};
        }
    // The strip four (or eight) sections at a time, the last in a group of its own.
    const float slot = static_cast<float>(index % kWavesPerChunk);
    WaveVertex* vertices = m_Vertices.data() + (index % kWavesPerChunk) * kVerticesPerWave;
    StripLanes lanes;
    lanes.slot = slot;
    lanes.slotLane = _mm_set_ps(0.0f, slot, 0.0f, 0.0f);
    lanes.width = _mm_set1_ps(settings.waveWidth);
    lanes.offset = _mm_set1_ps(wave.xOffset);
    lanes.widthValue = settings.waveWidth;
    lanes.offsetValue = wave.xOffset;
    // The strip's box in vertex order (lanes 0 and 1 the x and y): min(v, box) keeps the box
    // on ties and on NaN, so the chunk's box, the boxes of its strips in order after its first
    // vertex, is the one vertex after vertex finds.
    __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity()),
           high = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    if (m_bWideLanes)
        for (uint32_t first = 0; first < kSections; first += 8)
            StripGroup8(lanes, frames.x + first, frames.y + first, pulledX + first, pulledY + first, first,
                        &vertices[2 * first].x, low, high);
    else
        for (uint32_t first = 0; first < kSections; first += 4)
            StripGroup<4>(lanes, _mm_loadu_ps(frames.x + first), _mm_loadu_ps(frames.y + first),
                          _mm_loadu_ps(pulledX + first), _mm_loadu_ps(pulledY + first), first, &vertices[2 * first].x,
                          low, high);
    StripGroup<1>(lanes, _mm_load_ss(frames.x + kSections), _mm_load_ss(frames.y + kSections),
                  _mm_load_ss(pulledX + kSections), _mm_load_ss(pulledY + kSections), kSections,
                  &vertices[2 * kSections].x, low, high);
    _mm_store_ps(m_SlotBoxes[index % kWavesPerChunk], _mm_movelh_ps(low, high));
    // Quad i of the slot is b, b + 2, b + 1, b + 2, b + 3, b + 1 with b = the slot's first
    // vertex + 2 i: the slot's first vertex added to a fixed pattern, eight at a time. They
    // depend on the slot alone, so the first chunk's stand for every chunk of the build (a
    // short last chunk clears the slots it leaves after its strips).
    if (index < kWavesPerChunk)
    {
        uint16_t* indices = m_Indices.data() + index * kIndicesPerWave;
        const __m128i slotBase = _mm_set1_epi16(static_cast<int16_t>(kVerticesPerWave * index));
        for (uint32_t k = 0; k < kIndicesPerWave; k += 8)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(indices + k),
                _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(kQuadPattern.values + k)), slotBase));
    }
    ComputeCrashTimes(crashes, settings, state, page);
}

void CoastalWaveSystem::Build()
{
    if (!m_bEnabled)
        return;
    m_bCrashCullingPending = true;
    m_Random.Seed(m_uSeed);
    if (m_Settings.empty())
    {
        if (!m_bReportedNoSettings)
            Platform::LogLinePrintf(u"Renderer.log", " Coastal waves: no \"WaveSettings\" entry, no waves placed\r\n");
        m_bReportedNoSettings = true;
        m_bBuilt = true;
        return;
    }
    const WaveSettingsEntry& settings = m_Settings[0];
    PlaceWaves(settings);

    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(m_Waves.size(), kMaxWaves));
    m_Waves.resize(count);
    m_States.assign(count, WaveState{});
    AssignZeroed<16>(m_CrashLists, count);
    m_Chunks.clear();
    m_Chunks.reserve(std::min<uint32_t>((count + kWavesPerChunk - 1) / kWavesPerChunk, kMaxChunks));
    // Every wave's mean normal first: each is a chain of additions, and in a loop of their own
    // the chains of many waves run at once instead of one at a time ahead of each strip, four
    // waves' in vector lanes.
    // Then, the same way, every wave's normals pulled toward its mean, so no strip waits on its
    // square roots and divisions.
    m_Scratch.resize(2 * size_t{count});
    if (m_Frames.size() >= count)
    {
        uint32_t j = 0;
        for (; j + 4 <= count; j += 4)
            MeanNormals4(&m_Frames[j], m_Scratch.data() + 2 * size_t{j});
        for (; j < count; ++j)
        {
            const Point mean = MeanNormal(m_Frames[j].normalX, m_Frames[j].normalY);
            m_Scratch[2 * j] = mean.x;
            m_Scratch[2 * j + 1] = mean.y;
        }
        for (j = 0; j < count; ++j)
        {
            WaveFrames& f = m_Frames[j];
            if (m_bWideLanes)
                PulledNormals8(f.normalX, f.normalY, m_Scratch[2 * j], m_Scratch[2 * j + 1], f.pulledX, f.pulledY);
            else
                PulledNormals(f.normalX, f.normalY, m_Scratch[2 * j], m_Scratch[2 * j + 1], f.pulledX, f.pulledY);
        }
    }
    else
        m_Scratch.clear();
    // The pages' atlas places once (as SetAtlasPage finds them) for art with a few pages, and
    // the remainder of a draw by the pages in use as a multiply (Lemire's: M = 2^64 / d + 1,
    // then the high word of (M n) d is n mod d for every 32-bit n and d > 1).
    m_PageAtlas.clear();
    m_uPageMagic = 0;
    m_uPageDivisor = settings.crestPagesInUse;
    if (settings.crestPagesInUse > 1)
        m_uPageMagic = ~uint64_t{0} / settings.crestPagesInUse + 1;
    if (settings.crestPagesInUse <= kPageAtlasPages)
        for (uint32_t page = 0; page < settings.crestPagesInUse; ++page)
        {
            WaveState state{};
            SetAtlasPage(state, settings, page);
            m_PageAtlas.push_back(state.atlasU);
            m_PageAtlas.push_back(state.atlasV);
        }
    AssignZeroed<4 * kVerticesPerWave>(m_Vertices, kChunkVertices);
    m_Indices.assign(kChunkIndices, 0);
    for (uint32_t j = 0; j < count; ++j)
    {
        BuildWave(j, settings);
        const bool endsChunk = j % kWavesPerChunk == kWavesPerChunk - 1 || j + 1 == count;
        if (!endsChunk)
            continue;
        // Every wave writes all of its slot: only the slots a short last chunk leaves hold
        // strips of the chunk before, and go back to zero.
        if (j + 1 == count && j >= kWavesPerChunk)
        {
            const uint32_t used = j % kWavesPerChunk + 1;
            static_assert(std::is_trivially_copyable_v<WaveVertex>, "vertices are cleared as bytes");
            std::memset(static_cast<void*>(m_Vertices.data() + used * kVerticesPerWave), 0,
                        (m_Vertices.size() - used * kVerticesPerWave) * sizeof(WaveVertex));
            std::fill(m_Indices.begin() + used * kIndicesPerWave, m_Indices.end(), uint16_t{0});
        }
        if (m_Chunks.size() < kMaxChunks)
            FinishChunk(j);
    }
    m_Frames.clear(); // the storage stays for the next build
    RefreshCrashTimes();
    CreateCommandStream();
    m_bBuilt = true;
    // What the map's coast made of the art: a coast without lines places no wave.
    size_t crashPoints = 0;
    for (const WaveCrashList& list : m_CrashLists)
        crashPoints += list.count;
    Platform::LogLinePrintf(u"Renderer.log", " Coastal waves: %u waves placed, %zu crash points on %zu cliff lines\r\n",
                            count, crashPoints, m_CrashSplines.size());
}
} // namespace CoastalWaves
