// Step 24: the binary shader package "<name>_<target>.bs" in the package folder.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Package/PackageBuilder.h"

#include <cstdio>

namespace VYK
{

bool WriteThePackage(CompileState& state)
{
    const CompileParameters& params = state.params;
    // A caller that names no package or folder asks for none (checks and tools that only
    // want the passes); a path made of "(null)" would land somewhere nobody looks.
    if (!params.sz_bs_name || !params.sz_binary_root)
        return false;
    // A target without a package kind fails before its name is asked for.
    uint32_t platform = 0;
    if (!PackagePlatformOf(params.target, platform))
        return true;
    char fileName[kMaxPackageFileName + 1];
    const int length =
        std::snprintf(fileName, sizeof(fileName), "%s_%s.bs", params.sz_bs_name, TargetName(params.target));
    if (length < 0 || size_t(length) > kMaxPackageFileName)
    {
        PrintLineMessage(0, "Error writing shader binary file: %s/%s\n", params.sz_binary_root, fileName);
        return true;
    }
    return WriteShaderPackage(params.target, state.definitions, params.sz_binary_root, fileName) != 0;
}

} // namespace VYK
