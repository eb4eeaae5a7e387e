// GLSL blocks: their attribute, varying and uniform declarations are read and checked against
// the vertex elements and the file's sets, merged along includes, and the vertex and pixel
// blocks of one method are held against each other.
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include "ShaderCompiler/Glsl/GlslSource.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace GlslDeclarationTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::FindByName;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Lines 1 and 2 of every fixture; blocks start on line 3.
const char* const kSets = "global constantset CS { float4 Color; float4x4 World; float4 Fade[2]; int Count; };\n"
                          "textureset TS { ZhqTexture Diffuse; ZhqCubeTexture Sky; Zhq3DTexture Volume; };\n";

// Looks in the first file only, which is enough because the tests here write just a.vyk. The
// language is tested before the cast, since a static_cast to the GLSL type is not checked at run
// time. Null means no GLSL block has that name.
const VYK::GlslCodeBlock* GlslBlock(VYK::DefinitionSet& model, const char* name)
{
    for (VYK::CodeBlock* block : model.files[0]->codeBlocks)
        if (block->language == VYK::CODE_BLOCK_GLSL && std::string(block->name) == name)
            return static_cast<const VYK::GlslCodeBlock*>(block);
    return nullptr;
}

// "name:type:declaring block" of each entry of one list.
std::string Entries(const VYK::GlslCodeBlock& block, VYK::GlslDeclarationList list)
{
    // Nothing is sorted here, so comparing the text also checks the order of the list. The
    // declaring block shows whether an entry is the block's own or came through an include.
    std::string text;
    for (const VYK::GlslDeclaration& entry : block.declarations[list])
        text +=
            std::string(text.empty() ? "" : " ") + entry.name + ":" + entry.typeName + ":" + entry.declaringBlock->name;
    return text;
}

struct Row
{
    const char* what;
    std::string blocks; // from line 3
    std::string error;  // the one error expected, empty when the file must pass
};

// Every row gets its own folder and run, with the two lines of sets put in front. A row must fail
// the run exactly when its error is not empty, and err must match as a whole, so a second,
// unexpected message breaks the row too.
void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", kSets + row.blocks}}, 0, VYK::TARGET_GLES2);
        EXPECT_EQ(run.failed, !row.error.empty()) << run.out;
        EXPECT_EQ(run.err, row.error);
    }
}

