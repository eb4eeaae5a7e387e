#pragma once
// Stand-in for the scene support's model set, until that subsystem lands: it keeps the ids of
// the instances built into it and records each of its passes as one named command set on its
// own stream (pipeline template 0, the constant set bound in slot 0), emptied when the frame's
// build starts. The effects bound to the set record theirs there too. Nothing is drawn.
#include <cstdint>
#include <vector>

namespace Graphics
{
class CommandStream;
class VisualEffectContext;
class VisualEffectSystem;

// Eight capacities of a set; the defaults are the world view's.
struct ModelVisConfig
{
    uint32_t values[8] = {128, 4096, 1048576, 1, 1, 0, 524288, 256};
};

// Where a pass draws: colour target (0 for none), depth target and the region.
struct ScenePassTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom
};

// Records one pass as a command set named name and submits it; false when refused.
bool RecordScenePass(CommandStream& stream, const char* name, const ScenePassTargets& targets, uint16_t constants);

class ModelVisSystem
{
public:
    // Makes the set's stream; Shutdown releases it.
    void Initialize(VisualEffectContext* effects, const ModelVisConfig& config);
    void Shutdown();
    CommandStream* GetStream() const { return m_pStream; }
    bool IsInitialized() const { return m_bInitialized; }
    const ModelVisConfig& GetConfig() const { return m_Config; }

    // Drops the set's instances.
    void Reset(uint32_t worker);
    // The world view's two sets (world and effects): loaded once, released per game; each
    // call is recorded in the stand-in trace under the set's name.
    void Load(const char* traceName, VisualEffectSystem* effects);
    void Release(uint32_t worker);
    void Unload();
    // The world view's per-frame apply of queued messages (recorded when loaded by it).
    void ApplyQueuedMessages();
    void AddInstance(uint64_t id) { m_Instances.push_back(id); }
    const std::vector<uint64_t>& GetInstances() const { return m_Instances; }

    // The frame's queued vis messages (none in the stand-in) and the start of its build.
    void UpdateVises() { ++m_uVisUpdates; }
    void Render(uint32_t worker, double time);
    uint32_t GetVisUpdates() const { return m_uVisUpdates; }
    double GetRenderTime() const { return m_dRenderTime; }

    bool RenderShadow(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);
    bool RenderOSM(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);
    bool RenderVisual(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);
    bool RenderBlend(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);

private:
    ModelVisConfig m_Config;
    VisualEffectContext* m_pEffects = nullptr;
    CommandStream* m_pStream = nullptr;
    std::vector<uint64_t> m_Instances;
    uint32_t m_uVisUpdates = 0;
    double m_dRenderTime = 0.0;
    bool m_bInitialized = false;
    const char* m_szTraceName = nullptr;
};
} // namespace Graphics
