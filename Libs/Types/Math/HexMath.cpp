/*
 * Rounds cube coordinates to whole hexes, repairing one component when the rounded three no longer
 * sum to zero.
 */
#include "Types/Math/HexMath.h"

#include "Types/Math/Round.h"

namespace HexMath
{
ZhqVector4* RoundCubeCoords(ZhqVector4* destination, const ZhqVector4* source, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const float q = source[i].x;
        const float r = source[i].y;
        const float s = source[i].z;
        float rq = Math::Round(q);
        float rr = Math::Round(r);
        float rs = Math::Round(s);
        const float sum = rq + rr + rs;
        // A NaN sum compares false here and keeps the plain rounding.
        if (sum > 0.0f || sum < 0.0f)
        {
            // The sign is chosen so that the component rounded furthest the wrong way is smallest.
            // (0.5, 0.5, -1) rounds to (1, 1, -1), sum 1; dq and dr tie at -0.5, so q is
            // recomputed, giving (0, 1, -1).
            const float dq = sum > 0.0f ? q - rq : rq - q;
            const float dr = sum > 0.0f ? r - rr : rr - r;
            const float ds = sum > 0.0f ? s - rs : rs - s;
            const float m1 = dr < dq ? dr : dq;
            const float m = ds < m1 ? ds : m1;
            if (m == dq)
                rq = -(rr + rs);
            else if (m == dr)
                rr = -(rq + rs);
            else
                rs = -(rq + rr);
        }
        destination[i] = ZhqVector4(rq, rr, rs, 1.0f);
    }
    return destination;
}
} // namespace HexMath
