#pragma once
// Per-worker upload lists: resource creation records its uploads from any job thread on the
// list of its worker index (0..15); FlushUploadLists executes them all on each node's direct
// queue before the frame's own lists. Threads outside the job pool all have index 0, so list
// 0 is also guarded by its own lock.
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
class CmdList;
struct TrackedResource;

constexpr uint32_t kUploadLists = 16;

// Three allocators per list, every list started with its slot (0..15). False on the first
// failure (what was made stays until ReleaseUploadLists).
bool CreateUploadLists(ID3D12Device* device, uint32_t nodeCount, ID3D12RootSignature* defaultRootSignature);
void ReleaseUploadLists();

// worker: Platform::JobManager::GetWorkerIndex() of the calling thread. The destination is
// required in COPY_DEST; the copy lands at (x, y) of the destination subresource.
void UploadCopyTextureRegion(uint32_t node, int32_t worker, const D3D12_TEXTURE_COPY_LOCATION& source,
                             const D3D12_TEXTURE_COPY_LOCATION& destination, TrackedResource& destinationRecord,
                             uint32_t x = 0, uint32_t y = 0);
void UploadCopyBufferRegion(uint32_t node, int32_t worker, ID3D12Resource* source, uint64_t sourceOffset, uint64_t size,
                            TrackedResource& destination, uint64_t destinationOffset);
// Executes every upload list (recorded or not) and turns the allocator rings.
void FlushUploadLists();

CmdList& GetUploadList(uint32_t node, uint32_t index);
} // namespace Graphics
