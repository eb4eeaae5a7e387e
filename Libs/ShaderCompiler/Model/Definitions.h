#pragma once
// The definition records that the DefinitionSet owns, one kind per list. Each holds what the
// model's release and the driver need; the extraction of each kind adds its own fields.
// Texts point into the parse tree and its token lists, which outlive the records.
#include "Graphics/Vocabulary/VertexElements.h"
#include "ShaderCompiler/Containers/ResizableArray.h"

#include <cstdint>

namespace VYK
{

struct ShaderFile;
struct ShaderMethod;
struct StageShader;

// Location and name of a definition's name token. The index is the record's number in the
// compile, set when the definitions are numbered.
struct DefinitionHeader
{
    int32_t index = 0;
    const char* fileName = nullptr;
    uint32_t line = 0;
    const char* name = nullptr;
};

inline constexpr int32_t kStateNotGiven = 0xFFFF;
inline constexpr uint32_t kColorWriteNotGiven = 0xFFFFFFFFu;

// Given-flag slots of an alpha state's blend entries, in their record order.
enum AlphaBlendEntry : int32_t
{
    BLEND_SRC,
    BLEND_DST,
    BLEND_SRC_ALPHA,
    BLEND_DST_ALPHA,
    BLEND_FUNC,
    BLEND_FUNC_ALPHA,
    BLEND_ENTRY_COUNT
};

struct AlphaState : DefinitionHeader
{
    int32_t blendEnable = 2; // 0 false, 1 true, 2 not given
    int32_t alphaToCoverage = 0;
    uint8_t given[BLEND_ENTRY_COUNT] = {};
    uint32_t srcBlend = 1;
    uint32_t dstBlend = 0;
    uint32_t srcAlpha = 1;
    uint32_t dstAlpha = 0;
    uint32_t blendFunc = 0;
    uint32_t blendFuncAlpha = 0;
    uint32_t colorWriteMask = kColorWriteNotGiven;
    float blendColor[4] = {};
};

// Given bits of a stencil-op state.
inline constexpr uint8_t STENCIL_GIVEN_FAIL = 0x1;
inline constexpr uint8_t STENCIL_GIVEN_DEPTH_FAIL = 0x2;
inline constexpr uint8_t STENCIL_GIVEN_PASS = 0x4;
inline constexpr uint8_t STENCIL_GIVEN_FUNC = 0x8;

struct StencilOpState : DefinitionHeader
{
    uint8_t given = 0;
    uint32_t failOp = 0;
    uint32_t depthFailOp = 0;
    uint32_t passOp = 0;
    uint32_t func = 7;
};

struct ZState : DefinitionHeader
{
    int32_t zEnable = kStateNotGiven;
    int32_t zWrite = kStateNotGiven;
    uint8_t compareFuncGiven = 0;
    uint32_t compareFunc = 7;
    uint8_t cullModeGiven = 0;
    uint32_t cullMode = 2;
    float depthBias = 0.0f;
    int32_t stencilEnable = 0;
    uint32_t stencilReadMask = 255;
    uint32_t stencilWriteMask = 255;
    StencilOpState* stencilClockwise = nullptr;
    StencilOpState* stencilCounterClockwise = nullptr;
    const char* stencilClockwiseName = nullptr;
    const char* stencilCounterClockwiseName = nullptr;
};

struct SamplerState : DefinitionHeader
{
    // magfilter, minfilter, mipfilter, addressu, addressv, addressw: also the bit order of
    // the given byte.
    uint32_t filterAndAddress[6] = {1, 1, 1, 1, 1, 1};
    uint8_t given = 0;
    float mipBias = 0.0f;
    uint32_t mipBiasGiven = 0;
    uint32_t maxAnisotropy = 0;
    uint32_t maxAnisotropyGiven = 0;
    uint32_t func = 0;
    float minLod = 0.0f;
    uint32_t minLodGiven = 0;
    float maxLod = 0.0f;
    uint32_t maxLodGiven = 0;
    int32_t srgb = kStateNotGiven;
    uint32_t listIndex = 0; // position in the sampler-state list when appended
};

// Vyk type codes of annotation values and set variables that the passes test for.
inline constexpr int32_t kTypeFloat = 0;
inline constexpr int32_t kTypeInt = 1;
inline constexpr int32_t kTypeBool = 2;
inline constexpr int32_t kTypeUint = 3;
inline constexpr int32_t kTypeHalf = 20;
inline constexpr int32_t kTypeString = 13;
inline constexpr int32_t kTypeNone = 14;

inline constexpr uint32_t kMaxAnnotations = 16;

// One typed name = value pair; the kind says which member of the value holds it.
struct Annotation
{
    const char* name = nullptr;
    int32_t kind = kTypeNone;
    union
    {
        float asFloat;
        int32_t asInt; // integers and booleans (0 or 1)
        const char* asText;
    } value{};
};

// Slots 0 to count-1 are used, in source order.
struct AnnotationBlock
{
    uint8_t count = 0;
    Annotation slots[kMaxAnnotations] = {};

