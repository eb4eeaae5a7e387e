#pragma once
// Coastlines, rivers, ridges and ice edges as polylines with branches in the hex plane: nodes
// in blocks, links that carry a wrap step across the map seam, up to eight float and eight
// integer channels of one value per node, refined by subdivision and smoothing.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/Grid.h"

#include <cstdint>
#include <initializer_list>

struct ZhqMatrixRow;

namespace Synthesis
{
// A link: the low 24 bits name a node slot (kNoNode: none), the high byte a wrap step: the
// linked node lies at its stored position plus (step - 1) map widths.
namespace Links
{
constexpr uint32_t kNoNode = 0xFFFFFF;
constexpr uint32_t Make(uint32_t index, uint32_t wrap)
{
    return (index & kNoNode) | (wrap << 24);
}
constexpr uint32_t kEmpty = Make(kNoNode, 1);
constexpr uint32_t Index(uint32_t link)
{
    return link & kNoNode;
}
constexpr uint32_t Wrap(uint32_t link)
{
    return link >> 24;
}
constexpr bool IsSet(uint32_t link)
{
    return Index(link) != kNoNode;
}
constexpr uint32_t ReverseWrap(uint32_t wrap)
{
    return wrap == 0 ? 2 : (wrap == 2 ? 0 : wrap);
}
} // namespace Links

struct FeatureLineNode
{
    float position[4]; // hex cube coordinates, z = -x - y, w = 1
    uint32_t prev;     // the node this one continues
    uint32_t next[6];  // next[0] continues the line, the rest are branches
    int32_t component; // -1 until assigned
    uint8_t kind;      // 0: empty slot
};

struct FloatChannel
{
    uint32_t count;
    float* values;
};

struct IntChannel
{
    uint32_t count;
    uint32_t* values;
};

// Taps minTap <= t < maxTap at offsets t - 2 along the line; the mid weights apply when a
// midpoint is inserted.
struct LineFilter
{
    int32_t minTap;
    int32_t maxTap;
    float weights[5];
    float midParent;
    float midChild;

    static constexpr LineFilter Identity() { return {2, 3, {0, 0, 1, 0, 0}, 0.5f, 0.5f}; }
};

struct FeatureLineGraph
{
    static constexpr uint32_t kChannels = 8;
    static constexpr uint32_t kFull = 0xFFFFFFFF;     // AddBlock on a full graph
    static constexpr uint32_t kNoLinkFree = 0xFFFFFF; // AddLink with six links used

    uint32_t capacity;
    FeatureLineNode* nodes;
    FloatChannel floatChannels[kChannels];
    IntChannel intChannels[kChannels];
    uint32_t componentCount;
    uint32_t blocksUsed;
    uint32_t blockShift; // a block is 2^blockShift slots
    uint32_t floatChannelCount;
    uint32_t intChannelCount;

    void Init();
    // capacity = blockCount << blockShift slots. False (the graph stays empty) when that
    // does not fit the 24-bit node index.
    bool Allocate(uint32_t blockCount, uint32_t shift, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
    // The new channel's number; 0 without adding one when eight exist.
    uint32_t AddFloatChannel(const AllocatorRef& reference);
    uint32_t AddIntChannel(const AllocatorRef& reference);
    void RemoveLastFloatChannel(const AllocatorRef& reference);

    // Takes the next block and puts the template in its last slot: that slot's index, or
    // kFull.
    uint32_t AddBlock(const FeatureLineNode& node);
    // The first empty next link of the node gets the index: the link's number, or
    // kNoLinkFree when six are used (or the node does not exist).
    uint32_t AddLink(uint32_t node, uint32_t index);
    // Makes every first-next link two-way, and every prev link known to its parent.
    void LinkBack();
    void FindComponents();
    // False, with nothing copied, when this graph is too small for the source.
    bool Copy(const FeatureLineGraph& source);
    bool CopyRemapped(const FeatureLineGraph& source, const uint32_t floatMap[8], const uint32_t intMap[8]);

    bool IsNode(uint32_t index) const { return index < capacity && nodes[index].kind != 0; }
    FeatureLineNode& NodeAt(uint32_t index) { return nodes[index]; }
    const FeatureLineNode& NodeAt(uint32_t index) const { return nodes[index]; }
    float GetFloat(uint32_t node, uint32_t channel) const { return floatChannels[channel].values[node]; }
    void SetFloat(uint32_t node, uint32_t channel, float value) { floatChannels[channel].values[node] = value; }
    uint32_t GetInt(uint32_t node, uint32_t channel) const { return intChannels[channel].values[node]; }
    void SetInt(uint32_t node, uint32_t channel, uint32_t value) { intChannels[channel].values[node] = value; }

    // Channel c at every node with both neighbours: the dot product of the incoming and
    // outgoing directions, the incoming turned a quarter about the cube axis.
    void ComputeTurn(uint32_t channel, Float2 wrapOffset = {});
    // The same turn into each of several channels, computed once per node.
    void ComputeTurn(std::initializer_list<uint32_t> channels, Float2 wrapOffset = {});
    // One level: midpoints between every node and its parent, then the filters. False (and
    // nothing changed) when the blocks have no free slot left, or the scratch lists cannot be
    // had.
    bool Subdivide(const LineFilter& channelFilter, const LineFilter& positionFilter, Float2 wrapOffset,
                   const AllocatorRef& reference);
    // Every active node's position (x, y, z, 1) times the matrix, as row vectors.
    void TransformPositions(const ZhqMatrixRow& matrix);
    // The same with a filter for each float channel.
    bool Subdivide(const LineFilter (&channelFilters)[kChannels], const LineFilter& positionFilter, Float2 wrapOffset,
                   const AllocatorRef& reference);
};
} // namespace Synthesis
