#include "Graphics/D3D12/Submission.h"

#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/D3D12/FrameStep.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/SubmissionList.h"

#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace Graphics
{
namespace
{
constexpr uint32_t kNodes = 2;
// States a compute queue may be asked to leave: vertex, constant and index buffers, unordered
// access, non-pixel shader resources, indirect arguments, copy destination and source.
constexpr uint32_t kComputeQueueStates = 0x0E4B;

constexpr uint32_t kMaxPrepareJobs = 8192;

uint32_t s_recordingJobs = 0;
uint32_t s_prepareJobs = 0;
uint32_t s_preparedRanges = 0;            // of the last submitted frame
uint32_t s_refusedDescriptorRequests = 0; // of the last submitted frame

// Job workers past the translators' count share them, so each translator is taken under its
// own lock (uncontended when each worker has its own). A cache line each, like every
// per-worker record here and the recording jobs: workers writing neighbouring records would
// pass the line between them.
struct alignas(64) TranslatorMutex
{
    std::mutex lock;
};

std::mutex& TranslatorLock(uint32_t worker)
{
    static std::array<TranslatorMutex, CommandTranslator::kWorkers> s_translatorLocks;
    return s_translatorLocks[worker].lock;
}

uint32_t TranslatorWorker(int32_t workerIndex)
{
    return uint32_t(workerIndex < 0 ? 0 : workerIndex) % CommandTranslator::kWorkers;
}

FrameDescriptorHeap& CurrentFrameHeap(uint32_t node)
{
    return GetNodeDescriptorHeaps(node).frameHeaps[GetRenderContext().frameSlot % kFrameSlots];
}

// Each recording worker takes its descriptor tables from one chunk of the frame heap per node
// and carries it from list to list: a list per set would otherwise leave most of a chunk
// unused behind it, and a frame of many small lists would run the heap out.
constexpr uint32_t kWorkerChunkDescriptors = 4096;

struct alignas(64) WorkerChunks
{
    DescriptorChunk nodes[kNodes];
};

DescriptorChunk& WorkerChunk(uint32_t worker, uint32_t node)
{
    static WorkerChunks s_chunks[CommandTranslator::kWorkers];
    return s_chunks[worker % CommandTranslator::kWorkers].nodes[node % kNodes];
}

// The worker's chunk while the node's current frame heap still holds it, else an empty one
// that refills from that heap. The caller holds the worker's translator lock.
DescriptorChunk TakeWorkerChunk(uint32_t worker, uint32_t node)
{
    FrameDescriptorHeap& heap = CurrentFrameHeap(node);
    DescriptorChunk chunk = WorkerChunk(worker, node);
    if (!heap.Holds(chunk))
    {
        chunk = DescriptorChunk{};
        chunk.frameHeap = &heap;
    }
    chunk.chunkSize = kWorkerChunkDescriptors;
    return chunk;
}

void KeepWorkerChunk(uint32_t worker, uint32_t node, const DescriptorChunk& chunk)
{
    WorkerChunk(worker, node) = chunk;
}

// Hybrid mode: resolves one draw range ahead of its recording job (which runs after it) and
// leaves the record in the stream's slot of the range for the recording job to replay.
class alignas(64) DrawPrepareJob final : public Platform::Job
{
public:
    void Execute(int32_t workerIndex) override
    {
        const uint32_t worker = TranslatorWorker(workerIndex);
        std::lock_guard<std::mutex> guard(TranslatorLock(worker));
        DescriptorChunk chunk = TakeWorkerChunk(worker, node);
        PreparedChunkAllocator& allocator = PreparedChunkAllocator::Get(worker);
        PreparedRecord* prepared =
            CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, worker)
                .PrepareDrawCommand(stream->GetRanges()[range], stream, *set, allocator, chunk, node);
        KeepWorkerChunk(worker, node, chunk);
        // A range that prepared nothing is translated directly by its recording job.
        if (prepared && prepared->drawCount == 0)
        {
            allocator.Release(prepared);
            prepared = nullptr;
        }
        record = prepared;
        allocatorWorker = worker;
        if (record)
            static_cast<CommandStreamD3D12*>(stream)->SetPreparedRecord(range, node, record);
    }

    CommandStream* stream = nullptr;
    const CommandSet* set = nullptr;
    uint32_t range = 0;
    uint32_t node = 0;
    PreparedRecord* record = nullptr;
    uint32_t allocatorWorker = 0;
};

// Records one range into one list.
class alignas(64) CommandListJob final : public Platform::Job
{
public:
    void Execute(int32_t workerIndex) override { Record(workerIndex); }

    void Record(int32_t workerIndex)
    {
        const uint32_t worker = TranslatorWorker(workerIndex);
        std::lock_guard<std::mutex> guard(TranslatorLock(worker));
        if (!list->Begin(listType, rootSignature, worker + CommandTranslator::kWorkers))
            return;
        if (listType != D3D12_COMMAND_LIST_TYPE_DIRECT && listType != D3D12_COMMAND_LIST_TYPE_COMPUTE)
            return;
        list->chunk = TakeWorkerChunk(worker, list->node);
        CommandTranslator::Get(listType, worker)
            .TranslateRange(*list, rootSignature, SubmissionList::GetEntries(), first, last);
        KeepWorkerChunk(worker, list->node, list->chunk);
        list->chunk = DescriptorChunk{};
    }

    uint32_t listType = 0;
    CmdList* list = nullptr;
    uint32_t first = 0;
    uint32_t last = 0;
    ID3D12RootSignature* rootSignature = nullptr;
};

struct SubmissionFrame
{
    std::array<CommandSetRange, kMaxSetRanges> ranges;
    std::array<CommandListJob, kMaxRecordingJobs> jobs;
    std::array<DrawPrepareJob, kMaxPrepareJobs> prepareJobs;
    Platform::JobSet jobSet;
    uint64_t reconstructValues[0x10000] = {}; // by shared-copy texture handle
};

SubmissionFrame& GetSubmissionFrame()
{
    static SubmissionFrame frame;
    return frame;
}

void LogOverLimit()
{
    static RendererLog::Site site;
    RendererLog::Counted(site, "Rendering Job count over limit. Rendering tasks skipped...");
}

enum class Recording
{
    Inline,  // each job runs at once on the calling thread as worker 0
    Jobs,    // each job starts at once on the job manager
    JobList, // the jobs go onto a job list that starts them together
    Hybrid,  // a job list, with a preparation job per draw range before each recording job
};

// Hybrid mode: one preparation job per draw range of the range's draw sets, children of the
// recording job; past the budget the recording job translates the rest directly.
void PushPrepareJobs(const CommandSetRange& range, uint32_t node, int32_t jobList, CommandListJob& parent)
{
    SubmissionFrame& frame = GetSubmissionFrame();
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    for (uint32_t e = range.first; e <= range.last; ++e)
    {
        const CommandSet* set = entries[e].set;
        CommandStream* stream = entries[e].stream;
        if (!set || !stream || set->Kind() != CommandKind::SurfaceSet)
            continue;
        for (uint32_t r = set->surface.firstRange; r < set->surface.endRange && r < stream->GetRangeCount(); ++r)
        {
            if (s_prepareJobs >= kMaxPrepareJobs)
                return;
            DrawPrepareJob& job = frame.prepareJobs[s_prepareJobs++];
            job.stream = stream;
            job.set = set;
            job.range = r;
            job.node = node;
            job.record = nullptr;
            Platform::JobManager::PushChildJobOntoList(jobList, &parent, &job, {"<Null Job Name>", 0});
        }
    }
}

// After execution: the prepared records go back to their workers' allocators and leave the
// streams' slots.
void ReleasePreparedRecords()
{
    SubmissionFrame& frame = GetSubmissionFrame();
    s_preparedRanges = 0;
    for (uint32_t i = 0; i < s_prepareJobs; ++i)
    {
        DrawPrepareJob& job = frame.prepareJobs[i];
        if (!job.record)
            continue;
        ++s_preparedRanges;
        static_cast<CommandStreamD3D12*>(job.stream)->SetPreparedRecord(job.range, job.node, nullptr);
        PreparedChunkAllocator::Get(job.allocatorWorker).Release(job.record);
        job.record = nullptr;
    }
    s_prepareJobs = 0;
}

// Recording jobs go to the job manager in small batches, one scheduler entry each: posting
// them one by one cost the main thread more than a third of a one-set job, and the first
// batch is small so the workers start early.
constexpr uint32_t kFirstPostBatch = 4;
constexpr uint32_t kPostBatch = 32;

struct JobPoster
{
    Platform::Job* pending[kPostBatch];
    uint32_t count = 0;
    uint32_t limit = kFirstPostBatch;

    void Add(Platform::Job* job, Platform::JobSet* set)
    {
        pending[count++] = job;
        if (count >= limit)
            Post(set);
    }
    void Post(Platform::JobSet* set)
    {
        if (count > 0)
            Platform::JobManager::AddJobs(pending, int32_t(count), set, {"CommandSet recording", 0});
        count = 0;
        limit = kPostBatch;
    }
};

// Fills a recording job for every node of every range that records a list.
void RecordRanges(uint32_t count, Recording recording, int32_t jobList)
{
    SubmissionFrame& frame = GetSubmissionFrame();
    JobPoster poster;
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    ID3D12RootSignature* rootSignature = Internal::GetSharedRootSignature();
    const uint32_t nodeCount = std::min(GetRendererSettings().nodeCount, kNodes);
    for (uint32_t r = 0; r < count; ++r)
    {
        CommandSetRange& range = frame.ranges[r];
        if (range.kind == kRangeKindFence)
            continue;
        for (uint32_t node = 0; node < kNodes; ++node)
        {
            range.lists[node] = nullptr;
            if (!(range.nodeMask & NodeMask(node)) || node >= std::max(nodeCount, 1u))
                continue;
            const GPUQueue& queue = GPUQueue::Get(node, GetSetQueue(*entries[range.first].set));
            if (!queue.queue)
                continue;
            // Past the preparation budget a range is still recorded, by direct translation.
            if (s_recordingJobs >= kMaxRecordingJobs)
            {
                LogOverLimit();
                continue;
            }
            CmdList* list = CmdListPool::Acquire(node, queue.type);
            if (!list)
                continue;
            CommandListJob& job = frame.jobs[s_recordingJobs++];
            job.listType = queue.type;
            job.list = list;
            job.first = range.first;
            job.last = range.last;
            job.rootSignature = rootSignature;
            range.lists[node] = list;
            if (recording == Recording::Inline)
                job.Record(0);
            else if (recording == Recording::Jobs)
                poster.Add(&job, &frame.jobSet);
            else
            {
                Platform::JobManager::PushJobOntoList(jobList, &job, &frame.jobSet, {"<Null Job Name>", 0});
                if (recording == Recording::Hybrid)
                    PushPrepareJobs(range, node, jobList, job);
            }
        }
    }
    poster.Post(&frame.jobSet);
}

void ReleaseRangeLists(uint32_t count)
{
    SubmissionFrame& frame = GetSubmissionFrame();
    for (uint32_t r = 0; r < count; ++r)
        for (CmdList*& list : frame.ranges[r].lists)
        {
            if (list)
                CmdListPool::Release(list);
            list = nullptr;
        }
}

// Tables the frame heaps could not give lost their draw ranges: one line per frame with the
// count, kept for GetRefusedDescriptorRequests too (the heap's own line, one per refusal,
// spends its budget within a few frames).
void ReportRefusedDescriptors()
{
    s_refusedDescriptorRequests = 0;
    const uint32_t nodeCount = std::min(std::max(GetRendererSettings().nodeCount, 1u), kNodes);
    for (uint32_t node = 0; node < nodeCount; ++node)
    {
        FrameDescriptorHeap& heap = CurrentFrameHeap(node);
        std::lock_guard<Platform::SpinLock> guard(heap.lock);
        s_refusedDescriptorRequests += heap.refused;
    }
    if (s_refusedDescriptorRequests == 0)
        return;
    static RendererLog::Site site;
    RendererLog::Counted(site,
                         "Frame %llu: the frame descriptor heap refused %u table requests; their draw ranges were "
                         "skipped",
                         (unsigned long long)FrameCounter(), s_refusedDescriptorRequests);
}

void Submit(void (*build)(CommandSetRange*, uint32_t, uint32_t&), Recording recording)
{
    SubmissionFrame& frame = GetSubmissionFrame();
    s_refusedDescriptorRequests = 0;
    uint32_t count = 0;
    build(frame.ranges.data(), kMaxSetRanges, count);
    if (!Internal::GetSharedRootSignature())
    {
        static RendererLog::Site site;
        if (count > 0)
            RendererLog::Counted(site, "Frame submitted before the shader package was loaded: nothing recorded");
        return;
    }
    int32_t jobList = 0;
    const bool onList = recording == Recording::JobList || recording == Recording::Hybrid;
    if (onList && (jobList = Platform::JobManager::CreateJobList()) == 0)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "No free job list: the frame is recorded by plain jobs");
        recording = Recording::Jobs;
    }
    RecordRanges(count, recording, jobList);
    const bool spawned = recording == Recording::JobList || recording == Recording::Hybrid;
    if (spawned)
        Platform::JobManager::SpawnList(jobList);
    if (recording != Recording::Inline)
        Platform::JobManager::Wait(&frame.jobSet);
    if (spawned)
        Platform::JobManager::FreeJobList(jobList);
    ReportRefusedDescriptors();
    ExecuteRanges(count, frame.ranges.data());
    ReleaseRangeLists(count);
    ReleasePreparedRecords();
    if (recording != Recording::Inline)
        Platform::JobManager::DestroyJobSet(&frame.jobSet);
}

