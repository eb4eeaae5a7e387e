// The renderer's tables have fixed sizes and it refuses a package beyond them, so a compile
// that would overflow one fails here instead of reporting success.
#include "Graphics/Vocabulary/ShaderDef.h"
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <algorithm>

namespace VYK
{
namespace
{

// Works for shader and compute packages alike, since it needs only a methods array. An empty list
// gives 0.
template <typename Package> uint32_t MostMethods(const resizable_array<Package*>& packages)
{
    uint32_t most = 0;
    for (const Package* package : packages)
        most = std::max(most, package->methods.Count());
    return most;
}

// The limit applies to each pipeline separately, so the largest count decides and not the sum:
// pipelines with 2, 5 and 3 configurations give 5.
uint32_t MostConfigurations(const resizable_array<Pipeline*>& pipelines)
{
    uint32_t most = 0;
    for (const Pipeline* pipeline : pipelines)
        most = std::max(most, pipeline->colorConfigs.Count());
    return most;
}

} // namespace

// Returns true on failure, the opposite of a success flag.
bool CheckRendererTableLimits(const DefinitionSet& definitions)
{
    using namespace Graphics::Internal;
    // One row per limit. A new table needs only a new row, as the loop below takes the label,
    // count and limit from it.
    const struct
    {
        const char* what;
        uint32_t count;
        uint32_t limit;
    } tables[] = {
        {"sampler states", definitions.samplerStates.Count(), kMaxSamplerStates},
        {"alpha states", definitions.alphaStates.Count(), kMaxBlendStates},
        {"z states", definitions.zStates.Count(), kMaxDepthRasterStates},
        {"pipelines", definitions.pipelines.Count(), kMaxPipelineTemplates},
        {"format configurations in a pipeline", MostConfigurations(definitions.pipelines), kMaxFormatConfigs},
        {"shader packages", definitions.shaderPackages.Count(), kMaxShaderPackages},
        {"methods in a shader package", MostMethods(definitions.shaderPackages), kMaxShaderMethods},
        {"compute packages", definitions.computePackages.Count(), kMaxComputePackages},
        {"kernels in a compute package", MostMethods(definitions.computePackages), kMaxComputeKernels},
    };
    bool failed = false;
    // A count equal to the limit still fits. The loop goes on after a failure, so each table that
    // is too large gets its own message.
    for (const auto& table : tables)
        if (table.count > table.limit)
        {
            PrintLineMessage(0, "Too many %s: %u, the limit is %u.", table.what, table.count, table.limit);
            failed = true;
        }
    return failed;
}

} // namespace VYK
