// The frame: the kit's simulation spread over the job manager's workers, then the submission of
// every visible emitter for every view (light and mesh emitters to the owner's drawers, sprite
// emitters as vertices written by batch jobs into the render buffer), then the statistics.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Particle/Particle_SDK/ParticleLanes.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/ProfileScope.h"
#include "Platform/TempHeap.h"
#include "Platform/Time.h"

namespace Particle
{
namespace
{
// Must stay equal to the array length in SplitSimulationRanges' signature, since an array of
// another size would not bind to that reference parameter.
constexpr uint32_t kMaxSimulationJobs = 16;
constexpr uint32_t kMinParticlesPerJob = 128;
// An allowance rather than a limit: an emitter that needs more jobs than this makes the list hit
// its capacity sooner, which costs an extra wait in HandOverBatchJobs and loses nothing.
constexpr uint32_t kJobsPerEmitter = 12;
// The batch-job array is bounded whatever the draw list holds; a full array is waited for.
constexpr size_t kMaxBatchJobs = 4096;
constexpr size_t kJobsPerStart = 8;

// Each run of the simulation takes one range, its thread's own lane first.
struct SimulationRanges
{
    // Filled in completely before the first job is added. After that the runs change nothing here
    // except the claims.
    ParticleKit::System* system = nullptr;
    ParticleRange ranges[kMaxSimulationJobs];
    LaneClaims claims;
    // Takes at most one range per call, so covering them all needs as many calls as there are
    // ranges. A claim at or past the count does nothing.
    void RunOne()
    {
        const uint32_t lane = claims.Claim();
        if (lane < claims.count)
            ParticleKit::ProcessParticleRange(system, ranges[lane].start, ranges[lane].count);
    }
};

struct SimulationJob final : Platform::Job
{
    // Points at an object on Simulate's stack, which stays valid because Simulate waits for the
    // jobs before it returns.
    SimulationRanges* ranges = nullptr;
    void Execute(int32_t) override { ranges->RunOne(); }
};

// The runs the jobs gather themselves, cut into lanes of about equal vertex counts in scratch
// order: a lane's thread writes the same stretch of the scratch every frame (and copies it).
// A thread done with its lane helps with the others, run by run.
struct BatchLanes
{
    ParticleBatchJob* const* runs = nullptr;
    // Exclusive ends into runs: lane k starts where lane k - 1 ends, and lane 0 starts at 0. Two
    // equal neighbouring ends mean an empty lane.
    uint32_t laneEnd[kMaxLanes] = {};
    // Index of the next run nobody has taken in each lane. It can move past the lane's end,
    // because a thread finds out that a lane is finished by taking an index too many.
    std::atomic<uint32_t> next[kMaxLanes];
    LaneClaims claims;

