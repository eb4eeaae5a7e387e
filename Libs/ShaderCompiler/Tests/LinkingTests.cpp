// Linking and numbering: explicit references resolved against the file's own sets, package
// set lists merged from the methods, the slot limits of the package file, the index of every
// definition, and the pass order when a late pass fails.
#include "ShaderCompiler/Extract/Linking.h"
#include "ShaderCompiler/Model/Records.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <string>

namespace LinkingTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

TEST(Linking, ExplicitReferencesUseTheFilesOwnSets)
{
    TemporaryWorkingFolder folder;
    // CS_Other exists in the run but belongs to a.vyk, so the package in b.vyk must not find it.
    // TS_None exists nowhere.
    ExtractionRun run(
        {{"a.vyk", "global constantset CS_Other { float4 x; };\n"},
         {"b.vyk", "global constantset CS_Own { float4 y; };\ninstanced constantset CS_Inst { float4 w; };\n"
                   "textureset TS_Own { ZhqTexture t; };\nsamplerset SM_Own { ZhqSampler s; };\n"
                   "hlsl VS { }\nshaderpackage P {\n explicitref constantset = CS_Other, CS_Own, CS_Inst;\n"
                   " explicitref textureset = TS_Own, TS_None;\n explicitref samplerset = SM_Own, SM_Own;\n"
                   " A : vertexshader = VS;\n B : vertexshader = VS;\n}\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::ShaderFile& file = *run.Model().files[1];
    OutputCapture capture;
    // An explicit reference that can't be resolved is reported and left out, but doesn't fail the
    // link: the call returns false, which means success.
    EXPECT_FALSE(VYK::LinkShaderFile(file, VYK::TARGET_DX12));
    EXPECT_EQ(capture.Stderr(), "Line 0: Explicit constant buffer CS_Other referenced in shader package P not found\n"
                                "Line 0: Explicit texture TS_None referenced in shader package P not found\n");
    const VYK::ShaderPackage& package = *file.shaderPackages[0];
    // The instanced set goes to a list of its own, so of the three names given only CS_Own is left
    // here.
    ASSERT_EQ(package.linkedSets.constantSets.Count(), 1u);
    EXPECT_STREQ(package.linkedSets.constantSets[0]->name, "CS_Own");
    ASSERT_EQ(package.linkedSets.instancedConstantSets.Count(), 1u);
    EXPECT_STREQ(package.linkedSets.instancedConstantSets[0]->name, "CS_Inst");
    EXPECT_EQ(package.linkedSets.textureSets.Count(), 1u);
    EXPECT_EQ(package.linkedSets.samplerSets.Count(), 1u); // named twice, listed once
    // Explicit references of the package reach each of its methods, although neither A nor B names
    // a set itself.
    for (const VYK::ShaderMethod* method : package.methods)
    {
        EXPECT_EQ(method->usedSets.constantSets.Count(), 1u);
        EXPECT_EQ(method->usedSets.textureSets.Count(), 1u);
    }
}

TEST(Linking, PackageSetsTakeTheLastMethodFirst)
{
    // The records are built by hand, without extraction, and the lists hold pointers to these
    // locals, so the order can be checked by address.
    VYK::ConstantSet a, b, c;
    VYK::ShaderMethod first, second;
    first.usedSets.constantSets.Append(&a);
    first.usedSets.constantSets.Append(&b);
    second.usedSets.constantSets.Append(&b);
    second.usedSets.constantSets.Append(&c);
    VYK::resizable_array<VYK::ShaderMethod*> methods;
    methods.Append(&first);
    methods.Append(&second);
    VYK::SetUsage package;
    VYK::MergeMethodSets(package, methods);
    // The second method is merged first and gives b, c. The first then adds only a, because b is
    // already listed, so the result is b, c, a. Merging in forward order would give a, b, c.
    ASSERT_EQ(package.constantSets.Count(), 3u);
    EXPECT_EQ(package.constantSets[0], &b);
    EXPECT_EQ(package.constantSets[1], &c);
    EXPECT_EQ(package.constantSets[2], &a);
    package.Free();
    first.usedSets.Free();
    second.usedSets.Free();
    methods.Free();
}

TEST(Linking, SlotCountsPastEightBitsFailTheLink)
{
    std::string textures;
    // 256 textures, t0 to t255, are the smallest count above the limit of 255.
    for (int i = 0; i < 256; ++i)
        textures += " ZhqTexture t" + std::to_string(i) + ";";
    TemporaryWorkingFolder folder;
    ExtractionRun run(
        {{"a.vyk", "textureset TS_Big {" + textures +
                       " };\nhlsl VS { }\n"
                       "shaderpackage P {\n explicitref textureset = TS_Big;\n A : vertexshader = VS;\n}\n"}});
    // Extraction accepts the large set. The limit applies to what a package uses, so only linking
    // can find it.
    ASSERT_FALSE(run.failed) << run.err;
    OutputCapture capture;
    EXPECT_TRUE(VYK::LinkShaderFile(*run.Model().files[0], VYK::TARGET_DX12));
    EXPECT_EQ(capture.Stderr(), "a.vyk(3): ERROR: Shader package 'P' has more than 255 texture slots.\n");
}

TEST(Linking, NumberingByListPositionAndUsageGroup)
{
    TemporaryWorkingFolder folder;
    // The usages are interleaved on purpose, so that numbering by plain list position would give
    // other results than numbering by usage group.
    ExtractionRun run(
        {{"a.vyk", "global constantset G1 { float4 a; };\nmutable constantset M1 { float4 a; };\n"
                   "global constantset G2 { float4 a; };\ndynamic constantset D1 { float4 a; };\n"
                   "vertexformat VF_A { float3 p : POSITION; }\n"
                   "hlsl VS { }\nhlsl PS { }\nshaderpackage P { A : vertexshader = VS; pixelshader = PS; }\n"},
         {"b.vyk", "hlsl VS { }\nshaderpackage Q { A : vertexshader = VS; }\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    VYK::NumberDefinitions(model);
    // In list order these are G1, M1, G2 and D1. Each usage counts from zero by itself, so G2 is 1
    // as the second global set, while M1 and D1 are both 0.
    const int32_t constantIndices[] = {0, 0, 1, 0};
    ASSERT_EQ(model.constantSets.Count(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(model.constantSets[i]->index, constantIndices[i]) << model.constantSets[i]->name;
    ASSERT_EQ(model.vertexFormats.Count(), 2u);
    EXPECT_EQ(model.vertexFormats[0]->index, 0); // PredefinedQuad
    EXPECT_EQ(model.vertexFormats[1]->index, 1);
    // Packages are numbered across files as well: P in a.vyk is 0 and Q in b.vyk is 1.
    EXPECT_EQ(model.shaderPackages[1]->index, 1);
    // VS and PS of a.vyk take 0 and 1. The VS of b.vyk is a separate stage shader in spite of its
    // name.
    EXPECT_EQ(model.files[1]->stageShaders[0]->index, 2); // one count over every file
}

TEST(Linking, AFailingPassStopsTheFilesLaterPasses)
{
    TemporaryWorkingFolder folder;
    // The unknown colour format makes the pipeline pass fail. The definitions around it are valid,
    // so whether they are present afterwards shows which passes ran.
    ExtractionRun run({{"a.vyk", "hlsl VS { }\nshaderpackage P { A : vertexshader = VS; }\n"
                                 "pipeline PL_Bad { colorformats = { NOT_A_FORMAT }; }\n"
                                 "struct Late { float4 x; };\noption dx9compat;\n"}});
    EXPECT_TRUE(run.failed);
    EXPECT_EQ(run.out, "a.vyk: extraction compile error\n");
    const VYK::ShaderFile& file = *run.Model().files[0];
    // Packages are extracted before pipelines, so P is kept. The struct and the option belong to
    // later passes and leave no trace, and a failed file may therefore hold some of its records.
    EXPECT_EQ(file.shaderPackages.Count(), 1u);
    EXPECT_EQ(file.structs.Count(), 0u);
    EXPECT_EQ(file.dx9compat, 0u);
}

} // namespace LinkingTests
