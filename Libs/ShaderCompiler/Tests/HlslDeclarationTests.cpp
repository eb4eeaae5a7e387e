// The HLSL text of a stage shader: declarations of the file's sampler states, structs and
// sets, then the block's code with its includes, in the reflection, final and readable forms
// and per target. Golden texts are compared byte for byte; glslangValidator, when present,
// checks that the text parses as HLSL and binds what it declares.
#include "ShaderCompiler/Extract/Linking.h"
#include "ShaderCompiler/Hlsl/SetDeclarations.h"
#include "ShaderCompiler/Registers/Registers.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace HlslDeclarationTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Binary mode keeps every byte for the golden comparison. A file that can't be opened gives an
// empty string, not an error, so a missing golden shows up as a text mismatch.
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(SHADER_COMPILER_FIXTURES) + "/Hlsl/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Linking, neighbours and registers as the compile gives them before the HLSL passes.
void Allocate(VYK::DefinitionSet& model, VYK::Target target)
{
    // Linking comes first, because the steps below work on the linked sets of the packages. A
    // fatal assertion here returns from Allocate only, and the calling test goes on.
    for (VYK::ShaderFile* file : model.files)
        ASSERT_FALSE(VYK::LinkShaderFile(*file, target));
    // Walks the packages from last to first. The index is unsigned, so the loop counts from
    // Count() down to 1 and uses i - 1, which also handles an empty list.
    for (uint32_t i = model.shaderPackages.Count(); i > 0; --i)
    {
        const VYK::SetUsage& sets = model.shaderPackages[i - 1]->linkedSets;
        VYK::LinkPackageConstantSets(sets.constantSets);
        VYK::LinkPackageSets(sets.samplerSets);
        VYK::LinkPackageSets(sets.textureSets);
        VYK::LinkPackageUAVSets(sets.uavSets);
    }
    // Constants are the one kind allocated differently per target: registers for DX9, buffer slots
    // for the others.
    if (target == VYK::TARGET_DX9)
        ASSERT_FALSE(VYK::AllocateDx9Registers(model.constantSets));
    else
        ASSERT_FALSE(VYK::AllocateConstantBufferSlots(model.constantSets));
    ASSERT_FALSE(VYK::AllocateSamplerSetRegisters(model.samplerSets));
    ASSERT_FALSE(VYK::AllocateTextureSetRegisters(model.textureSets));
    ASSERT_FALSE(VYK::AllocateUAVSetRegisters(model.uavSets));
}

std::string Print(ExtractionRun& run, const VYK::DeclarationOptions& options)
{
    const VYK::ShaderFile& file = *run.Model().files[0];
    const VYK::StageShader& shader = *file.stageShaders[0];
    CPreprocessor::TextOutput out;
    out.Init(nullptr);
    // True means success here, the reverse of the linking and allocation calls above.
    EXPECT_TRUE(VYK::PrintSetDeclarations(*shader.codeBlock, file, shader, out, options));
    // The string is sized from the output's length first, then filled, and Release comes last
    // because the text is read out of that object.
    std::string text(out.m_nLength, '\0');
    out.CopyToKeep(text.data());
    out.Release();
    return text;
}

// One row per golden file: the options that must reproduce it.
struct Form
{
    const char* golden;
    VYK::Target target;
    bool explicitRegisters;
    bool readable;
};

// The reflection and readable rows each differ from the DX11 final row in a single flag, so a
// mismatch in just one of them points at that flag.
constexpr Form kForms[] = {
    {"lit_dx11_final.hlsl", VYK::TARGET_DX11, true, false},
    {"lit_dx11_reflection.hlsl", VYK::TARGET_DX11, false, false},
    {"lit_dx11_readable.hlsl", VYK::TARGET_DX11, true, true},
    {"lit_dx9_final.hlsl", VYK::TARGET_DX9, true, false},
};

TEST(HlslDeclarations, GoldenTextsPerFormAndTarget)
{
    const std::string source = ReadFixture("lit.vyk");
    for (const Form& form : kForms)
    {
        SCOPED_TRACE(form.golden);
        TemporaryWorkingFolder folder;
        // Each form extracts the source afresh, because Allocate works on the model in place and
        // the registers of one target must not reach the next.
        ExtractionRun run({{"lit.vyk", source}}, 0, form.target);
        ASSERT_FALSE(run.failed) << run.err;
        Allocate(run.Model(), form.target);
        const std::string text = Print(run, {form.explicitRegisters, form.readable, form.target});
        const std::string expected = ReadFixture(form.golden);
        EXPECT_EQ(text, expected);
        // With VYK_WRITE_GOLDEN set, a differing golden is replaced by the new text. The
        // comparison above has already failed by then, so this run still reports it and the next
        // one passes.
        if (text != expected && std::getenv("VYK_WRITE_GOLDEN"))
            std::ofstream(std::string(SHADER_COMPILER_FIXTURES) + "/Hlsl/" + form.golden, std::ios::binary) << text;
    }
}

