#pragma once
// Frame submission: the frame's submission list cut into ranges of consecutive sets, each
// recorded into one command list per GPU node (inline or by recording jobs), then executed in
// list order on the queues of each node, with GPU-fence sets turned into queue waits.
#include "Graphics/CommandRecords.h"

#include <cstdint>

namespace Graphics
{
class CmdList;

constexpr uint32_t kMaxSetRanges = 2048;
constexpr uint32_t kMaxRecordingJobs = 4096;
constexpr uint16_t kRangeKindFence = 6;
constexpr uint16_t kRangeKindReconstruct = 7;

struct CommandSetRange
{
    uint32_t first;    // index into the submission list
    uint32_t last;     // inclusive
    uint16_t kind;     // the queue of its first set (0-5), kRangeKindFence or kRangeKindReconstruct
    uint32_t nodeMask; // bit n: recorded and executed on node n
    CmdList* lists[2];
};

// The queue a set runs on: "ComputeQueue0" for compute queues with asynchronous compute on,
// "CopyQueue" for the copy queue when it is available, otherwise "GfxQueue".
uint32_t GetSetQueue(const CommandSet& set);
uint16_t GetSetRangeKind(const CommandSet& set);
// The nodes a set is recorded on; 0 records it nowhere.
uint32_t GetCommandSetNodeMask(const CommandSet& set);

// Range builders over the current submission list; count receives the number of ranges.
// Ranges of draw sets with equal targets and masks; the last set never joins a range, and a
// range stops growing once the sets it took draw 1,000 times or more.
void BuildAggregateRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count);
// The same with at most 10 sets per range and no draw cost.
void BuildSplitRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count);
// Consecutive sets of the same range kind and node mask, without limit.
void BuildSerialRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count);
// One range per set.
void BuildSingleSetRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count);

// Removes from the submission list the draw sets that can draw nothing: no clear or discard
// flag, and no range, or every range's masks select no draw of its node. The number removed.
uint32_t DropEmptyDrawSets();

// Chains resource states through the recorded lists in range order, then executes them on
// their queues, batching lists for one queue, and carries out fences between queues.
void ExecuteRanges(uint32_t count, CommandSetRange* ranges);

// Recording jobs made in the current frame (the budget is kMaxRecordingJobs).
uint32_t GetRecordingJobCount();
// Draw ranges the last frame recorded from prepared records (hybrid mode).
uint32_t GetPreparedRangeCount();
// Descriptor-table requests the frame heaps refused while the last frame was recorded (its
// draw ranges were skipped); 0 when every table fitted.
uint32_t GetRefusedDescriptorRequests();
} // namespace Graphics