    // The atomic add hands each index to one thread, so no run executes twice even when several
    // threads drain the same lane. Relaxed order is enough for that, as the counter only has to
    // give out distinct numbers and publishes no other data.
    void Drain(uint32_t lane, int32_t workerIndex)
    {
        const uint32_t end = laneEnd[lane];
        for (uint32_t i = next[lane].fetch_add(1, std::memory_order_relaxed); i < end;
             i = next[lane].fetch_add(1, std::memory_order_relaxed))
            runs[i]->Execute(workerIndex);
    }
    // Visits the lanes in a circle from the thread's own: with 4 lanes and own lane 2 the order is
    // 2, 3, 0, 1. A thread that got no lane starts at 0. Lanes whose thread comes late, or not at
    // all, are thus still drained by the others.
    void Run(int32_t workerIndex)
    {
        const uint32_t own = claims.Claim();
        const uint32_t lanes = claims.count;
        const uint32_t first = own < lanes ? own : 0;
        for (uint32_t k = 0; k < lanes; ++k)
            Drain((first + k) % lanes, workerIndex);
    }
};

struct BatchLaneJob final : Platform::Job
{
    BatchLanes* lanes = nullptr;
    void Execute(int32_t workerIndex) override { lanes->Run(workerIndex); }
};

// What one particle adds to the render buffer. The split into runs sums these amounts, and they
// must match what the jobs write, because each job's vertex range is reserved from them.
struct Cost
{
    uint32_t vertices, indices, triangles;
};
// Strips: a particle that starts a strip writes its first pair and nothing to draw yet.
Cost CostOf(uint32_t drawType, bool firstOfStrip)
{
    if (drawType == 3)
        return {3, 3, 1};
    // A strip of 5 particles costs 2 + 4 * 4 = 18 vertices, 24 indices and 8 triangles.
    if (drawType == 2 && firstOfStrip)
        return {2, 0, 0};
    return {4, 6, 2};
}

double ThresholdSeconds(uint32_t threshold)
{
    // The threshold counts thousandths of a second. Converting before the division keeps the
    // fraction: 5 gives 0.005, where integer division would give 0.
    return double(threshold) / 1000.0;
}

void Wait(Platform::JobSet& set, const char* name, uint32_t threshold)
{
    // One counter for all waits made through this function, whatever name they pass.
    static std::atomic<uint64_t> lines{0};
    Platform::ProfileScope scope(name, ThresholdSeconds(threshold), &lines);
    Platform::JobManager::Wait(&set);
}

// Stands in when the owner has set no visibility callback, so Submit can call through the pointer
// without testing it for each view.
uint8_t AlwaysVisible(void*, uint32_t, uint32_t, const ParticleVisibilityQuery&)
{
    return 1;
}
} // namespace

void ParticleBatchJob::Execute(int32_t workerIndex)
{
    // Otherwise Submit has already filled the entries on its own thread, and several jobs may read
    // them at once, one for each view, so they must not be written here.
    if (gatherInJob)
    {
        // The run is this job's alone: no other thread reads these entries before it ends.
        auto* own = const_cast<GatheredParticle*>(particles);
        // The list position of this run's first particle, which is not the emitter's first when a
        // full scratch has cut the emitter into several runs.
        const ParticleKit::Particle* particle = gather.first;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (particle == nullptr)
            {
                // A list shorter than its count: the rest draws nothing, never stale entries.
                std::memset(static_cast<void*>(own + i), 0, size_t(count - i) * sizeof(GatheredParticle));
                break;
            }
            GatherParticle(gather.source, *particle, own[i]);
            particle = ParticleKit::NextParticle(gather.emitter, particle);
        }
    }
    // The vertex range was reserved by SpawnBatchJob, so jobs running together write separate
    // parts of the scratch. The generator is picked by worker index for the same reason: the jobs
    // do not share one object between workers.
    WriteRun(context, particles, count, buffer->Scratch(), firstVertex, firstVertex + vertexCount,
             buffer->Generator(workerIndex));
}

uint32_t SplitSimulationRanges(uint32_t highWater, uint32_t jobCount, ParticleRange (&ranges)[16])
{
    // A job count of 0 still gives one range, and no count can exceed the array.
    uint32_t f = std::clamp(jobCount, 1u, kMaxSimulationJobs);
    // Fewer ranges are used until each holds at least the minimum. With a high water of 300 and 8
    // jobs, f falls to 2 (300 / 3 = 100 is too small, 300 / 2 = 150 is enough). Below 256 a single
    // range is left.
    while (f > 1 && highWater / f < kMinParticlesPerJob)
        --f;
    const uint32_t g = highWater / f;
    // Range 0 also takes the remainder, so the ranges cover everything without a gap. For 1000
    // slots in 6 ranges g is 166 and own is 1000 - 830 = 170; the last range starts at 170 + 4 *
    // 166 = 834 and ends at 1000.
    const uint32_t own = highWater - g * (f - 1);
    ranges[0] = {0, own};
    for (uint32_t i = 1; i < f; ++i)
        ranges[i] = {own + g * (i - 1), g};
    return f;
}

void ParticleSystem::Simulate(uint32_t highWater)
{
    // The ranges and jobs live on this stack frame, so the wait at the end is what keeps the
    // workers' pointers valid.
    SimulationRanges work;
    work.system = m_kitSystem;
    m_lastRangeCount = SplitSimulationRanges(highWater, m_jobCount, work.ranges);
    // Must come before AddJobs, as a worker may claim a range at once.
    work.claims.Reset(m_lastRangeCount);
    SimulationJob jobs[kMaxSimulationJobs];
    Platform::Job* added[kMaxSimulationJobs];
    // One job fewer than there are ranges: the calling thread makes the remaining run itself.
    // Which range each run gets is decided by its claim, not by the job's index.
    for (uint32_t i = 1; i < m_lastRangeCount; ++i)
    {
        jobs[i].ranges = &work;
        added[i - 1] = &jobs[i];
    }
    if (m_lastRangeCount > 1)
        Platform::JobManager::AddJobs(added, int32_t(m_lastRangeCount - 1), &m_jobSet,
                                      {"Particle Simulation", m_profilerThreshold});
    work.RunOne();
    if (m_lastRangeCount > 1)
        Wait(m_jobSet, "Particle Simulation Wait", m_profilerThreshold);
}

