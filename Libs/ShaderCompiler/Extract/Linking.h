#pragma once
// The per-file linking after the shader compiles (explicit set references of the packages,
// each package's set lists merged from its methods) and the numbering of every definition.
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

// True when the file cannot be linked (reported).
bool LinkShaderFile(ShaderFile& file, Target target);
// Names the file does not define are reported and skipped; never fails.
void ResolveExplicitReferences(ShaderPackage& package, const resizable_array<ConstantSet*>& constantSets,
                               const resizable_array<SamplerSet*>& samplerSets,
                               const resizable_array<TextureSet*>& textureSets);
// The methods' sets into the package's lists, last method first, without duplicates.
void MergeMethodSets(SetUsage& packageSets, const resizable_array<ShaderMethod*>& methods);
// Every record's index: its list position, constant sets per usage group, stage shaders
// across all files in order.
void NumberDefinitions(DefinitionSet& definitions);

} // namespace VYK
