#pragma once
// Stand-in for reading values out of the art definitions, replaced by the art definitions
// and asset objects: nothing is read from files; the application's tests put colour values
// in, keyed by collection, element and value name, and the consumers read them back.
#include <cstdint>

namespace ArtDefValues
{
// True with the colour (0..255 per channel) when the collection's element has it.
bool FindRGB(const char* collection, const char* element, const char* name, uint8_t rgb[3]);
void SetRGBForTests(const char* collection, const char* element, const char* name, uint8_t red, uint8_t green,
                    uint8_t blue);
void ClearForTests();
} // namespace ArtDefValues
