/*
 * Turns a vertex pointer range into a count for PolygonCrossingParity; a reversed range counts as
 * empty.
 */
#include "Types/Math/Polygon2D.h"

namespace Math
{
bool PointInPolygon(const ZhqVector2* begin, const ZhqVector2* end, const ZhqVector2& point)
{
    const uint32_t count = end > begin ? static_cast<uint32_t>(end - begin) : 0u;
    if (count < 3)
        return false;
    return PolygonCrossingParity(begin, count, point.x, point.y) != 0;
}
} // namespace Math
