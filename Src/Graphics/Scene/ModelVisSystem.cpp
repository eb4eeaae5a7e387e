/*
 * Runs the model set's life cycle, applies its queued vis messages and records its passes.
 * UpdateVises gives each queue that holds messages to a job; the job makes itself current on its
 * thread, and the apply functions find it there. After the wait, the calling thread adds up the
 * counts and frees the destroyed vises. Initialize makes both stream and queues, while Load makes
 * queues if there are none, so passes are refused until Initialize has run.
 */
#include "Graphics/Scene/ModelVisSystem.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Scene/VisManager/VisMessageApplier.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/StandInTrace.h"

#include <algorithm>

namespace Graphics
{
namespace
{
// The passes' pipeline template until the scene support's shaders exist.
constexpr uint16_t kScenePassPipeline = 0;
// Room for a frame's passes of the set and its effects.
constexpr CommandStreamDesc kPassStreamDesc = {0, 0, 0, 0, 16, 0, 0, 0, 0};

uint32_t ModelVisQueueCount()
{
    // At least one queue, even when the job manager reports no threads.
    return static_cast<uint32_t>(std::max<int32_t>(1, Platform::JobManager::GetThreadCount()));
}

// Word 18 of the job manager's descriptors, in the high half as the update's other jobs.
constexpr Platform::JobDescriptor kQueueJob = {"Model Vis Update", uint64_t{18} << 32};

thread_local ModelVisQueueJob* t_pApplyingJob = nullptr;
} // namespace

ModelVisSystem::VisEntry* ModelVisSystem::FindEntry(ModelVisQueueJob* job, const void* vis)
{
    // A miss is remembered too, so a run of messages to an unknown vis searches the map once. The
    // null test matters because a fresh job's lastTarget is null as well.
    if (job && job->lastTarget == vis && vis)
        return static_cast<VisEntry*>(job->lastEntry);
    const auto found = m_Entries.find(vis);
    VisEntry* entry = found == m_Entries.end() ? nullptr : &found->second;
    if (job)
    {
        job->lastTarget = vis;
        job->lastEntry = entry;
    }
    return entry;
}

VisTargetState ModelVisSystem::TargetStateOf(void* context, const void* target)
{
    auto* job = static_cast<ModelVisQueueJob*>(context);
    const VisEntry* entry = job->system->FindEntry(job, target);
    if (!entry)
        return VisTargetState::Gone;
    return entry->destroyed.load(std::memory_order_relaxed) ? VisTargetState::Deleting : VisTargetState::Live;
}

ModelVisQueueJob* ModelVisQueueJob::Current()
{
    return t_pApplyingJob;
}

void ModelVisQueueJob::Execute(int32_t worker)
{
    // Put back at the end, so a job executed inside another on the same thread leaves the outer
    // one current.
    ModelVisQueueJob* outer = t_pApplyingJob;
    t_pApplyingJob = this;
    // The entry remembered from the last update may have been erased since, and its address may
    // belong to a new vis.
    lastTarget = nullptr;
    lastEntry = nullptr;
    applied = ApplyVisMessages(system->m_Queues.Slot(slot), static_cast<uint32_t>(worker),
                               &ModelVisSystem::TargetStateOf, this)
                  .applied;
    t_pApplyingJob = outer;
}

ModelVisSystem::QueueJobs::~QueueJobs()
{
    Platform::JobManager::DestroyJobSet(&set);
}

void ModelVisSystem::UpdateVises()
{
    ++m_uVisUpdates;
    const uint32_t count = m_Queues.GetCount();
    std::vector<ModelVisQueueJob>& jobs = m_QueueJobs.jobs;
    // Sized before the loop below takes pointers into the vector; a later resize could move the
    // jobs.
    if (jobs.size() != count)
        jobs.resize(count);
    m_QueueJobs.queued.clear();
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        ModelVisQueueJob& job = jobs[slot];
        job.system = this;
        job.slot = slot;
        // The sum after the wait covers jobs that were not queued as well, which would otherwise
        // count their last result again.
        job.applied = 0;
        // A queue without messages gets no job.
        if (!m_Queues.Slot(slot).IsEmpty())
            m_QueueJobs.queued.push_back(&job);
    }
    if (!m_QueueJobs.queued.empty())
    {
        Platform::JobManager::AddJobs(m_QueueJobs.queued.data(), static_cast<int32_t>(m_QueueJobs.queued.size()),
                                      &m_QueueJobs.set, kQueueJob);
        Platform::JobManager::Wait(&m_QueueJobs.set);
    }
    for (const ModelVisQueueJob& job : jobs)
        m_uAppliedMessages += job.applied;
    FreeDestroyedVises();
}

