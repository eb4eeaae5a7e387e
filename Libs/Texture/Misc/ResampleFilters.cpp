/*
 * Computes the weights of sixteen resampling kernels and lists them in one table, each beside its
 * name and the radius where it ends. The quadratic and cubic kernels work in double and round once
 * on return. The windowed kernels multiply a window by a sinc or an exponential and pass the
 * product through Finish, which flushes tiny values to zero. Nothing keeps state between calls, so
 * the kernels can run in any order.
 */
#include "Texture/Misc/ResampleFilters.h"

#include <cmath>

namespace Texture
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// Double-precision kernels round to float, with tiny residues (sine near its zeros) cut to 0.
constexpr double kCutOff = double(1.25e-5f);

float Finish(double value)
{
    // The magnitude is tested, so small negative values become +0 too; a NaN fails the comparison
    // and passes through.
    return std::fabs(value) < kCutOff ? 0.0f : float(value);
}

// The Blackman window over u in [0, 1].
double Blackman(double u)
{
    // The weights add up to 1 at u = 0 but still leave about 0.0069 at u = 1, so callers must cut
    // the window off at their own support.
    return double(0.42659071f) + double(0.49656063f) * std::cos(kPi * u) +
           double(0.07684867f) * std::cos(2.0 * kPi * u);
}

template <int N> float Lanczos(float x)
{
    constexpr float kInverse = 1.0f / float(N);
    const float t = std::fabs(x);
    if (t >= float(N))
        return 0.0f;
    // At whole t the computed sine is about 1e-16 instead of 0; Finish makes it an exact 0, so a
    // sample centred on a texel takes nothing from its neighbours.
    return Finish(Sinc(double(t) * double(kInverse)) * Sinc(double(t)));
}
} // namespace

double Sinc(double x)
{
    const double y = kPi * x;
    // Avoids 0 / 0 at x = 0. The first dropped series term, y^6 / 5040, is below 2e-16 here.
    if (std::fabs(y) < 0.01)
    {
        const double y2 = y * y;
        return 1.0 + y2 * (y2 / 120.0 - 1.0 / 6.0);
    }
    return std::sin(y) / y;
}

double BesselI0(double x)
{
    // Sums ((x/2)^k / k!)^2, with term holding the unsquared part. For x = 2 the sum runs 1, 2,
    // 2.25, 2.2778 and on towards 2.2796.
    double sum = 1.0, term = 1.0;
    for (int k = 1;; ++k)
    {
        term = term * (x / 2.0) / double(k);
        const double square = term * term;
        sum += square;
        // Negated so that a NaN also ends the loop, as does a sum that overflowed to infinity.
        if (!(square > sum * 1e-16))
            return sum;
    }
}

double MitchellNetravali(double x, double b, double c)
{
    // With b = c = 1/3 the weight is 8/9 at 0 and 1/18 at 1, so a texel is slightly blurred; with
    // b = 0, c = 0.5 it is 1 and 0, so texels are kept.
    const double t = std::fabs(x);
    if (t < 1.0)
        return ((12.0 - 9.0 * b - 6.0 * c) * t * t * t + (-18.0 + 12.0 * b + 6.0 * c) * t * t + (6.0 - 2.0 * b)) / 6.0;
    if (t < 2.0)
        return ((-b - 6.0 * c) * t * t * t + (6.0 * b + 30.0 * c) * t * t + (-12.0 * b - 48.0 * c) * t +
                (8.0 * b + 24.0 * c)) /
               6.0;
    return 0.0;
}

double QuadraticKernel(double x, double r)
{
    // The pieces meet at 0.5 for every r. r = 1 gives 1 at the centre and 0 at distance 1; r = 0.5
    // gives 0.75 and 0.125, the same curve as FilterBell.
    const double t = std::fabs(x);
    if (t <= 0.5)
        return (r + 1.0) / 2.0 - 2.0 * r * t * t;
    if (t < 1.5)
        return r * t * t - (2.0 * r + 0.5) * t + 0.75 * r + 0.75;
    return 0.0;
}