TEST(GlslDeclarations, DeclarationsThatAreRefusedAtParsing)
{
    const std::string precisionMessage =
        "a.vyk(3): ERROR: The GLSL 'precision' statement is forbidden in Ombrel code.\n"
        "    Our defaults are mediump in fragment and highp elsewhere.\n"
        "    If you want something different, be explicit....\n";
    RunRows({
        {"uniforms, attributes and varyings that match",
         "glsl VS { attribute vec4 POSITION; attribute highp vec2 TEXCOORD0; varying vec2 uv;\n"
         " uniform mediump vec4 Color; uniform mat4 World; uniform vec4 Fade[2]; uniform int Count;\n"
         " uniform sampler2D Diffuse; uniform samplerCube Sky; uniform sampler3D Volume; void main() { } }\n",
         ""},
        {"vec3 against a four-column variable", "glsl VS { uniform vec3 Color; }\n",
         "a.vyk(3): ERROR: GLSL type for variable: 'Color' (vec3) does not match VYK type for CS::Color\n"},
        {"an int uniform against a float variable", "glsl VS { uniform int Color; }\n",
         "a.vyk(3): ERROR: GLSL type for variable: 'Color' (int) does not match VYK type for CS::Color\n"},
        {"a sampler array of a texture that exists", "glsl VS { uniform sampler2D Diffuse[2]; }\n",
         "a.vyk(3): ERROR: sampler variable: Diffuse is declared as array.  This is not supported.\n"},
        {"a cube sampler on a 2D texture", "glsl VS { uniform samplerCube Diffuse; }\n",
         "a.vyk(3): ERROR: GLSL type for sampler: 'Diffuse' (samplerCube) does not match VYK type for "
         "TS::Diffuse\n"},
        {"a one-dimensional sampler matches no texture", "glsl VS { uniform sampler1D Diffuse; }\n",
         "a.vyk(3): ERROR: GLSL type for sampler: 'Diffuse' (sampler1D) does not match VYK type for "
         "TS::Diffuse\n"},
        {"a sampler no texture set holds", "glsl VS { uniform sampler2D Normal; }\n",
         "a.vyk(3): ERROR: Uniform sampler: 'Normal' does not exist in any texture set.\n"},
        {"a constant no constant set holds", "glsl VS { uniform vec4 Tint; }\n",
         "a.vyk(3): ERROR: Uniform constant: 'Tint' does not exist in any constant set.\n"},
        {"an array of the wrong size", "glsl VS { uniform vec4 Fade[3]; }\n",
         "a.vyk(3): ERROR: Code block: 'VS'.  Array size for uniform constant: 'Fade' does not match VYK "
         "variable CS::Fade\n"},
        {"an array variable declared as one value", "glsl VS { uniform vec4 Fade; }\n",
         "a.vyk(3): ERROR: Code block: 'VS'.  Array size for uniform constant: 'Fade' does not match VYK "
         "variable CS::Fade\n"},
        {"an int varying", "glsl VS { varying int count; }\n",
         "a.vyk(3): ERROR: GLSL type: 'int' not allowed for varyings\n"},
        {"a non-square matrix varying", "glsl VS { varying mat2x3 m; }\n",
         "a.vyk(3): ERROR: GLSL type: 'mat2x3' not allowed for varyings\n"},
        {"an element name in the wrong case", "glsl VS { attribute vec4 Position; }\n",
         "a.vyk(3): ERROR: Token: 'Position' is not one of the allowed vertex element names.\n"},
        {"a matrix attribute", "glsl VS { attribute mat4 POSITION; }\n",
         "a.vyk(3): ERROR: Attribute definition with unsupported GLSL type: 'mat4'\n"},
        {"a bool uniform of no kind", "glsl VS { uniform image2D Color; }\n",
         "a.vyk(3): ERROR: Token: 'image2D' is not a GLSL type name.\n"},
        {"two names in one declaration", "glsl VS { uniform vec4 Color, Tint; }\n",
         "a.vyk(3): ERROR: Syntax error in GLSL variable declaration\n"},
        {"a keyword at the end of the block", "glsl VS { void main() { } uniform }\n",
         "a.vyk(3): ERROR: Incomplete GLSL variable declaration\n"},
        {"a precision statement", "glsl PS { precision highp float; void main() { } }\n", precisionMessage},
        {"one name in two lists", "glsl VS { varying vec4 Color;\n uniform vec4 Color; }\n",
         "a.vyk(3): ERROR: Name 'Color' is used twice in block: 'VS'\n"},
    });
}

TEST(GlslDeclarations, EveryBadDeclarationOfABlockIsReported)
{
    RunRows(
        {{"three faults on three lines", "glsl VS { uniform vec3 Color;\n varying int n;\n attribute vec4 normal; }\n",
          "a.vyk(3): ERROR: GLSL type for variable: 'Color' (vec3) does not match VYK type for CS::Color\n"
          "a.vyk(4): ERROR: GLSL type: 'int' not allowed for varyings\n"
          "a.vyk(5): ERROR: Token: 'normal' is not one of the allowed vertex element names.\n"}});
}