void ParticleSystem::Update(float seconds)
{
    // NaN, infinite and negative steps count as 0, so one bad frame time cannot spoil the running
    // total or reach the kit.
    const float t = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    m_totalTime += t;
    // Stays 0 in a frame that simulates nothing.
    m_lastRangeCount = 0;
    double pre = 0.0, process = 0.0, post = 0.0;
    uint32_t kitCount = 0, refused = 0;
    if (m_kitSystem == nullptr || m_liveEmitters == 0)
    {
        // Nothing is live: last frame's batches must not be drawn again.
        m_renderBuffer.ResetFrameCounters();
        m_renderBuffer.BeginFrame();
        m_renderBuffer.EndFrame();
    }
    else
    {
        const double start = Platform::GetSeconds();
        ParticleKit::PreProcess(m_kitSystem, t);
        refused = ParticleKit::RefusedParticleCount(m_kitSystem);
        const double preEnd = Platform::GetSeconds();
        m_renderBuffer.BeginFrame();
        const uint32_t live = ParticleKit::LiveParticleCount(m_kitSystem);
        // The ranges span the high-water mark and not the live count, so live particles beyond the
        // first live-count slots are processed as well.
        const uint32_t highWater = ParticleKit::ParticleHighWater(m_kitSystem);
        if (live > 0 && highWater > 0)
            Simulate(highWater);
        const double processEnd = Platform::GetSeconds();
        ParticleKit::PostProcess(m_kitSystem, t);
        // Runs after PostProcess, when no simulation job is left, so the emitter lists it walks
        // are final for this frame. The post-process time therefore includes submission and the
        // end of the render buffer's frame.
        Submit();
        m_renderBuffer.EndFrame();
        const double postEnd = Platform::GetSeconds();
        pre = preEnd - start;
        process = processEnd - preEnd;
        post = postEnd - processEnd;
        // Read after PostProcess, so this is the number of particles that remain at the end of the
        // frame.
        kitCount = ParticleKit::LiveParticleCount(m_kitSystem);
    }
    const ParticleFrameCounters& counters = m_renderBuffer.Counters();
    m_statistics.liveEffects = m_liveEffects;
    m_statistics.liveEmitters = m_liveEmitters;
    m_statistics.kitParticles = kitCount;
    m_statistics.submittedParticles = counters.particles;
    m_statistics.submittedTriangles = counters.triangles;
    // Drawing happens later: Render fills in both values, and until then they must not show the
    // previous frame's.
    m_statistics.drawCount = 0;
    m_statistics.drawnTriangles = 0;
    m_statistics.preProcessMs = pre * 1000.0;
    m_statistics.processMs = process * 1000.0;
    m_statistics.postProcessMs = post * 1000.0;
    m_statistics.refusedParticles = refused;
    // Comes last, since Submit looks up effect records by the index stored in each emitter's
    // record.
    CompactRecords();
}

// Takes the frame's array from the temp heap, or from a member buffer when the heap has no room or
// the size does not fit its 32-bit request. The entries are not initialised.
GatheredParticle* ParticleSystem::ReserveGathered(uint32_t count)
{
    m_gatheredCount = 0;
    m_gatheredCapacity = count;
    m_gatheredFromTempHeap = false;
    const size_t bytes = size_t(count) * sizeof(GatheredParticle);
    m_gathered = count != 0 && bytes <= 0xFFFFFFF0u
                     ? static_cast<GatheredParticle*>(Platform::GetTempHeap().Allocate(uint32_t(bytes)))
                     : nullptr;
    if (m_gathered != nullptr)
        m_gatheredFromTempHeap = true;
    else
    {
        // The fallback buffer only grows here, so later frames can reuse it. For a count of 0
        // nothing is allocated, and the capacity of 0 keeps Submit from writing through the
        // pointer.
        if (m_gatherBuffer.size() < bytes)
            m_gatherBuffer.resize(bytes);
        m_gathered = reinterpret_cast<GatheredParticle*>(m_gatherBuffer.data());
    }
    return m_gathered;
}

// Call only when no batch job is running, because jobs read this array and some also write it. The
// flag tells heap memory from the member buffer, which must not go to the heap's Free.
void ParticleSystem::FreeGathered()
{
    if (m_gatheredFromTempHeap)
        Platform::GetTempHeap().Free(m_gathered);
    m_gathered = nullptr;
    m_gatheredFromTempHeap = false;
    m_gatheredCount = m_gatheredCapacity = 0;
}

