// Extraction of alpha, z, stencil-op and sampler states: defaults, required entries, value
// tables, ranges, duplicates, name prefixes and the same text reached twice by includes.
// Each source runs through preprocessing, parsing and extraction as a compile does, and the
// model is read afterwards.
#include "ShaderCompiler/Tests/ExtractionRun.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace RenderStateTests
{
using ShaderCompilerTest::ExtractionRun;
using ShaderCompilerTest::FindByName;
using ShaderCompilerTest::TemporaryWorkingFolder;

// One source with its full expected outcome, run by RunRows. An error message alone does not imply
// failed: some rows expect text on stderr from an extraction that succeeds.
struct Row
{
    const char* what;
    std::string source;
    bool failed;
    std::string err; // exact standard error
    // May be null. It is called for failed rows too, so a row can verify that a rejected state did
    // not enter the model.
    std::function<void(VYK::DefinitionSet&)> check;
};

// Goes to standard output when extraction of a.vyk fails, while the reasons go to standard error.
const char* const kExtractionError = "a.vyk: extraction compile error\n";

// Gives each row its own folder and model, so a definition in one row cannot collide with the same
// name in another.
void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TemporaryWorkingFolder folder;
        ExtractionRun run({{"a.vyk", row.source}});
        EXPECT_EQ(run.failed, row.failed);
        EXPECT_EQ(run.out, row.failed ? kExtractionError : "");
        // Compared whole, so wording, order, line numbers and the absence of further messages are
        // all part of the expectation.
        EXPECT_EQ(run.err, row.err);
        // An empty std::function tests false, which lets rows pass nullptr for no check.
        if (row.check)
            row.check(run.Model());
    }
}

TEST(RenderStates, AlphaStates)
{
    // The six entries that blending requires, with prefixed names such as ZHQBLEND_SRCALPHA mixed
    // with short ones such as INVSRCALPHA, so that both spellings are exercised.
    const std::string allBlend = "srcblend = ZHQBLEND_SRCALPHA; dstblend = INVSRCALPHA; srcalpha = ONE; "
                                 "dstalpha = DSTALPHA; blendfunc = ADD; blendfuncalpha = ZHQBLEND_MAX;";
    // The blend entries are waived when blendenable is false; a missing blendenable leaves them
    // required, as the row with nothing given shows. A message about an unknown value carries the
    // line of that value, one about the state the line where the state begins. A wrong name prefix
    // prints an error and drops the state without failing the run.
    RunRows({
        {"blendenable false needs only colorwrite", "alphastate AS_Off { blendenable = false; colorwrite = RGBA; }\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             VYK::AlphaState* state = FindByName(set.alphaStates, "AS_Off");
             ASSERT_NE(state, nullptr);
             EXPECT_EQ(state->blendEnable, 0);
             // RGBA sets four bits, 1 + 2 + 4 + 8 = 15.
             EXPECT_EQ(state->colorWriteMask, 15u);
             EXPECT_EQ(state->srcBlend, 1u); // defaults stay
             EXPECT_EQ(state->dstBlend, 0u);
             EXPECT_EQ(state->line, 1u);
             EXPECT_STREQ(state->fileName, "a.vyk");
         }},
        {"blendenable true with all six entries",
         "alphastate AS_On {\n blendenable = TRUE; " + allBlend +
             " colorwrite = rgb; blendcolor = {0.5, 1, 0.25, 2};\n}\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             VYK::AlphaState* state = FindByName(set.alphaStates, "AS_On");
             ASSERT_NE(state, nullptr);
             EXPECT_EQ(state->blendEnable, 1);
             // The six codes below are the numbers behind the names in allBlend, read from
             // prefixed and short spellings alike.
             EXPECT_EQ(state->srcBlend, 4u);
             EXPECT_EQ(state->dstBlend, 5u);
             EXPECT_EQ(state->srcAlpha, 1u);
             EXPECT_EQ(state->dstAlpha, 8u);
             EXPECT_EQ(state->blendFunc, 0u);
             EXPECT_EQ(state->blendFuncAlpha, 3u);
             // Lower-case rgb is accepted and lacks the alpha bit: 15 - 8 = 7.
             EXPECT_EQ(state->colorWriteMask, 7u);
             EXPECT_FLOAT_EQ(state->blendColor[0], 0.5f);
             EXPECT_FLOAT_EQ(state->blendColor[2], 0.25f);
             // The fourth component was written as 2 and is kept, not clamped to 1.
             EXPECT_FLOAT_EQ(state->blendColor[3], 2.0f);
         }},
        {"blendenable true missing every blend entry, in the fixed order",
         "alphastate AS_Bare {\n blendenable = true; colorwrite = All; }\n", true,
         "a.vyk(1): ERROR: Alpha state 'AS_Bare': blendfunc required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Bare': blendfuncalpha required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Bare': dstalpha required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Bare': dstblend required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Bare': srcalpha required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Bare': srcblend required.\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.alphaStates.Count(), 0u); }},
        {"a lower-case factor is unknown but still counts as given",
         "alphastate AS_Low {\n blendenable = true; " + allBlend + "\n srcblend = one;\n colorwrite = ALL; }\n", true,
         "a.vyk(3): ERROR: Don't know the meaning of 'one'.\n", nullptr},
        {"nothing given", "alphastate AS_Empty { alphatocoverage = maybe; }\n", true,
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': Invalid alphatocoverage (must be true or false): alphatocoverage\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': blendenable required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': blendfunc required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': blendfuncalpha required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': dstalpha required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': dstblend required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': srcalpha required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': srcblend required.\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Empty': colorwrite required.\n",
         nullptr},
        {"wrong forms and keys",
         "alphastate AS_Odd {\n blendenable = false; colorwrite = RGBA;\n shade = 3;\n tint = {1, 2, 3, 4};\n"
         " glow = ZERO;\n}\n",
         true,
         "a.vyk(1): ERROR: Alpha state 'AS_Odd': Invalid state type\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Odd': Invalid color: tint\n"
         "a.vyk(1): ERROR: Alpha state 'AS_Odd': Invalid ID: glow\n",
         nullptr},
        {"a name without its prefix is dropped and the pass succeeds",
         "alphastate Plain { blendenable = false; colorwrite = RGBA; }\n", false,
         "a.vyk(1): ERROR: alphastate names must begin with \"AS_\"\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.alphaStates.Count(), 0u); }},
    });
}