TEST(GlslDeclarations, UniformsAreBoundToTheirSetsAndAttributesToTheirElements)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", std::string(kSets) + "glsl VS { attribute vec4 POSITION; attribute vec2 TEXCOORD0;\n"
                                                      " uniform mediump vec4 Color; uniform sampler2D Diffuse; }\n"}},
                      0, VYK::TARGET_GLES2);
    ASSERT_FALSE(run.failed) << run.err;
    const VYK::GlslCodeBlock* block = GlslBlock(run.Model(), "VS");
    ASSERT_NE(block, nullptr);
    // Each element sets the bit of its index: 1 << 0 plus 1 << 2 is 5.
    EXPECT_EQ(block->GetAttributeMask(), 0x5u); // POSITION is element 0, TEXCOORD0 element 2
    const VYK::GlslDeclaration& color = block->declarations[VYK::GLSL_UNIFORM_CONSTANTS][0];
    EXPECT_EQ(color.precision, VYK::GLSL_MEDIUMP);
    ASSERT_NE(color.constantSet, nullptr);
    EXPECT_STREQ(color.constantSet->name, "CS");
    EXPECT_STREQ(color.variable->name, "Color");
    // A uniform is bound to a constant set or to a texture set, and the other pointer stays null.
    EXPECT_EQ(color.textureSet, nullptr);
    const VYK::GlslDeclaration& diffuse = block->declarations[VYK::GLSL_UNIFORM_SAMPLERS][0];
    ASSERT_NE(diffuse.textureSet, nullptr);
    EXPECT_STREQ(diffuse.textureSet->name, "TS");
    EXPECT_EQ(diffuse.constantSet, nullptr);
    // The sampler was written without a precision, and the entry records that instead of a
    // default.
    EXPECT_EQ(diffuse.precision, VYK::GLSL_NO_PRECISION);
    EXPECT_EQ(diffuse.line, 4u);
}

TEST(GlslDeclarations, IncludedDeclarationsMergeInNameThenExpansionOrder)
{
    TemporaryWorkingFolder folder;
    // The includes form a diamond: Main takes Light and Fog, and both take Shared. The
    // declarations are spread so that the merged lists hold entries from Main itself, from an
    // include, or from both.
    ExtractionRun run({{"a.vyk", std::string(kSets) +
                                     "glsl Shared { varying vec4 tint; }\n"
                                     "glsl Light { $include \"Shared\"; uniform vec4 Color; varying vec2 uv; }\n"
                                     "glsl Fog { $include \"Shared\"; uniform samplerCube Sky; varying float fog; }\n"
                                     "glsl Main { varying vec3 base; $include \"Light\"; $include \"Fog\";\n"
                                     " attribute vec4 POSITION; uniform sampler2D Diffuse; }\n"}},
                      0, VYK::TARGET_GLES2);
    ASSERT_FALSE(run.failed) << run.err;
    const VYK::GlslCodeBlock* main = GlslBlock(run.Model(), "Main");
    ASSERT_NE(main, nullptr);
    // Shared is reached through both Light and Fog and counts once.
    EXPECT_EQ(Entries(*main, VYK::GLSL_VARYINGS), "base:vec3:Main fog:float:Fog tint:vec4:Shared uv:vec2:Light");
    EXPECT_EQ(Entries(*main, VYK::GLSL_UNIFORM_CONSTANTS), "Color:vec4:Light");
    // Names decide the order, so Diffuse precedes Sky and, among the varyings, Fog's fog comes
    // before Light's uv although Light is included first.
    EXPECT_EQ(Entries(*main, VYK::GLSL_UNIFORM_SAMPLERS), "Diffuse:sampler2D:Main Sky:samplerCube:Fog");
    EXPECT_EQ(Entries(*main, VYK::GLSL_ATTRIBUTES), "POSITION:vec4:Main");
    // Light has its own merged list, which holds nothing that only Main or Fog declares.
    EXPECT_EQ(Entries(*GlslBlock(run.Model(), "Light"), VYK::GLSL_VARYINGS), "tint:vec4:Shared uv:vec2:Light");
}

TEST(GlslDeclarations, ANameDeclaredByTwoIncludedBlocksIsARedefinition)
{
    // Main's expansion reaches Second before First, so Second's entry is the earlier one.
    RunRows({{"one uniform in two included blocks",
              "glsl First { uniform vec4 Color; }\n"
              "glsl Second { uniform vec4 Color; }\n"
              "glsl Main { $include \"Second\"; $include \"First\"; }\n",
              "a.vyk(4): ERROR: Name: 'Color' defined in block 'Second' redefined in block 'Main'\n"},
             {"the including block declares it too",
              "glsl Other { varying vec2 uv; }\n"
              "glsl Main { $include \"Other\"; varying vec2 uv; }\n",
              "a.vyk(4): ERROR: Name: 'uv' defined in block 'Other' redefined in block 'Main'\n"}});
}

