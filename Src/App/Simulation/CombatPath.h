#pragma once
// A curve that ships, vehicles and aircraft can follow: they cannot turn on the spot, so the
// path turns on a circle of their turn radius, runs straight along the common tangent and
// turns on a second circle, or turns onto a polyline and follows it. The curve is sampled by
// arc length so that a mover advances by a distance each step.
#include "App/Simulation/SimSpline.h"

#include <cstdint>
#include <span>

namespace AppSimulation
{
// Tunables of every curved path, with their defaults.
struct CombatPathSettings
{
    float MinPointSpacing = 0.5f;
    float DirectionLookAhead = 1.5f;
    float ShortestCurve = 1.5f;
    float ArcStepDegrees = 20.0f;
    float RunOut = 5.0f;
};
CombatPathSettings& CombatPathTuning();

class CombatPath
{
public:
    static constexpr uint32_t kSamples = 48;

    void Reset();
    // Skipped within the minimum spacing of the last point.
    void AddPoint(const ZhqVector3& point);
    // The shortest turn-tangent-turn curve from (p0, d0) to (p1, d1), with the run-out past
    // p1; without toEnd only the turn onto the tangent toward p1.
    void BuildCurve(const ZhqVector3& p0, const ZhqVector3& d0, const ZhqVector3& p1, const ZhqVector3& d1,
                    float radius, bool toEnd);
    // Turns from (p0, d0) onto the polyline, then follows it.
    void BuildFromPolyline(std::span<const ZhqVector3> points, const ZhqVector3& p0, const ZhqVector3& d0,
                           float radius);
    // Travels on by the distance; true once finished.
    bool Advance(float distance, ZhqVector3& position, ZhqVector3& direction);

    // The arc length up to the end point (the run-out excluded), 0 when not positive.
    float Length() const;
    bool IsFinished() const { return m_fTravelled > Length() - 0.005f; }
    float Travelled() const { return m_fTravelled; }
    ZhqVector3 PositionAt(float distance) const;
    ZhqVector3 DirectionAt(float distance) const;
    const Spline& Points() const { return m_Points; }
    float Extension() const { return m_fExtension; }

    // Length of the turn-tangent-turn curve between two circles (centres a and b, the headings
    // there, left = counter-clockwise), or -1 when there is none.
    static float TangentLength(const ZhqVector3& a, float headingA, bool leftA, const ZhqVector3& b, float headingB,
                               bool leftB, float radius, float* tangentHeading = nullptr,
                               ZhqVector3* tangentA = nullptr, ZhqVector3* tangentB = nullptr);

private:
    void Sample() const;
    float FullLength() const;
    float ParameterAt(float distance) const;
    ZhqVector3 CurveAt(float distance) const;
    void AddArc(const ZhqVector3& centre, float radius, float fromHeading, float sweep, bool left);

    float m_fTravelled = 0.0f;
    Spline m_Points;
    // Sampled lazily after the points change.
    mutable float m_ArcLengths[kSamples] = {};
    mutable uint32_t m_nSamples = 0;
    mutable bool m_bDirty = true;
    float m_fExtension = 0.0f;
};
} // namespace AppSimulation
