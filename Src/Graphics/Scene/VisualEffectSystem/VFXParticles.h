#pragma once
// What the visual effect system asks of the particle system, as a small face: the world view
// hands it the program's particle system through ParticleSystemEffects, and tests a counting
// fake, so admission and links can be checked without simulating particles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Graphics/Scene/VisualEffectSystem/VFXShaderVariants.h"
#include "Particle/Particle_SDK/ParticleSystem.h"

class VFXLibrary;
namespace BLP
{
class Package;
}

namespace Graphics
{
struct VFXSettings;

// The particle figures of the statistics record.
struct VFXParticleFigures
{
    Particle::ParticleStatistics statistics;
    uint32_t definitions = 0;
    uint64_t heapBytes = 0;
    uint32_t threads = 0;
};

class VFXParticles
{
public:
    virtual ~VFXParticles() = default;
    // The life cycle the effect system drives; a fake is started from the outset.
    virtual bool Start(uint32_t /*worker*/, const VFXSettings& /*settings*/) { return true; }
    virtual void Shutdown() {}
    virtual bool IsStarted() const { return true; }
    // False when there are no figures.
    virtual bool GetFigures(VFXParticleFigures& /*out*/) const { return false; }
    virtual bool CanCreateEffects(uint32_t count) const = 0;
    virtual bool CanCreateEmitters(uint32_t count) const = 0;
    virtual bool IsDefinitionRegistered(uint64_t key) const = 0;
    virtual uint32_t GetEmitterCount(uint64_t key, uint32_t variant) const = 0;
    // index = -1 when the effect cannot be made.
    virtual void CreateEffect(const Particle::ParticleEffectParams& params, int32_t& index) = 0;
    virtual void UpdateEffect(int32_t index, float seconds) = 0;
    virtual void SetEffectVisible(int32_t index, uint8_t visible) = 0;
    virtual void SetEffectVariant(int32_t index, uint32_t variant) = 0;
    virtual void SetEffectTransform(int32_t index, const Particle::ParticleEffectParams& params) = 0;
    virtual void SetEffectPassThrough(int32_t index, uint8_t passThrough) = 0;
    virtual void TranslateEffect(int32_t index, const float delta[3]) = 0;
    virtual void ReleaseAllEffects() = 0;
};

class VFXRender;

// One particle effect definition of a loaded effect package.
struct VFXDefinitionBlob
{
    const char* name = nullptr;
    void* blob = nullptr;
    size_t size = 0;
    uint64_t key = 0;
    const BLP::Package* package = nullptr; // where its textures are looked up
};
// Every marked blob of the library's loaded packages, keyed as the effects name them.
std::vector<VFXDefinitionBlob> CollectLibraryDefinitions(const VFXLibrary& library);
// Registers those that pass the version check and are not registered yet; returns how many
// were registered. A blob that fails the check or the registration is skipped.
uint32_t RegisterParticleDefinitions(Particle::ParticleSystem& system, const std::vector<VFXDefinitionBlob>& blobs);

class ParticleSystemEffects final : public VFXParticles
{
public:
    using DefinitionSource = std::vector<VFXDefinitionBlob> (*)(void* object);

    explicit ParticleSystemEffects(Particle::ParticleSystem& system) : m_System(system) {}
    // What Start registers and hands the particle system; the render hand-off answers the
    // visibility queries. Preview tables: the unit previewer's state values.
    void SetStartSource(void* object, DefinitionSource source) { m_pSourceObject = object, m_pfnSource = source; }
    void CopyStartSource(const ParticleSystemEffects& from) { SetStartSource(from.m_pSourceObject, from.m_pfnSource); }
    void SetRender(VFXRender* render) { m_pRender = render; }
    void SetPreviewTables(bool preview) { m_bPreviewTables = preview; }
    // Whether the particles' draws read a view block (the frame's view constants), for the
    // variants the next start makes; 0: none. A start that makes its views' template draws with
    // each view's own clone of it instead.
    void SetViewConstants(uint16_t viewConstants) { m_ShaderSets.SetViewConstants(viewConstants); }
    bool Start(uint32_t worker, const VFXSettings& settings) override;
    void Shutdown() override;
    bool IsStarted() const override { return m_System.IsInitialized(); }
    bool GetFigures(VFXParticleFigures& out) const override;
    Particle::ParticleSystem& System() { return m_System; }
    // The shader sets of the started system's variants.
    const VFXShaderVariantSets& ShaderSets() const { return m_ShaderSets; }
    // The particle constant buffer every view's clone is made from (0 when not started): each
    // view's resource pair is (template, the view's clone), so the view's command sets read the
    // clone its constants are written to.
    uint16_t ViewConstantsTemplate() const { return m_uViewTemplate; }
    // The particle system's per-view resource query, answered from the system being started.
    static uint32_t PerViewResourceQuery(uint32_t renderSlot, uint32_t viewIndex);
    // Bytes of a view's constants: second matrix, view matrix, target dimensions.
    static constexpr uint32_t kViewConstantBytes = 144;

    bool CanCreateEffects(uint32_t count) const override { return m_System.CanCreateEffects(count); }
    bool CanCreateEmitters(uint32_t count) const override { return m_System.CanCreateEmitters(count); }
    bool IsDefinitionRegistered(uint64_t key) const override { return m_System.IsDefinitionRegistered(key); }
    uint32_t GetEmitterCount(uint64_t key, uint32_t variant) const override
    {
        return m_System.GetEmitterCount(key, variant);
    }
    void CreateEffect(const Particle::ParticleEffectParams& params, int32_t& index) override
    {
        m_System.CreateEffect(params, index);
    }
    void UpdateEffect(int32_t index, float seconds) override { m_System.UpdateEffect(index, seconds); }
    void SetEffectVisible(int32_t index, uint8_t visible) override { m_System.SetEffectVisible(index, visible); }
    void SetEffectVariant(int32_t index, uint32_t variant) override { m_System.SetEffectVariant(index, variant); }
    void SetEffectTransform(int32_t index, const Particle::ParticleEffectParams& params) override
    {
        m_System.SetEffectTransform(index, params);
    }
    void SetEffectPassThrough(int32_t index, uint8_t passThrough) override
    {
        m_System.SetEffectPassThrough(index, passThrough);
    }
    void TranslateEffect(int32_t index, const float delta[3]) override { m_System.TranslateEffect(index, delta); }
    void ReleaseAllEffects() override { m_System.ReleaseAllEffects(); }

private:
    Particle::ParticleSystem& m_System;
    VFXShaderVariantSets m_ShaderSets;
    uint16_t m_uViewTemplate = 0;
    void* m_pSourceObject = nullptr;
    DefinitionSource m_pfnSource = nullptr;
    VFXRender* m_pRender = nullptr;
    uint32_t m_uDefinitions = 0;
    bool m_bPreviewTables = false;
};
} // namespace Graphics
