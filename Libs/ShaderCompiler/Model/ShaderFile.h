#pragma once
// One source file of a compile: what belongs to it alone (stage shaders, code blocks,
// structs), and the lists of the global definitions it defines. The record comes from the
// compile's node arena; Release frees its lists and the records it owns, never the record.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/Definitions.h"

#include <cstdint>

namespace CPreprocessor
{
struct TokenList;
}

namespace VYK
{

struct ParseNode;
class chunked_allocator;

struct StageShader
{
    int32_t index = 0;
    const char* fileName = nullptr;
    uint32_t line = 0;
    const char* codeBlockName = nullptr;
    int32_t stage = 0;
    int32_t level = 0;
    int32_t glesFlag = 0;
    uint32_t threadGroupSize[3] = {};
    class CodeBlock* codeBlock = nullptr;
    uint8_t samplerFlag = 0;
    uint32_t vertexInputMask = 0;

    // The HLSL passes: the printed text (with its terminator), the reflection pass's code and
    // the final code per shader-model level. The code belongs to the shader cache.
    resizable_array<char> hlslText;
    const char* textPointer = nullptr;
    uint32_t textSize = 0;
    const void* reflectionCode = nullptr;
    uint32_t reflectionSize = 0;
    const void* levelCode[11] = {};
    uint32_t levelSize[11] = {};
    // Registers the final code binds, by class.
    uint64_t shaderResourceMask = 0;
    uint32_t uavMask = 0;
    uint16_t constantBufferMask = 0;
    uint16_t samplerMask = 0;

    // The GL targets: the generated GLSL text with its terminator (empty before generation).
    resizable_array<char> glslText;

    // The reflection checks: instanced or streaming sets read, render targets written.
    resizable_array<struct ConstantSet*> instancedSets;
    uint32_t renderTargetCount = 0;
};

// Language bits of a code block; a lookup may ask for several at once.
enum CodeBlockLanguage : int32_t
{
    CODE_BLOCK_GLSL = 1,
    CODE_BLOCK_HLSL = 2,
    CODE_BLOCK_METAL = 4,
};

// The base of the three code-block kinds. Release frees what the block owns and, asked
// to, the record itself (records come from NewRecord).
class CodeBlock
{
public:
    virtual void Release(bool freeRecord);
    // True when the block can take the format as its vertex input.
    virtual bool AcceptsVertexFormat(const VertexFormat& format) const;

    AnnotationBlock annotations;
    resizable_array<CodeBlock*> includedBlocks; // filled when the file's includes resolve
    int32_t language = CODE_BLOCK_HLSL;
    const char* name = nullptr;
    const char* fileName = nullptr;
    // The tokens between the braces; they stay in the parse tree, which outlives the model.
    const CPreprocessor::TokenList* text = nullptr;
    uint32_t line = 0;
    resizable_array<char> ownName; // name's storage: the name token is not terminated

protected:
    virtual ~CodeBlock() = default;
    template <typename T> friend void FreeRecord(T* record);
};

struct StructMember
{
    uint32_t line = 0;
    const char* fileName = nullptr;
    const char* semantic = nullptr;
    const char* name = nullptr;
    int32_t arraySize = 0;
    uint32_t columns = 1;
    uint32_t rows = 1;
    uint32_t qualifiers = 0;
    int32_t baseType = 14;
};

struct StructDef
{
    const char* fileName = nullptr;
    uint32_t line = 0;
    const char* name = nullptr;
    resizable_array<StructMember> members;
};

struct ShaderFile
{
    const char* fileName = nullptr;
    ParseNode* parseTree = nullptr;
    uint8_t dx9compat = 0;
    uint8_t no_cisl = 0;
    resizable_array<StageShader*> stageShaders; // owned
    resizable_array<CodeBlock*> codeBlocks;     // owned
    resizable_array<StructDef*> structs;        // owned
    // The rest are owned by the DefinitionSet.
    resizable_array<ShaderPackage*> shaderPackages;
    resizable_array<ComputePackage*> computePackages;
    resizable_array<ConstantSet*> constantSets;
    resizable_array<SamplerSet*> samplerSets;
    resizable_array<TextureSet*> textureSets;
    resizable_array<UAVSet*> uavSets;
    resizable_array<const void*> linkedList; // filled by linking
    resizable_array<SamplerState*> samplerStates;
    resizable_array<VertexFormat*> vertexFormats;

    // Empty lists with their first capacities.
    void Init(const char* name);
    void Release();

    // A new, initialised file record from the arena; null when the arena cannot give one.
    static ShaderFile* Create(chunked_allocator& arena, const char* name);
};

} // namespace VYK
