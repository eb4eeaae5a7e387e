#pragma once
// The short-lived and attached visual effects of the 3D world (impacts, auras, wave crashes):
// any thread posts requests, stops and re-keys (VFXRequests.cpp); once a frame VFX_Update
// applies them in that order, admits new instances against the limits, the time of day and the
// fog of war, keeps keyed instances alive while they are posted again, ages and culls them per
// view, feeds their lights to the dynamic light context and releases ended ones with their
// particle effects, model, light and sound. It also keeps the models that callers move
// themselves (a combat's shots in flight, VFXProjectileModels.cpp), applied after the stops.
//
// Threads: posters serialise on one spin lock per queue; VFX_Update swaps each queue out under
// its lock, so posting may overlap the frame step. Everything else runs on the owner's thread.
// Choices where the behaviour is left open:
// - The lighting mode is handed to the particle system unchanged.
// - Every lookup by key is a linear search of the live list in order; no index is kept.
// - A request with a non-finite position, axis, scale or tint is dropped and counted.
#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRequests.h"
#include "Platform/SpinLock.h"
#include "Types/BlockList.h"
#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqMatrixRow.h"

struct VFXEffectRecord;
struct LightEntry;
struct RenderView;
class DynLightContext;
class PlotVisibilityQuery;

namespace Particle
{
struct ParticleEffectParams;
}

namespace Graphics
{
class ModelVisSystem;
class VFXArtDefConsumer;
class VisualEffectContext;
class VFXParticles;

// The limits of one system (the world view's, or the smaller ones of the unit previewer).
struct VFXSettings
{
    uint32_t maxEffects = 512;
    uint32_t maxEmitters = 1024;
    uint32_t maxParticles = 17500;
    uint32_t maxEffectModels = 1024;
};
// The limits of the graphics option's effect detail level: 0 low, 1 high (out of range: the
// nearer of the two).
VFXSettings VFXSettingsForDetailLevel(int32_t level);

// The system's statistics as the debug overlay shows them.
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
    // Since configuration: requests applied (became or updated an instance, or played a sound),
    // refused (admission, limits, no asset), and dropped for non-finite values.
    uint32_t requestsApplied = 0;
    uint32_t requestsRefused = 0;
    uint32_t requestsNonFinite = 0;
};
static_assert(sizeof(VisualEffectStats) == 96, "the statistics record is 96 bytes");

// Effect models (a model vis per effect asset with models) are made by the model side; without
// a host an effect consists of its particle effects alone.
class VFXEffectModelHost
{
public:
    virtual ~VFXEffectModelHost() = default;
    // Null when the model cannot be made.
    virtual void* Create(uint32_t worker, const VFXEffectRecord& asset, const VFXRequest& request) = 0;
    virtual void Destroy(uint32_t worker, void* vis) = 0;
    virtual void PostPlacement(uint32_t worker, void* vis, const VFXRequest& request) = 0;
    virtual void PostAge(uint32_t worker, void* vis, float age, float progress) = 0;
    virtual void PostVisible(uint32_t worker, void* vis, bool visible) = 0;
};

struct EmitterLink
{
    int32_t effect = -1;
    int32_t next = -1;
};

// A dynamic light made from a light asset; it emits its lights through the frame's visitor.
struct VFXLight
{
    float colour[3] = {};
    float radius = 0.0f;
    float attenuation = 0.0f;
};

namespace VFXInstanceFlags
{
constexpr uint8_t kKeepAlive = 0x01;
constexpr uint8_t kJointMarker = 0x02;
constexpr uint8_t kAnonymous = 0x04;
constexpr uint8_t kFogTested = 0x08;
constexpr uint8_t kSpawned = 0x10;
constexpr uint8_t kAlive = 0x20;
constexpr uint8_t kNightScaledLight = 0x40;
} // namespace VFXInstanceFlags

// A model the system draws for a caller that moves it itself (a combat projectile in flight):
// the art's reference count with its two ids, placed by the caller's transform once moved.
struct VFXModelReference
{
    uint32_t count = 0;
    uint16_t first = 0;
    uint16_t second = 0;
};

struct VFXProjectileModel
{
    VFXKey key;
    VFXModelReference model;
    int32_t modelIndex = -1;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float scale = 1.0f;
    bool placed = false; // moved at least once
};

