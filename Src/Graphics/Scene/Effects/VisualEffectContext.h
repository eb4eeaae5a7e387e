#pragma once
// Stand-in for the effects' render hand-off where VFXRender.h does not serve (the unit
// preview): a context bound to a model vis system that counts its frames and keeps the frame's
// bindings. Its shadow, visual and blend passes draw nothing yet, so they record no set.
#include <cstdint>

namespace Graphics
{
class ModelVisSystem;

// Where a pass draws: colour target (0 for none), depth target and the region.
struct VisualEffectTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom
};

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

    // Whether the context is bound; nothing is recorded.
    bool RenderShadow(uint32_t, const VisualEffectTargets&) const { return m_pModels != nullptr; }
    bool RenderVisual(uint32_t, const VisualEffectTargets&) const { return m_pModels != nullptr; }
    bool RenderBlend(uint32_t, const VisualEffectTargets&) const { return m_pModels != nullptr; }

private:
    VisualEffectConfig m_Config;
    VisualEffectFrame m_Frame;
    ModelVisSystem* m_pModels = nullptr;
    uint32_t m_uClears = 0;
    uint32_t m_uResets = 0;
    double m_dUpdateTime = 0.0;
};
} // namespace Graphics
