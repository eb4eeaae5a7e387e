/*
 * Loads time-of-day keyframes from art elements and evaluates one or two of them into a
 * LightEnvironment. Loading puts curves, colour keys and names in the caller's ChunkAllocator,
 * which therefore has to outlive the keyframes, and sorts the colour keys by hour as sampling
 * needs. Evaluate and EvaluateBlend gather the cube lights and their probe sum, the sun, exposure,
 * tint and colour keys, and finish with FinishProbe, which reads the completed sum. BlendCubes
 * then takes the cube list from the filled record. Sampling updates search hints inside the
 * keyframe, even through const pointers.
 */
#include "Graphics/Scene/Lighting/TimeOfDay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Platform/TextHash.h"
#include "Types/ChunkAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lighting
{
namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
// e^x stays a finite float below 88; authored exposures are a few stops.
constexpr float kMaxExposureLog = 80.0f;

// Weighting both ends, instead of adding t times the difference to a, gives exactly b at t = 1 for
// finite values.
ZhqVector3 Lerp(const ZhqVector3& a, const ZhqVector3& b, float t)
{
    return a * (1.0f - t) + b * t;
}

float Lerp(float a, float b, float t)
{
    return (1.0f - t) * a + t * b;
}

// The curve holds the natural logarithm of the exposure: 0 gives 1 and 1 gives about 2.718. A
// missing keyframe gives 1, the same as a logarithm of 0, so it leaves brightness alone.
float Exposure(const TimeOfDayKeyframe* keyframe, float hour)
{
    if (keyframe == nullptr)
        return 1.0f;
    return std::exp(
        std::clamp(keyframe->exposure.SampleInline(hour, keyframe->hints.exposure), -kMaxExposureLog, kMaxExposureLog));
}

// The azimuth between its bracketing points the short way round, back into [-pi, pi].
float SampleAzimuth(const ValueCurve& curve, float hour, uint32_t& hint)
{
    if (curve.count == 0)
        return 0.0f;
    // i counts the points before the hour, so points i - 1 and i bracket it. At 0 or count there
    // is no bracket and the nearest end point holds; the curve does not wrap round midnight.
    const uint32_t i = curve.PointsBelow(hour, hint);
    float a;
    if (i == 0 || i == curve.count)
        a = curve.points[i == 0 ? 0 : curve.count - 1].y;
    else
    {
        const ValueCurve::Point& p = curve.points[i - 1];
        const ValueCurve::Point& q = curve.points[i];
        float py = p.y, qy = q.y;
        // More than half a turn apart, the smaller angle gets a full turn added. From 170 to -170
        // degrees the second becomes 190, and three quarters of the way is 185, which the step
        // below brings back to -175.
        if (std::fabs(qy - py) > kPi)
            (py < qy ? py : qy) += kTwoPi;
        a = py + (hour - p.x) / (q.x - p.x) * (qy - py);
    }
    if (a > kPi)
        a -= kTwoPi;
    else if (a < -kPi)
        a += kTwoPi;
    // Authored angles of many turns.
    if (a > kPi || a < -kPi)
        a = std::remainder(a, kTwoPi);
    return a;
}

bool Finite(const ZhqVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

#if defined(__SSE2__)
// Sine and cosine of four angles side by side: the sun takes three a keyframe, and the blend
// waits on them. The reduction subtracts pi / 2 in three parts, the quarter found by the
// rounding of an added 1.5 * 2^23; the two polynomials are the usual single-precision ones
// (a few 1e-8 off for |x| < 8192), evaluated in halves that run side by side. When an angle
// is larger or not finite all four go to the library.
void SinCos4(__m128 x, __m128& sine, __m128& cosine)
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 ax = _mm_andnot_ps(signBit, x);
    // The comparison is false for NaN as well, so one such lane is enough to send all four to the
    // library.
    if (_mm_movemask_ps(_mm_cmple_ps(ax, _mm_set1_ps(8192.0f))) != 0xF)
    {
        alignas(16) float in[4], s[4], c[4];
        _mm_store_ps(in, x);
        for (int i = 0; i < 4; ++i)
            sincosf(in[i], &s[i], &c[i]);
        sine = _mm_load_ps(s);
        cosine = _mm_load_ps(c);
        return;
    }
    // The nearest quarter turn: |x| = r + k pi / 2 with |r| <= pi / 4; k sits in the low bits.
    const __m128 magic = _mm_set1_ps(12582912.0f);
    // At the size of the added constant neighbouring floats are 1 apart, so the sum rounds to a
    // whole number and the low bits of its pattern count the quarters. For |x| = 3 the product is
    // 1.91, k is 2 and r is 3 - pi = -0.1416; quarter 2 flips the sine, giving sin 3 = 0.1411.
    const __m128 shifted = _mm_add_ps(_mm_mul_ps(ax, _mm_set1_ps(0.636619772f)), magic);
    const __m128 k = _mm_sub_ps(shifted, magic);
    const __m128i quarter = _mm_castps_si128(shifted);
    // The order of the three subtractions matters. 1.5703125 is 201 / 128 and k is at most 5215
    // here, so the first product is exact and the small parts then correct what is left. Folding
    // them into one constant would lose accuracy for large k.
    __m128 r = _mm_sub_ps(ax, _mm_mul_ps(k, _mm_set1_ps(1.5703125f)));
    r = _mm_sub_ps(r, _mm_mul_ps(k, _mm_set1_ps(4.837512969970703125e-4f)));
    r = _mm_sub_ps(r, _mm_mul_ps(k, _mm_set1_ps(7.54978995489188216e-8f)));
    const __m128 z = _mm_mul_ps(r, r);
    const __m128 z2 = _mm_mul_ps(z, z);
    // cos r = 1 - z / 2 + z^2 (c1 + c2 z + c3 z^2); sin r = r + r z (s1 + s2 z + s3 z^2).
    const __m128 cosTail =
        _mm_add_ps(_mm_add_ps(_mm_set1_ps(4.166664568298827e-2f), _mm_mul_ps(_mm_set1_ps(-1.388731625493765e-3f), z)),
                   _mm_mul_ps(_mm_set1_ps(2.443315711809948e-5f), z2));
    const __m128 cosR =
        _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(0.5f), z)), _mm_mul_ps(z2, cosTail));
    const __m128 sinTail =
        _mm_add_ps(_mm_add_ps(_mm_set1_ps(-1.6666654611e-1f), _mm_mul_ps(_mm_set1_ps(8.3321608736e-3f), z)),
                   _mm_mul_ps(_mm_set1_ps(-1.9515295891e-4f), z2));
    const __m128 sinR = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, z), sinTail));
    // Odd quarters swap the two; the signs come from the quarter and, for the sine, x's.
    const __m128 swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(quarter, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128 sinQuarter = _mm_or_ps(_mm_andnot_ps(swap, sinR), _mm_and_ps(swap, cosR));
    const __m128 cosQuarter = _mm_or_ps(_mm_andnot_ps(swap, cosR), _mm_and_ps(swap, sinR));
    // Shifting by 30 moves bit 1 of the quarter into the sign bit, so quarters 2 and 3 negate the
    // sine. The sign of x is applied on top because the reduction worked on |x|.
    const __m128 sinSign =
        _mm_xor_ps(_mm_and_ps(_mm_castsi128_ps(_mm_slli_epi32(quarter, 30)), signBit), _mm_and_ps(x, signBit));
    // The cosine is negative in quarters 1 and 2; adding 1 first makes those the ones with bit 1
    // set. The cosine is even, so the sign of x plays no part.
    const __m128 cosSign =
        _mm_and_ps(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(quarter, _mm_set1_epi32(1)), 30)), signBit);
    sine = _mm_xor_ps(sinQuarter, sinSign);
    cosine = _mm_xor_ps(cosQuarter, cosSign);
}
#endif
} // namespace