void ParticleSystem::Submit()
{
    ParticleKit::Emitter* const* emitters = nullptr;
    const uint32_t drawCount = ParticleKit::GetDrawList(m_kitSystem, &emitters);
    ReserveGathered(ParticleKit::LiveParticleCount(m_kitSystem));
    m_spritesBegun = false;
    m_submissionStopped = false;
    m_previousDrawType = 0xFFFFFFFFu;
    m_batchJobs.clear();
    m_lanedFrom = 0;
    // 10 emitters give 120 jobs; from 342 emitters on (342 * 12 = 4104) the cap of 4096 applies.
    m_batchJobCapacity = std::min<size_t>(size_t(drawCount) * kJobsPerEmitter, kMaxBatchJobs);
    const VisibilityQuery visibility = m_visibility != nullptr ? m_visibility : AlwaysVisible;

    for (uint32_t i = 0; i < drawCount && !m_submissionStopped; ++i)
    {
        ParticleKit::Emitter* emitter = emitters[i];
        const ParticleKit::EmitterDefinition* definition = ParticleKit::DefinitionOf(emitter);
        const uint32_t drawType = DrawTypeOf(definition);
        const uint32_t particles = ParticleKit::EmitterParticleCount(emitter);
        if (!m_renderBuffer.IsFrameOpen() || (ParticleKit::EmitterFlags(emitter) & ParticleKit::kFlagDrawn) == 0)
            continue;
        // A strip needs two particles to span a triangle, the other types need one. Draw type 4
        // passes even when empty.
        if (drawType != 4 && particles < (drawType == 2 ? 2u : 1u))
            continue;
        // The emitter's user pointer leads to its record, and the record to its effect. Both must
        // belong to this system and the effect's entry must be in use, or the emitter is skipped.
        // A negative render slot also skips it, before the slot is converted to unsigned.
        const auto* record = static_cast<const ParticleEmitterRecord*>(ParticleKit::GetEmitterUser(emitter));
        if (record == nullptr || record->owner != this || !m_effectRecords.InUse(record->effectIndex))
            continue;
        const ParticleEffectRecord& effect = m_effectRecords[uint32_t(record->effectIndex)];
        if (effect.owner != this || effect.renderSlot < 0)
            continue;
        ParticleVisibilityQuery query;
        ParticleKit::GetEmitterPosition(emitter, query.position);
        query.visibilityKey = effect.visibilityKey;
        query.drawKind = record->drawKind;
        uint32_t visibleViews = 0;
        // Bit k stands for view k, so views 0 and 2 give 5. A mask with a single bit becomes 0
        // when ANDed with itself minus one (4 & 3), while 5 & 4 leaves 4; the deferred test below
        // uses this to find emitters seen by one view.
        for (uint32_t view = 0; view < kViewsPerSlot; ++view)
            if (visibility(m_owner, uint32_t(effect.renderSlot), view, query) != 0)
                visibleViews |= 1u << view;
        if (visibleViews == 0)
            continue;

        // Gather into the frame's array: earlier emitters' runs may still be read by jobs.
        const uint32_t first = m_gatheredCount;
        // Runs point into this array, which is never reallocated during the frame, so their
        // pointers hold while more emitters are added.
        GatheredParticle* gathered = m_gathered + first;
        uint32_t count = 0;
        const GatherSource source = GatherSourceOf(definition, drawType);
        // Quads and triangles seen by one view with one texture at most: each gathered entry
        // is read by one batch job only, and the split into runs needs just the texture, so the
        // jobs gather their own runs.
        const bool deferred = !IsLightEmitter(definition) && !IsMeshEmitter(definition) &&
                              (drawType == 1 || drawType == 3) && (visibleViews & (visibleViews - 1)) == 0 &&
                              source.textureCount <= 1;
        JobGather gather;
        if (deferred)
        {
            // The jobs walk the list: this thread reads no particle, only the emitter's count.
            count = std::min(particles, m_gatheredCapacity - first);
            // Only the start of the list is recorded. The reserved entries hold nothing valid
            // until the job has run.
            gather = {source, emitter, ParticleKit::FirstParticle(emitter), SingleTexture(source)};
        }
        else
            for (const ParticleKit::Particle* p = ParticleKit::FirstParticle(emitter);
                 p != nullptr && first + count < m_gatheredCapacity; p = ParticleKit::NextParticle(emitter, p))
                GatherParticle(source, *p, gathered[count++]);
        // Counted for deferred emitters too, although their entries are still unwritten: the next
        // emitter must not receive the same ones.
        m_gatheredCount += count;

        if (IsLightEmitter(definition))
        {
            if (m_drawLightParticles != 0)
                SubmitToDrawers(emitter, effect, visibleViews, gathered, count, first, true);
        }
        else if (IsMeshEmitter(definition))
            SubmitToDrawers(emitter, effect, visibleViews, gathered, count, first, false);
        else if (drawType != 4)
        {
            // Draw type 4 writes no vertices: it gets no batch, rather than drawing
            // whatever the scratch held.
            if (!m_spritesBegun)
            {
                // The first sprite emitter begins the batch, so a frame with only lights and
                // meshes does not begin one here.
                m_spritesBegun = true;
                // Pending jobs are kept as pointers into this vector. Reserving the full capacity,
                // which SpawnBatchJob never exceeds, keeps emplace_back from moving them.
                m_batchJobs.reserve(m_batchJobCapacity);
                if (!m_renderBuffer.BeginBatch())
                {
                    m_submissionStopped = true;
                    break;
                }
            }
            if (m_renderBuffer.Scratch() == nullptr ||
                !SubmitSprites(emitter, effect, visibleViews, gathered, count, deferred ? &gather : nullptr))
                m_submissionStopped = true;
        }
    }
    // Ordinary jobs start first, so the workers have them while this thread prepares the lanes.
    // These steps also run after a stopped submission, because jobs spawned before the stop still
    // have to finish and be drawn.
    StartPendingBatchJobs();
    RunLanedBatchJobs();
    if (!m_batchJobs.empty())
        Wait(m_jobSet, "Final Particle Submission Wait", m_profilerThreshold);
    // The jobs are done by now, so this mainly turns them into draws; its own start and lane steps
    // find nothing left.
    HandOverBatchJobs();
    m_batchJobs = {};
    FreeGathered();
}