bool QueueExists(uint32_t node, uint32_t slot)
{
    return slot < kQueueSlots && GPUQueue::Get(node, slot).queue != nullptr;
}

struct Batch
{
    CmdList* lists[kMaxSetRanges];
    uint32_t count = 0;
    uint32_t queue = kQueueSlots; // none
};

struct Dispatcher
{
    Batch batches[kNodes];
    uint64_t lastValues[kNodes][kQueueSlots] = {};

    void Flush(uint32_t node)
    {
        Batch& batch = batches[node];
        if (batch.queue < kQueueSlots && batch.count > 0)
            lastValues[node][batch.queue] =
                GPUQueue::Get(node, batch.queue).ExecuteCommandLists(batch.count, batch.lists);
        batch.count = 0;
    }
    void Append(uint32_t node, uint32_t queue, CmdList* list)
    {
        Batch& batch = batches[node];
        if (batch.queue != queue)
        {
            Flush(node);
            batch.queue = queue;
        }
        if (batch.count == kMaxSetRanges)
            Flush(node);
        batch.lists[batch.count++] = list;
    }
};

void Fence(Dispatcher& dispatcher, const CommandSet& set, uint32_t node)
{
    const uint32_t wait = set.fence.waitQueue;
    const uint32_t signal = set.fence.signalQueue;
    if (wait == signal)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Error: Cannot fence a queue on it's self!");
        return;
    }
    if (!QueueExists(node, wait))
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Error: Trying to wait on a queue that is not initialized! %d", int(wait));
        return;
    }
    if (!QueueExists(node, signal))
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Error: Trying to signal a queue that is not initialized! %d", int(signal));
        return;
    }
    dispatcher.Flush(node);
    GPUQueue::Get(node, wait).WaitOnQueue(GPUQueue::Get(node, signal), dispatcher.lastValues[node][signal]);
}

