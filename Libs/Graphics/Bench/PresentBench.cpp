// Present plus read-back of a 1280 x 720 frame over the software device, and WriteTGA of the
// frame read back, each against a memcpy of the frame's bytes in the same run: present and
// read-back must stay within three copies, the TGA within two.
#include "BestOf.h"

#include "Graphics/ImageFiles.h"
#include "Graphics/Renderer.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace Graphics;

// Starts the renderer on a popup window of the frame's size, runs each step once without counting
// it, then keeps the fastest of kRounds rounds per step. The read-back fills image and pixels, and
// the TGA writer reads image, so a read-back has to come before the first write. The lambdas share
// one failed flag, which is looked at only once all timing is done. The results go into counters,
// and a missed limit puts the same figures into the error text.
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
// The cast comes first so the whole product is computed in size_t: 1280 * 720 * 4 = 3,686,400
// bytes.
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;
constexpr int kRounds = 100;

struct PresentScene
{
    // Set only by the last statement of the constructor, so an early return leaves it false and
    // the benchmark skips.
    bool ready = false;

    PresentScene()
    {
        D3D12Test::SetPresentImageFolder(""); // no PNG files, whatever the environment says
        Window::ResetForTests();
        if (!Window::RegisterClass("PresentBench", &Window::DefWindowProc))
            return;
        Renderer::StartupParams description;
        description.windowed = 1;
        description.vsync = 0;
        description.width = kWidth;
        description.height = kHeight;
        description.window =
            Window::CreateWindowEx(0, "PresentBench", u"t", Window::WS_POPUP, 0, 0, int(kWidth), int(kHeight));
        // The chain stops at the first failure, so shaders are loaded only into a started
        // renderer. The size test matters for the ratios: a back buffer of another size would be
        // weighed against a memcpy of kFrameBytes.
        ready = Renderer::Startup(description) == 0 && Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR) &&
                Renderer::GetBackBufferWidth() == kWidth && Renderer::GetBackBufferHeight() == kHeight;
    }
    ~PresentScene()
    {
        Renderer::IncFrame();
        // The renderer was started on the window, so it goes down before the window state is
        // reset.
        Renderer::Shutdown();
        Window::ResetForTests();
        D3D12Test::ResetPresentImageFolder();
    }
};

void BM_PresentAndReadbackAgainstMemcpy(benchmark::State& state)
{
    PresentScene scene;
    if (!scene.ready)
    {
        state.SkipWithError("the renderer did not start at 1280x720");
        return;
    }
    std::vector<uint8_t> frame(kFrameBytes), copy(kFrameBytes);
    // The value wraps at 256, so i = 20 gives 260, stored as 4. As 13 is odd, any 256 bytes in a
    // row are all different.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 13);
    Platform::MemoryBuffer pixels(Platform::GetDefaultAllocator(), kFrameBytes);
    Platform::MemoryBuffer file(Platform::GetDefaultAllocator(), kTgaHeaderSize + kFrameBytes);
    Texture::ImageDesc image{};
    bool failed = false;
    // 1e30 is larger than any real time, so the first round replaces it. These two are never reset
    // and keep their minima separately: rounds of 300 + 500 and 400 + 350 us give 300 and 350
    // here, while the best whole round is 750. Their sum can therefore be below presentUs.
    double presentOnlyUs = 1e30, readbackOnlyUs = 1e30; // the two parts, best of the rounds each
    // One frame: submission and the frame step are not timed; present and the read-back of
    // the next back buffer are.
    const auto presentAndReadback = [&] {
        Renderer::SubmitFrame();
        const auto start = std::chrono::steady_clock::now();
        // The |= does not short-circuit, so the call is made in every round, even after an earlier
        // failure.
        failed |= !Renderer::Present();
        // One time stamp ends the present and starts the read-back, so within a round the two
        // parts add up to the returned total.
        const auto presented = std::chrono::steady_clock::now();
        pixels.SetSize(0);
        failed |= !Renderer::ReadbackTexture(image, pixels, Renderer::GetBackBuffer());
        const auto end = std::chrono::steady_clock::now();
        Renderer::IncFrame();
        presentOnlyUs = std::min(presentOnlyUs, std::chrono::duration<double, std::micro>(presented - start).count());
        readbackOnlyUs = std::min(readbackOnlyUs, std::chrono::duration<double, std::micro>(end - presented).count());
        return std::chrono::duration<double, std::micro>(end - start).count();
    };
    const auto writeTga = [&] {
        file.SetSize(0);
        failed |= !WriteTGA(image, file);
        benchmark::DoNotOptimize(file.Data());
    };
    const auto baseline = [&] {
        std::memcpy(copy.data(), frame.data(), kFrameBytes);
        benchmark::DoNotOptimize(copy.data());
        // Together with DoNotOptimize this makes the compiler assume the copied bytes are read;
        // otherwise it could drop the memcpy.
        benchmark::ClobberMemory();
    };
    // Warm-up: first-use costs stay out of presentUs, tgaUs and memcpyUs.
    presentAndReadback();
    writeTga();
    baseline();
    double presentUs = 0, tgaUs = 0, memcpyUs = 0;
    for (auto _ : state)
    {
        presentUs = 1e30;
        for (int i = 0; i < kRounds; ++i)
            presentUs = std::min(presentUs, presentAndReadback());
        tgaUs = GraphicsBench::BestOfMicroseconds(writeTga, kRounds);
        memcpyUs = GraphicsBench::BestOfMicroseconds(baseline, kRounds);
    }
    state.counters["present_readback_us"] = presentUs;
    state.counters["write_tga_us"] = tgaUs;
    state.counters["memcpy_us"] = memcpyUs;
    state.counters["present_us"] = presentOnlyUs;
    state.counters["readback_us"] = readbackOnlyUs;
    state.counters["present_ratio"] = presentUs / memcpyUs;
    state.counters["tga_ratio"] = tgaUs / memcpyUs;
    // The figures go with the error too (a skipped run shows no counters).
    static char message[256];
    // Failures are tested first because timings of a failed step mean nothing, and only the first
    // problem found is reported. With a memcpy of 400 us, a present plus read-back of 1,300 us
    // fails (limit 1,200) and a TGA write of 790 us passes (limit 800).
    const char* problem = failed || image.mips[0].width != kWidth || image.mips[0].height != kHeight
                              ? "a present, read-back or TGA write failed"
                          : presentUs > 3.0 * memcpyUs ? "present plus read-back cost more than three memcpys"
                          : tgaUs > 2.0 * memcpyUs     ? "WriteTGA cost more than two memcpys"
                                                       : nullptr;
    if (problem)
    {
        std::snprintf(message, sizeof(message),
                      "%s (present+readback %.1f us: present %.1f, readback %.1f; WriteTGA %.1f us, memcpy %.1f us)",
                      problem, presentUs, presentOnlyUs, readbackOnlyUs, tgaUs, memcpyUs);
        state.SkipWithError(message);
    }
}
// One iteration is enough, since its body already runs kRounds rounds of each step.
BENCHMARK(BM_PresentAndReadbackAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace
