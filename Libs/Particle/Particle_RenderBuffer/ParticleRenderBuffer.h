#pragma once
// The particle system's render side: the per-view matrices, the one vertex scratch the batch
// jobs write sprite vertices into, the GPU vertex buffers those vertices go to (pooled, best
// fit, one shared quad index buffer), the batches (draw ranges of one state) and their drawing
// into a command stream under "Particles".
//
// Counts: a batch's vertex and index counts are the submission's cursor (padding included);
// a draw continues the open batch record only when it starts where the record's last draw
// ended, so padding between two emitters starts a new record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Jobs/Job.h"
#include "Types/Math/TinyMT.h"

namespace Graphics
{
class CommandStream;
class CommandStreamNode;
struct DrawState;
} // namespace Graphics

namespace Particle
{
class ParticleSystem;

inline constexpr uint32_t kViewsPerSlot = 12;
inline constexpr uint32_t kMaxScratchVertices = 65535;
inline constexpr uint32_t kQuadIndexCount = 98302;
inline constexpr uint32_t kParticleVertexFormat = 17;
inline constexpr uint32_t kPrimitiveTriangles = 4; // triangle emitters: no index buffer pattern

// Seven groups of four floats (the particle shaders read them in this order).
struct ParticleVertex
{
    float group[7][4];
};
static_assert(sizeof(ParticleVertex) == 112, "particle vertices are 112 bytes");

// What two draws must share to be one batch.
struct ParticleBatchKey
{
    uint32_t view = 0;
    uint32_t renderSlot = 0;
    uint16_t primitiveMode = 0;
    uint32_t shaderVariant = 0;
    uint16_t stateValue = 0;
    uint16_t pipeline = 0;
    float sortValue = 0.0f;
    uint32_t pass = 0;

    bool operator==(const ParticleBatchKey&) const = default;
};

struct ParticleBatch
{
    uint32_t firstIndex = 0; // the first vertex in triangle mode
    uint32_t triangleCount = 0;
    uint16_t pipeline = 0;
    uint32_t view = 0;
    uint32_t renderSlot = 0;
    uint32_t shaderVariant = 0;
    uint16_t stateValue = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint16_t primitiveMode = 0;
    uint16_t texture = 0;
    float sortValue = 0.0f;
    uint32_t pass = 0;
    void* ownerData = nullptr;

    ParticleBatchKey Key() const
    {
        return {view, renderSlot, primitiveMode, shaderVariant, stateValue, pipeline, sortValue, pass};
    }
};

// One batch job's output.
struct ParticleDraw
{
    uint32_t firstIndex = 0;
    uint32_t triangleCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t firstVertex = 0;
    uint16_t texture = 0;
    void* ownerData = nullptr;
};

struct ParticleFrameCounters
{
    uint32_t particles = 0;
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    uint32_t drawnDraws = 0;     // of the last Draw call
    uint32_t drawnTriangles = 0; // of the last Draw call
};

// The values a Draw call is given.
struct ParticleDrawParams
{
    int32_t passFilter = -1;    // -1: every pass
    int32_t stateOverride = -1; // negative: the records' own
    uint16_t pipelineOverride = 0;
    uint32_t extraBindingCount = 0;
    const uint16_t* extraBindingSlots = nullptr;
    const uint16_t* extraBindingHandles = nullptr;
    uint16_t callerResources[2] = {};
    // The command set's targets.
    uint8_t targetCount = 0;
    const uint16_t* targets = nullptr;
    uint16_t depthTarget = 0;
    const float* viewport = nullptr; // six floats, null: the whole target
};

// What the block callback turns into a draw state.
struct ParticleBlockDraw
{
    uint32_t triangleCount = 0;
    uint32_t firstIndex = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    const uint16_t* resources = nullptr; // five entries
    uint16_t primitiveMode = 0;
};

struct ParticleDrawCallbacks
{
    void* callerData = nullptr;
    // Fills the block; false skips the record.
    bool (*block)(void* callerData, const ParticleBlockDraw& draw, Graphics::DrawState& block) = nullptr;
    void (*perDraw)(void* callerData, void* ownerData, float sortValue, Graphics::CommandStreamNode* list) = nullptr;
};

class ParticleRenderBuffer
{
public:
    // Two 16-bit values packed: the binding slot (low) and the resource (high).
    using ResourceQuery = uint32_t (*)(uint32_t renderSlot, uint32_t viewIndex);
    using ViewResourceFunction = void (*)(void* ownerData, uint32_t resourcePair, const float* viewMatrix,
                                          const float* secondMatrix, uint32_t slot, uint32_t view, void* argument);

