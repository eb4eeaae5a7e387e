#pragma once
// The program's one owner of the particle kit: its memory block, the registry of effect
// definitions (64-bit keys), their textures and external resources, the shader variants the
// emitters select by their shader file's name, and the effect instances with their effect and
// emitter records. Everything runs on the owner's thread; only the kit's memory set-up takes a
// process-wide lock, since the kit keeps a global current context.
//
// Choices where the behaviour is left open:
// - A blob with more than 128 emitter definitions is refused (no registration).
// - A variant above 2 counts as 0; an emitter definition whose group is above 2 counts and runs
//   as group 0.
// - The render slot count is at most 32 (one bit of the group mask each).
// - Variation draws from one generator per worker index of the job manager, however many.
// - Draw type 4 writes no vertices, so its emitters get no batch.
// - Quads start on a whole quad of the shared index pattern: before a quad or strip emitter
//   the vertex count is padded to a multiple of 4 with 6 indices per 4 vertices.
// - The batch-job array is bounded (4,096 jobs); a full one is waited for and handed over.
// - A frame with no live emitter also clears the last frame's batches and ages the pools.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Particle/Particle_RenderBuffer/ParticleRenderBuffer.h"
#include "Particle/Particle_SDK/IndexLinkedArray.h"
#include "Particle/Particle_SDK/ParticleVertices.h"
#include "ParticleKit/ParticleKit.h"
#include "Platform/Jobs/Job.h"

struct ZhqMatrixRow;

namespace Texture
{
struct ImageDesc;
}

namespace Particle
{
struct ParticleShaderVariant;

struct ParticleSystemSettings
{
    using PerViewResourceQuery = uint32_t (*)(uint32_t renderSlot, uint32_t viewIndex);
    using ViewQuery = uint16_t (*)(uint32_t renderSlot, uint32_t viewIndex, uint8_t definitionByte);
    // The block is the emitter's shader block of blockBytes (null and 0 for the base variants).
    using ShaderVariantFactory = void (*)(uint32_t kind, const uint8_t* shaderBlock, uint32_t blockBytes,
                                          ParticleShaderVariant& variant);

    PerViewResourceQuery perViewResourceQuery = nullptr;
    ViewQuery viewStateQuery = nullptr;
    ViewQuery viewPipelineQuery = nullptr;
    ShaderVariantFactory shaderVariantFactory = nullptr;
    float globalVector[3] = {};
    float fixedAxes[3][3] = {};
    uint32_t renderSlotCount = 1; // 0 and 1 both mean 1
    uint32_t maxDefinitions = 0;
    uint32_t maxEffects = 0;
    uint32_t maxEmitters = 0;
    uint32_t maxParticles = 0;
    uint32_t jobCount = 1;
    uint32_t drawListSize = 0;
    uint32_t drawOrder = 0; // 1-3 as they are, 4 the kit's 5, others 0
    uint32_t profilerThreshold = 0;
    uint8_t allGroupsActive = 0;
    uint8_t usePerViewResources = 0;
    uint8_t externalTextures = 0;
};

struct ParticleShaderVariant : IndexLinkedRecord
{
    uint32_t wordA = 0;                     // low 16 bits: resource 4 of a draw
    uint32_t wordB = 0;                     // low 16 bits: the state handle set of every draw of the variant
    int32_t bindings[4] = {-1, -1, -1, -1}; // batch texture, own texture, caller resources 0 and 1
    uint16_t texture = 0;                   // fake volume only
};

// Shader variant kinds the factory makes.
enum ParticleShaderKind : uint32_t
{
    kShaderDefault = 0,
    kShaderGlow = 1,
    kShaderBrightness = 2,
    kShaderMask = 3,
    kShaderFakeVolume = 4,
};

class ParticleResourceInterface
{
public:
    using ImageLoader = const void* (*)(void* owner, const char* name, Texture::ImageDesc& image);
    using ImageRelease = void (*)(void* owner, const void* imageData);
    using Resolver = uint32_t (*)(void* owner, const char* name, bool reload);

    virtual ~ParticleResourceInterface();
    virtual uint16_t RegisterTexture(const char* name, bool reload) = 0;
    virtual void ReleaseTexture(const char* name) = 0;
    virtual uint32_t RegisterExternalResource(const char* name, bool reload) = 0;
    virtual void ReleaseExternalResource(const char* name) = 0;
    virtual void OnEmitterDefinitionLoaded(const char* name, ParticleKit::EmitterDefinition* emitter) = 0;
    virtual void OnEmitterDefinitionReleased(ParticleKit::EmitterDefinition* emitter) = 0;

