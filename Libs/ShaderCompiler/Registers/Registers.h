#pragma once
// Register and constant-buffer slot allocation. Sets that meet in one package are neighbours
// and must not share registers; sets that never meet may. Each allocator places the sets most
// neighbours first (stable, so equal counts keep source order); the register allocators sort
// their model list in place and later readers see that order, while the constant-buffer slots
// leave the constant sets in source order, which numbers them.
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/ShaderCompiler.h"

#include <bitset>

namespace VYK
{

// Neighbour lists from one package's list of each kind.
void LinkPackageConstantSets(const resizable_array<ConstantSet*>& sets);
void LinkPackageSets(const resizable_array<SamplerSet*>& sets);
void LinkPackageSets(const resizable_array<TextureSet*>& sets);
void LinkPackageUAVSets(const resizable_array<UAVSet*>& sets);
void LinkInstancedSetsToTextureSets(const resizable_array<TextureSet*>& textureSets,
                                    const resizable_array<ConstantSet*>& instancedSets);

// Each true on failure, after its message.
bool AllocateDx9Registers(resizable_array<ConstantSet*>& sets);
bool AllocateConstantBufferSlots(resizable_array<ConstantSet*>& sets);
bool CheckShaderPackageSlots(resizable_array<ShaderPackage*>& packages);
bool CheckComputePackageSlots(resizable_array<ComputePackage*>& packages);
bool AllocateSamplerSetRegisters(resizable_array<SamplerSet*>& sets);
bool AllocateTextureSetRegisters(resizable_array<TextureSet*>& sets);
bool AllocateUAVSetRegisters(resizable_array<UAVSet*>& sets);

// Per package: at most 31 sRGB textures, and on the GL targets at most 32 textures (each is a
// GL sampler); the generated tables hold no more. True after reporting.
bool CheckPackageTextureLimits(const resizable_array<ShaderPackage*>& packages, Target target);

using RegisterMap = std::bitset<256>; // set bits are taken

// The smallest free run in [first, end] that holds the range's size, the earliest among equal
// runs; a size of 0 places nothing. True when no run is long enough.
bool FindFreeRegisterRange(RegisterRange& range, const RegisterMap& taken, uint32_t first, uint32_t end);

} // namespace VYK