void Reconstruct(Dispatcher& dispatcher, const CommandSetRange& range, const CommandSet& set)
{
    uint64_t& value = GetSubmissionFrame().reconstructValues[set.reconstruct.sharedCopy];
    GPUQueue& gfx0 = GPUQueue::Get(0, kGfxQueue);
    GPUQueue& gfx1 = GPUQueue::Get(1, kGfxQueue);
    if (!gfx0.queue || !gfx1.queue)
        return;
    if (value != 0)
        gfx1.WaitOnQueue(gfx0, value);
    if (range.lists[1])
        dispatcher.Append(1, kGfxQueue, range.lists[1]);
    dispatcher.Flush(0);
    dispatcher.Flush(1);
    gfx0.WaitOnQueue(gfx1, dispatcher.lastValues[1][kGfxQueue]);
    if (range.lists[0])
        dispatcher.Append(0, kGfxQueue, range.lists[0]);
    dispatcher.Flush(0);
    dispatcher.Flush(1);
    value = dispatcher.lastValues[0][kGfxQueue];
}
} // namespace

RendererSettings& GetRendererSettings()
{
    static RendererSettings settings;
    return settings;
}

uint32_t GetRecordingJobCount()
{
    return s_recordingJobs;
}

uint32_t GetPreparedRangeCount()
{
    return s_preparedRanges;
}

