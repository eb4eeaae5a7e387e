/*
 * Turns the state names held by z states and pipelines into pointers and checks that each
 * pipeline's states, shaders and targets fit together. CheckStateReferences first resolves the
 * stencil ops of the z states, then runs four checks per pipeline and adds up the errors they
 * return. An error does not stop the run, so one pass reports the problems of all pipelines. The
 * checks also write to their input: resolved pointers, cleared depth formats and the first UAV
 * slot of a shared UAV set.
 */
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <cstring>

namespace VYK
{
namespace
{

// Marks a configuration without a depth buffer. CheckDepth both tests for this value and writes
// it.
constexpr uint32_t kNoDepthFormat = 1000;
constexpr uint32_t kStencilFormats[] = {20, 45}; // D32_FLOAT_S8X24_UINT, D24_UNORM_S8_UINT
constexpr uint32_t kMaxOutputs = 8;              // colour targets and UAVs together

// Returns the first record with a matching name, so a later duplicate is never found. The name
// goes straight to strcmp, so callers test for null before calling.
template <typename Record> Record* FindNamed(resizable_array<Record*>& records, const char* name)
{
    for (Record* record : records)
        if (std::strcmp(record->name, name) == 0)
            return record;
    return nullptr;
}

// Reads exactly two entries, so a format added to kStencilFormats must be added here too.
bool HasStencil(uint32_t format)
{
    return format == kStencilFormats[0] || format == kStencilFormats[1];
}

uint32_t ResolveStencilOps(ZState& state, resizable_array<StencilOpState*>& stencilOpStates)
{
    uint32_t errors = 0;
    // Pairs each name with the address of the pointer it resolves to, so both faces go through the
    // same loop.
    const struct
    {
        const char* name;
        StencilOpState** resolved;
    } sides[] = {{state.stencilClockwiseName, &state.stencilClockwise},
                 {state.stencilCounterClockwiseName, &state.stencilCounterClockwise}};
    for (const auto& side : sides)
    {
        // A face without a name is no error, and its resolved pointer is left as it was. An
        // unknown name sets the pointer to null and counts as one error.
        if (!side.name)
            continue;
        *side.resolved = FindNamed(stencilOpStates, side.name);
        if (!*side.resolved)
        {
            PrintError(state.fileName, state.line, "zstate: '%s' references non-existant stencil op state: '%s'",
                       state.name, side.name);
            ++errors;
        }
    }
    return errors;
}

uint32_t CheckAlpha(Pipeline& pipeline, resizable_array<AlphaState*>& alphaStates)
{
    if (!pipeline.alphaStateName)
        return 0;
    AlphaState* alpha = FindNamed(alphaStates, pipeline.alphaStateName);
    if (!alpha)
    {
        PrintError(pipeline.fileName, pipeline.line, "pipeline: '%s' references non-existant alpha state: '%s'",
                   pipeline.name, pipeline.alphaStateName);
        return 1;
    }
    // Stored before the colour checks, so the pointer is set even when the pipeline is reported
    // below.
    pipeline.resolvedAlphaState = alpha;
    if (alpha->colorWriteMask != 0 && pipeline.colorTargetCount == 0)
    {
        PrintError(pipeline.fileName, pipeline.line, "pipeline: '%s' writes color but binds no render targets",
                   pipeline.name);
        return 1;
    }
    // The reverse mismatch, targets bound but a write mask of zero, only warns and adds nothing to
    // the error count.
    if (alpha->colorWriteMask == 0 && pipeline.colorTargetCount != 0)
        PrintWarning(pipeline.fileName, pipeline.line,
                     "pipeline: '%s' does no color writes, but still binds color targets.", pipeline.name);
    return 0;
}

uint32_t CheckPixelShaders(const Pipeline& pipeline)
{
    // A depth-only pipeline may use methods without a pixel shader, so they are checked only when
    // there are colour targets. Stage 1 is the pixel shader.
    if (pipeline.colorTargetCount == 0)
        return 0;
    uint32_t errors = 0;
    for (const ShaderMethod* method : pipeline.methods)
        if (!method->stages[1])
        {
            PrintError(method->fileName, method->line,
                       "Shader method: '%s' which has no pixel shader, used with pipeline: '%s' which has "
                       "color outputs",
                       method->name, pipeline.name);
            ++errors;
        }
    return errors;
}

uint32_t CheckDepth(Pipeline& pipeline, resizable_array<ZState*>& zStates)
{
    if (!pipeline.zStateName)
        return 0;
    ZState* z = FindNamed(zStates, pipeline.zStateName);
    if (!z)
    {
        PrintError(pipeline.fileName, pipeline.line, "pipeline: '%s' references non-existant z state: '%s'",
                   pipeline.name, pipeline.zStateName);
        return 1;
    }
    pipeline.resolvedZState = z;
    // Stencil alone counts as using Z, because it needs a depth format just as the depth test
    // does.
    const bool usesZ = z->zEnable != 0 || z->stencilEnable != 0;
    uint32_t errors = 0;
    if (usesZ && pipeline.depthFormats.Empty())
    {
        PrintError(pipeline.fileName, pipeline.line, "pipeline: '%s' uses Z but does not have a Z format defined.",
                   pipeline.name);
        ++errors;
    }
    // Each configuration yields at most one error. With stencil on, a configuration set to
    // kNoDepthFormat is caught by the first branch and not reported again for lacking stencil.
    // When neither depth nor stencil is enabled, the last branch overwrites the format with
    // kNoDepthFormat.
    for (uint32_t k = 0; k < pipeline.depthFormats.Count(); ++k)
    {
        // Taken by reference because the last branch changes the pipeline's own entry.
        uint32_t& format = pipeline.depthFormats[k];
        if (usesZ && format == kNoDepthFormat)
        {
            PrintError(pipeline.fileName, pipeline.line,
                       "pipeline: '%s' uses Z but does not have a Z format defined (config %u)", pipeline.name, k);
            ++errors;
        }
        else if (z->stencilEnable != 0 && !HasStencil(format))
        {
            PrintError(pipeline.fileName, pipeline.line,
                       "pipeline: '%s' uses stencil but config %u Z format does not have stencil (config %u).",
                       pipeline.name, k, k);
            ++errors;
        }
        else if (z->zEnable == 0 && z->stencilEnable == 0)
            format = kNoDepthFormat;
    }
    return errors;
}

// Only the first UAV set of a method is compared with the pipeline's; null means the method uses
// none.
const UAVSet* FirstUavSet(const ShaderMethod& method)
{
    return method.usedSets.uavSets.Empty() ? nullptr : method.usedSets.uavSets[0];
}

uint32_t CheckUavs(Pipeline& pipeline, resizable_array<UAVSet*>& uavSets)
{
    uint32_t errors = 0;
    // Without a UAV set on the pipeline, each method that uses one is an error, reported at the
    // method's own line.
    if (!pipeline.uavSetName)
    {
        for (const ShaderMethod* method : pipeline.methods)
            if (FirstUavSet(*method))
            {
                PrintError(method->fileName, method->line,
                           "shaderset: '%s' references a UAV set, but pipeline: %s does not", method->name,
                           pipeline.name);
                ++errors;
            }
        return errors;
    }
    UAVSet* uavs = FindNamed(uavSets, pipeline.uavSetName);
    if (!uavs)
    {
        PrintError(pipeline.fileName, pipeline.line, "pipeline: '%s' references non-existant uav set: '%s'",
                   pipeline.name, pipeline.uavSetName);
        return 1;
    }
    pipeline.resolvedUavSet = uavs;
    // Colour targets and UAVs share one range of output slots. With 5 targets and 3 UAVs the sum
    // is 8 and passes; a fourth UAV makes 9 and fails.
    const uint32_t outputs = pipeline.colorTargetCount + uavs->variableCount;
    if (outputs > kMaxOutputs)
    {
        PrintError(pipeline.fileName, pipeline.line, "pipeline: %s.  UAVs+RTs is %u, limit is %u", pipeline.name,
                   outputs, kMaxOutputs);
        return 1;
    }
    // UAV slots start after the colour targets. The set may be shared between pipelines, so the
    // slot is only ever raised: pipelines with 2 and then 4 targets leave it at 4 or higher,
    // whatever their order.
    if (uavs->firstUavSlot < pipeline.colorTargetCount)
        uavs->firstUavSlot = pipeline.colorTargetCount;
    for (const ShaderMethod* method : pipeline.methods)
        if (FirstUavSet(*method) && FirstUavSet(*method) != uavs)
        {
            PrintError(method->fileName, method->line, "shaderset: '%s' wrong UAVSet for pipeline: '%s'", method->name,
                       pipeline.name);
            ++errors;
        }
    return errors;
}

} // namespace

uint32_t CheckStateReferences(resizable_array<Pipeline*>& pipelines, resizable_array<AlphaState*>& alphaStates,
                              resizable_array<UAVSet*>& uavSets, resizable_array<ZState*>& zStates,
                              resizable_array<StencilOpState*>& stencilOpStates)
{
    uint32_t errors = 0;
    for (ZState* state : zStates)
        errors += ResolveStencilOps(*state, stencilOpStates);
    for (Pipeline* pipeline : pipelines)
    {
        // CheckAlpha and CheckDepth return without writing these when the pipeline names no state
        // or an unknown one, so a pointer from an earlier run would otherwise remain.
        pipeline->resolvedAlphaState = nullptr;
        pipeline->resolvedZState = nullptr;
        errors += CheckAlpha(*pipeline, alphaStates);
        errors += CheckPixelShaders(*pipeline);
        errors += CheckDepth(*pipeline, zStates);
        errors += CheckUavs(*pipeline, uavSets);
    }
    return errors;
}

} // namespace VYK
