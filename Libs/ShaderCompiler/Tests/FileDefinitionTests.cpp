// The per-file passes: option statements and struct definitions.
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>

namespace FileDefinitionTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Each source is compiled in a run of its own, and the verdict, both message texts and the two
// flags are checked together. A known name passes with a note on out or a warning on err; an
// unknown one fails the run.
TEST(FileOptions, KnownNamesInAnyCaseSetTheFlagOthersFail)
{
    struct Row
    {
        const char* source;
        bool failed;
        const char* out;
        const char* err;
        uint8_t dx9compat;
        uint8_t noCisl;
    } rows[] = {
        {"option DX9COMPAT;\n", false, "Flag set: DX9 HLSL Compatibility\n", "", 1, 0},
        {"option dx9compat;\n", false, "Flag set: DX9 HLSL Compatibility\n", "", 1, 0},
        {"option No_Cisl;\n", false, "",
         "a.vyk(1): WARNING: Flag set: no_cisl. **** DO NOT DO THIS UNLESS YOU ABSOLUTELY HAVE TO ****!\n", 0, 1},
        {"option fastmath;\noption dx9compat;\n", true, "a.vyk: extraction compile error\n",
         "a.vyk(1): ERROR: Unknown option \"fastmath\"\n", 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.source);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", row.source}});
        EXPECT_EQ(run.failed, row.failed);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
        ASSERT_EQ(run.Model().files.Count(), 1u);
        EXPECT_EQ(run.Model().files[0]->dx9compat, row.dx9compat);
        EXPECT_EQ(run.Model().files[0]->no_cisl, row.noCisl);
    }
}

TEST(FileStructs, MembersWithTypesQualifiersSemanticsAndArrays)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "struct Vary {\n centroid noperspective float3 normal : NORMAL;\n"
                                 " float4 weights[3];\n float4x4 world;\n};\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.Model().files.Count(), 1u);
    const VYK::ShaderFile& file = *run.Model().files[0];
    ASSERT_EQ(file.structs.Count(), 1u);
    const VYK::StructDef& def = *file.structs[0];
    EXPECT_STREQ(def.name, "Vary");
    EXPECT_EQ(def.line, 1u);
    ASSERT_EQ(def.members.Count(), 3u);
    const VYK::StructMember& normal = def.members[0];
    EXPECT_STREQ(normal.name, "normal");
    EXPECT_STREQ(normal.semantic, "NORMAL");
    // Two qualifiers leave two bits set, 0x10 and 0x02, so they combine in one mask.
    EXPECT_EQ(normal.qualifiers, 0x12u);
    EXPECT_EQ(normal.columns, 3u);
    EXPECT_EQ(normal.rows, 1u);
    EXPECT_EQ(normal.baseType, 0);
    EXPECT_EQ(normal.arraySize, 0);
    EXPECT_EQ(normal.line, 2u);
    EXPECT_EQ(def.members[1].arraySize, 3);
    // A member without a semantic holds a null pointer, not an empty text, and one that is no
    // array has size 0.
    EXPECT_EQ(def.members[1].semantic, nullptr);
    EXPECT_EQ(def.members[2].columns, 4u);
    EXPECT_EQ(def.members[2].rows, 4u);
}

} // namespace FileDefinitionTests