TEST(HlslDeclarations, LongNamesAreNeverCut)
{
    // 253 characters in all, counting the prefix.
    const std::string name = "CS_" + std::string(250, 'n'); // past the line buffer, within a token
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "global constantset " + name +
                                     " { float4 a; };\nhlsl VS { }\n"
                                     "shaderpackage P { A : vertexshader = VS; }\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    // Allocate is not called, so explicit registers are off and the expected text has none after
    // the name.
    const std::string text = Print(run, {false, false, VYK::TARGET_DX11});
    EXPECT_NE(text.find("\n//global constantset " + name + "\ncbuffer " + name + " \n{\n"), std::string::npos) << text;
}

// glslangValidator's HLSL reading knows the object types only in their current spelling.
std::string ModernSpelling(std::string text)
{
    // The angle bracket is part of each pattern, so other uses of these words stay as they are.
    const std::pair<std::string, std::string> names[] = {
        {"texture2D<", "Texture2D<"}, {"textureCUBE<", "TextureCube<"}, {"texture3D<", "Texture3D<"}};
    // The search resumes at the replaced spot. It can't match there again, because the new
    // spelling differs in case.
    for (const auto& [legacy, modern] : names)
        for (size_t at = text.find(legacy); at != std::string::npos; at = text.find(legacy, at))
            text.replace(at, legacy.size(), modern);
    return text;
}

TEST(HlslDeclarations, GlslangReadsEveryGoldenTextWithTheBindingsItDeclares)
{
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed (scripts/setup installs glslang-tools)";
    struct Binding
    {
        const char* golden;
        const char* frame; // the reflection line's start, binding included
        // The comma belongs to the pattern: without it "binding 1" would also match "binding 12".
        // A binding of -1 is expected where the text states no registers.
        const char* texture;
    } rows[] = {
        {"lit_dx11_final.hlsl", "binding 1,", "binding 0,"},
        {"lit_dx11_reflection.hlsl", "binding -1,", "binding -1,"},
        {"lit_dx11_readable.hlsl", "binding 1,", "binding 0,"},
        {"lit_dx9_final.hlsl", "binding 0,", "binding 0,"},
    };
    TemporaryWorkingFolder folder;
    for (const Binding& row : rows)
    {
        SCOPED_TRACE(row.golden);
        std::ofstream("shader.hlsl", std::ios::binary) << ModernSpelling(ReadFixture(row.golden));
        std::string report;
        // Reads the file as HLSL, compiles it as a fragment shader and dumps the reflection, which
        // the checks below search. The binary itself is thrown away.
        FILE* pipe = popen("glslangValidator -D -V -q -e main -S frag shader.hlsl -o /dev/null 2>&1", "r");
        ASSERT_NE(pipe, nullptr);
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;)
            report.append(chunk, n);
        EXPECT_EQ(pclose(pipe), 0) << report;
        // Returns the whole reflection line of a name. The leading newline and the colon make the
        // match exact, so CS_Frame can't be found inside a longer name. An unknown name gives an
        // empty string, which fails the binding check.
        const auto line = [&report](const char* name) {
            const size_t at = report.find(std::string("\n") + name + ":");
            return at == std::string::npos ? std::string() : report.substr(at + 1, report.find('\n', at + 1) - at - 1);
        };
        EXPECT_NE(line("CS_Frame").find(row.frame), std::string::npos) << report;
        EXPECT_NE(line("A").find(row.texture), std::string::npos) << report;
        // The reflection form states no registers, so these two fixed bindings are checked in the
        // other three forms, which share the same numbers.
        if (std::string(row.frame) != "binding -1,")
        {
            EXPECT_NE(line("CS_Object").find("binding 31,"), std::string::npos) << report;
            EXPECT_NE(line("linearWrap").find("binding 12,"), std::string::npos) << report;
        }
    }
}

} // namespace HlslDeclarationTests
