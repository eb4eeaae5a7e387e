/*
 * Stores each decal as a node taken from the bin grid or, when it is larger than a bin, from the
 * large pool, and answers box queries over both. Add packs mask, kind, large bit and flips into
 * the node's bin word above the grid's own bits. Remove reads the large bit back to tell which of
 * the two the node belongs to, and Query unpacks the word into records.
 */
#include "Terrain/TerrainWorldDecalStore.h"

#include "Terrain/Terrain_DecalQueryWalk.h"

#include <cmath>
#include <cstddef>

namespace
{
constexpr uint32_t kMaskShift = 18;
constexpr uint32_t kLarge = 1u << 26;
constexpr uint32_t kKindShift = 27;
constexpr uint32_t kFlipX = 1u << 30;
constexpr uint32_t kFlipY = 1u << 31;
} // namespace

int16_t PackDecalRotation(float value)
{
    // Negated so that NaN enters here too and becomes 0; minus infinity becomes -1.
    if (!(value > -1.0f))
        value = std::isnan(value) ? 0.0f : -1.0f;
    if (value > 1.0f)
        value = 1.0f;
    // 0.5 gives 16383.5 and is stored as 16383. The clamps above keep the product within +-32767,
    // so the cast cannot overflow.
    return static_cast<int16_t>(value * 32767.0f);
}

TerrainWorldDecalStore::TerrainWorldDecalStore()
    : TerrainDecalStore(sizeof(TerrainWorldDecalNode), kNodesPerBlock, offsetof(TerrainWorldDecalNode, link))
{
}

TerrainWorldDecalNode* TerrainWorldDecalStore::Add(const TerrainDecalDesc& desc, const DecalRect& rect,
                                                   uint32_t flipBits, float sine, float cosine, const float* pathTable,
                                                   const float params[4], const TerrainDecalSource& source)
{
    if (!AcceptsQuad(rect, source.triangleCount))
        return nullptr;
    bool large = false;
    auto* node = static_cast<TerrainWorldDecalNode*>(PlaceNode(rect, large));
    // OR-ed in because the low bits already hold the bin index that removal needs. Mask 5, large
    // and kind 2 add 0x140000 + 0x4000000 + 0x10000000 = 0x14140000.
    node->link.binWord |= (uint32_t{desc.mask} << kMaskShift) | (large ? kLarge : 0) |
                          ((source.kind & 7) << kKindShift) | ((flipBits & kTerrainDecalFlipX) ? kFlipX : 0) |
                          ((flipBits & kTerrainDecalFlipY) ? kFlipY : 0);
    node->rect = rect;
    node->priority = desc.priority;
    node->sine = PackDecalRotation(sine);
    node->cosine = PackDecalRotation(cosine);
    for (int i = 0; i < 4; ++i)
    {
        node->params[i] = params ? params[i] : 0.0f;
        node->textures[i] = desc.textures[i];
    }
    node->vertexPool = source.vertexPool;
    node->secondValue = source.secondValue;
    // Just the pointer is kept and Query hands it out again, so the table must outlive the node.
    node->pathTable = pathTable;
    node->thirdValue = source.thirdValue;
    node->firstVertex = source.firstVertex;
    node->triangleCount = source.triangleCount;
    // Inserting a node marks the bin of its centre alone, while the rectangle can reach into other
    // bins.
    m_Bins.MarkRangeChanged(rect);
    return node;
}

void TerrainWorldDecalStore::Remove(TerrainWorldDecalNode* node)
{
    if (node)
        FreeNode(node, (node->link.binWord & kLarge) != 0, node->rect);
}

void TerrainWorldDecalStore::Clear()
{
    m_pName = nullptr;
    ReleaseNodes();
}

uint32_t TerrainWorldDecalStore::Query(const DecalRect& box, uint32_t layerMask, TerrainDecalRecord* out,
                                       uint32_t capacity)
{
    auto accept = [](const TerrainWorldDecalNode& node) { return (node.link.binWord >> kMaskShift) & 0xFF; };
    auto fill = [](const TerrainWorldDecalNode& node, float offset, TerrainDecalRecord& record) {
        const uint32_t word = node.link.binWord;
        const bool flipX = (word & kFlipX) != 0;
        const bool flipY = (word & kFlipY) != 0;
        // A flip is passed on as swapped edges: 10 to 14 with offset 100 becomes minX 114, maxX
        // 110, so readers must not assume minX <= maxX.
        record.rect.minX = (flipX ? node.rect.maxX : node.rect.minX) + offset;
        record.rect.maxX = (flipX ? node.rect.minX : node.rect.maxX) + offset;
        record.rect.minY = flipY ? node.rect.maxY : node.rect.minY;
        record.rect.maxY = flipY ? node.rect.minY : node.rect.maxY;
        record.sine = (flipY ? -1.0f : 1.0f) * node.sine / 32767.0f;
        record.cosine = (flipX ? -1.0f : 1.0f) * node.cosine / 32767.0f;
        CopyDecalNodeFields(node, record);
        for (int i = 0; i < 4; ++i)
            record.params[i] = node.params[i];
        record.pathTable = node.pathTable;
        record.kind = static_cast<uint16_t>((word >> kKindShift) & 7);
        record.mask = static_cast<uint8_t>((word >> kMaskShift) & 0xFF);
    };
    return WalkDecalQuery<TerrainWorldDecalNode>(m_Bins, m_Large, {box, layerMask, out, capacity, 0}, UINT32_MAX,
                                                 accept, fill);
}
