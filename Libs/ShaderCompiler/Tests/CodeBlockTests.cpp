// Code blocks: one record per block with its language, name and annotations; names unique
// per language; "$include" directives resolved, with missing, cross-language and cyclic
// includes refused; and a block's text expanded with its includes into printable segments.
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/CodeBlocks/CodeBlockIncludes.h"
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CodeBlockTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Each test feeds small in-memory sources to an ExtractionRun inside its own temporary folder,
// then checks either the model the run built or the exact text it sent to the two output streams.
// Blocks are read back from the first file of the model, expanded with their includes into
// segments, and in two tests split again by source file. Segments are ranges of token iterators,
// so their text is compared through TextOf. The folder is declared before the run in each test, so
// it is destroyed after it.
const char* const kExtractionError = "a.vyk: extraction compile error\n";

// The texts of a segment's tokens, blank-separated.
std::string TextOf(const VYK::CodeBlockSegment& segment)
{
    std::string text;
    // One blank between tokens makes the source's own spacing and line breaks irrelevant: "main()"
    // comes back as "main ( )". An empty segment gives an empty string.
    for (CPreprocessor::TokenIterator at = segment.begin; !(at == segment.end); ++at)
        text += (text.empty() ? "" : " ") + std::string(at->m_pBegin, at->Length());
    return text;
}

// The first two blocks share the name Shade, which is accepted because their languages differ.
TEST(CodeBlocks, RecordsCarryLanguageNameTokensAndAnnotations)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "glsl Shade { void main() {} }\n"
                                 "hlsl Shade < string entry = \"main\"; > { float4 main() : SV_Target { return 1; } }\n"
                                 "MetalSL Compute { kernel void k() {} }\n"}});
    // A failed run must stop the test here, since the lines below index into the model.
    ASSERT_FALSE(run.failed) << run.err;
    EXPECT_EQ(run.err, "");
    const VYK::ShaderFile& file = *run.Model().files[0];
    ASSERT_EQ(file.codeBlocks.Count(), 3u);
    const int32_t languages[] = {VYK::CODE_BLOCK_GLSL, VYK::CODE_BLOCK_HLSL, VYK::CODE_BLOCK_METAL};
    const char* names[] = {"Shade", "Shade", "Compute"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(file.codeBlocks[i]->language, languages[i]);
        EXPECT_STREQ(file.codeBlocks[i]->name, names[i]);
        EXPECT_STREQ(file.codeBlocks[i]->fileName, "a.vyk");
        EXPECT_EQ(file.codeBlocks[i]->line, i + 1);
    }
    // The language field and the dynamic type are checked separately; code that static_casts a
    // block by its language relies on the two agreeing.
    EXPECT_NE(dynamic_cast<const VYK::GlslCodeBlock*>(file.codeBlocks[0]), nullptr);
    EXPECT_NE(dynamic_cast<const VYK::HlslCodeBlock*>(file.codeBlocks[1]), nullptr);
    EXPECT_NE(dynamic_cast<const VYK::MetalCodeBlock*>(file.codeBlocks[2]), nullptr);
    ASSERT_EQ(file.codeBlocks[1]->annotations.count, 1u);
    // The value is held without the quotes it has in the source.
    EXPECT_STREQ(file.codeBlocks[1]->annotations.slots[0].value.asText, "main");

    VYK::resizable_array<VYK::CodeBlockSegment> segments;
    VYK::ExpandCodeBlockIncludes(file.codeBlocks, *file.codeBlocks[1], segments);
    ASSERT_EQ(segments.Count(), 1u);
    // The block's own braces and its annotations are not part of the text; the function's inner
    // braces are.
    EXPECT_EQ(TextOf(segments[0]), "float4 main ( ) : SV_Target { return 1 ; }");

    VYK::resizable_array<uint32_t> found;
    // Languages combine as bits in a mask, and the results are indices into codeBlocks: the HLSL
    // Shade is entry 1.
    VYK::FindCodeBlocks(file.codeBlocks, "Shade", found, VYK::CODE_BLOCK_GLSL | VYK::CODE_BLOCK_HLSL);
    ASSERT_EQ(found.Count(), 2u);
    EXPECT_EQ(found[1], 1u);
    // Cleared so that the two earlier hits cannot count towards the next search.
    found.Clear();
    // The lower-case spelling finds neither Shade block, so names are matched with their case.
    VYK::FindCodeBlocks(file.codeBlocks, "shade", found, 7);
    EXPECT_EQ(found.Count(), 0u);
}

