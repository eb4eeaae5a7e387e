#pragma once
// The keystrokes XInput would queue for a change of the gamepad record: buttons and triggers
// going down or up, and each stick entering, leaving or turning between its eight directions.
#include "Controller/XInput.h"

#include <deque>

namespace Controller
{
// Releases first, then presses, each in the order of the pad-key table.
void AppendKeystrokes(const XINPUT_GAMEPAD& before, const XINPUT_GAMEPAD& now, std::deque<XINPUT_KEYSTROKE>& out);

// The direction key offset (0 up, 1 down, 2 right, 3 left, 4 up-left, 5 up-right, 6 down-right,
// 7 down-left) of a stick, or -1 inside its dead zone.
int32_t StickDirection(int32_t x, int32_t y, int32_t deadZone);
} // namespace Controller
