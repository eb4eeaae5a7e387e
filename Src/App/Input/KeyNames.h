#pragma once
// The key-name table: one localization key per host key code, used in the bindings file's
// gesture texts and for display. Index = AppHost::KeyCode (0..164); 165 is the count's
// name, never a key. Generated from the host's key-code list so the two cannot drift.
#include <cstddef>
#include <cstdint>

namespace App
{
constexpr int32_t kKeyNameCount = 166;
constexpr int32_t kKeyNameCountIndex = 165;

// Null outside 0..165.
const char* GetKeyName(int32_t index);
// The index of the name (exact match of `length` bytes), -1 when it is none of them.
int32_t FindKeyName(const char* text, size_t length);
} // namespace App
