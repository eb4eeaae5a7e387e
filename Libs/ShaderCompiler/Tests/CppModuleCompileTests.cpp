// The build's generated DX12 module of our own sources compiles as C++, without warnings, with
// the support headers the Graphics library gives it (Libs/Graphics/GeneratedSupport); so does
// the embedded GLES2 variant of a small GLSL model, with and without reload.
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace CppModuleCompileTests
{
// Gives the status from pclose together with the full output. The status stays -1 if the command
// could not be started, so a caller that compares with 0 sees that as a failure. Standard error is
// joined in because compilers report there.
std::pair<int, std::string> RunCommand(const std::string& command)
{
    std::string output;
    int status = -1;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char chunk[4096];
        size_t count = 0;
        // Reads until the pipe is empty and appends by count, so diagnostics longer than one chunk
        // are kept whole. Reading to the end before pclose matters: a child with more to write
        // could otherwise be cut off by the closed pipe.
        while ((count = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
            output.append(chunk, count);
        status = pclose(pipe);
    }
    return {status, output};
}

// Syntax and warnings only: the support headers declare what the Graphics library defines.
std::string SyntaxCheck(const std::string& moduleFolder, const std::string& source)
{
    // Adjacent literals and the folder macro join at compile time; the module folder and the
    // source are added at run time. With -Werror a single warning fails the check. Unused
    // parameters are exempt, since generated stubs whose body is just "return false;" leave theirs
    // unused.
    return "g++ -std=c++20 -fsyntax-only -Wall -Wextra -Wno-unused-parameter -Werror -I" GENERATED_SUPPORT_DIR
           " -I" GENERATED_SUPPORT_DIR "/../.. -I" GENERATED_SUPPORT_DIR "/../../../Sdk -I" +
           moduleFolder + " " + source;
}

// Checks a module that the build has already written instead of generating one, so it depends on
// the build having run the shader compiler first.
TEST(CppModuleCompile, TheBuildsModuleOfOurSourcesCompiles)
{
    const std::string folder = COMPILED_SHADER_MODULE_DIR;
    std::ifstream source(folder + "/ShaderAutoGen.cpp");
    // Fatal on purpose: without the file, the later failures would hide the real cause.
    ASSERT_TRUE(source.good()) << "the build writes the module beside the package";
    std::string first;
    std::getline(source, first);
    // Shows that the file has content and belongs to the expected header before the slower
    // compiler run begins.
    EXPECT_EQ(first, "#include \"ShaderAutoGen.h\"");
    const auto [status, output] = RunCommand(SyntaxCheck(folder, folder + "/ShaderAutoGen.cpp"));
    EXPECT_EQ(status, 0) << output;
}

// States, the three constant-set kinds, textures with their samplers, a vertex format of our
// own and two packages over two pipelines, in GLSL.
constexpr const char* kGlslModel =
    "alphastate AS_Opaque { blendenable = false; colorwrite = RGBA; }\n"
    "alphastate AS_Blend { blendenable = true; srcblend = SRCALPHA; dstblend = INVSRCALPHA; blendfunc = ADD;\n"
    "    srcalpha = ONE; dstalpha = INVSRCALPHA; blendfuncalpha = ADD; colorwrite = RGBA; }\n"
    "zstate ZS_Off { zenable = false; cullmode = NONE; }\n"
    "zstate ZS_Depth { zenable = true; zwrite = true; comparefunc = LESSEQUAL; cullmode = NONE; }\n"
    "samplerstate SS_Point { magfilter = ZHQT_POINT; minfilter = ZHQT_POINT; mipfilter = ZHQT_POINT;\n"
    "    addressu = ZHQT_CLAMP; addressv = ZHQT_CLAMP; addressw = ZHQT_CLAMP; maxanisotropy = 1; maxLOD = 16.0; minLOD = 0; mipbias = 0; }\n"
    "global constantset CS_Frame { float4 frameParameters; float4x4 frameMatrix; };\n"
    "mutable constantset CS_Tint { float4 tintValue; };\n"
    "dynamic constantset CS_Record { float4 record[4]; };\n"
    "textureset TS_Quad { ZhqTexture quadTexture < string sampler = \"SS_Point\"; >; ZhqTexture quadMask < string sampler = \"SS_Point\"; >; };\n"
    "vertexformat VF_Lit { float3 position : POSITION; float2 uv : TEXCOORD0; byte4_unorm colour : COLOR0; }\n"
    "pipeline PL_Quad { alphastate = AS_Blend; zstate = ZS_Off; labels = {Quad}; colorformats = {RGBA8}; }\n"
    "pipeline PL_Lit { alphastate = AS_Opaque; zstate = ZS_Depth; labels = {Lit}; colorformats = {RGBA8, RGBA16F}; zformat = D24S8; }\n"
    "glsl QuadVS { attribute vec4 POSITION; uniform vec4 frameParameters; void main() { gl_Position = POSITION * frameParameters; } }\n"
    "glsl QuadPS { uniform sampler2D quadTexture; uniform vec4 tintValue; void main() { gl_FragColor = texture2D(quadTexture, vec2(0.0)) * tintValue; } }\n"
    "glsl LitPS { uniform sampler2D quadMask; uniform vec4 record[4]; void main() { gl_FragColor = texture2D(quadMask, vec2(0.0)) * record[1]; } }\n"
    "shaderpackage QuadShader {\n"
    "    explicitref textureset = TS_Quad;\n"
    "    explicitref constantset = CS_Tint;\n"
    "    Quad : vertexshader = QuadVS; pixelshader = QuadPS;\n"
    "        labels = { Quad }; vertexformats = { PredefinedQuad }; topologies = { indexed_tri_list };\n"
    "}\n"
    "shaderpackage LitShader {\n"
    "    explicitref textureset = TS_Quad;\n"
    "    explicitref constantset = CS_Record;\n"
    "    Opaque : vertexshader = QuadVS; pixelshader = LitPS;\n"
    "        labels = { Lit }; vertexformats = { VF_Lit }; topologies = { indexed_tri_list };\n"
    "    Blended : vertexshader = QuadVS; pixelshader = LitPS;\n"
    "        labels = { Lit, Quad }; vertexformats = { VF_Lit, PredefinedQuad }; topologies = { indexed_tri_list };\n"
    "}\n";

TEST(CppModuleCompile, TheEmbeddedGles2ModuleCompiles)
{
    // Each flag value gets a complete run of its own: new folder, new parameters, new module.
    for (const uint32_t flags : {0u, 1u}) // without and with reload
    {
        // Puts the flag value into the message of a failure below, which would otherwise read the
        // same for both runs.
        SCOPED_TRACE(flags);
        // A new folder per pass, so the second run cannot compile files left over from the first.
        // All names below are relative and rely on it being the working folder.
        ShaderCompilerTest::TemporaryWorkingFolder folder;
        // The stream is a temporary and is destroyed at the end of this statement. That flushes
        // and closes the file before the compiler opens it.
        std::ofstream("model.vyk") << kGlslModel;
        const char* files[] = {"model.vyk"};
        VYK::CompileParameters params;
        params.target = VYK::TARGET_GLES2;
        params.Flags = flags;
        // The parameters hold a pointer to the local array, so the array has to live until the
        // compiler has returned.
        params.asz_shader_list = files;
        params.n_shader_files = 1;
        // Given without an extension; the compiler adds it, and the source is found below as
        // Embedded.cpp.
        params.sz_output_file = "Embedded";
        {
            ShaderCompilerTest::OutputCapture capture;
            // The return value is true on failure, hence ASSERT_FALSE. On an error the captured
            // diagnostics become part of the message, and the test ends before it tries to check a
            // module that was not written.
            ASSERT_FALSE(VYK::RunShaderCompiler(params)) << capture.Stderr();
        }
        // The dot makes the working folder an include path, as the generated header lies there
        // too.
        const auto [status, output] = RunCommand(SyntaxCheck(".", "Embedded.cpp"));
        EXPECT_EQ(status, 0) << output;
    }
}

} // namespace CppModuleCompileTests
