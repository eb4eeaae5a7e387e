/*
 * Builds a drivable curve as spline points and then plays it back by distance. A build call resets
 * the path, tries the turn-tangent-turn combinations, keeps the shortest and stores its points.
 * Every change of the points marks the arc-length table stale, and the next length or position
 * query resamples it. Advance then moves a travelled distance along that table and reports
 * position and direction. Turns are planned in the xy plane, and heights are spread over the
 * points afterwards.
 */
#include "App/Simulation/CombatPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace AppSimulation
{
namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kSameHeading = 1e-4f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kEpsilon = 0.005f;

float Heading(const ZhqVector3& d)
{
    return std::atan2(d.y, d.x);
}

ZhqVector3 Flat(const ZhqVector3& v)
{
    return {v.x, v.y, 0.0f};
}

float FlatLength(const ZhqVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The point of the circle where a mover heading h is (left: counter-clockwise travel).
ZhqVector3 OnCircle(const ZhqVector3& centre, float heading, bool left, float radius)
{
    const float angle = left ? heading - kPi * 0.5f : heading + kPi * 0.5f;
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z};
}

// The centre of the circle beside a pose, to the left or to the right of its heading.
ZhqVector3 CentreBeside(const ZhqVector3& point, float heading, bool left, float radius)
{
    const float side = left ? 1.0f : -1.0f;
    return {point.x - side * radius * std::sin(heading), point.y + side * radius * std::cos(heading), point.z};
}

// The turn from one heading to another in the circle's direction: positive when turning left.
float SignedTurn(float from, float to, bool left)
{
    float turn = WrapAngle(to - from);
    // Headings a rounding apart (west as +pi and as -pi) are no turn, not a full circle.
    if (std::fabs(turn) < kSameHeading)
        return 0.0f;
    if (left && turn < 0.0f)
        turn += kTwoPi;
    if (!left && turn > 0.0f)
        turn -= kTwoPi;
    return turn;
}
} // namespace

// One instance shared by all paths and returned by reference, so a change affects later builds
// and, for the look-ahead, paths already built.
CombatPathSettings& CombatPathTuning()
{
    static CombatPathSettings settings;
    return settings;
}

void CombatPath::Reset()
{
    m_Points.Clear();
    m_nSamples = 0;
    m_bDirty = true;
    m_fTravelled = 0.0f;
    m_fExtension = 0.0f;
}

void CombatPath::AddPoint(const ZhqVector3& point)
{
    if (m_Points.GetCount() != 0 && (point - LastPoint(m_Points)).Length() < CombatPathTuning().MinPointSpacing)
        return;
    m_Points.AddPoint(point.x, point.y, point.z);
    m_bDirty = true;
}

// Circles have equal radii, so an outer tangent is parallel to the line between the centres and
// just as long. The optional outputs are written only when a tangent exists. Heights are ignored.
float CombatPath::TangentLength(const ZhqVector3& a, float headingA, bool leftA, const ZhqVector3& b, float headingB,
                                bool leftB, float radius, float* tangentHeading, ZhqVector3* tangentA,
                                ZhqVector3* tangentB)
{
    const ZhqVector3 d = Flat(b - a);
    const float distance = FlatLength(d);
    // Written as a negated test so that a NaN distance is rejected too.
    if (!(distance > kEpsilon))
        return -1.0f;
    float heading = Heading(d);
    float straight = distance;
    if (leftA != leftB)
    {
        // The inner tangent crosses between the circles.
        if (!(distance > 2.0f * radius))
            return -1.0f;
        // With centres 4 radii apart the tilt is asin(0.5), 30 degrees, and the straight part is
        // 0.866 * 4 = 3.46 radii. Leaving a left circle tilts the heading left, leaving a right
        // one tilts it right.
        const float tilt = std::asin(2.0f * radius / distance);
        heading += leftA ? tilt : -tilt;
        straight = std::cos(tilt) * distance;
    }
    if (tangentHeading != nullptr)
        *tangentHeading = heading;
    if (tangentA != nullptr)
        *tangentA = OnCircle(a, heading, leftA, radius);
    if (tangentB != nullptr)
        *tangentB = OnCircle(b, heading, leftB, radius);
    const float arcA = SignedTurn(headingA, heading, leftA);
    const float arcB = SignedTurn(heading, headingB, leftB);
    return straight + radius * (std::fabs(arcA) + std::fabs(arcB));
}

