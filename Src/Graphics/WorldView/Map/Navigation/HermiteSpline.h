#pragma once
// A cubic Hermite spline through keys spaced uniformly in the curve parameter, which runs
// from 0 at the first key to 1 at the last.

#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

struct HermiteKey
{
    ZhqVector2 position;
    ZhqVector2 tangent;
};
static_assert(sizeof(HermiteKey) == 16, "keys are two float pairs");

// The four cubic Hermite basis weights at position e in [0, 1] of a segment: of its start
// point, start tangent, end point and end tangent. The route spline shares them.
struct HermiteWeights
{
    float h00, h10, h01, h11;
};
inline HermiteWeights HermiteWeightsAt(float e)
{
    const float e2 = e * e, e3 = e2 * e;
    return {2 * e3 - 3 * e2 + 1, e3 - 2 * e2 + e, 3 * e2 - 2 * e3, e3 - e2};
}

class HermiteSpline
{
public:
    void AddKey(const ZhqVector2& position, const ZhqVector2& tangent) { m_keys.push_back({position, tangent}); }
    uint32_t KeyCount() const { return static_cast<uint32_t>(m_keys.size()); }
    void Clear() { m_keys.clear(); }

    ZhqVector2 Evaluate(float parameter) const;
    ZhqVector2 EvaluateDerivative(float parameter) const;

private:
    // The segment holding the parameter and the position e within it; false for the last key.
    bool Segment(float parameter, uint32_t& segment, float& e) const;

    std::vector<HermiteKey> m_keys;
};
