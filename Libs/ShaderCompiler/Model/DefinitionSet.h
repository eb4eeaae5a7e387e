#pragma once
// The definition model of one compile: every definition of every file, one list per kind
// in source order, and the list of source files. Definitions are global to the compile: a
// state, set or vertex format defined in one file serves every file, and each record stands
// in exactly one list here, however many files list it.
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/Definitions.h"
#include "ShaderCompiler/Model/ShaderFile.h"

namespace VYK
{

struct DefinitionSet
{
    DefinitionSet() = default;
    // A set that was never released still frees its records; the file records must still
    // be alive then (their arena goes after the set).
    ~DefinitionSet() { Release(); }
    DefinitionSet(const DefinitionSet&) = delete;
    DefinitionSet& operator=(const DefinitionSet&) = delete;

    resizable_array<Pipeline*> pipelines;
    resizable_array<ConstantSet*> constantSets;
    resizable_array<SamplerSet*> samplerSets;
    resizable_array<VertexFormat*> vertexFormats;
    resizable_array<TextureSet*> textureSets;
    resizable_array<UAVSet*> uavSets;
    resizable_array<ShaderPackage*> shaderPackages;
    resizable_array<ComputePackage*> computePackages;
    resizable_array<AlphaState*> alphaStates;
    resizable_array<StencilOpState*> stencilOpStates;
    resizable_array<SamplerState*> samplerStates;
    resizable_array<ZState*> zStates;
    resizable_array<ShaderFile*> files;

    // Empties every list and gives each its first capacity.
    void Init();
    // Frees every definition, then every list, then releases each file; each list is
    // walked from its last item to its first. Leaves the set empty (Init may follow).
    void Release();
};

// Frees one set with everything it owns: the release of the model, or a definition that
// failed or repeated an earlier one and never joined it.
void ReleaseDefinition(ConstantSet* set);
void ReleaseDefinition(SamplerSet* set);
void ReleaseDefinition(TextureSet* set);
void ReleaseDefinition(UAVSet* set);
void ReleaseDefinition(ShaderMethod* method);
void ReleaseDefinition(ShaderPackage* package);
void ReleaseDefinition(ComputePackage* package);

} // namespace VYK