// Adds only points strictly inside the arc; the caller adds the ends. A 90 degree sweep at 20
// degrees per step gives 4 points, at 18, 36, 54 and 72 degrees. A sweep below one step, or a step
// setting that is not positive, adds none.
void CombatPath::AddArc(const ZhqVector3& centre, float radius, float fromHeading, float sweep, bool left)
{
    const float step = CombatPathTuning().ArcStepDegrees * kPi / 180.0f;
    const int32_t steps = step > 0.0f ? static_cast<int32_t>(std::min(std::fabs(sweep) / step, 64.0f)) : 0;
    for (int32_t i = 1; i <= steps; ++i)
    {
        const float heading = fromHeading + sweep * static_cast<float>(i) / static_cast<float>(steps + 1);
        AddPoint(OnCircle(centre, heading, left, radius));
    }
}

void CombatPath::BuildCurve(const ZhqVector3& p0, const ZhqVector3& d0, const ZhqVector3& p1, const ZhqVector3& d1,
                            float radius, bool toEnd)
{
    const CombatPathSettings& settings = CombatPathTuning();
    Reset();
    // These points are the fallback: if no curve is found below, the path stays a straight line,
    // or just the start without toEnd.
    AddPoint(p0);
    if (toEnd)
        AddPoint(p1);
    const float h0 = Heading(d0);
    const ZhqVector3 forward = {std::cos(h0), std::sin(h0), 0.0f};
    ZhqVector3 end = d1;
    // A near-zero end direction is left as it is, which avoids a division by zero.
    if (end.Length() > kEpsilon)
        end = end * (1.0f / end.Length());
    const float h1 = Heading(end);

    struct Candidate
    {
        bool found = false;
        float total = 0.0f;
        float run = 0.0f;
        bool leftA = false;
        bool leftB = false;
    } best;
    // Pass 0 turns right at p0. Pass 1 first drives straight on until it is 2 radii and 0.5 beyond
    // the target, measured along the start heading: a target 10 ahead with radius 3 gives a run of
    // 16.5. It is skipped when the target lies too far behind for a positive run.
    if (radius > kEpsilon)
        for (int pass = 0; pass < 2; ++pass)
        {
            float run = 0.0f;
            if (pass == 1)
            {
                run = (p1 - p0).x * forward.x + (p1 - p0).y * forward.y + 2.0f * radius + 0.5f;
                if (!(run > 0.0f))
                    continue;
            }
            const ZhqVector3 start = p0 + forward * run;
            for (bool leftA : {true, false})
                for (bool leftB : {true, false})
                {
                    const float length = TangentLength(CentreBeside(start, h0, leftA, radius), h0, leftA,
                                                       CentreBeside(p1, h1, leftB, radius), h1, leftB, radius);
                    // The minimum length also discards the -1 of an impossible tangent. The
                    // straight run counts toward the total, and on a tie the earlier candidate
                    // stays.
                    if (length > settings.ShortestCurve && (!best.found || length + run < best.total))
                        best = {true, length + run, run, leftA, leftB};
                }
        }
    if (best.found)
    {
        const ZhqVector3 start = p0 + forward * best.run;
        const ZhqVector3 centreA = CentreBeside(start, h0, best.leftA, radius);
        const ZhqVector3 centreB = CentreBeside(p1, h1, best.leftB, radius);
        float tangent = 0.0f;
        ZhqVector3 tangentA, tangentB;
        // Called again for the winner to get the tangent heading and points, which the search did
        // not keep.
        TangentLength(centreA, h0, best.leftA, centreB, h1, best.leftB, radius, &tangent, &tangentA, &tangentB);
        // Drops the fallback line before the curve is laid down.
        m_Points.Clear();
        AddPoint(p0);
        if (best.run > 0.0f)
            AddPoint(start);
        AddArc(centreA, radius, h0, SignedTurn(h0, tangent, best.leftA), best.leftA);
        if (toEnd)
        {
            AddPoint(tangentA);
            AddPoint(tangentB);
            AddArc(centreB, radius, tangent, SignedTurn(tangent, h1, best.leftB), best.leftB);
            AddPoint(p1);
        }
        // Heights run evenly along the points from the start's to the end's.
        const uint32_t count = m_Points.GetCount();
        std::vector<float> along(count, 0.0f);
        const ZhqVector3* points = m_Points.GetPoints();
        for (uint32_t i = 1; i < count; ++i)
            along[i] = along[i - 1] + FlatLength(points[i] - points[i - 1]);
        Spline heightened;
        for (uint32_t i = 0; i < count; ++i)
        {
            const float f = along.back() > kEpsilon ? along[i] / along.back() : 0.0f;
            heightened.AddPoint(points[i].x, points[i].y, p0.z + (p1.z - p0.z) * f);
        }
        // Assigned directly rather than through AddPoint, so the dirty flag has to be set by hand.
        m_Points = heightened;
        m_bDirty = true;
    }
    if (toEnd)
    {
        // Kept per path so that Length can subtract it. The run-out gives DirectionAt curve to
        // look at beyond p1.
        m_fExtension = settings.RunOut;
        AddPoint(p1 + end * settings.RunOut);
    }
}

