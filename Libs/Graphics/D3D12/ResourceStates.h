#pragma once
// State tracking of GPU resources. Every resource record starts with a TrackedResource; a
// tracked command list declares the state each resource must be in before each command
// (CmdList::RequireState). Within a list the changes become batched barriers; the first state
// a list needs is reached by a pre-barrier list built when the lists are resolved in
// execution order, so lists can be recorded in parallel without knowing each other's states.
#include <cstdint>

class ID3D12Resource;

namespace Graphics
{
struct ResidentObject;

constexpr uint32_t kMaxNodes = 2;
constexpr uint32_t kListSlots = 32;
constexpr uint16_t kStateUnused = 0xFFFF;
// Vertex/constant, index, both shader-resource states, indirect argument, copy source.
constexpr uint32_t kReadStates = 0xAC3;
// What draws and dispatches read resources in.
constexpr uint32_t kShaderReadStates = 0x2C3;

// A state change is needed unless both states are reads and the current one already holds
// every bit of the wanted one, or the two are equal.
inline bool NeedsTransition(uint32_t current, uint32_t wanted)
{
    bool bothRead = (current & ~kReadStates) == 0 && (wanted & ~kReadStates) == 0;
    if (bothRead)
        return (current & wanted) != wanted;
    return current != wanted;
}

struct ListState
{
    uint16_t first;   // kStateUnused: the list in this slot does not use the resource
    uint16_t current; // the state the list leaves it in so far
};

struct TrackedResource
{
    enum : uint8_t
    {
        kSharedByAllNodes = 0x1,
        kResourcePerNode = 0x2,
    };

    ResidentObject* residentObject[kMaxNodes];
    ID3D12Resource* resource[kMaxNodes];
    uint32_t nodeState[kMaxNodes]; // after the last list resolved on the node
    uint8_t flags;
    ListState listStates[kMaxNodes][kListSlots];

    // No resources, state 0, every list entry free.
    static void Init(TrackedResource& record);
};
} // namespace Graphics
