#pragma once
// The Lua heap: a counting allocator over malloc/realloc/free with a ceiling, so that one
// script cannot exhaust the machine. A request that would pass the ceiling returns null,
// which the VM reports as a memory error; shrinking and freeing always succeed (Lua 5.1
// assumes they cannot fail). The figures count usable bytes (malloc_usable_size) and are
// updated under the Lua lock.
#include <cstddef>
#include <cstdint>

namespace LuaSystem
{
// The allocator the application hands to the script system (lua_Alloc signature).
void* LuaAllocator(void* user, void* block, size_t oldSize, size_t newSize);

constexpr uint64_t kDefaultMemoryCeiling = uint64_t(1) << 30;
// Kept below 2 GiB so the 32-bit figures never wrap.
constexpr uint64_t kMaxMemoryCeiling = (uint64_t(1) << 31) - (uint64_t(1) << 20);
// Sets the ceiling (clamped to 1 MiB .. kMaxMemoryCeiling); returns the previous one.
uint64_t SetMemoryCeiling(uint64_t bytes);
uint64_t GetMemoryCeiling();

// Max, then Current: UI contexts read the pair through GetUserMemoryFigures.
struct UserMemoryFigures
{
    uint32_t MaxUserAllocatedBytes;
    uint32_t CurrentUserAllocatedBytes;
};
UserMemoryFigures& GetUserMemoryFiguresRecord();
// The pair as last published, for a thread that does not hold the Lua lock.
UserMemoryFigures LoadUserMemoryFigures();

// Counted usable bytes and requested bytes of every live block.
uint64_t GetUsableBytes();
uint64_t GetRequestedBytes();
} // namespace LuaSystem