uint32_t GetRefusedDescriptorRequests()
{
    return s_refusedDescriptorRequests;
}

void ExecuteRanges(uint32_t count, CommandSetRange* ranges)
{
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    const RendererSettings& settings = GetRendererSettings();
    // State pass: entry transitions chained in range order. Compute lists cannot leave some
    // states; the graphics list the fence's wait depends on does it for them.
    int32_t lastGraphics[kNodes] = {-1, -1};
    int32_t graphicsFor[kNodes][kQueueSlots];
    for (auto& row : graphicsFor)
        std::fill(std::begin(row), std::end(row), -1);
    for (uint32_t r = 0; r < count; ++r)
    {
        CommandSetRange& range = ranges[r];
        const CommandSet& first = *entries[range.first].set;
        if (range.kind == kRangeKindFence)
        {
            if (first.fence.signalQueue == kGfxQueue && first.fence.waitQueue < kQueueSlots)
                for (uint32_t node = 0; node < kNodes; ++node)
                    if (range.nodeMask & NodeMask(node))
                        graphicsFor[node][first.fence.waitQueue] = lastGraphics[node];
            continue;
        }
        for (uint32_t node = 0; node < kNodes; ++node)
        {
            CmdList* list = range.lists[node];
            if (!list)
                continue;
            list->ResolveStates();
            if (range.kind == kGfxQueue)
                lastGraphics[node] = int32_t(r);
            if (range.kind < 2 || range.kind > 5)
                continue;
            auto& barriers = list->preBarriers;
            for (size_t b = 0; b < barriers.size();)
            {
                const D3D12_RESOURCE_BARRIER& barrier = barriers[b];
                if (barrier.Type != D3D12_RESOURCE_BARRIER_TYPE_TRANSITION ||
                    (barrier.Transition.StateBefore & ~kComputeQueueStates) == 0)
                {
                    ++b;
                    continue;
                }
                const int32_t graphics = graphicsFor[node][range.kind];
                if (graphics >= 0 && ranges[graphics].lists[node])
                    ranges[graphics].lists[node]->postBarriers.push_back(barrier);
                else
                {
                    static RendererLog::Site site;
                    RendererLog::Counted(site, "Transition requires a graphics cmdlist, but we coudn't find one "
                                               "with a valid barrier...");
                }
                barriers.erase(barriers.begin() + ptrdiff_t(b));
            }
        }
    }

    static Dispatcher dispatcher;
    for (uint32_t node = 0; node < kNodes; ++node)
    {
        dispatcher.batches[node].count = 0;
        dispatcher.batches[node].queue = kQueueSlots;
        for (uint32_t slot = 0; slot < kQueueSlots; ++slot)
            dispatcher.lastValues[node][slot] = QueueExists(node, slot) ? GPUQueue::Get(node, slot).Signal() : 0;
    }
    for (uint32_t r = 0; r < count; ++r)
    {
        const CommandSetRange& range = ranges[r];
        const CommandSet& first = *entries[range.first].set;
        if (range.kind == kRangeKindFence)
        {
            if (!settings.asyncCompute)
                continue;
            for (uint32_t node = 0; node < kNodes; ++node)
                if (range.nodeMask & NodeMask(node))
                    Fence(dispatcher, first, node);
            continue;
        }
        if (range.kind == kRangeKindReconstruct)
        {
            if (settings.multiGpu && settings.nodeCount > 1)
                Reconstruct(dispatcher, range, first);
            continue;
        }
        const uint32_t queue = GetSetQueue(first);
        for (uint32_t node = 0; node < kNodes; ++node)
            if (range.lists[node])
                dispatcher.Append(node, queue, range.lists[node]);
    }
    dispatcher.Flush(0);
    dispatcher.Flush(1);
}

namespace Internal
{
void ResetRecordingJobCount()
{
    s_recordingJobs = 0;
}
} // namespace Internal

void Renderer::SubmitFrame()
{
    Internal::CollectSubmittedFrame();
    DropEmptyDrawSets();
    Internal::LockTablesForFrame();
    FlushUploadLists();
    Internal::StoreVideoMemoryInfo();
    switch (GetRendererSettings().threadMode)
    {
    case kThreadModeNoCommandLists:
        Submit(BuildSerialRanges, Recording::Inline);
        break;
    case kThreadModeCommandLists:
        Submit(BuildSingleSetRanges, Recording::Jobs);
        break;
    case kThreadModeSplit:
        Submit(BuildSplitRanges, Recording::Jobs);
        break;
    case kThreadModeDefault:
    case kThreadModeAggregate:
        Submit(BuildAggregateRanges, Recording::Jobs);
        break;
    case kThreadModeHybrid:
        Submit(BuildAggregateRanges, Recording::Hybrid);
        break;
    default:
        break;
    }
    Internal::DrainDeviceMessages();
    Internal::UnlockTablesForFrame();
}
} // namespace Graphics