// A mask may be spelled with the letters r, g, b and a in mixed case and in another order, but a
// repeated or unknown letter rejects it. gAr lacks blue, so it gives 15 - 4 = 11. Whole words are
// matched more strictly: All and ALL are known, ALl is not.
TEST(RenderStates, ColorWriteMasks)
{
    struct MaskCase
    {
        const char* text;
        // Signed, so that -1 can mark a rejection while 0 stays a valid mask, the one for none.
        int64_t mask; // -1: rejected
    } cases[] = {
        {"RGBA", 15}, {"rgb", 7},  {"Rgb", 7}, {"ZHQ_COLOR_ALL", 15}, {"All", 15}, {"ALL", 15}, {"ZHQ_COLOR_RGB", 7},
        {"none", 0},  {"gAr", 11}, {"RR", -1}, {"rgbx", -1},          {"ALl", -1},
    };
    for (const MaskCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        TemporaryWorkingFolder folder;
        ExtractionRun run(
            {{"a.vyk", std::string("alphastate AS_M { blendenable = false; colorwrite = ") + c.text + "; }\n"}});
        if (c.mask < 0)
        {
            // A rejected mask fails the run even though blendenable is false, because colorwrite
            // is required in both cases.
            EXPECT_TRUE(run.failed);
            // The mask stays not given, so the required check reports it too.
            EXPECT_EQ(run.err, std::string("a.vyk(1): ERROR: Don't know what '") + c.text +
                                   "' means for color write\n"
                                   "a.vyk(1): ERROR: Alpha state 'AS_M': colorwrite required.\n");
            // The checks below read the state from the model, which belongs to the accepted masks.
            continue;
        }
        ASSERT_FALSE(run.failed) << run.err;
        VYK::AlphaState* state = FindByName(run.Model().alphaStates, "AS_M");
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->colorWriteMask, static_cast<uint32_t>(c.mask));
    }
}

