#pragma once
// The query walk the three decal stores share: the bins of the box's range, then every used
// large node, each node tested at the wrap offsets -W, 0, +W. Included by the stores only.
#include "Terrain/TerrainDecalStore.h"

struct DecalQueryOutput
{
    const DecalRect& box;
    uint32_t layerMask;
    TerrainDecalRecord* out;
    uint32_t capacity;
    uint32_t count;

    bool IsFull() const { return count >= capacity; }
};

inline bool DecalRectsOverlap(const DecalRect& a, const DecalRect& b)
{
    return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

// A binned decal reaches up to half a bin past the bin of its centre, so the bins to visit are
// those of the box grown by half a bin (kept within the world grown by its size, where the bin
// range is defined). Boxes outside that visit no bin, as the bin range has it.
DecalRect GrowByHalfBin(const DecalBin2D& bins, const DecalRect& box);

// The fields the world and chained stores carry unchanged from their nodes into a record.
template <class Node> void CopyDecalNodeFields(const Node& node, TerrainDecalRecord& record)
{
    record.priority = node.priority;
    for (int i = 0; i < 4; ++i)
        record.textures[i] = node.textures[i];
    record.vertexPool = node.vertexPool;
    record.secondValue = node.secondValue;
    record.thirdValue = node.thirdValue;
    record.triangleCount = node.triangleCount;
    record.firstVertex = static_cast<uint32_t>(node.firstVertex);
}

// accept(node) -> the node's mask, 0 to skip it; fill(node, offset, record) writes a hit.
template <class Node, class Accept, class Fill>
void TestDecalNode(DecalQueryOutput& query, float worldWidth, const Node& node, Accept& accept, Fill& fill)
{
    if ((accept(node) & query.layerMask) == 0)
        return;
    const float offsets[3] = {-worldWidth, 0.0f, worldWidth};
    for (float offset : offsets)
    {
        if (query.IsFull())
            return;
        const DecalRect shifted = {node.rect.minX + offset, node.rect.minY, node.rect.maxX + offset, node.rect.maxY};
        if (!DecalRectsOverlap(shifted, query.box))
            continue;
        if (query.out)
            fill(node, offset, query.out[query.count]);
        ++query.count;
    }
}

template <class Node, class Accept, class Fill>
uint32_t WalkDecalQuery(const DecalBin2D& bins, const DecalNodePool& large, DecalQueryOutput query,
                        uint32_t perBinLimit, Accept accept, Fill fill)
{
    if (query.capacity == 0 || bins.GetBinCount() == 0)
        return 0;
    const DecalRect& world = bins.GetWorld();
    const float width = world.maxX - world.minX;
    const DecalBinRange range = bins.GetBinRange(GrowByHalfBin(bins, query.box));
    // A range wider than the world would visit bins twice.
    const int32_t endColumn =
        range.endColumn - range.firstColumn > bins.GetBinsX() ? range.firstColumn + bins.GetBinsX() : range.endColumn;
    for (int32_t column = range.firstColumn; column < endColumn && !query.IsFull(); ++column)
        for (int32_t row = range.firstRow; row < range.endRow && !query.IsFull(); ++row)
        {
            uint32_t walked = 0;
            for (DecalBinLink* link = bins.GetBinHead(column, row); link && walked < perBinLimit && !query.IsFull();
                 link = link->next, ++walked)
                TestDecalNode(query, width, *static_cast<const Node*>(bins.GetNode(link)), accept, fill);
        }
    for (void* block = large.GetFirstBlock(); block && !query.IsFull(); block = large.GetNextBlock(block))
        for (uint32_t i = 0; i < large.GetNodesPerBlock() && !query.IsFull(); ++i)
        {
            const void* node = large.GetNode(block, i);
            if (!large.IsFree(node))
                TestDecalNode(query, width, *static_cast<const Node*>(node), accept, fill);
        }
    return query.count;
}
