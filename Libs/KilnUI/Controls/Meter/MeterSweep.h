#pragma once
// The geometry of a radial sweep drawn as two texture halves: from a percent and the turn
// direction, the angle, whether the sweep passes the half-way point, and which half-quads get
// which quad transform and mask rotation. All in single precision.
#include <cstdint>

namespace KilnUI
{
// A 2 x 2 rotation in quad order: cos, -sin, sin, cos.
struct SweepRotation
{
    float m[4];
};

// (cos a, -sin a, sin a, cos a) in single precision.
SweepRotation MakeSweepRotation(float angle);

struct MeterSweep
{
    float Angle;    // 2 pi x percent
    bool Large;     // the percent is at least one half
    bool SetsLeft;  // the left half's transforms below are to be written
    bool SetsRight; // the right half's
    SweepRotation LeftQuad, LeftMask, RightQuad, RightMask;
};

// The sweep of `percent` (already within [0, 1]). Clockwise it starts in the right half,
// counter-clockwise in the left; with `follow` the halves turn with the sweep instead of
// holding still (a turn of 2 pi).
MeterSweep ComputeMeterSweep(float percent, bool counterClockwise, bool follow);
} // namespace KilnUI
