#pragma once
// A bump allocator over one buffer with a stack of marks: popping a mark gives back at once
// everything allocated since it was pushed. Optional guard bytes (0xCC) before every block
// make overruns visible.

#include <cstdint>

namespace Synthesis
{
struct ArenaMark
{
    int32_t savedCount; // the count before the push, plus one for the mark itself
    uint8_t* markStart;
    uint8_t* top;
    uint32_t guard;
    ArenaMark* previous;
};

struct LinearArena
{
    static constexpr uint32_t kGuardFill = 1u << 0;
    static constexpr uint8_t kGuardByte = 0xCC;

    uint8_t* highWater = nullptr;
    uint8_t* base = nullptr;
    uint64_t size = 0;
    int32_t count = 0;
    uint8_t* markStart = nullptr;
    uint8_t* top = nullptr;
    uint32_t flags = 0;
    uint64_t reserved = 0;
    ArenaMark* head = nullptr;

    void Init(void* buffer, uint64_t bytes, bool guard);
    // Null for 0 bytes or when the bytes do not fit; nothing changes then.
    void* Allocate(uint64_t bytes, uint64_t alignment);
    // False, with nothing written, when the mark record does not fit.
    bool PushMark(bool guard);
    void PopMark();
    bool Contains(const void* pointer) const;
    // top - base as a signed 32-bit number, in megabytes.
    float MegabytesInUse() const;
};
} // namespace Synthesis
