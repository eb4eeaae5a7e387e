/*
 * Turns a pulled path into a dense route and bends it sideways. A spline is laid through the
 * path's positions and sampled, then the inner samples are shifted across the line by seeded
 * noise, so equal inputs give equal routes. The sample count is settled before the caller's route
 * is resized, and both sampling loops rely on it being at least 2.
 */
#include "Graphics/WorldView/Map/Navigation/HermiteSpline.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"

#include "Types/Math/Noise.h"

#include <cmath>

namespace
{
ZhqVector2 Position(const PathPoint& point)
{
    return ZhqVector2(point.x, point.y);
}

float Distance(const ZhqVector2& a, const ZhqVector2& b)
{
    return (b - a).Length();
}
} // namespace

namespace Navigation
{
RouteNoise NoiseFor(uint32_t seed)
{
    const uint32_t K = Wang32(seed);
    RouteNoise noise;
    noise.origin = ZhqVector2(static_cast<float>(K & 0xFFFFu) * 3.0518509e-05f - 1.0f,
                              static_cast<float>(K >> 16) * 3.0518509e-05f - 1.0f);
    // Read from the raw seed, not the hash: 0 gives 1 and 65535 gives 4, so seeds with equal low
    // 16 bits swing equally far.
    noise.amplitude = 1.0f + 3.0f * (static_cast<float>(seed & 0xFFFFu) * 1.5259022e-05f);
    uint32_t M = Wang32(K);
    if (M == 0x7FFF7FFFu)
        ++M; // both halves would give a zero direction
    // The vector is 1/32 long, so 32 units of route move the noise reading by 1.
    noise.direction = Normalize(ZhqVector2(static_cast<float>(static_cast<int32_t>(M & 0xFFFFu) - 32767),
                                           static_cast<float>(static_cast<int32_t>(M >> 16) - 32767))) *
                      0.03125f;
    return noise;
}

double RouteSampleCount(const NavPath& path)
{
    float length = 0.0f;
    for (size_t i = 1; i < path.size(); ++i)
        length += Distance(Position(path[i - 1]), Position(path[i]));
    const double wholeUnits = std::floor(static_cast<double>(length));
    // Three points over 3.7 units give 4 samples, not 3. Two points give at least 2, which keeps
    // the later division by k - 1 valid.
    const double fewest = 2.0 * static_cast<double>(path.size()) - 2.0;
    // A length that is not a number must not pass for a short route.
    if (std::isnan(wholeUnits))
        return wholeUnits;
    return wholeUnits > fewest ? wholeUnits : fewest;
}

bool SampleRoute(uint32_t seed, ZhqVector2 startDirection, ZhqVector2 goalDirection, const NavPath& path,
                 NavRoute& route)
{
    const size_t m = path.size();
    if (m < 2)
        return false;
    // Shorter than about 0.03 counts as no direction. A longer one is not normalised, so its
    // length also scales the end tangent.
    if (startDirection.LengthSquared() < 0.001f)
        startDirection = Normalize(Position(path[1]) - Position(path[0]));
    if (goalDirection.LengthSquared() < 0.001f)
        goalDirection = Normalize(Position(path[m - 1]) - Position(path[m - 2]));

    HermiteSpline spline;
    spline.AddKey(Position(path[0]), startDirection * Distance(Position(path[0]), Position(path[1])));
    for (size_t i = 1; i + 1 < m; ++i)
    {
        const ZhqVector2 previous = Position(path[i - 1]), here = Position(path[i]), next = Position(path[i + 1]);
        // The shorter neighbouring segment sets the tangent's length: segments of 2 and 10 give 2.
        const float scale = std::fmin(Distance(previous, here), Distance(here, next));
        spline.AddKey(here, Normalize(next - previous) * scale);
    }
    spline.AddKey(Position(path[m - 1]), goalDirection * Distance(Position(path[m - 2]), Position(path[m - 1])));

    // About one sample per unit; a route piece inside one plot is far shorter than the limit.
    const double samples = RouteSampleCount(path);
    // Written this way round so that a NaN count is refused as well, before the cast to an
    // integer.
    if (!(samples <= kMaxRouteSamples))
        return false;
    const uint32_t k = static_cast<uint32_t>(samples);
    route.resize(k);
    const float last = static_cast<float>(k - 1);
    float total = 0.0f;
    for (uint32_t j = 0; j < k; ++j)
    {
        route[j] = spline.Evaluate(static_cast<float>(j) / last);
        if (j > 0)
            total += Distance(route[j - 1], route[j]);
    }

    const RouteNoise noise = NoiseFor(seed);

    float bias = 0.0f;
    if (m >= 3)
    {
        const ZhqVector2 across = Normalize(Position(path[m - 1]) - Position(path[0]));
        const float side = across.y * path[1].tangentX - across.x * path[1].tangentY;
        bias = side > 0.0f ? 1.0f : (side < 0.0f ? -1.0f : 0.0f);
    }

    float arc = Distance(route[0], route[1]);
    for (uint32_t j = 1; j + 1 < k; ++j)
    {
        const float value =
            Math::SimplexNoise2(noise.origin.x + noise.direction.x * arc, noise.origin.y + noise.direction.y * arc);
        // Rises by 0.05 per unit from the nearer end: with total 100 and arc 10 it is 0.5, and
        // from 20 units in it is capped at 1. The bend thus fades out towards both fixed ends.
        float weight = total > 0.0f ? 0.05f * total * (0.5f - std::fabs(arc / total - 0.5f)) : 0.0f;
        weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
        const float offset = (3.0f - 2.0f * weight) * weight * weight * (value + bias) * noise.amplitude;
        const ZhqVector2 derivative = spline.EvaluateDerivative(static_cast<float>(j) / last);
        const ZhqVector2 before = route[j];
        route[j] += Normalize(ZhqVector2(derivative.y, -derivative.x)) * offset;
        // Measured between unshifted samples, as total was; using the moved point would let arc
        // outgrow total.
        arc += Distance(before, route[j + 1]);
    }
    return true;
}
} // namespace Navigation
