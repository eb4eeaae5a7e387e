// The movie tick converting one 640 x 360 frame, against its floor: a plain copy of the same
// RGBA8 bytes plus the YUV-to-RGB arithmetic in a straight loop.
#include "Movie/Movie.h"
#include "Movie/MovieSystem.h"
#include "Platform/Utf.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;
constexpr size_t kLuma = size_t(kWidth) * kHeight;

std::string WriteBenchMovie()
{
    const std::string path = (std::filesystem::temp_directory_path() / "movie_tick_bench.y4m").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return path;
    std::fprintf(file, "YUV4MPEG2 W%u H%u F30:1 C420\n", kWidth, kHeight);
    std::vector<uint8_t> planes(kLuma + kLuma / 2);
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = static_cast<uint8_t>(16 + i % 200);
    std::fputs("FRAME\n", file);
    std::fwrite(planes.data(), 1, planes.size(), file);
    std::fclose(file);
    return path;
}

void BM_TickOneFrame(benchmark::State& state)
{
    const std::string path = WriteBenchMovie();
    Movie::Initialize();
    Movie::OpenInfo info;
    Movie::Handle* movie = Movie::Open(info, Platform::Utf8ToUtf16(path).c_str(), Movie::OpenOptions{}, 0);
    if (!movie)
    {
        state.SkipWithError("bench movie did not open");
        return;
    }
    Movie::SetLoop(movie, true);
    for (auto _ : state)
    {
        Movie::Tick(0);
        benchmark::DoNotOptimize(Movie::GetFramePixels(movie));
    }
    Movie::Close(movie);
    Movie::Tick(0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_TickOneFrame);

uint8_t Clamp(int32_t v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

void BM_CopyPlusArithmetic(benchmark::State& state)
{
    std::vector<uint8_t> source(kLuma * 4, 7);
    std::vector<uint8_t> target(kLuma * 4);
    std::vector<uint8_t> luma(kLuma, 100);
    std::vector<uint8_t> chroma(kLuma / 2, 90);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
        uint8_t* out = target.data();
        for (size_t i = 0; i < kLuma; ++i)
        {
            const int32_t c = 298 * (int32_t(luma[i]) - 16) + 128;
            const int32_t d = int32_t(chroma[i / 4]) - 128;
            const int32_t e = int32_t(chroma[kLuma / 4 + i / 4]) - 128;
            out[0] = Clamp((c + 409 * e) >> 8);
            out[1] = Clamp((c - 100 * d - 208 * e) >> 8);
            out[2] = Clamp((c + 516 * d) >> 8);
            out[3] = 255;
            out += 4;
        }
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_CopyPlusArithmetic);
} // namespace
