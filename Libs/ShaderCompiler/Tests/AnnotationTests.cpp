// Annotations of set variables: the limit of 16, value kinds by declared type, the boolean
// spellings, values that cannot be read, and source order in the block.
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <string>

namespace AnnotationTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

std::string WithAnnotations(const std::string& annotations)
{
    // The annotations stand on the second line of the source, so the expected messages start with
    // "a.vyk(2)".
    return "textureset TS_A {\n ZhqTexture t < " + annotations + " >;\n};\n";
}

// Numbered(2) gives "int n0 = 0; int n1 = 1; ", so both the name and the value of an annotation
// tell its place in the source.
std::string Numbered(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "int n" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    return text;
}

// Null unless the run extracted exactly one texture set, so callers assert on the result before
// reading it. The block is the first variable's and lies in the run's model: don't use it after
// the run is gone.
const VYK::AnnotationBlock* BlockOf(ExtractionRun& run)
{
    if (run.Model().textureSets.Count() != 1)
        return nullptr;
    return &run.Model().textureSets[0]->variables[0].annotations;
}

TEST(Annotations, SixteenAreKeptInSourceOrderAndSeventeenFailTheSet)
{
    {
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", WithAnnotations(Numbered(16))}});
        ASSERT_FALSE(run.failed) << run.err;
        const VYK::AnnotationBlock* block = BlockOf(run);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->count, 16u);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(block->slots[i].name, "n" + std::to_string(i));
            EXPECT_EQ(block->slots[i].value.asInt, i);
        }
    }
    {
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", WithAnnotations(Numbered(17))}});
        EXPECT_TRUE(run.failed);
        EXPECT_EQ(run.out, "a.vyk: extraction compile error\n");
        // Searching backwards from position 0 can only match at the very start, so this checks a
        // prefix and lets further messages follow.
        EXPECT_EQ(run.err.rfind("a.vyk(2): ERROR: Annotation limit exceeded!  Maximum allowed is: '16'.\n", 0), 0u)
            << run.err;
        // The set is dropped whole, not kept with its first 16 annotations.
        EXPECT_EQ(run.Model().textureSets.Count(), 0u);
    }
}

TEST(Annotations, ValueKindsByDeclaredType)
{
    struct Row
    {
        const char* annotation;
        int32_t kind;     // 14: skipped
        int32_t intValue; // integers and booleans
        float floatValue;
        const char* text;
        const char* err;
    } rows[] = {
        {"bool b = \"Yes\";", VYK::kTypeBool, 1, 0, nullptr, ""},
        {"bool b = \"yes\";", VYK::kTypeBool, 1, 0, nullptr, ""},
        {"bool b = \"NO\";", VYK::kTypeBool, 0, 0, nullptr, ""},
        {"bool b = 1;", VYK::kTypeBool, 1, 0, nullptr, ""},
        {"bool b = \"nO\";", VYK::kTypeNone, 0, 0, nullptr,
         "a.vyk(2): ERROR: Don't know what 'nO' means in boolean annotation\n"},
        {"uint u = 7;", VYK::kTypeInt, 7, 0, nullptr, ""},
        {"int i = -12;", VYK::kTypeInt, -12, 0, nullptr, ""},
        {"int i = 4294967296;", VYK::kTypeNone, 0, 0, nullptr,
         "a.vyk(2): ERROR: '4294967296' is not a 32-bit whole number in integer annotation\n"},
        {"float f = 0.25;", VYK::kTypeFloat, 0, 0.25f, nullptr, ""},
        {"float f = -2;", VYK::kTypeFloat, 0, -2.0f, nullptr, ""},
        {"string s = \"linear\";", VYK::kTypeString, 0, 0, "linear", ""},
        {"half h = 1.5;", VYK::kTypeString, 0, 0, "1.5", ""},
    };
    // The last row's type, half, has no kind of its own here: its value 1.5 is kept as the text
    // "1.5". Spelling counts for booleans: "NO" reads as 0, "nO" is refused.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.annotation);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", WithAnnotations(row.annotation)}});
        ASSERT_FALSE(run.failed) << run.err;
        EXPECT_EQ(run.err, row.err);
        const VYK::AnnotationBlock* block = BlockOf(run);
        ASSERT_NE(block, nullptr);
        // An unreadable value costs only its own annotation: the message is printed, but the
        // compile goes on and the block stays empty.
        if (row.kind == VYK::kTypeNone)
        {
            EXPECT_EQ(block->count, 0u);
            continue;
        }
        ASSERT_EQ(block->count, 1u);
        const VYK::Annotation& slot = block->slots[0];
        EXPECT_EQ(slot.kind, row.kind);
        // The kind decides which member of the value to read; booleans are read as integers, 0 or
        // 1.
        if (row.kind == VYK::kTypeFloat)
            EXPECT_FLOAT_EQ(slot.value.asFloat, row.floatValue);
        else if (row.kind == VYK::kTypeString)
            EXPECT_STREQ(slot.value.asText, row.text);
        else
            EXPECT_EQ(slot.value.asInt, row.intValue);
    }
}

TEST(Annotations, ASkippedValueStillCountsTowardsTheLimit)
{
    TemporaryWorkingFolder folder;
    // One unreadable boolean and 16 good integers make 17, one past the limit, though only 16
    // values could be stored.
    ExtractionRun run({{"a.vyk", WithAnnotations("bool b = \"maybe\"; " + Numbered(16))}});
    EXPECT_TRUE(run.failed);
    EXPECT_NE(run.err.find("Don't know what 'maybe' means in boolean annotation"), std::string::npos);
    EXPECT_NE(run.err.find("Annotation limit exceeded!"), std::string::npos);
}

} // namespace AnnotationTests
