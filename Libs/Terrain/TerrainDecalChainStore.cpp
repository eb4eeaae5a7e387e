/*
 * Keeps decals that are added one by one to a linked chain and removed as a whole. Placing,
 * binning and freeing are left to the base store; the chain link and the packed flags live in the
 * node itself. Query walks the bins and the large decals and unpacks matching nodes into records,
 * without regard to chains.
 */
#include "Terrain/TerrainDecalChainStore.h"

#include "Terrain/Terrain_DecalQueryWalk.h"

#include <cstddef>

namespace
{
constexpr uint32_t kMaskShift = 18;
constexpr uint32_t kHead = 1u << 26;
constexpr uint32_t kLarge = 1u << 27;
constexpr uint32_t kKindShift = 28;
} // namespace

TerrainDecalChainStore::TerrainDecalChainStore()
    : TerrainDecalStore(sizeof(TerrainChainDecalNode), kNodesPerBlock, offsetof(TerrainChainDecalNode, link))
{
}

TerrainChainDecalNode* TerrainDecalChainStore::Add(TerrainChainDecalNode* head, const TerrainDecalDesc& desc,
                                                   const DecalRect& rect, float sine, float cosine,
                                                   const TerrainDecalSource& source)
{
    // A refusal returns null even when a chain was passed in. That chain is unchanged, so the
    // caller must not replace its head with the result.
    if (!AcceptsQuad(rect, source.triangleCount))
        return nullptr;
    bool large = false;
    auto* node = static_cast<TerrainChainDecalNode*>(PlaceNode(rect, large));
    // Added with OR to keep the low bits that placing may have set; bits 18 and up must arrive
    // clear. Mask 5, kind 2, small and first in its chain adds 0x24140000.
    node->link.binWord |= (uint32_t{desc.mask} << kMaskShift) | (large ? kLarge : 0) | (head ? 0 : kHead) |
                          ((source.kind & 7) << kKindShift);
    node->chainNext = nullptr;
    node->rect = rect;
    node->priority = desc.priority;
    node->sine = PackDecalRotation(sine);
    node->cosine = PackDecalRotation(cosine);
    for (int i = 0; i < 4; ++i)
        node->textures[i] = desc.textures[i];
    node->vertexPool = source.vertexPool;
    node->secondValue = source.secondValue;
    node->thirdValue = source.thirdValue;
    node->firstVertex = source.firstVertex;
    node->triangleCount = static_cast<uint16_t>(source.triangleCount);
    if (head)
    {
        // Walks to the end so the chain keeps the order of adding and the head stays the same.
        TerrainChainDecalNode* last = head;
        while (last->chainNext)
            last = last->chainNext;
        last->chainNext = node;
    }
    m_Bins.MarkRangeChanged(rect);
    return head ? head : node;
}

void TerrainDecalChainStore::RemoveChain(TerrainChainDecalNode* head)
{
    // Has to start at the head, or the earlier nodes would still point at a freed one. Null does
    // nothing.
    for (TerrainChainDecalNode* node = head; node;)
    {
        // Read before FreeNode, which gives the node's memory back to the store.
        TerrainChainDecalNode* next = node->chainNext;
        FreeNode(node, (node->link.binWord & kLarge) != 0, node->rect);
        node = next;
    }
}

void TerrainDecalChainStore::Clear()
{
    m_pName = nullptr;
    ReleaseNodes();
}

uint32_t TerrainDecalChainStore::Query(const DecalRect& box, uint32_t layerMask, TerrainDecalRecord* out,
                                       uint32_t capacity)
{
    auto accept = [](const TerrainChainDecalNode& node) { return (node.link.binWord >> kMaskShift) & 0xFF; };
    auto fill = [](const TerrainChainDecalNode& node, float offset, TerrainDecalRecord& record) {
        record = {};
        // The offset moves the copy along x, the stored rectangle stays as it is.
        record.rect = {node.rect.minX + offset, node.rect.minY, node.rect.maxX + offset, node.rect.maxY};
        record.sine = node.sine / 32767.0f;
        record.cosine = node.cosine / 32767.0f;
        CopyDecalNodeFields(node, record);
        record.kind = static_cast<uint16_t>((node.link.binWord >> kKindShift) & 7);
        record.mask = static_cast<uint8_t>((node.link.binWord >> kMaskShift) & 0xFF);
    };
    return WalkDecalQuery<TerrainChainDecalNode>(m_Bins, m_Large, {box, layerMask, out, capacity, 0}, UINT32_MAX,
                                                 accept, fill);
}
