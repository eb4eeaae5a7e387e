// MetalSL directives: every "$" directive of a block is checked against the file's sets when
// the block is extracted, for every target; what it names is recorded once, and a bad name
// fails the file with advice that points at the right directive.
#include "Platform/MemoryBuffer.h"
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace MetalDirectiveTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// The definitions every case names.
const char* const kDefinitions =
    "samplerstate SS_Point { magfilter = ZHQT_POINT; minfilter = ZHQT_POINT; mipfilter = ZHQT_POINT; "
    "addressu = "
    "ZHQT_WRAP; addressv = ZHQT_WRAP; addressw = ZHQT_WRAP; maxanisotropy = 1; maxLOD = 1.0; minLOD = 0; "
    "mipbias = 0; }\n"
    "global constantset CS_View { float4 eye; };\n"
    "textureset TS_Surface { ZhqTexture albedo; ZhqCubeTexture sky; ZhqBuffer<float4> table; };\n"
    "uavset UV_Work { ZhqTexture<float4> target; ZhqStructuredBuffer<float4> items; ZhqCubeTexture<float4> "
    "faces; };\n"
    "samplerset SMP_Surface { ZhqSampler wrap; };\n";
// Counts the line ends in kDefinitions, one for each of the five definitions. It has to change
// with that text, or every expected error line will be off.
constexpr uint32_t kDefinitionLines = 5;

// One MetalSL block after the definitions, its directives on the block's second line.
struct Extracted
{
    explicit Extracted(const std::string& directives, VYK::Target target = VYK::TARGET_DX12)
        : run({{"a.vyk", std::string(kDefinitions) + "MetalSL Block {\n" + directives + "\n}\n"}}, 0, target)
    {
    }

    // Gives null both when no block was kept and when the first one is not a Metal block. The
    // pointer belongs to run and is valid only as long as this object lives.
    const VYK::MetalCodeBlock* Block()
    {
        const VYK::ShaderFile& file = *run.Model().files[0];
        return file.codeBlocks.Empty() ? nullptr : dynamic_cast<const VYK::MetalCodeBlock*>(file.codeBlocks[0]);
    }

    // Members are built in the order of their declaration, so the working folder must stay above
    // run, which extracts a.vyk in it.
    TemporaryWorkingFolder folder;
    ExtractionRun run;
};

// Gives, for example, "a.vyk(7): ERROR: ..." and so fits only directives on the first line of the
// text passed to Extracted.
std::string ErrorAtDirective(const std::string& text)
{
    return "a.vyk(" + std::to_string(kDefinitionLines + 2) + "): ERROR: " + text + "\n";
}

TEST(MetalDirectives, BadDirectivesFailTheFileWithTheirAdvice)
{
    // Each row breaks one rule. $numthreads takes one to three numbers, zero is refused by
    // $groupshared although it is a multiple of 4, and in the last row POSITION is accepted while
    // position is not, so element names depend on case.
    struct Row
    {
        const char* directive;
        const char* message;
    } rows[] = {
        {"$numthreads(1, 2, 3, 4)", "$numthreads must be 1D, 2D, or 3D list of integers."},
        {"$numthreads()", "$numthreads must be 1D, 2D, or 3D list of integers."},
        {"$groupshared(6)", "Groupshared allocation sizes must be multiples of 4"},
        {"$groupshared(0)", "Groupshared allocation sizes must be multiples of 4"},
        {"$uavtexture(items)", "Token: 'items' is a buffer resource.  Use $uavbuffer instead."},
        {"$uavbuffer(target)", "Token: 'target' is a texture resource.  Use $uavtexture instead."},
        {"$uavbuffer(missing)", "Token: 'missing' does not name a uav slot."},
        {"$tbuffer(albedo)", "Token: 'albedo' is a texture resource.  Use $texture instead."},
        {"$texture(table)", "Token: 'table' is a buffer resource.  Use $tbuffer instead."},
        {"$texture(missing)", "Token: 'missing' does not name a texture slot."},
        {"$tbuffer(missing)", "Token: 'missing' does not name a tbuffer slot."},
        {"$sampler(missing)", "Token: 'missing' does not name a named sampler or a sampler slot."},
        {"$cset(CS_Missing)", "Token: 'CS_Missing' does not name a constant set."},
        {"$attrib(TEXCOORD9)", "Token: 'TEXCOORD9' is not one of the allowed vertex element names."},
        {"$vertex(POSITION, position)", "Token: 'position' is not one of the allowed vertex element names."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.directive);
        Extracted extracted(row.directive);
        EXPECT_TRUE(extracted.run.failed) << extracted.run.out;
        // The whole error text is compared, so a second message for the same directive would fail
        // the row too.
        EXPECT_EQ(extracted.run.err, ErrorAtDirective(row.message)) << extracted.run.out;
        EXPECT_EQ(extracted.Block(), nullptr); // a failed block is not kept
    }
}

