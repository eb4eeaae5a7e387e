// The driver's own steps ahead of the first pass: modes, working state, target refusal,
// working directory and intermediates folder.
#include "Platform/Directories.h"
#include "ShaderCompiler/Cisl/VykCisl.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Extract/VertexFormats.h"
#include "ShaderCompiler/Hlsl/ShaderCache.h"

#include <cstdio>
#include <unistd.h>

namespace VYK
{

void CompileState::Release()
{
    ReleaseWorkingState();
    // Created first, destroyed last.
    if (cislWorkers)
        ShutdownCislWorkers();
    cislWorkers = false;
}

bool CreateCislWorkers(CompileState& state)
{
    InitCislWorkers();
    state.cislWorkers = true;
    return false;
}

void CompileState::ReleaseWorkingState()
{
    if (!created)
        return;
    // Every run ends the cache, whatever its target: one that never opened it writes an
    // empty file.
    ShutdownShaderCache();
    definitions.Release();
    nodeStack.Free();
    nodeArena.Release();
    sourceTokens.Resize(0);
    preprocessorStrings.Release();
    created = false;
}

bool ReportCompileModes(CompileState& state)
{
    const CompileParameters& params = state.params;
    if (params.Flags & FLAG_DX9_SYNTAX)
        Printf("DirectX 9 shader syntax compatibility enabled.\n");
    // The predicates are asked in this order; each may print for a target it does not know.
    state.forcedBinary = (params.Flags & FLAG_FORCE_BINARY_SHADERDEF) || IsMantleTarget(params.target) ||
                         IsHlslTarget(params.target) || IsMetalTarget(params.target);
    if (state.forcedBinary)
        Printf("Forced loading from binary shaderdef enabled.\n");
    return false;
}

bool OpenShaderCache(CompileState& state)
{
    if (IsHlslTarget(state.params.target) || IsMantleTarget(state.params.target))
        return InitShaderCache();
    return false;
}

bool CreateWorkingState(CompileState& state)
{
    state.created = true;
    state.definitions.Init();
    AddPredefinedVertexFormats(state.definitions);
    state.md5.Init();
    state.intermediatesFolder[0] = '\0';
    state.hasIntermediates = false;
    state.preprocessorStrings.Init(nullptr);
    state.sourceTokens.Resize(state.params.n_shader_files);
    state.nodeArena.Init();
    state.nodeStack.Reserve(32);
    return false;
}

bool RefuseMetalTarget(CompileState& state)
{
    if (!IsMetalTarget(state.params.target))
        return false;
    Printf("Metal compilation target is not supported in this build!\n");
    return true;
}

bool TakeWorkingDirectory(CompileState& state)
{
    // A longer path fails the compile; nothing is printed for it.
    return getcwd(state.workingDirectory, sizeof(state.workingDirectory)) == nullptr;
}

bool PrepareIntermediatesFolder(CompileState& state)
{
    if (!(state.params.Flags & FLAG_PRINT_INTERMEDIATES))
        return false;
    const int length = std::snprintf(state.intermediatesFolder, sizeof(state.intermediatesFolder), "%s/intermediates/",
                                     state.workingDirectory);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(state.intermediatesFolder))
    {
        // A cut folder name would scatter the files somewhere else.
        state.intermediatesFolder[0] = '\0';
        PrintLineMessage(0, "Intermediates folder path is too long: %s/intermediates/", state.workingDirectory);
        return true;
    }
    // An existing folder is fine, and a folder that cannot be made only costs the files.
    Platform::CreateDirectory(state.intermediatesFolder);
    state.hasIntermediates = true;
    Printf("Intermediates will be generated in: %s\n", state.intermediatesFolder);
    return false;
}

} // namespace VYK