    ParticleRenderBuffer() = default;
    ~ParticleRenderBuffer();
    ParticleRenderBuffer(const ParticleRenderBuffer&) = delete;
    ParticleRenderBuffer& operator=(const ParticleRenderBuffer&) = delete;

    bool Create(ParticleSystem* owner, uint32_t slotCount, ResourceQuery query);
    void Release();
    bool IsCreated() const { return m_owner != nullptr; }

    void SetViewMatrix(uint32_t slot, uint32_t view, const float matrix[16]);
    void SetSecondViewMatrix(uint32_t slot, uint32_t view, const float matrix[16]);
    const float* ViewMatrix(uint32_t slot, uint32_t view) const;
    const float* CameraPosition(uint32_t slot, uint32_t view) const;
    void ForEachViewResource(uint32_t slot, void* argument, ViewResourceFunction function) const;

    // ---- The frame (owner's thread).
    void BeginFrame();
    // Flushes the current batch and opens the next; false without a vertex scratch.
    bool BeginBatch();
    void AddDraw(const ParticleBatchKey& key, const ParticleDraw& draw);
    void EndFrame();
    // Clears the per-frame counters alone (a frame without emitters).
    void ResetFrameCounters();
    bool IsFrameOpen() const { return m_frameOpen != 0; }

    // The submission's cursor in the current batch.
    ParticleVertex* Scratch() const { return m_scratch; }
    uint32_t VertexCount() const { return m_vertexCount; }
    uint32_t IndexCount() const { return m_indexCount; }
    void Advance(uint32_t vertices, uint32_t indices);
    void AddParticles(uint32_t particles) { m_counters.particles += particles; }

    // Emits the batches of one view; the draw and triangle counts go to the counters.
    void Draw(uint32_t slot, uint32_t view, const ParticleDrawParams& params, const ParticleDrawCallbacks& callbacks,
              Graphics::CommandStream& stream, Graphics::CommandStreamNode& list);

    // Index requests are whole quads: 6 per 4 vertices.
    static uint32_t RoundedIndexCount(uint32_t indices) { return uint32_t((uint64_t(indices) + 5) / 6 * 6); }

    // The generator of a worker (one per worker index of the job manager).
    Math::TinyMT* Generator(int32_t workerIndex);

    // ---- Read access for the owner and tests.
    const std::vector<ParticleBatch>& Batches() const { return m_batches; }
    const ParticleFrameCounters& Counters() const { return m_counters; }
    uint32_t PassBatches(uint32_t pass) const { return pass < 3 ? m_passBatches[pass] : 0; }
    struct PooledBuffer
    {
        uint32_t stamp = 0;
        uint32_t capacity = 0;
        uint32_t handle = 0;
    };
    const std::vector<PooledBuffer>& VertexPool() const { return m_vertexPool; }
    const std::vector<PooledBuffer>& IndexPool() const { return m_indexPool; }
    uint32_t FrameStamp() const { return m_frameStamp; }

private:
    size_t ViewIndex(uint32_t slot, uint32_t view) const { return size_t(slot) * kViewsPerSlot + view; }
    void OpenRecord();
    void CloseRecord();
    void FlushVertices();
    void DropCurrentRecords();
    uint32_t TakeVertexBuffer(uint32_t count);
    uint32_t TakeIndexBuffer(uint32_t count);
    bool EnsureScratch();
    void ReturnScratch();
    void AgePool(std::vector<PooledBuffer>& pool, bool index);
    void EnsureGenerators();

    ParticleSystem* m_owner = nullptr;
    ParticleVertex* m_scratch = nullptr;
    bool m_scratchFromTempHeap = false;
    void* m_viewBlock = nullptr;
    float (*m_viewMatrices)[16] = nullptr;
    float (*m_secondMatrices)[16] = nullptr;
    uint32_t* m_resourcePairs = nullptr;
    float (*m_cameraPositions)[3] = nullptr;
    ParticleFrameCounters m_counters;
    std::vector<Math::TinyMT> m_generators;
    uint32_t m_passBatches[3] = {};
    uint32_t m_slotCount = 0;
    std::vector<ParticleBatch> m_batches;
    uint32_t m_frameStamp = 0;
    std::vector<PooledBuffer> m_indexPool;
    std::vector<PooledBuffer> m_vertexPool;
    uint16_t m_texture = 0;
    void* m_ownerData = nullptr;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_firstRecord = 0;
    // Where the open record's last draw ended; a draw continues the record only from there.
    uint32_t m_drawIndexEnd = 0;
    uint32_t m_drawVertexEnd = 0;
    uint8_t m_recordOpen = 0;
    uint8_t m_frameOpen = 0;
};
} // namespace Particle
