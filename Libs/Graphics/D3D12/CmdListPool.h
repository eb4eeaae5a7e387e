#pragma once
// Tracked command lists kept for the whole run: one pool per node for direct lists and one
// for compute lists, so a frame creates no list unless it needs more than ever before. Used
// only from the thread that submits frames (no lock).
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
class CmdList;

class CmdListPool
{
public:
    static constexpr uint32_t kMaxLists = 4096;

    // Each pool's allocator, then the given number of lists per node; false when any of it
    // failed (the pools then make lists on demand).
    static bool Preallocate(ID3D12Device* device, uint32_t nodeCount, uint32_t directPerNode, uint32_t computePerNode);
    // A created list of the node and type (0 direct, 2 compute); null for other types
    // (silently) or when no list can be made.
    static CmdList* Acquire(uint32_t node, uint32_t type);
    // Resets the list and returns it to its pool.
    static void Release(CmdList* list);
    // Releases the allocators, empties the free stacks and shuts every created list down; a
    // later Preallocate starts the same list objects again.
    static bool Shutdown();

    // How many lists the pool made, and how many are free.
    static uint32_t GetCreatedCount(uint32_t node, uint32_t type);
    static uint32_t GetFreeCount(uint32_t node, uint32_t type);
};
} // namespace Graphics
