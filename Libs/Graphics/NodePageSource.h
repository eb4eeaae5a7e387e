#pragma once
// Pages of memory nodes: from the transient pool while the renderer runs (its upload memory
// is what draws read constants from); otherwise, for streams recorded without a renderer,
// 16 KiB constant pages cut from 2 MiB CPU blocks, one list of blocks per frame slot; the
// slot being entered is reset at each frame end, so its pages are handed out again. Blocks
// are kept, so a steady frame allocates nothing.
#include <cstdint>

namespace Graphics
{

class NodePageSource
{
public:
    static constexpr uint32_t kPageSize = 16384;
    static constexpr uint32_t kBlockSize = 2u << 20;
    static constexpr uint32_t kFrameSlots = 3;

    // A 256-byte aligned page, or null when no block can be had. Any thread.
    static uint8_t* TakePage();
    // Frame end: moves to the next frame slot and hands its pages out again.
    static void BeginFrame();
    // Pages handed out since the program started (for tests).
    static uint64_t GetPagesTaken();
};

} // namespace Graphics
