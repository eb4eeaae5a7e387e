// Vertex formats: attribute offsets and the semantic mask, the data-format names, the limit
// of 16 attributes, duplicates, merging of identical formats across files, and the built-in
// "PredefinedQuad" every compile starts with.
#include "ShaderCompiler/Extract/VertexFormats.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <string>

namespace VertexFormatTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

// The file's own formats: the built-in one is the model's first.
const VYK::VertexFormat* OnlyFormat(ExtractionRun& run)
{
    // Gives null unless the first input file has exactly one format, so callers can assert on the
    // pointer.
    const VYK::ShaderFile& file = *run.Model().files[0];
    return file.vertexFormats.Count() == 1 ? file.vertexFormats[0] : nullptr;
}

TEST(VertexFormats, OffsetsFollowDataFormatSizesAndTheMaskHasOneBitPerSemantic)
{
    TemporaryWorkingFolder folder;
    // The lower-case "normal" also checks that semantics are matched without regard to case.
    ExtractionRun run({{"a.vyk", "vertexformat VF_Mesh {\n float3 position : POSITION;\n float3 normal : normal;\n"
                                 " half2 uv : TEXCOORD0;\n float4 colour : COLOR1;\n}\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    const VYK::VertexFormat* format = OnlyFormat(run);
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(format->attributes.Count(), 4u);
    // Running sums of the sizes: float3 takes 12 bytes, so normal starts at 12 and uv at 24, and
    // half2 takes 4, so colour starts at 28.
    const uint32_t offsets[] = {0, 12, 24, 28};
    const uint32_t dataFormats[] = {2, 2, 13, 3};
    const uint32_t semantics[] = {0, 1, 2, 7};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(format->attributes[i].byteOffset, offsets[i]) << i;
        EXPECT_EQ(format->attributes[i].dataFormat, dataFormats[i]) << i;
        EXPECT_EQ(format->attributes[i].syntacticType, semantics[i]) << i;
        EXPECT_EQ(format->elements[i].offset, offsets[i]) << i;
        EXPECT_EQ(format->elements[i].semantic, semantics[i]) << i;
    }
    // Bits 0, 1, 2 and 7 for the four semantics above: 1 + 2 + 4 + 128 = 135 = 0x87.
    EXPECT_EQ(format->semanticMask, 0x87u);
    EXPECT_EQ(format->attributes[1].line, 3u);
}

TEST(VertexFormats, DataFormatNamesWithOrWithoutTheirPrefixInAnyCase)
{
    struct Row
    {
        const char* text;
        bool found;
        uint32_t format;
    } rows[] = {
        {"float4", true, 3},     {"VEF_FLOAT4", true, 3},   {"Vef_Float4", true, 3},
        {"half2", true, 13},     {"byte4_unorm", true, 29}, {"VEF_565_UNORM", true, 39},
        {"565_unorm", true, 39}, {"float5", false, 0},      {"VEF_", false, 0},
        {"", false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        // No row expects 99, so a lookup that reports success without storing a format fails the
        // check.
        uint32_t format = 99;
        EXPECT_EQ(VYK::FindVertexDataFormat(row.text, &format), row.found);
        if (row.found)
        {
            EXPECT_EQ(format, row.format);
        }
    }
}

std::string Attributes(int count)
{
    const char* semantics[] = {"POSITION",      "NORMAL",        "TEXCOORD0", "TEXCOORD1",    "TEXCOORD2",
                               "TEXCOORD3",     "COLOR0",        "COLOR1",    "BLENDWEIGHT0", "BLENDWEIGHT1",
                               "BLENDINDICES0", "BLENDINDICES1", "TANGENT",   "BINORMAL"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " float a" + std::to_string(i) + " : " + semantics[i % 14] + ";\n";
    return text;
}

TEST(VertexFormats, RefusedFormats)
{
    struct Row
    {
        const char* what;
        std::string source;
        std::string err;
    } rows[] = {
        {"POSITION twice", "vertexformat VF_A {\n float3 p : POSITION;\n float3 q : position;\n}\n",
         "a.vyk(3): ERROR: Duplicate VertexAttribute SyntacticType \"position\".\n"},
        {"an unknown semantic", "vertexformat VF_A {\n float3 p : SPEED;\n}\n",
         "a.vyk(2): ERROR: Unrecognized VertexAttribute SyntacticType \"SPEED\".\n"},
        {"an unknown data format", "vertexformat VF_A {\n int4 p : POSITION;\n}\n",
         "a.vyk(2): ERROR: Unrecognized VertexAttribute DataFormat \"int4\".\n"},
        {"an attribute name twice", "vertexformat VF_A {\n float3 p : POSITION;\n float3 P : NORMAL;\n}\n",
         "a.vyk(3): ERROR: Duplicate VertexAttribute Name \"P\".\n"},
        // With 14 semantics, a fifteenth attribute always repeats one.
        {"15 attributes", "vertexformat VF_Wide {\n" + Attributes(15) + "}\n",
         "a.vyk(16): ERROR: Duplicate VertexAttribute SyntacticType \"POSITION\".\n"},
        {"the same name with another data format",
         "vertexformat VF_A {\n float3 p : POSITION;\n}\nvertexformat vf_a {\n float4 p : POSITION;\n}\n",
         "a.vyk(4): ERROR: a.vyk: Custom Vertex Format redefinition.\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new folder and run for each row, because VF_A is defined in several of them with
        // different contents.
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", row.source}});
        EXPECT_TRUE(run.failed);
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(VertexFormats, EverySemanticOnce)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "vertexformat VF_Full {\n" + Attributes(14) + "}\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    // Fourteen semantics set bits 0 to 13, which gives 2^14 - 1 = 0x3FFF.
    EXPECT_EQ(OnlyFormat(run)->semanticMask, 0x3FFFu);
}

TEST(VertexFormats, IdenticalFormatsMergeAcrossFilesAndEveryCompileHasTheQuad)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "vertexformat VF_Mesh { float3 Pos : POSITION; half2 UV : TEXCOORD0; }\n"},
                       {"b.vyk", "vertexformat vf_mesh { float3 pos : POSITION; half2 uv : TEXCOORD0; }\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    VYK::DefinitionSet& model = run.Model();
    // The built-in quad and one merged format: the two files differ just in the case of their
    // names, which does not make the formats different.
    ASSERT_EQ(model.vertexFormats.Count(), 2u);
    const VYK::VertexFormat& quad = *model.vertexFormats[0];
    EXPECT_STREQ(quad.name, "PredefinedQuad");
    ASSERT_EQ(quad.attributes.Count(), 2u);
    EXPECT_STREQ(quad.attributes[1].name, "uv");
    EXPECT_EQ(quad.attributes[1].byteOffset, 12u);
    EXPECT_EQ(quad.attributes[1].syntacticType, 2u);
    EXPECT_EQ(quad.attributes[1].dataFormat, 1u);
    // Bit 0 for the position and bit 2 for the texture coordinate: 1 + 4 = 5.
    EXPECT_EQ(quad.semanticMask, 5u);
    // Compares pointers, not contents: the second file must refer to the same shared object as the
    // model's list, not to an equal copy.
    EXPECT_EQ(model.files[1]->vertexFormats[0], model.vertexFormats[1]);
    // The lookup ignores case as well, and gives null for a name that is not in the list.
    EXPECT_EQ(VYK::FindVertexFormat(model.vertexFormats, "VF_MESH"), model.vertexFormats[1]);
    EXPECT_EQ(VYK::FindVertexFormat(model.vertexFormats, "VF_Other"), nullptr);
}

} // namespace VertexFormatTests
