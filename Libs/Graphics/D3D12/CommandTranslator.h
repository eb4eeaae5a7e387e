#pragma once
// Command translation: recorded command sets become calls on tracked command lists. There is
// one translator per job worker and list type (direct, compute); each caches what it has
// bound and skips every call whose value is bound already. Single commands (clears, copies,
// resolves, uploads) ask the list for the states they need like draws do.
#include "Graphics/CommandRecords.h"

#include "D3D12/D3D12.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class CmdList;
struct DescriptorChunk;
struct TrackedResource;

namespace Internal
{
struct PipelineTemplate;
}

// The first configuration of the template for the bound targets, or -1: the colour-target
// count and formats in order, the depth format (a configuration's 0 takes any), and the AA
// mode (0 any sample count, 1 more than one sample, 2 exactly one).
int32_t FindFormatConfig(const Internal::PipelineTemplate& pipelineTemplate, uint32_t targetCount,
                         const uint32_t* targetFormats, uint32_t depthFormat, uint32_t sampleCount);

// Hybrid mode: a draw range prepared on a worker ahead of recording, replayed by the recording
// job. Everything a draw binds is resolved: views, table addresses, the pipeline.
struct PreparedDraw
{
    const DrawState* state;
    ID3D12PipelineState* pipeline;
    D3D12_INDEX_BUFFER_VIEW indexBuffer;   // BufferLocation 0: none bound
    D3D12_VERTEX_BUFFER_VIEW vertexBuffer; // likewise
    uint32_t topology;
    uint32_t multiplier;
    uint32_t indexed;
    uint32_t instanceCount;
    uint32_t startInstance;
    uint64_t constantAddress; // 0: no constant data
    uint64_t tables[4];       // root parameters 2, 3, 4 and 5
    uint32_t count;           // indices or vertices
    uint32_t first;
    int32_t baseVertex;
};

struct PreparedTransition
{
    TrackedResource* record;
    uint32_t state;
};

// One allocation from a chunk allocator: the header, the draws, then the transitions.
struct PreparedRecord
{
    static constexpr uint32_t kMaxDraws = 4096;
    uint32_t drawCount;
    uint32_t node;
    uint32_t bufferCount;
    uint32_t textureCount;
    const PreparedDraw* Draws() const;
    const PreparedTransition* Buffers() const;
    const PreparedTransition* Textures() const;
};

// Per worker: prepared records come from chunks of a multiple of 64 KiB; a released chunk goes
// to the free list and is handed out again to a request it fits. Not thread safe (one worker).
class PreparedChunkAllocator
{
public:
    static constexpr size_t kChunkBytes = 64 * 1024;
    static PreparedChunkAllocator& Get(uint32_t worker); // workers past the last use 0
    ~PreparedChunkAllocator();
    void* Allocate(size_t bytes);
    void Release(void* memory);
    void FreeAll(); // the free list's chunks go back to the system
    size_t GetFreeCount() const { return m_free.size(); }

private:
    struct Chunk
    {
        void* memory;
        size_t bytes;
    };
    std::vector<Chunk> m_free;
    std::vector<Chunk> m_used;
};

// Renderer shut-down: the allocators of every translator.
void StopCommandTranslators();

// A cache line of its own: each recording worker writes its translator's state at every draw.
class alignas(64) CommandTranslator
{
public:
    static constexpr uint32_t kWorkers = 16;
    static constexpr uint32_t kResourceSlots = 256;
    static constexpr uint32_t kTableTextures = 31;

    // listType: D3D12 direct (0) or compute (2); workers past the last use translator 0.
    static CommandTranslator& Get(uint32_t listType, uint32_t worker);

    // Three allocators of the list type, one per frame slot; false when one cannot be made.
    bool CreateAllocators(ID3D12Device* device, uint32_t listType);
    void Shutdown();
    // The frame step: the next allocator, reset.
    void NextFrame();
    ID3D12CommandAllocator* GetAllocator() const { return m_allocators[m_allocatorIndex]; }

    // Records submission entries first..last (inclusive) into the list in one segment, then
    // closes it and snapshots its states.
    void TranslateRange(CmdList& list, ID3D12RootSignature* rootSignature, const SubmissionEntry* entries,
                        uint32_t first, uint32_t last);
    // The same for a plain array of single commands; draw and dispatch sets are ignored.
    void TranslateCommands(CmdList& list, ID3D12RootSignature* rootSignature, const CommandSet* sets, uint32_t count);
    // One segment that only brings the resource into the common (present) state.
    void TransitionToCommon(CmdList& list, TrackedResource& record);
    // Everything bound is forgotten (a new root signature was set on the list).
    void ResetState();
    // Hybrid mode: resolves every draw of the range into a record from the allocator, its
    // tables in the descriptor chunk (refilled from its frame heap when used up). Null when the
    // allocator has no memory; a record without draws when the range cannot draw (a line says
    // why). Needs no command list.
    PreparedRecord* PrepareDrawCommand(const DrawRange& range, CommandStream* stream, const CommandSet& set,
                                       PreparedChunkAllocator& allocator, DescriptorChunk& chunk, uint32_t node);

    bool noCompute = false;
    // Off: every bind is issued even when the value is bound (to measure the cache).
    bool bindCache = true;

private:
    struct RangeTexture
    {
        uint32_t handle;
        uint32_t state;
    };

    void Begin(CmdList& list, ID3D12RootSignature* rootSignature);
    void End();
    void Translate(const CommandSet& set, CommandStream* stream, bool singleOnly);

