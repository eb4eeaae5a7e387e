// Writing a 1280 x 720 screenshot as a TGA against a plain copy of its bytes, in the same run.
// The writer swaps red and blue on the way; it must stay within twice the copy.
#include "BestOf.h"

#include "Graphics/ImageFiles.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

void BM_WriteTGAAgainstMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> frame(kFrameBytes);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 13);
    Texture::ImageDesc image;
    image.Init(frame.data(), 0, 28, kWidth, kHeight, 1, 1);
    // Both targets are reserved once, so neither side pays for fresh pages.
    Platform::MemoryBuffer file(Platform::GetDefaultAllocator(), Graphics::kTgaHeaderSize + kFrameBytes);
    std::vector<uint8_t> copy(kFrameBytes);
    const auto write = [&] {
        file.SetSize(0);
        Graphics::WriteTGA(image, file);
        benchmark::DoNotOptimize(file.Data());
    };
    const auto baseline = [&] {
        std::memcpy(copy.data(), frame.data(), kFrameBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    };
    write();
    baseline();
    GraphicsBench::CompareBestOf(state, write, "write_tga_us", baseline, "memcpy_us", 50, 2.0,
                                 "WriteTGA of a 1280x720 frame cost more than twice a memcpy of its bytes");
}
BENCHMARK(BM_WriteTGAAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace
