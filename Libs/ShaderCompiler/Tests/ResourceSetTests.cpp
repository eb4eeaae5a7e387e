// Extraction of constant, sampler, texture and UAV sets: the constant-set register layout,
// the GL limits and type codes, variable declarations that are refused, identical repeats
// resolved to the first record, the case rules per kind, the texture-name check, UAV object
// kinds and the srgb annotation. Each source runs through preprocessing, parsing and
// extraction as a compile does, and the model is read afterwards.
#include "ShaderCompiler/Extract/ResourceSets.h"
#include "ShaderCompiler/Model/Lookups.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ResourceSetTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::FindByName;
using ShaderCompilerTest::TemporaryWorkingFolder;

const char* const kExtractionError = "a.vyk: extraction compile error\n";

struct Row
{
    const char* what;
    std::string source;
    bool failed;
    std::string err; // exact standard error
    std::function<void(VYK::DefinitionSet&)> check;
    VYK::Target target = VYK::TARGET_DX11;
};

void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", row.source}}, 0, row.target);
        EXPECT_EQ(run.failed, row.failed);
        EXPECT_EQ(run.out, row.failed ? kExtractionError : "");
        EXPECT_EQ(run.err, row.err);
        if (row.check)
            row.check(run.Model());
    }
}

struct Placement
{
    const char* name;
    uint32_t offset;
    uint32_t size;
    bool startsRegister;
};

// The one constant set of the model holds exactly these variables in this order.
std::function<void(VYK::DefinitionSet&)> Layout(std::vector<Placement> expected)
{
    return [expected](VYK::DefinitionSet& set) {
        ASSERT_EQ(set.constantSets.Count(), 1u);
        const VYK::ConstantSet& constants = *set.constantSets[0];
        ASSERT_EQ(constants.variables.Count(), expected.size());
        for (uint32_t i = 0; i < expected.size(); ++i)
        {
            const VYK::SetVariable& variable = constants.variables[i];
            SCOPED_TRACE(expected[i].name);
            EXPECT_STREQ(variable.name, expected[i].name);
            EXPECT_EQ(variable.offset, expected[i].offset);
            EXPECT_EQ(variable.size, expected[i].size);
            EXPECT_EQ((variable.flags & VYK::kVariableStartsRegister) != 0, expected[i].startsRegister);
            EXPECT_EQ(variable.index, -1);
        }
    };
}

std::string Constants(const std::string& body)
{
    return "global constantset CS_Frame {\n" + body + "\n};\n";
}

TEST(ConstantSets, RegisterLayoutAndRefusedDeclarations)
{
    RunRows({
        {"a float3 that would straddle the first register starts the next one",
         Constants("float a; float2 b; float3 c;"), false, "",
         Layout({{"a", 0, 4, false}, {"b", 4, 8, false}, {"c", 16, 12, true}})},
        {"a float fills the rest of a float3's register", Constants("float3 a; float b;"), false, "",
         Layout({{"a", 0, 12, false}, {"b", 12, 4, false}})},
        {"arrays of float4 start a register even at offset 0", Constants("float4 a[3]; float b; float4 c[2];"), false,
         "", Layout({{"a", 0, 48, true}, {"b", 48, 4, false}, {"c", 64, 32, true}})},
        {"two float4x4 take 128 bytes", Constants("float4x4 m[2]; float4 after;"), false, "",
         Layout({{"m", 0, 128, true}, {"after", 128, 16, false}})},
        {"arrays of short vectors are refused", Constants("float4 ok;\nfloat2 pairs[4];"), true,
         "a.vyk(3): ERROR: arrays of scalars and vectors with less than 4 elements are not supported\n", nullptr},
        {"a second index is refused", Constants("float4 grid[2][2];"), true,
         "a.vyk(2): ERROR: multi-dimensional arrays not supported\n", nullptr},
        {"an unsized array is refused", Constants("float4 open[];"), true,
         "a.vyk(2): ERROR: variable index must be a positive uint\n", nullptr},
        {"a count past 32 bits is refused, not wrapped", Constants("float4 huge[4294967296];"), true,
         "a.vyk(2): ERROR: variable index must be a positive uint\n", nullptr},
        {"a set whose offsets pass 4 GiB is refused", Constants("float4x4 a[50000000]; float4 b[100000000];"), true,
         "a.vyk(1): ERROR: Constant set 'CS_Frame' is too large: 'b' ends past 4 GiB.\n", nullptr},
    });
}

