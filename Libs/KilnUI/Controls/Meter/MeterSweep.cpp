/*
 * Turns a fill fraction into mask and quad rotations for two half-quads. The starting half is
 * always set; the other joins once the sweep reaches one half, and the first half's mask then
 * takes a fixed turn. Callers must test SetsLeft and SetsRight before using a half.
 */
#include "KilnUI/Controls/Meter/MeterSweep.h"

#include <cmath>

namespace KilnUI
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
} // namespace

SweepRotation MakeSweepRotation(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return SweepRotation{{c, -s, s, c}};
}

MeterSweep ComputeMeterSweep(float percent, bool counterClockwise, bool follow)
{
    // Zeroed, so a half that is not set holds an all-zero matrix, not an identity.
    MeterSweep sweep{};
    // p pi added to itself, rounded after each step.
    const float half = percent * kPi;
    const float theta = half + half;
    sweep.Angle = theta;
    // Decided in double so that exactly one half counts as large.
    sweep.Large = double(percent) * double(kPi) * 2.0 >= double(kPi);
    const SweepRotation still = MakeSweepRotation(kTwoPi);
    if (!counterClockwise)
    {
        const SweepRotation turn = follow ? MakeSweepRotation(-theta) : still;
        sweep.SetsRight = true;
        sweep.RightQuad = turn;
        if (!sweep.Large)
        {
            // At 0.25 this is a turn of -pi/2, and the left half stays unset.
            sweep.RightMask = MakeSweepRotation(-theta);
            return sweep;
        }
        sweep.SetsLeft = true;
        sweep.LeftQuad = turn;
        sweep.LeftMask = MakeSweepRotation(-theta);
        sweep.RightMask = MakeSweepRotation(kPi);
        return sweep;
    }
    const SweepRotation turn = follow ? MakeSweepRotation(theta) : still;
    sweep.SetsLeft = true;
    sweep.LeftQuad = turn;
    if (!sweep.Large)
    {
        // At 0.25 counter-clockwise: pi/2 - pi = -pi/2.
        sweep.LeftMask = MakeSweepRotation(theta - kPi);
        return sweep;
    }
    sweep.SetsRight = true;
    sweep.RightQuad = turn;
    sweep.LeftMask = MakeSweepRotation(kTwoPi);
    sweep.RightMask = MakeSweepRotation(theta + kPi);
    return sweep;
}
} // namespace KilnUI
