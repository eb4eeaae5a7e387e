// Steps 13 to 17 and 23: the checks across the whole model, each stopping the compile when
// it reported an error (warnings never do).
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Driver/CompileState.h"

namespace VYK
{

// Goes through shader packages only; compute packages are not visited. It has no failure to
// report.
bool AssociateAllMethods(CompileState& state)
{
    DefinitionSet& model = state.definitions;
    for (ShaderPackage* package : model.shaderPackages)
        for (ShaderMethod* method : package->methods)
            AssociateMethodPipelines(*method, model.pipelines);
    return false;
}

bool CheckAllStateReferences(CompileState& state)
{
    DefinitionSet& model = state.definitions;
    // The result is compared with 0, so any nonzero value stops the compile.
    return CheckStateReferences(model.pipelines, model.alphaStates, model.uavSets, model.zStates,
                                model.stencilOpStates) != 0;
}

bool WarnUnusedPipelines(CompileState& state)
{
    WarnPipelinesWithoutShaders(state.definitions.pipelines);
    return false;
}

bool CheckAllInstanceSets(CompileState& state)
{
    bool failed = false;
    // The |= calls the check for every file even after one has failed, so a single run covers them
    // all; a short-circuiting || would stop at the first failure.
    for (ShaderFile* file : state.definitions.files)
        failed |= CheckInstanceSets(*file);
    return failed;
}

// Does nothing unless the target is GLES2 or OpenGL. The annotations are resolved first, and a
// failure there returns before any package's sampler sets are collected.
bool ResolveGlSamplers(CompileState& state)
{
    // Compared directly: the target predicates print for targets that are not built.
    const Target target = state.params.target;
    if (target != TARGET_GLES2 && target != TARGET_OPENGL)
        return false;
    DefinitionSet& model = state.definitions;
    if (ResolveSamplerAnnotations(model.textureSets, model.samplerSets, model.samplerStates))
        return true;
    // Passes each package's sampler sets along with its texture sets. This step precedes the
    // neighbour lists, which link those same sampler sets.
    for (ShaderPackage* package : model.shaderPackages)
        CollectPackageSamplerSets(package->linkedSets.textureSets, package->linkedSets.samplerSets);
    for (ComputePackage* package : model.computePackages)
        CollectPackageSamplerSets(package->linkedSets.textureSets, package->linkedSets.samplerSets);
    return false;
}

bool CheckVertexFormatsAndTables(CompileState& state)
{
    DefinitionSet& model = state.definitions;
    // The first failure ends the chain, so the renderer table limits are checked only once both
    // vertex-format passes have succeeded.
    return CheckMetalVertexFormats(model.vertexFormats, state.params.target) ||
           ResolveMethodVertexFormats(model.shaderPackages, model.vertexFormats) || CheckRendererTableLimits(model);
}

} // namespace VYK
