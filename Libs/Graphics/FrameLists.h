#pragma once
// What took part in the frame: the submitting streams and the memory nodes their submitted
// records use. Only these are reset at the frame end; the rest keep their records.
#include <cstdint>

namespace Graphics
{

class CommandStream;
class CommandStreamNode;

struct NodeStreamPair
{
    CommandStreamNode* node;
    CommandStream* stream;
};

// Streams of the submission list, unique and in ascending address order; the nodes named by
// submitted surface sets' ranges (and a dispatch set's own node), unique by node. pairs has
// room for pairCapacity entries; further pairs are dropped with a counted line.
void CollectFrameLists(uint32_t& pairCount, uint32_t& streamCount, CommandStream** streams, NodeStreamPair* pairs,
                       uint32_t pairCapacity);

// The end of the frame for the recording side: resets the streams and nodes that took part,
// empties the submission list, recycles and reaps the resource lists (reaped nodes are
// deleted) and moves the node pages to the next frame.
void EndCommandFrame();
// One frame end's step of every resource list: due slots recycled, reaped ones freed with
// their records and resources. Caller holds the resource-table writer lock.
void RecycleResourceLists();

} // namespace Graphics
