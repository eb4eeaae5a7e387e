/*
 * Links shader methods and pipelines that have a label in common, in both directions, and warns
 * about those left alone. AssociateMethodPipelines must have run for all methods before
 * WarnPipelinesWithoutShaders, which reads the lists it fills.
 */
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <cstring>

namespace VYK
{
namespace
{

bool SharesLabel(const Pipeline& pipeline, const ShaderMethod& method)
{
    for (const char* label : pipeline.labels)
        for (const char* own : method.labels)
            if (std::strcmp(label, own) == 0)
                return true;
    return false;
}

} // namespace

void AssociateMethodPipelines(ShaderMethod& method, resizable_array<Pipeline*>& pipelines)
{
    // Several shared labels still give one link, but a second call for the same method would
    // append its pipelines again.
    for (Pipeline* pipeline : pipelines)
        if (SharesLabel(*pipeline, method))
        {
            method.pipelines.Append(pipeline);
            pipeline->methods.Append(&method);
        }
    if (method.pipelines.Empty())
        PrintWarning(method.fileName, method.line, "Shader method: '%s' has no associated pipelines.", method.name);
}

void WarnPipelinesWithoutShaders(const resizable_array<Pipeline*>& pipelines)
{
    // A pipeline without labels can never match, so it is not reported.
    for (const Pipeline* pipeline : pipelines)
        if (!pipeline->labels.Empty() && pipeline->methods.Empty())
            PrintWarning(pipeline->fileName, pipeline->line, "Pipeline: '%s' has no associated shaders.",
                         pipeline->name);
}

} // namespace VYK
