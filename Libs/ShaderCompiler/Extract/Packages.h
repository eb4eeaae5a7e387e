#pragma once
// Shader and compute packages: their methods with stage shaders bound to the code block of
// the target's language (one StageShader per block and file, shared between methods), labels,
// topologies, vertex-format names, minimum targets and explicit set references.
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/Parser/ParseNode.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

// Shader-model levels a method may run at.
enum ShaderModelLevel : int32_t
{
    LEVEL_UNSUPPORTED = 0, // GLES
    LEVEL_SM30 = 6,
    LEVEL_SM40 = 7,
    LEVEL_SM4A = 8,
    LEVEL_SM41 = 9,
    LEVEL_SM50 = 10,
};

// True when a package failed (every method's problems are reported first).
bool ExtractShaderPackages(resizable_array<ShaderPackage*>& packages, ShaderFile& file, const ParseNode* tree,
                           Target target);
bool ExtractComputePackages(resizable_array<ComputePackage*>& packages, ShaderFile& file, const ParseNode* tree,
                            Target target);

// The level of a minimum-target name (null: none); an unknown name is reported and gives SM30.
int32_t ParseMinTarget(const ParseLeaf* name);
// 1 for "GLES"; an unknown name is reported and gives 0.
int32_t ParseGlMinTarget(const ParseLeaf* name);

} // namespace VYK
