#pragma once
// The character a key gives on a US layout, for the character byte of key records. ASCII
// only and independent of the process locale.
#include <cstdint>

namespace KilnUI
{
struct KeyboardLayout
{
    // Letters, digits, space and punctuation, with Shift; 0 when nothing maps.
    static uint8_t MapCharacter(int32_t keyCode, bool shift);
};
} // namespace KilnUI