// Needs the keys in ascending hour, as LoadColorKeys leaves them. Outside their range the first or
// last key holds, and no keys give black. Between keys at hours 6 and 18, hour 9 has t = 0.25. The
// hint may be null.
ZhqVector3 SampleColorKeys(const TimeOfDayKeyframe::ColorKey* keys, uint32_t count, float hour, uint32_t* hint)
{
    if (count == 0 || keys == nullptr)
        return {0.0f, 0.0f, 0.0f};
    using Key = TimeOfDayKeyframe::ColorKey;
    const uint32_t i =
        hint ? CountBelow(keys, count, &Key::hour, hour, *hint) : CountBelow(keys, count, &Key::hour, hour);
    if (i == 0 || i == count)
    {
        const TimeOfDayKeyframe::ColorKey& k = keys[i == 0 ? 0 : count - 1];
        return {k.red, k.green, k.blue};
    }
    const TimeOfDayKeyframe::ColorKey& p = keys[i - 1];
    const TimeOfDayKeyframe::ColorKey& q = keys[i];
    const float t = (hour - p.hour) / (q.hour - p.hour);
    return Lerp({p.red, p.green, p.blue}, {q.red, q.green, q.blue}, t);
}

// Weights u by sin((1 - t) theta) / s and v by sin(t theta) / s. For units at a right angle and t
// = 0.5, s is 1 and c is 0, so both weights are 0.7071 and the result is again of length 1.
ZhqVector3 SlerpDirection(const ZhqVector3& u, const ZhqVector3& v, float t)
{
    const float s = u.Cross(v).Length();
    if (s >= 0.000001f && std::isfinite(s))
    {
        // The end points exactly, whatever the rounding of sin(asin(s)) / s.
        if (t == 0.0f)
            return u;
        if (t == 1.0f)
            return v;
        // Rounding may leave |u x v| of perpendicular units just above 1.
        // sin((1 - t) theta) from sin(t theta) and cos(t theta), with sin theta = s.
        const float clamped = std::min(s, 1.0f);
        const float theta = std::asin(clamped);
        float st, ct;
        sincosf(t * theta, &st, &ct);
        const float c = std::sqrt(1.0f - clamped * clamped);
        return u * ((clamped * ct - c * st) / s) + v * (st / s);
    }
    // No plane to turn in (equal, opposite or missing directions): the chord, renormalised.
    const ZhqVector3 chord = Lerp(u, v, t);
    // A zero vector for a missing keyframe ends up here: with u zero and t = 0.25 the chord is a
    // quarter of v, and renormalising gives v itself.
    const float length = chord.Length();
    // Opposite directions at t = 0.5 leave a chord of length 0, which cannot be normalised; u then
    // stands, or zero when u is not finite.
    if (length > 0.000001f && std::isfinite(length))
        return chord * (1.0f / length);
    return Finite(u) ? u : ZhqVector3{0.0f, 0.0f, 0.0f};
}

