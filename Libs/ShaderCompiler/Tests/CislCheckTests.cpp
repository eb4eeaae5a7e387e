// The CISL check of a compile: which shaders CISL sees (by file option, stage, level and
// target), what the host allows, and that a rejection fails the compile before linking after
// every shader was checked.
#include "Platform/Jobs/JobManager.h"
#include "ShaderCompiler/Cisl/VykCisl.h"
#include "ShaderCompiler/Driver/CompileState.h"
#include "ShaderCompiler/Model/Definitions.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislCheckTests
{
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// A read-write texture the vertex shader writes when asked to; the vertex and pixel inputs
// and the method's level line come from the case.
std::string PackageSource(const std::string& options, const std::string& vertexInput, const std::string& pixelInput,
                          bool vertexWrites = false, const std::string& level = "")
{
    // The UAV set is declared in every variant; only the write to it changes between accepted and
    // refused sources. A level such as "(GLES) " lands between the method's name and its colon,
    // and an empty one leaves "Draw :".
    return options + "uavset UV_Out { ZhqTexture<float4> image; };\n" +
           "hlsl CheckVS {\n    float4 main(float3 p : " + vertexInput + ") : SV_Position { " +
           (vertexWrites ? "image[uint2(0, 0)] = float4(p, 1); " : "") +
           "return float4(p, 1); }\n}\n"
           "hlsl CheckPS {\n    float4 main(float4 c : " +
           pixelInput + ") : SV_Target { return c; }\n}\n" + "shaderpackage CheckPackage {\n    Draw " + level +
           ": vertexshader = CheckVS; pixelshader = CheckPS;\n}\n";
}

// The captured text is kept beside the flag so that a test can tell which step failed, not just
// that one did.
struct CompileResult
{
    bool failed;
    std::string out;
    std::string err;
};

using Files = std::vector<std::pair<const char*, std::string>>;

// Collects the name pointers, not copies of the text, so the names must outlive the compile;
// callers pass string literals. New names are added after those already in the list.
void WriteFiles(const Files& files, std::vector<const char*>& names)
{
    for (const auto& [name, text] : files)
    {
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the compiler opens it. Binary mode keeps the line ends as written.
        std::ofstream(name, std::ios::binary) << text;
        names.push_back(name);
    }
}

// Runs the whole compile through its public entry, where CheckAs runs a part of it. No output
// names are set, so no package is asked for.
CompileResult Compile(const Files& files, VYK::Target target)
{
    std::vector<const char*> names;
    WriteFiles(files, names);
    VYK::CompileParameters params;
    params.target = target;
    params.asz_shader_list = names.data();
    params.n_shader_files = uint32_t(names.size());
    OutputCapture capture;
    const bool failed = VYK::RunShaderCompiler(params);
    return {failed, capture.Stdout(), capture.Stderr()};
}

// The compile's steps up to the reflection pass for DX11, then the check step as the given
// target runs it.
CompileResult CheckAs(const std::string& source, VYK::Target target)
{
    std::vector<const char*> names;
    // The file list is a temporary and is gone after this line; the name stays valid because it is
    // a literal.
    WriteFiles({{"a.vyk", source}}, names);
    VYK::CompileParameters params;
    params.target = VYK::TARGET_DX11;
    params.asz_shader_list = names.data();
    params.n_shader_files = 1;
    OutputCapture capture;
    VYK::CompileState state(params);
    // A failure this early also returns true, so the text is marked. It holds no "ERROR: Cisl: ",
    // so a case that expects a rejection can't pass by accident.
    if (VYK::RunStepsThrough(state, 10))
        return {true, capture.Stdout(), "before the check: " + capture.Stderr()};
    // Changed only now, so the earlier steps ran for DX11 whatever the case asks for. The state
    // must see this change through params, which is why params has to outlive it.
    params.target = target;
    const bool failed = VYK::CheckAllWithCisl(state);
    return {failed, capture.Stdout(), capture.Stderr()};
}

// One source checked as one target; the label names the case in a failure report.
struct SelectionCase
{
    const char* label;
    VYK::Target target;
    std::string source;
    bool rejected;
};

TEST(CislCheck, WhichShadersCislSeesAndWhatTheHostAllows)
{
    // The same writing vertex shader runs through most cases: it is refused for DX9, DX11 and
    // DX12, and passes for Mantle, GLES2 and OpenGL or with the no_cisl option. The semantic cases
    // write nothing, so only their input names are on trial.
    const SelectionCase cases[] = {
        {"known vertex input", VYK::TARGET_DX11, PackageSource("", "POSITION", "COLOR0"), false},
        {"vertex input in lower case", VYK::TARGET_DX12, PackageSource("", "texcoord0", "COLOR0"), false},
        {"any pixel input", VYK::TARGET_DX11, PackageSource("", "POSITION", "WIND"), false},
        {"read-write texture in a vertex shader", VYK::TARGET_DX11, PackageSource("", "POSITION", "COLOR0", true),
         true},
        {"the same on dx12", VYK::TARGET_DX12, PackageSource("", "POSITION", "COLOR0", true), true},
        {"the same on dx9", VYK::TARGET_DX9, PackageSource("", "POSITION", "COLOR0", true), true},
        {"no_cisl file", VYK::TARGET_DX11, PackageSource("option no_cisl;\n", "POSITION", "COLOR0", true), false},
        {"minimum level 0 is still checked", VYK::TARGET_DX11, PackageSource("", "POSITION", "COLOR0", true, "(GLES) "),
         true},
        {"geometry shaders are not checked", VYK::TARGET_DX11,
         "struct GsOut { float4 position : SV_Position; };\n"
         "hlsl PlainVS {\n    float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n}\n"
         "hlsl ExpandGS {\n    [maxvertexcount(3)]\n    void main(point float4 p[1] : SV_Position, "
         "inout TriangleStream<GsOut> stream) { GsOut o; o.position = p[0]; stream.Append(o); }\n}\n"
         "shaderpackage P {\n    Draw (SM50) : vertexshader = PlainVS; geometryshader = ExpandGS;\n}\n",
         false},
        {"mantle skips the check", VYK::TARGET_MANTLE, PackageSource("", "POSITION", "COLOR0", true), false},
        {"gles2 skips the check", VYK::TARGET_GLES2, PackageSource("", "POSITION", "COLOR0", true), false},
        {"opengl skips the check", VYK::TARGET_OPENGL, PackageSource("", "POSITION", "COLOR0", true), false},
    };
    for (const SelectionCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        TemporaryWorkingFolder folder;
        const CompileResult result = CheckAs(c.source, c.target);
        EXPECT_EQ(result.failed, c.rejected) << result.err;
        // Both the flag and the message must agree with the case: a compile that fails for another
        // reason doesn't count as a rejection, and a printed rejection must also fail the step.
        EXPECT_EQ(result.err.find("ERROR: Cisl: ") != std::string::npos, c.rejected) << result.err;
    }
}

// Read-write resources of each kind in each stage; only the vertex stage refuses them.
TEST(CislCheck, ReadWriteResourcesAreRefusedInVertexShadersOnly)
{
    // One texture and one buffer, so that each kind can be written alone in the vertex and pixel
    // stages.
    const std::string sets = "uavset UV_Out { ZhqTexture<float4> image; ZhqStructuredBuffer<float4> items; };\n";
    // The plain shaders write to no resource; in a case that pairs one with a writing shader, the
    // verdict belongs to the writing one.
    const std::string plainVS =
        "hlsl PlainVS {\n    float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n}\n";
    const std::string plainPS = "hlsl PlainPS {\n    float4 main() : SV_Target { return float4(1, 1, 1, 1); }\n}\n";
    const struct
    {
        const char* label;
        std::string source;
        bool rejected;
    } cases[] = {
        {"texture in vertex",
         sets +
             "hlsl WriteVS {\n    float4 main(float3 p : POSITION) : SV_Position { image[uint2(0, 0)] = 1; return float4(p, 1); }\n}\n" +
             plainPS + "shaderpackage P {\n    Draw : vertexshader = WriteVS; pixelshader = PlainPS;\n}\n",
         true},
        {"buffer in vertex",
         sets +
             "hlsl WriteVS {\n    float4 main(float3 p : POSITION) : SV_Position { items[0] = 1; return float4(p, 1); }\n}\n" +
             plainPS + "shaderpackage P {\n    Draw : vertexshader = WriteVS; pixelshader = PlainPS;\n}\n",
         true},
        {"texture in pixel",
         sets + plainVS +
             "hlsl WritePS {\n    float4 main() : SV_Target { image[uint2(0, 0)] = 1; return float4(1, 1, 1, 1); }\n}\n" +
             "shaderpackage P {\n    Draw : vertexshader = PlainVS; pixelshader = WritePS;\n}\n",
         false},
        {"buffer in pixel",
         sets + plainVS +
             "hlsl WritePS {\n    float4 main() : SV_Target { items[0] = 1; return float4(1, 1, 1, 1); }\n}\n" +
             "shaderpackage P {\n    Draw : vertexshader = PlainVS; pixelshader = WritePS;\n}\n",
         false},
        {"both in compute",
         sets +
             "hlsl WriteCS {\n    [numthreads(8, 1, 1)]\n    void main(uint3 id : SV_DispatchThreadID) { image[id.xy] = 1; items[id.x] = 1; }\n}\n" +
             "computepackage C {\n    Run (SM50) : computeshader = WriteCS;\n}\n",
         false},
    };
    // Both resource kinds are refused in the vertex stage and accepted in the pixel stage. The
    // compute case writes both at once, since a refusal of either would fail it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        TemporaryWorkingFolder folder;
        const CompileResult result = CheckAs(c.source, VYK::TARGET_DX11);
        EXPECT_EQ(result.failed, c.rejected) << result.err;
        EXPECT_EQ(result.err.find("ERROR: Cisl: ") != std::string::npos, c.rejected) << result.err;
    }
}

