#pragma once
// The catalogue of named resampling kernels with their supports. Weights are in source texels
// from the sample centre; how a resampler normalises them is its own business.
#include <cstdint>

namespace Texture
{
using ResampleKernel = float (*)(float x);

struct ResampleFilter
{
    char name[32];
    ResampleKernel kernel;
    // 0 from this radius on (box(-0.5) = 1 is the one exception).
    float support;
};

constexpr uint32_t kResampleFilterCount = 16;
extern const ResampleFilter s_ResampleFilters[kResampleFilterCount];

float FilterBox(float x);
float FilterTent(float x);
float FilterBell(float x);
float FilterBSpline(float x);
float FilterMitchell(float x);
float FilterLanczos3(float x);
float FilterBlackman(float x);
float FilterLanczos4(float x);
float FilterLanczos6(float x);
float FilterLanczos12(float x);
float FilterKaiser(float x);
float FilterGaussian(float x);
float FilterCatmullRom(float x);
float FilterQuadraticInterp(float x);
float FilterQuadraticApprox(float x);
float FilterQuadraticMix(float x);

// The building blocks, for resamplers that want other parameters.
double Sinc(double x);
double BesselI0(double x);
double MitchellNetravali(double x, double b, double c);
double QuadraticKernel(double x, double r);
} // namespace Texture