struct MethodRow
{
    const char* what;
    std::string vertex;
    std::string pixel;
    std::string error;
};

// A method joins V and F, and varyings are held to agree in one direction: the pixel block may not
// declare one the vertex block lacks, while an extra vertex varying passes. A uniform in both
// blocks needs equal precision.
TEST(GlslDeclarations, TheVertexAndPixelBlocksOfAMethodMustAgree)
{
    const std::vector<MethodRow> rows = {
        {"matching varyings, explicit equal precisions", "varying vec2 uv; uniform mediump vec4 Color;",
         "varying vec2 uv; uniform mediump vec4 Color;", ""},
        {"a vertex varying the pixel block does not read", "varying vec2 uv; varying vec4 extra;", "varying vec2 uv;",
         ""},
        {"a pixel varying the vertex block lacks", "varying vec4 tint;", "varying vec2 uv; varying vec4 tint;",
         "a.vyk(4): ERROR: Varying variable: 'uv' used in PS is not exported in VS.  Shader package: 'P' "
         "Method: 'M'\n"},
        {"a varying of two types", "varying vec3 uv;", "\n varying vec2 uv;",
         "a.vyk(5): ERROR: Varying variable: 'uv' has mismatched type between VS(vec3) and PS(vec2).  Shader "
         "package: 'P'  Method: M'\n"},
        {"no precision in either block", "uniform vec4 Color;", "uniform vec4 Color;",
         "a.vyk(3): ERROR: Uniform variable: 'Color' has different precision in VS(highp) and PS(mediump). "
         "Shader package: 'P' Method: 'M'\n"},
        {"the defaults written out", "uniform vec4 Color;", "uniform highp vec4 Color;", ""},
    };
    for (const MethodRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", std::string(kSets) + "glsl V { " + row.vertex + " }\nglsl F { " + row.pixel +
                                         " }\nshaderpackage P { M : vertexshader = V; pixelshader = F; }\n"}},
                          0, VYK::TARGET_GLES2);
        EXPECT_EQ(run.failed, !row.error.empty());
        EXPECT_EQ(run.err, row.error);
    }
}

// The method names no sets itself; they are collected from the uniforms of its two blocks, Inst
// through Offset in V and TS through Diffuse in F.
TEST(GlslDeclarations, AMethodTakesTheSetsOfItsUniformsAndTheVertexMaskOfItsAttributes)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "instanced constantset Inst { float4 Offset; };\n"
                                 "textureset TS { ZhqTexture Diffuse; };\n"
                                 "glsl V { attribute vec4 POSITION; attribute vec4 COLOR0; uniform vec4 Offset; }\n"
                                 "glsl F { uniform sampler2D Diffuse; }\n"
                                 "shaderpackage P { M : vertexshader = V; pixelshader = F; }\n"}},
                      0, VYK::TARGET_OPENGL);
    ASSERT_FALSE(run.failed) << run.err;
    VYK::ShaderPackage* package = FindByName(run.Model().shaderPackages, "P");
    ASSERT_NE(package, nullptr);
    const VYK::ShaderMethod& method = *package->methods[0];
    ASSERT_EQ(method.usedSets.constantSets.Count(), 1u);
    const VYK::ConstantSet& instanced = *method.usedSets.constantSets[0];
    EXPECT_STREQ(instanced.name, "Inst");
    // GL has no instance streams: the set is fed as a dynamic one.
    EXPECT_EQ(instanced.kindBits & (VYK::kConstantSetInstanced | VYK::kConstantSetDynamic), VYK::kConstantSetDynamic);
    ASSERT_EQ(method.usedSets.textureSets.Count(), 1u);
    EXPECT_STREQ(method.usedSets.textureSets[0]->name, "TS");
    // 1 << 0 plus 1 << 6 is 0x41. Stage 0 is the vertex stage here, so it carries the attributes
    // of V.
    EXPECT_EQ(method.stages[0]->vertexInputMask, 0x41u); // POSITION 0, COLOR0 6
}

