// The command-line program as the build and developers run it.
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace ToolTests
{
using ShaderCompilerTest::TemporaryWorkingFolder;

struct ToolRun
{
    int status;
    std::string output; // stdout and stderr together
};

ToolRun RunTool(const std::string& arguments)
{
    const std::string command = std::string("'") + SHADER_COMPILER_TOOL_PATH + "' " + arguments + " 2>&1";
    ToolRun run{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[1024];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, count);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ShaderCompilerTool, HelpListsTheOptions)
{
    const ToolRun run = RunTool("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--include", "--define", "--target", "--flags", "--intermediates", "--no-cpp",
                               "--package", "--package-folder", "--output", "--verbose"})
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
}

TEST(ShaderCompilerTool, ExitStatusFollowsTheCompile)
{
    struct Case
    {
        const char* arguments;
        int status;
        const char* expectedOutput; // null: only the status is checked
    };
    const Case cases[] = {
        {"--target DX12", 0, "Forced loading from binary shaderdef enabled.\n"},
        {"--target dx12 --flags 13 -I include -D _WINDOWS=1", 0,
         "DirectX 9 shader syntax compatibility enabled.\nForced loading from binary shaderdef enabled.\n"},
        {"--target Metal", 1,
         "Forced loading from binary shaderdef enabled.\nMetal compilation target is not supported in this "
         "build!\n"},
        {"--target Vulkan", 2, nullptr},
        {"--bogus", 2, nullptr},
        {"--flags x12", 2, nullptr},
        {"--package", 2, nullptr},
    };
    TemporaryWorkingFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        if (c.expectedOutput)
        {
            EXPECT_EQ(run.output, c.expectedOutput);
        }
    }
}

} // namespace ToolTests
