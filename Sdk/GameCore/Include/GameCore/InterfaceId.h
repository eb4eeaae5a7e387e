#pragma once
// Identity of the objects that cross the boundary between the program and the gameplay
// library. Every interface on either side is called by position: position 0 is the identity
// query and position 1 is Release. Interfaces declare no virtual destructor (under the
// Itanium ABI it takes two slots and would shift every later position) and never reorder or
// renumber their functions; unused positions keep a placeholder.
#include <cstdint>

namespace GameCore
{
// A 128-bit interface identifier, compared as two 64-bit halves, low half first.
struct InterfaceId
{
    uint64_t low;
    uint64_t high;

    constexpr bool operator==(const InterfaceId& other) const { return low == other.low && high == other.high; }
};
static_assert(sizeof(InterfaceId) == 16, "two 64-bit halves");

// Every object of the program that the library may query answers this one and its own.
inline constexpr InterfaceId kBaseInterfaceId{0x4668D960D70014AEull, 0x9A6BB3C5A98897BDull};

// The first two positions of every interface.
class IObject
{
public:
    // 0: the object for a known identifier, with one more reference; null otherwise.
    virtual void* Query(const InterfaceId& id) = 0;
    // 1: drops the caller's reference.
    virtual void Release() = 0;

protected:
    ~IObject() = default;
};
} // namespace GameCore
