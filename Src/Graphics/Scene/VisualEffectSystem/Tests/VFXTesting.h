/*
 * Stands in for the particle library, the model host and the asset registries, so that a test can
 * drive the effect system and read back what it asked for. A name is hashed, the registry turns
 * the hash into an asset's record, and the definition keys in that record select emitter counts in
 * the particle fake. Created effects are appended and keep their index for good, which makes the
 * index a stable handle for later calls. Ending one marks it and lowers the running totals, so a
 * test can still inspect it. The registry stores plain pointers, so the assets have to outlive
 * their use through it.
 */
#pragma once
// Fakes around the visual effect system: particles that count effects and emitters against
// small limits, an effect-model host that counts its models, registries over a few records,
// and effect assets with given definition keys.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "Graphics/Libraries/LightLibrary.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/TextHash.h"

namespace VFXTesting
{
inline uint32_t Hash(const char* name)
{
    return Platform::HashString(name);
}

// Definition keys name their emitter counts per variant: emitters[key] = {v0, v1, v2}.
class FakeParticles final : public Graphics::VFXParticles
{
public:
    uint32_t maxEffects = 100000;
    uint32_t maxEmitters = 100000;
    std::map<uint64_t, std::array<uint32_t, 3>> emitters;
    struct Effect
    {
        uint64_t key = 0;
        uint32_t variant = 0;
        uint32_t emitterCount = 0;
        float x = 0.0f;
        uint8_t visible = 1;
        uint8_t passThrough = 0;
        bool ended = false;
    };
    std::vector<Effect> effects;
    // With 2, two creations succeed and the third returns index -1. The counter then rests at 0,
    // so later ones fail as well until a test sets it again.
    int32_t failAfter = -1; // creations left before one fails; -1 never
    uint32_t releasedAll = 0;

    // Running totals spare the limit checks a walk over ended entries. CreateEffect,
    // SetEffectVariant and End have to keep them equal to the sums over the effects not yet ended.
    uint32_t live = 0;
    uint32_t liveEmitters = 0;
    uint32_t Live() const { return live; }
    uint32_t LiveEmitters() const { return liveEmitters; }
    void End(Effect& e)
    {
        // A second end must not count again: live is unsigned and would wrap below zero.
        if (e.ended)
            return;
        e.ended = true;
        --live;
        liveEmitters -= e.emitterCount;
    }
    bool CanCreateEffects(uint32_t count) const override { return Live() + count <= maxEffects; }
    bool CanCreateEmitters(uint32_t count) const override { return LiveEmitters() + count <= maxEmitters; }
    bool IsDefinitionRegistered(uint64_t key) const override { return emitters.count(key) != 0; }
    // Slot 0 is shared by variants 1 and 2. For counts {0, 0, 1}, variant 0 gives 1, variant 1
    // gives 0 + 0 = 0 and variant 2 gives 0 + 1 = 1. An unregistered key gives 0.
    uint32_t GetEmitterCount(uint64_t key, uint32_t variant) const override
    {
        const auto found = emitters.find(key);
        if (found == emitters.end())
            return 0;
        // Variant 0 runs every group.
        return variant == 0 ? found->second[0] + found->second[1] + found->second[2]
                            : found->second[0] + found->second[variant > 2 ? 0 : variant];
    }
    void CreateEffect(const Particle::ParticleEffectParams& params, int32_t& index) override
    {
        // Set before the checks, so that a refusal leaves -1 as the result. An unregistered key
        // does not use up failAfter.
        index = -1;
        if (failAfter == 0 || !IsDefinitionRegistered(params.assetKey))
            return;
        if (failAfter > 0)
            --failAfter;
        effects.push_back(Effect{params.assetKey, params.variant, GetEmitterCount(params.assetKey, params.variant),
                                 params.matrix[12], 1, params.passThrough, false});
        ++live;
        liveEmitters += effects.back().emitterCount;
        index = int32_t(effects.size() - 1);
    }
    void UpdateEffect(int32_t index, float seconds) override
    {
        // Exactly zero seconds ends the effect; other steps change nothing, as no particle ages
        // are kept. An index outside the list, -1 included, makes at() throw.
        if (seconds == 0.0f)
            End(effects.at(size_t(index)));
    }
    void SetEffectVisible(int32_t index, uint8_t visible) override { effects.at(size_t(index)).visible = visible; }
    void SetEffectVariant(int32_t index, uint32_t variant) override
    {
        Effect& e = effects.at(size_t(index));
        e.variant = variant;
        // The old count leaves the total before it is overwritten. An ended effect already gave
        // its count back in End, so it must stay out of both adjustments.
        if (!e.ended)
            liveEmitters -= e.emitterCount;
        e.emitterCount = GetEmitterCount(e.key, variant);
        if (!e.ended)
            liveEmitters += e.emitterCount;
    }
    void SetEffectTransform(int32_t index, const Particle::ParticleEffectParams& params) override
    {
        effects.at(size_t(index)).x = params.matrix[12];
    }
    void SetEffectPassThrough(int32_t index, uint8_t passThrough) override
    {
        effects.at(size_t(index)).passThrough = passThrough;
    }
    // Logs the x part of the shift and leaves the entry's own x alone, so a test can tell a shift
    // from a transform update.
    void TranslateEffect(int32_t index, const float delta[3]) override { shifts.push_back({index, delta[0]}); }
    void ReleaseAllEffects() override
    {
        ++releasedAll;
        for (Effect& e : effects)
            End(e);
    }
    std::vector<std::pair<int32_t, float>> shifts;
};

class FakeModels final : public Graphics::VFXEffectModelHost
{
public:
    std::set<void*> live;
    std::map<void*, bool> visible;
    std::map<void*, float> age;
    uint32_t made = 0;
    // The addresses of these elements are the model handles. A deque keeps them valid while it
    // grows at the end, which a vector would not, and as nothing is popped no handle is ever
    // reused.
    std::deque<int> storage;