// What a caller asks of its models, applied in order with the next frame step.
struct VFXModelCommand
{
    enum class Kind : uint8_t
    {
        kAdd,
        kMove,
        kRemove
    };
    Kind kind = Kind::kAdd;
    VFXKey key;
    VFXModelReference model;
    int32_t modelIndex = -1;
    float transform[16] = {};
    float scale = 1.0f;
};

// The class of an effect collection hash: 1 "WeaponVFX", 2 "TerrainVFX", 3 "MaterialVFX", 0 any other.
uint32_t EffectCollectionClass(uint32_t collectionHash);

struct VFXInstance
{
    const void* asset = nullptr;
    VFXKey key;
    void* modelVis = nullptr;
    VFXLight* light = nullptr;
    float rotation[3][3] = {};
    float position[3] = {};
    int32_t hex[2] = {};
    int32_t emitterChain = -1;
    uint32_t view = 0; // first culling view that sees it; kNoView when none
    uint32_t timeOfDayTag = 0;
    uint32_t parameterB = 0;
    uint32_t parameterA = 0;
    float age = 0.0f;
    float duration = 0.0f;
    float radius = 0.0f; // 0: never culled
    uint8_t flags = 0;
    uint8_t variantsPresent[3] = {};
};

class VisualEffectSystem
{
public:
    static constexpr uint32_t kCullingViews = 12;
    static constexpr uint32_t kNoView = 12;
    static constexpr uint32_t kInstancesPerBlock = 29;
    static constexpr uint32_t kQueuedPerBlock = 8;

    // System flags.
    static constexpr uint8_t kDestroyAllPending = 0x02;
    static constexpr uint8_t kFogChanged = 0x04;
    static constexpr uint8_t kParticlesReady = 0x08;
    static constexpr uint8_t kLightsOn = 0x10;
    static constexpr uint8_t kClampFrameTime = 0x20;
    static constexpr uint8_t kDrawJoints = 0x40;
    static constexpr uint8_t kTimeOfDayAware = 0x80;

    static uint32_t DayTag();
    static uint32_t NightTag();
    static uint32_t AllTag();

    VisualEffectSystem();
    virtual ~VisualEffectSystem();
    VisualEffectSystem(const VisualEffectSystem&) = delete;
    VisualEffectSystem& operator=(const VisualEffectSystem&) = delete;

    // ---- Set-up (VFXSetup.cpp). Configure starts the particle system (when one is attached),
    // sizes and chains the links and keeps the limits; Release shuts the particles down and
    // destroys everything, keeping the links for the next Configure; Teardown also frees the
    // links and the lists. The owner's tables (registries, impacts) come from the consumer.
    void Configure(const VFXSettings& settings);
    void Release();
    void Teardown();
    bool IsConfigured() const { return m_bConfigured; }
    const VFXSettings& GetSettings() const { return m_Settings; }
    uint32_t GetLinkCapacity() const { return m_uLinkCount; }
    const EmitterLink* GetLinks() const { return m_Links.get(); }
    void SetOwner(VFXArtDefConsumer* owner) { m_pOwner = owner; }
    VFXArtDefConsumer* GetOwner() const { return m_pOwner; }
    // The art changed: when configured, every instance goes (their assets may be gone) and the
    // system is configured again with the same settings, so the particle definitions are new;
    // so are its contexts' (they were lent the same art).
    virtual void OnArtDefinitionsChanged(uint32_t worker);
    // Cube coordinates of a hex (column, row): (0, 0, 0) without a map; and its index in the map.
    void HexToCube(const int32_t hex[2], int32_t out[3]) const;
    int32_t HexIndex(const int32_t hex[2]) const;

