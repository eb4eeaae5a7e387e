#pragma once
// The UI's memory: objects are carved from large blocks with a cursor and never given back
// to a block; destroyed objects cycle through their class's object cache instead. Blocks are
// freed together (ReleaseMemBlocks). The callers hold the UI lock.
#include <cstdint>

namespace KilnUI
{

struct MemBlock
{
    uint8_t* base;
    uint8_t* cursor; // first free byte
    uint32_t remaining;
    uint32_t size;
};

constexpr uint32_t kDefaultMemBlockSize = 0x400000;
constexpr uint32_t kSmallestMemBlockSize = 0x40000;

// The blocks in creation order: four records inside, more on the heap.
struct MemBlockArray
{
    MemBlock* m_pData;
    uint32_t m_uCapacity;
    uint32_t m_uCount;
    MemBlock m_aInline[4];
};

MemBlockArray& GetMemBlocks();
// Objects ever carved from the blocks (controls and strings alike).
uint32_t& NumCarvedObjects();

// `size` bytes (raised to a multiple of 16) from the first block with room, else from a new
// block of `blockSizeHint` bytes (0: 4 MiB). Null when no block can hold the request.
void* FindBlock(uint32_t size, uint32_t blockSizeHint);
// Tests: while set, FindBlock gives nothing, as when no memory can be had.
void SetFindBlockFailsForTests(bool fails);
// Adds a block of `size` bytes (0: 4 MiB; at least 256 KiB), halving after a failed
// allocation while it stays at least 256 KiB; null when nothing could be allocated.
MemBlock* AllocateBlock(uint32_t size);
// Frees every block and empties every object cache's recycled stack (their objects lived in
// the blocks). Objects still in use must not be touched afterwards.
void ReleaseMemBlocks();
// Counts the ReleaseMemBlocks calls: an owner of a long-lived object compares it to know
// whether its object's memory is still there.
uint32_t MemBlocksGeneration();

} // namespace KilnUI