    // A null resolver restores the default (returns 0).
    void SetOwner(void* owner) { m_owner = owner; }
    void* Owner() const { return m_owner; }
    void SetExternalResourceResolver(Resolver resolver);
    void SetExternalTextureResolver(Resolver resolver);

protected:
    void ResetResourceCallbacks();

    uint32_t (*m_unused)() = nullptr;
    ImageLoader m_imageLoader = nullptr; // null: no image
    ImageRelease m_imageRelease = nullptr;
    Resolver m_resourceResolver = nullptr;
    Resolver m_textureResolver = nullptr;
    void* m_owner = nullptr;
};

// What an effect's starting emitter needs of its definition, read once at registration.
struct ParticleStartEmitter
{
    uint32_t drawKind = 0;
    uint32_t group = 0;               // 0-2
    float minimumEmissionTime = 0.0f; // parameter 26, or the default
};

struct ParticleEffectDefinition
{
    void* blob = nullptr;
    size_t size = 0;
    ParticleKit::Definition* definition = nullptr;
    uint8_t ownsBlob = 0;
    char name[64] = {};
    uint32_t groupEmitters[3] = {};
    // In the order the kit creates them: the emitter definitions no spawn reference targets.
    uint32_t startCount = 0;
    ParticleStartEmitter starts[ParticleKit::kMaxEmitterDefinitions] = {};
};

struct ParticleEffectRecord : IndexLinkedRecord
{
    class ParticleSystem* owner = nullptr; // null once dead, until compaction
    ParticleKit::Effect* effect = nullptr;
    void* ownerData = nullptr;
    uint64_t assetKey = ~0ull;
    int32_t renderSlot = -1;
    uint32_t visibilityKey = 0;
    uint32_t variant = 0;
    uint8_t shown = 1;
    uint8_t passThrough = 1;
    uint8_t timedStart = 0;
};

struct ParticleEmitterRecord : IndexLinkedRecord
{
    class ParticleSystem* owner = nullptr; // null once the kit emitter is gone
    int32_t effectIndex = -1;
    uint32_t drawKind = 0;
};

struct ParticleEffectParams
{
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float scale = 1.0f;
    void* ownerData = nullptr;
    uint64_t assetKey = 0;
    uint32_t variant = 0;
    uint32_t renderSlot = 0;
    uint32_t visibilityKey = 0;
    uint8_t passThrough = 0;
    uint8_t timedStart = 0;
};

// The visual effect system's placement of an effect.
struct ParticlePlacement
{
    float position[3] = {};
    float angles[3] = {};
    float uniformScale = 1.0f;
    float scales[3] = {1, 1, 1};
    float euler[3] = {};
    float firstVector[3] = {};
    float secondVector[3] = {};
    float axis[3] = {};
    float q[9] = {};
    uint8_t axisMode = 0;
};
void BuildPlacementMatrix(const ParticlePlacement& placement, ZhqMatrixRow& out);

// One frame's figures, read by the effect system's debug overlay.
struct ParticleStatistics
{
    uint32_t liveEffects = 0;
    uint32_t liveEmitters = 0;
    uint32_t kitParticles = 0;
    uint32_t submittedParticles = 0;
    uint32_t submittedTriangles = 0;
    uint32_t drawCount = 0;      // of the last draw call
    uint32_t drawnTriangles = 0; // of the last draw call
    double preProcessMs = 0.0;
    double processMs = 0.0;
    double postProcessMs = 0.0;
    // Particles the kit could not emit for its full pool this frame.
    uint32_t refusedParticles = 0;
};

// What the owner's visibility query is told of an emitter.
struct ParticleVisibilityQuery
{
    float position[3] = {};
    uint32_t visibilityKey = 0;
    uint32_t drawKind = 0;
};

// [start, start + count) of the kit's particle pool.
struct ParticleRange
{
    uint32_t start = 0;
    uint32_t count = 0;
};
// The caller's range first, then one per simulation job: at least 128 particles a job, at most
// 16 jobs. Returns the number of ranges (at least 1).
uint32_t SplitSimulationRanges(uint32_t highWater, uint32_t jobCount, ParticleRange (&ranges)[16]);

class ParticleSystem : public ParticleResourceInterface
{
public:
    using EffectReleasedNotice = void (*)(void* owner, int32_t index);
    using MeshEmissionNotice = int (*)(void* owner, const ParticleKit::Particle* const* particles, uint32_t count);
    using VisibilityQuery = uint8_t (*)(void* owner, uint32_t renderSlot, uint32_t view,
                                        const ParticleVisibilityQuery& query);
    using LightParticleDrawer = void (*)(void* ownerData, uint32_t renderSlot, uint32_t view,
                                         const LightParticleRecord& record);
    using MeshParticleDrawer = void (*)(void* ownerData, uint32_t renderSlot, uint32_t view,
                                        const MeshParticleRecord& record);