    // The map: world-to-grid matrix, size in hexes, wrap, and the hex size that makes the
    // wrap width (hex size x columns).
    void SetMap(const ZhqMatrixRow& worldToGrid, int32_t columns, int32_t rows, bool wraps, uint32_t hexSize);
    void SetVisibilityMap(const PlotVisibilityQuery* map) { m_pVisibility = map; }
    void SetDynamicLights(DynLightContext* lights) { m_pLights = lights; }
    // Null: effects have no particles (the ready bit clears).
    void SetParticles(VFXParticles* particles);
    void SetEffectModels(VFXEffectModelHost* models) { m_pModels = models; }
    VFXParticles* GetParticles() const { return m_pParticles; }
    VFXEffectModelHost* GetEffectModels() const { return m_pModels; }
    // The light environment's threshold on the light-map weight above which it is night.
    void SetNightThreshold(float threshold) { m_fNightThreshold = threshold; }
    float GetNightThreshold() const { return m_fNightThreshold; }
    void SetLightsOn(bool on) { SetFlag(kLightsOn, on); }
    void SetTimeOfDayAware(bool on) { SetFlag(kTimeOfDayAware, on); }
    void SetJointsShown(bool on) { SetFlag(kDrawJoints, on); }
    // The world view: the local player changed / a plot's visibility changed.
    void RequestDestroyAll() { SetFlag(kDestroyAllPending, true); }
    void NotifyFogChanged() { SetFlag(kFogChanged, true); }
    uint8_t GetFlags() const { return m_nFlags; }

    // The sound switch flags of a sound id in the loaded banks (the application's, reached
    // through the world view's host); -1 when none. Null answers -1.
    using SwitchFlagsLookup = int64_t (*)(uint32_t soundId);
    void SetSwitchFlagsLookup(SwitchFlagsLookup lookup) { m_pfnSwitchFlags = lookup; }
    // The one receiver of effect sounds: (object, hex column | row << 32, sound value). A null
    // function stores one that does nothing.
    using AudioCallback = void (*)(void* object, uint64_t hexKey, uint32_t soundValue);
    void SetAudioCallback(void* object, AudioCallback callback)
    {
        m_pAudioObject = object;
        m_pfnAudio = callback ? callback : &IgnoreAudio;
    }
    void PlayEffectSound(uint64_t hexKey, uint32_t soundValue) const { m_pfnAudio(m_pAudioObject, hexKey, soundValue); }

    // The name hash of the terrain type of a plot (column, row), or a fixed hash for special
    // plots; 0 when none. The world view fills it; without one every plot answers 0.
    using TerrainHashLookup = uint32_t (*)(int32_t column, int32_t row);
    void SetTerrainHashLookup(TerrainHashLookup lookup) { m_pfnTerrainHash = lookup; }
    // The terrain hash of the plot under a world point (x, y); 0 without a map or a lookup.
    uint32_t GetTerrainHashAt(const float position[3]) const;

    // ---- Caller-driven models (VFXProjectileModels.cpp), from any thread under their own
    // lock, applied with the next frame step: add under a key (an existing key takes the new
    // model), move (a transform or scale that is not finite is dropped and counted), remove.
    void AddProjectileModel(const VFXModelReference& model, const VFXKey& key);
    void MoveProjectileModel(uint32_t worker, const VFXKey& key, int32_t modelIndex, const float transform[16],
                             float scale);
    void RemoveProjectileModel(uint32_t worker, const VFXKey& key);
    uint32_t GetProjectileModelCount() const { return uint32_t(m_ProjectileModels.size()); }
    // Null when no model has the key.
    const VFXProjectileModel* FindProjectileModel(const VFXKey& key) const;
    // Copies of the queued model commands, in posting order.
    std::vector<VFXModelCommand> PeekModelCommands() const;

    // The particle lighting effects are drawn with: 0 as authored, 1 and 2 forced.
    static constexpr uint32_t kLightingModes = 3;
    uint32_t GetForcedLightingMode() const { return m_uLightingMode; }
    void SetForcedLightingMode(uint32_t mode) { m_uLightingMode = mode % kLightingModes; }

    // ---- Posting, from any thread (VFXRequests.cpp). The transform is row-major: X, Y, Z
    // axes, then the position. Nothing is posted when no asset (nor a default) is found.
    void PlayImpactVFX(const VFXKey& key, uint32_t impactHash, const float transform[16], uint32_t categoryHash,
                       uint32_t typeHash, float scale, bool fog);
    void PlayImpactVFXOnce(const VFXKey& key, uint32_t impactHash, const float transform[16], uint32_t categoryHash,
                           uint32_t typeHash, float scale, bool fog);
    void PlayImpactVFXAnonymous(uint32_t impactHash, const float transform[16], uint32_t categoryHash,
                                uint32_t typeHash, float scale, bool fog);
    void PlayVFX(const VFXKey& key, uint32_t assetHash, const float transform[16], float scale, bool fog);
    void PlayVFXOnce(const VFXKey& key, uint32_t assetHash, const float transform[16], float scale, bool fog);
    void PlayLightVFX(const VFXKey& key, uint32_t lightHash, const float transform[16], float scale, bool fog);
    void PlayLightVFXOnce(const VFXKey& key, uint32_t lightHash, const float transform[16], float scale, bool fog);
    void PlaySoundVFX(const float transform[16], uint32_t soundSwitchId, bool fog);
    void AddJointMarker(const float transform[16], bool fog);
    void StopVFX(const VFXKey& key);
    void RekeyVFX(const VFXKey& from, const VFXKey& to);
    // Appends a built request as it stands (the posting operations end here).
    void Post(const VFXRequest& request);