TEST(MetalDirectives, EveryFailureIsReportedAndTheWalkGoesOn)
{
    // Both bad names are on the same line, hence the same line number twice. The valid directive
    // on the next line adds no message and doesn't undo the failure.
    Extracted extracted("$cset(A) kernel $cset(B)\n$cset(CS_View)");
    EXPECT_TRUE(extracted.run.failed);
    EXPECT_EQ(extracted.run.err, ErrorAtDirective("Token: 'A' does not name a constant set.") +
                                     ErrorAtDirective("Token: 'B' does not name a constant set."));
}

TEST(MetalDirectives, NamedDefinitionsAreRecordedOnceInTheOrderFirstNamed)
{
    // Names are repeated and given out of declaration order on purpose. The last line adds a
    // directive that is not known and a $texture without brackets, and neither may cause an error.
    Extracted extracted("kernel void work() {\n"
                        " $numthreads(8, 8) $groupshared(1024) $groupshared(16)\n"
                        " $uavbuffer(items) $uavtexture(target) $uavbuffer(items)\n"
                        " $texture(sky) $texture(albedo) $tbuffer(table) $texture(sky)\n"
                        " $sampler(wrap) $sampler(SS_Point) $sampler(wrap)\n"
                        " $cset(CS_View) $cset(CS_View)\n"
                        " $vertex(POSITION, TEXCOORD0) $attrib(NORMAL)\n"
                        " $uavtexture(faces) $unknown(x) $texture albedo\n"
                        "}");
    ASSERT_FALSE(extracted.run.failed) << extracted.run.err;
    EXPECT_EQ(extracted.run.err, "");
    const VYK::MetalCodeBlock* block = extracted.Block();
    ASSERT_NE(block, nullptr);
    // Two numbers were given, and the third dimension is filled with 1.
    EXPECT_EQ(block->threadGroupSize[0], 8u);
    EXPECT_EQ(block->threadGroupSize[1], 8u);
    EXPECT_EQ(block->threadGroupSize[2], 1u);
    // Sizes are a list of allocations, so the second $groupshared is added and does not replace
    // the first.
    ASSERT_EQ(block->groupSharedSizes.Count(), 2u);
    EXPECT_EQ(block->groupSharedSizes[0], 1024u);
    EXPECT_EQ(block->groupSharedSizes[1], 16u);

    ASSERT_EQ(block->uavBuffers.Count(), 1u);
    EXPECT_STREQ(block->uavBuffers[0]->name, "items");
    // A cube UAV is neither kind the directives write, so it is accepted but not recorded.
    ASSERT_EQ(block->uavTextures.Count(), 1u);
    EXPECT_STREQ(block->uavTextures[0]->name, "target");
    // items and target come from the same set, which is listed once.
    ASSERT_EQ(block->usedUavSets.Count(), 1u);
    EXPECT_STREQ(block->usedUavSets[0]->name, "UV_Work");

    ASSERT_EQ(block->textures.Count(), 2u);
    // sky comes first because the block names it first, although albedo is declared before it.
    EXPECT_STREQ(block->textures[0]->name, "sky");
    EXPECT_STREQ(block->textures[1]->name, "albedo");
    ASSERT_EQ(block->textureBuffers.Count(), 1u);
    EXPECT_STREQ(block->textureBuffers[0]->name, "table");
    // The two textures and the buffer are all members of TS_Surface, so three recorded variables
    // give one used set.
    EXPECT_EQ(block->usedTextureSets.Count(), 1u);

    // $sampler accepts a slot of a sampler set as well as a named sampler state. wrap is a slot
    // and brings its set with it, while SS_Point goes to the list of states and adds no set.
    ASSERT_EQ(block->samplers.Count(), 1u);
    EXPECT_STREQ(block->samplers[0]->name, "wrap");
    ASSERT_EQ(block->usedSamplerSets.Count(), 1u);
    ASSERT_EQ(block->samplerStates.Count(), 1u);
    EXPECT_STREQ(block->samplerStates[0]->name, "SS_Point");
    ASSERT_EQ(block->usedConstantSets.Count(), 1u);
    EXPECT_STREQ(block->usedConstantSets[0]->name, "CS_View");

    // POSITION is element 0, TEXCOORD0 element 2; $attrib checks but records nothing.
    EXPECT_EQ(block->GetVertexMask(), 0x5u);
}

