// Split-screen reconstruct on two nodes: node 1 copies what it drew into a staging resource
// node 0 can read, node 0 copies it on into its own target. The staging belongs to the shared
// copy's resource record, so it is released with the record.
#pragma once

#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
struct TextureResourceRecord;

// A render target created with this flag gets the cross-node staging (on two nodes only).
// It is the all-nodes flag: the shared copy's own resources are visible to both nodes too.
constexpr uint16_t kTextureFlagSplitScreenReconstruct = 0x8;

// Called when a render target's record has been made: on a two-node device with the flag
// above, creates the staging (node 0's memory, visible to every node, resting in copy
// destination). False only when it was due and could not be made; the target stays usable.
bool CreateCrossNodeStaging(TextureResourceRecord& record, const D3D12_RESOURCE_DESC& desc, uint16_t flags);
// The staging of a shared-copy texture handle; null when it has none.
ID3D12Resource* GetCrossNodeStaging(uint32_t sharedCopy);
} // namespace Graphics