    // The first annotation of that exact name, or null.
    const Annotation* Find(const char* name) const;
};

// Flag bit the constant-set layout sets on a variable that starts a new 16-byte register.
inline constexpr uint32_t kVariableStartsRegister = 0x400;

// One declared variable of a constant, sampler, texture or UAV set.
struct SetVariable
{
    SetVariable() = default; // so that {} gives the defaults below

    int32_t baseType = kTypeNone;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t arrayCount = 1;
    uint32_t flags = 0; // row_major 1, column_major 2 as declared; kVariableStartsRegister
    const char* name = nullptr;
    const char* semantics = nullptr;
    const char* textureType = nullptr;
    uint8_t isArray = 0;
    AnnotationBlock annotations;
    uint32_t line = 0;
    const char* fileName = nullptr;
    const char* typeName = nullptr;
    int32_t index = -1; // position in its set once numbered
    uint8_t srgb = 0;
    uint32_t glTypeCode = 0;
    uint32_t offset = 0; // byte offset and size in a constant set's layout
    uint32_t size = 0;
};

// Constant-set usage bits.
inline constexpr uint32_t kConstantSetGlobal = 0x10;
inline constexpr uint32_t kConstantSetProperty = 0x20;
inline constexpr uint32_t kConstantSetMutable = 0x40;
inline constexpr uint32_t kConstantSetDynamic = 0x80;
inline constexpr uint32_t kConstantSetInstanced = 0x100;
inline constexpr uint32_t kConstantSetStreaming = 0x800;
inline constexpr uint32_t kConstantSetInstancedBits = 0x900;

// A register range a set is given; a set that needs no register is never placed.
struct RegisterRange
{
    uint64_t start = 0;
    uint64_t size = 0;
    uint8_t placed = 0;
};

// What the layout clears and register allocation fills.
struct ConstantSetSlots
{
    uint64_t bufferSlot = 0; // constant-buffer slot on the D3D11-class targets
    uint8_t placed = 0;
    RegisterRange dx9Classes[2]; // DirectX 9: float registers and the second class
};

struct ConstantSet
{
    int32_t index = 0;
    const char* name = nullptr;
    uint32_t serialized = 0;
    uint32_t kindBits = 0;
    uint32_t reserved[2] = {};
    resizable_array<SetVariable> variables;
    ConstantSetSlots slots;
    resizable_array<ConstantSet*> neighbours; // filled for register allocation