// The mover joins at the second point; the first only shapes the curve's heading there. Fewer than
// two points leave the path empty.
void CombatPath::BuildFromPolyline(std::span<const ZhqVector3> points, const ZhqVector3& p0, const ZhqVector3& d0,
                                   float radius)
{
    Reset();
    if (points.size() < 2)
        return;
    ZhqVector3 toward = points[1] - p0;
    if (points.size() > 2)
    {
        Spline curve;
        curve.Append(points.data(), points.size());
        // Samples the heading at the second point's share of the parameter range: with 5 points
        // that is 1/4.
        const float heading = SplineDatabase::SampleHeading(curve, 1.0f / static_cast<float>(points.size() - 1));
        toward = {std::cos(heading), std::sin(heading), 0.0f};
    }
    BuildCurve(p0, d0, points[1], toward, radius, false);
    for (size_t i = 1; i < points.size(); ++i)
        AddPoint(points[i]);
}

// Measures 47 chords between 48 evenly spaced parameters and stores running sums, so the table
// never decreases.
void CombatPath::Sample() const
{
    if (!m_bDirty)
        return;
    m_bDirty = false;
    if (m_Points.GetCount() == 0)
    {
        m_nSamples = 0;
        return;
    }
    ZhqVector3 previous = SplineDatabase::SamplePosition(m_Points, 0.0f);
    m_ArcLengths[0] = 0.0f;
    for (uint32_t i = 1; i < kSamples; ++i)
    {
        const ZhqVector3 at =
            SplineDatabase::SamplePosition(m_Points, static_cast<float>(i) / static_cast<float>(kSamples - 1));
        m_ArcLengths[i] = m_ArcLengths[i - 1] + (at - previous).Length();
        previous = at;
    }
    m_nSamples = kSamples;
}

float CombatPath::FullLength() const
{
    Sample();
    return m_nSamples >= 2 ? m_ArcLengths[m_nSamples - 1] : 0.0f;
}

float CombatPath::Length() const
{
    const float length = FullLength() - m_fExtension;
    return length > 0.0f ? length : 0.0f;
}

// Inverts the table: finds the segment holding the distance and interpolates in it. Halfway
// through segment 10 gives 10.5 / 47 = 0.223.
float CombatPath::ParameterAt(float distance) const
{
    Sample();
    if (m_nSamples < 2)
        return 0.0f;
    uint32_t i = 0;
    // Stops at the last segment, so i + 1 stays a filled entry even for distances past the end.
    while (i + 1 < m_nSamples - 1 && m_ArcLengths[i + 1] <= distance)
        ++i;
    const float segment = m_ArcLengths[i + 1] - m_ArcLengths[i];
    const float f = segment > kEpsilon ? std::clamp((distance - m_ArcLengths[i]) / segment, 0.0f, 1.0f) : 0.0f;
    return (static_cast<float>(i) + f) / static_cast<float>(m_nSamples - 1);
}

ZhqVector3 CombatPath::CurveAt(float distance) const
{
    Sample();
    if (m_nSamples == 0)
        return {0.0f, 0.0f, 0.0f};
    return SplineDatabase::SamplePosition(m_Points, ParameterAt(distance));
}

ZhqVector3 CombatPath::PositionAt(float distance) const
{
    return CurveAt(std::clamp(distance, 0.0f, Length()));
}

// The look-ahead goes through CurveAt, which is not limited to Length, so at the end point it
// reaches into the run-out. Without a run-out the difference shrinks to nothing there and is
// returned unnormalised.
ZhqVector3 CombatPath::DirectionAt(float distance) const
{
    const float at = std::clamp(distance, 0.0f, Length());
    const ZhqVector3 d = CurveAt(at + CombatPathTuning().DirectionLookAhead) - CurveAt(at);
    const float length = d.Length();
    return length > kEpsilon ? d * (1.0f / length) : d;
}

bool CombatPath::Advance(float distance, ZhqVector3& position, ZhqVector3& direction)
{
    // A non-finite step is ignored, since it would otherwise stick in the travelled distance.
    // Negative steps move back, at most to the start.
    if (std::isfinite(distance))
        m_fTravelled = std::clamp(m_fTravelled + distance, 0.0f, Length());
    position = PositionAt(m_fTravelled);
    direction = DirectionAt(m_fTravelled);
    return IsFinished();
}
} // namespace AppSimulation
