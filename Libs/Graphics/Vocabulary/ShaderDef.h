#pragma once
// The shader package "ShaderAutoGen_Win64_DX12.bs": a little-endian memory image of the
// records below. Every pointer field is stored as the byte offset of its target from the start
// of the file; the reader checks the whole layout and then adds the buffer address to each
// pointer in place, so the records are used straight from the loaded buffer.
//
// Variable-size data is packed without padding (only shader blobs are rounded to 8 bytes), so a
// sub-array may start at any address: the records are byte-packed and the word lists use the
// unaligned word types below. The nine top-level arrays are 8-aligned.
#include <cstddef>
#include <cstdint>

namespace Platform
{
class MemoryBuffer;
}

namespace Graphics::Internal
{
static_assert(sizeof(void*) == 8, "package pointer fields are 8 bytes");

inline constexpr char kShaderDefMagic[7] = {'V', 'L', 'Q', 'B', 'S', 'F', 0};
inline constexpr uint8_t kShaderDefVersion = 12;
inline constexpr uint8_t kShaderDefContentsOffset = 16;
inline constexpr uint32_t kShaderDefTargetDX12 = 1;
inline constexpr const char* kShaderDefFileName = "ShaderAutoGen_Win64_DX12.bs";

// Limits of the renderer tables that package values index.
inline constexpr uint32_t kMaxSamplerStates = 12;
inline constexpr uint32_t kMaxBlendStates = 64;
inline constexpr uint32_t kMaxDepthRasterStates = 64;
inline constexpr uint32_t kMaxPipelineTemplates = 256;
inline constexpr uint32_t kMaxFormatConfigs = 6;
inline constexpr uint32_t kMaxShaderPackages = 512;
inline constexpr uint32_t kMaxShaderMethods = 64;
inline constexpr uint32_t kMaxComputePackages = 128;
inline constexpr uint32_t kMaxComputeKernels = 128;
inline constexpr uint32_t kMaxVertexFormats = 64; // 64 itself means "no vertex input" in keys only
inline constexpr uint32_t kTopologyCount = 6;

#pragma pack(push, 1)

struct UnalignedU32
{
    uint32_t value;
};
struct UnalignedU16
{
    uint16_t value;
};

struct ShaderDefHeader
{
    char magic[7];
    uint8_t zero;
    uint8_t contentsOffset;
    uint8_t version;
    uint16_t reserved;
    uint32_t fileSize;
};

struct ShaderVariant
{
    const uint8_t* code;
    uint32_t size;
    uint32_t kind; // 3: the capability level the renderer uses
};

struct ShaderProgram
{
    ShaderVariant* variants;
    uint64_t textureMask; // shader-resource registers the code binds
    uint32_t codeBlockHash;
    uint32_t fileHash;
    uint32_t uavMask;
    uint32_t vertexInputMask;
    uint8_t variantCount;
    uint8_t stage;    // 0 vertex, 1 pixel, 2 geometry, 3 hull, 4 domain, 5 compute
    uint8_t codeForm; // 0 compiled, 2 source text
    uint8_t samplerFlag;
    uint16_t threadGroupSize[3];
    uint16_t reserved0;
    uint16_t samplerMask;
    uint16_t constantBufferMask;
    uint8_t reserved1[16];
};

struct ShaderTextureEntry
{
    const char* name; // only when nameLength is non-zero
    uint32_t nameHash;
    uint32_t slot;
    uint8_t flags;
    uint8_t nameLength; // including the terminator
    uint8_t resourceKind;
    uint8_t samplerBound;
    uint32_t samplerIndex;
};

struct ShaderDefEntry
{
    uint32_t words[2];
};

struct ConstantSetReference
{
    uint32_t id;
    uint32_t slot; // constant-buffer register - 7
};

struct GlobalConstantSetBinding
{
    uint32_t index; // into the global constant-set handle array
    uint32_t slot;
};

struct ShaderMethod
{
    UnalignedU32* constantSetIds; // the first is the method's dynamic set
    UnalignedU16* templates;
    UnalignedU32* vertexFormats;
    UnalignedU32* topologies;
    uint16_t constantSetCount;
    uint16_t stageMask; // 1 vertex, 2 pixel, 4 geometry, 8 hull, 16 domain
    uint32_t nameHash;
    uint32_t programs[5];
    uint32_t templateCount;
    uint32_t vertexFormatCount;
    uint32_t topologyCount;
};

struct ShaderPackage
{
    ShaderMethod* methods;
    ShaderTextureEntry* textures;
    ShaderDefEntry* names;
    ConstantSetReference* mutables;
    GlobalConstantSetBinding* globals;
    uint32_t nameHash;
    uint32_t index; // SP
    uint16_t methodCount;
    uint8_t textureBound; // highest texture slot + 1; 1 without textures
    uint8_t samplerBound; // highest sampler slot + 1; 1 without samplers
    uint8_t textureCount;
    uint8_t nameCount;
    uint8_t globalCount;
    uint8_t mutableCount;
};

struct ComputeKernel
{
    UnalignedU32* constantSetIds;
    uint32_t nameHash;
    uint16_t constantSetCount;
    uint16_t program;
};

struct ComputePackage
{
    ComputeKernel* kernels;
    ShaderTextureEntry* textures;
    ShaderDefEntry* entries16;
    ConstantSetReference* mutables;
    GlobalConstantSetBinding* globals;
    ShaderDefEntry* entries40;
    uint32_t nameHash;
    uint32_t index; // CP
    uint16_t kernelCount;
    uint8_t textureBound;
    uint8_t samplerBound;
    uint8_t textureCount;
    uint8_t entry16Count;
    uint8_t globalCount;
    uint8_t mutableCount;
    uint8_t entry40Count;
    uint8_t reserved2[7];
};

struct ConstantVariable
{
    const char* name;
    uint32_t nameHash;
    uint16_t offset;
    uint16_t size;
    uint16_t flags; // 0x10 array, 0x2 vector, 0x4 / 0x8 matrix
    uint16_t arrayCount;
    uint8_t elementType;
    uint8_t rows;
    uint8_t vectorWidth;
    uint8_t nameLength;
};

struct ConstantSetRecord
{
    ConstantVariable* variables;
    uint32_t nameHash;
    uint32_t id;
    uint8_t kind; // 0 global, 1 mutable, 2 dynamic
    uint8_t flags;
    uint16_t variableCount;
    uint16_t size;
    uint16_t reserved;
};

struct PipelineFormatConfig
{
    uint16_t pColorFormats[4];
    uint8_t nAAMode; // 0 every sample count, 1 multisampled only, 2 single-sampled only
    uint8_t nColorTargets;
    uint16_t nDepthFormat; // 1000: no depth buffer
    uint32_t reserved;
};

struct TemplateOutput
{
    uint32_t nameHash;
    uint16_t kind;
    uint16_t ordinal;
};

struct PipelineTemplate
{
    PipelineFormatConfig* configs;
    TemplateOutput* outputs;
    uint32_t nameHash;
    uint16_t index;
    uint8_t blendState;
    uint8_t reserved0;
    uint8_t depthRasterState;
    uint8_t reserved1;
    uint16_t configCount;
    uint16_t outputCount;
    uint16_t reserved2;
};

struct BlendStateRecord
{
    float blendFactor[4];
    uint8_t index;
    uint8_t blendEnable;
    uint8_t writeMask;
    uint8_t alphaToCoverage;
    uint8_t srcBlend;
    uint8_t destBlend;
    uint8_t blendOp;
    uint8_t srcBlendAlpha;
    uint32_t nameHash;
    uint8_t destBlendAlpha;
    uint8_t blendOpAlpha;
    uint8_t reserved[2];
};

struct DepthRasterStateRecord
{
    uint32_t nameHash;
    float depthBias;
    uint8_t index;
    uint8_t depthEnable;
    uint8_t depthWrite;
    uint8_t depthFunc;
    uint8_t cullMode;
    uint8_t stencilEnable;
    uint8_t stencilReadMask;
    uint8_t stencilWriteMask;
    uint8_t backStencil[4]; // pass, fail, depth-fail, function
    uint8_t frontStencil[4];
};

struct SamplerStateRecord
{
    float minLod;
    float maxLod;
    float mipLodBias;
    uint32_t nameHash;
    uint16_t index;
    uint8_t maxAnisotropy;
    uint8_t flag;
    uint8_t magFilter;
    uint8_t minFilter;
    uint8_t mipFilter;
    uint8_t addressU;
    uint8_t addressV;
    uint8_t addressW;
    uint8_t comparison; // 0: not a comparison sampler
    uint8_t reserved[5];
};

struct AuxiliaryEntry
{
    uint32_t words[4];
};

struct AuxiliaryList
{
    uint32_t nameHash;
    uint32_t index;
    uint16_t count;
    uint8_t reserved[6];
    AuxiliaryEntry* entries;
};

struct ShaderDefContents
{
    uint8_t reserved0[16];
    uint32_t platform; // 1: DX12
    uint32_t reserved1;
    ShaderProgram* programs;
    ShaderPackage* packages;
    ComputePackage* computePackages;
    ConstantSetRecord* constantSets;
    PipelineTemplate* templates;
    BlendStateRecord* blendStates;
    DepthRasterStateRecord* depthRasterStates;
    SamplerStateRecord* samplers;
    AuxiliaryList* auxiliaryLists;
    uint32_t programCount;
    uint32_t packageCount;
    uint32_t computePackageCount;
    uint32_t constantSetCount;
    uint32_t templateCount;
    uint32_t blendStateCount;
    uint32_t depthRasterStateCount;
    uint32_t samplerCount;
    uint32_t auxiliaryListCount;
    uint32_t reserved2;
};

#pragma pack(pop)

static_assert(sizeof(ShaderDefHeader) == 16 && offsetof(ShaderDefHeader, fileSize) == 12);
static_assert(sizeof(ShaderVariant) == 16);
static_assert(sizeof(ShaderProgram) == 64 && offsetof(ShaderProgram, codeBlockHash) == 16 &&
              offsetof(ShaderProgram, vertexInputMask) == 28 && offsetof(ShaderProgram, variantCount) == 32 &&
              offsetof(ShaderProgram, codeForm) == 34 && offsetof(ShaderProgram, threadGroupSize) == 36 &&
              offsetof(ShaderProgram, samplerMask) == 44 && offsetof(ShaderProgram, reserved1) == 48);
static_assert(sizeof(ShaderTextureEntry) == 24 && offsetof(ShaderTextureEntry, nameLength) == 17 &&
              offsetof(ShaderTextureEntry, samplerIndex) == 20);
static_assert(sizeof(ShaderMethod) == 72 && offsetof(ShaderMethod, nameHash) == 36 &&
              offsetof(ShaderMethod, programs) == 40 && offsetof(ShaderMethod, templateCount) == 60);
static_assert(sizeof(ShaderPackage) == 56 && offsetof(ShaderPackage, index) == 44 &&
              offsetof(ShaderPackage, nameHash) == 40 && offsetof(ShaderPackage, methodCount) == 48 &&
              offsetof(ShaderPackage, textureBound) == 50 && offsetof(ShaderPackage, textureCount) == 52);
static_assert(sizeof(ComputeKernel) == 16 && offsetof(ComputeKernel, program) == 14);
static_assert(sizeof(ComputePackage) == 72 && offsetof(ComputePackage, index) == 52 &&
              offsetof(ComputePackage, nameHash) == 48 && offsetof(ComputePackage, kernelCount) == 56 &&
              offsetof(ComputePackage, textureBound) == 58 && offsetof(ComputePackage, entry40Count) == 64);
static_assert(sizeof(ConstantVariable) == 24 && offsetof(ConstantVariable, flags) == 16 &&
              offsetof(ConstantVariable, arrayCount) == 18 && offsetof(ConstantVariable, elementType) == 20 &&
              offsetof(ConstantVariable, nameLength) == 23);
static_assert(sizeof(ConstantSetRecord) == 24 && offsetof(ConstantSetRecord, kind) == 16 &&
              offsetof(ConstantSetRecord, size) == 20);
static_assert(sizeof(PipelineFormatConfig) == 16 && offsetof(PipelineFormatConfig, nAAMode) == 8 &&
              offsetof(PipelineFormatConfig, nDepthFormat) == 10);
static_assert(sizeof(TemplateOutput) == 8);
static_assert(sizeof(PipelineTemplate) == 32 && offsetof(PipelineTemplate, nameHash) == 16 &&
              offsetof(PipelineTemplate, blendState) == 22 && offsetof(PipelineTemplate, depthRasterState) == 24 &&
              offsetof(PipelineTemplate, configCount) == 26 && offsetof(PipelineTemplate, outputCount) == 28);
static_assert(sizeof(BlendStateRecord) == 32 && offsetof(BlendStateRecord, index) == 16 &&
              offsetof(BlendStateRecord, nameHash) == 24 && offsetof(BlendStateRecord, destBlendAlpha) == 28);
static_assert(sizeof(DepthRasterStateRecord) == 24 && offsetof(DepthRasterStateRecord, index) == 8 &&
              offsetof(DepthRasterStateRecord, backStencil) == 16 &&
              offsetof(DepthRasterStateRecord, frontStencil) == 20);
static_assert(sizeof(SamplerStateRecord) == 32 && offsetof(SamplerStateRecord, nameHash) == 12 &&
              offsetof(SamplerStateRecord, index) == 16 && offsetof(SamplerStateRecord, magFilter) == 20 &&
              offsetof(SamplerStateRecord, comparison) == 26);
static_assert(sizeof(AuxiliaryEntry) == 16);
static_assert(sizeof(AuxiliaryList) == 24 && offsetof(AuxiliaryList, count) == 8 &&
              offsetof(AuxiliaryList, entries) == 16);
static_assert(sizeof(ShaderDefContents) == 136 && offsetof(ShaderDefContents, platform) == 16 &&
              offsetof(ShaderDefContents, programs) == 24 && offsetof(ShaderDefContents, auxiliaryLists) == 88 &&
              offsetof(ShaderDefContents, programCount) == 96 &&
              offsetof(ShaderDefContents, auxiliaryListCount) == 128);

// Checks the header, every offset, count, string and the indices into the renderer's fixed
// tables, then relocates the buffer in place and copies the relocated table of contents out.
// On any failure returns false and leaves the buffer untouched; a package whose values are
// outside the renderer's tables also writes one "Renderer.log" line naming the first bad
// field. The buffer must stay where it is (and 8-aligned) for as long as the records are used.
bool ReadShaderDef(Platform::MemoryBuffer& buffer, ShaderDefContents& contents);

// Lays the package described by `contents` (real pointers) out into `buffer` (allocated here,
// zeroed, 8-aligned) with every pointer turned into a file offset. Returns the size in bytes,
// or 0 when the buffer cannot be had or the package is larger than its 32-bit size field.
uint64_t WriteShaderDef(Platform::MemoryBuffer& buffer, const ShaderDefContents& contents);

} // namespace Graphics::Internal
