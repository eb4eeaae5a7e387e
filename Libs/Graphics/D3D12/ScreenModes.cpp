// Screen modes: the output the game runs on, its modes, the mode nearest a request, the check
// of a requested mode, applying a mode by creating or changing the swap chain, resizes, and
// fullscreen left and re-entered as the application loses and regains activation.
#include "Graphics/D3D12/ScreenModes.h"

#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/SwapChain.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"

#include "D3D12/D3D12.h"

#include <vector>

namespace Graphics
{
namespace
{
constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kSwapChainBuffers = 3;
constexpr uint32_t kTenBitFormat = 24; // neither full screen nor a window
constexpr uint32_t kRgba8 = 28;
constexpr UINT kSwapChainFlags = 0x802; // mode switches and tearing allowed

// Main thread only.
struct DisplayState
{
    // In full screen this is the mode DXGI picked, in a window the size and rate asked for.
    // Activation, deactivation and a resize to zero go back to it.
    DXGI_MODE_DESC screenMode{}; // the mode part of the last SetScreenMode
    // The last mode request. It survives a loss of activation, which is how OnAppActivated knows
    // to return to full screen.
    bool wantFullscreen = false;
    // What the swap chain reported after the last switch, which can differ from the wish above.
    bool isFullscreen = false;
    uint32_t backBufferFormat = kRgba8;
    uint32_t depthFormat = 45;
};

DisplayState& Display()
{
    static DisplayState state;
    return state;
}

// Creating or resizing the swap chain can change the current back-buffer index, so each path that
// does either calls this afterwards. The remainder keeps the slot in 0 to 2.
void RefreshFrameSlot()
{
    GetRenderContext().frameSlot = SwapChain::GetCurrentBackBufferIndex() % 3;
}

// Clears the pointer too, so a second call does nothing and a loop can reuse the variable.
template <class T> void SafeRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Rounds down: 60000 / 1001 gives 59, not 60. A zero denominator gives 0 in place of a division by
// zero.
uint32_t WholeHertz(const DXGI_RATIONAL& rate)
{
    return rate.Denominator == 0 ? 0 : rate.Numerator / rate.Denominator;
}

uint32_t ScalingCode(DXGI_MODE_SCALING scaling)
{
    switch (scaling)
    {
    case DXGI_MODE_SCALING_CENTERED:
        return 2;
    case DXGI_MODE_SCALING_STRETCHED:
        return 1;
    default:
        return 0;
    }
}

// The modes of a format on an output (count, then fill); false when either call fails.
bool ListModes(IDXGIOutput* output, DXGI_FORMAT format, std::vector<DXGI_MODE_DESC>& modes, HRESULT& result)
{
    UINT count = 0;
    result = output->GetDisplayModeList(format, 0, &count, nullptr);
    if (FAILED(result))
        return false;
    modes.resize(count);
    result = output->GetDisplayModeList(format, 0, &count, modes.data());
    if (FAILED(result))
        return false;
    // The second call writes back how many modes it really filled in, so the list is cut to that
    // number if it shrank between the calls.
    modes.resize(count);
    return true;
}
} // namespace

namespace Internal
{
// Affects swap chains created later. An existing one keeps its buffer format, because
// ResizeDXGIBuffers asks DXGI to leave the format alone.
void SetBackBufferFormat(uint32_t format, uint32_t depthFormat)
{
    Display().backBufferFormat = format;
    Display().depthFormat = depthFormat;
}

uint32_t GetBackBufferFormatSetting()
{
    return Display().backBufferFormat;
}

bool GetWantFullscreen()
{
    return Display().wantFullscreen;
}

// With a swap chain this is the output that contains it, otherwise the first output of the
// adapter. A non-null result carries a reference that the caller must release; on failure nothing
// is left to release.
IDXGIOutput* GetCurrentDXGIOutput()
{
    const DeviceSlot& slot = GetDeviceSlot(0);
    if (!slot.device)
    {
        static RendererLog::Site noDevice;
        RendererLog::Counted(noDevice, "Renderer::GetCurrentDXGIOutput(): No Direct3D device set!");
        return nullptr;
    }
    IDXGIOutput* output = nullptr;
    if (SwapChain::Get())
    {
        const HRESULT result = SwapChain::GetContainingOutput(&output);
        if (FAILED(result))
        {
            static RendererLog::Site noOutput;
            RendererLog::Counted(noOutput,
                                 "Renderer::GetCurrentDXGIOutput(): Unable to get the swap chain's DXGI output! "
                                 "Error: 0x%x",
                                 uint32_t(result));
            SafeRelease(output);
            return nullptr;
        }
        return output;
    }
    // A missing adapter is treated as an output that was not found, so both cases share the error
    // path below.
    const HRESULT result = slot.adapter ? slot.adapter->EnumOutputs(0, &output) : DXGI_ERROR_NOT_FOUND;
    if (FAILED(result))
    {
        static RendererLog::Site noPrimary;
        RendererLog::Counted(noPrimary,
                             "Renderer::GetCurrentDXGIOutput(): Unable to get the primary display's DXGI output! "
                             "Error: 0x%x",
                             uint32_t(result));
        SafeRelease(output);
        return nullptr;
    }
    return output;
}

// Gives a definite scanline order only when every mode of the format on the current output has
// that same order. All failures give unspecified, which leaves the choice to DXGI.
uint32_t GetDefaultDXGIScanlineOrder(uint32_t format)
{
    if (!GetDeviceSlot(0).device)
    {
        static RendererLog::Site noDevice;
        RendererLog::Counted(noDevice, "Renderer::GetDefaultDXGIScanlineOrder(): No Direct3D device set!");
        return DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    }
    IDXGIOutput* output = GetCurrentDXGIOutput();
    if (!output)
    {
        static RendererLog::Site noOutput;
        RendererLog::Counted(noOutput, "Renderer::GetDefaultDXGIScanlineOrder(): Unable to get DXGI output!");
        return DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    }
    UINT count = 0;
    HRESULT result = output->GetDisplayModeList(DXGI_FORMAT(format), 0, &count, nullptr);
    if (FAILED(result))
    {
        static RendererLog::Site noCount;
        RendererLog::Counted(noCount,
                             "Renderer::GetDefaultDXGIScanlineOrder(): Unable to count display modes! "
                             "Error: 0x%x",
                             uint32_t(result));
        output->Release();
        return DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    }
    std::vector<DXGI_MODE_DESC> modes(count);
    result = output->GetDisplayModeList(DXGI_FORMAT(format), 0, &count, modes.data());
    // Last use of the output: releasing it before the check covers the failure return as well.
    output->Release();
    if (FAILED(result))
    {
        static RendererLog::Site noList;
        RendererLog::Counted(noList,
                             "Renderer::GetDefaultDXGIScanlineOrder(): Unable to enumerate display modes! "
                             "Error: 0x%x",
                             uint32_t(result));
        return DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    }
    modes.resize(count);
    uint32_t progressive = 0, upper = 0, lower = 0;
    for (const DXGI_MODE_DESC& mode : modes)
    {
        // Each comparison adds 0 or 1, so the three sums count the modes of each order.
        progressive += mode.ScanlineOrdering == DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE;
        upper += mode.ScanlineOrdering == DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST;
        lower += mode.ScanlineOrdering == DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST;
    }
    const size_t total = modes.size();
    // With 40 modes of which 39 are progressive, no count equals the total and the result is
    // unspecified. An empty list has a total of 0, which matches here first and gives progressive.
    if (progressive == total)
        return DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE;
    if (upper == total)
        return DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST;
    if (lower == total)
        return DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST;
    return DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
}

// Asks the current output for the mode closest to the request and writes it to out. If the format
// has no match the search is repeated once with RGBA8; that second call cannot recurse again,
// since its format is already kRgba8. The contents of out count only when the result is true.
bool GetNearestDXGIModeDesc(uint32_t width, uint32_t height, uint32_t refreshRate, uint32_t format, DXGI_MODE_DESC* out)
{
    if (!out)
        return false;
    if (!GetDeviceSlot(0).device)
    {
        static RendererLog::Site noDevice;
        RendererLog::Counted(noDevice, "Renderer::GetNearestDXGIModeDesc(): No Direct3D device set!");
        return false;
    }
    IDXGIOutput* output = GetCurrentDXGIOutput();
    if (!output)
    {
        static RendererLog::Site noOutput;
        RendererLog::Counted(noOutput, "Renderer::GetNearestDXGIModeDesc(): Unable to get DXGI output!");
        return false;
    }
    // The scanline order is the back buffer's, whatever format is asked for.
    DXGI_MODE_DESC wanted{};
    wanted.Width = width;
    wanted.Height = height;
    // The whole rate is passed as a fraction over 1, so 60 becomes 60 / 1.
    wanted.RefreshRate = {refreshRate, 1};
    wanted.Format = DXGI_FORMAT(format);
    wanted.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER(GetDefaultDXGIScanlineOrder(GetBackBufferFormatSetting()));
    wanted.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    RendererLog::Info("Renderer::GetNearestDXGIModeDesc(): Asking for mode with Resolution = (%d x %d) RefreshRate "
                      "= (%d / 1).",
                      int(width), int(height), int(refreshRate));
    const HRESULT result = output->FindClosestMatchingMode(&wanted, out, nullptr);
    // Released before the retry below, which fetches an output of its own.
    output->Release();
    if (SUCCEEDED(result))
    {
        RendererLog::Info("Renderer::GetNearestDXGIModeDesc(): Picking mode with Resolution = (%d x %d) RefreshRate "
                          "= (%d / %d) Scaling = %d.",
                          int(out->Width), int(out->Height), int(out->RefreshRate.Numerator),
                          int(out->RefreshRate.Denominator), int(out->Scaling));
        return true;
    }
    if (format != kRgba8)
    {
        RendererLog::Info("Renderer::GetNearestDXGIModeDesc(): No display mode found for specified pixel format. "
                          "Trying RGBA8 ...");
        return GetNearestDXGIModeDesc(width, height, refreshRate, kRgba8, out);
    }
    static RendererLog::Site noMode;
    RendererLog::Counted(noMode, "Renderer::GetNearestDXGIModeDesc(): Failed to get nearest DXGI mode!");
    return false;
}

// Changes no display state; it only logs and judges the request. Returns 0 when the request is
// acceptable, 2 without a device and 4 when the size, output, sample count or quality level is
// refused. The log lines carry the name SetScreenMode because that path runs this check too.
int32_t CheckScreenMode(uint32_t width, uint32_t height, int32_t sampleCount, int32_t quality, uint32_t refreshRate,
                        bool fullScreen, uint64_t window)
{
    RendererLog::Info("Renderer::SetScreenMode(): Called with\r\n\tResolution = (%d x %d)\r\n\tRefreshRate = (%d / "
                      "1)\r\n\tMSAA Sample Count = %d\r\n\tMSAA Quality Level = %d\r\n\tFullscreen = %d.",
                      int(width), int(height), int(refreshRate), sampleCount, quality, fullScreen ? 1 : 0);
    const DeviceSlot& slot = GetDeviceSlot(0);
    if (!slot.device)
    {
        static RendererLog::Site noDevice;
        RendererLog::Counted(noDevice, "Renderer::SetScreenMode(): No Direct3D device set!");
        return 2;
    }
    // Sizes the swap chain cannot have are refused here, before anything is changed.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    {
        static RendererLog::Site badSize;
        RendererLog::Counted(badSize, "Renderer::SetScreenMode(): Invalid resolution %ux%u!", width, height);
        return 4;
    }
    if (fullScreen)
    {
        IDXGIOutput* output = nullptr;
        IDXGISwapChain3* swapChain = SwapChain::Get();
        const HRESULT result = swapChain
                                   ? SwapChain::GetContainingOutput(&output)
                                   : (slot.adapter ? slot.adapter->EnumOutputs(0, &output) : DXGI_ERROR_NOT_FOUND);
        const bool refused = swapChain ? FAILED(result) && output != nullptr : FAILED(result);
        SafeRelease(output);
        if (refused)
            return 4;
    }
    // The same choice as in SetScreenMode, so the sample count is checked against the format the
    // mode would use.
    const uint32_t format = !fullScreen && window == 0 ? kTenBitFormat : GetBackBufferFormatSetting();
    int32_t count = sampleCount;
    int32_t level = quality;
    // The count is checked before the quality level, as levels only have meaning for a given
    // sample count.
    if (!Renderer::ValidateMSAASampleCount(format, count))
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

// Applies a mode to the existing swap chain, or creates the chain when there is none. Returns 0 on
// success, 1 when the factory, the swap chain or the window association fails, and 4 when no
// full-screen mode matches.
int32_t SetScreenMode(uint32_t width, uint32_t height, int32_t sampleCount, int32_t quality, uint32_t refreshRate,
                      bool fullScreen, uint64_t window)
{
    // The check is only logged: a mode change goes ahead and DXGI has the last word.
    CheckScreenMode(width, height, sampleCount, quality, refreshRate, fullScreen, window);
    // The back buffers may be released below, so the GPU must have finished with them first.
    Renderer::WaitForGPUIdle();
    DisplayState& display = Display();
    const DXGI_FORMAT format = DXGI_FORMAT(!fullScreen && window == 0 ? kTenBitFormat : display.backBufferFormat);
    DXGI_MODE_DESC mode{};
    if (fullScreen)
    {
        // Full screen needs a mode the output really has, so the nearest one replaces the request.
        // In a window the requested size is used as it is.
        if (!GetNearestDXGIModeDesc(width, height, refreshRate, format, &mode))
        {
            static RendererLog::Site noMode;
            RendererLog::Counted(noMode, "Renderer::SetScreenMode(): Unable to find correct DXGI mode!");
            return 4;
        }
    }
    else
        mode = {width,
                height,
                {refreshRate, 1},
                format,
                DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED,
                DXGI_MODE_SCALING_UNSPECIFIED};
    // Stored with its refresh rate before anything is switched. The rate is zeroed further down
    // only in the local copy, so later switches still find the real one here.
    display.screenMode = mode;

    // A flip-model chain is never multisampled: the sample count and quality only go through
    // the check above (the application resolves into the back buffer).
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = mode.Width;
    desc.Height = mode.Height;
    desc.Format = mode.Format;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = kSwapChainBuffers;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.Flags = kSwapChainFlags;

    if (SwapChain::Get())
    {
        // When the full-screen state changes, the target is resized with the full mode first, then
        // the state is switched, and then the target is resized again with a zero rate. The zero
        // lets DXGI keep the rate it has just set and not look for another match.
        if (fullScreen != display.isFullscreen)
        {
            SwapChain::ResizeTarget(mode);
            SwapChain::SetFullscreen(fullScreen);
            mode.RefreshRate = {0, 0};
        }
        SwapChain::ResizeTarget(mode);
        // A flip-model chain needs its buffers resized after a full-screen switch before it can
        // present again. The size comes from desc, which was filled before the local mode was
        // altered.
        Renderer::ResizeDXGIBuffers(desc.Width, desc.Height);
    }
    else
    {
        // In D3D12 a swap chain is created on a command queue and not on the device, because
        // presents are queued there.
        ID3D12CommandQueue* queue = GPUQueue::Get(0, kGfxQueue).queue;
        IDXGIFactory4* factory = nullptr;
        if (FAILED(CreateDXGIFactory2(0, &factory)) || !factory)
            return 1;
        const HRESULT created = SwapChain::Create(desc, !fullScreen, factory, queue, window);
        if (FAILED(created))
        {
            factory->Release();
            RendererLog::Info("Failed to create swapchain");
            return 1;
        }
        // Stops DXGI from reacting to Alt+Enter and window messages by itself, so that full-screen
        // changes go through the functions here and the flags in DisplayState stay in step.
        const HRESULT associated =
            factory->MakeWindowAssociation(window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
        // The factory is no longer needed whichever way the association went, so it is released
        // before the check.
        factory->Release();
        if (FAILED(associated))
        {
            RendererLog::Info("Failed to MakeWindowAssociation.");
            return 1;
        }
        SwapChain::SetFullscreen(fullScreen);
    }
    RefreshFrameSlot();
    display.isFullscreen = SwapChain::IsFullscreenNow(display.wantFullscreen);
    display.wantFullscreen = fullScreen;
    return 0;
}

// Both flags are cleared so that a later activation does not try to restore full screen for a
// chain that is gone. The stored mode is kept.
void DestroySwapChain()
{
    SwapChain::Destroy();
    DisplayState& display = Display();
    display.wantFullscreen = false;
    display.isFullscreen = false;
}
} // namespace Internal

// Lists the RGBA8 modes of every output of the adapter and returns how many there are, even if
// fewer were written. A caller can pass null to learn the number and call again with room for it.
// With 50 modes and a capacity of 20, the first 20 are written and 50 is returned.
uint32_t Renderer::EnumerateDisplayModes(DisplayModeInfo* modes, uint32_t capacity)
{
    IDXGIAdapter3* adapter = GetDeviceSlot(0).adapter;
    if (!adapter)
        return 0;
    uint32_t total = 0;
    uint32_t written = 0;
    IDXGIOutput* output = nullptr;
    // Until DXGI_ERROR_NOT_FOUND; any other failure ends the list too.
    for (UINT n = 0; SUCCEEDED(adapter->EnumOutputs(n, &output)) && output; ++n)
    {
        std::vector<DXGI_MODE_DESC> list;
        HRESULT result = S_OK;
        // An output whose modes cannot be listed adds nothing, and the loop goes on with the next
        // one.
        if (ListModes(output, DXGI_FORMAT_R8G8B8A8_UNORM, list, result))
        {
            for (const DXGI_MODE_DESC& mode : list)
            {
                if (modes && written < capacity)
                {
                    modes[written++] = {
                        mode.Width, mode.Height, WholeHertz(mode.RefreshRate), ScalingCode(mode.Scaling),
                        n,          0,           mode.RefreshRate.Numerator,   mode.RefreshRate.Denominator};
                }
                // Counted outside the capacity test, which is what makes the result the full
                // number.
                ++total;
            }
        }
        // Also sets the pointer to null, so the loop condition judges only what the next
        // EnumOutputs call delivers.
        SafeRelease(output);
    }
    return total;
}

int32_t Renderer::CheckScreenMode(const uint32_t* width, const uint32_t* height, const int32_t* sampleCount,
                                  const int32_t* qualityLevel, const uint32_t* refreshRate, bool fullScreen,
                                  uint64_t window)
{
    // Every pointer is required; a single null one gives 1 before any value is read.
    if (!width || !height || !sampleCount || !qualityLevel || !refreshRate)
        return 1;
    return Internal::CheckScreenMode(*width, *height, *sampleCount, *qualityLevel, *refreshRate, fullScreen, window);
}

// The pointers are only read: when DXGI picks a different mode, the caller's variables keep the
// requested values.
int32_t Renderer::SetScreenMode(uint32_t* width, uint32_t* height, int32_t* sampleCount, int32_t* qualityLevel,
                                uint32_t* refreshRate, bool fullScreen, uint64_t window)
{
    if (!width || !height || !sampleCount || !qualityLevel || !refreshRate)
        return 1;
    return Internal::SetScreenMode(*width, *height, *sampleCount, *qualityLevel, *refreshRate, fullScreen, window);
}

// The GPU must be idle on entry, because the back buffers are released at once. The callers in
// this file wait for it first. A width and height of 0 make DXGI use the size of the window's
// client area.
bool Renderer::ResizeDXGIBuffers(uint32_t width, uint32_t height)
{
    IDXGISwapChain3* swapChain = SwapChain::Get();
    if (!swapChain)
        return false;
    // The records let go first: DXGI refuses to resize buffers still referenced. Until the
    // resize succeeds the back-buffer handle names no resource (its draws are skipped).
    SwapChain::ReleaseBackBuffers();
    RendererLog::Info("Renderer::ResizeDXGIBuffers(): Resizing DXGI buffers with Resolution = (%d x %d) RefreshRate = "
                      "(%d / %d).",
                      int(width), int(height), int(Display().screenMode.RefreshRate.Numerator),
                      int(Display().screenMode.RefreshRate.Denominator));
    // A buffer count of 0 and the unknown format keep what the chain has. The flags must be the
    // ones it was created with, as DXGI does not let the tearing flag change on a resize.
    const HRESULT result = swapChain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, kSwapChainFlags);
    if (FAILED(result))
    {
        static RendererLog::Site failed;
        RendererLog::Counted(failed, "Calling ResizeBuffers() on the swap chain failed! Error: 0x%x", uint32_t(result));
        return false;
    }
    // The size is read back from the chain and not taken from the arguments, which are 0 when DXGI
    // chose it.
    DXGI_SWAP_CHAIN_DESC1 resized{};
    swapChain->GetDesc1(&resized);
    SwapChain::SetDescSize(resized.Width, resized.Height);
    return SwapChain::CreateBackBuffers();
}

// Handles a new window size by resizing the back buffers to it; without a swap chain it only logs.
void Renderer::ViewResized(uint32_t width, uint32_t height)
{
    RendererLog::Info("Renderer::ViewResized");
    if (!SwapChain::Get())
    {
        RendererLog::Info("Renderer::ViewResized(): Called without a valid swap chain with Resolution = (%d x %d).",
                          int(width), int(height));
        return;
    }
    RendererLog::Info("Renderer::ViewResized(): Setting Resolution = (%d x %d).", int(width), int(height));
    WaitForGPUIdle();
    // If either side is zero, both are replaced by the last mode's size: 0 x 720 after a 1920 x
    // 1080 mode becomes 1920 x 1080.
    if (width == 0 || height == 0)
    {
        width = Display().screenMode.Width;
        height = Display().screenMode.Height;
    }
    // The frame slot is refreshed only after success, when there are new back buffers to follow.
    if (ResizeDXGIBuffers(width, height))
        RefreshFrameSlot();
    else
    {
        static RendererLog::Site failed;
        RendererLog::Counted(failed, "Renderer::ViewResized(): Failed to resize DXGI buffers!");
    }
}

void Renderer::OnAppActivated()
{
    DisplayState& display = Display();
    // Acts only if full screen was asked for and is not in effect, so repeated activations and
    // windowed games do nothing here.
    if (!SwapChain::Get() || !display.wantFullscreen || display.isFullscreen)
        return;
    RendererLog::Info("Renderer received AppActivated.  Transitioning into fullscreen");
    // A copy, because the refresh rate is zeroed below and the stored mode must keep it for the
    // next switch.
    DXGI_MODE_DESC mode = display.screenMode;
    WaitForGPUIdle();
    SwapChain::ResizeTarget(mode);
    SwapChain::SetFullscreen(true);
    // Same sequence as in SetScreenMode: the second resize runs with a zero rate once full screen
    // is set.
    mode.RefreshRate = {0, 0};
    SwapChain::ResizeTarget(mode);
    // Zero sizes make the buffers follow the window as the switch left it.
    ResizeDXGIBuffers(0, 0);
    // The state is asked for and not assumed. If it comes back false, the next activation tries
    // again.
    display.isFullscreen = SwapChain::IsFullscreenNow(display.wantFullscreen);
    RefreshFrameSlot();
}

// Leaves full screen but does not touch wantFullscreen, which is what lets OnAppActivated restore
// it later. In a window, or when full screen has already been left, it does nothing.
void Renderer::OnAppDeactivated()
{
    DisplayState& display = Display();
    if (!SwapChain::Get() || !display.wantFullscreen || !display.isFullscreen)
        return;
    RendererLog::Info("Renderer received AppDeactivated.  Transitioning out of fullscreen");
    WaitForGPUIdle();
    SwapChain::ResizeTarget(display.screenMode);
    SwapChain::SetFullscreen(false);
    ResizeDXGIBuffers(0, 0);
    display.isFullscreen = SwapChain::IsFullscreenNow(display.wantFullscreen);
    RefreshFrameSlot();
}

// Returns the state recorded at the last switch and does not query the swap chain.
bool Renderer::GetFullscreenFlag()
{
    return Display().isFullscreen;
}

// Each pointer may be null when that value is not wanted.
void Renderer::GetBackBufferInfo(uint32_t* format, uint32_t* sampleCount, uint32_t* depthFormat)
{
    const uint16_t handle = SwapChain::GetTextureHandle();
    // While there are no back buffers, for instance after a failed resize, the texture record is
    // not consulted. The format then comes from the setting and the sample count is 1.
    const bool live = handle != 0 && SwapChain::HasBackBuffers();
    if (format)
        *format = live ? Graphics::GetTextureRecord(handle).format : Display().backBufferFormat;
    if (sampleCount)
        *sampleCount = live ? Graphics::GetTextureRecord(handle).sampleCount : 1;
    if (depthFormat)
        *depthFormat = Display().depthFormat;
}
} // namespace Graphics