    ParticleSystem();
    ~ParticleSystem() override;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    bool Initialize(const ParticleSystemSettings& settings, uint32_t streamArgument);
    void Shutdown();
    bool IsInitialized() const { return m_kitSystem != nullptr; }

    // ---- Definitions. The blob must have been prepared (PrepareDefinitionBlob) and outlive
    // its registration.
    bool RegisterDefinition(const char* name, void* blob, size_t size, uint64_t key);
    bool IsDefinitionRegistered(uint64_t key) const;
    const ParticleEffectDefinition* FindDefinition(uint64_t key) const
    {
        // Effects come in runs of one kind; the map's entries stay put until erased.
        return m_lastDefinition != nullptr && m_lastDefinitionKey == key ? m_lastDefinition : LookUpDefinition(key);
    }

    uint16_t RegisterTexture(const char* name, bool reload) override;
    void ReleaseTexture(const char* name) override;
    uint32_t RegisterExternalResource(const char* name, bool reload) override;
    void ReleaseExternalResource(const char* name) override;
    void OnEmitterDefinitionLoaded(const char* name, ParticleKit::EmitterDefinition* emitter) override;
    void OnEmitterDefinitionReleased(ParticleKit::EmitterDefinition* emitter) override;

    // ---- Instances.
    bool CanCreateEffects(uint32_t count) const;
    bool CanCreateEmitters(uint32_t count) const
    {
        return count == 0 || (m_liveEmitters <= UINT32_MAX - count && m_liveEmitters + count <= m_maxEmitters);
    }
    uint32_t GetEmitterCount(uint64_t key, uint32_t variant) const;
    void CreateEffect(const ParticleEffectParams& params, int32_t& index);
    void UpdateEffect(int32_t index, float seconds);
    void SetEffectVisible(int32_t index, uint8_t visible);
    void SetEffectVariant(int32_t index, uint32_t variant);
    void SetEffectTransform(int32_t index, const ParticleEffectParams& params);
    void SetEffectPassThrough(int32_t index, uint8_t passThrough);
    void TranslateEffect(int32_t index, const float delta[3]);
    void ReleaseAllEffects();
    // The frame: the kit's pre-processing, the particles spread over the job manager's
    // workers, post-processing, the submission of every visible emitter for every view, the
    // statistics, then the compactions (emitters first).
    void Update(float seconds);
    void CompactRecords();
    const ParticleStatistics& Statistics() const { return m_statistics; }
    uint32_t LastSimulationRanges() const { return m_lastRangeCount; }
    // Every job of the frame (simulation, batches, vertex copies) joins this one set: the
    // workers stay with it from one step to the next instead of moving to another set's work.
    Platform::JobSet& FrameJobs() { return m_jobSet; }

    // ---- Rendering the frame's batches of one view: on the system's own command stream, or
    // on the caller's.
    ParticleRenderBuffer& RenderBuffer() { return m_renderBuffer; }
    const ParticleRenderBuffer& RenderBuffer() const { return m_renderBuffer; }
    void Render(uint32_t slot, uint32_t view, const ParticleDrawParams& params, const ParticleDrawCallbacks& callbacks);
    void Render(uint32_t slot, uint32_t view, const ParticleDrawParams& params, const ParticleDrawCallbacks& callbacks,
                Graphics::CommandStream& stream);
    Graphics::CommandStream* OwnStream() const { return m_stream; }
    Graphics::CommandStreamNode* DrawRecordList() const { return m_drawList; }

