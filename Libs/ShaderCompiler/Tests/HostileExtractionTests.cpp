// Damaged sources never crash or leak extraction: valid files of every kind extracted so
// far, mutated with a fixed seed (tokens dropped, swapped, numbers made huge, names made
// very long), must give either success or messages with a failed compile.
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace HostileExtractionTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Tokens separated by blanks, so a mutation works on whole tokens.
const char* const kValidSource =
    "samplerstate SS_Lin { magfilter = ZHQT_LINEAR ; minfilter = ZHQT_LINEAR ; mipfilter = ZHQT_POINT ;"
    " addressu = ZHQT_WRAP ; addressv = ZHQT_WRAP ; addressw = ZHQT_CLAMP ; maxanisotropy = 4 ;"
    " maxLOD = 100.0 ; minLOD = 0 ; mipbias = 0.5 ; }\n"
    "stencilopstate SOP_K { failop = ZHQ_STENCIL_KEEP ; depthfailop = ZHQ_STENCIL_KEEP ;"
    " passop = ZHQ_STENCIL_REPLACE ; func = ALWAYS ; }\n"
    "zstate ZS_D { zenable = true ; zwrite = true ; comparefunc = LESS ; cullmode = CW ;"
    " stencilenable = true ; stencilcw = SOP_K ; stencilccw = SOP_K ; stencilreadmask = 255 ; }\n"
    "alphastate AS_B { blendenable = true ; srcblend = ONE ; dstblend = ZERO ; srcalpha = ONE ;"
    " dstalpha = ZERO ; blendfunc = ADD ; blendfuncalpha = ADD ; colorwrite = RGBA ;"
    " blendcolor = { 1 , 0.5 , 0 , 1 } ; }\n"
    "pipeline PL_P { alphastate = AS_B ; zstate = ZS_D ; labels = { Main , Extra } ;"
    " colorformats = { { RGBA8 , R16F } , { BGRA8 , R32F } } ; zformats = { D24S8 , D32 } ; }\n"
    "struct Vary { centroid float3 normal : NORMAL ; float4 w [ 2 ] ; } ;\n"
    "option dx9compat ;\n";

// The set kinds, with annotations, arrays and an identical repeat.
const char* const kValidSets =
    "global constantset CS_V { row_major float4x4 vp : VP ; float3 eye ; float t ; float4 k [ 4 ] ; } ;\n"
    "global constantset cs_v { row_major float4x4 vp : VP ; float3 eye ; float t ; float4 k [ 4 ] ; } ;\n"
    "samplerset SMP { ZhqSampler s < string note = \"x\" ; int n = 3 ; > ; ZhqComparisonSampler c ; } ;\n"
    "textureset TS { ZhqTexture a < bool srgb = \"Yes\" ; float w = 0.5 ; > ; ZhqTextureArray b ; } ;\n"
    "uavset UV { ZhqTexture < float4 > o ; ZhqStructuredBuffer < Item > items ; } ;\n"
    "hlsl Common < string role = \"lib\" ; > { float4 f ( ) { return 1 ; } }\n"
    "hlsl Main { $include \"Common\" ; float4 main ( ) : SV_Target { return f ( ) ; } }\n"
    "glsl Main { void main ( ) { } }\n";

// Packages over vertex formats and code blocks, with explicit references and shared stages.
const char* const kValidPackages = "global constantset CS_P { float4 c ; } ;\n"
                                   "vertexformat VF_M { float3 p : POSITION ; half2 uv : TEXCOORD0 ; }\n"
                                   "hlsl VS { float4 main ( ) : SV_Position { return 0 ; } }\n"
                                   "hlsl PS { $include \"Lib\" ; }\nhlsl Lib { }\nhlsl CS { }\n"
                                   "shaderpackage P { explicitref constantset = CS_P ; labels = { Main } ;"
                                   " A ( SM40 ) : vertexshader = VS ; pixelshader = PS ; topologies = { "
                                   "tri_list } ; vertexformats = { VF_M } ;"
                                   " B ( SM50 ) : vertexshader = VS ; }\n"
                                   "computepackage C { K ( SM50 ) : computeshader = CS ; }\n";

// Each source is mutated on its own, so damage to one kind of definition is not hidden behind
// errors from another.
const char* const kValidSources[] = {kValidSource, kValidSets, kValidPackages};

// Splits at any whitespace, line ends included, so a mutated source comes out as one long line.
// Punctuation is a token of its own only where the sources put blanks around it. Empty text gives
// an empty list.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream stream(text);
    for (std::string token; stream >> token;)
        tokens.push_back(token);
    return tokens;
}