TEST(ConstantSets, UsageBitsSerializedFlagAndTypeNames)
{
    RunRows({
        {"every usage keyword",
         "global constantset G { float a; };\nmutable constantset M { float a; };\n"
         "dynamic constantset D { float a; };\ninstanced constantset I { float a; };\n"
         "serialized streaming constantset S { float a; };\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             ASSERT_EQ(set.constantSets.Count(), 5u);
             const uint32_t bits[] = {0x10, 0x40, 0x80, 0x100, 0x800};
             for (uint32_t i = 0; i < 5; ++i)
                 EXPECT_EQ(set.constantSets[i]->kindBits, bits[i]);
             EXPECT_EQ(set.constantSets[3]->serialized, 0u);
             EXPECT_EQ(set.constantSets[4]->serialized, 1u);
         }},
        {"declared types, semantics, matrices and their names",
         Constants("row_major float4x4 world : WORLD; float3x2 skew; uint2 ids; half4 tint; float4 a, b;"), false, "",
         [](VYK::DefinitionSet& set) {
             const VYK::ConstantSet& constants = *set.constantSets[0];
             ASSERT_EQ(constants.variables.Count(), 6u);
             const VYK::SetVariable& world = constants.variables[0];
             EXPECT_STREQ(world.typeName, "float4X4");
             EXPECT_STREQ(world.semantics, "WORLD");
             EXPECT_EQ(world.flags & 3u, 1u);
             EXPECT_EQ(world.rows, 4u);
             const VYK::SetVariable& skew = constants.variables[1];
             EXPECT_EQ(skew.columns, 3u);
             EXPECT_EQ(skew.rows, 2u);
             EXPECT_STREQ(skew.typeName, "float3X2");
             EXPECT_STREQ(constants.variables[2].typeName, "uint2");
             EXPECT_STREQ(constants.variables[3].typeName, "half4");
             EXPECT_STREQ(constants.variables[4].name, "a");
             EXPECT_STREQ(constants.variables[5].name, "b");
             EXPECT_EQ(constants.variables[5].semantics, nullptr);
         }},
    });
}

std::string ManyFloats(int count)
{
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "float v" + std::to_string(i) + ";";
    return Constants(body);
}

TEST(ConstantSets, GlTargetsLimitVariablesAndNeedKnownTypes)
{
    const char* const tooMany = "a.vyk(1): ERROR: Too many constantset variables in 'CS_Frame'.  Renderer "
                                "Limit is: '32'.  Got: '33'\n";
    RunRows({
        {"33 variables on GLES2", ManyFloats(33), true, tooMany, nullptr, VYK::TARGET_GLES2},
        {"33 variables on OpenGL", ManyFloats(33), true, tooMany, nullptr, VYK::TARGET_OPENGL},
        {"33 variables on DX11", ManyFloats(33), false, "", nullptr, VYK::TARGET_DX11},
        {"32 variables on GLES2", ManyFloats(32), false, "", nullptr, VYK::TARGET_GLES2},
        {"GL type codes", Constants("float f; float3 f3; int i; uint4 u4; bool2 b2; float4x4 m; row_major float4x4 r;"),
         false, "",
         [](VYK::DefinitionSet& set) {
             const uint32_t codes[] = {0, 2, 4, 7, 5, 8, 9};
             const VYK::ConstantSet& constants = *set.constantSets[0];
             ASSERT_EQ(constants.variables.Count(), std::size(codes));
             for (uint32_t i = 0; i < std::size(codes); ++i)
                 EXPECT_EQ(constants.variables[i].glTypeCode, codes[i]) << constants.variables[i].name;
         },
         VYK::TARGET_OPENGL},
        {"a matrix other than 4x4 float, a texture and a normalised vector, each reported",
         Constants("float4 ok;\nfloat3x3 turn;\nZhqTexture t;\nsnorm float4 n;"), true,
         "Line 3: GL backend only supports 4x4 float matrices.\nLine 4: GL backend only supports 4x4 float "
         "matrices.\n"
         "Line 5: Don't know what to do with datatype: '4'\n",
         nullptr, VYK::TARGET_GLES2},
    });
}

