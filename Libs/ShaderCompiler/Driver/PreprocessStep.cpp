// Step 8: every source file preprocessed into its token list; that step prints its own
// messages, and any failed file fails the compile.
#include "ShaderCompiler/Driver/CompileState.h"

namespace VYK
{

bool PreprocessSources(CompileState& state)
{
    const CompileParameters& params = state.params;
    if (params.n_shader_files == 0)
        return false;
    return PreprocessShaderFiles(params.asz_shader_list, params.n_shader_files, params.asz_include_paths,
                                 params.n_include_paths, params.p_defines, params.n_defines, params.target,
                                 &state.sourceTokens[0], state.preprocessorStrings,
                                 state.hasIntermediates ? state.intermediatesFolder : nullptr) != 0;
}

} // namespace VYK