    void* Create(uint32_t, const VFXEffectRecord&, const Graphics::VFXRequest&) override
    {
        storage.push_back(int(made++));
        live.insert(&storage.back());
        return &storage.back();
    }
    // The last visible and age values of a destroyed model stay readable.
    void Destroy(uint32_t, void* vis) override { live.erase(vis); }
    void PostPlacement(uint32_t, void*, const Graphics::VFXRequest&) override {}
    void PostAge(uint32_t, void* vis, float a, float) override { age[vis] = a; }
    void PostVisible(uint32_t, void* vis, bool on) override { visible[vis] = on; }
};

// Effect records by name; unknown names give the default (when one is set).
class Registry final : public Graphics::VFXEffectRegistry, public Graphics::VFXLightRegistry
{
public:
    std::map<uint32_t, const VFXEffectRecord*> effects;
    std::map<uint32_t, const LightEntry*> lights;
    const VFXEffectRecord* defaultEffect = nullptr;
    const LightEntry* defaultLight = nullptr;

    // A miss is null here; the fallback is a separate question, asked through DefaultEffect.
    const VFXEffectRecord* FindEffect(uint32_t hash) const override
    {
        const auto found = effects.find(hash);
        return found == effects.end() ? nullptr : found->second;
    }
    const VFXEffectRecord* DefaultEffect() const override { return defaultEffect; }
    const LightEntry* FindLight(uint32_t hash) const override
    {
        const auto found = lights.find(hash);
        return found == lights.end() ? nullptr : found->second;
    }
    const LightEntry* DefaultLight() const override { return defaultLight; }
};

// An effect asset: its definition keys, whether it has a model, its tag and radius.
class Asset
{
public:
    Asset(std::vector<uint64_t> keys, uint32_t models = 0, const char* timeOfDay = "All", float radius = 0.0f)
        : m_Keys(std::move(keys))
    {
        // Sized in full before the record takes its pointer; growing the vector later could move
        // the names and leave the record pointing at freed memory.
        m_Names.resize(m_Keys.size());
        for (size_t i = 0; i < m_Keys.size(); ++i)
            m_Names[i].nKey = m_Keys[i];
        record.pBlobNames = m_Names.empty() ? nullptr : m_Names.data();
        record.nBlobNames = uint32_t(m_Names.size());
        record.nModelCount = models;
        record.nTimeOfDayHash = Platform::HashString(timeOfDay);
        record.fVisibilityRadius = radius;
        record.bApplyLocalOrientation = 0;
    }
    // m_Names is declared after record and so is destroyed before it; clearing the pointer keeps
    // the record from outliving its names with a stale address.
    ~Asset() { record.pBlobNames = nullptr; }
    // A copied record would still point at the names of the asset it came from.
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    VFXEffectRecord record;

private:
    std::vector<uint64_t> m_Keys;
    std::vector<VFXBlobName> m_Names;
};

// Translation sits in elements 12 to 14 and the axes on the diagonal. An axisLength of 0 gives
// axes without a direction, which a test uses as a bad transform.
inline void Place(float out[16], float x, float y, float z, float axisLength = 1.0f)
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0f;
    out[0] = out[5] = out[10] = axisLength;
    out[12] = x;
    out[13] = y;
    out[14] = z;
    out[15] = 1.0f;
}

// A frame's view: frame time and light-map weight; it builds no culling volumes of its own
// unless given a camera, so radius-0 instances are the only ones seen.
inline RenderView View(float frameTime, float lightMapWeight = 0.0f)
{
    RenderView view;
    view.frameTime = frameTime;
    view.lighting.lightMapWeight = lightMapWeight;
    return view;
}
} // namespace VFXTesting
