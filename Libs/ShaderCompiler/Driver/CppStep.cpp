// Steps 25 and 26: unless the caller asked for no C++, the generated header and source beside
// the output path: in forced binary mode the source that loads the package, else the one that
// carries the definitions. The writers report their own failures; the compile has succeeded.
#include "ShaderCompiler/Cpp/CppOutputContext.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Package/PackageBuilder.h"

#include <cstdio>

namespace VYK
{

bool WriteGeneratedCpp(CompileState& state)
{
    const CompileParameters& params = state.params;
    if ((params.Flags & FLAG_NO_CPP) || !params.sz_output_file)
        return false;
    CppOutputContext context(params.sz_output_file, state.md5);
    WriteHeader(context, state.definitions, params.target);
    if (state.forcedBinary)
    {
        char fileName[kMaxPackageFileName + 1];
        std::snprintf(fileName, sizeof(fileName), "%s_%s.bs", params.sz_bs_name ? params.sz_bs_name : "",
                      TargetName(params.target));
        CppPrinter::WritePackageSource(params, fileName, context, state.definitions);
    }
    else
        CppPrinter::WriteEmbeddedSource(params, context, state.definitions);
    return false;
}

} // namespace VYK
