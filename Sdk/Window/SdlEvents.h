#pragma once
// SDL events as Windows messages: keys through the table of SdlKeys.def (with the key state
// GetKeyState reads), text, IME composition, mouse moves, buttons and wheels in client
// coordinates, focus, size, move, close, file drops and game controllers arriving or
// leaving. No display is needed: the translator reads only the event and what it is told of
// the window.
#include "Window/Window.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Window::Sdl
{
// The virtual key of a scancode; 0 for a key without a row.
uint32_t VirtualKeyOfScancode(SDL_Scancode scancode);
// The key a message carries: VK_SHIFT, VK_CONTROL or VK_MENU for either side's key.
uint32_t MessageVirtualKey(uint32_t virtualKey);

// The window an event is for.
struct Target
{
    Handle window = 0;
    Rect client{};            // client area, screen coordinates
    int32_t windowWidth = 0;  // the display's size of the window, in its own units, which
    int32_t windowHeight = 0; // are client pixels unless the display scales (high DPI)
    bool focused = false;     // the window has the keyboard focus
};

// A point of the display's window as client pixels, rounding down.
void WindowToClient(const Target& target, int32_t x, int32_t y, int32_t& clientX, int32_t& clientY);
// Two signed 16-bit coordinates in one lParam, x low.
int64_t PackPoint(int32_t x, int32_t y);

class EventTranslator
{
public:
    // Appends the messages the event gives, in the order Windows sends them.
    void Translate(const SDL_Event& event, const Target& target, std::vector<Message>& out);
    // Forgets buttons, composition and a drop being collected (keys are the layer's).
    void Reset();

private:
    void Key(const SDL_KeyboardEvent& key, const Target& target, std::vector<Message>& out);
    void Text(const char* utf8, const Target& target, std::vector<Message>& out);
    void Editing(const SDL_TextEditingEvent& edit, const Target& target, std::vector<Message>& out);
    void Button(const SDL_MouseButtonEvent& button, const Target& target, std::vector<Message>& out);
    void Wheel(const SDL_MouseWheelEvent& wheel, const Target& target, std::vector<Message>& out);
    void WindowEvent(const SDL_WindowEvent& event, const Target& target, std::vector<Message>& out);
    // One WM_ACTIVATE a change: SDL may report a minimise and a focus loss for one switch.
    void Activate(Handle window, std::vector<Message>& out);
    void Deactivate(Handle window, uint64_t minimized, std::vector<Message>& out);
    uint64_t MouseKeys() const;

    uint32_t m_buttons = 0; // MK_ bits of the mouse buttons held
    int32_t m_mouseX = 0;   // last client position
    int32_t m_mouseY = 0;
    bool m_composing = false;
    bool m_active = false;
    std::vector<std::string> m_drop;
};

// The MK_ bits of wParam in mouse messages.
constexpr uint64_t MK_LBUTTON = 0x0001;
constexpr uint64_t MK_RBUTTON = 0x0002;
constexpr uint64_t MK_SHIFT = 0x0004;
constexpr uint64_t MK_CONTROL = 0x0008;
constexpr uint64_t MK_MBUTTON = 0x0010;
constexpr uint64_t MK_XBUTTON1 = 0x0020;
constexpr uint64_t MK_XBUTTON2 = 0x0040;
constexpr uint32_t WA_ACTIVE = 1;
// WM_ACTIVATE's high word for a window that is minimised.
constexpr uint64_t kActivateMinimized = uint64_t(1) << 16;
constexpr uint64_t SIZE_RESTORED = 0;
constexpr uint64_t SIZE_MINIMIZED = 1;
constexpr int32_t WHEEL_DELTA = 120;
// WM_DEVICECHANGE's wParam when a device arrived or left.
constexpr uint64_t kDevNodesChanged = 0x0007;
} // namespace Window::Sdl
