#pragma once
// Stand-in for the visual effects, until that subsystem lands: an effect system that binds
// effect contexts to model vis systems, and contexts that count their frames and record their
// shadow, visual and blend passes as named command sets on their system's pass stream. No
// effect is simulated or drawn.
#include <cstdint>

#include "Graphics/Scene/ScenePass.h"
#include "Types/Math/ZhqMatrixRow.h"

namespace Graphics
{
class ModelVisSystem;

// The effect system's statistics as the debug overlay shows them (zeros in the stand-in).
struct VisualEffectStats
{
    float preProcessMs = 0.0f;
    float processMs = 0.0f;
    float postProcessMs = 0.0f;
    int32_t allocatedVFXs = 0;
    int32_t allocatedVFXModels = 0;
    int32_t evaluatedLights = 0;
    int32_t submittedLights = 0;
    int32_t simulatedEffects = 0;
    int32_t simulatedEmitters = 0;
    int32_t simulatedParticles = 0;
    int32_t submittedSprites = 0;
    int32_t submittedTriangles = 0;
    int32_t renderedSurfaces = 0;
    int32_t renderedTriangles = 0;
    int32_t maxPSBs = 0;
    int32_t maxEffects = 0;
    int32_t maxEmitters = 0;
    int32_t maxParticles = 0;
    uint64_t heapBytes = 0;
    int32_t maxSimulationThreads = 0;
    uint8_t reserved[12] = {};
};
static_assert(sizeof(VisualEffectStats) == 96, "the statistics record is 96 bytes");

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

    // Into the bound system's pass stream; false without one.
    bool RenderShadow(uint32_t, const ScenePassTargets& targets) { return Record("Effects Shadow", targets, m_Frame.constantsB); }
    bool RenderVisual(uint32_t, const ScenePassTargets& targets) { return Record("Effects Visual", targets, m_Frame.constantsA); }
    bool RenderBlend(uint32_t, const ScenePassTargets& targets) { return Record("Effects Blend", targets, m_Frame.constantsA); }

private:
    friend class VisualEffectSystem;
    bool Record(const char* name, const ScenePassTargets& targets, uint16_t constants) const;
    VisualEffectConfig m_Config;
    VisualEffectFrame m_Frame;
    ModelVisSystem* m_pModels = nullptr;
    uint32_t m_uClears = 0;
    uint32_t m_uResets = 0;
    double m_dUpdateTime = 0.0;
};

// What keys a one-shot effect of a model vis: the vis, the instance key, the slot value and
// the trigger index.
struct VFXKey
{
    const void* vis = nullptr;
    uint32_t instanceKey = 0;
    uint32_t slot = 0;
    uint32_t index = 0;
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

    // The world view's effect system: created per game with its limits, updated each frame
    // and released; each call is recorded in the stand-in trace as "VisualEffectSystem ...".
    void Create(const uint32_t limits[4]);
    void Update(uint32_t worker, float elapsed);
    void Release();
    const uint32_t* GetLimits() const { return m_uLimits; }
    const VisualEffectStats& GetStats() const { return m_Stats; }
    VisualEffectStats& GetStatsForTests() { return m_Stats; }
    // Effects keyed by (owner, tag) at a world position; recorded as "VisualEffectSystem
    // PlayEffect ..." and "StopEffects ...".
    void PlayEffect(uint32_t worker, uint64_t owner, uint32_t tag, uint32_t nameHash, const float position[3], float scale,
                    uint32_t flags);
    void StopEffects(uint64_t owner, uint32_t tag);
    // A one-shot effect of the named type at the transform (row-major, translation in the last
    // row); recorded as "VisualEffectSystem SpawnEffect <hash> <x> <y> <z> <scale>" and counted.
    void SpawnEffect(uint32_t worker, uint32_t nameHash, const ZhqMatrixRow& transform, float scale);
    uint32_t GetSpawnCount() const { return m_uSpawns; }
    // The model vises' effect requests (any thread): recorded as "VisualEffectSystem
    // PlayVFXOnce <hash> ...", "PlaySoundVFX", "PlayImpactVFXOnce" and "PlayLightVFXOnce", with
    // the key's instance key, slot and index and the transform's translation.
    void PlayVFXOnce(uint32_t worker, const VFXKey& key, uint32_t nameHash, const float transform[16], float scale);
    void PlaySoundVFX(uint32_t worker, uint32_t nameHash, const float transform[16]);
    void PlayImpactVFXOnce(uint32_t worker, const VFXKey& key, uint32_t flagsA, uint32_t flagsB,
                           const float transform[16], float scale);
    void PlayLightVFXOnce(uint32_t worker, const VFXKey& key, uint32_t nameHash, const float transform[16], float scale,
                          uint32_t fog);
    // A joint marker shows only while the joint visualiser is on, which the stand-in never is.
    void AddJointMarker(uint32_t, const float*, uint32_t) {}
    // The impact effect of a trigger on a material, at the transform; recorded as
    // "VisualEffectSystem PlayImpactEffect <owner> <trigger flags> <material> <x> <y> <z> <scale> <flags>".
    void PlayImpactEffect(uint32_t worker, uint64_t owner, uint32_t triggerFlags, const ZhqMatrixRow& transform,
                          uint32_t flags, uint32_t materialHash, float scale, uint32_t extra);
    // An effect of the second effect table; nothing unless that table is enabled. Recorded as
    // "VisualEffectSystem PlaySecondaryEffect <owner> <hash> <x> <y> <z> <scale> <flags>".
    void PlaySecondaryEffect(uint32_t worker, uint64_t owner, uint32_t nameHash, const ZhqMatrixRow& transform,
                             float scale, uint32_t flags);
    void SetSecondaryTableEnabled(bool enabled) { m_bSecondaryTable = enabled; }

