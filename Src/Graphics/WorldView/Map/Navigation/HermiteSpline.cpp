/*
 * Evaluates a spline's position and derivative by finding the segment that holds the parameter and
 * blending its two keys. Segment is shared by both evaluations and needs at least one key, so they
 * test for an empty spline first.
 */
#include "Graphics/WorldView/Map/Navigation/HermiteSpline.h"

#include <cmath>

bool HermiteSpline::Segment(float parameter, uint32_t& segment, float& e) const
{
    const uint32_t n = KeyCount();
    // With five keys, parameter 0.3 gives x = 1.2: segment 1, position 0.2.
    const float x = parameter * static_cast<float>(n - 1);
    const float c = std::floor(x);
    // Parameters outside [0, 1] take the nearest end segment instead of reading past a key.
    if (!(c < static_cast<float>(n - 1)))
        return false;
    segment = c < 0.0f ? 0u : static_cast<uint32_t>(c);
    const float within = x - static_cast<float>(segment);
    e = within < 0.0f ? 0.0f : (within > 1.0f ? 1.0f : within);
    return true;
}

ZhqVector2 HermiteSpline::Evaluate(float parameter) const
{
    if (m_keys.empty())
        return ZhqVector2();
    uint32_t c = 0;
    float e = 0.0f;
    if (!Segment(parameter, c, e))
        return m_keys.back().position;
    const HermiteWeights w = HermiteWeightsAt(e);
    const HermiteKey& a = m_keys[c];
    const HermiteKey& b = m_keys[c + 1];
    return a.position * w.h00 + a.tangent * w.h10 + b.position * w.h01 + b.tangent * w.h11;
}

ZhqVector2 HermiteSpline::EvaluateDerivative(float parameter) const
{
    if (m_keys.empty())
        return ZhqVector2();
    uint32_t c = 0;
    float e = 0.0f;
    if (!Segment(parameter, c, e))
        return m_keys.back().tangent;
    const float e2 = e * e;
    // Derivatives by the position within the segment, not by the whole parameter.
    const float d00 = 6 * e2 - 6 * e, d10 = 3 * e2 - 4 * e + 1, d01 = 6 * e - 6 * e2, d11 = 3 * e2 - 2 * e;
    const HermiteKey& a = m_keys[c];
    const HermiteKey& b = m_keys[c + 1];
    return a.position * d00 + a.tangent * d10 + b.position * d01 + b.tangent * d11;
}