TEST(ResourceSets, IdenticalRepeatsResolveToTheFirstRecordWithCaseRulesPerKind)
{
    RunRows({
        {"a constant set repeated in another case is the same set",
         "global constantset CS_A { float4 a; };\nglobal constantset cs_a { float4 A; };\n", false, "",
         [](VYK::DefinitionSet& set) {
             ASSERT_EQ(set.constantSets.Count(), 1u);
             EXPECT_STREQ(set.constantSets[0]->name, "CS_A");
             EXPECT_EQ(set.files[0]->constantSets.Count(), 1u);
         }},
        {"a constant set of the same name and another body",
         "global constantset CS_A { float4 a; };\nglobal constantset cs_a { float4 b; };\n", true,
         "a.vyk(2): ERROR: Constant Set redefinition.\n", nullptr},
        {"a constant set of another usage is another body",
         "global constantset CS_A { float4 a; };\nmutable constantset CS_A { float4 a; };\n", true,
         "a.vyk(2): ERROR: Constant Set redefinition.\n", nullptr},
        {"texture set names compare exactly: two sets",
         "textureset TS_A { ZhqTexture t; };\ntextureset ts_a { ZhqTexture u; };\n", false, "",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.textureSets.Count(), 2u); }},
        {"a sampler set of the same name and another body",
         "samplerset SM { ZhqSampler s; };\nsamplerset SM { ZhqSampler s; ZhqSampler t; };\n", true,
         "a.vyk(2): ERROR: Sampler Set redefinition.\n", nullptr},
        {"a UAV set repeated identically is listed once",
         "uavset UV { ZhqBuffer<float4> b; };\nuavset UV { ZhqBuffer<float4> b; };\n", false, "",
         [](VYK::DefinitionSet& set) {
             EXPECT_EQ(set.uavSets.Count(), 1u);
             EXPECT_EQ(set.files[0]->uavSets.Count(), 1u);
         }},
        {"a UAV set of the same name and another body",
         "uavset UV { ZhqBuffer<float4> b; };\nuavset UV { ZhqStructuredBuffer<float4> b; };\n", true,
         "a.vyk(2): ERROR: UAV Set redefinition.\n", nullptr},
        {"the first failing set ends the pass",
         "global constantset CS_A { float2 x[2]; };\n"
         "global constantset CS_B { float2 y[2]; };\n",
         true, "a.vyk(1): ERROR: arrays of scalars and vectors with less than 4 elements are not supported\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.constantSets.Count(), 0u); }},
    });
}

