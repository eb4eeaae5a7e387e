// The buffer a present shows goes to the window layer's display as it is stored: 8-bit
// RGBA and BGRA buffers (the formats swap chains are made with) need no conversion. Other
// formats are not shown (one line says so).
#include "PresentWindow.h"

#include "Window/Display.h"

#include <atomic>

namespace D3D12Internal
{
void ShowPresentedImage(HWND window, Resource& buffer, UINT syncInterval)
{
    if (Window::GetDisplayKind() == Window::DisplayKind::Headless)
        return;
    const D3D12_RESOURCE_DESC desc = buffer.GetDesc();
    Window::FramePixels layout = Window::FramePixels::Rgba8;
    switch (uint32_t(desc.Format))
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        layout = Window::FramePixels::Rgba8;
        break;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case 91: // B8G8R8A8_UNORM_SRGB
        layout = Window::FramePixels::Bgra8;
        break;
    default:
    {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            Window::DisplayLog("Frames of format %u are not shown in the window", uint32_t(desc.Format));
        return;
    }
    }
    SubresourceLayout stored{};
    if (!StoredSubresource(desc, 0, stored))
        return;
    const Window::Frame frame{buffer.Bytes() + stored.offset, stored.width, stored.height, uint32_t(stored.rowBytes),
                              layout};
    Window::ShowFrame(window, frame, syncInterval);
}
} // namespace D3D12Internal