void ParticleSystem::SubmitToDrawers(ParticleKit::Emitter* emitter, const ParticleEffectRecord& effect,
                                     uint32_t visibleViews, const GatheredParticle* particles, uint32_t count,
                                     uint32_t firstGathered, bool light)
{
    // Without a drawer for its kind the emitter is skipped, which is not a failure.
    if (light ? m_lightDrawer == nullptr : m_meshDrawer == nullptr)
        return;
    ParticleDrawContext context;
    PrepareDrawContext(context, emitter, m_fixedAxes);
    context.key.renderSlot = uint32_t(effect.renderSlot);
    context.passThrough = effect.passThrough;
    context.owner = this;
    for (uint32_t view = 0; view < kViewsPerSlot; ++view)
    {
        if ((visibleViews & (1u << view)) == 0)
            continue;
        // The context is prepared once per emitter, and only the view's part is replaced here.
        // Drawers are called on this thread, view by view and in gathered order.
        SetDrawContextView(context, view, m_renderBuffer.ViewMatrix(context.key.renderSlot, view),
                           m_renderBuffer.CameraPosition(context.key.renderSlot, view));
        for (uint32_t i = 0; i < count; ++i)
        {
            if (light)
            {
                LightParticleRecord record;
                FillLightRecord(context, particles[i], record);
                m_lightDrawer(effect.ownerData, context.key.renderSlot, view, record);
                continue;
            }
            // Reset for each particle, because the facing callback gets the context to change and
            // one particle's basis must not carry over to the next.
            context.basis = context.viewBasis;
            if (context.facing != nullptr)
                context.facing(particles[i], context);
            MeshParticleRecord record;
            // The index passed on is the position in the whole frame's array: it differs between
            // emitters and is the same for one particle in each view.
            FillMeshRecord(context, particles[i], firstGathered + i, record);
            m_meshDrawer(effect.ownerData, context.key.renderSlot, view, record);
        }
    }
}

