// One model vis's frame: its state brought up to date, its animation advanced, its poses
// evaluated into the worker's scratch buffer and its draw items written into the worker's
// slot of the sort. Writes only the vis, that buffer and that slot.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/StateSort.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace
{
// Bits by which a draw's pass flags move up when its matrix mirrors: a flag of 0x1 becomes 0x200.
constexpr uint32_t kMirrorShift = 9;

// Handed as the user pointer to both kit callbacks. It lives on the job's stack, so it is valid
// only while those calls run.
struct JobContext
{
    ModelVis* vis;
    ModelVisSystem* system;
    uint32_t worker;
};

// Called by EvaluatePoses for a placement. The definition's transform runs first because it may
// write the world matrix; the light and the joint marker then read the result. Without an effect
// system the instance is still placed.
void Place(void* user, const ModelPlacementRequest& request)
{
    const JobContext& job = *static_cast<const JobContext*>(user);
    ModelVis& vis = *job.vis;
    const uint32_t id = vis.kit.GetTag(request.instanceIndex);
    vis.definition.transform(job.worker, vis, id, request.secondValue, request.worldMatrix);
    VisualEffectSystem* effects = job.system->GetOwner();
    if (!effects)
        return;
    if (request.instanceIndex < vis.instances.size() &&
        (vis.instances[request.instanceIndex].flags & ModelVisInstance::kCarriesLight))
        effects->PlayLightVFXOnce(VFXKey(&vis, id, 0, 0), vis.instances[request.instanceIndex].lightHash,
                                  request.worldMatrix, 1.0f, true);
    effects->AddJointMarker(request.worldMatrix, true);
}

// Called by EvaluateTriggers. An event whose kind is out of range or has no handler is ignored.
void Trigger(void* user, const ModelTriggerEvent& event)
{
    const JobContext& job = *static_cast<const JobContext*>(user);
    const uint32_t kind = event.Record().kind;
    if (kind < ModelVisDefinition::kTriggerKinds && job.vis->definition.triggers[kind])
        job.vis->definition.triggers[kind](job.worker, *job.vis, job.system->GetOwner(), *job.system, event);
}

// Determinant of the upper 3x3 of a 4x4 matrix. Its sign tells mirroring: a scale of (-1, 1, 1)
// gives -1.
float Determinant3(const float* m)
{
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}
} // namespace

// The shared clock counts only together with kOwnTime; without that option the vis follows the
// system's time. The full double stays in lastTime, while the kit gets a float.
void ModelVisSystem::AdvanceVisClock(ModelVis& vis) const
{
    const double own = (vis.options & ModelVis::kSharedClock) ? m_dSharedTime : vis.ownTime;
    const double t = (vis.options & ModelVis::kOwnTime) ? own : m_dTime;
    vis.lastTime = t;
    vis.kit.AdvanceTo(static_cast<float>(t));
}

