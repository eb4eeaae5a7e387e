#pragma once
// The resource manager's device-side context, made when the renderer starts: the render
// context, each node's queues, descriptor heaps and residency manager, the translators' allocators,
// the command-list pools and the upload lists.
// Buffer and constant-set handles made while it runs get real storage; without it (tests
// that never start the renderer) the renderer keeps their bytes in CPU memory.
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
// Descriptors of each frame descriptor heap made by the next start (0: the default). For
// benchmarks that record thousands of lists a frame.
void SetFrameDescriptorCount(uint32_t count);
struct ResourceManagerStart
{
    uint32_t nodeCount = 1;     // the device's nodes in use (0: no queue, heap or residency)
    bool computeQueues = false; // make each node's compute queue
    uint32_t directLists = 0;   // lists each node's pools start with (more are made on demand)
    uint32_t computeLists = 0;
};
// What the start could make beyond the essentials.
struct ResourceManagerStarted
{
    bool copyQueues = false;    // the last node's copy queue was made (or there is no node)
    bool computeQueues = false; // likewise for the compute queue, when asked for
    bool listsPreallocated = false;
};
// False, with everything made undone, on the first failure of an essential step (a direct
// queue, an allocator, the heaps, the upload lists). The copy and compute queues and the
// pools' lists are not essential: `started` says what was made.
bool StartResourceManager(ID3D12Device* device, IDXGIAdapter1* adapter, const ResourceManagerStart& start,
                          ResourceManagerStarted* started = nullptr);
// Flushes the uploads, frees every buffer's storage and every texture resource, and undoes
// the start.
void StopResourceManager();
bool IsResourceManagerStarted();
// Frame end: the recorded uploads run, then the frame counter moves on (dynamic storage turns
// to its next slice at its next map).
void EndResourceManagerFrame();
// The adapter the residency manager asks for budgets; null while stopped.
IDXGIAdapter3* GetResourceManagerAdapter();
} // namespace Graphics