// Returns false when the scratch is missing or a new batch cannot begin, and Submit then stops for
// the frame. Jobs spawned up to that point stay in the list and are still drawn.
bool ParticleSystem::SubmitSprites(ParticleKit::Emitter* emitter, const ParticleEffectRecord& effect,
                                   uint32_t visibleViews, const GatheredParticle* particles, uint32_t count,
                                   const JobGather* gatherInJob)
{
    ParticleDrawContext context;
    PrepareDrawContext(context, emitter, m_fixedAxes);
    const uint32_t slot = uint32_t(effect.renderSlot);
    context.key.renderSlot = slot;
    context.passThrough = effect.passThrough;
    context.owner = this;
    const uint32_t drawType = context.drawType;
    const auto* bytes = reinterpret_cast<const uint8_t*>(context.definition);
    // Read at fixed byte offsets in the definition, so a change to its layout must be matched
    // here.
    const uint8_t stateByte = bytes[268], pipelineByte = bytes[269];

    for (uint32_t view = 0; view < kViewsPerSlot; ++view)
    {
        if ((visibleViews & (1u << view)) == 0)
            continue;
        if (m_renderBuffer.Scratch() == nullptr)
            return false;
        context.key.stateValue = m_viewStateQuery(slot, view, stateByte);
        context.key.pipeline = m_viewPipelineQuery(slot, view, pipelineByte);
        // Quads read the shared quad index pattern: they must start at a vertex that is a
        // multiple of 4, with 6 indices per 4 vertices before it (after a strip this is its
        // 2 vertices and 6 indices; after triangles the padding of their odd counts).
        if (drawType != 3)
        {
            // After a strip of 18 vertices and 24 indices, aligned is 20 and the pattern needs 30
            // indices: advance by 2 and 6. After 3 triangles (9 and 9) it is 12 and 18: advance by
            // 3 and 9.
            const uint32_t vertices = m_renderBuffer.VertexCount();
            const uint32_t aligned = (vertices + 3) / 4 * 4;
            const uint32_t indices = aligned / 4 * 6;
            // Not even one quad would fit after the alignment. The current jobs must finish first,
            // since their vertex positions belong to the present batch.
            if (aligned > kMaxScratchVertices - 4)
            {
                HandOverBatchJobs();
                if (!m_renderBuffer.BeginBatch())
                    return false;
            }
            else
                m_renderBuffer.Advance(aligned - vertices, indices > m_renderBuffer.IndexCount()
                                                               ? indices - m_renderBuffer.IndexCount()
                                                               : 0);
        }
        SetDrawContextView(context, view, m_renderBuffer.ViewMatrix(slot, view),
                           m_renderBuffer.CameraPosition(slot, view));
        if (gatherInJob != nullptr)
        {
            // Such runs are seen by this one view only.
            if (!SubmitGatheredInJobs(context, effect.ownerData, particles, count, *gatherInJob))
                return false;
            m_renderBuffer.AddParticles(count);
            continue;
        }

        // A run is a stretch of consecutive particles with one texture, and becomes one job and
        // one draw. Quads with textures A, A, B give a run of 2 particles and 8 vertices, then one
        // of 1 particle and 4 vertices.
        uint32_t runStart = 0, runCount = 0, runVertices = 0, runIndices = 0, runTriangles = 0;
        bool firstOfStrip = true;
        uint64_t texture = count != 0 ? particles[0].texture : 0;
        // Spawning advances the buffer's counters by the run's totals, so these must return to 0
        // or the next fullness test would count the vertices twice.
        auto closeRun = [&]() {
            if (runCount != 0)
                SpawnBatchJob(context, particles + runStart, runCount, runVertices, runIndices, runTriangles,
                              particles[runStart].texture, effect.ownerData, nullptr);
            runStart += runCount;
            runCount = runVertices = runIndices = runTriangles = 0;
        };
        for (uint32_t i = 0; i < count; ++i)
        {
            Cost cost = CostOf(drawType, firstOfStrip);
            // The buffer does not know the open run yet, so its vertices are added by hand.
            const bool full = m_renderBuffer.VertexCount() + runVertices + cost.vertices > kMaxScratchVertices;
            if (runCount != 0 && (full || particles[i].texture != texture))
            {
                closeRun();
                if (full)
                {
                    // The vertex limit: every pending job is done, then a fresh batch.
                    HandOverBatchJobs();
                    if (!m_renderBuffer.BeginBatch())
                        return false;
                    // A strip cannot continue from vertices of the previous batch. It starts again
                    // with a pair, and the cost worked out above for this particle no longer
                    // applies.
                    firstOfStrip = true;
                    cost = CostOf(drawType, true);
                }
                else if (m_batchJobs.size() >= m_batchJobCapacity)
                    HandOverBatchJobs();
            }
            else if (runCount == 0 && full)
            {
                // No run is open but the scratch is full, for instance right after a texture
                // change closed a run, so there is nothing to close before the new batch.
                HandOverBatchJobs();
                if (!m_renderBuffer.BeginBatch())
                    return false;
                firstOfStrip = true;
                cost = CostOf(drawType, true);
            }
            runStart = runCount == 0 ? i : runStart;
            texture = particles[i].texture;
            ++runCount;
            runVertices += cost.vertices;
            runIndices += cost.indices;
            runTriangles += cost.triangles;
            // Stays false across a texture change: the new run continues the same strip at full
            // cost. Only a new view or a new batch starts a strip.
            firstOfStrip = false;
        }
        closeRun();
        // Starts the last few jobs that did not fill a group, so workers can write this view while
        // the next one is being split.
        StartPendingBatchJobs();
        if (m_batchJobs.size() >= m_batchJobCapacity)
            HandOverBatchJobs();
        m_renderBuffer.AddParticles(count);
    }
    return true;
}