    // ---- Owner settings.
    void SetEffectReleasedNotice(EffectReleasedNotice notice) { m_effectReleased = notice; }
    void SetMeshEmissionNotice(MeshEmissionNotice notice) { m_meshEmission = notice; }
    // Null restores the default: always visible, and drawers that do nothing.
    void SetVisibilityQuery(VisibilityQuery query) { m_visibility = query; }
    void SetLightParticleDrawer(LightParticleDrawer drawer) { m_lightDrawer = drawer; }
    void SetMeshParticleDrawer(MeshParticleDrawer drawer) { m_meshDrawer = drawer; }
    void SetDrawLightParticles(bool on) { m_drawLightParticles = on ? 1 : 0; }
    const float (&FixedAxes() const)[3][3] { return m_fixedAxes; }
    void SetDistanceFade(const float origin[3], float range);
    void SetGroupMask(uint32_t mask) { m_groupMask = mask; }
    uint32_t GetGroupMask() const { return m_groupMask; }

    // ---- Read access for the owner and tests.
    const IndexLinkedArray<ParticleEffectRecord>& EffectRecords() const { return m_effectRecords; }
    const IndexLinkedArray<ParticleEmitterRecord>& EmitterRecords() const { return m_emitterRecords; }
    const IndexLinkedArray<ParticleShaderVariant>& ShaderVariants() const { return m_variants; }
    uint32_t LiveEffects() const { return m_liveEffects; }
    uint32_t LiveEmitters() const { return m_liveEmitters; }
    float TotalTime() const { return m_totalTime; }
    ParticleKit::System* KitSystem() const { return m_kitSystem; }

    // Kit callbacks (static: the kit reaches the records through its user pointers).
    static void OnKitEffectFinished(ParticleKit::Effect* effect);
    static void OnKitEmitterDestroyed(ParticleKit::Emitter* emitter);
    static int OnKitSpawn(ParticleKit::Effect* effect, ParticleKit::EmitterDefinition* definition,
                          ParticleKit::Emitter* parent, const char* name, ParticleKit::SpawnResult* result);
    static float OnKitDistanceFade(ParticleKit::Emitter* emitter);
    static int OnKitMeshEmission(ParticleKit::Emitter* emitter);
    static ParticleStartEmitter DescribeStartEmitter(const ParticleKit::EmitterDefinition* definition);

protected:
    struct TextureEntry
    {
        uint16_t handle = 0;
        uint32_t references = 0;
        float loadedAt = 0.0f;
    };
    struct KitMemory
    {
        ParticleKit::Context* context = nullptr;
        void* block = nullptr;
        ParticleKit::Limits limits;
        size_t size = 0;
    };

    bool SetUpKitMemory(const ParticleSystemSettings& settings);
    void ReleaseKitMemory();
    uint32_t MakeVariant(uint32_t kind, const uint8_t* shaderBlock, uint32_t blockBytes);
    void RegisterReferences(ParticleKit::EmitterDefinition* emitter, int depth);
    void ForgetReferences(ParticleKit::EmitterDefinition* emitter, int depth);
    ParticleEffectRecord* LiveEffect(int32_t index);
    void ClearEffectRecord(ParticleEffectRecord& record);
    void PlaceEffect(ParticleEffectRecord& record, const ParticleEffectParams& params);
    const ParticleEffectDefinition* LookUpDefinition(uint64_t key) const;
    // The kit holds pointers to the records: when a take grows an array, they are set again.
    uint32_t TakeEffectRecord(const ParticleEffectRecord& value)
    {
        const ParticleEffectRecord* before = m_effectRecords.Data();
        const uint32_t index = m_effectRecords.Take(value);
        if (m_effectRecords.Data() != before)
            RepointEffectRecords();
        return index;
    }
    uint32_t TakeEmitterRecord(const ParticleEmitterRecord& value)
    {
        const ParticleEmitterRecord* before = m_emitterRecords.Data();
        const uint32_t index = m_emitterRecords.Take(value);
        if (m_emitterRecords.Data() != before)
            RepointEmitterRecords(before);
        return index;
    }
    template <class Fill> uint32_t TakeEffectRecordFilled(Fill&& fill)
    {
        const ParticleEffectRecord* before = m_effectRecords.Data();
        const uint32_t index = m_effectRecords.TakeFilled(fill);
        if (m_effectRecords.Data() != before)
            RepointEffectRecords();
        return index;
    }
    template <class Fill> uint32_t TakeEmitterRecordFilled(Fill&& fill)
    {
        const ParticleEmitterRecord* before = m_emitterRecords.Data();
        const uint32_t index = m_emitterRecords.TakeFilled(fill);
        if (m_emitterRecords.Data() != before)
            RepointEmitterRecords(before);
        return index;
    }
    void RepointEffectRecords();
    void RepointEmitterRecords(const ParticleEmitterRecord* before);
    bool GroupActive(int32_t renderSlot) const
    {
        return renderSlot >= 0 && renderSlot < 32 && ((m_groupMask >> renderSlot) & 1u) != 0;
    }
    // The frame (ParticleUpdate.cpp).
    void Simulate(uint32_t highWater);
    void Submit();
    bool SubmitSprites(ParticleKit::Emitter* emitter, const ParticleEffectRecord& effect, uint32_t visibleViews,
                       const GatheredParticle* particles, uint32_t count, const JobGather* gatherInJob);
    bool SubmitGatheredInJobs(const ParticleDrawContext& context, void* ownerData, const GatheredParticle* particles,
                              uint32_t count, JobGather gather);
    void SubmitToDrawers(ParticleKit::Emitter* emitter, const ParticleEffectRecord& effect, uint32_t visibleViews,
                         const GatheredParticle* particles, uint32_t count, uint32_t firstGathered, bool light);
    void SpawnBatchJob(const ParticleDrawContext& context, const GatheredParticle* first, uint32_t count,
                       uint32_t vertices, uint32_t indices, uint32_t triangles, uint64_t texture, void* ownerData,
                       const JobGather* gatherInJob);
    void HandOverBatchJobs();
    void StartPendingBatchJobs();
    void RunLanedBatchJobs();
    GatheredParticle* ReserveGathered(uint32_t count);
    void FreeGathered();