// Both includes bring in a definition with the same file and line, and that counts as one
// definition, not as a redefinition. The next test has the same name at two different lines, which
// is an error.
TEST(RenderStates, SameTextThroughTwoIncludesIsKeptOnce)
{
    TemporaryWorkingFolder folder;
    // The sampler state is written in the including file itself, to show that extraction continues
    // there after the repeated include. It also mixes maxLOD with minlod, as the case of these
    // keys does not matter.
    ExtractionRun run({{"a.vyk", "#include \"shared.vyk\"\n#include \"shared.vyk\"\n"
                                 "samplerstate SS_Point { magfilter = ZHQT_POINT; minfilter = ZHQT_POINT;\n"
                                 " mipfilter = ZHQT_NONE; addressu = ZHQT_WRAP; addressv = ZHQT_WRAP;\n"
                                 " addressw = ZHQT_WRAP; maxanisotropy = 1; maxLOD = 1000; minlod = 0;\n"
                                 " mipbias = 0; }\n"},
                       {"shared.vyk", "alphastate AS_Shared { blendenable = false; colorwrite = RGBA; }\n"}},
                      1);
    EXPECT_FALSE(run.failed) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.Model().alphaStates.Count(), 1u);
    VYK::SamplerState* sampler = FindByName(run.Model().samplerStates, "SS_Point");
    ASSERT_NE(sampler, nullptr);
    // The state is listed with its file as well as in the model.
    EXPECT_EQ(run.Model().files[0]->samplerStates.Count(), 1u);
    EXPECT_FLOAT_EQ(sampler->maxLod, 1000.0f);
    // Index 2 is the mip filter, and ZHQT_NONE is stored as 0.
    EXPECT_EQ(sampler->filterAndAddress[2], 0u);
}

// The repeated name is reported at its own line first and then at the line of the earlier
// definition. The z state rows leave an empty line between the two, so the numbers expected are 3
// and 1.
TEST(RenderStates, RedefinitionAtAnotherLineNamesTheFirst)
{
    RunRows({
        {"alpha state",
         "alphastate AS_A { blendenable = false; colorwrite = RGBA; }\n"
         "alphastate AS_A { blendenable = false; colorwrite = RGB; }\n",
         true,
         "a.vyk(2): ERROR: Redefinition of alpha state named: 'AS_A'\n"
         "a.vyk(1): ERROR: Previous definition of 'AS_A' here.\n",
         [](VYK::DefinitionSet& set) {
             // The first definition survives with its RGBA mask of 15; the RGB mask of the second
             // would have been 7.
             ASSERT_EQ(set.alphaStates.Count(), 1u);
             EXPECT_EQ(set.alphaStates[0]->colorWriteMask, 15u);
         }},
        {"z state",
         "zstate ZS_A { zenable = false; cullmode = CW; }\n\nzstate ZS_A { zenable = false; cullmode = CCW; }\n", true,
         "a.vyk(3): ERROR: Redefinition of zstate 'ZS_A'.\na.vyk(1): ERROR: Previous definition of 'ZS_A' here.\n",
         nullptr},
    });
}

