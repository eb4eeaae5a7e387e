#pragma once
// The compiler of model draw data: visits every primitive group of every mesh of every model
// of a container, asks the model library (the four virtual operations) for the group's passes,
// draw states, constant blocks and material data, makes or shares the renderer objects through
// ModelDrawResources, and sorts the draws of each mesh into batches. The caches share constant
// buffers and handle sets across every container the library compiles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZhqModelFramework/ContainerDesc.h"
#include "ZhqModelFramework/ModelDrawData.h"

namespace BLP
{
class Package;
}

namespace ZhqModel
{
// One render pass of a primitive group.
struct ModelDrawPass
{
    uint16_t nShaderSet = 0;
    uint16_t nTechnique = 0; // within the shader set
    uint32_t nLayer = 0;
    uint32_t nPassBit = 0; // the render pass that draws it
};
static_assert(sizeof(ModelDrawPass) == 12, "a pass is 12 bytes");

// The 128-byte draw state of one pass, laid out as the renderer's state record: compared
// bytewise so that identical states of a group share one state block. The compiler sets the
// shader set; the model library fills the rest.
struct DrawResourceBinding
{
    static constexpr uint32_t kMaxTextures = 31;
    uint16_t nShaderSet = 0;
    uint16_t nZero = 0;
    uint32_t nPrimitiveCount = 0;
    uint32_t nFirstIndex = 0;
    int32_t nBaseVertex = 0;
    uint32_t nZero16 = 0;
    uint32_t hIndexBuffer = 0;
    uint32_t hVertexBuffer = 0;
    uint32_t nZero28 = 0;
    uint32_t nTextureCount = 0;
    uint32_t nSamplerCount = 0;
    uint16_t nSamplerStates[2] = {};
    uint16_t ahTextures[kMaxTextures] = {};
    uint8_t m_Reserved106[22] = {};
};
static_assert(sizeof(DrawResourceBinding) == 128 && offsetof(DrawResourceBinding, ahTextures) == 44,
              "a draw state is 128 bytes");

// What every question to the model library is given.
struct ModelDrawContext
{
    const void* pLibrary = nullptr;         // the model library that compiles
    const BLP::Package* pPackage = nullptr; // the entry's package resources
    const ContainerDesc* pContainer = nullptr;
    const ContainerDesc::Model* pModel = nullptr;
    const ContainerDesc::Mesh* pMesh = nullptr;
    const ContainerDesc::PrimGroup* pPrimGroup = nullptr;
    const ContainerDesc::Material* pMaterial = nullptr;
    uint32_t nMeshGroupCount = 0;
    uint32_t nMeshBoneRows = 0;
    uint32_t nContainerGroupCount = 0;

    const UserDataCollection* MaterialUserData() const
    {
        return pMaterial != nullptr ? &pMaterial->m_UserData : nullptr;
    }
};

class ModelDrawBuilder
{
public:
    static constexpr uint32_t kMaxPasses = 8;
    static constexpr uint32_t kMaterialDataCapacity = 512;
    static constexpr uint32_t kMaxConstantBytes = 4096;

    // What one compile met; the caller logs it under the entry's name.
    struct CompileReport
    {
        bool bValid = true;          // false: ranges or material ids outside their arrays
        bool bNoMemory = false;      // the draw data could not be had
        uint32_t nCutPasses = 0;     // passes past the eighth of a group
        uint32_t nSkippedPasses = 0; // passes over the limits on material data or constants
    };

    ModelDrawBuilder() = default;
    virtual ~ModelDrawBuilder() = default;
    ModelDrawBuilder(const ModelDrawBuilder&) = delete;
    ModelDrawBuilder& operator=(const ModelDrawBuilder&) = delete;

    // The passes of the current group into `out` (room for kMaxPasses); their count.
    virtual uint8_t GetPasses(ModelDrawPass* out, const ModelDrawContext& context) = 0;
    // The state arrives zeroed but for its shader set.
    virtual void FillDrawState(DrawResourceBinding& state, const ModelDrawContext& context) = 0;
    // The buffer arrives zeroed to the kind's size.
    virtual void FillConstantBlock(uint32_t kind, void* buffer, const ModelDrawContext& context) = 0;
    // Bytes written into the zeroed buffer, 0 for none.
    virtual uint32_t WriteMaterialData(void* buffer, uint32_t capacity, const ModelDrawContext& context) = 0;

    // Compiles `container` into `out` (default-constructed). A container whose ranges or
    // material ids leave their arrays compiles to empty draw data.
    CompileReport Compile(ModelDrawResources& resources, const BLP::Package* package, const void* library,
                          const ContainerDesc& container, ModelDrawData& out);
    // The handle set of one pass of the current group, with one reference for the caller.
    uint16_t GetPassHandleSet(ModelDrawResources& resources, const ModelDrawContext& context,
                              const ModelDrawPass& pass);
    // Gives back every cached handle set and constant buffer and empties caches and scratch.
    void ReleaseCaches(ModelDrawResources& resources);