TEST(ResourceSets, RepeatInASecondFileIsListedOnceThere)
{
    TemporaryWorkingFolder folder;
    const std::string textures = "textureset TS_Shared { ZhqTexture albedo; ZhqCubeTexture sky; };\n";
    ExtractionRun run({{"a.vyk", textures}, {"b.vyk", textures + textures}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    ASSERT_EQ(model.textureSets.Count(), 1u);
    ASSERT_EQ(model.files.Count(), 2u);
    ASSERT_EQ(model.files[1]->textureSets.Count(), 1u);
    EXPECT_EQ(model.files[1]->textureSets[0], model.textureSets[0]);
    EXPECT_EQ(model.files[0]->textureSets[0], model.textureSets[0]);
}

TEST(TextureSets, ATextureNameInTwoSetsOfAFileIsReportedFromBothSides)
{
    RunRows({
        {"one shared name",
         "textureset TS_A {\n ZhqTexture shared;\n};\ntextureset TS_B {\n ZhqTexture own;\n"
         " ZhqTexture shared;\n};\n",
         true,
         "a.vyk(2): ERROR: Found texture object named: 'shared' in two different texture sets.  This is "
         "forbidden\n"
         "a.vyk(6): ERROR: Duplicate definition of 'shared' here\n"
         "a.vyk(6): ERROR: Found texture object named: 'shared' in two different texture sets.  This is "
         "forbidden\n"
         "a.vyk(2): ERROR: Duplicate definition of 'shared' here\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.textureSets.Count(), 2u); }},
        {"names differing in case are different textures",
         "textureset TS_A { ZhqTexture Shared; };\ntextureset TS_B { ZhqTexture shared; };\n", false, "", nullptr},
    });
}

TEST(TextureSets, VariablesAreNumberedAndSrgbComesFromItsAnnotation)
{
    RunRows({
        {"srgb from bool, integer and float annotations",
         "textureset TS_Look {\n ZhqTexture a < bool srgb = \"Yes\"; >;\n ZhqTexture b < int srgb = 0; >;\n"
         " ZhqTexture c < float srgb = 1.0; >;\n ZhqTexture d : texturetype(\"2D\");\n};\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             ASSERT_EQ(set.textureSets.Count(), 1u);
             const VYK::TextureSet& textures = *set.textureSets[0];
             ASSERT_EQ(textures.variableCount, 4u);
             const uint8_t srgb[] = {1, 0, 1, 0};
             for (uint32_t i = 0; i < 4; ++i)
             {
                 EXPECT_EQ(textures.variables[i].index, static_cast<int32_t>(i));
                 EXPECT_EQ(textures.variables[i].srgb, srgb[i]) << i;
                 EXPECT_EQ(textures.variables[i].baseType, 6);
             }
             EXPECT_STREQ(textures.variables[3].textureType, "2D");
         }},
        {"a string srgb warns at the set and keeps 0",
         "textureset TS_Look {\n ZhqTexture a < string srgb = \"on\"; >;\n};\n", false,
         "a.vyk(1): WARNING: Wrong type for SRGB annotation.\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.textureSets[0]->variables[0].srgb, 0u); }},
    });
}

TEST(UAVSets, ObjectKindsAreCheckedAndSplitIntoBuffersAndTextures)
{
    RunRows({
        {"buffers and textures in declaration order",
         "uavset UV {\n ZhqTexture<float4> colour;\n ZhqStructuredBuffer<Particle> parts;\n "
         "ZhqTextureArray<float> "
         "layers;\n ZhqByteAddressBuffer raw;\n};\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             ASSERT_EQ(set.uavSets.Count(), 1u);
             VYK::UAVSet& uavs = *set.uavSets[0];
             EXPECT_EQ(uavs.variableCount, 4u);
             ASSERT_EQ(uavs.bufferVariables.Count(), 2u);
             ASSERT_EQ(uavs.textureVariables.Count(), 2u);
             EXPECT_EQ(uavs.bufferVariables[0], &uavs.variables[1]);
             EXPECT_EQ(uavs.bufferVariables[1], &uavs.variables[3]);
             EXPECT_EQ(uavs.textureVariables[0], &uavs.variables[0]);
             EXPECT_EQ(uavs.textureVariables[1], &uavs.variables[2]);
             EXPECT_STREQ(uavs.variables[1].typeName, "Particle");
         }},
        {"a sampler is refused", "uavset UV {\n ZhqBuffer<float4> b;\n ZhqSampler s;\n};\n", true,
         "a.vyk(3): ERROR: This object type cannot be used in a UAV set.\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.uavSets.Count(), 0u); }},
        {"a float is refused", "uavset UV {\n float4 v;\n};\n", true,
         "a.vyk(2): ERROR: This object type cannot be used in a UAV set.\n", nullptr},
    });
}

TEST(ResourceSets, BuiltInTypeNames)
{
    struct NameRow
    {
        int32_t base;
        uint32_t rows;
        uint32_t columns;
        const char* name;
    } rows[] = {
        {0, 1, 1, "float"},    {1, 1, 3, "int3"},    {2, 1, 4, "bool4"},  {3, 4, 4, "uint4X4"},  {0, 2, 3, "float3X2"},
        {1, 4, 1, "int1X4"},   {2, 3, 2, "bool2X3"}, {20, 1, 2, "half2"}, {20, 2, 4, "half4X2"}, {20, 3, 1, "half1x3"},
        {20, 4, 4, "half4x4"}, {6, 0, 0, nullptr},   {4, 1, 1, nullptr},  {0, 1, 5, nullptr},    {0, 0, 1, nullptr},
    };
    for (const NameRow& row : rows)
    {
        SCOPED_TRACE(row.name ? row.name : "none");
        const char* name = VYK::TypeNameOf(row.base, row.rows, row.columns);
        if (row.name)
            EXPECT_STREQ(name, row.name);
        else
            EXPECT_EQ(name, nullptr);
    }
}

} // namespace ResourceSetTests
