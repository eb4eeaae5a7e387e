// Developer and build front end of the shader compiler: runs the compile entry once on the
// files of the command line.
#include "ToolArguments.h"

#include <cstdio>

int main(int argc, char** argv)
{
    ShaderCompilerTool::ToolArguments arguments;
    std::string error;
    if (!ShaderCompilerTool::ParseArguments(argc, argv, arguments, error))
    {
        std::fprintf(stderr, "ShaderCompiler: %s\n%s", error.c_str(), ShaderCompilerTool::UsageText());
        return 2;
    }
    if (arguments.help)
    {
        std::fputs(ShaderCompilerTool::UsageText(), stdout);
        return 0;
    }
    return VYK::RunShaderCompiler(arguments.params) ? 1 : 0;
}
