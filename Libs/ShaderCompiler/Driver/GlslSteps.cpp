// The GL targets' step: every stage shader gets its GLSL text, dumped to the intermediates
// folder before and after the optimisation hook when asked.
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Diagnostics/DebugOutput.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Diagnostics/Names.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Glsl/GlslSource.h"

#include <cstdio>

namespace VYK
{
namespace
{

// Starting room of a shader's text; the text grows past it as needed.
constexpr uint32_t kGlslTextCapacity = 1024;

void DumpTexts(const ShaderFile& file, const char* folder, const char* suffix)
{
    char base[kDebugPathSize];
    GetBaseName(base, file.fileName);
    for (const StageShader* shader : file.stageShaders)
    {
        char name[kDebugPathSize * 2];
        std::snprintf(name, sizeof name, "%s_%s_%s_%s.txt", base, shader->codeBlockName, StageName(shader->stage),
                      suffix);
        WriteDebugOutput(folder, name, shader->glslText.Count() ? shader->glslText.Data() : "");
    }
}

// The texts are left as they are: the GL drivers optimise them.
bool OptimizeGlsl(resizable_array<ShaderFile*>&)
{
    return false;
}

} // namespace

bool GenerateAllGlsl(CompileState& state)
{
    if (!IsGlslTarget(state.params.target))
        return false;
    const char* folder = state.hasIntermediates ? state.intermediatesFolder : nullptr;
    bool failed = false;
    for (ShaderFile* file : state.definitions.files)
    {
        Printf("Generating glsl for %s \n", file->fileName);
        for (StageShader* shader : file->stageShaders)
        {
            shader->glslText.Reserve(kGlslTextCapacity);
            resizable_array<CodeBlockSegment> segments;
            if (shader->codeBlock && BuildGlslSource(shader->glslText, segments, file->codeBlocks, *shader->codeBlock,
                                                     state.params.target, shader->stage))
            {
                PrintError(shader->fileName, shader->line, "GLSL text of '%s' could not be printed.\n",
                           shader->codeBlockName);
                failed = true;
            }
            segments.Free();
        }
        if (folder)
            DumpTexts(*file, folder, "generated");
    }
    if (failed || OptimizeGlsl(state.definitions.files))
        return true;
    if (folder)
        for (const ShaderFile* file : state.definitions.files)
            DumpTexts(*file, folder, "optimized");
    return false;
}

} // namespace VYK