// One texture and the same cost for every particle: runs end only where the scratch is full,
// the same runs the particle-by-particle split makes.
bool ParticleSystem::SubmitGatheredInJobs(const ParticleDrawContext& context, void* ownerData,
                                          const GatheredParticle* particles, uint32_t count, JobGather gather)
{
    // Strips never come this way, so no particle has the cheaper first-of-strip cost.
    const Cost cost = CostOf(context.drawType, false);
    uint32_t done = 0;
    while (done < count)
    {
        // Whole particles only: 10 free vertices hold 2 quads or 3 triangles.
        const uint32_t room = (kMaxScratchVertices - m_renderBuffer.VertexCount()) / cost.vertices;
        if (room == 0)
        {
            // The vertex limit: every pending job is done, then a fresh batch.
            HandOverBatchJobs();
            if (!m_renderBuffer.BeginBatch())
                return false;
            continue;
        }
        const uint32_t take = std::min(count - done, room);
        // The job gets its own copy of the gather state, so moving gather.first on afterwards does
        // not affect it. If the list ends early, later runs get a null start and their jobs zero
        // their entries.
        SpawnBatchJob(context, particles + done, take, take * cost.vertices, take * cost.indices, take * cost.triangles,
                      gather.texture, ownerData, &gather);
        done += take;
        // Rare (a run cut by a full scratch): this thread finds where the next run starts.
        for (uint32_t i = 0; done < count && i < take && gather.first != nullptr; ++i)
            gather.first = ParticleKit::NextParticle(gather.emitter, gather.first);
    }
    StartPendingBatchJobs();
    if (m_batchJobs.size() >= m_batchJobCapacity)
        HandOverBatchJobs();
    return true;
}

void ParticleSystem::SpawnBatchJob(const ParticleDrawContext& context, const GatheredParticle* first, uint32_t count,
                                   uint32_t vertices, uint32_t indices, uint32_t triangles, uint64_t texture,
                                   void* ownerData, const JobGather* gatherInJob)
{
    // Done before the new entry is added, so the vector never grows past its reserved storage.
    if (m_batchJobs.size() >= m_batchJobCapacity)
        HandOverBatchJobs();
    ParticleBatchJob& job = m_batchJobs.emplace_back();
    // Copied, because the caller changes its context for the next view while this job may still be
    // running.
    job.context = context;
    job.particles = first;
    job.count = count;
    // Taken before Advance below, which then reserves the range: the next job starts where this
    // one ends.
    job.firstVertex = m_renderBuffer.VertexCount();
    job.firstIndex = m_renderBuffer.IndexCount();
    job.vertexCount = vertices;
    job.indexCount = indices;
    job.triangleCount = triangles;
    job.texture = uint16_t(texture);
    job.ownerData = ownerData;
    job.gatherInJob = gatherInJob != nullptr;
    if (gatherInJob != nullptr)
        job.gather = *gatherInJob;
    job.buffer = &m_renderBuffer;
    m_renderBuffer.Advance(vertices, indices);
    // Runs the jobs gather themselves wait for the hand-over, which spreads them in lanes.
    if (job.gatherInJob)
        return;
    m_pendingJobs.push_back(&job);
    if (m_pendingJobs.size() >= kJobsPerStart)
        StartPendingBatchJobs();
}