// A block that passes, with tokens separated by blanks so mutations work on whole tokens.
const char* const kHostileBlocks =
    "glsl Lib { varying vec2 uv ; uniform sampler2D Diffuse ; }\n"
    "glsl V { $include \"Lib\" ; attribute vec4 POSITION ; uniform highp mat4 World ;"
    " uniform vec4 Fade [ 2 ] ; void main ( ) { uv = POSITION . xy ; gl_Position = World * POSITION ; } }\n"
    "glsl F { $include \"Lib\" ; uniform mediump vec4 Color ;"
    " void main ( ) { gl_FragColor = texture2D ( Diffuse , uv ) * Color ; } }\n"
    "shaderpackage P { M : vertexshader = V ; pixelshader = F ; }\n";

// Makes one to four random edits and joins the tokens again. The tokens are taken by value, so
// each call starts from the valid text, while the generator is taken by reference, so its state
// moves on and the calls differ.
std::string MutateBlocks(std::vector<std::string> tokens, std::mt19937& random)
{
    // Words that matter to the reader of declarations, put where they do not fit: keywords that
    // start a declaration, brackets without partners, a negative number and 1099511627776, which
    // is 2 to the 40th and does not fit in 32 bits.
    static const char* const kInserts[] = {"uniform", "varying",  "attribute", "precision",
                                           "[",       "]",        ";",         "1099511627776",
                                           "-3",      "$include", "\"V\"",     "sampler2DShadow"};
    const int edits = 1 + static_cast<int>(random() % 4);
    // Erasing can empty the list, and the modulo below would then divide by zero, so the loop ends
    // early.
    for (int e = 0; e < edits && !tokens.empty(); ++e)
    {
        const size_t at = random() % tokens.size();
        switch (random() % 4)
        {
        case 0:
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 1:
            std::swap(tokens[at], tokens[random() % tokens.size()]);
            break;
        case 2:
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), kInserts[random() % std::size(kInserts)]);
            break;
        default:
            tokens[at] = "u" + std::string(300, 'n');
            break;
        }
    }
    std::string text;
    for (const std::string& token : tokens)
        text += token + " ";
    return text + "\n";
}

TEST(GlslDeclarations, MutatedBlocksGiveMessagesOrTextsWithoutCrashing)
{
    std::vector<std::string> tokens;
    std::istringstream stream(kHostileBlocks);
    for (std::string token; stream >> token;)
        tokens.push_back(token);
    {
        // The unchanged text has to pass first, or the mutations would only vary a text that is
        // already refused. The inner scope ends this folder before the loop's folder is made.
        TemporaryWorkingFolder folder;
        ExtractionRun valid({{"a.vyk", kSets + std::string(kHostileBlocks)}}, 0, VYK::TARGET_GLES2);
        ASSERT_FALSE(valid.failed) << valid.err;
    }
    // A fixed seed gives the same 200 texts on every run, so a failure can be repeated.
    std::mt19937 random(20261231);
    TemporaryWorkingFolder folder;
    for (int i = 0; i < 200; ++i)
    {
        const std::string blocks = MutateBlocks(tokens, random);
        SCOPED_TRACE(blocks);
        // Targets alternate while i % 3 below goes through 0, 1 and 2, so six rounds in a row
        // cover each pairing once; round 3, for example, is GL with 0.
        const VYK::Target target = i % 2 ? VYK::TARGET_OPENGL : VYK::TARGET_GLES2;
        ExtractionRun run({{"a.vyk", kSets + blocks}}, 0, target);
        if (run.failed)
        {
            EXPECT_NE(run.err + run.out, "");
            continue;
        }
        for (const VYK::ShaderFile* file : run.Model().files)
            for (const VYK::CodeBlock* block : file->codeBlocks)
            {
                VYK::resizable_array<char> text;
                VYK::resizable_array<VYK::CodeBlockSegment> segments;
                // False is the result for success here, as the text is used right after.
                EXPECT_FALSE(VYK::BuildGlslSource(text, segments, file->codeBlocks, *block, target, i % 3));
                // An assertion, because with a count of 0 the index below would wrap around.
                ASSERT_GT(text.Count(), 0u);
                EXPECT_EQ(text[text.Count() - 1], '\0');
            }
    }
}

} // namespace GlslDeclarationTests
