#pragma once
// Model containers: the drawable form of one container description, baked through a material
// binder (which passes each primitive group takes, what each pass binds, its constants and its
// per-draw data) into state blocks, handle sets and draw records, with renderer objects made
// through an adapter the asset library hands in.
//
// The least form of "Model container descriptions and the model draw-data compiler", which
// replaces this file (its builder and release become ModelDrawBuilder::Compile and
// ModelDrawData::Release); the binder and adapter interfaces and the 128-byte record stay.
#include <cstdint>
#include <unordered_map>

#include "ZhqModelFramework/ContainerDesc.h"

namespace BLP
{
class Package;
}

namespace ZhqModel
{
// One render pass of a primitive group.
struct ModelPassDesc
{
    uint16_t nShaderSet = 0;
    uint16_t nTechnique = 0;
    uint32_t nPassClass = 0; // 1, 2 or 3
    uint32_t nBucketMask = 0;
};
static_assert(sizeof(ModelPassDesc) == 12, "a pass is 12 bytes");

// What one pass binds, laid out as the renderer's 128-byte state record: compared bytewise so
// that identical bindings share one state block.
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
              "a binding is a state record");

// What the bake hands every binder question.
struct BinderContext
{
    const uint16_t* pSceneHandles = nullptr; // the library's block of thirteen
    const BLP::Package* pPackage = nullptr;
    const ContainerDesc* pContainer = nullptr;
    const void* pUnused = nullptr;
    const ContainerDesc::Mesh* pMesh = nullptr;
    const ContainerDesc::PrimGroup* pPrimGroup = nullptr;
    const UserDataCollection* pMaterialUserData = nullptr;
};

class IMaterialBinder
{
public:
    static constexpr uint32_t kMaxPasses = 8;
    static constexpr uint32_t kDrawDataCapacity = 512;
    // The passes written into out (at most kMaxPasses).
    virtual uint8_t GetPasses(ModelPassDesc* out, const BinderContext& context) = 0;
    // The binding arrives zeroed but for its shader set.
    virtual void BindResources(DrawResourceBinding& binding, const BinderContext& context) = 0;
    // The buffer arrives zeroed to the block's size.
    virtual void FillConstants(uint32_t blockKind, void* buffer, const BinderContext& context) = 0;
    // Bytes written.
    virtual uint32_t FillDrawData(void* buffer, uint32_t capacity, const BinderContext& context) = 0;

protected:
    ~IMaterialBinder() = default;
};

// The renderer operations the bake uses, in the adapter's order.
class IRendererAdapter
{
public:
    virtual uint32_t CreateStateBlock(const DrawResourceBinding& state) = 0;
    virtual uint16_t CreateConstantBuffer(uint32_t block, const void* data) = 0;
    virtual uint16_t CreateHandleSet(uint32_t tag, const uint16_t* constants, uint32_t count) = 0;
    virtual uint32_t GetConstantBlocks(uint32_t shaderSet, uint32_t* blocks, uint32_t* sizes) = 0;
    virtual uint32_t GetShaderSetValue(uint32_t shaderSet) = 0;
    virtual uint32_t AddRefConstantBuffer(uint16_t handle) = 0;
    virtual uint32_t AddRefHandleSet(uint16_t handle) = 0;
    virtual void ReleaseConstantBuffer(uint16_t handle) = 0;
    virtual void ReleaseHandleSet(uint16_t handle) = 0;
    // State blocks are the container's own.
    virtual void ReleaseStateBlock(uint32_t handle) = 0;

protected:
    ~IRendererAdapter() = default;
};

// What a binder keeps between the containers of one load pass: constant buffers shared by
// content and handle sets shared by their constants. Each holds one reference of what it
// lists until Release.
class BakeCaches
{
public:
    BakeCaches() = default;
    ~BakeCaches() = default;
    BakeCaches(const BakeCaches&) = delete;
    BakeCaches& operator=(const BakeCaches&) = delete;

    // Drops the caches' references and empties them.
    void Release(IRendererAdapter& adapter);
    // Forgets everything without touching renderer references.
    void Clear();

    std::unordered_map<uint64_t, uint16_t> m_ConstantBuffers; // content hash -> buffer
    std::unordered_map<uint64_t, uint16_t> m_HandleSets;      // tag and buffers -> set
};

// One drawable pass of a primitive group.
struct ModelDraw
{
    uint32_t hStateBlock = 0;
    uint16_t hHandleSet = 0;
    uint16_t nModel = 0;
    uint32_t nMesh = 0;
    uint32_t nPrimGroup = 0;
    ModelPassDesc kPass;
    uint32_t nDrawDataOffset = 0;
    uint32_t nDrawDataBytes = 0;
};

struct ModelContainer
{
    // Builds from the description; false, with nothing left, when memory runs out.
    static bool Build(IMaterialBinder& binder, BakeCaches& caches, IRendererAdapter& adapter, const BLP::Package* package,
                      const uint16_t* sceneHandles, const ContainerDesc& description, ModelContainer& container);
    // Releases the state blocks and the references of the handle sets, frees the arrays (those
    // outside package memory) and empties them; a second call finds nothing.
    static void Release(ModelContainer& container, IRendererAdapter& adapter);

    uint32_t* pStateBlocks = nullptr;
    uint32_t nStateBlocks = 0;
    uint16_t* pHandleSets = nullptr;
    uint32_t nHandleSets = 0;
    ModelDraw* pDraws = nullptr;
    uint32_t nDraws = 0;
    uint8_t* pDrawData = nullptr;
    uint32_t nDrawDataBytes = 0;
    ModelPassDesc* pPasses = nullptr;
    uint32_t nPasses = 0;
    const ContainerDesc* pDescription = nullptr;
    uint32_t nFlags = 0;
    uint32_t m_Reserved92[9] = {};
};
static_assert(sizeof(ModelContainer) == 128, "a model container is 128 bytes");

// The framework's point-light parameters: a table, then five floats.
struct PointLightParams
{
    PointLightParams() = default;
    virtual ~PointLightParams() = default;
    float m_fRadius = 0.0f;
    float m_fIntensity = 0.0f;
    float m_fFalloff = 0.0f;
    float m_fInnerRadius = 0.0f;
    float m_fShadowBias = 0.0f;
};
static_assert(sizeof(PointLightParams) == 32, "point-light parameters are 32 bytes");
} // namespace ZhqModel
