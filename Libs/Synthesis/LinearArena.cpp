#include "Synthesis/LinearArena.h"

#include <cstring>

namespace Synthesis
{
namespace
{
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// The first multiple of the alignment at or above top; with guard fill 2 to alignment + 1
// bytes past top, so an allocation never starts at the top itself.
uintptr_t Place(uintptr_t top, uint64_t alignment, bool guard)
{
    if (guard)
        return top + alignment - ((top + 1) % alignment) + 1;
    return (top + alignment - 1) / alignment * alignment;
}
} // namespace

void LinearArena::Init(void* buffer, uint64_t bytes, bool guard)
{
    *this = LinearArena();
    base = top = markStart = highWater = static_cast<uint8_t*>(buffer);
    size = bytes;
    flags = guard ? kGuardFill : 0u;
}

void* LinearArena::Allocate(uint64_t bytes, uint64_t alignment)
{
    if (bytes == 0 || !base)
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    const bool guard = (flags & kGuardFill) != 0;
    const uintptr_t result = Place(Address(top), alignment, guard);
    const uintptr_t end = Address(base) + size;
    if (result > end || bytes > end - result)
        return nullptr;
    if (guard)
        std::memset(top, kGuardByte, result - Address(top));
    ++count;
    top = reinterpret_cast<uint8_t*>(result + bytes);
    if (top > highWater)
        highWater = top;
    return reinterpret_cast<void*>(result);
}

bool LinearArena::PushMark(bool guard)
{
    if (!base)
        return false;
    const bool guarded = (flags & kGuardFill) != 0;
    const uintptr_t at = Place(Address(top), 8, guarded);
    const uintptr_t end = Address(base) + size;
    // Every arena must be sized for the few marks its users keep; one that is not gets no
    // mark and is left exactly as it was.
    if (at > end || sizeof(ArenaMark) > end - at)
        return false;
    if (guarded)
        std::memset(top, kGuardByte, at - Address(top));
    auto* mark = reinterpret_cast<ArenaMark*>(at);
    *mark = ArenaMark{count + 1, markStart, top, flags & kGuardFill, head};
    flags = (flags & ~kGuardFill) | (guard ? kGuardFill : 0u);
    markStart = top = reinterpret_cast<uint8_t*>(at + sizeof(ArenaMark));
    count = 0;
    head = mark;
    if (top > highWater)
        highWater = top;
    return true;
}

void LinearArena::PopMark()
{
    if (!head)
        return;
    const ArenaMark mark = *head;
    count = mark.savedCount - 1;
    markStart = mark.markStart;
    top = mark.top;
    flags = (flags & ~kGuardFill) | mark.guard;
    reserved = 0;
    head = mark.previous;
}

bool LinearArena::Contains(const void* pointer) const
{
    return base && Address(pointer) >= Address(base) && Address(pointer) < Address(base) + size;
}

float LinearArena::MegabytesInUse() const
{
    const int32_t used = static_cast<int32_t>(static_cast<uint32_t>(Address(top) - Address(base)));
    return static_cast<float>(used) * (1.0f / 1048576.0f);
}
} // namespace Synthesis
