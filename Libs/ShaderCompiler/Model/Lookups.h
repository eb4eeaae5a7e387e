#pragma once
// Name lookups over the model's lists for the passes after extraction. Names compare exactly;
// each gives true when found and fills what it was given.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/Definitions.h"

namespace VYK
{

bool FindConstantSet(const resizable_array<ConstantSet*>& sets, const char* name, ConstantSet** found);
// Only among sets with an instanced usage bit.
bool FindInstancedConstantSet(const resizable_array<ConstantSet*>& sets, const char* name, ConstantSet** found);
// A variable's name, only among sets without an instanced usage bit; sets and their variables in order.
bool FindConstantSetWithVariable(const resizable_array<ConstantSet*>& sets, const char* variableName, ConstantSet** set,
                                 SetVariable** variable);
bool FindSetByName(const resizable_array<SamplerSet*>& sets, const char* name, SamplerSet** found);
bool FindSetByName(const resizable_array<TextureSet*>& sets, const char* name, TextureSet** found);
bool FindSamplerState(const resizable_array<SamplerState*>& states, const char* name, SamplerState** found);
// Last set to first, each set's last variable to first: a later definition shadows.
bool FindTexture(const resizable_array<TextureSet*>& sets, const char* name, TextureSet** set, SetVariable** variable);
bool FindUAV(const resizable_array<UAVSet*>& sets, const char* name, UAVSet** set, SetVariable** variable);
// First set to last.
bool FindSamplerInSets(const resizable_array<SamplerSet*>& sets, const char* name, SamplerSet** set,
                       SetVariable** variable);

} // namespace VYK