    EffectReleasedNotice m_effectReleased = nullptr;
    MeshEmissionNotice m_meshEmission = nullptr;
    VisibilityQuery m_visibility = nullptr;
    LightParticleDrawer m_lightDrawer = nullptr;
    MeshParticleDrawer m_meshDrawer = nullptr;
    ParticleSystemSettings::ViewQuery m_viewStateQuery = nullptr;
    ParticleSystemSettings::ViewQuery m_viewPipelineQuery = nullptr;
    ParticleSystemSettings::ShaderVariantFactory m_factory = nullptr;
    ParticleKit::System* m_kitSystem = nullptr;
    Graphics::CommandStreamNode* m_drawList = nullptr;
    Graphics::CommandStream* m_stream = nullptr;
    KitMemory m_kit;
    ParticleRenderBuffer m_renderBuffer;
    IndexLinkedArray<ParticleEmitterRecord> m_emitterRecords;
    IndexLinkedArray<ParticleEffectRecord> m_effectRecords;
    IndexLinkedArray<ParticleShaderVariant> m_variants;
    std::unordered_map<uint32_t, TextureEntry> m_textures;
    std::unordered_map<uint64_t, ParticleEffectDefinition> m_definitions;
    mutable uint64_t m_lastDefinitionKey = 0;
    mutable const ParticleEffectDefinition* m_lastDefinition = nullptr;
    Platform::JobSet m_jobSet;
    ParticleStatistics m_statistics;
    uint32_t m_lastRangeCount = 0;
    // One update's working memory: the gathered particles (temp heap when it has room) and
    // the batch jobs.
    GatheredParticle* m_gathered = nullptr;
    bool m_gatheredFromTempHeap = false;
    uint32_t m_gatheredCount = 0;
    uint32_t m_gatheredCapacity = 0;
    std::vector<uint8_t> m_gatherBuffer;
    std::vector<ParticleBatchJob> m_batchJobs;
    std::vector<Platform::Job*> m_pendingJobs; // made, not yet given to the job manager
    size_t m_lanedFrom = 0;                    // batch jobs before this one have run in lanes
    size_t m_batchJobCapacity = 0;
    bool m_spritesBegun = false;
    bool m_submissionStopped = false;
    uint32_t m_previousDrawType = 0xFFFFFFFFu;
    float m_fixedAxes[3][3] = {};
    float m_fadeOrigin[3] = {};
    float m_fadeRange = 0.0f;
    uint32_t m_groupMask = 0;
    uint32_t m_renderSlotCount = 1;
    uint32_t m_jobCount = 1;
    uint32_t m_profilerThreshold = 0;
    uint32_t m_maxDefinitions = 0;
    uint32_t m_maxEffects = 0;
    uint32_t m_maxEmitters = 0;
    uint32_t m_liveEffects = 0;
    uint32_t m_liveEmitters = 0;
    float m_totalTime = 0.0f;
    uint8_t m_effectsToCompact = 0;
    uint8_t m_emittersToCompact = 0;
    uint8_t m_externalTextures = 0;
    uint8_t m_drawLightParticles = 1;
};
} // namespace Particle
