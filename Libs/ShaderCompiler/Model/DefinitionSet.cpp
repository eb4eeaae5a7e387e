/*
 * Frees definition records kind by kind, and prepares or empties the lists that own them. Each
 * release function frees the lists inside its record and then hands the record to FreeRecord.
 * Pointers to other definitions are dropped without being followed, except that a package also
 * releases its methods. DefinitionSet::Release frees the records first, then the lists, and
 * finally what the files hold.
 */
#include "ShaderCompiler/Model/DefinitionSet.h"

#include "ShaderCompiler/Model/Records.h"

namespace VYK
{
namespace
{

void ReleasePipeline(Pipeline* pipeline)
{
    pipeline->methods.Free();
    pipeline->labels.Free();
    pipeline->aaModes.Free();
    pipeline->depthFormats.Free();
    pipeline->colorConfigs.Free();
    FreeRecord(pipeline);
}

void ReleaseVertexFormat(VertexFormat* format)
{
    format->attributes.Free();
    FreeRecord(format);
}

// For kinds that own no lists. A ZState's two stencil states are not followed, because
// stencilOpStates frees them.
template <typename T> void ReleasePlain(T* record)
{
    FreeRecord(record);
}

} // namespace

void ReleaseDefinition(ShaderMethod* method)
{
    method->usedSets.Free();
    method->vertexFormatNames.Free();
    method->vertexFormats.Free();
    method->topologies.Free();
    method->labels.Free();
    method->pipelines.Free();
    FreeRecord(method);
}

void ReleaseDefinition(ShaderPackage* package)
{
    // No list of the set holds methods, so the package must release them here, while its list can
    // still be walked.
    ReleaseFromLast(package->methods, [](ShaderMethod* method) { ReleaseDefinition(method); });
    package->methods.Free();
    package->linkedSets.Free();
    package->explicitConstantSets.Free();
    package->explicitSamplerSets.Free();
    package->explicitTextureSets.Free();
    FreeRecord(package);
}

void ReleaseDefinition(ComputePackage* package)
{
    ReleaseFromLast(package->methods, [](ShaderMethod* method) { ReleaseDefinition(method); });
    package->methods.Free();
    package->linkedSets.Free();
    FreeRecord(package);
}

void ReleaseDefinition(ConstantSet* set)
{
    set->variables.Free();
    set->neighbours.Free();
    FreeRecord(set);
}

void ReleaseDefinition(SamplerSet* set)
{
    set->variables.Free();
    set->neighbours.Free();
    FreeRecord(set);
}

void ReleaseDefinition(TextureSet* set)
{
    set->variables.Free();
    for (auto& list : set->passLists)
        list.Free();
    set->neighbours.Free();
    set->samplerBindings.Free();
    set->instancedNeighbours.Free();
    FreeRecord(set);
}

void ReleaseDefinition(UAVSet* set)
{
    set->neighbours.Free();
    set->variables.Free();
    // These two lists point into the variables storage freed just above; freeing them drops the
    // pointers without reading through them.
    set->bufferVariables.Free();
    set->textureVariables.Free();
    FreeRecord(set);
}

// Frees the pointer lists only. Several methods and packages can use one set, and the
// DefinitionSet frees it once.
void SetUsage::Free()
{
    constantSets.Free();
    samplerSets.Free();
    textureSets.Free();
    uavSets.Free();
    instancedConstantSets.Free();
}

void DefinitionSet::Init()
{
    Release();
    pipelines.Reserve(128);
    constantSets.Reserve(32);
    samplerSets.Reserve(32);
    vertexFormats.Reserve(16);
    textureSets.Reserve(32);
    uavSets.Reserve(32);
    shaderPackages.Reserve(32);
    computePackages.Reserve(32);
    alphaStates.Reserve(16);
    stencilOpStates.Reserve(16);
    samplerStates.Reserve(16);
    zStates.Reserve(16);
    files.Reserve(32);
}

void DefinitionSet::Release()
{
    ReleaseFromLast(constantSets, [](ConstantSet* set) { ReleaseDefinition(set); });
    ReleaseFromLast(samplerSets, [](SamplerSet* set) { ReleaseDefinition(set); });
    ReleaseFromLast(textureSets, [](TextureSet* set) { ReleaseDefinition(set); });
    ReleaseFromLast(uavSets, [](UAVSet* set) { ReleaseDefinition(set); });
    // The sets that these packages and their methods link to are already freed, so releasing a
    // package must not read through linkedSets or usedSets.
    ReleaseFromLast(shaderPackages, [](ShaderPackage* package) { ReleaseDefinition(package); });
    ReleaseFromLast(computePackages, [](ComputePackage* package) { ReleaseDefinition(package); });
    ReleaseFromLast(pipelines, ReleasePipeline);
    ReleaseFromLast(alphaStates, ReleasePlain<AlphaState>);
    ReleaseFromLast(stencilOpStates, ReleasePlain<StencilOpState>);
    ReleaseFromLast(samplerStates, ReleasePlain<SamplerState>);
    ReleaseFromLast(vertexFormats, ReleaseVertexFormat);
    ReleaseFromLast(zStates, ReleasePlain<ZState>);

    // ReleaseFromLast does not shorten a list, so until here the lists hold pointers to freed
    // records. Emptying them lets a second Release, such as the destructor's after an explicit
    // one, find nothing to free twice.
    pipelines.Free();
    constantSets.Free();
    samplerSets.Free();
    vertexFormats.Free();
    textureSets.Free();
    uavSets.Free();
    shaderPackages.Free();
    computePackages.Free();
    alphaStates.Free();
    stencilOpStates.Free();
    samplerStates.Free();
    zStates.Free();

    // The file records stay in the arena; only what they hold is freed.
    ReleaseFromLast(files, [](ShaderFile* file) { file->Release(); });
    files.Free();
}

} // namespace VYK