// What a z state must give depends on its switches: zwrite and comparefunc are waived when zenable
// is false, and stencilenable = true adds both stencil-op names.
TEST(RenderStates, ZStates)
{
    // Masks are checked before they are narrowed. 256 is the first value past the range, and
    // 1099511627776 is 2^40, whose low 32 bits are zero, so a check after narrowing would let it
    // pass. An unknown cull mode is reported twice: once as a value without meaning, then as a
    // missing entry, because it was not stored.
    RunRows({
        {"zenable false needs only zenable and cullmode", "zstate ZS_Off { zenable = false; cullmode = ZHQCULL_CW; }\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             VYK::ZState* state = FindByName(set.zStates, "ZS_Off");
             ASSERT_NE(state, nullptr);
             EXPECT_EQ(state->zEnable, 0);
             EXPECT_EQ(state->cullMode, 0u);
             // Comparison and stencil mask were not written in the source, so these are the
             // defaults that remain.
             EXPECT_EQ(state->compareFunc, 7u);
             EXPECT_EQ(state->stencilReadMask, 255u);
         }},
        {"stencilenable true also needs both stencil-op names",
         "zstate ZS_St {\n zenable = true; zwrite = false; comparefunc = LESSEQUAL; cullmode = NONE;\n"
         " stencilenable = true; stencilcw = SOP_Keep;\n}\n",
         true, "a.vyk(1): ERROR: Z state 'ZS_St': stencilccw required.\n", nullptr},
        {"complete stencil state",
         "zstate ZS_Full {\n zenable = true; zwrite = true; comparefunc = ZHQCMP_GREATER; cullmode = CCW;\n"
         " stencilenable = true; stencilcw = SOP_A; stencilccw = SOP_B;\n stencilwritemask = 0x0f;"
         " stencilreadmask = 017; depthbias = -0.5;\n}\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             VYK::ZState* state = FindByName(set.zStates, "ZS_Full");
             ASSERT_NE(state, nullptr);
             EXPECT_EQ(state->compareFunc, 4u);
             EXPECT_EQ(state->cullMode, 1u);
             // The stencil operations are kept by name at this stage. The source defines neither
             // SOP_A nor SOP_B, and extraction still succeeds.
             EXPECT_STREQ(state->stencilClockwiseName, "SOP_A");
             EXPECT_STREQ(state->stencilCounterClockwiseName, "SOP_B");
             // Written as 0x0f and 017, so hexadecimal and octal are both read: 017 is 1 * 8 + 7 =
             // 15.
             EXPECT_EQ(state->stencilWriteMask, 15u);
             EXPECT_EQ(state->stencilReadMask, 15u);
             // The minus sign belongs to the value and must survive parsing.
             EXPECT_FLOAT_EQ(state->depthBias, -0.5f);
         }},
        {"read mask 256 is out of range and keeps its low bits",
         "zstate ZS_Mask { zenable = false; cullmode = CW; stencilreadmask = 256; }\n", true,
         "a.vyk(1): ERROR: Z state 'ZS_Mask': Mask outside [0,255] range.\n", nullptr},
        {"a 2^40 mask is out of range, not wrapped into it",
         "zstate ZS_Big { zenable = false; cullmode = CW; stencilwritemask = 1099511627776; }\n", true,
         "a.vyk(1): ERROR: Z state 'ZS_Big': Mask outside [0,255] range.\n", nullptr},
        {"zenable not false needs zwrite and comparefunc, unknown cull mode",
         "zstate ZS_Need {\n cullmode = BACK;\n}\n", true,
         "a.vyk(2): ERROR: Don't know the meaning of 'BACK'.\n"
         "a.vyk(1): ERROR: Z state 'ZS_Need': zenable required.\n"
         "a.vyk(1): ERROR: Z state 'ZS_Need': cullmode required.\n"
         "a.vyk(1): ERROR: Z state 'ZS_Need': zwrite required.\n"
         "a.vyk(1): ERROR: Z state 'ZS_Need': comparefunc required.\n",
         nullptr},
        {"wrong keys per value form",
         "zstate ZS_Keys { zenable = false; cullmode = CW; depth = 2; bias = 1.5; zwrite = sometimes; }\n", true,
         "a.vyk(1): ERROR: Z state 'ZS_Keys': Invalid UINT ID: depth\n"
         "a.vyk(1): ERROR: Z state 'ZS_Keys': Invalid FLOAT ID: bias\n"
         "a.vyk(1): ERROR: z state 'ZS_Keys': Invalid zwrite (must be true or false): zwrite\n",
         nullptr},
        {"prefix", "zstate Depth { zenable = false; cullmode = CW; }\n", false,
         "a.vyk(1): ERROR: zstate names must begin with \"ZS_\"\n", nullptr},
    });
}

// Stencil operations need their ZHQ_STENCIL_ prefix, while func takes the short EQUAL. The value
// KEEP is therefore unknown, and passop is then reported as missing along with the entries that
// were not written.
TEST(RenderStates, StencilOpStates)
{
    RunRows({
        {"all four entries",
         "stencilopstate SOP_Inc { failop = ZHQ_STENCIL_KEEP; depthfailop = ZHQ_STENCIL_ZERO;"
         " passop = ZHQ_STENCIL_INCR; func = EQUAL; }\n",
         false, "",
         [](VYK::DefinitionSet& set) {
             VYK::StencilOpState* state = FindByName(set.stencilOpStates, "SOP_Inc");
             ASSERT_NE(state, nullptr);
             // One bit for each of the four entries, so 0x0F says that the state is complete.
             EXPECT_EQ(state->given, 0x0F);
             EXPECT_EQ(state->passOp, 6u);
             EXPECT_EQ(state->func, 2u);
         }},
        {"short names are not stencil operations, missing entries in order",
         "stencilopstate SOP_Short {\n passop = KEEP;\n level = 3;\n}\n", true,
         "a.vyk(2): ERROR: Don't know the meaning of 'KEEP'.\n"
         "a.vyk(1): ERROR: Stencil op state 'SOP_Short': Invalid state type\n"
         "a.vyk(1): ERROR: Stencil op state 'SOP_Short': depthfailop required.\n"
         "a.vyk(1): ERROR: Stencil op state 'SOP_Short': failop required.\n"
         "a.vyk(1): ERROR: Stencil op state 'SOP_Short': passop required.\n"
         "a.vyk(1): ERROR: Stencil op state 'SOP_Short': func required.\n",
         nullptr},
    });
}

// Holds the required sampler entries except magfilter and maxanisotropy, which each row that uses
// it adds itself in order to vary them. The leading space separates it from the text before it.
const char* const kFullSampler = " minfilter = ZHQT_LINEAR; mipfilter = ZHQT_LINEAR; addressu = ZHQT_CLAMP;"
                                 " addressv = ZHQT_MIRROR; addressw = ZHQT_BORDER_ZERO; maxLOD = 12.5; minLOD = 0;"
                                 " mipbias = -1.0;";

