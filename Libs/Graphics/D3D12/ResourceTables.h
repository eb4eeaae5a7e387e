#pragma once
// The per-handle records of buffer handles (vertex, index and constant buffers) and the
// frame-end and shutdown work over every resource table: deferred releases, the reap of
// released handles and the release of queued D3D12 resources.
#include "Graphics/D3D12/BufferStorage.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
struct BufferHandleRecord
{
    ResourceManager::BufferAddress address;
    ResourceManager::BufferView view;
};

constexpr uint32_t kVertexBufferHandles = 8192;
constexpr uint32_t kIndexBufferHandles = 8192;
constexpr uint32_t kConstantBufferHandles = 32768;

// Tables made on first use; handles wrap at the capacity (callers check them).
BufferHandleRecord& GetVertexBufferRecord(uint32_t handle);
BufferHandleRecord& GetIndexBufferRecord(uint32_t handle);
BufferHandleRecord& GetConstantBufferRecord(uint32_t handle);

// Vertex buffers: stride from the vertex format, words {stride, size, format}, the flags kept,
// storage kind flags & 2. False, with the handle unchanged, for a format without a stride, a
// size that does not fit 32 bits, or when no storage could be had.
bool CreateVertexBufferStorage(uint32_t handle, uint32_t usage, uint32_t vertexFormat, uint32_t vertexCount,
                               const void* data, uint8_t flags);

// Index buffers: as CreateIndexBufferStorage of the resource manager, at the handle's record.
bool CreateIndexBufferStorage(uint32_t handle, uint32_t usage, bool index32, uint32_t indexCount, const void* data,
                              uint8_t flags);
// A fresh version of a vertex or index buffer for writing (dynamic usages move to this
// frame's slice); null, with the map line, when it cannot be mapped.
uint8_t* MapVertexBufferStorage(uint32_t handle);
uint8_t* MapIndexBufferStorage(uint32_t handle);
// Copies the slice a vertex or index buffer's address points at (what a draw reads now);
// empty when the handle has no storage. Reads through the software device.
std::vector<uint8_t> ReadVertexBufferStorage(uint32_t handle);
std::vector<uint8_t> ReadIndexBufferStorage(uint32_t handle);

// Constant buffers: storage of kind 1 (256-byte rounding), then one constant-buffer view per
// node at the handle's slot. False when no storage could be had (the handle keeps its own).
bool CreateConstantBufferStorage(uint32_t handle, uint32_t usage, const void* data, uint32_t length);
// Maps the constant buffer's storage (dynamic usages move to this frame's slice) and rewrites
// its views; null when it cannot be mapped.
uint8_t* MapConstantBuffer(uint32_t handle);

// Frame end, resource-table writer lock held, in this order:
// the resource lists move due handles to their reap vectors, then the texture countdowns;
void ProcessDeferredReleases();
// buffer, texture and depth handles on the reap vectors are detached and their records
// cleared, then the deferred buffer frees are worked off;
void ReapReleasedResources();
// the D3D12 resources freed this frame are released.
void ReleaseQueuedResources();

// Device shutdown or reset: everything back to the empty start state.
void ShutdownResources();
} // namespace Graphics
