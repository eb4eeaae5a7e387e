#pragma once
// The UI's key-state table and mouse-button bits: process-wide, main thread only. Key codes
// are the host's (0..164); entries 115..117 hold the left, right and middle buttons.
#include <cstdint>

namespace KilnUI
{
constexpr int32_t kNumKeyStates = 165;

// True while the key is down; false for codes outside 0..164.
bool IsKeyDown(int32_t code);
// Records a key as down or up; codes outside 0..164 are not recorded.
void SetKeyState(int32_t code, bool down);
// Every key up (application focus changes).
void ClearKeyState();
// Input flag bits of the mouse buttons held (0x20 left, 0x40 right, 0x80 middle).
uint8_t GetMouseButtonBits();
void SetMouseButtonBits(uint8_t bits);
// ORs Shift (0x04), Control (0x08) and Alt (0x10) into the flags; returns whether Alt is down.
bool AddModifierBits(uint8_t& flags);
// Tests: every key up and no button held.
void ResetKeyStateForTests();
} // namespace KilnUI
