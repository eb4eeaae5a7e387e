// The GLSL text of a stage shader: the dialect prologue of each GL target, the default
// precisions of GLES2 samplers, the code with its includes and line markers, and texts of
// any length. glslangValidator, when present, must accept every text.
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Glsl/GlslSource.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"
#include "ShaderCompiler/Tests/PackageTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace GlslSourceTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Stage numbers as BuildGlslSource takes them. The vertex and pixel stages get prologue lines of
// their own. The tests pass the geometry and compute numbers to see what a stage without such
// lines receives.
constexpr int32_t kVS = 0;
constexpr int32_t kPS = 1;
constexpr int32_t kGS = 2;
constexpr int32_t kCS = 5;

const char* const kSets = "global constantset CS { float4 Color; float4x4 World; };\n"
                          "textureset TS { ZhqTexture Diffuse; ZhqCubeTexture Sky; ZhqTexture Detail; };\n";

// Compared as one literal run of text, so the order of the lines and their newlines matter as much
// as the names.
const char* const kTextureDefines = "#define texture2D texture\n"
                                    "#define texture2DProj textureProj\n"
                                    "#define texture2DLod textureLod\n"
                                    "#define texture2DProjLod textureProjLod\n"
                                    "#define texture3D texture\n"
                                    "#define texture3DProj textureProj\n"
                                    "#define texture3DProjLod textureProjLod\n"
                                    "#define textureCube texture\n"
                                    "#define textureCubeLod textureLod\n"
                                    "#define shadow2D texture\n"
                                    "#define shadow2DProj textureProj\n"
                                    "#define shadow2DLod textureLod\n"
                                    "#define shadow2DProjLod textureProjLod\n";

// Holds copies, so a result stays valid after Build has freed the arrays it was read from.
struct Built
{
    std::string text;
    std::vector<std::string> segmentFiles;
};

