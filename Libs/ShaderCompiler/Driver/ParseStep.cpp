// Step 9: every preprocessed file parsed in list order into its tree and extracted into the
// model; the first file that fails ends the compile before the next one is read. Each parsed
// file gets its record in the node arena and joins the definition set's file list.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Extract/ExtractShaderFile.h"
#include "ShaderCompiler/Parser/VykParser.h"

namespace VYK
{

bool ParseSources(CompileState& state)
{
    const CompileParameters& params = state.params;
    for (uint32_t i = 0; i < params.n_shader_files; ++i)
    {
        const char* fileName = params.asz_shader_list[i];
        ParseNode* tree = nullptr;
        const bool failed = ParseFile(fileName, &tree, state.sourceTokens[i].list, state.nodeStack, state.nodeArena);
        // A file that failed has no tree either, but it must still fail the compile.
        if (failed)
        {
            Printf("%s: parse error\n", fileName);
            return true;
        }
        if (!tree)
            continue; // no declarations: the parser has warned
        if (params.verbosity != 0)
            DumpParseTree(tree);
        ShaderFile* file = state.nodeArena.New<ShaderFile>();
        if (!file)
            return true;
        file->Init(fileName);
        file->parseTree = tree;
        file->dx9compat = (params.Flags & FLAG_DX9_SYNTAX) ? 1 : 0;
        state.definitions.files.Append(file);
        if (ExtractShaderFile(state.definitions, *file, params.target))
        {
            Printf("%s: extraction compile error\n", fileName);
            return true;
        }
    }
    return false;
}

} // namespace VYK