// Runs the self-gathering jobs added since the last call and returns when they are done. The wait
// is on the shared job set, so it covers ordinary batch jobs already started.
void ParticleSystem::RunLanedBatchJobs()
{
    ParticleBatchJob* laned[kMaxBatchJobs];
    uint32_t count = 0;
    uint64_t vertices = 0;
    for (size_t i = m_lanedFrom; i < m_batchJobs.size() && count < kMaxBatchJobs; ++i)
        if (m_batchJobs[i].gatherInJob)
        {
            laned[count++] = &m_batchJobs[i];
            vertices += m_batchJobs[i].vertexCount;
        }
    // Jobs before this index have had their turn, so a second call before the list is cleared does
    // not run them again.
    m_lanedFrom = m_batchJobs.size();
    if (count == 0)
        return;
    const int32_t threads = Platform::JobManager::IsRunning() ? Platform::JobManager::GetThreadCount() : 1;
    // At least 1, as count is not 0 here. More lanes than runs would only add jobs with nothing of
    // their own to do.
    const uint32_t lanes = std::min({uint32_t(std::max(threads, 1)), kMaxLanes, count});
    BatchLanes work;
    work.runs = laned;
    work.claims.Reset(lanes);
    // Lane k: the runs starting in the k-th of the vertices.
    uint64_t before = 0;
    uint32_t lane = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Runs of 400, 100, 100 and 400 vertices in 2 lanes: before is 0, 400, 500 and 600, which
        // gives lanes 0, 0, 1, 1 and 500 vertices each. The minimum keeps trailing runs without
        // vertices in the last lane.
        const uint32_t own = vertices != 0 ? uint32_t(std::min<uint64_t>(before * lanes / vertices, lanes - 1)) : 0;
        // A large run can skip lanes. With 900, 50 and 50 vertices in 3 lanes the second run
        // belongs to lane 2, so lanes 0 and 1 both end at 1 and lane 1 is empty; its thread helps
        // the others.
        while (lane < own)
            work.laneEnd[lane++] = i;
        before += laned[i]->vertexCount;
    }
    while (lane < lanes)
        work.laneEnd[lane++] = count;
    // The counters must be set before the jobs are added, as a worker may drain any lane, not just
    // its own.
    for (uint32_t k = 0; k < lanes; ++k)
        work.next[k].store(k == 0 ? 0 : work.laneEnd[k - 1], std::memory_order_relaxed);
    BatchLaneJob jobs[kMaxLanes];
    Platform::Job* added[kMaxLanes];
    for (uint32_t k = 1; k < lanes; ++k)
    {
        jobs[k].lanes = &work;
        added[k - 1] = &jobs[k];
    }
    if (lanes > 1)
        Platform::JobManager::AddJobs(added, int32_t(lanes - 1), &m_jobSet,
                                      {"Particle Batch Submission", m_profilerThreshold});
    // This thread works as one of the lanes, under its own worker index, so that the jobs it
    // executes use its own generator.
    work.Run(Platform::JobManager::GetWorkerIndex());
    if (lanes > 1)
        Wait(m_jobSet, "Particle Submission Wait", m_profilerThreshold);
}

// Jobs enter the scheduler a few at a time: one entry per job costs more than a small run.
void ParticleSystem::StartPendingBatchJobs()
{
    if (m_pendingJobs.empty())
        return;
    Platform::JobManager::AddJobs(m_pendingJobs.data(), int32_t(m_pendingJobs.size()), &m_jobSet,
                                  {"Particle Batch Submission", m_profilerThreshold});
    // Only the list of pointers is emptied. The jobs stay in m_batchJobs until the hand-over,
    // which waits for them.
    m_pendingJobs.clear();
}

// Finishes all spawned jobs, then registers their draws in the order they were spawned, whatever
// order they ran in. Needed before each new batch in mid-frame, because the jobs still write to
// the current one.
void ParticleSystem::HandOverBatchJobs()
{
    if (m_batchJobs.empty())
        return;
    StartPendingBatchJobs();
    RunLanedBatchJobs();
    Wait(m_jobSet, "Particle Submission Wait", m_profilerThreshold);
    for (const ParticleBatchJob& job : m_batchJobs)
        m_renderBuffer.AddDraw(job.context.key, {job.firstIndex, job.triangleCount, job.indexCount, job.vertexCount,
                                                 job.firstVertex, job.texture, job.ownerData});
    m_batchJobs.clear();
    // The index refers to the list just cleared; left as it was, the next batch's first jobs would
    // be passed over and never run.
    m_lanedFrom = 0;
}

void ParticleSystem::Render(uint32_t slot, uint32_t view, const ParticleDrawParams& params,
                            const ParticleDrawCallbacks& callbacks)
{
    // Without a stored stream nothing is drawn and the statistics keep their values.
    if (m_stream != nullptr)
        Render(slot, view, params, callbacks, *m_stream);
}

void ParticleSystem::Render(uint32_t slot, uint32_t view, const ParticleDrawParams& params,
                            const ParticleDrawCallbacks& callbacks, Graphics::CommandStream& stream)
{
    if (m_drawList == nullptr)
        return;
    m_renderBuffer.Draw(slot, view, params, callbacks, stream, *m_drawList);
    // Copied from the buffer's counters after each call rather than added up here.
    m_statistics.drawCount = m_renderBuffer.Counters().drawnDraws;
    m_statistics.drawnTriangles = m_renderBuffer.Counters().drawnTriangles;
}
} // namespace Particle
