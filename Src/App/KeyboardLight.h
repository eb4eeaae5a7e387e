#pragma once
// Keyboard and case lighting in the game's colours.
#include <cstdint>

namespace App
{
// The local observer that means "nobody": spectators and the start screens.
constexpr int32_t kNoObserver = 1000;

void SetKeyboardLightDefault();
void SetKeyboardLightAlert();
// The local player's primary colour, packed with red in the lowest byte, then green, then
// blue. The caller supplies the observer and the colour lookup; observer 1000 or -1 changes
// nothing.
using PlayerColourLookup = uint32_t (*)(int32_t observer, void* userData);
void SetKeyboardLightPlayerColor(int32_t observer, PlayerColourLookup lookup, void* userData);
} // namespace App
