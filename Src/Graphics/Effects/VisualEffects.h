#pragma once
// Stand-in for the visual effects, until that subsystem lands: an effect system that binds
// effect contexts to model sets, and contexts that count their frames and record their
// shadow, visual and blend passes as named command sets on their model set's stream. No
// effect is simulated or drawn.
#include <cstdint>

#include "Graphics/Scene/ModelVisSystem.h"

namespace Graphics
{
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
    // The model set the context is bound to; null while unbound.
    ModelVisSystem* GetModels() const { return m_pModels; }

    bool RenderShadow(uint32_t, const ScenePassTargets& targets)
    {
        CommandStream* stream = m_pModels ? m_pModels->GetStream() : nullptr;
        return stream && RecordScenePass(*stream, "Effects Shadow", targets, m_Frame.constantsB);
    }
    bool RenderVisual(uint32_t, const ScenePassTargets& targets)
    {
        CommandStream* stream = m_pModels ? m_pModels->GetStream() : nullptr;
        return stream && RecordScenePass(*stream, "Effects Visual", targets, m_Frame.constantsA);
    }
    bool RenderBlend(uint32_t, const ScenePassTargets& targets)
    {
        CommandStream* stream = m_pModels ? m_pModels->GetStream() : nullptr;
        return stream && RecordScenePass(*stream, "Effects Blend", targets, m_Frame.constantsA);
    }

private:
    friend class VisualEffectSystem;
    VisualEffectConfig m_Config;
    VisualEffectFrame m_Frame;
    ModelVisSystem* m_pModels = nullptr;
    uint32_t m_uClears = 0;
    uint32_t m_uResets = 0;
    double m_dUpdateTime = 0.0;
};

class VisualEffectSystem
{
public:
    void CreateContext(VisualEffectContext& context, ModelVisSystem& models)
    {
        context = VisualEffectContext{};
        context.m_pModels = &models;
        ++m_uLiveContexts;
    }
    void DestroyContext(VisualEffectContext& context)
    {
        if (context.m_pModels && m_uLiveContexts > 0)
            --m_uLiveContexts;
        context.m_pModels = nullptr;
    }
    uint32_t GetLiveContexts() const { return m_uLiveContexts; }

private:
    uint32_t m_uLiveContexts = 0;
};
} // namespace Graphics
