// The model's lookups over the sets and states a fixture file defines: exact names, the
// instanced split of constant sets, and the search order of the variable lookups.
#include "ShaderCompiler/Model/Lookups.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace SetLookupTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

std::string Fixture(const char* name)
{
    std::ifstream in(std::string(SHADER_COMPILER_FIXTURES) + "/Extract/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LitSurface : public testing::Test
{
protected:
    TemporaryWorkingFolder folder;
    ExtractionRun run{{{"lit_surface.vyk", Fixture("lit_surface.vyk")}}};
};

TEST_F(LitSurface, ExtractsEveryKindInSourceOrder)
{
    ASSERT_FALSE(run.failed) << run.err;
    EXPECT_EQ(run.err, "");
    const VYK::DefinitionSet& model = run.Model();
    ASSERT_EQ(model.constantSets.Count(), 3u);
    EXPECT_STREQ(model.constantSets[0]->name, "CS_View");
    EXPECT_STREQ(model.constantSets[2]->name, "CS_Material");
    EXPECT_EQ(model.samplerSets.Count(), 1u);
    EXPECT_EQ(model.textureSets.Count(), 2u);
    EXPECT_EQ(model.uavSets.Count(), 1u);
    const VYK::ShaderFile& file = *model.files[0];
    EXPECT_EQ(file.constantSets.Count(), 3u);
    EXPECT_EQ(file.samplerSets.Count(), 1u);
    EXPECT_EQ(file.textureSets.Count(), 2u);
    EXPECT_EQ(file.uavSets.Count(), 1u);

    const VYK::SetVariable& albedo = model.textureSets[0]->variables[0];
    EXPECT_EQ(albedo.srgb, 1u);
    ASSERT_EQ(albedo.annotations.count, 2u);
    const VYK::Annotation* sampler = albedo.annotations.Find("sampler");
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->kind, VYK::kTypeString);
    EXPECT_STREQ(sampler->value.asText, "SS_Trilinear");
    EXPECT_EQ(model.samplerSets[0]->variables[1].baseType, 16);
    EXPECT_EQ(model.textureSets[1]->variables[0].baseType, 9);
}

TEST_F(LitSurface, SetLookupsCompareNamesExactly)
{
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    VYK::ConstantSet* constants = nullptr;
    EXPECT_TRUE(VYK::FindConstantSet(model.constantSets, "CS_Material", &constants));
    EXPECT_EQ(constants, model.constantSets[2]);
    EXPECT_FALSE(VYK::FindConstantSet(model.constantSets, "cs_material", &constants));
    EXPECT_TRUE(VYK::FindInstancedConstantSet(model.constantSets, "CS_Instance", &constants));
    EXPECT_FALSE(VYK::FindInstancedConstantSet(model.constantSets, "CS_View", &constants));

    VYK::SamplerSet* samplers = nullptr;
    EXPECT_TRUE(VYK::FindSetByName(model.samplerSets, "SMP_Surface", &samplers));
    EXPECT_FALSE(VYK::FindSetByName(model.samplerSets, "smp_surface", &samplers));
    VYK::TextureSet* textures = nullptr;
    EXPECT_TRUE(VYK::FindSetByName(model.textureSets, "TS_Shadow", &textures));
    EXPECT_EQ(textures, model.textureSets[1]);
    VYK::SamplerState* state = nullptr;
    EXPECT_TRUE(VYK::FindSamplerState(model.samplerStates, "SS_Trilinear", &state));
    EXPECT_FALSE(VYK::FindSamplerState(model.samplerStates, "SS_trilinear", &state));
}

TEST_F(LitSurface, VariableLookupsFindTheirSetAndVariable)
{
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    VYK::ConstantSet* constants = nullptr;
    VYK::SetVariable* variable = nullptr;
    // "tint" is in the instanced set first; the lookup skips instanced sets.
    ASSERT_TRUE(VYK::FindConstantSetWithVariable(model.constantSets, "tint", &constants, &variable));
    EXPECT_EQ(constants, model.constantSets[2]);
    EXPECT_EQ(variable, &model.constantSets[2]->variables[0]);
    EXPECT_FALSE(VYK::FindConstantSetWithVariable(model.constantSets, "world", &constants, &variable));

    VYK::TextureSet* textures = nullptr;
    ASSERT_TRUE(VYK::FindTexture(model.textureSets, "normals2", &textures, &variable));
    EXPECT_EQ(textures, model.textureSets[1]);
    EXPECT_EQ(variable->index, 1);
    ASSERT_TRUE(VYK::FindTexture(model.textureSets, "albedo", &textures, &variable));
    EXPECT_EQ(textures, model.textureSets[0]);
    EXPECT_FALSE(VYK::FindTexture(model.textureSets, "Albedo", &textures, &variable));

    VYK::UAVSet* uavs = nullptr;
    ASSERT_TRUE(VYK::FindUAV(model.uavSets, "histogram", &uavs, &variable));
    EXPECT_EQ(variable, uavs->bufferVariables[0]);
    VYK::SamplerSet* samplers = nullptr;
    ASSERT_TRUE(VYK::FindSamplerInSets(model.samplerSets, "shadowCompare", &samplers, &variable));
    EXPECT_EQ(variable->index, 1);
}

} // namespace SetLookupTests
