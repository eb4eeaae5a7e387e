/*
 * Evaluates wall curves and refits them to whole wall units, computing in double behind a float
 * interface. Resample first walks the curve at 100 parameters to tabulate length against t, then
 * rounds the length to whole units and asks the table for the t at the middle and end of each
 * unit. The tangents at those places give the control point of each new segment. Evaluate and
 * IntersectLines wrap the same double routines that Resample calls directly, so its sums are not
 * rounded to float between steps. No state outlives a call.
 */
#include "Graphics/WorldView/Landmarks/WallCurve.h"

#include <algorithm>
#include <cmath>

namespace WorldView::WallCurveMath
{
namespace
{
struct Point3
{
    double x, y, z;
};

Point3 Lerp(const Point3& a, const Point3& b, double u)
{
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
}

Point3 Of(const ZhqVector3& v)
{
    return {v.x, v.y, v.z};
}

// Point and tangent in double; the resampling keeps its sums in double too.
void EvaluateExact(const ZhqVector3* points, size_t count, double t, Point3& position, double tangent[2])
{
    // This default stays when there is no segment or when the direction has no horizontal length.
    tangent[0] = 1.0;
    tangent[1] = 0.0;
    if (count == 0)
    {
        position = {0.0, 0.0, 0.0};
        return;
    }
    // Five points make 2 segments; one or two points make none, and the first point is the answer.
    const size_t segments = (count - 1) / 2;
    if (segments == 0)
    {
        position = Of(points[0]);
        return;
    }
    // At the very end of a segment whose control point coincides with the end point, the tangent
    // would vanish; staying slightly inside avoids that.
    t = std::clamp(t, 0.001, 0.999);
    const double a = t * static_cast<double>(segments);
    // With 2 segments, t = 0.75 gives a = 1.5, so i = 1 and u = 0.5, on points 2 to 4.
    const size_t i = std::min(static_cast<size_t>(std::floor(a)), segments - 1);
    const double u = a - static_cast<double>(i);
    const Point3 p0 = Of(points[2 * i]), p1 = Of(points[2 * i + 1]), p2 = Of(points[2 * i + 2]);
    // Repeated interpolation gives both results: the point lies between A and B, and the step from
    // A to B runs along the tangent.
    const Point3 A = Lerp(p0, p1, u), B = Lerp(p1, p2, u);
    position = Lerp(A, B, u);
    const double dx = B.x - A.x, dy = B.y - A.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0)
    {
        tangent[0] = dx / length;
        tangent[1] = dy / length;
    }
}

struct Exact2
{
    double x, y;
};

// Works with slopes, so lines close to vertical are handled apart. Parallel lines have no single
// meeting point and give the middle of p1 and p2 instead.
Exact2 Intersect(Exact2 p1, Exact2 d1, Exact2 p2, Exact2 d2)
{
    constexpr double kVertical = 0.0001;
    const bool vertical1 = std::fabs(d1.x) < kVertical, vertical2 = std::fabs(d2.x) < kVertical;
    const Exact2 middle{(p1.x + p2.x) * 0.5, (p1.y + p2.y) * 0.5};
    if (vertical1 && vertical2)
        return middle;
    const double s1 = vertical1 ? 0.0 : d1.y / d1.x;
    const double s2 = vertical2 ? 0.0 : d2.y / d2.x;
    if (!vertical1 && !vertical2 && s1 == s2)
        return middle;
    // The vertical line fixes x and the other line gives y: x = 2 against slope 0.5 through (0, 1)
    // meets at (2, 2).
    if (vertical1)
        return {p1.x, s2 * (p1.x - p2.x) + p2.y};
    if (vertical2)
        return {p2.x, s1 * (p2.x - p1.x) + p1.y};
    const double c1 = p1.y - s1 * p1.x, c2 = p2.y - s2 * p2.x;
    // Lines y = x and y = 4 - x have c1 = 0, c2 = 4 and slopes 1 and -1, so x = 4 / 2 = 2 and y =
    // 2.
    const double x = (c2 - c1) / (s1 - s2);
    return {x, s1 * x + c1};
}

constexpr int kSamples = 100;

// Maps length along the curve back to t. The cursor never moves back, so targets must be asked for
// in rising order.
struct LengthTable
{
    double length[kSamples];
    double t[kSamples];
    int cursor = 0;

    // t at the accumulated length: forward from where the last search stopped, then linear
    // between the two entries around it.
    double Find(double target)
    {
        // Stopping at the last but one entry keeps cursor + 1 inside the table.
        while (cursor < kSamples - 2 && length[cursor + 1] < target)
            ++cursor;
        const double span = length[cursor + 1] - length[cursor];
        // The clamp holds targets outside the table at its ends, and a zero span, from samples at
        // the same place, takes the earlier entry. Lengths 2 and 4 with target 3 give f = 0.5.
        const double f = span > 0.0 ? std::clamp((target - length[cursor]) / span, 0.0, 1.0) : 0.0;
        return t[cursor] + (t[cursor + 1] - t[cursor]) * f;
    }
};
} // namespace

