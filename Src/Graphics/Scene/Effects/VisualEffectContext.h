#pragma once
// Stand-in for the effects' render hand-off where VFXRender.h does not serve (the unit
// preview): a context bound to a model vis system that counts its frames and records its
// shadow, visual and blend passes as named command sets on that system's pass stream. No
// particle is drawn here.
#include <cstdint>

#include "Graphics/Scene/ScenePass.h"

namespace Graphics
{
class ModelVisSystem;

// Four capacities and a flag; the defaults are the world view's.
struct VisualEffectConfig
{
    uint32_t capacities[4] = {512, 1024, 17500, 1024};
    bool flag = true;
};

// The frame's bindings of a context's drawing.
struct VisualEffectFrame
{
    uint16_t constantsA = 0;
    uint16_t constantsB = 0;
    uint16_t thirdTarget = 0;
    uint16_t shadowMap = 0;
};

class VisualEffectContext
{
public:
    void Configure(const VisualEffectConfig& config) { m_Config = config; }
    const VisualEffectConfig& GetConfig() const { return m_Config; }
    // Removes every effect / drops the instances of the worker.
    void Clear() { ++m_uClears; }
    void Reset(uint32_t) { ++m_uResets; }
    void Update(uint32_t, double time) { m_dUpdateTime = time; }
    void PrepareFrame(uint32_t, const VisualEffectFrame& frame) { m_Frame = frame; }
    const VisualEffectFrame& GetFrame() const { return m_Frame; }
    uint32_t GetClears() const { return m_uClears; }
    uint32_t GetResets() const { return m_uResets; }
    double GetUpdateTime() const { return m_dUpdateTime; }
    // The model vis system the context is bound to; null while unbound.
    ModelVisSystem* GetModels() const { return m_pModels; }
    void Bind(ModelVisSystem* models)
    {
        *this = VisualEffectContext{};
        m_pModels = models;
    }

    // Into the bound system's pass stream; false without one.
    bool RenderShadow(uint32_t, const ScenePassTargets& targets)
    {
        return Record("Effects Shadow", targets, m_Frame.constantsB);
    }
    bool RenderVisual(uint32_t, const ScenePassTargets& targets)
    {
        return Record("Effects Visual", targets, m_Frame.constantsA);
    }
    bool RenderBlend(uint32_t, const ScenePassTargets& targets)
    {
        return Record("Effects Blend", targets, m_Frame.constantsA);
    }

private:
    bool Record(const char* name, const ScenePassTargets& targets, uint16_t constants) const;
    VisualEffectConfig m_Config;
    VisualEffectFrame m_Frame;
    ModelVisSystem* m_pModels = nullptr;
    uint32_t m_uClears = 0;
    uint32_t m_uResets = 0;
    double m_dUpdateTime = 0.0;
};
} // namespace Graphics
