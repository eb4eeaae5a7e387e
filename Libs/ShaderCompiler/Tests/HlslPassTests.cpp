// The HLSL passes: which levels compile per target, the reflection pass and the final
// compile of a real file with its masks, failures, the cache file across runs, and the
// intermediates.
#include "ShaderCompiler/Extract/Linking.h"
#include "ShaderCompiler/Hlsl/HlslPasses.h"
#include "ShaderCompiler/Hlsl/ShaderCache.h"
#include "ShaderCompiler/Registers/Registers.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace HlslPassTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// The declarations fixture with a vertex shader of its own.
std::string LitSource()
{
    // The fixture is read in binary mode, so its line ends reach the compiler just as they are on
    // disk.
    std::ifstream in(std::string(SHADER_COMPILER_FIXTURES) + "/Hlsl/lit.vyk", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    const std::string from = "vertexshader = LitPS;";
    // If the fixture no longer holds this exact text, find gives npos and replace throws
    // std::out_of_range, so a changed fixture stops the test here instead of compiling the wrong
    // shader.
    source.replace(source.find(from), from.size(), "vertexshader = LitVS;");
    // The added shader takes over the name LitVS that the replaced line now refers to, so both
    // edits have to stay in step. Both its reads matter for kVertexMasks: the world matrix comes
    // from the instanced set and the weights from a.
    return source + "hlsl LitVS {\n    Varyings main(float4 p : POSITION, float2 uv : TEXCOORD0) {\n"
                    "        Varyings v; v.position = mul(CS_Object[0].world, p); v.uv = uv;\n"
                    "        v.weights[0] = a; v.weights[1] = a; return v; }\n}\n";
}

// What a compiled shader must report as used, one bit per register: bit n set means register n is
// read. The field widths limit the register numbers, up to 63 for shader resources and up to 15
// for samplers and constant buffers.
struct ExpectedMasks
{
    uint64_t shaderResources;
    uint16_t samplers;
    uint16_t constantBuffers;
};

// The vertex shader reads a and the instanced tbuffer; the pixel shader also A and its
// sampler. B and the UAVs are read by neither.
constexpr ExpectedMasks kVertexMasks{1ull << 31, 0, 1u << 1};
// The shift binds tighter than the or, so the resources are bit 0 for A and bit 31 for the
// instanced tbuffer, 0x80000001 together. The ull suffix keeps the shift unsigned and 64 bits
// wide.
constexpr ExpectedMasks kPixelMasks{1ull << 0 | 1ull << 31, 1u << 12, 1u << 1};

// Gives the model its registers, which the final compile needs before its masks can be compared
// with fixed numbers. It returns void because a failing ASSERT_FALSE leaves the function with a
// plain return.
void AllocateForPasses(VYK::DefinitionSet& model)
{
    // All files are linked first, because linking fills the linkedSets that the next loop reads.
    for (VYK::ShaderFile* file : model.files)
        ASSERT_FALSE(VYK::LinkShaderFile(*file, VYK::TARGET_DX11));
    // The packages are walked from last to first. The unsigned counter stays one above the index,
    // so it ends at zero without wrapping, and an empty list runs no step.
    for (uint32_t i = model.shaderPackages.Count(); i > 0; --i)
    {
        const VYK::SetUsage& sets = model.shaderPackages[i - 1]->linkedSets;
        VYK::LinkPackageConstantSets(sets.constantSets);
        VYK::LinkPackageSets(sets.samplerSets);
        VYK::LinkPackageSets(sets.textureSets);
        VYK::LinkPackageUAVSets(sets.uavSets);
    }
    // Register numbers are handed out over the whole model, after the sets of every package have
    // been tied together. Each of the four allocators returns true on failure.
    ASSERT_FALSE(VYK::AllocateConstantBufferSlots(model.constantSets));
    ASSERT_FALSE(VYK::AllocateSamplerSetRegisters(model.samplerSets));
    ASSERT_FALSE(VYK::AllocateTextureSetRegisters(model.textureSets));
    ASSERT_FALSE(VYK::AllocateUAVSetRegisters(model.uavSets));
}

// One call of LevelsToCompile with its expected result, where bit n of levels stands for level n.
struct LevelCase
{
    VYK::Target target;
    int32_t minimum;
    uint32_t levels;
};

TEST(HlslPasses, LevelsPerTargetAndMinimum)
{
    // For DX11 a minimum of 9 gives levels 9 and 10, mask 0x600. A minimum of 6 adds level 7 but
    // not 8, mask 0x680. On DX9 only level 6 is ever expected: a minimum of 3 still gives it and a
    // minimum of 7 gives nothing. A zero mask means that no compile is made.
    const LevelCase cases[] = {
        {VYK::TARGET_DX11, 9, 1u << 9 | 1u << 10},
        {VYK::TARGET_DX11, 6, 1u << 7 | 1u << 9 | 1u << 10},
        {VYK::TARGET_DX12, 8, 1u << 9 | 1u << 10},
        {VYK::TARGET_DX12, 0, 0},
        {VYK::TARGET_DX9, 6, 1u << 6},
        {VYK::TARGET_DX9, 3, 1u << 6},
        {VYK::TARGET_DX9, 7, 0},
        {VYK::TARGET_MANTLE, 6, 1u << 10},
        {VYK::TARGET_GLES2, 6, 0},
    };
    for (const LevelCase& c : cases)
        EXPECT_EQ(VYK::LevelsToCompile(c.target, c.minimum), c.levels) << c.target << " " << c.minimum;
    // The table is indexed by level, then by stage. The placeholder has two spellings,
    // UN_SUPPORTED in rows 0 and 9 and UNSUPPORTED in row 6, and both are pinned letter by letter
    // because the text ends up in the compiler's error message.
    EXPECT_STREQ(VYK::HlslProfileTable[0][3], "UN_SUPPORTED_HS");
    EXPECT_STREQ(VYK::HlslProfileTable[6][3], "UNSUPPORTED_HS");
    EXPECT_STREQ(VYK::HlslProfileTable[9][3], "UN_SUPPORTED_HS");
    EXPECT_STREQ(VYK::HlslProfileTable[8][2], "gs_4_0");
}

// Extracts the lit source for DX11 and opens the shader cache around each test. The tests then
// change the levels, or even the stage, of the extracted records directly before they call
// CompileFileHlsl.
class HlslPassRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        run = std::make_unique<ExtractionRun>(
            std::initializer_list<std::pair<const char*, std::string>>{{"lit.vyk", LitSource()}}, 0, VYK::TARGET_DX11);
        ASSERT_FALSE(run->failed) << run->err;
        // Borrowed from the model that run owns, so it must not be used once run has been reset.
        file = run->Model().files[0];
        // The tests index both stage shaders without a further check, so the count is asserted
        // here.
        ASSERT_EQ(file->stageShaders.Count(), 2u);
        VYK::GetShaderCache().Init();
    }
    void TearDown() override
    {
        run.reset(); // the texts first: the code belongs to the cache
        VYK::GetShaderCache().Shutdown();
    }

    // Declared before run, so the folder exists before any source is written and is destroyed
    // after everything that used it.
    TemporaryWorkingFolder folder;
    std::unique_ptr<ExtractionRun> run;
    VYK::ShaderFile* file = nullptr;
};