    // ---- The frame step and the rest, on the owner's thread.
    void VFX_Update(uint32_t worker, const RenderView& view);
    void DestroyAll(uint32_t worker);
    // Destroys the live instance with the key at once (the particle system's mesh particles
    // that ended); false when there is none.
    bool DestroyKeyed(const VFXKey& key);
    // A mesh particle's request, applied at once (made on first sight, moved after); whether a
    // live instance has its key now.
    bool ApplyMeshParticle(const VFXRequest& request) { return ApplyRequest(request); }
    bool HasLiveKey(const VFXKey& key) const;
    // The effect asset of the name hash, without the default effect's stand-in; null: none.
    const VFXEffectRecord* FindNamedEffect(uint32_t nameHash) const;
    // Effect instances made for mesh particles since configuration.
    uint32_t GetSpawnedCount() const { return m_uSpawned; }
    void GetHex(const float position[3], int32_t& column, int32_t& row) const;
    bool IsHexVisible(int32_t column, int32_t row) const;

    // A context of a scene's own effects (the unit preview's) bound to its model set: a system of
    // its own lent this one's art (VisualEffectContext.h); the model set plays into it. A bound
    // context stays where it is until destroyed.
    void CreateContext(VisualEffectContext& context, ModelVisSystem& models);
    void DestroyContext(VisualEffectContext& context);
    uint32_t GetLiveContexts() const { return uint32_t(m_Contexts.size()); }

    // ---- Reading.
    uint32_t GetLiveCount() const { return m_Live.Count(); }
    const VFXInstance& GetInstance(uint32_t index) const { return m_Live[index]; }
    // Index of the live instance with the key; -1 when none.
    int32_t FindInstance(const VFXKey& key) const;
    uint32_t GetFreeLinkCount() const { return m_uFreeLinks; }
    uint32_t GetEffectModelCount() const { return m_uEffectModels; }
    uint32_t GetCurrentTag() const { return m_uCurrentTag; }
    uint32_t GetPendingRequests() const;
    // Copies of the queued requests, in posting order (tests and the debug overlay).
    std::vector<VFXRequest> PeekRequests() const;
    // Copies of the queued stops, in posting order.
    std::vector<VFXKey> PeekStops() const;
    // Counts of instances, models and lights always; the particle figures and limits only while
    // the particle system is ready (zero otherwise).
    const VisualEffectStats& GetStats() const { return m_Stats; }
    void GetStats(VisualEffectStats& out) const { out = m_Stats; }
    Math::TinyMT& GetRandom() { return m_Random; }
    VisualEffectStats& GetStatsForTests() { return m_Stats; }
    // The chain's particle effect handles in order (tests and the hand-off).
    uint32_t GetChainEffects(int32_t chain, int32_t* out, uint32_t capacity) const;

private:
    using InstanceList = Types::BlockList<VFXInstance, kInstancesPerBlock>;
    using RequestList = Types::BlockList<VFXRequest, kQueuedPerBlock>;
    using KeyList = Types::BlockList<VFXKey, kQueuedPerBlock>;
    using RekeyList = Types::BlockList<VFXRekey, kQueuedPerBlock>;