    // Instanced and streaming sets: the vertex elements the instance data is read as,
    // rebuilt by the reflection checks. Offsets keep their low 8 bits (the package's width).
    static constexpr uint32_t kMaxInstanceElements = 32;
    uint32_t instanceElementCount = 0;
    const char* instanceSemanticNames[kMaxInstanceElements] = {};
    uint8_t instanceSemanticIndices[kMaxInstanceElements] = {};
    uint32_t instanceFormats[kMaxInstanceElements] = {};
    uint16_t instanceOffsets[kMaxInstanceElements] = {};
};

struct SamplerSet
{
    const char* name = nullptr;
    uint32_t serialized = 0;
    resizable_array<SetVariable> variables;
    RegisterRange registers;
    uint32_t variableCount = 0;
    resizable_array<SamplerSet*> neighbours;
};

struct SamplerSet;

// The sampler a texture is read with on the GL targets: a sampler of a sampler set, or a
// predefined sampler state by index.
struct SamplerBinding
{
    SamplerSet* set = nullptr;
    SetVariable* sampler = nullptr;
    int32_t stateIndex = 0;
};

struct TextureSet
{
    const char* name = nullptr;
    uint32_t serialized = 0;
    resizable_array<SetVariable> variables;
    RegisterRange registers;
    uint32_t variableCount = 0;
    resizable_array<const void*> passLists[2]; // the two lists later passes fill
    resizable_array<TextureSet*> neighbours;
    resizable_array<ConstantSet*> instancedNeighbours; // instanced sets sharing a package
    resizable_array<SamplerBinding> samplerBindings;   // one per texture, GL targets only
};

struct UAVSet
{
    const char* name = nullptr;
    uint32_t serialized = 0;
    RegisterRange registers;
    uint32_t variableCount = 0;
    uint32_t firstUavSlot = 0; // after the colour targets of the pipelines that use the set
    resizable_array<UAVSet*> neighbours;
    resizable_array<SetVariable> variables;
    resizable_array<SetVariable*> bufferVariables;  // base types 17 to 19, in declaration order
    resizable_array<SetVariable*> textureVariables; // the others, in declaration order
};

// The attribute of a vertex format: indices into the renderer's data-format and
// syntactic-type tables.
struct VertexAttribute
{
    uint32_t dataFormat = 0;
    const char* name = nullptr;
    uint32_t syntacticType = 0;
    uint16_t byteOffset = 0;
    const char* fileName = nullptr;
    uint32_t line = 0;
};

inline constexpr uint32_t kMaxVertexAttributes = 16;

struct VertexFormat
{
    int32_t index = 0;
    const char* name = nullptr;
    // The attributes as the renderer's vertex elements, in attribute order.
    Graphics::Internal::VertexElement elements[kMaxVertexAttributes] = {};
    uint32_t semanticMask = 0;
    resizable_array<VertexAttribute> attributes;
};

struct ColorFormatConfig
{
    uint32_t count = 0;
    uint32_t formats[4] = {};
};

struct Pipeline : DefinitionHeader
{
    const char* alphaStateName = nullptr;
    const char* zStateName = nullptr;
    const char* uavSetName = nullptr;
    uint32_t colorTargetCount = 0;
    resizable_array<ColorFormatConfig> colorConfigs;
    resizable_array<uint32_t> depthFormats; // 1000: no depth buffer
    // The configurations' sample counts ("aamodes"): one per configuration, or one for all;
    // none gives every count. 0 every count, 1 multisampled only, 2 single-sampled only.
    resizable_array<uint8_t> aaModes;
    resizable_array<const char*> labels;
    resizable_array<ShaderMethod*> methods; // the methods that share a label
    AlphaState* resolvedAlphaState = nullptr;
    ZState* resolvedZState = nullptr;
    UAVSet* resolvedUavSet = nullptr;
};

// The AA mode of a pipeline's configuration: its own, the one for all, or every count.
inline uint8_t AAModeOf(const Pipeline& pipeline, uint32_t config)
{
    const uint32_t count = pipeline.aaModes.Count();
    if (count == 0)
        return 0;
    return pipeline.aaModes[count == 1 || config >= count ? 0 : config];
}

// The five set lists that linking and reflection fill, for packages and methods alike.
struct SetUsage
{
    resizable_array<ConstantSet*> constantSets;
    resizable_array<SamplerSet*> samplerSets;
    resizable_array<TextureSet*> textureSets;
    resizable_array<UAVSet*> uavSets;
    resizable_array<ConstantSet*> instancedConstantSets;

    void Free();
};

inline constexpr int32_t kStageCount = 6; // VS, PS, GS, HS, DS, CS

struct ShaderMethod
{
    const char* fileName = nullptr;
    uint32_t line = 0;
    const char* name = nullptr;
    StageShader* stages[kStageCount] = {};
    int32_t level = 0;
    int32_t glesFlag = 0;
    uint8_t instanced = 0; // uses exactly one instanced constant set
    resizable_array<Pipeline*> pipelines;
    resizable_array<const char*> labels;
    SetUsage usedSets;
    resizable_array<const char*> vertexFormatNames;
    resizable_array<VertexFormat*> vertexFormats;
    resizable_array<uint32_t> topologies;
};

inline constexpr uint32_t kConstantBufferSlots = 15;

struct ShaderPackage
{
    int32_t index = 0;
    ConstantSet* slotTable[kConstantBufferSlots] = {}; // by constant-buffer slot
    resizable_array<ShaderMethod*> methods;
    SetUsage linkedSets;
    resizable_array<const char*> explicitConstantSets;
    resizable_array<const char*> explicitSamplerSets;
    resizable_array<const char*> explicitTextureSets;
    ShaderFile* file = nullptr;
    const char* name = nullptr;
    const char* fileName = nullptr;
    uint32_t line = 0;
    uint32_t serialized = 0;
};

struct ComputePackage
{
    int32_t index = 0;
    ConstantSet* slotTable[kConstantBufferSlots] = {};
    ShaderFile* file = nullptr;
    resizable_array<ShaderMethod*> methods;
    SetUsage linkedSets;
    const char* name = nullptr;
    const char* fileName = nullptr;
    uint32_t line = 0;
    uint32_t serialized = 0;
};

} // namespace VYK