    // Draw and dispatch sets.
    void DrawSet(const CommandSet& set, CommandStream* stream);
    void DispatchSet(const CommandSet& set, CommandStream* stream);
    void DispatchItem(const DispatchRecord& record, const DispatchDesc& desc);
    // A target without a resource (a released back buffer, a freed texture) leaves the set
    // with nothing to draw into; without a format configuration it draws nothing either.
    enum class TargetBinding : uint8_t
    {
        Bound,
        NoConfiguration,
        MissingTarget
    };
    TargetBinding BindTargets(const CommandSet& set);
    // One line for a set with draws whose targets match no configuration of its pipeline.
    void LogNoConfiguration(const CommandSet& set) const;
    void BindNullTables(bool compute);
    // The states what one draw state reads through its method needs (each resource once per
    // range); asked at the first draw of each state and method of a range.
    void RequireDrawReads(const DrawState& state, uint32_t method, bool rs11);
    // package: the shader set's, looked up by the caller.
    void DrawItem(const DrawRecord& record, const DrawState& state, uint32_t package);
    // Draws d.. that need nothing bound (same state, set, method and constants as draw d,
    // whose bindings are current); returns the index of the last one handled. firstDrawn: draw
    // d itself was already recorded.
    uint32_t DrawRun(const DrawRecord* draws, uint32_t d, uint32_t last, const DrawRange& range, const DrawState& state,
                     uint32_t package, bool firstDrawn);
    void BindTextures(const DrawState& state);
    // Hybrid mode: the record's transitions, then its draws, each bind only when it differs
    // from the previous prepared draw's.
    void ReplayPreparedCommand(const PreparedRecord& record);
    // The direct path's bound-state cache no longer matches the list.
    void ForgetDrawBindings();
    const DrawState* StateOf(uint32_t state, CommandStream* stream) const;
    bool ShaderSetPackage(uint16_t shaderSet, uint32_t& package);
    // A table of n entries filled with null views of the kind; the chunk moves past it. Null
    // when the frame heap is used up (the caller skips what needed the table).
    D3D12_GPU_DESCRIPTOR_HANDLE NullTable(uint32_t n, uint32_t kind, D3D12_CPU_DESCRIPTOR_HANDLE& cpu);
    D3D12_GPU_DESCRIPTOR_HANDLE ConstantTable(uint32_t n, const uint16_t* handles, uint32_t count, bool viaSlots);

    // Single commands.
    void ClearRT(const CommandSet& set);
    void ClearDS(const CommandSet& set);
    void ClearUAV(const CommandSet& set);
    void ReconstructResource(const CommandSet& set);
    void CopyTexture(const CommandSet& set);
    void CopyRenderTexture(const CommandSet& set);
    void Resolve(const CommandSet& set);
    void ResolveTextures(uint32_t source, uint32_t destination, uint32_t format);
    void UpdateSubresource(const CommandSet& set);
    void GenerateMipsCompute(const CommandSet& set);
    void GenerateMipsGraphics(const CommandSet& set);
    // A table of n descriptors the caller writes at cpu; the chunk moves past it.
    D3D12_GPU_DESCRIPTOR_HANDLE Table(uint32_t n, D3D12_CPU_DESCRIPTOR_HANDLE& cpu);

    uint32_t m_listType = 0;
    uint32_t m_worker = 0;
    ID3D12CommandAllocator* m_allocators[3] = {};
    uint32_t m_allocatorIndex = 0;

    CmdList* m_list = nullptr;
    ID3D12RootSignature* m_rootSignature = nullptr;
    uint32_t m_node = 0;

    // Pipeline key parts.
    uint16_t m_package = 0xFFFF;
    uint16_t m_method = 0xFFFF;
    uint16_t m_template = 255;
    uint8_t m_topologyType = 0xFF;
    uint8_t m_config = 0xFF;
    uint8_t m_samples = 0;
    uint8_t m_vertexFormat = 0;
    uint32_t m_pipeline = 0;
    bool m_lookup = true;

    uint32_t m_primitiveType = 6;
    uint32_t m_multiplier = 0;
    bool m_indexed = false;
    uint32_t m_indexBuffer = 0xFFFFFFFF;
    uint32_t m_vertexBuffer = 0xFFFFFFFF;
    const uint8_t* m_constants = nullptr;
    uint32_t m_constantSize = 0;
    uint64_t m_constantAddress = 0;
    uint32_t m_shaderSet = 0xFFFFFFFF;
    uint32_t m_packageRecord = 0xFFFFFFFF;
    const DrawState* m_state = nullptr;
    uint16_t m_textures[kTableTextures] = {};
    uint32_t m_textureMask = 0;
    uint16_t m_slots[kResourceSlots] = {};
    const CommandSet* m_drawingSet = nullptr; // the set DrawSet is drawing (its clones)
    float m_viewport[6] = {};
    int32_t m_scissor[4] = {};
    uint32_t m_targetCount = 0;
    uint16_t m_targets[kMaxSetTargets] = {};
    uint32_t m_targetFormats[kMaxSetTargets] = {};
    uint16_t m_depth = 0;
    bool m_rangeFailed = false;

    // Last shader set looked up (the lookup takes the instance table's lock).
    uint32_t m_lookedUpSet = 0xFFFFFFFF;
    uint32_t m_lookedUpPackage = 0;

    // Dispatches.
    uint16_t m_uavs[6] = {};
    uint8_t m_samplerPair[2] = {0xFF, 0xFF};
    uint32_t m_programSet = 0xFFFFFFFF;

    std::vector<RangeTexture> m_rangeTextures;
    std::vector<TrackedResource*> m_rangeBuffers;
    // Preparation's transitions, before they go into the record.
    std::vector<PreparedTransition> m_preparedBuffers;
    std::vector<PreparedTransition> m_preparedTextures;
};
} // namespace Graphics
