// The build's generated DX12 module of our own sources compiles as C++, without warnings, with
// the support headers the Graphics library gives it (Libs/Graphics/GeneratedSupport).
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace CppModuleCompileTests
{
std::pair<int, std::string> RunCommand(const std::string& command)
{
    std::string output;
    int status = -1;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char chunk[4096];
        size_t count = 0;
        while ((count = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
            output.append(chunk, count);
        status = pclose(pipe);
    }
    return {status, output};
}

// Syntax and warnings only: the support headers declare what the Graphics library defines.
std::string SyntaxCheck(const std::string& moduleFolder, const std::string& source)
{
    return "g++ -std=c++20 -fsyntax-only -Wall -Wextra -Wno-unused-parameter -Werror -I" GENERATED_SUPPORT_DIR
           " -I" GENERATED_SUPPORT_DIR "/../.. -I" GENERATED_SUPPORT_DIR "/../../../Sdk -I" +
           moduleFolder + " " + source;
}

TEST(CppModuleCompile, TheBuildsModuleOfOurSourcesCompiles)
{
    const std::string folder = COMPILED_SHADER_MODULE_DIR;
    std::ifstream source(folder + "/ShaderAutoGen.cpp");
    ASSERT_TRUE(source.good()) << "the build writes the module beside the package";
    std::string first;
    std::getline(source, first);
    EXPECT_EQ(first, "#include \"ShaderAutoGen.h\"");
    const auto [status, output] = RunCommand(SyntaxCheck(folder, folder + "/ShaderAutoGen.cpp"));
    EXPECT_EQ(status, 0) << output;
}

} // namespace CppModuleCompileTests
