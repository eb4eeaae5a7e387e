#include "ShaderCompiler/Extract/ExtractShaderFile.h"

#include "ShaderCompiler/Extract/FileDefinitions.h"
#include "ShaderCompiler/Extract/Pipelines.h"
#include "ShaderCompiler/Extract/RenderStates.h"

namespace VYK
{
namespace
{

using ExtractPass = bool (*)(DefinitionSet&, ShaderFile&);

// The passes that exist so far, in their fixed order; later kinds join behind them.
constexpr ExtractPass kPasses[] = {
    [](DefinitionSet& set, ShaderFile& file) {
        return ExtractSamplerStates(set.samplerStates, file.samplerStates, file.parseTree);
    },
    [](DefinitionSet& set, ShaderFile& file) { return ExtractStencilOpStates(set.stencilOpStates, file.parseTree); },
    [](DefinitionSet& set, ShaderFile& file) { return ExtractZStates(set.zStates, file.parseTree); },
    [](DefinitionSet& set, ShaderFile& file) { return ExtractAlphaStates(set.alphaStates, file.parseTree); },
    // Sets, vertex formats, code blocks and packages come here.
    [](DefinitionSet& set, ShaderFile& file) { return ExtractPipelines(set.pipelines, file.parseTree); },
    [](DefinitionSet&, ShaderFile& file) { return ExtractStructs(file.structs, file.parseTree); },
    [](DefinitionSet&, ShaderFile& file) { return ExtractOptions(file, file.parseTree); },
};

} // namespace

bool ExtractShaderFile(DefinitionSet& definitions, ShaderFile& file)
{
    for (ExtractPass pass : kPasses)
        if (pass(definitions, file))
            return true;
    return false;
}

} // namespace VYK
