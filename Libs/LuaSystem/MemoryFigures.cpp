/*
 * Derives heap figures from the allocator's byte counts, keeps them in one shared record and
 * copies them into a Lua table. Pushing does not collect, so CollectLuaMemoryUsage must run first
 * for current values; before its first run the heap fields are 0. The user figures come from their
 * own record at push time.
 */
#include "LuaSystem/MemoryFigures.h"

#include "LuaSystem/LuaAllocator.h"
#include "LuaVM/LuaVM.h"

#include <algorithm>

namespace LuaSystem
{
namespace
{
HeapFigures g_heap{};

uint32_t Clamp32(uint64_t value)
{
    // Saturates: 5 GiB gives 4294967295, where a plain cast would give 1 GiB.
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}
} // namespace

void CollectLuaMemoryUsage()
{
    const uint64_t usable = GetUsableBytes();
    const uint64_t requested = GetRequestedBytes();
    // The comparison stops the unsigned subtraction from wrapping. Usable 4000 and requested 3500
    // give overhead 500 and reserved 4500.
    const uint64_t overhead = usable > requested ? usable - requested : 0;
    g_heap.CurrentAllocatedBytes = Clamp32(usable);
    g_heap.CurrentOverheadBytes = Clamp32(overhead);
    g_heap.CurrentReservedBytes = Clamp32(usable + overhead);
    g_heap.CurrentUncommitedBytes = 0;
    g_heap.NumRegions = usable > 0 ? 1 : 0;
}

const HeapFigures& GetHeapFigures()
{
    return g_heap;
}

void PushMemoryUsageTable(lua_State* state)
{
    const UserMemoryFigures& user = GetUserMemoryFiguresRecord();
    const struct
    {
        const char* name;
        uint32_t value;
    } fields[] = {
        {"NumRegions", g_heap.NumRegions},
        {"MaxUserAllocatedBytes", user.MaxUserAllocatedBytes},
        {"CurrentUserAllocatedBytes", user.CurrentUserAllocatedBytes},
        {"CurrentAllocatedBytes", g_heap.CurrentAllocatedBytes},
        {"CurrentReservedBytes", g_heap.CurrentReservedBytes},
        {"CurrentOverheadBytes", g_heap.CurrentOverheadBytes},
        {"CurrentUncommitedBytes", g_heap.CurrentUncommitedBytes},
    };
    lua_createtable(state, 0, 7);
    for (const auto& field : fields)
    {
        lua_pushnumber(state, field.value);
        lua_setfield(state, -2, field.name);
    }
}
} // namespace LuaSystem
