// Stand-in for screen modes: the least step start-up needs, a check of the requested mode and
// a windowed swap chain of it on node 0's direct queue. Mode lists, full-screen modes, resizes
// and the back-buffer records come with the screen-mode work.
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Startup.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"

#include "D3D12/D3D12.h"

namespace Graphics::Internal
{
namespace
{
constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kSwapChainBuffers = 3;
constexpr uint32_t kTenBitFormat = 24; // neither full screen nor a window
} // namespace

int32_t CheckScreenMode(uint32_t width, uint32_t height, uint32_t sampleCount, uint32_t quality,
                        uint32_t refreshRate, bool fullScreen, uint64_t window, uint32_t backBufferFormat)
{
    RendererLog::Info("Renderer::SetScreenMode(): Called with\r\n\tResolution = (%u x %u)\r\n\tRefreshRate = (%u / "
                      "1)\r\n\tMSAA Sample Count = %u\r\n\tMSAA Quality Level = %u\r\n\tFullscreen = %d.",
                      width, height, refreshRate, sampleCount, quality, fullScreen ? 1 : 0);
    if (GetDeviceSlot(0).device == nullptr)
    {
        static RendererLog::Site noDevice;
        RendererLog::Counted(noDevice, "Renderer::SetScreenMode(): No Direct3D device set!");
        return 2;
    }
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    {
        static RendererLog::Site badSize;
        RendererLog::Counted(badSize, "Renderer::SetScreenMode(): Invalid resolution %ux%u!", width, height);
        return 4;
    }
    const uint32_t format = !fullScreen && window == 0 ? kTenBitFormat : backBufferFormat;
    int32_t count = sampleCount <= 1 ? 1 : int32_t(sampleCount > 64 ? 64 : sampleCount);
    int32_t level = int32_t(quality > 64 ? 64 : quality);
    if (!Renderer::ValidateMSAASampleCount(format, count) || uint32_t(count) != (sampleCount <= 1 ? 1 : sampleCount))
    {
        static RendererLog::Site badCount;
        RendererLog::Counted(badCount, "Renderer::SetScreenMode(): Invalid MSAA sample count!");
        return 4;
    }
    if (!Renderer::ValidateMSAAQualityLevel(format, count, level))
    {
        static RendererLog::Site badQuality;
        RendererLog::Counted(badQuality, "Renderer::SetScreenMode(): Invalid MSAA quality level!");
        return 4;
    }
    return 0;
}

int32_t SetScreenMode(uint32_t width, uint32_t height, uint32_t sampleCount, uint32_t quality, uint32_t refreshRate,
                      bool fullScreen, uint64_t window, bool vsync, uint32_t backBufferFormat)
{
    const int32_t check = CheckScreenMode(width, height, sampleCount, quality, refreshRate, fullScreen, window, backBufferFormat);
    if (check != 0)
        return check;
    Renderer::WaitForGPUIdle();
    ID3D12CommandQueue* queue = GPUQueue::Get(0, kGfxQueue).queue;
    IDXGIFactory4* factory = nullptr;
    if (!queue || FAILED(CreateDXGIFactory2(0, &factory)) || !factory)
        return 1;
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = width;
    desc.Height = height;
    desc.Format = DXGI_FORMAT(!fullScreen && window == 0 ? kTenBitFormat : backBufferFormat);
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = kSwapChainBuffers;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    RendererLog::Info("Creating SwapChain");
    IDXGISwapChain3* swapChain = nullptr;
    const HRESULT created = factory->CreateSwapChainForHwnd(queue, window, &desc, nullptr, nullptr, &swapChain);
    factory->Release();
    if (FAILED(created) || !swapChain)
    {
        RendererLog::Info("Failed to create swapchain");
        return 1;
    }
    swapChain->SetFullscreenState(fullScreen ? 1 : 0, nullptr);
    AttachSwapChain(swapChain, fullScreen, vsync, backBufferFormat);
    return 0;
}
} // namespace Graphics::Internal