// Either output may be null, and its work is then skipped. The angles are expected in radians, as
// the loader stores them.
void TimeOfDayKeyframe::EvaluateSun(float hour, ZhqVector3* direction, ZhqVector3* colour) const
{
    if (colour != nullptr)
        *colour = SampleColorKeys(sunColorKeys, sunColorKeyCount, hour, &hints.sunColor);
    if (direction == nullptr)
        return;
        // (0, 0, 1) turned about Y by the zenith, then X by the tilt, then Z by the azimuth (row
        // vectors), written out: the product of the three rotations applied to one fixed point.
#if defined(__SSE2__)
    __m128 sines, cosines;
    // The fourth lane is only filler, and its results are not read.
    SinCos4(_mm_setr_ps(zenith.SampleInline(hour, hints.zenith), tilt.SampleInline(hour, hints.tilt),
                        SampleAzimuth(azimuth, hour, hints.azimuth), 0.0f),
            sines, cosines);
    alignas(16) float s[4], c[4];
    _mm_store_ps(s, sines);
    _mm_store_ps(c, cosines);
    const float sz = s[0], cz = c[0], st = s[1], ct = c[1], sa = s[2], ca = c[2];
#else
    float sz, cz, st, ct, sa, ca;
    sincosf(zenith.SampleInline(hour, hints.zenith), &sz, &cz);
    sincosf(tilt.SampleInline(hour, hints.tilt), &st, &ct);
    sincosf(SampleAzimuth(azimuth, hour, hints.azimuth), &sa, &ca);
#endif
    // The zenith turn gives (sz, 0, cz), the tilt turns that into (sz, -cz st, cz ct), and the
    // azimuth rotates x and y. All angles at 0 give straight up, (0, 0, 1); zenith and azimuth
    // both at 90 degrees give (0, 1, 0).
    const float x = sz, y = -cz * st;
    *direction = {x * ca - y * sa, x * sa + y * ca, cz * ct};
}

namespace
{
// The keyframe's lights of weight above 0 at the hour, at most `maximum`, in order, each handed
// to f as it is found: a caller that sums them keeps no list.
template <class F>
uint32_t ForEachActiveCubeLight(const TimeOfDayKeyframe& keyframe, uint32_t maximum, float hour, F&& f)
{
    // In locals: the curves' hint stores could otherwise change them for the compiler.
    const CubeLightWeight* const lights = keyframe.cubeLights;
    const uint32_t count = keyframe.cubeLightCount;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < maximum; ++i)
    {
        const float w = lights[i].weight.SampleInline(hour, lights[i].weightHint);
        // Written as a negation so that a NaN weight is skipped too.
        if (!(w > 0.0f))
            continue;
        // A light without an entry is still handed on and counted, with cube 0 and no probe.
        const GameEnvironmentEntry* light = lights[i].light;
        f(ActiveCubeLight{light ? light->m_hCube : uint16_t(0), light ? &light->m_kSHCoeffs : nullptr, w});
        ++n;
    }
    return n;
}
} // namespace

// Takes the first active lights in authored order, whatever their weights, unlike GetTopColorKeys.
// The out array needs room for maximum entries.
uint32_t TimeOfDayKeyframe::GetActiveCubeLights(uint32_t maximum, float hour, ActiveCubeLight* out) const
{
    uint32_t n = 0;
    return ForEachActiveCubeLight(*this, maximum, hour, [&](const ActiveCubeLight& light) { out[n++] = light; });
}

// Keeps the heaviest keys by replacing the smallest one once out is full. With room for two and
// weights 0.2, 0.5, 0.3, the third key replaces the first and out holds 0.3, 0.5, so the result is
// not sorted by weight.
uint32_t TimeOfDayKeyframe::GetTopColorKeys(uint32_t maximum, float hour, ActiveColorKey* out) const
{
    uint32_t n = 0;
    // Without this, the replacement step below would read out[0] of an array with no entries.
    if (maximum == 0)
        return 0;
    const ColorKeyWeight* const keys = colorKeys;
    const uint32_t count = colorKeyCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = keys[i].weight.SampleInline(hour, keys[i].weightHint);
        if (!(w > 0.0f))
            continue;
        // The keyframe stores just the name's hash; the texture is looked up at each evaluation.
        const ActiveColorKey key = {ColorKeySystem_GetTexture(keys[i].keyHash), w};
        if (n < maximum)
        {
            out[n++] = key;
            continue;
        }
        // Of equal smallest weights the later one goes.
        uint32_t smallest = 0;
        for (uint32_t j = 1; j < n; ++j)
            if (out[j].weight <= out[smallest].weight)
                smallest = j;
        // Strictly greater, so a new key that ties with the smallest is the one left out.
        if (w > out[smallest].weight)
            out[smallest] = key;
    }
    return n;
}

// ---- loading