TEST_F(HlslPassRun, TheReflectionPassCompilesEveryShaderAtModelFive)
{
    file->stageShaders[0]->level = 9;
    file->stageShaders[1]->level = 0; // printed, never compiled
    OutputCapture capture;
    // The third argument picks the pass: false is the reflection pass, which prints "precompile
    // success", and true is the final compile, which prints "compile success". The last argument
    // is the folder for the intermediates, null for none.
    EXPECT_EQ(VYK::CompileFileHlsl(*file, &VYK::GetShaderCache(), false, VYK::TARGET_DX11, nullptr), 0);
    EXPECT_EQ(capture.Stdout(), "lit.vyk: precompile success\n");
    const VYK::StageShader& compiled = *file->stageShaders[0];
    ASSERT_NE(compiled.reflectionCode, nullptr);
    EXPECT_GT(compiled.reflectionSize, 0u);
    // The stored size counts the terminating zero, hence one more than strlen.
    EXPECT_EQ(compiled.textSize, std::strlen(compiled.textPointer) + 1);
    const VYK::StageShader& skipped = *file->stageShaders[1];
    EXPECT_NE(skipped.textPointer, nullptr);
    EXPECT_EQ(skipped.reflectionCode, nullptr);
    // The working folder held only the source before the pass, so any other entry would be a dump
    // written without being asked for.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), "lit.vyk") << "no intermediates without a folder";
    // With a folder both texts are dumped, the one never compiled too.
    std::filesystem::create_directory("intermediates");
    OutputCapture again;
    EXPECT_EQ(VYK::CompileFileHlsl(*file, &VYK::GetShaderCache(), false, VYK::TARGET_DX11, "intermediates"), 0);
    for (const char* name : {"lit_LitPS_reflect.txt", "lit_LitVS_reflect.txt"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("intermediates") / name)) << name;
}