TEST(CislCheck, EveryRejectedShaderReportsAndTheCompileStopsBeforeLinking)
{
    TemporaryWorkingFolder folder;
    // Two files with one bad vertex shader each: had the check stopped at the first rejection, the
    // other file would be missing from the errors.
    const CompileResult result =
        Compile({{"a.vyk", PackageSource("", "POSITION", "COLOR0", true)},
                 {"b.vyk", "uavset UV_Other { ZhqTexture<float4> other; };\n"
                           "hlsl OtherVS {\n    float4 main(float3 p : POSITION) : SV_Position "
                           "{ other[uint2(1, 1)] = 0; return float4(p, 1); }\n}\n"
                           "shaderpackage Other {\n    Draw : vertexshader = OtherVS;\n}\n"}},
                VYK::TARGET_DX12);
    EXPECT_TRUE(result.failed);
    // Both files passed the reflection pass; neither reached the final compile.
    EXPECT_NE(result.out.find("a.vyk: precompile success\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("b.vyk: precompile success\n"), std::string::npos) << result.out;
    // The leading colon and space matter: "a.vyk: precompile success" doesn't contain ": compile
    // success", so the expected lines above can't trip this search.
    EXPECT_EQ(result.out.find(": compile success"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Wrote "), std::string::npos) << result.out;
    // Each rejection in the compiler's own format, at its file.
    EXPECT_NE(result.err.find("a.vyk("), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("b.vyk("), std::string::npos) << result.err;
    // The file name and line come just before this text, so the search also proves that the
    // location and the message form one line.
    EXPECT_NE(result.err.find("): ERROR: Cisl: "), std::string::npos) << result.err;
}

// On a running job manager every thread has its own compiler and the shaders spread over them;
// each rejection is still reported once.
TEST(CislCheck, ShadersSpreadOverEightWorkers)
{
    // Started before the compile, so that the check finds eight workers, and shut down at the end
    // of the test. The checks between are EXPECTs: a failing ASSERT would return early and leave
    // the manager running for later tests.
    Platform::JobManager::Init(8);
    std::string source = "uavset UV_Out { ZhqTexture<float4> image; };\n";
    for (int i = 0; i < 12; ++i)
    {
        // The number goes into the names and the returned value, so the twelve shaders differ from
        // one another.
        const std::string n = std::to_string(i);
        // True for 0, 3, 6 and 9, so four of the twelve shaders write and must be refused.
        const bool writes = i % 3 == 0;
        source += "hlsl V" + n + "VS {\n    float4 main(float3 p : POSITION) : SV_Position { " +
                  (writes ? "image[uint2(" + n + ", 0)] = 1; " : "") + "return float4(p, " + n + "); }\n}\n" +
                  "shaderpackage P" + n + " {\n    Draw : vertexshader = V" + n + "VS;\n}\n";
    }
    {
        TemporaryWorkingFolder folder;
        const CompileResult result = CheckAs(source, VYK::TARGET_DX11);
        EXPECT_TRUE(result.failed);
        size_t reports = 0;
        // Starts each search one past the last match, so a report is counted once and the loop
        // ends when none is left.
        for (size_t at = result.err.find("ERROR: Cisl: "); at != std::string::npos;
             at = result.err.find("ERROR: Cisl: ", at + 1))
            ++reports;
        // Fewer than four would mean a lost report, more a repeated one. The order is left open,
        // since the shaders are spread over threads.
        EXPECT_EQ(reports, 4u) << result.err;
    }
    {
        OutputCapture capture;
        // The worker count follows the eight workers of the job manager, and shutting down brings
        // it back to 0.
        VYK::InitCislWorkers();
        EXPECT_EQ(VYK::CislWorkerCount(), 8u);
        VYK::ShutdownCislWorkers();
        EXPECT_EQ(VYK::CislWorkerCount(), 0u);
    }
    Platform::JobManager::Shutdown();
}

TEST(CislCheck, HostNamesStreamingSetsWithoutRegardToCase)
{
    // The list below holds pointers to these locals, so they are declared before it and before the
    // host that is given the list.
    VYK::ConstantSet streaming, instanced, global;
    streaming.name = "CS_Wind";
    streaming.kindBits = VYK::kConstantSetStreaming;
    instanced.name = "CS_Object";
    instanced.kindBits = VYK::kConstantSetInstanced;
    global.name = "CS_Frame";
    global.kindBits = VYK::kConstantSetGlobal;
    VYK::resizable_array<VYK::ConstantSet*> sets;
    sets.Append(&streaming);
    sets.Append(&instanced);
    sets.Append(&global);
    // The list has one set of each of three kinds, so a match on the name alone would wrongly
    // accept CS_Object and CS_Frame.
    const VYK::VykCislHost host(VYK::TARGET_DX11, sets);
    EXPECT_TRUE(host.IsStreamingSet("CS_Wind"));
    EXPECT_TRUE(host.IsStreamingSet("cs_wind"));
    EXPECT_FALSE(host.IsStreamingSet("CS_Object"));
    EXPECT_FALSE(host.IsStreamingSet("CS_Frame"));
    // A name that is in no set gives a plain false.
    EXPECT_FALSE(host.IsStreamingSet("CS_None"));
    // The host's answer depends on its target alone here, as the sets stay the same; DX9 counts as
    // HLSL just as DX11 and DX12 do.
    for (const VYK::Target target : {VYK::TARGET_DX9, VYK::TARGET_DX11, VYK::TARGET_DX12})
        EXPECT_TRUE(VYK::VykCislHost(target, sets).IsHlslTarget());
    EXPECT_FALSE(VYK::VykCislHost(VYK::TARGET_MANTLE, sets).IsHlslTarget());
}
} // namespace CislCheckTests