// The state bits are read afresh before each step, so a bit raised by an earlier step is still
// handled in this call.
void ModelVisSystem::UpdateVisJob(ModelVis& vis, uint32_t worker)
{
    // 2 to 4: the derived state.
    if (vis.state & ModelVis::kRegroup)
        vis.Regroup();
    if (vis.state & ModelVis::kModified)
        vis.NotifyModified();
    if (vis.state & ModelVis::kRebuildDraws)
        vis.RebuildDrawRecords();
    // 5 and 6: the clock and who sees the vis.
    const double previous = vis.lastTime;
    // Overwrites lastTime, so the previous time has to be taken before it. The two times bound the
    // interval for poses and triggers.
    AdvanceVisClock(vis);
    const double t = vis.lastTime;
    const uint32_t viewMask = vis.definition.viewMask(vis, m_View);
    // The clock has already moved, so a vis hidden from 1.0 to 2.0 resumes at 2.0 and its triggers
    // in between are not evaluated later.
    if (viewMask == 0)
        return;
    // 7 to 10: poses and triggers into the slot's scratch buffer.
    ThreadScratchBuffer& scratch = m_pScratch[ScratchSlot(worker)];
    ModelInstanceGroup& kit = vis.kit;
    if (!scratch.Allocate(Platform::c_eMPoolTypeVextral, kit.GetBoneCount(), kit.GetMatrixCount(), kit.GetVectorCount(),
                          kit.GetPoseBoneCount()))
        return;
    JobContext job{&vis, this, worker};
    ScratchMatrix* matrices = scratch.matrices;
    // Poses come first: they fill the matrices that the triggers, the light samples and the draws
    // read.
    kit.EvaluatePoses(matrices, scratch.vectors, static_cast<float>(previous), static_cast<float>(t), &Place, &job);
    kit.EvaluateTriggers(static_cast<float>(previous), static_cast<float>(t), matrices, &Trigger, &job);
    // 11: one light vector per instance, in the bone-vector region.
    const uint32_t lights = std::min(kit.GetInstanceCount(), kit.GetBoneCount());
    // Bounded by both counts: 3 instances with 2 bones get 2 light vectors, and a record naming
    // light 2 falls back to the default below.
    for (uint32_t i = 0; i < lights; ++i)
    {
        const float* at = &matrices[i].m[12];
        float* light = scratch.boneVectors[i].v;
        // Cleared first, so without a sampler the light is black and not leftover scratch data.
        light[0] = light[1] = light[2] = 0.0f;
        if (m_Grid.sample)
            m_Grid.sample(m_Grid.object, at, light);
        // Written after the sampler, so w holds the position's third component whatever the
        // sampler stored there.
        light[3] = at[2];
    }
    // 12: the draw items.
    for (const ModelVisDrawRecord& record : vis.draws)
    {
        const ModelVisInstance& instance = vis.instances[record.instanceIndex];
        // Only an opacity of exactly 1 selects bit 1; 0.5 and 0 both select bit 2. A record with
        // both bits draws in either case.
        const uint16_t mode = instance.opacity == 1.0f ? 1 : 2;
        if (!(record.opacityModes & mode))
            continue;
        ModelVisDrawContext context{};
        context.constantSource = record.constantSource;
        context.constantBytes = record.constantBytes;
        context.vectors = record.vectorIndex < kit.GetVectorCount() ? scratch.vectors[record.vectorIndex].v : nullptr;
        context.constantWord = record.constantWord;
        context.instanceId = record.instanceId;
        context.opacity = instance.opacity;
        context.worker = worker;
        context.vis = &vis;
        const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(context.lightVector, record.lightIndex < lights ? scratch.boneVectors[record.lightIndex].v : none,
                    sizeof(context.lightVector));
        context.sort = m_pSort;
        context.userData = instance.userData;
        context.worldMatrix = matrices[record.matrixIndex].m;
        DrawList* list = m_pSort->GetThreadList(worker).tail;
        // Room for the whole record is checked at once: with 6 places left and 8 templates a new
        // list is taken.
        if (!list || list->GetDrawCapacity() - list->GetDrawCount() < record.templateCount)
            list = m_pSort->AllocateNode(worker);
        if (!list)
        {
            // Without a list the whole record counts as dropped, and the following records are
            // still tried.
            m_pSort->CountDropped(record.templateCount);
            continue;
        }
        if (record.setupKind < ModelVisDefinition::kDrawSetups && vis.definition.drawSetups[record.setupKind])
            vis.definition.drawSetups[record.setupKind](context);
        const bool mirrored = Determinant3(matrices[record.matrixIndex].m) < 0.0f;
        // The setup may have moved the slot to a fresh list for its constants.
        list = m_pSort->GetThreadList(worker).tail;
        for (uint32_t k = 0; k < record.templateCount && list; ++k)
        {
            const ModelDrawTemplate& item = record.templates[k];
            // A template lacking either key is skipped and does not count as dropped.
            if (item.drawKey == 0 || item.secondKey == 0)
                continue;
            const uint32_t passes = mirrored ? item.passFlags << kMirrorShift : item.passFlags;
            // The second key is exchanged for the instance that carries the view's constants, or
            // stays as it is when there is none.
            if (!list->AddDraw(item.drawKey, m_ViewSets.InstanceFor(item.secondKey), item.firstKey, passes, viewMask,
                               0))
                m_pSort->CountDropped(1);
        }
    }
}
} // namespace Graphics
