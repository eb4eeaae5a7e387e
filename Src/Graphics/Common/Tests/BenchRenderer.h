#pragma once
// A renderer over the software device in a small hidden window, for the benchmarks that record
// draws. Start gives false when the window or the device does not come up; Stop releases the
// device objects and forgets the window class, so the next benchmark can start again.
#include "Graphics/Renderer.h"

#include "Window/Window.h"

inline bool StartBenchRenderer(const char* windowClass)
{
    Window::ResetForTests();
    if (!Window::RegisterClass(windowClass, &Window::DefWindowProc))
        return false;
    Graphics::Renderer::StartupParams params;
    params.windowed = 1;
    params.window = Window::CreateWindowEx(0, windowClass, u"b", Window::WS_POPUP, 0, 0, 64, 48);
    params.width = 64;
    params.height = 48;
    return Graphics::Renderer::Startup(params) == 0;
}

inline void StopBenchRenderer()
{
    Graphics::Renderer::Shutdown();
    Graphics::Renderer::FlushResources();
    Window::ResetForTests();
}