    // The map the effects are placed on. A plot key packs x in the low 32 bits and y in the
    // high 32 bits; its index is y * width + x.
    void SetMapSize(int32_t width, int32_t height)
    {
        m_iMapWidth = width;
        m_iMapHeight = height;
    }
    int64_t GetPlotIndex(uint64_t plotKey) const
    {
        return int64_t{static_cast<int32_t>(plotKey >> 32)} * m_iMapWidth + static_cast<int32_t>(plotKey);
    }
    // Cube coordinates (q, r, s) of the plot; all 0 unless the map has a size.
    void PlotToCube(uint64_t plotKey, int32_t out[3]) const
    {
        out[0] = out[1] = out[2] = 0;
        if (m_iMapWidth <= 0 || m_iMapHeight <= 0)
            return;
        // In 64 bits: keys far off the map must not overflow.
        const int64_t x = static_cast<int32_t>(plotKey);
        const int64_t y = static_cast<int32_t>(plotKey >> 32);
        const int64_t q = x - (y >> 1);
        out[0] = static_cast<int32_t>(q);
        out[1] = static_cast<int32_t>(y);
        out[2] = static_cast<int32_t>(-q - y);
    }

    // The particle lighting every effect is drawn with: 0 as authored, 1 and 2 forced (the
    // console cycles it).
    static constexpr uint32_t kLightingModes = 3;
    uint32_t GetForcedLightingMode() const { return m_uForcedLighting; }
    void SetForcedLightingMode(uint32_t mode) { m_uForcedLighting = mode % kLightingModes; }
    // The one receiver of effect sounds: (object, plot key x | y << 32, sound-engine event id).
    // A null function stores a receiver that does nothing.
    using AudioCallback = void (*)(void* object, uint64_t plotKey, uint32_t eventId);
    void SetAudioCallback(void* object, AudioCallback callback)
    {
        m_pAudioObject = object;
        m_pfnAudio = callback ? callback : &IgnoreAudio;
    }
    // An effect that carries a sound plays it on its plot (the effects call it during their
    // update; tests call it directly).
    void PlayEffectSound(uint64_t plotKey, uint32_t eventId) const { m_pfnAudio(m_pAudioObject, plotKey, eventId); }

private:
    static void IgnoreAudio(void*, uint64_t, uint32_t) {}

    void* m_pAudioObject = nullptr;
    AudioCallback m_pfnAudio = &IgnoreAudio;
    uint32_t m_uLiveContexts = 0;
    uint32_t m_uSpawns = 0;
    uint32_t m_uForcedLighting = 0;
    bool m_bSecondaryTable = false;
    uint32_t m_uLimits[4] = {0, 0, 0, 0};
    int32_t m_iMapWidth = 0;
    int32_t m_iMapHeight = 0;
    VisualEffectStats m_Stats;
};
} // namespace Graphics
