/*
 * Keeps the down state of the host keys and one byte of mouse button bits in plain globals,
 * without locking. Reads and writes by key code pass the same range check, so an unknown code
 * reads as up and a write to it is dropped.
 */
#include "KilnUI/Input/KeyState.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Manager/InputStruct.h"

#include <cstring>

namespace KilnUI
{
static_assert(kNumKeyStates == AppHost::kKeyCodeCount, "one entry per host key code");

namespace
{
// Trivial globals: no dynamic initialisation.
uint8_t g_keyState[kNumKeyStates];
uint8_t g_mouseButtonBits = 0;

bool InTable(int32_t code)
{
    // Injected events may carry any number; a negative code must not index before the table.
    return code >= 0 && code < kNumKeyStates;
}
} // namespace

bool IsKeyDown(int32_t code)
{
    return InTable(code) && g_keyState[code] != 0;
}

void SetKeyState(int32_t code, bool down)
{
    if (InTable(code))
        g_keyState[code] = down ? 1 : 0;
}

// Releases the keys only; the mouse button bits keep their value.
void ClearKeyState()
{
    std::memset(g_keyState, 0, sizeof g_keyState);
}

uint8_t GetMouseButtonBits()
{
    return g_mouseButtonBits;
}

void SetMouseButtonBits(uint8_t bits)
{
    g_mouseButtonBits = bits;
}

// Adds bits to flags and never clears one that is already set. The result tells the caller whether
// Alt is down, whatever flags held before.
bool AddModifierBits(uint8_t& flags)
{
    if (IsKeyDown(AppHost::KEY_SHIFT))
        flags |= InputStruct::kShift;
    if (IsKeyDown(AppHost::KEY_CONTROL))
        flags |= InputStruct::kControl;
    const bool alt = IsKeyDown(AppHost::KEY_ALT);
    if (alt)
        flags |= InputStruct::kAlt;
    return alt;
}

void ResetKeyStateForTests()
{
    ClearKeyState();
    g_mouseButtonBits = 0;
}
} // namespace KilnUI
