#pragma once
// A display back end that hears every call and does nothing with it: code under test runs as
// it does in a window. Tests override what they want to watch.
#include "Window/WindowState.h"

namespace WindowTest
{
class QuietDisplay : public Window::Detail::DisplayBackend
{
public:
    void WindowCreated(Window::Handle, const char16_t*) override {}
    void WindowDestroyed(Window::Handle) override {}
    void WindowChanged(Window::Handle) override {}
    void CursorClipped(const Window::Rect*) override {}
    void CursorShown(bool) override {}
    bool ShowFrame(Window::Handle, const Window::Frame&, uint32_t) override { return false; }
    bool SetFullscreen(Window::Handle, bool) override { return false; }
    void Pump() override {}
};
} // namespace WindowTest
