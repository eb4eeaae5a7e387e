/*
 * Runs the life cycle of a model set and records its passes as command sets without draws.
 * Initialize or Load makes the vis manager, changes to the vises then wait in its queues, and
 * UpdateVises applies them through the jobs of m_QueueJobs. Render empties the stream first, after
 * which the shadow, OSM, visual and blend passes each append and submit one command set. Shutdown
 * and Unload both drop the manager together with its vises.
 */
#include "Graphics/Scene/ModelSetStandIn.h"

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

// One queue per job thread, as posts choose their queue by worker; a thread count of 0 still gives
// one queue.
uint32_t ModelVisQueueCount()
{
    return static_cast<uint32_t>(std::max<int32_t>(1, Platform::JobManager::GetThreadCount()));
}

} // namespace

void ModelSetStandIn::InitManager()
{
    // An existing manager is kept, so Load after Initialize goes on with the vises already
    // registered.
    if (!m_pManager)
    {
        m_pManager = std::make_unique<VisManager>();
        m_pManager->Init(ModelVisQueueCount());
    }
}

VisManager& ModelSetStandIn::GetManager()
{
    InitManager();
    return *m_pManager;
}

void ModelSetStandIn::ReleaseManager()
{
    if (m_pManager)
        m_pManager->DestroyAll();
    m_pManager.reset();
    // Deletes still queued are dropped unrun, so ModelVisApply::Destroy never lowers the count for
    // them; it is zeroed here instead.
    m_VisCount.value.store(0, std::memory_order_relaxed);
}

ModelSetStandIn::QueueJobSet::~QueueJobSet()
{
    Platform::JobManager::DestroyJobSet(&set);
}

void ModelSetStandIn::UpdateVises()
{
    ++m_uVisUpdates;
    if (m_pManager)
        m_pManager->Update(0, m_QueueJobs.set, "Model Vis Update");
}

bool RecordScenePass(CommandStream& stream, const char* name, const ScenePassTargets& targets, uint16_t constants)
{
    const float* rect = targets.rect;
    // Edges become origin, size and a depth range of 0 to 1: a rect of 10, 20, 110, 70 gives 10,
    // 20, 100, 50, 0, 1.
    const float viewport[6] = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], 0.0f, 1.0f};
    const uint8_t colourCount = targets.colour != 0 ? 1 : 0;
    if (stream.BeginCommandSet(kScenePassPipeline, colourCount, &targets.colour, targets.depth, viewport, 0, name,
                               0) == kNoRecord)
        return false;
    // A constant set of 0 leaves slot 0 unbound; the binding has to fall between begin and end to
    // belong to this command set.
    if (constants != 0)
        stream.SetResource(0, constants);
    const uint32_t set = stream.EndCommandSet();
    if (set == kNoRecord)
        return false;
    stream.Submit(set);
    return true;
}

void ModelSetStandIn::Initialize(VisualEffectContext* effects, const ModelVisConfig& config)
{
    // A repeated Initialize would otherwise lose the old stream. This also ends vises created
    // since an earlier Load.
    Shutdown();
    m_pEffects = effects;
    m_Config = config;
    m_pStream = CommandStream::Create(kPassStreamDesc, 0);
    InitManager();
    m_bInitialized = true;
}

void ModelSetStandIn::Shutdown()
{
    m_Instances.clear();
    ReleaseManager();
    if (m_pStream)
        CommandStream::Destroy(m_pStream);
    m_pStream = nullptr;
    m_pEffects = nullptr;
    m_bInitialized = false;
}

void ModelSetStandIn::Reset(uint32_t)
{
    m_Instances.clear();
}

void ModelSetStandIn::Render(uint32_t, double time)
{
    m_dRenderTime = time;
    // Has to come before the frame's passes, because it discards what they recorded.
    if (m_pStream)
        m_pStream->Reset();
}

bool ModelSetStandIn::RenderShadow(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models Shadow", targets, constants);
}

bool ModelSetStandIn::RenderOSM(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models OSM", targets, constants);
}

bool ModelSetStandIn::RenderVisual(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models Visual", targets, constants);
}

bool ModelSetStandIn::RenderBlend(uint32_t, const ScenePassTargets& targets, uint16_t constants)
{
    return m_pStream && RecordScenePass(*m_pStream, "Models Blend", targets, constants);
}
} // namespace Graphics

namespace Graphics
{
void ModelSetStandIn::Load(const char* traceName, VisualEffectSystem* effects)
{
    (void)effects;
    m_szTraceName = traceName;
    InitManager();
    Platform::StandInTrace::Record(m_szTraceName, "Load");
}

void ModelSetStandIn::Release(uint32_t worker)
{
    // Unlike Unload, this keeps the manager and the trace name, so new vises can be created
    // without another Load.
    m_Instances.clear();
    // Drops the queued messages and deletes with the vises they name.
    if (m_pManager)
        m_pManager->DestroyAll();
    m_VisCount.value.store(0, std::memory_order_relaxed);
    if (m_szTraceName)
        Platform::StandInTrace::Record(m_szTraceName, "Release");
    (void)worker;
}

void ModelSetStandIn::Unload()
{
    if (m_szTraceName)
        Platform::StandInTrace::Record(m_szTraceName, "Unload");
    m_szTraceName = nullptr;
    ReleaseManager();
}

void ModelSetStandIn::ApplyQueuedMessages()
{
    UpdateVises();
    if (m_szTraceName)
        Platform::StandInTrace::Record(m_szTraceName, "ApplyQueuedMessages");
}
} // namespace Graphics