TEST(MetalDirectives, ABlockWithoutNumThreadsHasNoThreadGroupSize)
{
    Extracted extracted("kernel void work() { }");
    ASSERT_FALSE(extracted.run.failed) << extracted.run.err;
    const VYK::MetalCodeBlock* block = extracted.Block();
    ASSERT_NE(block, nullptr);
    // All three are zero here, whereas a block with the directive has its missing dimensions set
    // to 1, so the two cases can be told apart.
    for (uint32_t count : block->threadGroupSize)
        EXPECT_EQ(count, 0u);
    EXPECT_EQ(block->GetVertexMask(), 0u);
}

// The directive text closes Block itself, adds a package, and opens an Unused block, so the
// closing brace that Extracted appends still has a partner.
TEST(MetalDirectives, ABlockNamingASamplerGivesItsShadersTheSamplerFlag)
{
    // Directives are read on every target, and the bound Metal block passes its samplers and
    // vertex elements on to its stage shader.
    Extracted extracted("$sampler(wrap) $vertex(NORMAL)\n}\n"
                        "shaderpackage P {\n Draw : vertexshader = Block; pixelshader = Block;\n}\nMetalSL Unused {",
                        VYK::TARGET_METAL);
    ASSERT_FALSE(extracted.run.failed) << extracted.run.err;
    const VYK::ShaderFile& file = *extracted.run.Model().files[0];
    // Both stages share the one stage shader of the block, made for the vertex stage first.
    ASSERT_EQ(file.stageShaders.Count(), 1u);
    const VYK::StageShader& shader = *file.stageShaders[0];
    EXPECT_EQ(shader.stage, 0);
    EXPECT_EQ(shader.samplerFlag, 1u);
    // NORMAL is element 1, so its bit is 1 << 1 = 2.
    EXPECT_EQ(shader.vertexInputMask, 0x2u);
}

TEST(MetalDirectives, ADirectX12CompileChecksMetalBlocksButNeverPrintsThem)
{
    // The package binds the HLSL blocks, and the Metal blocks in the rows below reuse the name
    // Shade. Nothing in the package refers to Metal as such.
    const std::string shaders = "vertexformat VF_P { float4 p : POSITION; }\n"
                                "hlsl Shade { float4 main() : SV_Target { return 1; } }\n"
                                "hlsl Place { float4 main(float4 p : POSITION) : SV_Position { return p; } }\n"
                                "shaderpackage P {\n Draw : vertexshader = Place; pixelshader = Shade;\n"
                                " vertexformats = { VF_P };\n}\n";
    // The rows differ in whether the constant set exists. The first also shows that $numthreads
    // takes a single number.
    struct Row
    {
        const char* block;
        bool fails;
    } rows[] = {
        {"MetalSL Shade { $cset(CS_View) $numthreads(4) fragment float4 f() { return 0; } }\n", false},
        {"MetalSL Shade { $cset(CS_Missing) }\n", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.block);
        // Each row gets a new folder, since both write a.vyk and use the same output name.
        TemporaryWorkingFolder folder;
        std::ofstream("a.vyk", std::ios::binary) << kDefinitions << shaders << row.block;
        // The parameters only point at this array and at the buffer below, so both must outlive
        // the call.
        const char* files[] = {"a.vyk"};
        Platform::MemoryBuffer metal;
        VYK::CompileParameters params;
        params.Flags = VYK::FLAG_NO_CPP;
        params.sz_bs_name = "Out";
        // The root is relative, so it refers to the temporary folder.
        params.sz_binary_root = ".";
        params.asz_shader_list = files;
        params.n_shader_files = 1;
        params.target = VYK::TARGET_DX12;
        params.pMetalOutput = &metal;
        OutputCapture capture;
        const bool failed = VYK::RunShaderCompiler(params);
        // The capture is ended before its text is read and before the checks report anything.
        capture.Stop();
        EXPECT_EQ(failed, row.fails) << capture.Stderr();
        EXPECT_EQ(capture.Stderr().find("does not name a constant set") != std::string::npos, row.fails)
            << capture.Stderr();
        // The buffer stays empty even in the row that compiles, so a DX12 compile reads the Metal
        // block for its checks only.
        EXPECT_EQ(metal.Size(), 0u);
    }
}

} // namespace MetalDirectiveTests