// The list is taken by value, so every call starts from the valid tokens. The generator is taken
// by reference, so its sequence goes on from call to call and each call makes different edits.
std::string Mutate(std::vector<std::string> tokens, std::mt19937& random)
{
    // One to three edits, since the remainder is 0, 1 or 2.
    const int edits = 1 + static_cast<int>(random() % 3);
    // The list is tested for emptiness before each edit, because dropping the last token would
    // leave a size of zero to divide by.
    for (int e = 0; e < edits && !tokens.empty(); ++e)
    {
        const size_t at = random() % tokens.size();
        switch (random() % 4)
        {
        case 0:
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 1:
            // Both positions may be the same, which leaves the source valid. This is one reason
            // why a successful run is accepted below.
            std::swap(tokens[at], tokens[random() % tokens.size()]);
            break;
        case 2:
            // Too large for 32 bits, so it tries the number parsing wherever a count, size or
            // value is expected, and also stands where a name or a bracket belongs.
            tokens[at] = "1099511627776"; // 2^40
            break;
        default:
            // Either prefix has 3 characters, so the name is 3 + 252 = 255 characters long, or 256
            // bytes with a terminating zero.
            tokens[at] = (random() % 2 ? "SS_" : "AS_") + std::string(252, 'n');
            break;
        }
    }
    std::string text;
    for (const std::string& token : tokens)
        text += token + " ";
    return text + "\n";
}

// Shows that the three sources are valid before they are damaged. Without this, the mutation test
// could pass on sources that extraction had always refused.
TEST(HostileExtraction, ValidFixturesExtractCleanly)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", kValidSource}, {"b.vyk", kValidSets}, {"c.vyk", kValidPackages}});
    EXPECT_FALSE(run.failed) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.Model().pipelines.Count(), 1u);
    EXPECT_EQ(run.Model().pipelines[0]->colorConfigs.Count(), 2u);
    // CS_V and CS_P make two: the repeated cs_v, which differs only in the case of its name, must
    // not add a third.
    EXPECT_EQ(run.Model().constantSets.Count(), 2u);
    EXPECT_EQ(run.Model().uavSets.Count(), 1u);
    EXPECT_EQ(run.Model().shaderPackages.Count(), 1u);
    // VS, PS and CS: methods A and B both name VS and share one stage shader.
    EXPECT_EQ(run.Model().files[2]->stageShaders.Count(), 3u);
}

TEST(HostileExtraction, MutatedSourcesReportOrSucceedWithoutCrashing)
{
    // The standard fixes the output of mt19937 for a given seed, and the edits use plain
    // remainders instead of library distributions, so the same mutations come up on every
    // platform. Adding a token or a source changes the mutations that follow it.
    std::mt19937 random(20261219);
    TemporaryWorkingFolder folder;
    // Three sources with 100 mutations each make 300 extractions, all drawn from the one
    // generator.
    for (const char* valid : kValidSources)
    {
        const std::vector<std::string> tokens = Tokens(valid);
        for (int i = 0; i < 100; ++i)
        {
            const std::string source = Mutate(tokens, random);
            // Prints the mutated source with any failed check, so the case can be repeated without
            // replaying the sequence.
            SCOPED_TRACE(source);
            ExtractionRun run({{"a.vyk", source}});
            // A failure always says why; a success holds only complete records.
            if (run.failed)
            {
                // Either stream will do, since the test asks only that a failure is not silent.
                EXPECT_FALSE(run.out.empty() && run.err.empty());
            }
            // These checks run after failed extractions too, so a record left behind by one must
            // be just as consistent. A pipeline pairs each colour row with a depth format: the
            // valid source has two of each, and losing only one of them must not leave lists of 2
            // and 1.
            for (uint32_t p = 0; p < run.Model().pipelines.Count(); ++p)
                EXPECT_EQ(run.Model().pipelines[p]->colorConfigs.Count(),
                          run.Model().pipelines[p]->depthFormats.Count());
            for (const VYK::ShaderPackage* package : run.Model().shaderPackages)
                for (const VYK::ShaderMethod* method : package->methods)
                    EXPECT_NE(method->stages[0], nullptr);
            // Each variable belongs to exactly one of the two lists. In the valid UV set, o is a
            // texture and items a buffer, so 1 + 1 equals the count of 2.
            for (const VYK::UAVSet* uavs : run.Model().uavSets)
                EXPECT_EQ(uavs->bufferVariables.Count() + uavs->textureVariables.Count(), uavs->variableCount);
        }
    }
}

} // namespace HostileExtractionTests
