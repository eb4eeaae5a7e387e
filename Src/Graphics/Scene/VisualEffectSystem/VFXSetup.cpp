// The effect system's life cycle: configure (particles started, links sized and chained),
// release, tear down, re-configure on new art; its statistics, two hex operations and the
// contexts it makes.
#include "Graphics/Scene/Effects/VisualEffectContext.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include <cmath>

namespace Graphics
{
// Only two sets of limits exist: level 0 and below gets the smaller one, level 1 and above the
// larger.
VFXSettings VFXSettingsForDetailLevel(int32_t level)
{
    // Out of range: the nearest level, so a bad option never leaves the limits unset.
    if (level <= 0)
        return VFXSettings{512, 512, 10000, 512};
    return VFXSettings{512, 1024, 17500, 1024};
}

// Rebuilds the free list over the whole array, so no live effect may still hold a link; Configure
// destroys them all first. The second value of a link is the index of the next free one, -1 ending
// the list: a count of 3 gives 1, 2, -1 with the head at 0.
void VisualEffectSystem::ChainLinks(uint32_t count)
{
    if (count != m_uLinkCount || !m_Links)
    {
        // A count of 0 still allocates one element so that m_Links is not null, but the list stays
        // empty, with its head at -1.
        m_Links.reset(new EmitterLink[count ? count : 1]);
        m_uLinkCount = count;
    }
    for (uint32_t i = 0; i < m_uLinkCount; ++i)
        m_Links[i] = EmitterLink{-1, i + 1 < m_uLinkCount ? int32_t(i + 1) : -1};
    m_iFirstFreeLink = m_uLinkCount ? 0 : -1;
    m_uFreeLinks = m_uLinkCount;
}

void VisualEffectSystem::Configure(const VFXSettings& settings)
{
    // Live chains must not be re-chained under their instances, and requests posted before
    // are for the last configuration.
    if (m_bConfigured)
        Release();
    else
        DestroyAll(m_uWorker);
    m_bConfigured = true;
    SetFlag(kDestroyAllPending, false);
    SetFlag(kFogChanged, false);
    m_uCurrentTag = DayTag();
    m_uLightsEvaluated = 0;
    m_uLightsSubmitted = 0;
    m_fNightFactor = 1.0f;
    // Kept so that OnArtDefinitionsChanged can configure again with the same limits.
    m_Settings = settings;
    // A failed start leaves effects as their models alone.
    SetFlag(kParticlesReady, m_pParticles != nullptr && m_pParticles->Start(m_uWorker, settings));
    ChainLinks(settings.maxEffects);
    m_Stats = VisualEffectStats{};
    // Has to follow the start and the chaining, because the figures it gathers depend on
    // kParticlesReady.
    RefreshStats();
}

void VisualEffectSystem::Release()
{
    // Effects are destroyed while the particle system is still running, and only then is it shut
    // down. The settings and the link array survive a release.
    DestroyAll(m_uWorker);
    if (m_pParticles)
        m_pParticles->Shutdown();
    SetFlag(kParticlesReady, false);
    SetFlag(kDestroyAllPending, false);
    SetFlag(kFogChanged, false);
    m_bConfigured = false;
    RefreshStats();
}

void VisualEffectSystem::Teardown()
{
    // Ends every live effect before the storage behind the effects, queues and links is given up.
    Release();
    m_Live.Teardown();
    m_Requests.Teardown();
    m_Stops.Teardown();
    m_Rekeys.Teardown();
    m_TakenRequests.Teardown();
    m_TakenStops.Teardown();
    m_TakenRekeys.Teardown();
    m_Links.reset();
    // Count and head are reset along with the array, so a later Configure allocates a fresh one.
    m_uLinkCount = 0;
    m_iFirstFreeLink = -1;
    m_uFreeLinks = 0;
}

void VisualEffectSystem::OnArtDefinitionsChanged(uint32_t worker)
{
    if (!m_bConfigured)
        return;
    // Release and Configure work with m_uWorker, so the calling worker must be stored before them.
    m_uWorker = worker;
    const VFXSettings settings = m_Settings;
    Release();
    Configure(settings);
    // Their instances point at the old records and their particles at the old definitions.
    for (VisualEffectContext* context : m_Contexts)
    {
        context->Clear();
        context->Configure(context->GetConfig());
    }
}

void VisualEffectSystem::HexToCube(const int32_t hex[2], int32_t out[3]) const
{
    out[0] = out[1] = out[2] = 0;
    if (m_iColumns <= 0 || m_iRows <= 0)
        return;
    // Shifts odd-row offset columns into cube coordinates whose sum is 0: column 5, row 3 gives
    // (4, 3, -7). The floor matters for negative rows: column 2, row -3 gives floor(-1.5) = -2 and
    // so (4, -3, -1), where integer division would round to -1.
    const int64_t x = int64_t(hex[0]) - int64_t(std::floor(double(hex[1]) / 2.0));
    out[0] = int32_t(x);
    out[1] = hex[1];
    out[2] = int32_t(-(x + hex[1]));
}

int32_t VisualEffectSystem::HexIndex(const int32_t hex[2]) const
{
    // Row by row: with 80 columns, column 5 of row 3 is 245. An index is unique only for columns
    // from 0 to m_iColumns - 1.
    return int32_t(int64_t(hex[1]) * m_iColumns + hex[0]);
}

void VisualEffectSystem::RefreshStats()
{
    m_Stats.allocatedVFXs = int32_t(m_Live.Count());
    m_Stats.allocatedVFXModels = int32_t(m_uEffectModels);
    m_Stats.evaluatedLights = int32_t(m_uLightsEvaluated);
    m_Stats.submittedLights = int32_t(m_uLightsSubmitted);

    VFXParticleFigures figures;
    const bool ready = Has(kParticlesReady) && m_pParticles;
    // A failed query may have filled part of the figures, so they are reset and the particle
    // statistics read as their defaults.
    if (!ready || !m_pParticles->GetFigures(figures))
        figures = VFXParticleFigures{};
    const Particle::ParticleStatistics& s = figures.statistics;
    m_Stats.simulatedEffects = int32_t(s.liveEffects);
    m_Stats.simulatedEmitters = int32_t(s.liveEmitters);
    m_Stats.simulatedParticles = int32_t(s.kitParticles);
    m_Stats.submittedSprites = int32_t(s.submittedParticles);
    m_Stats.submittedTriangles = int32_t(s.submittedTriangles);
    m_Stats.renderedSurfaces = int32_t(s.drawCount);
    m_Stats.renderedTriangles = int32_t(s.drawnTriangles);
    m_Stats.preProcessMs = float(s.preProcessMs);
    m_Stats.processMs = float(s.processMs);
    m_Stats.postProcessMs = float(s.postProcessMs);
    m_Stats.maxPSBs = int32_t(figures.definitions);
    m_Stats.heapBytes = figures.heapBytes;
    m_Stats.maxSimulationThreads = int32_t(figures.threads);
    // The limits are reported as 0 while particles are not running, even though m_Settings still
    // holds them.
    m_Stats.maxEffects = ready ? int32_t(m_Settings.maxEffects) : 0;
    m_Stats.maxEmitters = ready ? int32_t(m_Settings.maxEmitters) : 0;
    m_Stats.maxParticles = ready ? int32_t(m_Settings.maxParticles) : 0;
}
} // namespace Graphics

namespace Graphics
{
void VisualEffectSystem::CreateContext(VisualEffectContext& context, ModelVisSystem& models)
{
    // Unlisting first keeps a context from appearing twice when it is created again, possibly with
    // another model system.
    DestroyContext(context);
    context.Bind(this, &models);
    // The list holds a plain pointer, which art changes go through, so a context must be destroyed
    // here before its memory goes away.
    m_Contexts.push_back(&context);
}

void VisualEffectSystem::DestroyContext(VisualEffectContext& context)
{
    // Erasing a context that is not listed does nothing, which is why CreateContext can call this
    // for a new one.
    std::erase(m_Contexts, &context);
    context.Bind(nullptr, nullptr);
}
} // namespace Graphics
