// Step 18: the neighbour lists of every package (not on Metal); step 19: constant-buffer slots
// or DirectX 9 registers, the package checks, then sampler, texture and UAV registers.
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Registers/Registers.h"

namespace VYK
{
namespace
{

// Shared by shader and compute packages, which both carry linkedSets. The counter stays one above
// the index, so the unsigned countdown ends at 0 and an empty list does nothing.
template <typename Package> void LinkPackagesFromLast(resizable_array<Package*>& packages)
{
    for (uint32_t i = packages.Count(); i > 0; --i)
    {
        const SetUsage& sets = packages[i - 1]->linkedSets;
        LinkPackageConstantSets(sets.constantSets);
        LinkPackageSets(sets.samplerSets);
        LinkPackageSets(sets.textureSets);
        LinkPackageUAVSets(sets.uavSets);
        LinkInstancedSetsToTextureSets(sets.textureSets, sets.instancedConstantSets);
    }
}

} // namespace

// Linking reports no failure, so the step returns false whether or not it ran.
bool BuildNeighbourLists(CompileState& state)
{
    if (state.params.target == TARGET_METAL)
        return false;
    LinkPackagesFromLast(state.definitions.shaderPackages);
    LinkPackagesFromLast(state.definitions.computePackages);
    return false;
}

// Returns true at the first allocation or check that fails, leaving the later ones undone. Targets
// outside both branches go straight to the sampler, texture and UAV registers.
bool AllocateRegisters(CompileState& state)
{
    DefinitionSet& model = state.definitions;
    const Target target = state.params.target;
    if (target == TARGET_DX9 && AllocateDx9Registers(model.constantSets))
        return true;
    if (target == TARGET_DX11 || target == TARGET_DX12 || target == TARGET_MANTLE)
    {
        // The calls run left to right, so the package checks start only after constant-buffer
        // slots were allocated without failure.
        if (AllocateConstantBufferSlots(model.constantSets) || CheckShaderPackageSlots(model.shaderPackages) ||
            CheckComputePackageSlots(model.computePackages))
            return true;
    }
    return AllocateSamplerSetRegisters(model.samplerSets) || AllocateTextureSetRegisters(model.textureSets) ||
           AllocateUAVSetRegisters(model.uavSets) || CheckPackageTextureLimits(model.shaderPackages, target);
}

} // namespace VYK