    size_t GetCachedConstantBufferCount() const { return m_nConstantBuffers; }
    size_t GetCachedHandleSetCount() const { return m_nHandleSets; }
    // The scratch blocks (groups, material entries, batch heads), kept between containers.
    struct ScratchState
    {
        const void* apBlocks[3] = {};
        size_t anCapacities[3] = {};
        bool operator==(const ScratchState&) const = default;
    };
    ScratchState GetScratchState() const;

    // Tests force hash collisions between constant blocks.
    using HashFunction = uint32_t (*)(const void* bytes, size_t count);
    void SetConstantHashForTest(HashFunction hash) { m_pfnConstantHash = hash; }

    // What the compile keeps of one primitive group.
    struct GroupDraws
    {
        uint32_t nFirstPass = 0;
        uint32_t nMaterialDataOffset = 0;
        uint32_t nMaterialDataSize = 0; // a multiple of 16, 0 for none
        uint32_t nStateMask = 0;
        uint16_t nMesh = 0;  // ordinal within the model
        uint16_t nGroup = 0; // ordinal within the mesh
        uint16_t nModel = 0;
        uint16_t nPassCount = 0;
        uint16_t nDistinctCount = 0;
        uint16_t nConstant = 0;
        uint32_t nFirstBoneRow = 0;
        uint32_t nBoneRows = 0;
        // The handles before the passes: a group of a few passes uses the front of each list,
        // and so fewer cache lines.
        uint32_t ahStateBlocks[kMaxPasses] = {};
        uint16_t ahHandleSets[kMaxPasses] = {};
        uint32_t ahDistinctStateBlocks[kMaxPasses] = {};
        ModelDrawPass akPasses[kMaxPasses];
    };
    // The first draw of a batch while sorting: the batch's other values come from its group.
    struct BatchHead
    {
        uint32_t nFirstDraw = 0;
        uint32_t nGroup = 0; // index in the container
        uint32_t nProgram = 0;
        uint32_t nLayer = 0;
    };
    struct MaterialEntry
    {
        uint32_t nHash = 0;
        uint32_t nOffset = 0;
        uint32_t nSize = 0;
    };

private:
    // One cached constant buffer: its bytes lie at nOffset in m_ConstantBytes. 32 bytes, so that
    // the table's size is its extent shifted.
    struct ConstantSlot
    {
        uint64_t nTag = 0; // kind and size (KindTag)
        uint32_t nHash = 0;
        uint32_t nOffset = 0;
        uint16_t hBuffer = 0;
        bool bUsed = false;
        uint8_t m_Reserved[13] = {};
    };
    // A draw's sort order (state mask, layer, program, material offset) as two words, and the
    // group and pass it stands for, where a mesh's values are too wide for one word.
    struct SortKey
    {
        uint64_t nHigh = 0;
        uint64_t nLow = 0;
        uint32_t nGroup = 0;
        uint32_t nPass = 0;
    };

    bool Validate(const ContainerDesc& container);
    void CompileGroup(ModelDrawResources& resources, ModelDrawContext& context, GroupDraws& draws,
                      uint8_t* materialData, ModelDrawData& out, CompileReport& report);
    uint32_t PlaceMaterialData(uint8_t* materialData, uint32_t size, ModelDrawData& out, CompileReport& report);
    // Sorts the draws of each mesh (`passes` in all) into `out`'s draws and handle sets, which
    // have room for them, and the batch heads; the number of batches.
    uint32_t SortMeshDraws(const ContainerDesc& container, ModelDrawResources& resources, uint32_t passes,
                           ModelDrawData& out);
    void SortWideMesh(const ContainerDesc::Mesh& mesh, ModelDrawResources& resources, ModelDrawData& out,
                      uint32_t& written, uint32_t& batch);
    // `states`: the distinct states of the container's groups.
    bool Emit(uint32_t batches, uint32_t states, ModelDrawData& out);
    // Gives back what the groups of a failed compile hold.
    void ReleaseGroups();
    uint16_t ConstantBufferFor(ModelDrawResources& resources, uint32_t kind, const uint8_t* bytes, uint32_t size,
                               uint64_t tag);
    // A block the cache does not hold: a new buffer, the table grown first where it must.
    uint16_t AddConstantBuffer(ModelDrawResources& resources, uint32_t kind, const uint8_t* bytes, uint32_t size,
                               uint64_t tag, uint32_t hash);
    // The handle set of a pass whose constant kinds were asked already; inline in the compile's
    // loop over passes, whose calls around it keep their registers then.
    struct KindsMemo;
    [[gnu::always_inline]] inline uint16_t HandleSetFor(ModelDrawResources& resources, const ModelDrawContext& context,
                                                        uint16_t shaderSet, const KindsMemo& kinds);

