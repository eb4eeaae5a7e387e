/*
 * Runs a private set of effect, particle and model systems for one scene and submits its drawing
 * on the pass stream of the bound model set. Bind builds the set and links its members; while
 * nothing is bound, the frame step does nothing and the passes return 0. Bind does not pass the
 * stored capacities on, so they reach a new system through a Configure call made after it. In a
 * frame, Update steps the effects, PrepareFrame hands over the view and the Render calls submit
 * the particles.
 */
#include "Graphics/Scene/Effects/VisualEffectContext.h"

#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Particle/Particle_SDK/ParticleSystem.h"

namespace Graphics
{
// One context's systems; held apart so that moving the context moves none of them (they point
// at one another, and the model set points at the system). The system goes first: its last
// instances go through its particles and its models' host.
struct VisualEffectContext::Parts
{
    // effectModels and render receive a reference to effects before it is constructed, because it
    // is declared last. Their constructors may keep the reference but must not use the object yet.
    explicit Parts(ModelVisSystem& models) : effectModels(models, effects) {}
    Particle::ParticleSystem particles;
    ParticleSystemEffects particleEffects{particles};
    VFXModelVisHost effectModels;
    VFXRender render{effects};
    VisualEffectSystem effects;
};

VisualEffectContext::VisualEffectContext() = default;
VisualEffectContext::~VisualEffectContext()
{
    // Unbinding here runs Teardown while all the parts still exist; destroying m_pParts alone
    // would skip that call.
    Bind(nullptr, nullptr);
}
VisualEffectContext::VisualEffectContext(VisualEffectContext&&) noexcept = default;
VisualEffectContext& VisualEffectContext::operator=(VisualEffectContext&& other) noexcept
{
    // Without this test, assigning a context to itself would destroy the very parts it is about to
    // take over.
    if (this != &other)
    {
        Bind(nullptr, nullptr);
        m_pParts = std::move(other.m_pParts);
        m_Config = other.m_Config;
        m_Frame = other.m_Frame;
        m_pModels = other.m_pModels;
        m_uResets = other.m_uResets;
        // With its parts gone the source counts as unbound, so GetModels has to return null for
        // it.
        other.m_pModels = nullptr;
    }
    return *this;
}

VisualEffectSystem* VisualEffectContext::GetSystem() const
{
    return m_pParts ? &m_pParts->effects : nullptr;
}

// The old parts go first, even when the same models are bound again. The parent must therefore not
// be this context's own system, which would be destroyed before its art is read. A null parent
// leaves the new parts without lent art.
void VisualEffectContext::Bind(const VisualEffectSystem* parent, ModelVisSystem* models)
{
    if (m_pParts)
    {
        m_pParts->effects.Teardown();
        m_pParts.reset();
    }
    m_Frame = VisualEffectFrame{};
    m_uResets = 0;
    m_pModels = models;
    if (!models)
        return;
    m_pParts = std::make_unique<Parts>(*models);
    Parts& parts = *m_pParts;
    // The parent's art: its effect records, its particle definitions and its models' look-up.
    if (parent)
    {
        parts.effects.SetOwner(parent->GetOwner());
        // The cast gives null when the parent has no particles or particles of another class; the
        // start source and view constants are then not copied.
        if (const auto* particles = dynamic_cast<const ParticleSystemEffects*>(parent->GetParticles()))
        {
            parts.particleEffects.CopyStartSource(*particles);
            parts.particleEffects.SetViewConstants(particles->ShaderSets().GetViewConstants());
        }
        if (const auto* host = dynamic_cast<const VFXModelVisHost*>(parent->GetEffectModels()))
            parts.effectModels.CopyResolver(*host);
    }
    parts.particleEffects.SetRender(&parts.render);
    parts.particleEffects.SetPreviewTables(true);
    parts.render.SetParticleSystem(&parts.particles);
    parts.render.SetEffectModels(&parts.effectModels);
    parts.effects.SetParticles(&parts.particleEffects);
    parts.effects.SetEffectModels(&parts.effectModels);
}

void VisualEffectContext::Configure(const VisualEffectConfig& config)
{
    // Stored before the test, so GetConfig returns the latest values even while unbound.
    m_Config = config;
    if (!m_pParts)
        return;
    VFXSettings settings;
    settings.maxEffects = config.capacities[0];
    settings.maxEmitters = config.capacities[1];
    settings.maxParticles = config.capacities[2];
    settings.maxEffectModels = config.capacities[3];
    m_pParts->effects.Configure(settings);
}

void VisualEffectContext::Clear()
{
    // Goes through worker 0 and leaves the reset count alone, unlike Reset.
    if (m_pParts)
        m_pParts->effects.DestroyAll(0);
}

void VisualEffectContext::Reset(uint32_t worker)
{
    // Counts while unbound too; Bind starts the count again at 0.
    ++m_uResets;
    if (m_pParts)
        m_pParts->effects.DestroyAll(worker);
}

void VisualEffectContext::Update(uint32_t worker, const RenderView& view)
{
    if (m_pParts)
        m_pParts->effects.VFX_Update(worker, view);
}

void VisualEffectContext::PrepareFrame(uint32_t worker, const RenderView& view, const VisualEffectFrame& frame)
{
    // Only shadowMap goes on to the renderer below. The whole frame is kept for GetFrame, while
    // unbound as well.
    m_Frame = frame;
    if (!m_pParts)
        return;
    VFXViewSetup setup;
    BuildViewSetup(view, setup);
    m_pParts->render.SetupRender(worker, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, frame.shadowMap);
}

CommandStream* VisualEffectContext::PassStream() const
{
    return m_pModels ? m_pModels->GetPassStream() : nullptr;
}

uint32_t VisualEffectContext::RenderShadow(uint32_t worker, const VisualEffectTargets& targets) const
{
    if (!m_pParts)
        return 0;
    const uint16_t handles[2] = {targets.colour, targets.depth};
    return m_pParts->render.SubmitParticleShadows(worker, handles, 1, PassStream());
}

// Needs m_pParts, which RenderVisual and RenderBlend test before calling.
uint32_t VisualEffectContext::DrawPass(uint32_t worker, uint32_t pass, const VisualEffectTargets& targets) const
{
    const uint16_t handles[2] = {targets.colour, targets.depth};
    const float* rect = targets.rect;
    // The comparison is exact and needs all four edges at 0: {0, 0, 640, 480} counts as a region
    // and gets a viewport even on a target of that size.
    const bool whole = rect[0] == 0.0f && rect[1] == 0.0f && rect[2] == 0.0f && rect[3] == 0.0f;
    // Edges become origin and size, followed by the depth range: {100, 50, 740, 530} gives {100,
    // 50, 640, 480, 0, 1}.
    const float viewport[6] = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], 0.0f, 1.0f};
    return m_pParts->render.SubmitParticles(worker, pass, handles, 1, -1, nullptr, 0, PassStream(),
                                            whole ? nullptr : viewport);
}

uint32_t VisualEffectContext::RenderVisual(uint32_t worker, const VisualEffectTargets& targets) const
{
    return m_pParts ? DrawPass(worker, 0, targets) : 0;
}

uint32_t VisualEffectContext::RenderBlend(uint32_t worker, const VisualEffectTargets& targets) const
{
    // A view drawn in both passes counts twice: 2 views in each give 4.
    return m_pParts ? DrawPass(worker, 1, targets) + DrawPass(worker, 2, targets) : 0;
}
} // namespace Graphics