TEST(CodeBlocks, NamesAndIncludesThatAreRefused)
{
    struct Row
    {
        const char* what;
        std::string source;
        // The whole expected stderr, compared for equality, so an additional message fails the row
        // as well.
        std::string err;
    } rows[] = {
        {"two glsl blocks of one name", "glsl A { x }\nhlsl A { y }\nglsl A { z }\n",
         "a.vyk(3): ERROR: Codeblock named 'A' already exists with same language.\n"
         "a.vyk(1): ERROR: See previous definition of 'A'.\n"},
        {"an include without quotes", "hlsl A {\n $include B;\n}\nhlsl B { }\n",
         "a.vyk(2): ERROR: Malformed $include directive.  Should be: ' $include \"blockname\" ; '\n"},
        {"an include without its semicolon", "hlsl A {\n $include \"B\"\n}\nhlsl B { }\n",
         "a.vyk(2): ERROR: Malformed $include directive.  Should be: ' $include \"blockname\" ; '\n"},
        {"an include of a missing block", "hlsl A {\n $include \"Nope\";\n}\n",
         "a.vyk(2): ERROR: Codeblock: \"Nope\" included by block \"A\" does not exist\n"},
        {"an include of another language", "glsl A {\n $include \"B\";\n}\nhlsl B { }\n",
         "a.vyk(2): ERROR: Codeblock: 'A' includes block '\"B\"' which has different language.\n"},
        {"A includes B includes A", "hlsl A {\n $include \"B\";\n}\nhlsl B {\n $include \"A\";\n}\n",
         "a.vyk(4): ERROR: Include cycle found on code block 'B'\n"},
        {"a block that includes itself", "hlsl Self {\n $include \"Self\";\n}\n",
         "a.vyk(1): ERROR: Include cycle found on code block 'Self'\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row gets a new folder and a new run, so no row sees the a.vyk of another.
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", row.source}});
        EXPECT_TRUE(run.failed);
        // Stdout carries the same closing line for every row; the specific reason goes to stderr.
        EXPECT_EQ(run.out, kExtractionError);
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(CodeBlocks, SeventeenAnnotationsFailTheBlock)
{
    std::string annotations;
    // Makes a0 to a16, one more than the limit of 16.
    for (int i = 0; i < 17; ++i)
        annotations += "int a" + std::to_string(i) + " = 1; ";
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "hlsl Ok { }\nhlsl Busy < " + annotations + "> { }\n"}});
    EXPECT_TRUE(run.failed);
    // rfind with position 0 tests for a prefix, so further messages may follow the first one.
    EXPECT_EQ(run.err.rfind("a.vyk(2): ERROR: Annotation limit exceeded!  Maximum allowed is: '16'.\n", 0), 0u)
        << run.err;
    // Only Ok is recorded; the block that failed leaves no entry behind.
    EXPECT_EQ(run.Model().files[0]->codeBlocks.Count(), 1u);
}

// The includes form a diamond: Main names Left and Right, and both of them name Base. Every
// included block is defined after the block that names it, so names must resolve forwards.
TEST(CodeBlocks, ExpansionPutsEachIncludeOnceWhereItIsFirstNamed)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "hlsl Main {\n head\n $include \"Left\" ;\n middle\n $include \"Right\";\n tail\n}\n"
                                 "hlsl Left {\n left\n $include \"Base\";\n}\n"
                                 "hlsl Right {\n $include \"Base\";\n right\n}\n"
                                 "hlsl Base {\n base\n}\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    const VYK::ShaderFile& file = *run.Model().files[0];
    ASSERT_EQ(file.codeBlocks.Count(), 4u);
    const VYK::CodeBlock& main = *file.codeBlocks[0];
    // Only direct includes are listed, in the order they are written; Base is reached through Left
    // and Right and does not appear here.
    ASSERT_EQ(main.includedBlocks.Count(), 2u);
    EXPECT_EQ(main.includedBlocks[0], file.codeBlocks[1]);
    EXPECT_EQ(main.includedBlocks[1], file.codeBlocks[2]);
    EXPECT_EQ(file.codeBlocks[3]->includedBlocks.Count(), 0u);

    VYK::resizable_array<VYK::CodeBlockSegment> segments;
    VYK::ExpandCodeBlockIncludes(file.codeBlocks, main, segments);
    std::vector<std::string> texts;
    // Segments without tokens are passed over, so the test does not fix how many of them the
    // expansion makes.
    for (const VYK::CodeBlockSegment& segment : segments)
        if (!(segment.begin == segment.end))
            texts.push_back(segment.block->name + std::string(": ") + TextOf(segment));
    // Main is cut into three parts by its two includes. Base appears under Left, where it is first
    // named, and Right's own include of it then adds nothing.
    const std::vector<std::string> expected = {"Main: head",   "Left: left",   "Base: base",
                                               "Main: middle", "Right: right", "Main: tail"};
    EXPECT_EQ(texts, expected);

    VYK::resizable_array<VYK::CodeBlockSegment> split;
    VYK::SplitSegmentsByFile(segments, split);
    ASSERT_FALSE(split.Empty());
    EXPECT_STREQ(split[0].fileName, "a.vyk");
    EXPECT_EQ(split[0].line, 2u); // the line of the segment's first token
}

