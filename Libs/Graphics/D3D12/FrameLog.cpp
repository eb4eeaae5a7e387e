// The frame command log and the count of submitted set names: debugging views of the
// current submission list, asked for by the application between submission and present.
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/SubmissionList.h"

#include <cstring>

namespace Graphics
{
namespace
{
// Indexed by the queue number stored in a set or fence, so the order is fixed.
constexpr const char* kQueueNames[] = {"GfxQueue",      "CopyQueue",     "ComputeQueue0",
                                       "ComputeQueue1", "ComputeQueue2", "ComputeQueue3"};
// Indexed by the two bits above the low byte of a set's multiGpu value.
constexpr const char* kNodeMaskNames[] = {"NODE_MASK_DEFAULT", "NODE_MASK_0", "NODE_MASK_1", "NODE_MASK_ALL"};
// Stands in for a missing name when names are counted; LogSet prints an empty string instead.
constexpr const char* kNullName = "<NULL_NAME>\n";

// Any number from 6 up gives an empty string, so a fence with no valid queue on one side still
// prints.
const char* QueueName(uint32_t queue)
{
    return queue < 6 ? kQueueNames[queue] : "";
}

// The set's first and second 16-bit per-kind fields.
void KindFields(const CommandSet& set, int& a, int& b)
{
    // Copies four bytes from the start of the copy member, whichever kind the set has; the meaning
    // of the two values depends on that kind, and LogSet prints them only for kinds that use them.
    uint16_t words[2] = {};
    std::memcpy(words, &set.copy, sizeof(words));
    a = words[0];
    b = words[1];
}

// Writes one line for the set, in a format chosen by its kind. Surface sets and resolves also show
// their multi-GPU mode, with the node mask only when split; the kinds that can run on several
// queues show the queue.
void LogSet(const CommandSet& set)
{
    const char* name = set.name ? set.name : "";
    const char* queue = QueueName(set.queue);
    const bool split = (set.multiGpu & 0xFF) == kMultiGpuModeSplit;
    // Masking with 3 keeps the index within the four names: a multiGpu value with 0x200 set and
    // 0x100 clear selects NODE_MASK_1.
    const char* mask = kNodeMaskNames[(set.multiGpu >> 8) & 3];
    int a = 0, b = 0;
    KindFields(set, a, b);
    switch (set.Kind())
    {
    case CommandKind::SurfaceSet:
        if (split)
            RendererLog::Info("SurfaceSet: %s [%s:%s]", name, "MGPU_SPLIT", mask);
        else
            RendererLog::Info("SurfaceSet: %s [MGPU_ALL]", name);
        break;
    case CommandKind::Resolve:
        if (split)
            RendererLog::Info("Resolve: %s (%d to %d) [%s:%s]", name, a, b, "MGPU_SPLIT", mask);
        else
            RendererLog::Info("Resolve: %s (%d to %d) [MGPU_ALL]", name, a, b);
        break;
    case CommandKind::GenerateMips:
        RendererLog::Info("GenerateMips(%s): %s [%d]", queue, name, a);
        break;
    case CommandKind::CopyRenderTexture:
        RendererLog::Info("CopyRenderTexture(%s): %s [%d to %d]", queue, name, a, b);
        break;
    case CommandKind::CopyTexture:
        RendererLog::Info("CopyTexture(%s): %s [%d to %d]", queue, name, a, b);
        break;
    case CommandKind::UpdateSubresource:
        RendererLog::Info("UpdateSubresource: %s [%d]", name, a);
        break;
    case CommandKind::DispatchCompute:
        RendererLog::Info("DispatchCompute(%s): %s", queue, name);
        break;
    case CommandKind::ClearUAV:
        RendererLog::Info("ClearUAV(%s): %s [%d]", queue, name, a);
        break;
    case CommandKind::ClearRT:
        RendererLog::Info("ClearRT(%s): %s [%d]", queue, name, a);
        break;
    case CommandKind::ClearDS:
        RendererLog::Info("ClearDS(%s): %s [%d]", queue, name, a);
        break;
    case CommandKind::GPUSync:
        RendererLog::Info("GPUSync: %s", name);
        break;
    case CommandKind::GPUFence:
        RendererLog::Info("***GPUFence***: %s, Wait(%s), Signal(%s)", name, QueueName(set.fence.waitQueue),
                          QueueName(set.fence.signalQueue));
        break;
    case CommandKind::CopyToReadbackTexture:
        RendererLog::Info("CopyToReadbackTexture: %s ", name);
        break;
    case CommandKind::ReconstructResource:
        RendererLog::Info("ReconstructResource: %s", name);
        break;
    default:
        break; // kinds 14 and 15 are not logged
    }
}
} // namespace

// Logs the list as it stands at the call, in list order, so it must run before the frame step ends
// the list. The number is only printed in the heading and does not select an older frame.
void Renderer::LogFrame(uint32_t frame)
{
    RendererLog::Info("****BEGIN FRAME %d LOG***", int(frame));
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    for (uint32_t i = 0; i < SubmissionList::GetCount(); ++i)
        if (entries[i].set)
            LogSet(*entries[i].set);
    RendererLog::Info("****END FRAME LOG***");
}

void Renderer::LogCurrentFrame()
{
    LogFrame(GetFrameCounter());
}

// Returns how many distinct names the list holds, even when that exceeds the capacity, and fills
// names and counts for the first ones found. Either array may be null. The names are kept as
// pointers, not copied, so they last only as long as the sets' own strings.
uint32_t Renderer::CountSubmittedSetNames(const char** names, uint32_t* counts, uint32_t capacity)
{
    if (counts)
        for (uint32_t i = 0; i < capacity; ++i)
            counts[i] = 0;
    // The names kept go into the caller's array; with no array only the distinct count is known
    // for the names that fit, so a small local list stands in.
    const char* local[64];
    const char** kept = names ? names : local;
    // Without a names array at most 64 names are tracked, so counts past index 63 stay zero even
    // if the capacity is larger.
    const uint32_t room = names ? capacity : (capacity < 64 ? capacity : 64);
    uint32_t stored = 0;
    uint32_t distinct = 0;
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    const uint32_t count = SubmissionList::GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Entries without a set and sets without a name are all counted together under the one
        // placeholder.
        const char* name = entries[i].set && entries[i].set->name ? entries[i].set->name : kNullName;
        // Starting at stored means "not found", as valid indices are below it.
        uint32_t found = stored;
        for (uint32_t k = 0; k < stored; ++k)
            if (kept[k] == name || std::strcmp(kept[k], name) == 0)
            {
                found = k;
                break;
            }
        if (found < stored)
        {
            if (counts)
                counts[found] += 1;
            continue;
        }
        // A name not among those kept: past the capacity it may still equal one seen before.
        bool seenBefore = false;
        // While there is room, every distinct name seen is already kept, so this scan runs only
        // once the list is full. With room for 2 and the names A, B, C, C, the first C finds no
        // earlier match and raises the total to 3; the second finds the first and is skipped.
        for (uint32_t j = 0; j < i && stored == room; ++j)
        {
            const char* earlier = entries[j].set && entries[j].set->name ? entries[j].set->name : kNullName;
            if (std::strcmp(earlier, name) == 0)
            {
                seenBefore = true;
                break;
            }
        }
        if (seenBefore)
            continue;
        if (stored < room)
        {
            kept[stored] = name;
            if (counts)
                counts[stored] = 1;
            ++stored;
        }
        // Also raised for names that did not fit, so a result above the capacity tells the caller
        // that the arrays are incomplete.
        ++distinct;
    }
    return distinct;
}
} // namespace Graphics
