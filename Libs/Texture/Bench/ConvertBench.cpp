// Conversions against hand-written loops doing the same arithmetic, in the same run, best of
// many rounds each: 28 to 2 against a multiply by 1/255 per byte, 2 to 28 against an lrintf
// per channel, the red/blue swap of 4M texels against a memcpy of the same bytes, and a
// 1024 x 1024 BC1 image decoded into RGBA8 against a memcpy of the decoded bytes.
#include "Texture/Texture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// 2^20 is 1,048,576 pixels, so the byte buffers sized from it take 4 MiB and the float buffers 16
// MiB.
constexpr uint32_t kPixels = 1u << 20;

// Keeps the minimum because interruptions and cold caches can only lengthen a round. Taking the
// callable by reference means it has to be a named object, and its captured state carries over
// from round to round.
template <class Work> double BestOfMicroseconds(Work& work, int rounds)
{
    // Larger than a real timing, so the first round replaces it; with zero rounds this value
    // itself would be returned.
    double fastest = 1e30;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
    }
    return fastest;
}

// Times all rounds of the work first, then all rounds of the baseline, and judges the quotient of
// the two minima. A ratio makes the limit independent of how fast the machine is in absolute
// terms.
template <class Work, class Baseline>
void Compare(benchmark::State& state, Work work, Baseline baseline, int rounds, double limit, const char* failure)
{
    // Lives outside the loop because the limit is checked after it.
    double ratio = 0;
    for (auto _ : state)
    {
        const double workUs = BestOfMicroseconds(work, rounds);
        const double baselineUs = BestOfMicroseconds(baseline, rounds);
        ratio = workUs / baselineUs;
        state.counters["convert_us"] = workUs;
        state.counters["baseline_us"] = baselineUs;
    }
    state.counters["ratio"] = ratio;
    // Strictly greater, so 1500 us against 1000 us still passes a limit of 1.5.
    if (ratio > limit)
    {
        // The two timings are local to the loop, so they are read back from the counters; the
        // casts are needed because a variadic call would not convert a Counter to double.
        std::fprintf(stderr, "%s: ratio %.2f (%.0f us against %.0f us)\n", failure, ratio,
                     double(state.counters["convert_us"]), double(state.counters["baseline_us"]));
        state.SkipWithError(failure);
    }
}

void BM_Rgba8ToFloat(benchmark::State& state)
{
    std::vector<uint8_t> bytes(size_t(kPixels) * 4);
    // The product wraps modulo 256, and 7 is odd, so any 256 consecutive bytes hold all 256
    // values.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    std::vector<float> floats(size_t(kPixels) * 4);
    const auto convert = [&] {
        Texture::ConvertPixels(28, 2, bytes.data(), floats.data(), kPixels);
        benchmark::DoNotOptimize(floats.data());
    };
    const auto baseline = [&] {
        for (size_t i = 0; i < bytes.size(); ++i)
            floats[i] = float(bytes[i]) * 0.003921569f;
        benchmark::DoNotOptimize(floats.data());
        // Makes the compiler treat memory as observed, so the stores of the plain loop cannot be
        // dropped as dead.
        benchmark::ClobberMemory();
    };
    Compare(state, convert, baseline, 20, 1.5, "28 to 2 cost more than 1.5 times a multiply loop");
}
BENCHMARK(BM_Rgba8ToFloat)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_FloatToRgba8(benchmark::State& state)
{
    std::vector<float> floats(size_t(kPixels) * 4);
    // Inputs run from 0 to 0.999. The largest gives 0.999 * 255 = 254.745, which rounds to 255, so
    // the baseline's cast to a byte never overflows.
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = float(i % 1000) * 0.001f;
    std::vector<uint8_t> bytes(size_t(kPixels) * 4);
    const auto convert = [&] {
        Texture::ConvertPixels(2, 28, floats.data(), bytes.data(), kPixels);
        benchmark::DoNotOptimize(bytes.data());
    };
    const auto baseline = [&] {
        for (size_t i = 0; i < floats.size(); ++i)
            bytes[i] = uint8_t(std::lrintf(floats[i] * 255.0f));
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    };
    Compare(state, convert, baseline, 20, 1.5, "2 to 28 cost more than 1.5 times an lrintf loop");
}
BENCHMARK(BM_FloatToRgba8)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_SwapRedBlue(benchmark::State& state)
{
    constexpr uint32_t kSide = 2048; // 4M texels
    // 2048 * 2048 * 4 bytes is 16 MiB, and the baseline copies the same amount.
    std::vector<uint8_t> texels(size_t(kSide) * kSide * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i * 5);
    std::vector<uint8_t> copy(texels.size());
    Texture::ImageDesc image;
    image.Init(texels.data(), 0, 28, kSide, kSide, 1, 1);
    const auto swap = [&] {
        // Set again before the call so that each round starts from the same format, whatever the
        // previous swap left in the field.
        image.format = Primitives::ZhqFMT_R8G8B8A8_UNORM;
        image.SwapRedBlue();
        benchmark::DoNotOptimize(texels.data());
    };
    const auto baseline = [&] {
        std::memcpy(copy.data(), texels.data(), texels.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    };
    Compare(state, swap, baseline, 20, 2.0, "SwapRedBlue of 4M texels cost more than twice a memcpy");
}
BENCHMARK(BM_SwapRedBlue)->Iterations(1)->Unit(benchmark::kMicrosecond);
void BM_DecodeBC1(benchmark::State& state)
{
    constexpr uint32_t kSide = 1024;
    // 256 x 256 blocks of 8 bytes, 512 KiB in total.
    std::vector<uint8_t> blocks(size_t(kSide / 4) * (kSide / 4) * 8);
    uint32_t seed = 1;
    for (uint8_t& b : blocks)
    {
        // Unsigned arithmetic wraps by definition, and the fixed seed gives the same blocks on
        // each run. The top byte is used because the low bits of such a generator repeat after
        // short periods.
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    std::vector<uint8_t> texels(size_t(kSide) * kSide * 4), copy(texels.size());
    Texture::ImageDesc source, target;
    source.Init(blocks.data(), 0, 71, kSide, kSide, 1, 1);
    target.Init(texels.data(), 0, 28, kSide, kSide, 1, 1);
    const auto decode = [&] {
        // The destination comes first here, whereas ConvertPixels takes the source format and
        // pointer first.
        Texture::ConvertImage(target, source);
        benchmark::DoNotOptimize(texels.data());
    };
    const auto baseline = [&] {
        std::memcpy(copy.data(), texels.data(), texels.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    };
    // The memcpy moves the 4 MiB of decoded texels, not the 512 KiB of blocks, so the limit is
    // relative to output size.
    Compare(state, decode, baseline, 30, 10.0, "BC1 1024 x 1024 into RGBA8 cost more than ten memcpys of its texels");
}
BENCHMARK(BM_DecodeBC1)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace
