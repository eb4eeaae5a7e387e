/*
 * Records which sets appear together in a package, as the neighbours whose registers the
 * allocators avoid. Sets of one kind are linked pairwise in both directions. Instanced constant
 * sets are linked one way, into a separate list on the texture sets.
 */
#include "ShaderCompiler/Registers/Registers.h"

namespace VYK
{
namespace
{

template <typename Set> void LinkEveryPair(const resizable_array<Set*>& sets)
{
    // Both loops cover the full range, so A gets B and B gets A. The pointer test keeps a set
    // listed twice from becoming its own neighbour.
    for (uint32_t i = 0; i < sets.Count(); ++i)
        for (uint32_t j = 0; j < sets.Count(); ++j)
            if (i != j && sets[i] != sets[j])
                sets[i]->neighbours.AddUniqueFromLast(sets[j]);
}

} // namespace

void LinkPackageConstantSets(const resizable_array<ConstantSet*>& sets)
{
    LinkEveryPair(sets);
}

void LinkPackageSets(const resizable_array<SamplerSet*>& sets)
{
    LinkEveryPair(sets);
}

void LinkPackageSets(const resizable_array<TextureSet*>& sets)
{
    LinkEveryPair(sets);
}

void LinkPackageUAVSets(const resizable_array<UAVSet*>& sets)
{
    LinkEveryPair(sets);
}

void LinkInstancedSetsToTextureSets(const resizable_array<TextureSet*>& textureSets,
                                    const resizable_array<ConstantSet*>& instancedSets)
{
    for (TextureSet* textures : textureSets)
        for (ConstantSet* instanced : instancedSets)
            textures->instancedNeighbours.AddUniqueFromLast(instanced);
}

} // namespace VYK
