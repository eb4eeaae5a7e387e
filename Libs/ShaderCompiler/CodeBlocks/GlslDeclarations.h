#pragma once
// The engine-facing declarations of a GLSL block: attributes, varyings and uniforms, each
// checked against the vertex elements and the file's sets, merged along includes, and the
// vertex and pixel blocks of one method checked against each other.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/Definitions.h"

#include <cstdint>
#include <vector>

namespace VYK
{
class CodeBlock;
class GlslCodeBlock;

enum GlslPrecision : int32_t
{
    GLSL_LOWP = 0,
    GLSL_MEDIUMP = 1,
    GLSL_HIGHP = 2,
    GLSL_NO_PRECISION = 3,
};

// GLSL type numbers: 0 int ... 22 mat4x3 are constants, 23 ... 58 samplers, 59 unknown.
inline constexpr int32_t kGlslLastVectorType = 15;
inline constexpr int32_t kGlslLastConstantType = 22;
inline constexpr int32_t kGlslLastSamplerType = 58;
inline constexpr int32_t kGlslUnknownType = 59;

// The type number of an exact name (kGlslUnknownType when none); the first name of a number.
int32_t FindGlslType(const char* name);
const char* GlslTypeName(int32_t type);
// "lowp", "mediump", "highp", or "" for none.
const char* GlslPrecisionName(int32_t precision);

struct GlslDeclaration
{
    int32_t precision = GLSL_NO_PRECISION;
    int32_t type = kGlslUnknownType;
    const char* name = nullptr;
    const char* typeName = nullptr;
    const char* fileName = nullptr;
    uint32_t line = 0;
    uint32_t arraySize = 0; // 0: not an array
    const GlslCodeBlock* declaringBlock = nullptr;
    // Attributes: the vertex element.
    uint32_t vertexElement = 0;
    // Uniforms: what they are bound to (the constant set for constants, the texture set for samplers).
    ConstantSet* constantSet = nullptr;
    TextureSet* textureSet = nullptr;
    SetVariable* variable = nullptr;
};

enum GlslDeclarationList : uint32_t
{
    GLSL_ATTRIBUTES = 0,
    GLSL_VARYINGS = 1,
    GLSL_UNIFORM_CONSTANTS = 2,
    GLSL_UNIFORM_SAMPLERS = 3,
    GLSL_LIST_COUNT = 4,
};

// Merges the included block's declarations into the including one (already merged with its
// own includes); the number of redefinitions reported. Entries of one name are ordered by
// their declaring blocks' places in expansionOrder (the including block's include expansion),
// blocks not in it last, in the order they arrived.
uint32_t MergeGlslDeclarations(GlslCodeBlock& including, const GlslCodeBlock& included,
                               const std::vector<const CodeBlock*>* expansionOrder = nullptr);

// The vertex and pixel blocks of one method agree on varyings and on the precision of
// shared uniforms; true after reporting. Either block missing passes.
bool CheckGlslStageInterface(const GlslCodeBlock* vertex, const GlslCodeBlock* pixel, const char* packageName,
                             const char* methodName);

} // namespace VYK
