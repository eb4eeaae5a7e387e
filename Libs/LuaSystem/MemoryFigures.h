#pragma once
// The heap figures behind GetLuaMemoryUsage. There is no heap walk on Linux, so they are
// approximations from the allocator's counts: CurrentAllocatedBytes is the usable bytes of
// live blocks, CurrentOverheadBytes usable minus requested bytes, CurrentReservedBytes their
// sum, CurrentUncommitedBytes 0, NumRegions 1 (0 when nothing is allocated).
#include <cstdint>

struct lua_State;

namespace LuaSystem
{
struct HeapFigures
{
    uint32_t CurrentAllocatedBytes;
    uint32_t CurrentReservedBytes;
    uint32_t CurrentOverheadBytes;
    uint32_t CurrentUncommitedBytes;
    uint32_t NumRegions;
};

// Refreshes the heap figures from the allocator's counts.
void CollectLuaMemoryUsage();
const HeapFigures& GetHeapFigures();
// Pushes a new table with the seven figures under their names.
void PushMemoryUsageTable(lua_State* state);
} // namespace LuaSystem
