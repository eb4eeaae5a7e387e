#pragma once
// Storage of buffer handles: each handle has an address record (what recorders read: GPU
// addresses per node and the view words) and a view record (which allocation it uses).
// Several handles can use one allocation (buffer textures over vertex buffers); mapping a
// dynamic allocation moves every user's addresses to the new slice.
#include "Graphics/D3D12/BufferAllocator.h"
#include "Platform/SpinLock.h"

#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics::ResourceManager
{

struct BufferAddress
{
    uint64_t gpuAddress[kMaxNodes]; // 0 where the node has no resource
    TrackedResource* block;
    // Vertex buffers: stride, size, vertex format. Index buffers: format, size, 32-bit flag.
    // Buffer textures: element size, size.
    uint32_t view[3];
};

struct BufferView
{
    D3D12_SHADER_RESOURCE_VIEW_DESC srv; // buffer textures only
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav;
    BufferAllocation* allocation;
    BufferView* nextUser;
    BufferAddress* address;
    uint32_t size;
    uint8_t flags;
};

// Storage kinds: how the length is rounded and aligned.
constexpr uint32_t kStorageConstant = 1; // length to 256, alignment 256
constexpr uint32_t kStorageVertex = 2;   // alignment = the address record's first view word
constexpr uint32_t kStorageStrided = 4;  // as vertex
constexpr uint32_t kStorageStaging = 8;  // alignment 512
constexpr uint32_t kStorageRaw = 32;     // alignment 512
// Any other kind: alignment 16.

// The resource-table lock: readers replace, map and share storage; the writer side is held
// from frame submission to the end of the frame step, and in flushes and shutdown.
Platform::ReaderWriterSpinLock& ResourceTableLock();
void LockResourceTables();
void UnlockResourceTables();

// Gives the handle new storage, uploading `length` bytes of `data` when given (GPU-local
// blocks through a staging slice and the calling worker's upload lists; the copies need the
// upload lists). The old allocation, if any, is freed at the fourth frame end from now.
// False when the usage, kind or length is unusable or no memory could be had: the handle
// keeps what it had.
bool CreateBufferStorage(BufferAddress& address, BufferView& view, uint32_t usage, const void* data, uint32_t length,
                         uint32_t kind);
// Index buffers: the address record's words become {format, size, 32-bit flag}, the view
// keeps the flags, the storage kind is flags & 2 (aligned to the index size, 4 or 2). False,
// with nothing changed, when the size does not fit 32 bits or no memory could be had.
constexpr uint32_t kIndexFormat32 = 42; // R32_UINT
constexpr uint32_t kIndexFormat16 = 57; // R16_UINT
bool CreateIndexBufferStorage(BufferAddress& address, BufferView& view, uint32_t usage, bool index32,
                              uint32_t indexCount, const void* data, uint8_t flags);
// Transient-pool storage: usage 2, three slices of the size rounded to 256; the mapped
// address of the first slice, or null.
uint8_t* AllocatePoolBuffer(BufferAddress& address, BufferView& view, uint32_t size);
// Makes the handle a further user of the source's allocation; false when the source has none.
bool ShareBufferStorage(BufferAddress& address, BufferView& view, const BufferAddress& sourceAddress,
                        BufferView& sourceView);
// Locks the allocation for writing and points every user at the slice; null (with a counted
// line) when the handle has no storage, its usage cannot be locked, or the map fails.
uint8_t* MapBufferView(BufferAddress& address, BufferView& view);
// Detaches a reaped handle; the allocation is freed at once when no user is left.
void ReleaseBufferView(BufferView& view);

void DeferFreeAllocation(BufferAllocation* allocation);
void DeferFreeStaging(BufferAllocation* allocation);
// Frame end, writer lock held: the staging list, then the buffer list; entries queued
// three frame ends ago are freed.
void WorkOffDeferredFrees();
// Frame end: the big-block resources freed this frame are released, allocator by allocator.
void ReleaseQueuedBufferResources();
// Everything back to the empty start state (deferred entries dropped, allocators emptied).
void ShutdownBufferResources();
// Entries waiting in the deferred lists (tests and diagnostics).
uint32_t GetDeferredFreeCount();
uint32_t GetDeferredStagingCount();

} // namespace Graphics::ResourceManager