    // The handle sets by key and the constant buffers by hash, open addressing: a power of two
    // of slots, at most a quarter in use.
    // A slot's key: the shader set and its four constant buffers, one handle per 16 bits.
    struct HandleSetSlot
    {
        uint64_t nConstants = 0;
        uint16_t nShaderSet = 0;
        uint16_t hSet = 0;
        bool bUsed = false;
    };
    HandleSetSlot& HandleSetSlotFor(uint16_t shaderSet, uint64_t constants);
    HandleSetSlot& GrowHandleSets(uint16_t shaderSet, uint64_t constants);
    std::vector<HandleSetSlot> m_HandleSetTable;
    size_t m_nHandleSets = 0;
    std::vector<ConstantSlot> m_ConstantTable;
    std::vector<uint8_t> m_ConstantBytes; // a copy of each cached block, compared on a hit
    size_t m_nConstantBuffers = 0;
    std::vector<GroupDraws> m_GroupScratch;
    std::vector<MaterialEntry> m_MaterialScratch;
    // The material entries of the current container by hash, open addressing (a quarter full at
    // most); slots of an earlier container carry an older generation and count as empty. A slot
    // holds its entry's values, so that a look-up reads no entry.
    struct MaterialSlot
    {
        uint32_t nGeneration = 0;
        uint32_t nHash = 0;
        uint32_t nOffset = 0;
        uint32_t nSize = 0;
    };
    std::vector<MaterialSlot> m_MaterialIndex;
    uint32_t m_nMaterialGeneration = 0;
    std::vector<BatchHead> m_BatchHeads;
    // Per group of the container, its batches but for program, layer and draw range.
    std::vector<ModelDrawBatch> m_BatchTemplates;
    std::vector<SortKey> m_SortKeys; // one mesh's draws where they do not fit in one word each
    uint32_t m_nSortCount = 0;       // the draws of the current container, in sorted order
    std::vector<uint8_t> m_Visited;  // per group of the container being compiled
    // The last block asked for in each kind slot with its buffer: passes of one group mostly
    // fill the same blocks, and equal bytes give the cache's answer without hashing them again.
    // The library fills the other of two buffers; a block that differs becomes the recent one by
    // a swap, not a copy.
    struct RecentConstant
    {
        uint64_t nTag = 0;    // the recent block's kind and size (KindTag), 0 for none
        uint32_t nRecent = 0; // which buffer holds the recent block
        uint16_t hBuffer = 0;
        alignas(16) uint8_t bytes[2][kMaxConstantBytes];
    };
    // A freshly filled block that differs from the recent one of its slot: the cache's buffer
    // for it, and the block becomes the recent one.
    uint16_t TakeFreshConstant(ModelDrawResources& resources, RecentConstant& recent, uint32_t kind, uint32_t size,
                               uint64_t tag);
    std::vector<RecentConstant> m_RecentConstants; // one per kind slot once the first pass asks
    HashFunction m_pfnConstantHash = nullptr;

    // The renderer's answers about shader sets, kept for one compile: a container asks the same
    // few sets thousands of times, and each answer is a call through two layers.
    struct KindsMemo
    {
        bool bValid = false;
        bool bUsable = false; // within the limits a handle set takes
        uint16_t nShaderSet = 0;
        uint32_t nCount = 0;
        uint32_t anKinds[ModelDrawResources::kMaxConstantKinds] = {};
        uint32_t anSizes[ModelDrawResources::kMaxConstantKinds] = {};
        uint64_t anTags[ModelDrawResources::kMaxConstantKinds] = {}; // kind and size as one word, never 0
    };
    struct ProgramMemo
    {
        bool bValid = false;
        uint32_t nKey = 0; // shader set and technique
        uint32_t nProgram = 0;
    };
    static constexpr size_t kKindsMemoSlots = 16;
    static constexpr size_t kProgramMemoSlots = 64;
    const KindsMemo& AskKinds(ModelDrawResources& resources, uint16_t shaderSet);
    uint32_t ProgramFor(ModelDrawResources& resources, uint16_t shaderSet, uint16_t technique);
    uint32_t AskProgram(ModelDrawResources& resources, uint16_t shaderSet, uint16_t technique);
    void ForgetShaderAnswers();
    KindsMemo m_KindsMemo[kKindsMemoSlots];
    ProgramMemo m_ProgramMemo[kProgramMemoSlots];
};
} // namespace ZhqModel
