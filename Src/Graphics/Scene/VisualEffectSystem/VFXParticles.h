#pragma once
// What the visual effect system asks of the particle system, as a small face: the world view
// hands it the program's particle system through ParticleSystemEffects, and tests a counting
// fake, so admission and links can be checked without simulating particles.
#include <cstdint>

#include "Particle/Particle_SDK/ParticleSystem.h"

namespace Graphics
{
class VFXParticles
{
public:
    virtual ~VFXParticles() = default;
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

class ParticleSystemEffects final : public VFXParticles
{
public:
    explicit ParticleSystemEffects(Particle::ParticleSystem& system) : m_System(system) {}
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
};
} // namespace Graphics
