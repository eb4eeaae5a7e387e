// Steps 25 and 26: unless the caller asked for no C++, the generated header beside the output
// path. The writers report their own failures; the compile has succeeded either way.
#include "ShaderCompiler/Cpp/CppOutputContext.h"
#include "ShaderCompiler/Driver/CompileState.h"

namespace VYK
{

bool WriteGeneratedCpp(CompileState& state)
{
    const CompileParameters& params = state.params;
    if ((params.Flags & FLAG_NO_CPP) || !params.sz_output_file)
        return false;
    CppOutputContext context(params.sz_output_file, state.md5);
    WriteHeader(context, state.definitions, params.target);
    return false;
}

} // namespace VYK