bool RecordScenePass(CommandStream& stream, const char* name, const ScenePassTargets& targets, uint16_t constants)
{
    const float* rect = targets.rect;
    // Turns corners into origin and extent, then adds the depth range 0 to 1: a rect of 100, 50,
    // 740, 410 becomes 100, 50, 640, 360.
    const float viewport[6] = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], 0.0f, 1.0f};
    // Without a colour target the set is opened with a colour count of 0.
    const uint8_t colourCount = targets.colour != 0 ? 1 : 0;
    if (stream.BeginCommandSet(kScenePassPipeline, colourCount, &targets.colour, targets.depth, viewport, 0, name,
                               0) == kNoRecord)
        return false;
    if (constants != 0)
        stream.SetResource(0, constants);
    const uint32_t set = stream.EndCommandSet();
    if (set == kNoRecord)
        return false;
    stream.Submit(set);
    return true;
}

void ModelVisSystem::Initialize(VisualEffectContext* effects, const ModelVisConfig& config)
{
    // Lets a second Initialize start clean: the earlier stream, queues and vis records are
    // released first.
    Shutdown();
    m_pEffects = effects;
    m_Config = config;
    m_pStream = CommandStream::Create(kPassStreamDesc, 0);
    m_Queues.Init(ModelVisQueueCount());
    m_bInitialized = true;
}

void ModelVisSystem::Shutdown()
{
    m_Instances.clear();
    // Goes before FreeOwnedVises, since queued messages point at the records it frees.
    m_Queues.Release();
    FreeOwnedVises();
    if (m_pStream)
        CommandStream::Destroy(m_pStream);
    m_pStream = nullptr;
    m_pEffects = nullptr;
    m_bInitialized = false;
}

void ModelVisSystem::Reset(uint32_t)
{
    m_Instances.clear();
}

void ModelVisSystem::Render(uint32_t, double time)
{
    m_dRenderTime = time;
    // Empties the stream, so a frame's passes have to be recorded after this call.
    if (m_pStream)
        m_pStream->Reset();
}

bool ModelVisSystem::RenderShadow(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models Shadow", targets, constants);
}

bool ModelVisSystem::RenderOSM(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models OSM", targets, constants);
}

bool ModelVisSystem::RenderVisual(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models Visual", targets, constants);
}

bool ModelVisSystem::RenderBlend(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models Blend", targets, constants);
}
} // namespace Graphics

namespace Graphics
{
void ModelVisSystem::Load(const char* traceName, VisualEffectSystem* effects)
{
    (void)effects;
    // Keeps the pointer and not a copy, so the string must live until Unload.
    m_szTraceName = traceName;
    if (m_Queues.GetCount() == 0)
        m_Queues.Init(ModelVisQueueCount());
    Platform::StandInTrace::Record(m_szTraceName, "Load");
}

void ModelVisSystem::Release(uint32_t worker)
{
    m_Instances.clear();
    // Messages still queued name the records about to be freed.
    for (uint32_t slot = 0; slot < m_Queues.GetCount(); ++slot)
        m_Queues.Slot(slot).Reset();
    // Unlike Shutdown, this keeps the stream, the queues and the trace name for further use.
    FreeOwnedVises();
    if (m_szTraceName)
        Platform::StandInTrace::Record(m_szTraceName, "Release");
    (void)worker;
}

void ModelVisSystem::Unload()
{
    if (m_szTraceName)
        Platform::StandInTrace::Record(m_szTraceName, "Unload");
    m_szTraceName = nullptr;
}

void ModelVisSystem::ApplyQueuedMessages()
{
    UpdateVises();
    if (m_szTraceName)
        Platform::StandInTrace::Record(m_szTraceName, "ApplyQueuedMessages");
}
} // namespace Graphics
