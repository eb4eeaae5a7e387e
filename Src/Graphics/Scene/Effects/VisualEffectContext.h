#pragma once
// The effects of a scene that is not the world (the unit preview): a visual effect system of
// its own, with its own particle system drawn through the preview pass tables, whose effect
// models live in the model set the context is bound to. The world's system makes it
// (VisualEffectSystem::CreateContext) and lends it its effect art and particle definitions, so
// the models' triggers play the same effects as in the world, drawn only in the scene's passes.
#include <cstdint>
#include <memory>

struct RenderView;

namespace Graphics
{
class CommandStream;
class ModelVisSystem;
class VisualEffectSystem;

// Where a pass draws: colour target (0 for none), depth target and the region.
struct VisualEffectTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom; all 0: the whole target
};

// Four capacities (effects, emitters, particles, effect models) and a flag; the defaults are
// the world view's.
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
    VisualEffectContext();
    ~VisualEffectContext();
    VisualEffectContext(const VisualEffectContext&) = delete;
    VisualEffectContext& operator=(const VisualEffectContext&) = delete;
    VisualEffectContext(VisualEffectContext&&) noexcept;
    VisualEffectContext& operator=(VisualEffectContext&&) noexcept;

    // Sizes the context's system (and starts its particles) while bound; kept for a later bind.
    void Configure(const VisualEffectConfig& config);
    const VisualEffectConfig& GetConfig() const { return m_Config; }
    // Removes every effect / drops the instances for the worker.
    void Clear();
    void Reset(uint32_t worker);
    // The frame step of the context's effects (VFX_Update) for the scene's view.
    void Update(uint32_t worker, const RenderView& view);
    // The particle frame and the culling views of the scene's view.
    void PrepareFrame(uint32_t worker, const RenderView& view, const VisualEffectFrame& frame);
    const VisualEffectFrame& GetFrame() const { return m_Frame; }
    uint32_t GetResets() const { return m_uResets; }
    // The model vis system the context is bound to; null while unbound.
    ModelVisSystem* GetModels() const { return m_pModels; }
    // The context's own effect system (the owner its model set plays effects into); null while
    // unbound.
    VisualEffectSystem* GetSystem() const;
    // Binds a fresh context over the models, lent the parent's art; unbinds with null models.
    void Bind(const VisualEffectSystem* parent, ModelVisSystem* models);

    // The passes, into the targets on the model set's pass stream: the particles' shadows into
    // the opacity shadow map, pass 0's particles (visual), passes 1 and 2 (blend). The number
    // of views drawn; 0 while unbound or without particles.
    uint32_t RenderShadow(uint32_t worker, const VisualEffectTargets& targets) const;
    uint32_t RenderVisual(uint32_t worker, const VisualEffectTargets& targets) const;
    uint32_t RenderBlend(uint32_t worker, const VisualEffectTargets& targets) const;

private:
    struct Parts;
    uint32_t DrawPass(uint32_t worker, uint32_t pass, const VisualEffectTargets& targets) const;
    CommandStream* PassStream() const;

    std::unique_ptr<Parts> m_pParts;
    VisualEffectConfig m_Config;
    VisualEffectFrame m_Frame;
    ModelVisSystem* m_pModels = nullptr;
    uint32_t m_uResets = 0;
};
} // namespace Graphics