// The text of the named block of the first file, as the stage of the target.
Built Build(VYK::DefinitionSet& model, const char* blockName, VYK::Target target, int32_t stage)
{
    // Stays empty when no block has the wanted name. The prefix and find checks of the tests then
    // fail on an empty text.
    Built built;
    // Looks only at the blocks of the first file. Blocks of an included file are reached through
    // the code that includes them.
    const VYK::ShaderFile& file = *model.files[0];
    for (const VYK::CodeBlock* block : file.codeBlocks)
    {
        if (std::string(block->name) != blockName)
            continue;
        VYK::resizable_array<char> text;
        VYK::resizable_array<VYK::CodeBlockSegment> segments;
        // The compiler functions return true for failure, hence EXPECT_FALSE. The checks are
        // EXPECT and not ASSERT because a fatal assertion needs a function returning void.
        EXPECT_FALSE(VYK::BuildGlslSource(text, segments, file.codeBlocks, *block, target, stage));
        EXPECT_GT(text.Count(), 0u);
        EXPECT_EQ(text[text.Count() - 1], '\0');
        // Reads up to the first zero byte, so the terminator checked above is not part of the
        // string, and a zero inside the code would show up as a text cut short.
        built.text = text.Data();
        for (const VYK::CodeBlockSegment& segment : segments)
            built.segmentFiles.push_back(segment.fileName);
        // The arrays are released by hand, and only after the text and the file names have been
        // copied out.
        text.Free();
        segments.Free();
    }
    return built;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal instead of throwing: "ab" against "abc"
    // gives false.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "" when glslang accepted the text, else its report; "skip" when it is not installed.
std::string Glslang(const std::string& text, int32_t stage)
{
    // The shell returns a nonzero status when it can't find the command, which is how a missing
    // tool is told apart from a rejected shader.
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        return "skip";
    // glslangValidator takes the stage from the file extension. Every stage but the vertex one is
    // read as a fragment shader, so pass only kVS or kPS.
    const std::string name = stage == kVS ? "shader.vert" : "shader.frag";
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the validator opens it. The name is relative, so callers hold a TemporaryWorkingFolder.
    std::ofstream(name, std::ios::binary) << text;
    const std::string command = "glslangValidator " + name + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string report;
    char buffer[512];
    // Drains the output to its end before pclose, so the validator can't be stopped by a full or
    // closed pipe.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        report += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    // The exit status decides, as the validator may print the file name even on success. A failure
    // without output becomes "failed", since an empty report would read as acceptance.
    return status == 0 ? "" : report.empty() ? "failed" : report;
}

// glslang accepts the text; nothing is checked where it is not installed.
void ExpectAccepted(const std::string& text, int32_t stage)
{
    const std::string report = Glslang(text, stage);
    // "skip" passes here, so callers need no check of their own for a missing tool. On failure the
    // shader text follows the report.
    EXPECT_TRUE(report == "" || report == "skip") << report << text;
}

TEST(GlslSource, Gles2PrecisionLinesFollowTheStageAndTheUnwrittenSamplers)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", std::string(kSets) +
                                     "glsl PS { uniform sampler2D Diffuse; uniform samplerCube Sky;\n"
                                     " uniform sampler2D Detail;\n"
                                     " void main() { gl_FragColor = texture2D(Diffuse, vec2(0.5)); } }\n"
                                     "glsl HighPS { uniform highp sampler2D Diffuse; void main() { } }\n"
                                     "glsl VS { attribute vec4 POSITION; void main() { gl_Position = POSITION; } }\n"}},
                      0, VYK::TARGET_GLES2);
    ASSERT_FALSE(run.failed) << run.err;

    const Built pixel = Build(run.Model(), "PS", VYK::TARGET_GLES2, kPS);
    EXPECT_TRUE(StartsWith(pixel.text, "precision mediump float;\nprecision mediump int;\n"
                                       "precision mediump sampler2D;\nprecision mediump samplerCube;\n\n#line 3 0"))
        << pixel.text;
    EXPECT_EQ(pixel.text.find("#version"), std::string::npos);
    EXPECT_EQ(pixel.text.find("#define"), std::string::npos);

    // The only sampler states highp itself, so no default precision is expected for its type and
    // #line follows the int line directly.
    const Built high = Build(run.Model(), "HighPS", VYK::TARGET_GLES2, kPS);
    EXPECT_TRUE(StartsWith(high.text, "precision mediump float;\nprecision mediump int;\n\n#line")) << high.text;

    const Built vertex = Build(run.Model(), "VS", VYK::TARGET_GLES2, kVS);
    EXPECT_TRUE(StartsWith(vertex.text, "precision highp float;\nprecision highp int;\n\n#line 7 0")) << vertex.text;

    // The stage comes from the argument, not from the block: the same VS block built for the
    // geometry stage gets the word UNKNOWN as its precision.
    const Built geometry = Build(run.Model(), "VS", VYK::TARGET_GLES2, kGS);
    EXPECT_TRUE(StartsWith(geometry.text, "precision UNKNOWN float;\nprecision UNKNOWN int;\n")) << geometry.text;

    // The geometry text is left out, because UNKNOWN is no GLSL precision. GTEST_SKIP leaves the
    // test at once, but the prefix checks above have run by then.
    for (const auto& [built, stage] : {std::pair{pixel, kPS}, std::pair{high, kPS}, std::pair{vertex, kVS}})
    {
        const std::string report = Glslang(built.text, stage);
        if (report == "skip")
            GTEST_SKIP() << "glslangValidator is not installed (scripts/setup installs glslang-tools)";
        EXPECT_EQ(report, "") << built.text;
    }
}