// A repeated magfilter is reported but does not fail the run. Writing 4.0 for maxanisotropy does
// fail: the value has the wrong form, is not stored, and so the entry is reported as missing too.
// The required-entry messages for the other keys are worded differently from the one for
// magfilter, and the exact comparison depends on that.
TEST(RenderStates, SamplerStates)
{
    RunRows({
        {"magfilter twice keeps the first and still succeeds",
         std::string("samplerstate SS_Twice {\n magfilter = ZHQT_ANISO;\n magfilter = ZHQT_POINT;") + kFullSampler +
             " maxanisotropy = 8; func = LESS; func = GREATER; srgb = True; }\n",
         false, "a.vyk(1): ERROR: Sampler state 'SS_Twice': Duplicate state: magfilter\n",
         [](VYK::DefinitionSet& set) {
             VYK::SamplerState* state = FindByName(set.samplerStates, "SS_Twice");
             ASSERT_NE(state, nullptr);
             // This is the value of ZHQT_ANISO from the first magfilter; the later ZHQT_POINT was
             // ignored.
             EXPECT_EQ(state->filterAndAddress[0], 3u);
             // Filters fill indices 0 to 2 and addresses 3 to 5, so this is addressw with
             // ZHQT_BORDER_ZERO.
             EXPECT_EQ(state->filterAndAddress[5], 3u);
             EXPECT_EQ(state->maxAnisotropy, 8u);
             EXPECT_EQ(state->func, 4u); // func may repeat: the last wins
             // True is accepted with a capital, whereas the row with nothing given shows that on
             // is not a boolean here.
             EXPECT_EQ(state->srgb, 1);
             EXPECT_FLOAT_EQ(state->maxLod, 12.5f);
             EXPECT_FLOAT_EQ(state->mipBias, -1.0f);
             // The first sampler state in the model has index 0.
             EXPECT_EQ(state->listIndex, 0u);
             // The duplicated entry must not list the state twice in its file.
             EXPECT_EQ(set.files[0]->samplerStates.Count(), 1u);
         }},
        {"maxanisotropy written as a float",
         std::string("samplerstate SS_Float { magfilter = ZHQT_POINT;") + kFullSampler + " maxanisotropy = 4.0; }\n",
         true,
         "a.vyk(1): ERROR: Sampler state 'SS_Float': Invalid FLOAT: maxanisotropy\n"
         "a.vyk(1): ERROR: Sampler stage SS_Float : maxanisotropy required.\n",
         nullptr},
        {"nothing given", "samplerstate SS_None { srgb = on; }\n", true,
         "a.vyk(1): ERROR: Sampler state 'SS_None': Invalid srgb (must be true or false): srgb\n"
         "a.vyk(1): ERROR: Sampler state 'SS_None': magfilter required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : minfilter required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : mipfilter required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : addressu required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : addressv required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : addressw required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : maxanisotropy required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : maxLOD required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : minLOD required.\n"
         "a.vyk(1): ERROR: Sampler stage SS_None : mipbias required.\n",
         nullptr},
        {"prefix is case-sensitive",
         std::string("samplerstate ss_low { magfilter = ZHQT_POINT;") + kFullSampler + " maxanisotropy = 1; }\n", false,
         "a.vyk(1): ERROR: Sampler state names must begin with \"SS_\"\n",
         [](VYK::DefinitionSet& set) { EXPECT_EQ(set.samplerStates.Count(), 0u); }},
    });
}

// The first failing kind ends the file: a failed sampler state keeps the alpha pass from
// running at all.
TEST(RenderStates, FirstFailingPassEndsTheFile)
{
    TemporaryWorkingFolder folder;
    // Both states are faulty, and the alpha state stands first in the source. The sampler error
    // alone is expected, so the order of the passes decides, not the order in the file.
    ExtractionRun run(
        {{"a.vyk", "alphastate AS_Bad { blendenable = maybe; }\nsamplerstate SS_Bad { magfilter = ZHQT_POINT; }\n"}});
    EXPECT_TRUE(run.failed);
    EXPECT_EQ(run.out, kExtractionError);
    // Searches for the words that begin the alpha state errors seen above, so whichever of them
    // AS_Bad might cause would be caught.
    EXPECT_EQ(run.err.find("Alpha state"), std::string::npos) << run.err;
    // Shows that the sampler pass did run, so the missing alpha messages are not the result of an
    // earlier stop such as a parse error.
    EXPECT_NE(run.err.find("Sampler stage SS_Bad : minfilter required."), std::string::npos);
}

} // namespace RenderStateTests
