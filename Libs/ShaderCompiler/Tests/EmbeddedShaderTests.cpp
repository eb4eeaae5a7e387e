// The embedded variant's shader sections: each GLSL text as an array of string literals, the
// shader handles and their creation, the package templates and the re-creation on reload,
// walked from the last file to the first.
#include "ShaderCompiler/Cpp/EmbeddedShaders.h"
#include "ShaderCompiler/Model/Records.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"
#include "ShaderCompiler/Tests/CppTestModel.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace EmbeddedShaderTests
{

// Builds a small definition set by hand and runs one section printer over it, so the tests can
// compare generated text without parsing any source. Tests add files, then shaders to those files,
// and where needed packages, methods and constant sets through the model. The order of adding
// matters, since the printers walk the lists backwards and the expected texts depend on it.
struct Fixture
{
    // A deque keeps its elements in place when it grows at the end. The set stores their
    // addresses, which a growing vector would leave dangling.
    std::deque<VYK::ShaderFile> files; // released by the model, which goes first
    CppTestModel::Model model;

    // The returned reference stays usable after further files are added, so a test can hold
    // several files at once.
    VYK::ShaderFile& AddFile(const char* name)
    {
        files.emplace_back();
        files.back().Init(name);
        model.set.files.Append(&files.back());
        return files.back();
    }

    // Stage numbers follow the stage name table: 0 is VS, 1 is PS, 2 is GS and 5 is CS. The
    // returned record is already in the file's list and can still be changed before printing, for
    // example to set its vertex input mask.
    static VYK::StageShader* AddShader(VYK::ShaderFile& file, const char* block, int32_t stage,
                                       const std::string& glsl = "void main() { }\n")
    {
        VYK::StageShader* shader = VYK::NewRecord<VYK::StageShader>();
        shader->codeBlockName = block;
        shader->stage = stage;
        for (char c : glsl)
            shader->glslText.Append(c);
        // The loop above copies only the characters, so the terminator is added by hand. Even an
        // empty text therefore holds one element.
        shader->glslText.Append('\0');
        file.stageShaders.Append(shader);
        return shader;
    }

    // Uses a new printer for each call, so sections printed one after another do not run together.
    // A printer with a further argument, such as PrintComputePackageInit with its target, does not
    // fit this pointer type and is called directly.
    std::string Print(void (*section)(VYK::CppPrinter&, const VYK::DefinitionSet&))
    {
        VYK::CppPrinter out;
        section(out, model.set);
        return out.Text();
    }
};

// The text after the banner of the compiled-shaders section.
std::string Objects(Fixture& f)
{
    const std::string text = f.Print(VYK::PrintCompiledShaders);
    const size_t first = text.find("DECLARE_SHADER_OBJECT");
    // With no declaration in the section the result is empty, which keeps substr from being called
    // with npos, where it would throw.
    return first == std::string::npos ? "" : text.substr(first);
}

TEST(EmbeddedShaders, EachNonBlankLineBecomesOneLiteralWithoutItsIndent)
{
    struct Case
    {
        const char* what;
        std::string glsl;
        std::string body; // after the /*GLSL*/ line
    };
    // In the first row four lines become three literals: the blank one is dropped, the indents go,
    // and each literal ends in an escaped line end. The last line of the second row has no line
    // end in the source but gets one in its literal. Texts without any visible character leave
    // only the closing of the array.
    const Case cases[] = {
        {"blank and indented lines", "  void main()\n\n  {\n  }\n", "\"void main()\\n\"\n\"{\\n\"\n\"}\\n\"\n};\n"},
        {"quotes and backslashes kept inside their literal", "#define Q \"a\\b\"\nx",
         "\"#define Q \\\"a\\\\b\\\"\\n\"\n\"x\\n\"\n};\n"},
        {"an empty text", "", "\n};\n"},
        {"white space only", " \n\t\n", "\n};\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fixture f;
        Fixture::AddShader(f.AddFile("a.vyk"), "Main", 1, c.glsl);
        // The marker literal comes first whatever the text holds, so the array has an initializer
        // even when no line follows.
        EXPECT_EQ(Objects(f), "DECLARE_SHADER_OBJECT const char g_pdwa_Main_PS_GL [] = {\n\"/*GLSL*/\\n\"\n" + c.body);
    }
}

TEST(EmbeddedShaders, NamesComeFromTheFileTheBlockAndTheStage)
{
    Fixture f;
    Fixture::AddShader(f.AddFile("shaders/Terrain.vyk"), "PS_Main", 1);
    // The folder and the extension drop out, then block and stage follow: Terrain, PS_Main, PS.
    // The array adds the g_pdw prefix and the _GL ending, while the handle below has only g_ in
    // front.
    EXPECT_NE(Objects(f).find("const char g_pdwTerrain_PS_Main_PS_GL [] = {"), std::string::npos);
    EXPECT_EQ(f.Print(VYK::PrintShaderHandles), "Primitives::PixelShaderHandle g_Terrain_PS_Main_PS = 0;\n");
}

TEST(EmbeddedShaders, ShadersAreCreatedFromTheLastFileAndShaderFirst)
{
    Fixture f;
    VYK::ShaderFile& first = f.AddFile("first.vyk");
    VYK::StageShader* vertex = Fixture::AddShader(first, "VS", 0);
    // Printed in hexadecimal as an argument of CreateVertexShader. The instanced shader below
    // keeps its default mask, which comes out as 0x0.
    vertex->vertexInputMask = 0x45;
    Fixture::AddShader(first, "PS", 1);
    VYK::ShaderFile& second = f.AddFile("second.vyk");
    VYK::StageShader* instanced = Fixture::AddShader(second, "InstVS", 0);
    VYK::ConstantSet* set = f.model.AddConstantSet("Placement", VYK::kConstantSetInstanced);
    // An instanced set changes the last argument of the vertex shader's creation:
    // INSTANCEDATA_Placement here, a plain 0 for the shader without one.
    instanced->instancedSets.Append(set);
    Fixture::AddShader(second, "Fill", 5);

    // Both lists run backwards: second.vyk before first.vyk, and within each file the shader added
    // last comes first.
    EXPECT_EQ(f.Print(VYK::PrintShaderHandles), "Primitives::ComputeShaderHandle g_second_Fill_CS = 0;\n"
                                                "Primitives::VertexShaderHandle g_second_InstVS_VS = 0;\n"
                                                "Primitives::PixelShaderHandle g_first_PS_PS = 0;\n"
                                                "Primitives::VertexShaderHandle g_first_VS_VS = 0;\n");
    EXPECT_EQ(f.Print(VYK::PrintShaderInit),
              "    Graphics::ZHQ_GL_DEVICE_CAPS DeviceCaps = Graphics::Renderer::GetGLDeviceCaps();\n"
              "    if (DeviceCaps < ZHQ_GL_DC_GLES2) {\n"
              "        Platform_AssertMsg(false, \"Unsupported graphics device\");\n"
              "        return false;\n"
              "    }\n"
              "    switch (DeviceCaps) {\n"
              "    default:\n"
              "    case ZHQ_GL_DC_GLES2:\n"
              "        g_second_Fill_CS = Graphics::Renderer::CreateComputeShader(g_pdwsecond_Fill_CS_GL, "
              "sizeof(g_pdwsecond_Fill_CS_GL));\n"
              "        g_second_InstVS_VS = Graphics::Renderer::CreateVertexShader(g_pdwsecond_InstVS_VS_GL, "
              "sizeof(g_pdwsecond_InstVS_VS_GL), 0x0, INSTANCEDATA_Placement);\n"
              "        g_first_PS_PS = Graphics::Renderer::CreatePixelShader(g_pdwfirst_PS_PS_GL, "
              "sizeof(g_pdwfirst_PS_PS_GL));\n"
              "        g_first_VS_VS = Graphics::Renderer::CreateVertexShader(g_pdwfirst_VS_VS_GL, "
              "sizeof(g_pdwfirst_VS_VS_GL), 0x45,0);\n"
              "        break;\n"
              "    }\n");
    // The arrays must be declared in the same reversed order as the handles and the creation
    // calls.
    const std::string objects = Objects(f);
    EXPECT_LT(objects.find("g_pdwsecond_Fill_CS_GL"), objects.find("g_pdwsecond_InstVS_VS_GL"));
    EXPECT_LT(objects.find("g_pdwsecond_InstVS_VS_GL"), objects.find("g_pdwfirst_PS_PS_GL"));
    EXPECT_LT(objects.find("g_pdwfirst_PS_PS_GL"), objects.find("g_pdwfirst_VS_VS_GL"));
}

TEST(EmbeddedShaders, PackageTemplatesListMethodsStagesAndSetsFromTheLast)
{
    Fixture f;
    VYK::ShaderFile& file = f.AddFile("shaders/Lit.vyk");
    VYK::StageShader* vs = Fixture::AddShader(file, "LitVS", 0);
    VYK::StageShader* ps = Fixture::AddShader(file, "LitPS", 1);
    VYK::StageShader* gs = Fixture::AddShader(file, "LitGS", 2);
    VYK::ShaderPackage* package = f.model.AddShaderPackage("Lit");
    package->file = &file;
    file.shaderPackages.Append(package);
    // Added first, so it is ShaderSets[0], although its block is printed after that of Depth,
    // which is ShaderSets[1].
    VYK::ShaderMethod* plain = f.model.AddMethod(package->methods, "Plain");
    plain->stages[0] = vs;
    plain->stages[1] = ps;
    VYK::Pipeline* pipeline = f.model.AddPipeline("PL");
    // One pipeline is enough for the method to name its SHADERMETHOD_PIPES array and count. Depth
    // has none and gets 0 for both.
    plain->pipelines.Append(pipeline);
    VYK::ShaderMethod* depth = f.model.AddMethod(package->methods, "Depth");
    // Only filled stages print a line. The pixel shader of Depth is not mentioned and stays zero
    // through the memset at the start of the package.
    depth->stages[0] = vs;
    depth->stages[2] = gs;
    VYK::ConstantSet* g1 = f.model.AddConstantSet("G1", VYK::kConstantSetGlobal);
    VYK::ConstantSet* g2 = f.model.AddConstantSet("G2", VYK::kConstantSetGlobal);
    VYK::ConstantSet* m1 = f.model.AddConstantSet("M1", VYK::kConstantSetMutable);
    VYK::ConstantSet* d1 = f.model.AddConstantSet("D1", VYK::kConstantSetDynamic);
    // The two global sets are kept apart by a mutable one to show that each kind counts its own
    // index. Walked from the end, D1 goes into the final call, G2 becomes Globals[0], M1 becomes
    // Mutables[0] and G1 becomes Globals[1], which gives the counts 2 and 1 in the call.
    for (VYK::ConstantSet* set : {g1, m1, g2, d1})
        package->linkedSets.constantSets.Append(set);

    EXPECT_EQ(f.Print(VYK::PrintShaderPackageInit),
              "    ZhqShaderSet ShaderSets[2];\n"
              "    Primitives::ConstantSetHandle Globals[ZHQ_MAX_GLOBALS_PER_SP];\n"
              "    const void* Mutables[ZHQ_MAX_MUTABLES_PER_SP];\n"
              "    // **** Lit ****\n"
              "    Platform::memset(ShaderSets, 0, sizeof(ShaderSets));\n"
              "    Platform::memset(Globals, 0, sizeof(Globals));\n"
              "    Platform::memset(Mutables,0,sizeof(Mutables));\n"
              "    ShaderSets[1].pPipelineTemplates = 0;\n"
              "    ShaderSets[1].nPipelineTemplates = 0;\n"
              "    ShaderSets[1].uVertexShader = g_Lit_LitVS_VS;\n"
              "    ShaderSets[1].uGeometryShader = g_Lit_LitGS_GS;\n"
              "    ShaderSets[1].nInstanceSize = 0;\n"
              "    ShaderSets[1].bShadersValid = true;\n"
              "    ShaderSets[0].pPipelineTemplates = SHADERMETHOD_PIPES_Lit_Plain;\n"
              "    ShaderSets[0].nPipelineTemplates = SHADERMETHOD_PIPECOUNT_Lit_Plain;\n"
              "    ShaderSets[0].uVertexShader = g_Lit_LitVS_VS;\n"
              "    ShaderSets[0].uPixelShader = g_Lit_LitPS_PS;\n"
              "    ShaderSets[0].nInstanceSize = 0;\n"
              "    ShaderSets[0].bShadersValid = true;\n"
              "    Globals[0] = G2::GlobalHandle;\n"
              "    Mutables[0] = &g_MutableDescs[MCS_M1];\n"
              "    Globals[1] = G1::GlobalHandle;\n"
              "    Graphics::Renderer::InitShaderPackageTemplate(\"Lit\", SP_Lit, Globals, 2, Mutables, 1, "
              "ShaderSets, 2, &g_DynamicDescs[DCS_D1], &g_SPSamplerDescs[SP_Lit] );\n"
              "    //1 total shader packages\n");

    // Without a dynamic set the call has no dynamic descriptor.
    package->linkedSets.constantSets.Truncate(3);
    // D1 was appended last, so cutting the list to three entries removes just that set and the
    // call passes 0 in its place. This form of the call has two blanks before Mutables, and the
    // search matches them exactly.
    EXPECT_NE(f.Print(VYK::PrintShaderPackageInit)
                  .find("InitShaderPackageTemplate(\"Lit\", SP_Lit, Globals, 2,  Mutables, 1, ShaderSets, 2, 0, "
                        "&g_SPSamplerDescs[SP_Lit] );\n"),
              std::string::npos);
}

TEST(EmbeddedShaders, ComputePackagesArePlaceholdersThatStillCompile)
{
    struct Case
    {
        VYK::Target target;
        const char* globals;
    };
    // The index in Globals depends on the target. For OpenGL it is one less than the first slot
    // number given below: 3 puts G2 at index 2, and 1 puts G1 at index 0.
    for (const Case& c :
         {Case{VYK::TARGET_GLES2, "    Globals[0] = G2::GlobalHandle;\n    Globals[0] = G1::GlobalHandle;\n"},
          Case{VYK::TARGET_OPENGL, "    Globals[2] = G2::GlobalHandle;\n    Globals[0] = G1::GlobalHandle;\n"}})
    {
        SCOPED_TRACE(c.target);
        Fixture f;
        VYK::CppPrinter none;
        // Printed before any package exists: only the total appears. A declaration of
        // ComputeShaderSets with zero elements would not be valid C++.
        VYK::PrintComputePackageInit(none, f.model.set, c.target);
        EXPECT_EQ(none.Text(), "    //0 total compute packages\n");

        VYK::ShaderFile& file = f.AddFile("Fill.vyk");
        VYK::ComputePackage* package = f.model.AddComputePackage("Fill");
        package->file = &file;
        file.computePackages.Append(package);
        // The index into stages is the stage number itself, so the 5 here and the 5 passed to
        // AddShader must agree.
        f.model.AddMethod(package->methods, "Run")->stages[5] = Fixture::AddShader(file, "FillCS", 5);
        VYK::ConstantSet* g1 = f.model.AddConstantSet("G1", VYK::kConstantSetGlobal);
        VYK::ConstantSet* g2 = f.model.AddConstantSet("G2", VYK::kConstantSetGlobal);
        g1->slots = {1, 1, {}};
        g2->slots = {3, 1, {}};
        package->linkedSets.constantSets.Append(g1);
        package->linkedSets.constantSets.Append(g2);
        VYK::CppPrinter out;
        VYK::PrintComputePackageInit(out, f.model.set, c.target);
        // The text clears Globals and Mutables without declaring them. Their declarations are
        // printed by PrintShaderPackageInit, so the generated code needs this section where those
        // are in scope.
        EXPECT_EQ(out.Text(), std::string("    ZhqComputeShaderSet ComputeShaderSets[1];\n"
                                          "    // **** Fill ****\n"
                                          "    Platform::memset(ComputeShaderSets, 0, sizeof(ComputeShaderSets));\n"
                                          "    Platform::memset(Globals, 0, sizeof(Globals));\n"
                                          "    Platform::memset(Mutables,0,sizeof(Mutables));\n"
                                          "    ComputeShaderSets[0].uComputeShader = g_Fill_FillCS_CS;\n") +
                                  c.globals +
                                  "    // TODO: IMPLEMENT COMPUTE PACKAGE INIT FOR THIS PLATFORM\n"
                                  "    //1 total compute packages\n");
    }
}

TEST(EmbeddedShaders, AReloadRecreatesOnlyAShaderWhoseTextChanged)
{
    Fixture f;
    VYK::ShaderFile& file = f.AddFile("a.vyk");
    Fixture::AddShader(file, "VS", 0)->vertexInputMask = 0x1;
    Fixture::AddShader(file, "CS", 5);
    const std::string text = f.Print(VYK::PrintShaderReloads);
    // The generated loop looks the shader up by its array name and compares sizes before bytes, so
    // memcmp runs only on equal lengths. If both match, pShaderCode stays NULL and no reload call
    // is made. The compute shader was added last, so its block opens the section.
    const std::string compute =
        "\n\t {\n\t const void *pShaderCode = NULL;\n    uint   uShaderSize = 0;"
        "\n\t for(uint i = 0;i < Shaders.size(); i++)\n\t {"
        "\n\t\tif(Platform::strcmp(Shaders[i].sz_FullShaderName, \"g_pdwa_CS_CS_GL\") == 0)"
        "\n\t\t\tif(Shaders[i].nShaderSize != sizeof(g_pdwa_CS_CS_GL) || memcmp(Shaders[i].pShader, "
        "g_pdwa_CS_CS_GL, Shaders[i].nShaderSize) != 0)"
        "\n\t\t\t{\n\t\t\t\tpShaderCode = Shaders[i].pShader;\n\t\t\t\tuShaderSize = (uint)Shaders[i].nShaderSize;"
        "\n\t\t\t\tbreak;\n\t\t\t}\n\n\t }\n\t if(pShaderCode)\n"
        "\t\tGraphics::Renderer::ReloadComputeShader(g_a_CS_CS,  pShaderCode, uShaderSize);\n\n\t}";
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    ASSERT_EQ(text.rfind(compute, 0), 0u) << text;
    // The search begins behind the compute block, so the vertex shader's reload must follow it.
    // Its call also passes the input mask and the instance argument, as the creation does.
    EXPECT_NE(
        text.find("\t\t\tGraphics::Renderer::ReloadVertexShader(g_a_VS_VS,pShaderCode, uShaderSize, 0x1,0);\n\n\t}",
                  compute.size()),
        std::string::npos)
        << text;
}

TEST(EmbeddedShaders, TheCompiledShadersSectionIsValidCpp)
{
    ShaderCompilerTest::TemporaryWorkingFolder folder;
    Fixture f;
    // The quotes, the preprocessor line and the blank line are there to put the escaping through a
    // real compiler.
    Fixture::AddShader(f.AddFile("a.vyk"), "Main", 1,
                       "  precision mediump float;\n#define Q \"x\"\n\n  void main() { gl_FragColor = vec4(1.0); }\n");
    Fixture::AddShader(f.AddFile("b.vyk"), "Empty", 0, "");
    // The macro is defined as nothing because this source includes no header that would supply it.
    // The assertion checks that a shader with empty text yields an array holding just the marker
    // and its terminator.
    const std::string source = "#define DECLARE_SHADER_OBJECT\n" + f.Print(VYK::PrintCompiledShaders) +
                               "static_assert(sizeof(g_pdwb_Empty_VS_GL) == sizeof(\"/*GLSL*/\\n\"));\n"
                               "int main() { return g_pdwa_Main_PS_GL[0] == '/' ? 0 : 1; }\n";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // compiler starts.
    std::ofstream("objects.cpp", std::ios::binary) << source;
    // With -fsyntax-only the source is checked but no program is built, so its main is never run.
    // The redirection brings the compiler's messages into the pipe for the failure report.
    FILE* pipe = popen("g++ -std=c++20 -fsyntax-only -Wall -Werror objects.cpp 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    // Reads to the end before the pipe is closed, so the compiler can write all its messages and
    // finish with its own exit status.
    while (std::fgets(buffer, sizeof buffer, pipe))
        report += buffer;
    EXPECT_EQ(pclose(pipe), 0) << report << source;
}

TEST(EmbeddedShaders, AGles2CompileEmbedsEveryShaderOfItsSources)
{
    ShaderCompilerTest::TemporaryWorkingFolder folder;
    const std::string source = SHADER_COMPILER_FIXTURES "/Glsl/lit_surface.vyk";
    // Holds a pointer into source, which therefore has to live until the compile is done.
    const char* files[] = {source.c_str()};
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    params.sz_bs_name = "Lit";
    params.sz_binary_root = ".";
    params.sz_output_file = "Lit";
    params.asz_shader_list = files;
    params.n_shader_files = 1;
    // Declared outside the block so that both outlive the capture, and the assertion below can
    // report the output after it has ended.
    bool failed = false;
    std::string output;
    {
        ShaderCompilerTest::OutputCapture capture;
        failed = VYK::RunShaderCompiler(params);
        output = capture.Stdout() + capture.Stderr();
    }
    ASSERT_FALSE(failed) << output;
    // The output name "Lit" gets the extension .cpp and, being relative, lands in the temporary
    // working folder.
    std::ifstream in("Lit.cpp", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checks one fragment from each of several sections instead of the whole file: literals,
    // handles, creation and package setup. The mask 0x5 has bits 0 and 2 set, one for each of the
    // two inputs. A failure prints only the first 4000 characters of the generated file.
    for (
        const char* part : {
            "DECLARE_SHADER_OBJECT const char g_pdwlit_surface_SurfacePS_PS_GL [] = {\n\"/*GLSL*/\\n\"\n"
            "\"precision mediump float;\\n\"\n\"precision mediump int;\\n\"\n\"precision mediump sampler2D;\\n\"\n",
            "\"gl_FragColor = texture2D ( Albedo , uv ) * Tint ; \\n\"\n\"} \\n\"\n};\n",
            "Primitives::VertexShaderHandle g_lit_surface_SurfaceVS_VS = 0;\n",
            // POSITION and TEXCOORD0
            "        g_lit_surface_SurfaceVS_VS = Graphics::Renderer::CreateVertexShader(g_pdwlit_surface_SurfaceVS_VS_GL, "
            "sizeof(g_pdwlit_surface_SurfaceVS_VS_GL), 0x5,0);\n",
            "    ShaderSets[0].uPixelShader = g_lit_surface_SurfacePS_PS;\n",
            "    Globals[0] = CS_View::GlobalHandle;\n",
            "&g_DynamicDescs[DCS_CS_Surface], &g_SPSamplerDescs[SP_Surface] );\n    //1 total shader packages\n",
        })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text.substr(0, 4000);
}

} // namespace EmbeddedShaderTests
