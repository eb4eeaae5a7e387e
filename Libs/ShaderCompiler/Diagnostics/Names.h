#pragma once
// Text of the compiler's enumeration values. Every name is a static text; a value without
// a name gives a null text.
#include <cstdint>

namespace VYK
{

// Value of a format name that no table row matches (also "no depth buffer").
inline constexpr uint32_t kFormatNotFound = 1000;

// Vyk base type codes: 0 "float" ... 20 "half"; 14 (none) has no name.
const char* TypeName(int32_t code);
// Vyk stages: 0 "VS", 1 "PS", 2 "GS", 3 "HS", 4 "DS", 5 "CS".
const char* StageName(int32_t stage);
// "Primitives::ZhqFMT_<name>", the spelling of the engine's pixel-format enumerators;
// unknown values give "Primitives::ZhqFMT_UNKNOWN".
const char* FormatName(uint32_t value);

// Format values of pipeline colour and depth format names, compared exactly; 1000 when no
// row matches.
uint32_t FindColorFormat(const char* name);
uint32_t FindDepthFormat(const char* name);

} // namespace VYK