    static void IgnoreAudio(void*, uint64_t, uint32_t) {}
    void SetFlag(uint8_t flag, bool on) { m_nFlags = on ? uint8_t(m_nFlags | flag) : uint8_t(m_nFlags & ~flag); }
    bool Has(uint8_t flag) const { return (m_nFlags & flag) != 0; }
    const VFXEffectRecord* FindEffectAsset(uint32_t nameHash) const;
    const LightEntry* FindLightAsset(uint32_t nameHash) const;
    // Builds the request straight into the queue's next slot under its lock (no record copied).
    void PostBuilt(const VFXKey& key, const void* asset, float scale, const float transform[16], uint8_t flags,
                   uint32_t soundValue);
    void PostImpact(const VFXKey& key, uint32_t impactHash, const float transform[16], uint32_t categoryHash,
                    uint32_t typeHash, float scale, bool fog, bool keepAlive, bool anonymous);

    bool ApplyRequest(const VFXRequest& request);
    bool UpdateInPlace(VFXInstance& instance, const VFXRequest& request);
    bool PassesEffectTest(const VFXEffectRecord& asset) const;
    bool CreateEffect(VFXInstance& instance, const VFXEffectRecord& asset, const VFXRequest& request);
    bool CreateLight(VFXInstance& instance, const LightEntry& asset);
    void EffectParams(Particle::ParticleEffectParams& out, const VFXEffectRecord& asset,
                      const VFXRequest& request) const;
    void ReleaseChain(int32_t chain);
    void DestroyInstance(VFXInstance& instance);
    void RemoveAt(uint32_t index);
    void RemoveKey(const VFXKey& key);
    void ApplyTimeOfDayAndFog(const RenderView& view);
    void UpdateLive(const RenderView& view);
    void EmitLight(const VFXInstance& instance, float scale);
    uint32_t CurrentVariant() const;
    uint64_t PackHex(const int32_t hex[2]) const;
    void ChainLinks(uint32_t count);
    void PostModelCommand(const VFXModelCommand& command);
    void ApplyModelCommands();
    void ClearProjectileModels();
    void RefreshStats();

    VFXArtDefConsumer* m_pOwner = nullptr;
    const PlotVisibilityQuery* m_pVisibility = nullptr;
    DynLightContext* m_pLights = nullptr;
    VFXParticles* m_pParticles = nullptr;
    VFXEffectModelHost* m_pModels = nullptr;
    ZhqMatrixRow m_WorldToGrid = ZhqMatrixRow::Identity();
    CullingVolumeSet m_Volumes;
    void* m_pAudioObject = nullptr;
    AudioCallback m_pfnAudio = &IgnoreAudio;
    SwitchFlagsLookup m_pfnSwitchFlags = nullptr;
    TerrainHashLookup m_pfnTerrainHash = nullptr;
    std::vector<VFXModelCommand> m_ModelCommands;
    std::vector<VFXModelCommand> m_TakenModelCommands;
    std::vector<VFXProjectileModel> m_ProjectileModels;
    std::vector<VisualEffectContext*> m_Contexts;
    mutable Platform::SpinLock m_ModelLock;
    int32_t m_iColumns = 0;
    int32_t m_iRows = 0;
    bool m_bWraps = false;
    std::unique_ptr<EmitterLink[]> m_Links;
    uint32_t m_uLinkCount = 0;
    InstanceList m_Live;
    RequestList m_Requests;
    KeyList m_Stops;
    RekeyList m_Rekeys;
    // The frame step's own lists, swapped with the posting queues under their locks.
    RequestList m_TakenRequests;
    KeyList m_TakenStops;
    RekeyList m_TakenRekeys;
    Math::TinyMT m_Random; // the four random values of each effect model
    mutable Platform::SpinLock m_RequestLock;
    mutable Platform::SpinLock m_StopLock;
    mutable Platform::SpinLock m_RekeyLock;
    VFXSettings m_Settings;
    uint32_t m_uEffectModels = 0;
    int32_t m_iFirstFreeLink = -1;
    uint32_t m_uFreeLinks = 0;
    uint32_t m_uWorker = 0;
    uint32_t m_uHexSize = 0;
    uint32_t m_uLightsEvaluated = 0;
    uint32_t m_uLightsSubmitted = 0;
    uint32_t m_uCurrentTag = 0;
    float m_fNightFactor = 1.0f;
    float m_fNightThreshold = 0.5f;
    uint32_t m_uLightingMode = 0;
    uint32_t m_uSpawned = 0;
    uint8_t m_nFlags = 0;
    bool m_bConfigured = false;
    VisualEffectStats m_Stats;
};
} // namespace Graphics