WallCurvePoint Evaluate(const ZhqVector3* points, size_t count, float t)
{
    Point3 position;
    double tangent[2];
    EvaluateExact(points, count, t, position, tangent);
    return {ZhqVector3(static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)),
            ZhqVector2(static_cast<float>(tangent[0]), static_cast<float>(tangent[1]))};
}

bool IsFinite(const ZhqVector3* points, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
            return false;
    return true;
}

ZhqVector2 IntersectLines(ZhqVector2 p1, ZhqVector2 d1, ZhqVector2 p2, ZhqVector2 d2)
{
    const Exact2 r = Intersect({p1.x, p1.y}, {d1.x, d1.y}, {p2.x, p2.y}, {d2.x, d2.y});
    return {static_cast<float>(r.x), static_cast<float>(r.y)};
}

bool Resample(const ZhqVector3* points, size_t count, float unitLength, ResampledWallCurve& out)
{
    out.points.clear();
    out.fittedLength = 0.0f;
    // Written as a negated comparison so that a NaN unit length is refused too.
    if (count == 0 || !(unitLength > 0.0f) || !std::isfinite(unitLength) || !IsFinite(points, count))
        return false;

    LengthTable table;
    Point3 previous = Of(points[0]);
    double total = 0.0;
    for (int k = 0; k < kSamples; ++k)
    {
        table.t[k] = k * 0.01;
        Point3 sample;
        double ignored[2];
        EvaluateExact(points, count, table.t[k], sample, ignored);
        // Length is horizontal; a climb in z adds nothing.
        total += std::hypot(sample.x - previous.x, sample.y - previous.y);
        table.length[k] = total;
        previous = sample;
    }

    const double unit = unitLength;
    // A length of 10.4 with unit 4 is 2.6 units, rounded to 3.
    const double units = std::round(total / unit);
    // Tested before the cast to int below, and negated so that NaN also fails.
    if (!(units <= kMaxUnits))
        return false;
    // A curve shorter than half a unit still gets one whole unit.
    const double fitted = std::max(1.0, units) * unit;
    // Scales fitted lengths back onto the real curve: 10.4 / 12 is about 0.867, so the unit end at
    // 4 is looked up at about 3.47.
    const double ratio = total / fitted;
    out.fittedLength = static_cast<float>(fitted);

    auto toFloat = [](const Point3& p) {
        return ZhqVector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    };
    double previousT = 0.0;
    Point3 previousPoint{};
    const int steps = static_cast<int>(std::max(1.0, units));
    out.points.reserve(static_cast<size_t>(steps) * 2 + 1);
    for (int step = 0; step <= steps; ++step)
    {
        const double d = step * unit;
        if (d > fitted + 0.0001)
            break;
        if (step == 0)
        {
            const double t = table.Find(0.0);
            Point3 end;
            double tangent[2];
            EvaluateExact(points, count, t, end, tangent);
            out.points.push_back(toFloat(end));
            previousT = t;
            previousPoint = end;
            continue;
        }
        // The middle is looked up before the end because the table only searches forward.
        const double tm = table.Find((d - unit * 0.5) * ratio);
        const double t = table.Find(d * ratio);
        Point3 middle, end, ignored;
        double t0[2], tmid[2], t1[2];
        EvaluateExact(points, count, previousT, ignored, t0);
        EvaluateExact(points, count, tm, middle, tmid);
        EvaluateExact(points, count, t, end, t1);
        Point3 control = middle;
        // Both end tangents must lie within about 75 degrees of the middle one. On sharper turns
        // the tangent lines could meet far away, so the curve's middle point serves as control.
        if (t0[0] * tmid[0] + t0[1] * tmid[1] > 0.25 && t1[0] * tmid[0] + t1[1] * tmid[1] > 0.25)
        {
            // Each end tangent is cut with the line through the middle at right angles to the
            // curve, and the two cuts are averaged. On a straight run both cuts fall on the middle
            // itself.
            const Exact2 across{-tmid[1], tmid[0]};
            const Exact2 a =
                Intersect({previousPoint.x, previousPoint.y}, {t0[0], t0[1]}, {middle.x, middle.y}, across);
            const Exact2 b = Intersect({end.x, end.y}, {t1[0], t1[1]}, {middle.x, middle.y}, across);
            control = {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, middle.z};
        }
        out.points.push_back(toFloat(control));
        out.points.push_back(toFloat(end));
        previousT = t;
        previousPoint = end;
    }
    return true;
}
} // namespace WorldView::WallCurveMath