TEST(GlslSource, OpenGlPrologueDependsOnTheStage)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", std::string(kSets) + "glsl VS { attribute vec4 POSITION; varying vec2 uv;\n"
                                                      " void main() { uv = POSITION.xy; gl_Position = POSITION; } }\n"
                                                      "glsl PS { varying vec2 uv; uniform sampler2D Diffuse;\n"
                                                      " void main() { gl_FragColor = texture2D(Diffuse, uv); } }\n"}},
                      0, VYK::TARGET_OPENGL);
    ASSERT_FALSE(run.failed) << run.err;
    struct Case
    {
        const char* block;
        int32_t stage;
        std::string prologue;
    };
    // varying turns into out for the vertex stage and in for the pixel stage, so one spelling
    // links both. Writes to gl_FragColor land in the declared OUT_COLOR. The VS block under the
    // last two stages gets just the version and the texture names.
    const Case cases[] = {
        {"VS", kVS, std::string("#version 140\n#define attribute in\n#define varying out\n") + kTextureDefines},
        {"PS", kPS,
         std::string("#version 140\n#define varying in\n#define gl_FragColor OUT_COLOR\nout vec4 OUT_COLOR;\n") +
             kTextureDefines},
        {"VS", kGS, std::string("#version 140\n") + kTextureDefines},
        {"VS", kCS, std::string("#version 140\n") + kTextureDefines},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stage);
        const Built built = Build(run.Model(), c.block, VYK::TARGET_OPENGL, c.stage);
        // The blank line and "#line " after the prologue pin its end too, so an extra define would
        // fail as surely as a missing one.
        EXPECT_TRUE(StartsWith(built.text, c.prologue + "\n#line ")) << built.text;
        EXPECT_EQ(built.text.find("precision"), std::string::npos);
        // Glslang knows only the vertex and fragment extensions, so the other two stages are
        // checked by their text alone.
        if (c.stage == kVS || c.stage == kPS)
        {
            ExpectAccepted(built.text, c.stage);
        }
    }
}

TEST(GlslSource, CodeFromAnotherFileIsItsOwnSourceString)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", std::string(kSets) + "#include \"common.vyh\"\n"
                                                      "glsl PS { $include \"Common\";\n"
                                                      " void main() { gl_FragColor = Shade(); } }\n"},
                       {"common.vyh", "glsl Common {\n vec4 Shade() { return vec4(1.0); } }\n"}},
                      1, VYK::TARGET_GLES2);
    ASSERT_FALSE(run.failed) << run.err;
    const Built built = Build(run.Model(), "PS", VYK::TARGET_GLES2, kPS);
    // Fatal, because the next line indexes the first two segments.
    ASSERT_GE(built.segmentFiles.size(), 2u) << built.text;
    EXPECT_NE(built.segmentFiles[0], built.segmentFiles[1]);
    EXPECT_NE(built.text.find("#line 2 0 // #line 2 \\\"common.vyh\\\""), std::string::npos) << built.text;
    EXPECT_NE(built.text.find("#line 5 1 // #line 5 \\\"a.vyk\\\""), std::string::npos) << built.text;
    // GLSL needs a function declared before it is called. The brace in the searched text picks the
    // definition of Shade, not the call in main.
    EXPECT_LT(built.text.find("Shade ( ) {"), built.text.find("main ( )"));
    ExpectAccepted(built.text, kPS);
}

TEST(GlslSource, ALongShaderKeepsItsWholeText)
{
    // Far past the first 1,024 bytes of room: the text grows instead of being cut. Long names
    // keep the token count low, as the Vyk parser bounds the tokens of one block.
    const std::string weight = "w" + std::string(200, 'x');
    std::string body = " float " + weight + " = 1.0;\n";
    int lines = 0;
    // Each pass adds a little over 220 bytes, so the loop ends after 294 lines. The running number
    // makes each line unique, which lets the check below recognise the last one.
    while (body.size() < 64 * 1024)
        body += " c += vec4(" + weight + ") * " + std::to_string(++lines) + ".0;\n";
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", std::string(kSets) + "glsl PS { void main() { vec4 c = vec4(0.0);\n" + body +
                                     " gl_FragColor = c; } }\n"}},
                      0, VYK::TARGET_GLES2);
    ASSERT_FALSE(run.failed) << run.err << run.out;
    const Built built = Build(run.Model(), "PS", VYK::TARGET_GLES2, kPS);
    EXPECT_GT(built.text.size(), 64u * 1024);
    // After the loop, lines holds the last number used, so this looks for "294.0" near the end of
    // the text. The generated code has a space between tokens, unlike the source above.
    EXPECT_NE(built.text.find("c += vec4 ( " + weight + " ) * " + std::to_string(lines) + ".0 ;"), std::string::npos);
    EXPECT_NE(built.text.find("gl_FragColor = c ; }"), std::string::npos);
    ExpectAccepted(built.text, kPS);
}

