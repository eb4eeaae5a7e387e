/*
 * Bounds-checks a leader head entry against its package before its numbers serve as indices.
 * CheckIndices covers the node lists, bounding points, film grain and hair, but of a node's
 * texture slots it proves only that they name blobs. What a blob holds is examined by
 * GetTextureReference when the slot is resolved, so a node that passed CheckIndices can still be
 * refused there.
 */
#include "BLP/Entries/LeaderHeadEntry.h"

#include <algorithm>
#include <cstring>

uint16_t LeaderTextureReference::Word(uint32_t at) const
{
    uint16_t value = 0;
    std::memcpy(&value, m_pRecord + at, sizeof(value)); // blob bytes need not be aligned
    return value;
}

void LeaderTextureReference::SetHandle(uint16_t handle)
{
    // Bytes 28 and 29 are the last ones a reference touches, hence kMinimumSize of 30.
    std::memcpy(m_pRecord + 28, &handle, sizeof(handle));
}

LeaderHeadPackageEntry::~LeaderHeadPackageEntry()
{
    wig_passes.Release();
    bounding_verts.Release();
    shadow_nodes.Release();
    transparent_render_nodes.Release();
    unwrap_render_nodes.Release();
    render_nodes.Release();
}

namespace
{
bool NodesOk(const BLP::Package& package, const BLP::BLPVector<LeaderHeadPackageEntry::RenderNode>& nodes)
{
    const uint32_t vertexBuffers = package.m_VBs.Size();
    const uint32_t indexBuffers = package.m_IBs.Size();
    const uint32_t blobs = package.m_Blobs.Size();
    for (const LeaderHeadPackageEntry::RenderNode& node : nodes)
    {
        // The slot count is bounded before the loop below relies on it: a count of 32 would read
        // past the 31 elements of tx_entries.
        if (node.h_vb >= vertexBuffers || node.h_ib >= indexBuffers ||
            node.n_tx_entries > LeaderHeadPackageEntry::kTextureSlots)
            return false;
        // The highest slot decides, so the loop has no exit and vectorises.
        uint16_t highest = 0;
        for (uint32_t slot = 0; slot < node.n_tx_entries; ++slot)
            highest = std::max(highest, node.tx_entries[slot]);
        // With 8 blobs, slots 2, 7 and 5 give 7 and pass; an 8 among them fails. A node without
        // slots passes even when the package has no blobs.
        if (node.n_tx_entries != 0 && highest >= blobs)
            return false;
    }
    return true;
}
} // namespace

bool LeaderHeadPackageEntry::CheckIndices(const BLP::Package& package) const
{
    if (!NodesOk(package, render_nodes) || !NodesOk(package, unwrap_render_nodes) ||
        !NodesOk(package, transparent_render_nodes) || !NodesOk(package, shadow_nodes))
        return false;
    if (bounding_verts.Size() > kMaxBoundingVerts)
        return false;
    if (HasFilmGrain() && film_grain_tx_entry >= package.m_Blobs.Size())
        return false;
    // The layers' control points lie one after the other in the hair buffer.
    if (const BLP::StructuredBufferEntry* strands = GetStrandBuffer(package))
    {
        // A layer of 100 strands with 7 segments takes 100 * 8 = 800 points. Without a hair buffer
        // the layers are accepted uncounted.
        uint64_t points = 0;
        for (const WigPass& pass : wig_passes)
            points += uint64_t(pass.n_strands) * (uint64_t(pass.n_segs) + 1);
        if (points > strands->m_nElementCount)
            return false;
    }
    return true;
}

const BLP::StructuredBufferEntry* LeaderHeadPackageEntry::GetStrandBuffer(const BLP::Package& package) const
{
    return bigdata_strand_cps < package.m_StructuredBuffers.Size() ? &package.m_StructuredBuffers[bigdata_strand_cps]
                                                                   : nullptr;
}

bool LeaderHeadPackageEntry::GetTextureReference(const BLP::Package& package, uint32_t blob,
                                                 LeaderTextureReference& out)
{
    if (blob >= package.m_Blobs.Size())
        return false;
    const BLP::BlobEntry& entry = package.m_Blobs[blob];
    auto* record = static_cast<uint8_t*>(entry.GetStorage());
    if (record == nullptr || entry.m_nSize < LeaderTextureReference::kMinimumSize)
        return false;
    const LeaderTextureReference reference(record);
    if (reference.GetTextureIndex() >= package.m_Textures.Size())
        return false;
    // Written on success only. The reference points into the blob itself, so SetResident and
    // SetHandle change the package's bytes.
    out = reference;
    return true;
}