// The polynomial kernels also evaluate in double: in float, their cancellation near the
// zero crossings costs several ulps.
float FilterBox(float x)
{
    // Half open, so a point midway between two texels counts one of them, not both.
    return x >= -0.5f && x < 0.5f ? 1.0f : 0.0f;
}

float FilterTent(float x)
{
    const float t = std::fabs(x);
    return t < 1.0f ? 1.0f - t : 0.0f;
}

float FilterBell(float x)
{
    const double t = std::fabs(double(x));
    if (t < 0.5)
        return float(0.75 - t * t);
    if (t < 1.5)
        return float(0.5 * (t - 1.5) * (t - 1.5));
    return 0.0f;
}

float FilterBSpline(float x)
{
    const double t = std::fabs(double(x));
    if (t < 1.0)
        return float(0.5 * t * t * t - t * t + 2.0 / 3.0);
    if (t < 2.0)
        return float((2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0);
    return 0.0f;
}

float FilterMitchell(float x)
{
    return float(MitchellNetravali(x, 1.0 / 3.0, 1.0 / 3.0));
}

float FilterCatmullRom(float x)
{
    return float(MitchellNetravali(x, 0.0, 0.5));
}

float FilterLanczos3(float x)
{
    return Lanczos<3>(x);
}
float FilterLanczos4(float x)
{
    return Lanczos<4>(x);
}
float FilterLanczos6(float x)
{
    return Lanczos<6>(x);
}
float FilterLanczos12(float x)
{
    return Lanczos<12>(x);
}

float FilterBlackman(float x)
{
    const float t = std::fabs(x);
    if (t >= 3.0f)
        return 0.0f;
    return Finish(Sinc(double(t)) * Blackman(double(t) * double(0.33333334f)));
}

float FilterGaussian(float x)
{
    const float t = std::fabs(x);
    if (t >= 1.25f)
        return 0.0f;
    // 0.8 maps the support of 1.25 to u = 1. The weights at whole distances add up to about 0.81,
    // so the caller has to normalise.
    return Finish(Blackman(0.8 * double(t)) * double(std::exp(-2.0f * t * t)) * 0.7978845608028654);
}

float FilterKaiser(float x)
{
    constexpr double kAlpha = double(4.1225877f);
    const float t = std::fabs(x);
    if (t >= 3.0f)
        return 0.0f;
    // The cut at 3 has to come first: beyond it the square root below would take a negative number
    // and give NaN.
    const double ratio = double(t) / 3.0;
    return Finish(BesselI0(kAlpha * std::sqrt(1.0 - ratio * ratio)) / BesselI0(kAlpha) * Sinc(double(t)));
}

float FilterQuadraticInterp(float x)
{
    return float(QuadraticKernel(x, 1.0));
}
float FilterQuadraticApprox(float x)
{
    return float(QuadraticKernel(x, 0.5));
}
float FilterQuadraticMix(float x)
{
    return float(QuadraticKernel(x, 0.8));
}

// The supports repeat the cut-offs coded in the kernels, so change both together. A missing row
// would leave a null kernel at the end.
const ResampleFilter s_ResampleFilters[kResampleFilterCount] = {
    {"box", &FilterBox, 0.5f},
    {"tent", &FilterTent, 1.0f},
    {"bell", &FilterBell, 1.5f},
    {"b-spline", &FilterBSpline, 2.0f},
    {"mitchell", &FilterMitchell, 2.0f},
    {"lanczos3", &FilterLanczos3, 3.0f},
    {"blackman", &FilterBlackman, 3.0f},
    {"lanczos4", &FilterLanczos4, 4.0f},
    {"lanczos6", &FilterLanczos6, 6.0f},
    {"lanczos12", &FilterLanczos12, 12.0f},
    {"kaiser", &FilterKaiser, 3.0f},
    {"gaussian", &FilterGaussian, 1.25f},
    {"catmullrom", &FilterCatmullRom, 2.0f},
    {"quadratic_interp", &FilterQuadraticInterp, 1.5f},
    {"quadratic_approx", &FilterQuadraticApprox, 1.5f},
    {"quadratic_mix", &FilterQuadraticMix, 1.5f},
};
} // namespace Texture
