#pragma once
// The border builder's two buffers are cut into blocks of fixed entry counts: 16383 entries in
// 43 blocks of 381, and 16384 entries in 32 blocks of 512.
#include <cstdint>

namespace BorderBuilderBlocks
{
inline constexpr uint32_t kFirstBufferEntries = 16383;
inline constexpr uint32_t kFirstBlockEntries = 381;
inline constexpr uint32_t kSecondBufferEntries = 16384;
inline constexpr uint32_t kSecondBlockEntries = 512;
static_assert(kFirstBufferEntries / kFirstBlockEntries == 43);
static_assert(kSecondBufferEntries / kSecondBlockEntries == 32);
} // namespace BorderBuilderBlocks