namespace
{
using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;

// Returns raw memory and runs no constructors, so callers assign whole elements and count those
// they have filled. Null means an empty request or a store without memory.
template <class T> T* AllocateArray(Types::ChunkAllocator& store, uint32_t count)
{
    if (count == 0)
        return nullptr;
    // Widened to 64 bits before multiplying, so a large count cannot wrap round to a small
    // allocation.
    void* memory = store.Allocate(uint64_t{count} * sizeof(T));
    return memory ? static_cast<T*>(memory) : nullptr;
}

// The scale converts units once, at load: 90 degrees with pi / 180 is stored as 1.5708. Points
// present in the art but absent from the loaded curve are added to skipped.
ValueCurve LoadCurve(const ArtDefElement& element, const char* collection, const char* field,
                     Types::ChunkAllocator& store, uint32_t& skipped, float scale = 1.0f)
{
    const ArtDefCollection* points = element.FindChildCollection(collection);
    ValueCurve curve = LoadValueCurve(points, field, store);
    if (points != nullptr)
        skipped += points->Count() - curve.count;
    if (scale != 1.0f)
        for (uint32_t i = 0; i < curve.count; ++i)
            const_cast<ValueCurve::Point&>(curve.points[i]).y *= scale;
    return curve;
}

bool FiniteKey(const TimeOfDayKeyframe::ColorKey& key)
{
    return std::isfinite(key.hour) && std::isfinite(key.red) && std::isfinite(key.green) && std::isfinite(key.blue);
}

// The array has room for each authored key, and keys with a non-finite part are counted in skipped
// instead of stored. If there is no memory, count stays 0 and the keys are not counted as skipped.
template <class Read>
TimeOfDayKeyframe::ColorKey* LoadColorKeys(const ArtDefCollection* keys, Types::ChunkAllocator& store, uint32_t& count,
                                           uint32_t& skipped, Read read)
{
    count = 0;
    auto* out = keys ? AllocateArray<TimeOfDayKeyframe::ColorKey>(store, keys->Count()) : nullptr;
    if (out == nullptr)
        return nullptr;
    keys->ForEachElement([&](const ArtDefElement& element) {
        const TimeOfDayKeyframe::ColorKey key = read(element.m_Fields);
        if (FiniteKey(key))
            out[count++] = key;
        else
            ++skipped;
    });
    // Sampling searches by hour, so the keys have to ascend. The stable sort keeps keys of equal
    // hour in authored order.
    std::stable_sort(out, out + count, [](const auto& a, const auto& b) { return a.hour < b.hour; });
    return count ? out : nullptr;
}

// A missing field reads as 0 and is not counted; a value that is present but not finite also
// becomes 0 and raises skipped.
float ReadFloat(const AssetObjects::ValueSet& values, const char* name, uint32_t& skipped)
{
    const float value = values.GetFloat(name, 0.0f);
    if (std::isfinite(value))
        return value;
    ++skipped;
    return 0.0f;
}

// Rounds the size, terminator included, up to a multiple of 16: a name of 4 characters takes 16
// bytes, one of 16 takes 32. The copy frees the keyframe from the art element's own string.
const char* CopyName(const char* name, Types::ChunkAllocator& store)
{
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(store.Allocate((length + 1 + 15) & ~size_t{15}));
    if (copy != nullptr)
        std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

void LoadTimeOfDayKeyframe(const ArtDefElement& element, Types::ChunkAllocator& store, TimeOfDayKeyframe& keyframe,
                           uint32_t& skipped)
{
    // The counts must start at 0, because lights and colour keys are appended through them.
    // skipped is not reset here: Configure clears it once and sums over all keyframes.
    keyframe = TimeOfDayKeyframe{};
    const AssetObjects::ValueSet& values = element.m_Fields;
    keyframe.defaultTime = ReadFloat(values, "DefaultTime", skipped);
    keyframe.shadowMapBias = ReadFloat(values, "ShadowMapBias", skipped);
    keyframe.dayThreshold = ReadFloat(values, "Day Threshold", skipped);
    keyframe.nightThreshold = ReadFloat(values, "Night Threshold", skipped);

    if (const ArtDefCollection* lights = element.FindChildCollection("CubeLights"))
    {
        keyframe.cubeLights = AllocateArray<CubeLightWeight>(store, lights->Count());
        lights->ForEachElement([&](const ArtDefElement& light) {
            const void* entry = light.m_Fields.GetBLPEntry("Light");
            // Lights without an entry are dropped, so cubeLightCount can be lower than the array's
            // capacity.
            if (entry == nullptr || keyframe.cubeLights == nullptr)
                return;
            // The entry arrives as an untyped pointer and is taken to be a GameEnvironmentEntry
            // without a check. The keyframe keeps the pointer and does not own the entry.
            keyframe.cubeLights[keyframe.cubeLightCount++] = {
                static_cast<const GameEnvironmentEntry*>(entry),
                LoadCurve(light, "WeightCurve", "Weight", store, skipped)};
        });
    }

    constexpr float kRadians = kPi / 180.0f;
    // The three sun angles are authored in degrees and stored in radians; the other curves keep
    // their authored values.
    keyframe.zenith = LoadCurve(element, "SunZenith", "Zenith", store, skipped, kRadians);
    keyframe.azimuth = LoadCurve(element, "SunAzimuth", "Azimuth", store, skipped, kRadians);
    keyframe.tilt = LoadCurve(element, "SunTilt", "Tilt", store, skipped, kRadians);
    keyframe.lightMapWeight = LoadCurve(element, "LightMapWeight", "Weight", store, skipped);
    keyframe.exposure = LoadCurve(element, "Exposure", "ExposureValue", store, skipped);

    keyframe.sunColorKeys = LoadColorKeys(
        element.FindChildCollection("SunColor"), store, keyframe.sunColorKeyCount, skipped,
        [](const AssetObjects::ValueSet& v) {
            return TimeOfDayKeyframe::ColorKey{v.GetFloat("Time", 0.0f), v.GetFloat("Red_Intensity", 0.0f),
                                               v.GetFloat("Green_Intensity", 0.0f), v.GetFloat("Blue_Intensity", 0.0f)};
        });
    keyframe.fowTintKeys = LoadColorKeys(
        element.FindChildCollection("FOWTintColor"), store, keyframe.fowTintKeyCount, skipped,
        [](const AssetObjects::ValueSet& v) {
            ZhqVector3 c;
            v.GetRGB(c, "Color", ZhqVector3{0.0f, 0.0f, 0.0f});
            // Brings a 0 to 255 channel to linear light: 255 gives 1 and 128 gives about 0.22. A
            // negative channel gives NaN, so LoadColorKeys drops that key.
            auto linear = [](float channel) { return std::pow(channel / 255.0f, 2.2f); };
            return TimeOfDayKeyframe::ColorKey{v.GetFloat("Time", 0.0f), linear(c.x), linear(c.y), linear(c.z)};
        });
    // Without tint keys SampleColorKeys would return black. One white key holds for the whole day
    // and leaves colours unchanged when multiplied.
    if (keyframe.fowTintKeyCount == 0)
    {
        keyframe.fowTintKeys = AllocateArray<TimeOfDayKeyframe::ColorKey>(store, 1);
        if (keyframe.fowTintKeys != nullptr)
        {
            keyframe.fowTintKeys[0] = {0.0f, 1.0f, 1.0f, 1.0f};
            keyframe.fowTintKeyCount = 1;
        }
    }

    if (const ArtDefCollection* keys = element.FindChildCollection("ColorKeys"))
    {
        keyframe.colorKeys = AllocateArray<ColorKeyWeight>(store, keys->Count());
        keys->ForEachElement([&](const ArtDefElement& key) {
            const AssetObjects::Value* value = key.m_Fields.FindValue("Key");
            // The type is checked before the downcast below, which does no check of its own. Keys
            // of another type are left out.
            if (value == nullptr || value->m_eType != AssetObjects::ValueType::BLP_ENTRY ||
                keyframe.colorKeys == nullptr)
                return;
            const auto* entry = static_cast<const AssetObjects::BLPEntryValue*>(value);
            keyframe.colorKeys[keyframe.colorKeyCount++] = {Platform::HashString(entry->m_EntryName.c_str()),
                                                            LoadCurve(key, "WeightCurve", "Weight", store, skipped)};
        });
    }
    keyframe.name = CopyName(element.m_Name.c_str(), store);
}

// ---- evaluation

void LightEnvironmentEvaluator::Init(uint32_t shadowMapSize)
{
    m_fSunScale = 1.0f;
    m_fAmbientScale = 1.0f;
    m_fUnused = 0.75f;
    // Kept at 1 or more, the same lower bound GameLighting applies to its own size.
    m_uShadowMapSize = std::max(shadowMapSize, 1u);
    m_Blender.Create(kMaxCubeLevels, 0);
}

void LightEnvironmentEvaluator::Release()
{
    m_Blender.Destroy();
}

namespace
{
// Types::SHQuadratic_RGB::Dot term for term in its order (the same sums), inline: the blend
// takes it once a frame at the end of a chain of dependent steps.
float ChannelDot(const float (&a0)[4], const float (&a1)[4], float aDC, const float (&b0)[4], const float (&b1)[4],
                 float bDC)
{
    // Float addition depends on order, so starting elsewhere or summing the two groups separately
    // could change the last bits of the result.
    float sum = aDC * bDC;
    for (int i = 0; i < 4; ++i)
        sum += a0[i] * b0[i];
    for (int i = 0; i < 4; ++i)
        sum += a1[i] * b1[i];
    return sum;
}

// A channel has nine coefficients: two groups of four and its entry in the shared DC array, with
// red, green and blue at 0, 1 and 2.
ZhqVector3 ProbeDot(const Types::SHQuadratic_RGB& a, const Types::SHQuadratic_RGB& b)
{
    return {ChannelDot(a.R0, a.R1, a.DC[0], b.R0, b.R1, b.DC[0]), ChannelDot(a.G0, a.G1, a.DC[1], b.G0, b.G1, b.DC[1]),
            ChannelDot(a.B0, a.B1, a.DC[2], b.B0, b.B1, b.DC[2])};
}
} // namespace

// Call it after the last light has been added, since it reads the summed probe. The ambient colour
// is that probe's irradiance on a surface facing straight up, (0, 0, 1). The static basis is built
// on the first call and reused.
void LightEnvironmentEvaluator::FinishProbe(LightEnvironment& environment) const
{
    // The cosine lobe only scales each band, so convolving the basis of straight up once gives
    // the same irradiance as convolving every frame's probe set.
    static const Types::SHQuadratic_RGB kUp = [] {
        Types::SHQuadratic_RGB basis, convolved;
        Types::SHQuadratic_RGB::ProjectDirection(basis, ZhqVector3{0.0f, 0.0f, 1.0f});
        return Types::SHQuadratic_RGB::ConvolveCosine(convolved, basis);
    }();
    environment.ambientColor = ProbeDot(environment.probe, kUp);
    environment.shadowMapSize = m_uShadowMapSize;
}

namespace
{
// The probe sets' sum, kept in seven four-float registers while the lights are added.
typedef float Float4 __attribute__((vector_size(16)));

// Copying with memcpy asks for no alignment of the source array and stays within the aliasing
// rules.
Float4 Load(const float (&group)[4])
{
    Float4 v;
    std::memcpy(&v, group, sizeof v);
    return v;
}

void Store(float (&group)[4], Float4 v)
{
    std::memcpy(group, &v, sizeof v);
}

// Starts from a given set, takes one Add for a light and writes back in StoreTo; until then the
// record still holds the old values.
struct ProbeSum
{
    explicit ProbeSum(const Types::SHQuadratic_RGB& s)
        : r0(Load(s.R0)), r1(Load(s.R1)), g0(Load(s.G0)), g1(Load(s.G1)), b0(Load(s.B0)), b1(Load(s.B1)), dc(Load(s.DC))
    {
    }
    void Add(const Types::SHQuadratic_RGB& s, float k)
    {
        r0 += Load(s.R0) * k;
        r1 += Load(s.R1) * k;
        g0 += Load(s.G0) * k;
        g1 += Load(s.G1) * k;
        b0 += Load(s.B0) * k;
        b1 += Load(s.B1) * k;
        dc += Load(s.DC) * k;
    }
    void StoreTo(Types::SHQuadratic_RGB& s) const
    {
        Store(s.R0, r0);
        Store(s.R1, r1);
        Store(s.G0, g0);
        Store(s.G1, g1);
        Store(s.B0, b0);
        Store(s.B1, b1);
        Store(s.DC, dc);
    }
    Float4 r0, r1, g0, g1, b0, b1, dc;
};

// Appends after the lights the record already has, and lights beyond kMaxActiveCubeLights add
// neither cube nor probe. The stored cube weight leaves out ambientScale while the probe sum
// includes it, because BlendCubes hands that scale to the blender separately; putting it in the
// weight as well would apply it twice to the cubes.
void AddCubeLights(LightEnvironment& environment, const ActiveCubeLight* lights, uint32_t count, float scale,
                   float ambientScale)
{
    ProbeSum sum(environment.probe);
    for (uint32_t i = 0; i < count && environment.cubeCount < kMaxActiveCubeLights; ++i)
    {
        const float w = lights[i].weight * scale;
        environment.cubeTextures[environment.cubeCount] = lights[i].cube;
        environment.cubeWeights[environment.cubeCount] = w;
        ++environment.cubeCount;
        if (lights[i].probe != nullptr)
            sum.Add(*lights[i].probe, ambientScale * w);
    }
    sum.StoreTo(environment.probe);
}

// Both keyframes' lights as they are found, A's first at scaleA (at most kMaxActiveCubeLights),
// then B's at scaleB in what room is left: the sums in the order of two AddCubeLights calls on
// a cleared record, without a list of lights or storing the sum in between.
void SetBlendedCubeLights(LightEnvironment& environment, const TimeOfDayKeyframe* a, float hourA,
                          const TimeOfDayKeyframe* b, float hourB, float scaleA, float scaleB, float ambientScale)
{
    ProbeSum sum(Types::SHQuadratic_RGB{});
    uint32_t count = 0;
    // Does not check for room itself: the maximums given to the two walks below keep count within
    // kMaxActiveCubeLights. With t = 0.25, a light of weight 0.8 in A is stored as 0.6 and one of
    // 0.4 in B as 0.1.
    const auto add = [&](const ActiveCubeLight& light, float scale) {
        const float w = light.weight * scale;
        environment.cubeTextures[count] = light.cube;
        environment.cubeWeights[count] = w;
        ++count;
        if (light.probe != nullptr)
            sum.Add(*light.probe, ambientScale * w);
    };
    if (a != nullptr)
        ForEachActiveCubeLight(*a, kMaxActiveCubeLights, hourA,
                               [&](const ActiveCubeLight& light) { add(light, scaleA); });
    if (b != nullptr)
        ForEachActiveCubeLight(*b, kMaxActiveCubeLights - count, hourB,
                               [&](const ActiveCubeLight& light) { add(light, scaleB); });
    // The record is not reset before a blend, so slots used by an earlier evaluation are cleared
    // here.
    for (uint32_t i = count; i < kMaxActiveCubeLights; ++i)
    {
        environment.cubeTextures[i] = 0;
        environment.cubeWeights[i] = 0.0f;
    }
    environment.cubeCount = count;
    sum.StoreTo(environment.probe);
}

// A blend can pass up to twice kMaxActiveColorKeys. The surplus is cut from the end, so with A's
// keys merged first it is B's later ones that go, regardless of weight.
void SetColorKeys(LightEnvironment& environment, const ActiveColorKey* keys, uint32_t count)
{
    environment.colorKeyCount = std::min(count, kMaxActiveColorKeys);
    for (uint32_t i = 0; i < environment.colorKeyCount; ++i)
    {
        environment.colorKeyTextures[i] = keys[i].texture;
        environment.colorKeyWeights[i] = keys[i].weight;
    }
}
} // namespace

void LightEnvironmentEvaluator::Evaluate(LightEnvironment& environment, const TimeOfDayKeyframe* keyframe,
                                         float hour) const
{
    // AddCubeLights appends at cubeCount and adds to the existing probe, so a reused record has to
    // be cleared first. With no keyframe most fields keep these defaults.
    environment = LightEnvironment{};
    ActiveCubeLight lights[kMaxActiveCubeLights];
    // The call that yields the count also fills lights, and it finishes before AddCubeLights
    // starts to read them. The colour keys below are passed the same way.
    if (keyframe != nullptr)
        AddCubeLights(environment, lights, keyframe->GetActiveCubeLights(kMaxActiveCubeLights, hour, lights), 1.0f,
                      m_fAmbientScale);
    environment.exposure = Exposure(keyframe, hour);
    if (keyframe != nullptr)
    {
        keyframe->EvaluateSun(hour, &environment.sunDirection, &environment.sunColor);
        environment.sunColor = environment.sunColor * m_fSunScale;
        environment.lightMapWeight = keyframe->lightMapWeight.SampleInline(hour, keyframe->hints.lightMapWeight);
        ActiveColorKey keys[kMaxActiveColorKeys] = {};
        SetColorKeys(environment, keys, keyframe->GetTopColorKeys(kMaxActiveColorKeys, hour, keys));
        environment.shadowMapBias = keyframe->shadowMapBias;
        environment.dayThreshold = keyframe->dayThreshold;
        environment.nightThreshold = keyframe->nightThreshold;
        environment.fowTint =
            SampleColorKeys(keyframe->fowTintKeys, keyframe->fowTintKeyCount, hour, &keyframe->hints.fowTint);
    }
    FinishProbe(environment);
}

// Samples A at hourA and B at hourB, then mixes them by t, from A at 0 to B at 1. Either keyframe
// may be null and then counts as zero, except for its exposure of 1 and the sun's direction, which
// follows the keyframe that is present.
void LightEnvironmentEvaluator::EvaluateBlend(LightEnvironment& environment, const TimeOfDayKeyframe* a, float hourA,
                                              const TimeOfDayKeyframe* b, float hourB, float t) const
{
    // Every other field is assigned below; a whole-record reset costs more than the blend's sums.
    SetBlendedCubeLights(environment, a, hourA, b, hourB, 1.0f - t, t, m_fAmbientScale);

    // Zeroed because a missing keyframe leaves its pair unwritten: its colour then blends as
    // black, and SlerpDirection copes with the zero direction.
    ZhqVector3 directionA{}, colourA{}, directionB{}, colourB{};
    if (a != nullptr)
        a->EvaluateSun(hourA, &directionA, &colourA);
    if (b != nullptr)
        b->EvaluateSun(hourB, &directionB, &colourB);
    environment.sunDirection = SlerpDirection(directionA, directionB, t);
    environment.sunColor = Lerp(colourA * m_fSunScale, colourB * m_fSunScale, t);

    // Mixes the exposures themselves, not their logarithms: 0 and 2 on the curves give 1 and
    // 7.389, and halfway is 4.19 instead of e = 2.718.
    environment.exposure = Lerp(Exposure(a, hourA), Exposure(b, hourB), t);
    environment.lightMapWeight = Lerp(a ? a->lightMapWeight.SampleInline(hourA, a->hints.lightMapWeight) : 0.0f,
                                      b ? b->lightMapWeight.SampleInline(hourB, b->hints.lightMapWeight) : 0.0f, t);
    environment.shadowMapBias = Lerp(a ? a->shadowMapBias : 0.0f, b ? b->shadowMapBias : 0.0f, t);
    environment.dayThreshold = Lerp(a ? a->dayThreshold : 0.0f, b ? b->dayThreshold : 0.0f, t);
    environment.nightThreshold = Lerp(a ? a->nightThreshold : 0.0f, b ? b->nightThreshold : 0.0f, t);
    environment.fowTint =
        Lerp(a ? SampleColorKeys(a->fowTintKeys, a->fowTintKeyCount, hourA, &a->hints.fowTint) : ZhqVector3{},
             b ? SampleColorKeys(b->fowTintKeys, b->fowTintKeyCount, hourB, &b->hints.fowTint) : ZhqVector3{}, t);

    // A's keys first, then B's; equal textures merge, in order of first appearance.
    ActiveColorKey keys[2 * kMaxActiveColorKeys];
    uint32_t count = 0;
    // Each call adds at most kMaxActiveColorKeys entries, so the array of twice that size cannot
    // overflow. A texture with weight 0.5 in A and 0.8 in B at t = 0.25 becomes one key of 0.375 +
    // 0.2 = 0.575.
    auto merge = [&](const TimeOfDayKeyframe* keyframe, float hour, float scale) {
        ActiveColorKey found[kMaxActiveColorKeys];
        const uint32_t n = keyframe ? keyframe->GetTopColorKeys(kMaxActiveColorKeys, hour, found) : 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t j = 0;
            while (j < count && keys[j].texture != found[i].texture)
                ++j;
            // A new key's weight is written once, not added to one just stored.
            const float weight = found[i].weight * scale;
            if (j == count)
                keys[count++] = {found[i].texture, 0.0f + weight};
            else
                keys[j].weight += weight;
        }
    };
    merge(a, hourA, 1.0f - t);
    merge(b, hourB, t);
    // SetColorKeys writes just the slots in use, so the rest would otherwise keep textures and
    // weights from an earlier evaluation.
    std::memset(environment.colorKeyTextures, 0, sizeof environment.colorKeyTextures);
    std::memset(environment.colorKeyWeights, 0, sizeof environment.colorKeyWeights);
    SetColorKeys(environment, keys, count);
    FinishProbe(environment);
}

// Gives the same sun as Evaluate without building a whole record. With no keyframe the outputs are
// left as the caller set them.
void LightEnvironmentEvaluator::GetSun(const TimeOfDayKeyframe* keyframe, float hour, ZhqVector3& direction,
                                       ZhqVector3& colour) const
{
    if (keyframe == nullptr)
        return;
    keyframe->EvaluateSun(hour, &direction, &colour);
    colour = colour * m_fSunScale;
}

// Unlike EvaluateBlend it uses one hour for both keyframes and needs both of them: if either is
// null, direction and colour stay untouched.
void LightEnvironmentEvaluator::GetSunBlend(const TimeOfDayKeyframe* a, const TimeOfDayKeyframe* b, float hour, float t,
                                            ZhqVector3& direction, ZhqVector3& colour) const
{
    if (a == nullptr || b == nullptr)
        return;
    ZhqVector3 directionA, colourA, directionB, colourB;
    a->EvaluateSun(hour, &directionA, &colourA);
    b->EvaluateSun(hour, &directionB, &colourB);
    direction = SlerpDirection(directionA, directionB, t);
    colour = Lerp(colourA, colourB, t) * m_fSunScale;
}

// Expects a record already filled by Evaluate or EvaluateBlend, whose cube list and weights it
// passes on. The ambient scale reaches the cubes here, equally on all three channels.
void LightEnvironmentEvaluator::BlendCubes(const EnvironmentCubeArray& destination, const LightEnvironment& environment,
                                           uint32_t worker)
{
    const float scale[3] = {m_fAmbientScale, m_fAmbientScale, m_fAmbientScale};
    m_Blender.Blend(destination, scale, environment.cubeTextures, environment.cubeWeights, environment.cubeCount,
                    worker);
}
} // namespace Lighting
