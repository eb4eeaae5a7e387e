#pragma once
// The resource manager's device-side context, made when the renderer starts: the render
// context, node 0's residency manager, queues and descriptor heaps, and the upload lists.
// Buffer and constant-set handles made while it runs get real storage; without it (tests
// that never start the renderer) the renderer keeps their bytes in CPU memory.
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
// Descriptors of each frame descriptor heap made by the next start (0: the default). For
// benchmarks that record thousands of lists a frame.
void SetFrameDescriptorCount(uint32_t count);
// False, with everything made undone, on the first failure.
bool StartResourceManager(ID3D12Device* device, IDXGIAdapter1* adapter);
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
