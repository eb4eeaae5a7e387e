#pragma once
// The framework's name hash (32-bit FNV-1a unless replaced); it keys instance maps, tooltip
// types and colour names.
#include <cstddef>
#include <cstdint>

namespace KilnUI
{
using HashNameFunction = uint32_t (*)(const char* text, size_t length);

uint32_t HashName(const char* text, size_t length);
uint32_t HashName(const char* text);
// Null restores the default; returns the previous function.
HashNameFunction SetHashNameFunction(HashNameFunction function);
} // namespace KilnUI
