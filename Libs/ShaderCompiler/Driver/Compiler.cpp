// The compile entry: the guard against a second compile, then the steps in their fixed
// order, stopping at the first that fails. The working state is released on every path.
#include "ShaderCompiler/Driver/CompileGuard.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/ShaderCompiler.h"

#include <atomic>
#include <cstdio>
#include <iterator>

namespace VYK
{
namespace
{

struct Step
{
    int position; // place in the fixed order of a compile
    const char* name;
    bool (*run)(CompileState&);
};

// A pass that is not built yet has no row; each one joins at its position.
//   10-21 the HLSL, CISL, linking, check, allocation and GLSL passes, 22 numbering,
//   23 vertex-format checks, 24 package, 25-26 generated C++.
constexpr Step kSteps[] = {
    {1, "CISL workers", CreateCislWorkers},
    {2, "compile modes", ReportCompileModes},
    {3, "working state", CreateWorkingState},
    {4, "target refusal", RefuseMetalTarget},
    {5, "shader cache", OpenShaderCache},
    {6, "working directory", TakeWorkingDirectory},
    {7, "intermediates folder", PrepareIntermediatesFolder},
    {8, "preprocessing", PreprocessSources},
    {9, "parsing and extraction", ParseSources},
    {10, "HLSL reflection pass", PrecompileAllHlsl},
    {11, "CISL check", CheckAllWithCisl},
    {12, "linking", LinkSources},
    {13, "method pipelines", AssociateAllMethods},
    {14, "state references", CheckAllStateReferences},
    {15, "pipelines without shaders", WarnUnusedPipelines},
    {16, "instance constant sets", CheckAllInstanceSets},
    {17, "GL sampler annotations", ResolveGlSamplers},
    {18, "neighbour lists", BuildNeighbourLists},
    {19, "register allocation", AllocateRegisters},
    {20, "HLSL compile", CompileAllHlsl},
    {21, "GLSL texts", GenerateAllGlsl},
    {22, "numbering", NumberAllDefinitions},
    {23, "vertex formats and renderer tables", CheckVertexFormatsAndTables},
    {24, "shader package", WriteThePackage},
    {26, "generated C++", WriteGeneratedCpp},
};

constexpr bool StepsInOrder()
{
    for (size_t i = 1; i < std::size(kSteps); ++i)
        if (kSteps[i - 1].position >= kSteps[i].position)
            return false;
    return true;
}
static_assert(StepsInOrder(), "steps run in their fixed order");

constinit std::atomic<bool> s_compileRunning{false};

bool RunSteps(const CompileParameters& params)
{
    CompileState state(params);
    return RunStepsThrough(state, kSteps[std::size(kSteps) - 1].position);
}

} // namespace

bool RunStepsThrough(CompileState& state, int lastPosition)
{
    for (const Step& step : kSteps)
        if (step.position <= lastPosition && step.run(state))
            return true;
    return false;
}

bool TryBeginCompile()
{
    return !s_compileRunning.exchange(true, std::memory_order_acquire);
}

void EndCompile()
{
    s_compileRunning.store(false, std::memory_order_release);
}

bool RunShaderCompiler(const CompileParameters& params)
{
    // A second compile at the same time would corrupt the first one's shared state.
    if (!TryBeginCompile())
    {
        std::fputs("Shader compile already running.\n", stderr);
        std::fflush(stderr);
        return true;
    }
    const bool failed = RunSteps(params);
    EndCompile();
    return failed;
}

} // namespace VYK