TEST(GlslSource, ATypeErrorOurChecksMissGlslangCatches)
{
    // Our checks read declarations only, so a wrong assignment inside main passes them.
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", std::string(kSets) + "glsl PS { uniform mediump vec4 Color;\n"
                                                      " void main() { float f = Color; gl_FragColor = vec4(f); } }\n"}},
                      0, VYK::TARGET_GLES2);
    ASSERT_FALSE(run.failed) << run.err;
    const Built built = Build(run.Model(), "PS", VYK::TARGET_GLES2, kPS);
    // Calls Glslang directly, as ExpectAccepted would fail on the rejection wanted here.
    const std::string report = Glslang(built.text, kPS);
    // Without this branch "skip" would count as a nonempty report and the test would pass with
    // nothing checked.
    if (report == "skip")
        GTEST_SKIP() << "glslangValidator is not installed";
    EXPECT_NE(report, "");
}

std::string FileText(const std::string& path)
{
    // Built from the byte range, so zero bytes survive, which the stored code below relies on.
    const std::vector<uint8_t> bytes = PackageTestSupport::FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(GlslSource, AGlCompileDumpsEveryTextAndStoresItInThePackage)
{
    const std::string source = SHADER_COMPILER_FIXTURES "/Glsl/lit_surface.vyk";
    struct Target
    {
        VYK::Target target;
        const char* suffix;
    };
    for (const Target& t : {Target{VYK::TARGET_GLES2, "GLES2"}, Target{VYK::TARGET_OPENGL, "OpenGL"}})
    {
        SCOPED_TRACE(t.suffix);
        TemporaryWorkingFolder folder;
        const char* files[] = {source.c_str()};
        VYK::CompileParameters params;
        // The intermediates flag makes the compile write the dumps that are read back below.
        params.Flags = VYK::FLAG_PRINT_INTERMEDIATES | VYK::FLAG_NO_CPP;
        params.target = t.target;
        params.sz_bs_name = "Lit";
        params.sz_binary_root = ".";
        params.asz_shader_list = files;
        params.n_shader_files = 1;
        bool failed = false;
        std::string out;
        std::string err;
        {
            // The inner scope ends the capture before the checks, and the output is copied out
            // while it still exists.
            ShaderCompilerTest::OutputCapture capture;
            failed = VYK::RunShaderCompiler(params);
            out = capture.Stdout();
            err = capture.Stderr();
        }
        ASSERT_FALSE(failed) << out << err;
        EXPECT_NE(out.find("Generating glsl for " + source + " \n"), std::string::npos) << out;

        std::set<std::string> expectedCode;
        for (const auto& [stem, stage] :
             {std::pair{"lit_surface_SurfaceVS_VS", kVS}, std::pair{"lit_surface_SurfacePS_PS", kPS}})
        {
            const std::string generated = FileText("intermediates/" + std::string(stem) + "_generated.txt");
            EXPECT_NE(generated.find("void main ( )"), std::string::npos) << stem;
            // For GLSL the optimized dump is expected to equal the generated text byte for byte.
            EXPECT_EQ(generated, FileText("intermediates/" + std::string(stem) + "_optimized.txt")) << stem;
            ExpectAccepted(generated, stage);
            expectedCode.insert("/*GLSL*/" + generated + std::string(1, '\0'));
        }

        const std::string package = std::string("Lit_") + t.suffix + ".bs";
        std::filesystem::create_directory("code");
        // The quotes inside the string split an argument that is wrapped in single quotes into
        // two: 'Lit_GLES2.bs' and 'code'.
        const std::string summary = PackageTestSupport::IndependentSummary(package + "' 'code");
        ASSERT_EQ(summary.rfind("FAILED", 0), std::string::npos) << summary;
        std::set<std::string> stored;
        for (const auto& entry : std::filesystem::directory_iterator("code"))
            stored.insert(FileText(entry.path().string()));
        // Comparing sets ignores the order of the directory listing, yet fails on a missing text
        // as well as on an extra one.
        EXPECT_EQ(stored, expectedCode);
    }
}

} // namespace GlslSourceTests
