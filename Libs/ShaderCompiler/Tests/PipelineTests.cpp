// Extraction of pipelines: required state names, colour and depth configurations brought to
// equal counts, their AA modes, format names, labels and redefinitions.
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PipelineTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Returns null when the model has no pipeline of that name, so tests assert the result before they
// use it.
const VYK::Pipeline* FindPipeline(ExtractionRun& run, const char* name)
{
    return ShaderCompilerTest::FindByName(run.Model().pipelines, name);
}

std::string Pipeline(const std::string& body)
{
    return "pipeline PL_Main {\n alphastate = AS_Blend; zstate = ZS_Depth;\n" + body + "\n}\n";
}

// What one configuration of the extracted pipeline should hold.
struct Config
{
    uint32_t count;
    // Lists the formats in use, as the numbers the model stores. The slots after them are expected
    // to be 0.
    std::vector<uint32_t> formats;
    // A pipeline that has colour formats but names no depth format is expected to store 1000 here.
    uint32_t depth;
};

// A side with a single entry is repeated to match the other. Three colour lists with one zformat
// become three configurations that all have depth 45, and one colour list with three depth formats
// becomes three with the same colour.
TEST(Pipelines, ConfigurationsAreBroughtToEqualCounts)
{
    struct Row
    {
        const char* what;
        std::string body;
        // Colour targets in each configuration, not their sum: three lists of one format give 1,
        // and depth alone gives 0.
        uint32_t targets;
        std::vector<Config> configs;
    } rows[] = {
        {"two colour formats and no depth", "labels = {Main}; colorformats = {RGBA8, R16F};", 2, {{2, {28, 54}, 1000}}},
        {"three colour lists share one zformat",
         "labels = {Main}; colorformats = {{RGBA8}, {BGRA8}, {R5G6B5}}; zformat = D24S8;",
         1,
         {{1, {28}, 45}, {1, {87}, 45}, {1, {1003}, 45}}},
        {"one colour list repeated for three depth formats",
         "labels = {Main}; colorformats = {RGBA16F}; zformats = {D32, D16, D24_UNORM_S8_UINT};",
         1,
         {{1, {10}, 40}, {1, {10}, 55}, {1, {10}, 45}}},
        {"depth only gives configurations without colour targets",
         "labels = {Main}; zformats = {D32_FLOAT, D16_UNORM};",
         0,
         {{0, {}, 40}, {0, {}, 55}}},
        {"four formats are accepted",
         "labels = {Main}; colorformats = {R8, RG8, RGBA8, R32F};",
         4,
         {{4, {61, 49, 28, 41}, 1000}}},
        {"a second colorformats replaces the first",
         "labels = {Main}; colorformats = {R8}; colorformats = {RG16, R16};",
         2,
         {{2, {35, 56}, 1000}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh folder, so no source or output of one row can reach the next.
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", Pipeline(row.body)}});
        ASSERT_FALSE(run.failed) << run.err;
        EXPECT_EQ(run.err, "");
        const VYK::Pipeline* pipeline = FindPipeline(run, "PL_Main");
        ASSERT_NE(pipeline, nullptr);
        EXPECT_EQ(pipeline->colorTargetCount, row.targets);
        ASSERT_EQ(pipeline->colorConfigs.Count(), row.configs.size());
        // Colour and depth are separate arrays joined by their index, so both must have the same
        // length before the loop reads them side by side.
        ASSERT_EQ(pipeline->depthFormats.Count(), row.configs.size());
        for (uint32_t i = 0; i < row.configs.size(); ++i)
        {
            EXPECT_EQ(pipeline->colorConfigs[i].count, row.configs[i].count) << i;
            // Goes over all four slots, not just the used ones, so a format left over from a
            // replaced list would be noticed. In the last row R8 is dropped and slots 2 and 3 must
            // be 0.
            for (uint32_t f = 0; f < 4; ++f)
                EXPECT_EQ(pipeline->colorConfigs[i].formats[f],
                          f < row.configs[i].formats.size() ? row.configs[i].formats[f] : 0u)
                    << i << " " << f;
            EXPECT_EQ(pipeline->depthFormats[i], row.configs[i].depth) << i;
        }
    }
}

// "aamodes" names each configuration's sample counts (any, multisampled, single), or one for
// all of them; without it every configuration takes every count.
TEST(Pipelines, AAModesNameEachConfigurationsSampleCounts)
{
    // The expected numbers are 0 for any, 1 for multisampled and 2 for single. One row gives
    // aamodes before the formats, so the modes cannot be matched to configurations until the whole
    // pipeline has been read.
    struct Row
    {
        const char* what;
        std::string body;
        std::vector<uint8_t> modes; // by configuration
    } rows[] = {
        {"none given", "labels = {Main}; colorformats = {{RGBA8}, {R10G10B10A2_UNORM}};", {0, 0}},
        {"one each",
         "labels = {Main}; colorformats = {{RGBA8}, {R10G10B10A2_UNORM}}; aamodes = {any, single};",
         {0, 2}},
        {"one for all, given before the formats",
         "labels = {Main}; aamodes = {multisampled}; colorformats = {{RGBA8}, {BGRA8}, {R16F}};",
         {1, 1, 1}},
        {"depth configurations count too", "labels = {Main}; zformats = {D32, D16}; aamodes = {single, any};", {2, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", Pipeline(row.body)}});
        ASSERT_FALSE(run.failed) << run.err;
        const VYK::Pipeline* pipeline = FindPipeline(run, "PL_Main");
        ASSERT_NE(pipeline, nullptr);
        ASSERT_EQ(pipeline->colorConfigs.Count(), row.modes.size());
        // AAModeOf is asked for each configuration, which covers the pipelines that give one mode
        // for all or none at all.
        for (uint32_t i = 0; i < row.modes.size(); ++i)
            EXPECT_EQ(VYK::AAModeOf(*pipeline, i), row.modes[i]) << i;
    }
}

TEST(Pipelines, NamesLabelsAndTheWarningForNone)
{
    TemporaryWorkingFolder folder;
    // PL_Bare has its states and a UAV set but no labels, which is worth a warning and does not
    // fail the compile.
    ExtractionRun run({{"a.vyk", "pipeline PL_Bare { alphastate = AS_A; zstate = ZS_A; uavset = UAV_A; }\n"
                                 "pipeline PL_Labels { alphastate = AS_A; zstate = ZS_A; labels = {One, Two};"
                                 " labels = {Three}; }\n"}});
    ASSERT_FALSE(run.failed) << run.err;
    EXPECT_EQ(run.err, "a.vyk(1): WARNING: Pipeline 'PL_Bare' has no labels.\n");
    const VYK::Pipeline* bare = FindPipeline(run, "PL_Bare");
    ASSERT_NE(bare, nullptr);
    // Without colour or depth formats there are no configurations at all, not one empty one.
    EXPECT_EQ(bare->colorConfigs.Count(), 0u);
    EXPECT_EQ(bare->depthFormats.Count(), 0u);
    EXPECT_STREQ(bare->alphaStateName, "AS_A");
    EXPECT_STREQ(bare->uavSetName, "UAV_A");
    const VYK::Pipeline* labelled = FindPipeline(run, "PL_Labels");
    ASSERT_NE(labelled, nullptr);
    // Label lists add up, 2 + 1 = 3, in the order of the source. This differs from colorformats,
    // where a second list replaces the first.
    ASSERT_EQ(labelled->labels.Count(), 3u);
    EXPECT_STREQ(labelled->labels[2], "Three");
}

TEST(Pipelines, Failures)
{
    // Each row compares the complete error text, so it also fixes the order of the messages and
    // that none is added. Reading goes on after an error: a row with an unknown format and uneven
    // lists reports both, and the missing states come after the wrong keys, once the entries have
    // been read.
    struct Row
    {
        const char* what;
        // The whole file, since the last row has to leave out the states that Pipeline() would
        // add.
        std::string source;
        std::string err;
    } rows[] = {
        {"two colour lists and three depth formats",
         Pipeline("labels = {M}; colorformats = {{R8}, {R16}}; zformats = {D16, D32, D24S8};"),
         "a.vyk(1): ERROR: Pipeline 'PL_Main': has 2 color configs and 3 depth configs.  The numbers must match\n"},
        {"five colour formats", Pipeline("labels = {M}; colorformats = {R8, R8, R8, R8, R8};"),
         "a.vyk(1): ERROR: Pipeline 'PL_Main': Too many color target formats.\n"},
        {"depth names are case-sensitive", Pipeline("labels = {M}; zformat = d24s8;"),
         "a.vyk(1): ERROR: Pipeline 'PL_Main': 'd24s8' is not a recognized 'depthformat'.\n"},
        {"unknown colour format and lists of different lengths",
         Pipeline("labels = {M}; colorformats = {{R8, R16}, {R8}, {RGB9}};"),
         "a.vyk(1): ERROR: Pipeline 'PL_Main': RGB9 is not a recognized 'colorformat'.\n"
         "a.vyk(1): ERROR: Pipeline 'PL_Main': color format lists have different lengths\n"},
        {"an AA mode not known", Pipeline("labels = {M}; colorformats = {R8}; aamodes = {double};"),
         "a.vyk(1): ERROR: Pipeline 'PL_Main': 'double' is not a recognized 'aamode'.\n"},
        {"two AA modes for three configurations",
         Pipeline("labels = {M}; colorformats = {{R8}, {R16}, {RGBA8}}; aamodes = {any, single};"),
         "a.vyk(1): ERROR: Pipeline 'PL_Main': has 3 color configs and 2 aa modes.  The numbers must match\n"},
        {"a label that is not a name is reported once, the rest still read", Pipeline("labels = {A, {B}, C};"),
         "a.vyk(1): ERROR: Expected an ID\n"},
        {"states required, wrong keys",
         "pipeline PL_None {\n labels = {M}; blend = AS_A; shades = {A}; depth = 3;\n}\n",
         "a.vyk(1): ERROR: Pipeline 'PL_None': Invalid ID: blend\n"
         "a.vyk(1): ERROR: Pipeline 'PL_None': Invalid ID list: shades\n"
         "a.vyk(1): ERROR: Pipeline 'PL_None': Invalid state type\n"
         "a.vyk(1): ERROR: Pipeline 'PL_None': alphastate required.\n"
         "a.vyk(1): ERROR: Pipeline 'PL_None': zstate required.\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", row.source}});
        EXPECT_TRUE(run.failed);
        // The summary line goes to standard output once for the file, however many errors were
        // written to the error stream.
        EXPECT_EQ(run.out, "a.vyk: extraction compile error\n");
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(Pipelines, OneNameInTwoFilesFailsEvenWhenIdentical)
{
    TemporaryWorkingFolder folder;
    // Both files get the same text, which shows that the name alone makes a redefinition and the
    // contents are not compared.
    const std::string text = Pipeline("labels = {M};");
    ExtractionRun run({{"a.vyk", text}, {"b.vyk", text}});
    EXPECT_TRUE(run.failed);
    // Files are taken in the given order, so the second one is at fault. Its error comes first and
    // is followed by the place of the earlier definition.
    EXPECT_EQ(run.out, "b.vyk: extraction compile error\n");
    EXPECT_EQ(run.err, "b.vyk(1): ERROR: Redefinition of pipeline 'PL_Main'.\n"
                       "a.vyk(1): ERROR: Previous definition of 'PL_Main' here.\n");
    // The name can still be found in the model after the failed run.
    ASSERT_NE(FindPipeline(run, "PL_Main"), nullptr);
}

} // namespace PipelineTests
