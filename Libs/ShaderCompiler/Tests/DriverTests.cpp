// The compile entry: progress lines and results per target and flags, the working
// directory and intermediates folder, and the release of the working state on every path.
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace DriverTests
{
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

constexpr const char* kDx9Line = "DirectX 9 shader syntax compatibility enabled.\n";
constexpr const char* kForcedLine = "Forced loading from binary shaderdef enabled.\n";
constexpr const char* kMetalLine = "Metal compilation target is not supported in this build!\n";
constexpr const char* kUnknown = "UNIMPLEMENTED TARGET!\n";

// Every run writes the shader cache; nothing else may be there.
bool HoldsOnlyTheCacheFile(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names == std::vector<std::string>{"VYK_SHADER_CACHE"};
}

std::string Repeat(const char* line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

struct DriverCase
{
    const char* label;
    int32_t target;
    uint32_t flags;
    std::string expectedStdout;
    bool expectedFailure;
};

// A compile asks the predicates twelve times: three for the forced binary mode (Mantle, HLSL,
// Metal), one for the Metal refusal, two each (HLSL, Mantle) for the shader cache, the
// reflection pass and the final compile, one (HLSL) for the CISL check and one (GLSL) for the
// GLSL texts.
std::string Wrote(const char* target)
{
    return std::string("Wrote ./ShaderAutoGen_Win64_") + target + ".bs\n";
}

// The targets without a package kind (DX9, Xbox, PS3 and unknown values) fail at the package.
const DriverCase kDriverCases[] = {
    {"dx12", VYK::TARGET_DX12, 0, kForcedLine + Wrote("DX12"), false},
    {"dx12 as the renderer calls it", VYK::TARGET_DX12, 13, std::string(kDx9Line) + kForcedLine + Wrote("DX12"), false},
    {"dx11", VYK::TARGET_DX11, 0, kForcedLine + Wrote("DX11"), false},
    {"dx9 unknown to the mantle predicate", VYK::TARGET_DX9, 0, std::string(kUnknown) + kForcedLine, true},
    {"gles2", VYK::TARGET_GLES2, 0, Wrote("GLES2"), false},
    {"opengl with forced binary", VYK::TARGET_OPENGL, VYK::FLAG_FORCE_BINARY_SHADERDEF, kForcedLine + Wrote("OpenGL"),
     false},
    {"mantle", VYK::TARGET_MANTLE, 0, kForcedLine + Wrote("Mantle"), false},
    {"metal refused", VYK::TARGET_METAL, 0, std::string(kForcedLine) + kMetalLine, true},
    {"metal refused before intermediates", VYK::TARGET_METAL, VYK::FLAG_PRINT_INTERMEDIATES | VYK::FLAG_DX9_SYNTAX,
     std::string(kDx9Line) + kForcedLine + kMetalLine, true},
    {"xbox", VYK::TARGET_XBOX, 0, Repeat(kUnknown, 12), true},
    {"ps3", VYK::TARGET_PS3, VYK::FLAG_NO_CPP, Repeat(kUnknown, 12), true},
    {"value out of range", 99, 0, Repeat(kUnknown, 12), true},
};

TEST(ShaderCompilerDriver, ProgressLinesAndResultPerTargetAndFlags)
{
    for (const DriverCase& c : kDriverCases)
    {
        SCOPED_TRACE(c.label);
        TemporaryWorkingFolder folder;
        VYK::CompileParameters params;
        params.target = static_cast<VYK::Target>(c.target);
        params.Flags = c.flags;
        params.sz_bs_name = "ShaderAutoGen_Win64";
        params.sz_binary_root = ".";

        OutputCapture capture;
        const bool failed = VYK::RunShaderCompiler(params);
        EXPECT_EQ(capture.Stdout(), c.expectedStdout);
        EXPECT_EQ(capture.Stderr(), "");
        EXPECT_EQ(failed, c.expectedFailure);
        if (c.expectedFailure)
        {
            EXPECT_TRUE(HoldsOnlyTheCacheFile(folder.Path())) << "a failed compile writes nothing else";
        }
    }
}

TEST(ShaderCompilerDriver, IntermediatesFolderIsMadeInTheWorkingDirectory)
{
    TemporaryWorkingFolder folder;
    const std::string expected = std::filesystem::current_path().string() + "/intermediates/";
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    params.Flags = VYK::FLAG_PRINT_INTERMEDIATES;

    // The second run finds the folder there already, which is fine.
    for (int run = 0; run < 2; ++run)
    {
        OutputCapture capture;
        EXPECT_FALSE(VYK::RunShaderCompiler(params));
        EXPECT_EQ(capture.Stdout(), "Intermediates will be generated in: " + expected + "\n");
        EXPECT_TRUE(std::filesystem::is_directory("intermediates"));
    }

    // Without the flag nothing is made.
    TemporaryWorkingFolder plain;
    params.Flags = 0;
    OutputCapture capture;
    EXPECT_FALSE(VYK::RunShaderCompiler(params));
    EXPECT_EQ(capture.Stdout(), "");
    EXPECT_TRUE(HoldsOnlyTheCacheFile(plain.Path()));
}

TEST(ShaderCompilerDriver, LongWorkingDirectoriesFailTheCompile)
{
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    params.Flags = VYK::FLAG_PRINT_INTERMEDIATES;

    {
        // 260 bytes and more do not fit: the compile fails without a message.
        TemporaryWorkingFolder folder;
        folder.DescendToLength(300);
        OutputCapture capture;
        EXPECT_TRUE(VYK::RunShaderCompiler(params));
        EXPECT_EQ(capture.Stdout(), "");
        EXPECT_EQ(capture.Stderr(), "");
    }
    {
        // The directory fits but the intermediates folder under it would not: refused whole
        // rather than made under a cut name.
        TemporaryWorkingFolder folder;
        folder.DescendToLength(250);
        OutputCapture capture;
        EXPECT_TRUE(VYK::RunShaderCompiler(params));
        EXPECT_EQ(capture.Stdout(), "");
        EXPECT_NE(capture.Stderr().find("Intermediates folder path is too long"), std::string::npos);
        EXPECT_TRUE(HoldsOnlyTheCacheFile(std::filesystem::current_path()));
        // Without the flag the same directory compiles.
        params.Flags = 0;
        EXPECT_FALSE(VYK::RunShaderCompiler(params));
    }
}

TEST(ShaderCompilerDriver, EmptySourceListCreatesAndReleasesAnEmptyModel)
{
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    VYK::CompileState state(params);
    EXPECT_FALSE(VYK::CreateWorkingState(state));

    EXPECT_EQ(state.definitions.files.Count(), 0u);
    EXPECT_EQ(state.definitions.pipelines.Count(), 0u);
    EXPECT_EQ(state.definitions.pipelines.Capacity(), 128u);
    EXPECT_EQ(state.nodeStack.Capacity(), 32u);
    EXPECT_EQ(state.nodeArena.BlockCount(), 1u);

    state.Release();
    EXPECT_EQ(state.definitions.pipelines.Capacity(), 0u);
    EXPECT_EQ(state.definitions.files.Capacity(), 0u);
    EXPECT_EQ(state.nodeStack.Capacity(), 0u);
    EXPECT_EQ(state.nodeArena.BlockCount(), 0u);
    state.Release(); // nothing is freed twice

    // The entry itself with no sources: success.
    OutputCapture capture;
    EXPECT_FALSE(VYK::RunShaderCompiler(params));
}

} // namespace DriverTests
