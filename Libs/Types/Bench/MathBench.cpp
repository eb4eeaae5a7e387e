/*
 * Times matrix, half-float, random-number, spherical-harmonics and point-tiling routines with
 * Google Benchmark. Every benchmark prepares its inputs before the state loop, so setup is not
 * timed. Returned values pass through DoNotOptimize and array outputs rely on ClobberMemory, which
 * keep the optimiser from dropping work whose result nobody uses. The array and tiling cases also
 * report items processed, so their output includes a rate per element.
 */
#include "Types/Math/Bounds.h"
#include "Types/Math/Half.h"
#include "Types/Math/MersenneTwister.h"
#include "Types/Math/PointTiling.h"
#include "Types/Math/SphericalHarmonics.h"
#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
ZhqMatrixRow SomeMatrix()
{
    ZhqMatrixRow r, t, m;
    ZhqMatrixRow::RotationYawPitchRoll(r, 0.3f, -0.7f, 1.1f);
    ZhqMatrixRow::Translation(t, 1.0f, -2.0f, 3.0f);
    return ZhqMatrixRow::Multiply(m, r, t);
}

void BM_MatrixMultiply(benchmark::State& state)
{
    ZhqMatrixRow a = SomeMatrix(), b = SomeMatrix(), dst;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ZhqMatrixRow::Multiply(dst, a, b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& state)
{
    ZhqMatrixRow a = SomeMatrix(), dst;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ZhqMatrixRow::Inverse(dst, nullptr, a));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixInverse);

void BM_Transform4Array(benchmark::State& state)
{
    const ZhqMatrixRow m = SomeMatrix();
    // Both arrays are allocated once, ahead of the loop, so the timing covers the transform alone.
    std::vector<ZhqVector4> in(4096, ZhqVector4(1.0f, 2.0f, 3.0f, 1.0f)), out(4096);
    for (auto _ : state)
    {
        ZhqMatrixRow::Transform4(out.data(), 1, in.data(), 1, m, in.size());
        // Nothing here reads the output array; the barrier makes the compiler treat its writes as
        // observed.
        benchmark::ClobberMemory();
    }
    // One iteration counts as 4096 items, so 1000 iterations report 4,096,000.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Transform4Array);

void BM_FloatToHalfArray(benchmark::State& state)
{
    std::vector<float> in(4096);
    // Inputs climb from -700 in steps of 0.37 to about 815.15 at i = 4095, which covers both signs
    // and stays inside the finite half range of ±65504.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i) * 0.37f - 700.0f;
    std::vector<uint16_t> out(in.size());
    for (auto _ : state)
    {
        Math::FloatToHalfArray(out.data(), in.data(), in.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_FloatToHalfArray);

void BM_HalfToFloatArray(benchmark::State& state)
{
    std::vector<uint16_t> in(4096);
    // Steps of 16 spread 4096 inputs over the whole 16-bit range without wrapping: the last is
    // 4095 * 16 = 65520. Special encodings are included, such as infinity (0x7C00) at i = 1984.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint16_t>(i * 16);
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        Math::HalfToFloatArray(out.data(), in.data(), in.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_HalfToFloatArray);

void BM_MersenneTwister(benchmark::State& state)
{
    // Seeded once outside the loop, so seeding is not timed and each pass draws the next number of
    // one sequence.
    Math::MersenneTwister mt(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(mt.NextUInt());
}
BENCHMARK(BM_MersenneTwister);

void BM_TinyMT(benchmark::State& state)
{
    Math::TinyMT mt(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(mt.NextUInt());
}
BENCHMARK(BM_TinyMT);

void BM_SHEvaluateDirection(benchmark::State& state)
{
    Types::SHQuadratic_RGB set;
    // The direction has unit length: 0.2304 + 0.36 + 0.4096 = 1.
    Types::SHQuadratic_RGB::ProjectDirection(set, {0.48f, 0.6f, 0.64f});
    const ZhqVector3 d(0.0f, 0.6f, 0.8f);
    for (auto _ : state)
        benchmark::DoNotOptimize(Types::SHQuadratic_RGB::EvaluateDirection(set, d));
}
BENCHMARK(BM_SHEvaluateDirection);

void BM_PointTiling(benchmark::State& state)
{
    ZhqRect rect;
    rect.m_v2Max = {1.0f, 1.0f};
    const float density = static_cast<float>(state.range(0));
    size_t total = 0;
    for (auto _ : state)
    {
        // The lambda captures nothing so that it can convert to a plain function pointer; the
        // running total reaches it through the user pointer instead.
        Math::PointTiling(
            [](void* user, uint32_t count, const float*, const float*) { *static_cast<size_t*>(user) += count; },
            &total, density, rect);
    }
    // The total already sums the points of all iterations, so it is not multiplied by the
    // iteration count as in the array benchmarks.
    state.SetItemsProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_PointTiling)->Arg(100)->Arg(10000)->Arg(1000000);
} // namespace
