// The HLSL passes in the driver's order: the reflection pass after extraction, the CISL check
// of its texts, the final compile after register allocation. Other targets skip them.
#include "ShaderCompiler/Cisl/VykCisl.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Hlsl/HlslPasses.h"

namespace VYK
{
namespace
{
bool CompilesThroughHlsl(Target target)
{
    return IsHlslTarget(target) || IsMantleTarget(target);
}

const char* Intermediates(const CompileState& state)
{
    return state.hasIntermediates ? state.intermediatesFolder : nullptr;
}
} // namespace

bool PrecompileAllHlsl(CompileState& state)
{
    if (!CompilesThroughHlsl(state.params.target))
        return false;
    return PrecompileHlsl(state.params.target, state.definitions.files, Intermediates(state)) != 0;
}

bool CheckAllWithCisl(CompileState& state)
{
    if (!IsHlslTarget(state.params.target))
        return false;
    return CheckCislCompiles(state.params.target, state.definitions.constantSets, state.definitions.files);
}

bool CompileAllHlsl(CompileState& state)
{
    if (!CompilesThroughHlsl(state.params.target))
        return false;
    return CompileHlsl(state.params.target, state.definitions.files, Intermediates(state)) != 0;
}
} // namespace VYK
