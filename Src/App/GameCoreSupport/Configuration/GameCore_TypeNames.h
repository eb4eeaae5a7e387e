#pragma once
// Type values of the gameplay database pass through the library's type-name interface before
// the configuration stores them, so the stored value is the one the library itself uses.
#include <cstdint>

namespace GameCore
{
enum class TypeKind
{
    TurnTimer,
    Difficulty,
    GameSpeed,
    Era,
};

// The library's conversion of value; the value unchanged without a library, context or
// type-name interface.
uint32_t ConvertTypeValue(TypeKind kind, uint32_t value);
} // namespace GameCore