// A preprocessor #include, unlike $include, brings tokens of another file into the block itself,
// and these keep their own file name and line.
TEST(CodeBlocks, SplittingFollowsTheFileOfEachToken)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "hlsl Main {\n before\n#include \"part.h\"\n after\n}\n"}, {"part.h", "inside\n"}}, 1);
    ASSERT_FALSE(run.failed) << run.err;
    const VYK::ShaderFile& file = *run.Model().files[0];
    VYK::resizable_array<VYK::CodeBlockSegment> segments;
    VYK::ExpandCodeBlockIncludes(file.codeBlocks, *file.codeBlocks[0], segments);
    VYK::resizable_array<VYK::CodeBlockSegment> split;
    VYK::SplitSegmentsByFile(segments, split);
    // The block has no $include, so the three pieces come from the changes of file alone: a.vyk,
    // part.h and a.vyk again.
    ASSERT_EQ(split.Count(), 3u);
    const char* files[] = {"a.vyk", "part.h", "a.vyk"};
    const uint32_t lines[] = {2, 1, 4};
    const char* texts[] = {"before", "inside", "after"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(split[i].fileName, files[i]);
        EXPECT_EQ(split[i].line, lines[i]);
        EXPECT_EQ(TextOf(split[i]), texts[i]);
    }
}

TEST(CodeBlocks, LongIncludeChainsAndCyclesNeverExhaustTheStack)
{
    // Deep enough that a walk using one large stack frame per include would be at risk.
    constexpr int kChain = 10000;
    std::string chain;
    // Block 0 reads: hlsl B0 { t0 $include "B1"; }. The last block, B9999, has no include and so
    // ends the chain.
    for (int i = 0; i < kChain; ++i)
        chain += "hlsl B" + std::to_string(i) + " { t" + std::to_string(i) +
                 (i + 1 < kChain ? " $include \"B" + std::to_string(i + 1) + "\";" : std::string()) + " }\n";
    {
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", chain}});
        // The message is cut to 500 characters because a source of 10000 blocks could produce a
        // very long one.
        ASSERT_FALSE(run.failed) << run.err.substr(0, 500);
        const VYK::ShaderFile& file = *run.Model().files[0];
        VYK::resizable_array<VYK::CodeBlockSegment> segments;
        VYK::ExpandCodeBlockIncludes(file.codeBlocks, *file.codeBlocks[0], segments);
        uint32_t tokens = 0;
        for (const VYK::CodeBlockSegment& segment : segments)
            for (CPreprocessor::TokenIterator at = segment.begin; !(at == segment.end); ++at)
                ++tokens;
        // Each block adds exactly one token of its own, so this total means that no block is lost
        // or repeated and that the directives leave no tokens behind.
        EXPECT_EQ(tokens, static_cast<uint32_t>(kChain));
    }
    constexpr int kCycle = 1000;
    std::string cycle;
    // The remainder closes the ring: C999 includes C(1000 % 1000), which is C0.
    for (int i = 0; i < kCycle; ++i)
        cycle += "hlsl C" + std::to_string(i) + " { $include \"C" + std::to_string((i + 1) % kCycle) + "\"; }\n";
    {
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", cycle}});
        EXPECT_TRUE(run.failed);
        EXPECT_EQ(run.err, "a.vyk(1000): ERROR: Include cycle found on code block 'C999'\n");
    }
}

TEST(CodeBlocks, HlslBlocksRefuseFormatsWithTooFewComponentsForAnInput)
{
    TemporaryWorkingFolder folder;
    ExtractionRun run({{"a.vyk", "vertexformat VF_Flat { float2 p : POSITION; float4 n : NORMAL; }\n"
                                 "vertexformat VF_Full { float3 p : POSITION; }\nhlsl VS { }\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    // The cast is unchecked and holds because the source's only block is an hlsl one. The
    // reference is not const, as the inputs are filled in by hand below.
    auto& block = *static_cast<VYK::HlslCodeBlock*>(run.Model().files[0]->codeBlocks[0]);
    // The two formats of the source are found at indices 1 and 2; index 0 is neither of them.
    const VYK::VertexFormat& flat = *run.Model().vertexFormats[1];
    const VYK::VertexFormat& full = *run.Model().vertexFormats[2];
    EXPECT_TRUE(block.AcceptsVertexFormat(flat)); // no inputs known yet
    block.vertexInputs[0] = {0, 3};               // POSITION as three components
    // The count brings the input into force; while it was zero, the same format was accepted.
    block.vertexInputCount = 1;
    // VF_Flat gives POSITION two components where the input needs three. Its four-component NORMAL
    // does not make up for that.
    EXPECT_FALSE(block.AcceptsVertexFormat(flat));
    EXPECT_TRUE(block.AcceptsVertexFormat(full));
}

} // namespace CodeBlockTests
