// Movie_Tick showing one 640 x 360 frame (its decode finished, step mode), against its floor: a plain
// copy of the three planes into upload memory, from and into buffers the cache holds
// (BM_CopyPlanes), and as a tick would find them had it to copy planes just decoded on another
// core (BM_CopyPlanesAsTheTickDoes). The decoder writes into the plane textures' upload slices,
// so the tick itself queues their copies, records the conversion and hands the next decode off.
#include "Graphics/Renderer.h"
#include "Movie/Movie_API.h"
#include "MovieCodec/MovieDecoder.h"
#include "Platform/Utf.h"
#include "Window/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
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
    for (int frame = 0; frame < 2; ++frame)
    {
        std::fputs("FRAME\n", file);
        std::fwrite(planes.data(), 1, planes.size(), file);
    }
    std::fclose(file);
    return path;
}

bool StartBenchRenderer()
{
    Window::ResetForTests();
    if (!Window::RegisterClass("MovieBench", &Window::DefWindowProc))
        return false;
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = Window::CreateWindowEx(0, "MovieBench", u"b", Window::WS_POPUP, 0, 0, 64, 48);
    return Graphics::Renderer::Startup(description) == 0;
}

void BM_TickOneFrame(benchmark::State& state)
{
    const std::string path = WriteBenchMovie();
    if (!StartBenchRenderer())
    {
        state.SkipWithError("no renderer");
        return;
    }
    MovieCodec::SetStepMode(true);
    Movie_Init();
    MovieInfo info;
    MovieOpenOptions options;
    options.flags = kMovieOpenLoop;
    MovieHandle* movie = Movie_Open(info, Platform::Utf8ToUtf16(path).c_str(), &options, 0);
    if (!movie)
        state.SkipWithError("bench movie did not open");
    // Only the tick is timed: the frame end and the wait for the next decode are not.
    for (auto _ : state)
    {
        if (!movie)
            break;
        // The tick finds its frame decoded (a loaded machine may hold the decode thread back
        // past the sleep below).
        MovieCodec::DoFrameAsyncWait(movie, -1);
        const auto start = std::chrono::steady_clock::now();
        Movie_Tick();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        Graphics::Renderer::IncFrame();
        // A sleep, not a spin: pinned to one core, the decode threads run only while this one
        // gives the core up.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Movie_Shutdown();
    MovieCodec::SetStepMode(false);
    Graphics::Renderer::Shutdown();
    Window::ResetForTests();
    std::filesystem::remove(path);
}
// The sleeps, not the timed part, make the wall time: a fixed count keeps a run to seconds.
constexpr int kSleepingIterations = 5000;
BENCHMARK(BM_TickOneFrame)->UseManualTime()->Iterations(kSleepingIterations);

void BM_CopyPlanes(benchmark::State& state)
{
    std::vector<uint8_t> planes(kLuma + kLuma / 2, 7);
    std::vector<uint8_t> upload(planes.size());
    for (auto _ : state)
    {
        std::memcpy(upload.data(), planes.data(), kLuma);
        std::memcpy(upload.data() + kLuma, planes.data() + kLuma, kLuma / 4);
        std::memcpy(upload.data() + kLuma + kLuma / 4, planes.data() + kLuma + kLuma / 4, kLuma / 4);
        benchmark::DoNotOptimize(upload.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPlanes);

// The copy as a tick would make it, which BM_CopyPlanes leaves out: BM_CopyPlanes copies two
// buffers that stay in the cache from one iteration to the next, while a tick would copy planes
// the decoder has just written into the frame slot of a three-slot upload buffer last written
// three frames ago, after the frame end has copied the previous slot into the texture. Between
// copies (untimed) this floor does the same: the "decoder" rewrites the planes, the previous
// slot goes into a texture-sized buffer, and the same sleep as the tick bench's passes.
void BM_CopyPlanesAsTheTickDoes(benchmark::State& state)
{
    constexpr size_t kFrame = kLuma + kLuma / 2;
    constexpr uint32_t kSlots = 3;
    std::vector<uint8_t> planes(kFrame, 7);
    std::vector<uint8_t> upload(kFrame * kSlots, 1);
    std::vector<uint8_t> texture(kFrame, 2);
    uint32_t slot = 0;
    uint8_t value = 0;
    for (auto _ : state)
    {
        std::memset(planes.data(), ++value, kFrame);
        uint8_t* target = upload.data() + slot * kFrame;
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target, planes.data(), kLuma);
        std::memcpy(target + kLuma, planes.data() + kLuma, kLuma / 4);
        std::memcpy(target + kLuma + kLuma / 4, planes.data() + kLuma + kLuma / 4, kLuma / 4);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        std::memcpy(texture.data(), target, kFrame);
        benchmark::ClobberMemory();
        slot = (slot + 1) % kSlots;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}
BENCHMARK(BM_CopyPlanesAsTheTickDoes)->UseManualTime()->Iterations(kSleepingIterations);
} // namespace
