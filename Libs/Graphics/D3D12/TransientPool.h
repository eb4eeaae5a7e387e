#pragma once
// Upload memory that lives for one frame: memory nodes take 16 KiB pages of it for per-draw
// constants, and command translation turns pointers into it into GPU addresses. Blocks of
// 2 MiB per frame (three frame regions each, from the resource manager) are only ever added;
// each frame start rewinds to the first block's region of the new frame slot.
#include <cstdint>

class ID3D12Resource;

namespace Graphics
{

class TransientPool
{
public:
    static constexpr uint32_t kBlockSize = 0x200000;
    static constexpr uint32_t kMaxBlocks = 256;

    // After the resource manager started: one block. False when it could not be had.
    static bool Init();
    static bool IsInitialized();
    // Up to kBlockSize bytes for this frame, or null: larger requests are refused with a
    // counted line, as are requests once kMaxBlocks are in use. Grows (with an information
    // line) when the blocks of this frame are used up. Any thread.
    static uint8_t* Allocate(uint32_t size);
    // The node's GPU address of a pointer handed out this frame (start <= p <= current of
    // a block); 0 with a counted line for any other pointer. Takes no lock.
    static uint64_t ResolveAddress(const void* pointer, uint32_t node);
    // The node's buffer resource holding a pointer handed out this frame and the pointer's
    // offset in it (for copies from upload memory); false like ResolveAddress, without a line.
    static bool Locate(const void* pointer, uint32_t node, ID3D12Resource*& resource, uint64_t& offset);
    // Frame end, after the frame slot moved on (no translation running): every block maps
    // the region of the new slot and the cursor goes back to the first block.
    static void BeginFrame();
    // Renderer shut-down, after the resource manager stopped (it releases the buffers): the
    // block list is emptied.
    static void Shutdown();

    static uint32_t GetBlockCount();
};

} // namespace Graphics