TEST_F(HlslPassRun, TheFinalCompileFillsItsLevelsAndMasks)
{
    // Unlike the reflection pass above, the masks checked here depend on register numbers, so
    // allocation comes before the compile.
    AllocateForPasses(run->Model());
    // Two different minimums make the two shaders expect different sets: 6 gives levels 7, 9 and
    // 10, while 9 gives only 9 and 10.
    file->stageShaders[0]->level = 6;
    file->stageShaders[1]->level = 9;
    std::filesystem::create_directory("intermediates");
    OutputCapture capture;
    EXPECT_EQ(VYK::CompileFileHlsl(*file, &VYK::GetShaderCache(), true, VYK::TARGET_DX11, "intermediates"), 0);
    EXPECT_EQ(capture.Stdout(), "lit.vyk: compile success\n");
    for (const VYK::StageShader* shader : file->stageShaders)
    {
        SCOPED_TRACE(shader->stage);
        const uint32_t levels = VYK::LevelsToCompile(VYK::TARGET_DX11, shader->level);
        // Checks both directions: code where a level was due and null where it was not. The shift
        // is done before the and, so with a mask of 0x680 level 7 yields 1 and level 8 yields 0.
        for (int level = 0; level <= 10; ++level)
            EXPECT_EQ(shader->levelCode[level] != nullptr, (levels >> level & 1) != 0) << level;
        // Expected masks are picked by stage, with 0 for the vertex shader, so the test doesn't
        // rely on the order of the records in the file.
        const ExpectedMasks& masks = shader->stage == 0 ? kVertexMasks : kPixelMasks;
        EXPECT_EQ(shader->shaderResourceMask, masks.shaderResources);
        EXPECT_EQ(shader->samplerMask, masks.samplers);
        EXPECT_EQ(shader->constantBufferMask, masks.constantBuffers);
        EXPECT_EQ(shader->uavMask, 0u);
    }
    for (const char* name : {"lit_LitPS_compile.txt", "HLSL_Readable_lit_LitPS.txt", "lit_LitVS_compile.txt"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("intermediates") / name)) << name;
}

TEST_F(HlslPassRun, AGeometryShaderOnDx9FailsWithTheCompilersMessage)
{
    // Stage 2 selects the geometry column of the profile table. For DX9 a minimum of 6 compiles
    // level 6, whose entry there is the placeholder that the compiler rejects by name.
    file->stageShaders[0]->stage = 2;
    file->stageShaders[0]->level = 6;
    file->stageShaders[1]->level = 6;
    OutputCapture capture;
    EXPECT_EQ(VYK::CompileFileHlsl(*file, &VYK::GetShaderCache(), true, VYK::TARGET_DX9, nullptr), 1);
    // The compiler's own message and the closing status line go to standard output, while the
    // heading is looked for on standard error.
    EXPECT_EQ(capture.Stdout(), "error X3501: invalid profile 'UNSUPPORTED_GS'\n\nlit.vyk: compile failure\n");
    EXPECT_NE(capture.Stderr().find("HLSL compilation errors:"), std::string::npos);
    EXPECT_EQ(file->stageShaders[0]->levelCode[6], nullptr);
    EXPECT_NE(file->stageShaders[1]->levelCode[6], nullptr) << "the other jobs run to the end";
}

TEST_F(HlslPassRun, ALaterRunIsServedFromTheCacheFile)
{
    file->stageShaders[0]->level = 10;
    file->stageShaders[1]->level = 10;
    {
        // The inner scope ends this capture before the second one below begins.
        OutputCapture capture;
        ASSERT_EQ(VYK::CompileFileHlsl(*file, &VYK::GetShaderCache(), false, VYK::TARGET_DX12, nullptr), 0);
    }
    // Closing and reopening the cache stands in for a second run of the program: what the next
    // compile finds must have come back through the cache file.
    VYK::GetShaderCache().Shutdown();
    VYK::GetShaderCache().Init();
    // The count is read after Init and compared after the second pass, so a single call of the
    // compiler in between would show.
    const uint64_t compiles = HlslCompiler::CompileCount();
    OutputCapture capture;
    ASSERT_EQ(VYK::CompileFileHlsl(*file, &VYK::GetShaderCache(), false, VYK::TARGET_DX12, nullptr), 0);
    EXPECT_EQ(HlslCompiler::CompileCount(), compiles);
    EXPECT_NE(file->stageShaders[0]->reflectionCode, nullptr);
}
} // namespace HlslPassTests
