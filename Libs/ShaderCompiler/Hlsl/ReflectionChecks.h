#pragma once
// The reflection checks of a file after its reflection pass: every resource the HLSL binds
// belongs to a set, vertex inputs are known elements or name a streaming set, at most one
// instanced set per shader; and what the methods really use, vertex inputs of the blocks,
// render-target counts and the instance elements of instanced and streaming sets.
#include "ShaderCompiler/Model/ShaderFile.h"
#include "ShaderCompiler/ShaderCompiler.h"

class ID3D11ShaderReflection;

namespace VYK
{
class HlslCodeBlock;

// 0 when every shader passed, 1 otherwise; every shader is inspected either way.
int CheckReflection(Target target, ShaderFile& file);

// True on an error (reported).
bool CheckResourceBindings(ID3D11ShaderReflection& reflection, const ShaderFile& file, const StageShader& shader);
int CheckVertexInputs(StageShader& shader, ID3D11ShaderReflection& reflection,
                      const resizable_array<ConstantSet*>& constantSets);
void CollectVertexInputs(HlslCodeBlock& block, ID3D11ShaderReflection& reflection);
// True on an error (reported): more elements or larger offsets than the package holds, or a
// variable no vertex element can carry.
bool BuildInstanceElements(ConstantSet& set);
} // namespace VYK
