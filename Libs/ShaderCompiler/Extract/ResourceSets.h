#pragma once
// The four resource-set kinds: constant, sampler, texture and UAV sets. Sets are global to
// the compile; a file may repeat a set another file defines when the two are identical, and
// the repeat resolves to the first record. Each pass stops at its first failure.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Model/Definitions.h"
#include "ShaderCompiler/Parser/ParseNode.h"
#include "ShaderCompiler/ShaderCompiler.h"

namespace VYK
{

// True when a set failed or redefined an earlier one; a null tree gives false.
bool ExtractConstantSets(resizable_array<ConstantSet*>& sets, resizable_array<ConstantSet*>& fileSets,
                         const ParseNode* tree, Target target);
bool ExtractSamplerSets(resizable_array<SamplerSet*>& sets, resizable_array<SamplerSet*>& fileSets,
                        const ParseNode* tree);
bool ExtractTextureSets(resizable_array<TextureSet*>& sets, resizable_array<TextureSet*>& fileSets,
                        const ParseNode* tree);
bool ExtractUAVSets(resizable_array<UAVSet*>& sets, resizable_array<UAVSet*>& fileSets, const ParseNode* tree);

// One declaration into a cleared record; true on failure (reported).
bool ReadSetVariable(SetVariable& variable, const ParseVariable& node);
// "float", "int3", "uint4X4", "half2x3" ...; null for a base or shape with no built-in name.
const char* TypeNameOf(int32_t baseType, uint32_t rows, uint32_t columns);

// Offsets, sizes and register starts of a freshly built set; on the GL targets also the
// variable limit and the GL type codes. True on failure (reported at the definition).
bool LayoutConstantSet(ConstantSet& set, Target target, SourcePlace definition);

bool SetVariablesEqual(const SetVariable& a, const SetVariable& b);
bool ConstantSetsEqual(const ConstantSet& a, const ConstantSet& b);
bool SamplerSetsEqual(const SamplerSet& a, const SamplerSet& b);
bool TextureSetsEqual(const TextureSet& a, const TextureSet& b);
bool UAVSetsEqual(const UAVSet& a, const UAVSet& b);

} // namespace VYK
