#pragma once
// Thread-local storage slots over pthread keys. A slot is a 64-bit word holding the key;
// kInvalidSlot marks a slot that holds none.
#include <cstdint>

namespace Platform
{
class Tls
{
public:
    static constexpr uint64_t kInvalidSlot = 0xFFFFFFFFu;

    // True on success; on failure the slot is kInvalidSlot.
    static bool Alloc(uint64_t* slot);
    // Releases the key; the slot becomes kInvalidSlot. Returns -1.
    static int32_t Free(uint64_t* slot);
    // The calling thread's value (null for an invalid slot or when never set).
    static void* Get(uint64_t slot);
    static bool Set(uint64_t slot, void* value);
};
} // namespace Platform
