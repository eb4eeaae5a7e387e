// Target names and the five predicates that choose the passes of a target.
#include "ShaderCompiler/ShaderCompiler.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace TargetTests
{
using ShaderCompilerTest::OutputCapture;

// Checks how target numbers map to names and to the five predicates, including numbers that match
// no target. Both tests cast plain integers to the target type and capture stdout around the call,
// because an unrecognised number yields a fallback answer plus this message. The message is
// compared whole, so printing it twice or adding other text fails the test.
constexpr const char* kUnknown = "UNIMPLEMENTED TARGET!\n";

TEST(ShaderCompilerTargets, NamesFormPackageFileNames)
{
    const char* const expected[] = {"DX9", "Xbox", "PS3", "DX11", "DX12", "GLES2", "Mantle", "OpenGL", "Metal"};
    OutputCapture capture;
    for (int32_t value = 0; value < 9; ++value)
        EXPECT_STREQ(VYK::TargetName(static_cast<VYK::Target>(value)), expected[value]);
    EXPECT_EQ(capture.Stdout(), "") << "known targets print nothing";

    // 9 is the first number past the known names and -1 lies below them, so both ends of the range
    // are covered.
    for (int32_t value : {9, 99, -1})
    {
        OutputCapture unknown;
        EXPECT_STREQ(VYK::TargetName(static_cast<VYK::Target>(value)), "Unknown");
        EXPECT_EQ(unknown.Stdout(), kUnknown);
    }
}

// T true, F false silently, U false with the message.
struct PredicateRow
{
    // A plain integer, so that the table can also hold 9 and -5, which name no target.
    int32_t target;
    const char* answers; // Hlsl, Glsl, Gles2, Mantle, Metal
};

const PredicateRow kPredicateRows[] = {
    {VYK::TARGET_DX9, "TFFUF"},
    {VYK::TARGET_XBOX, "UUUUU"},
    {VYK::TARGET_PS3, "UUUUU"},
    {VYK::TARGET_DX11, "TFFFF"},
    {VYK::TARGET_DX12, "TFFFF"},
    {VYK::TARGET_GLES2, "FTTFF"},
    {VYK::TARGET_MANTLE, "FFFTF"},
    {VYK::TARGET_OPENGL, "FTFFF"},
    {VYK::TARGET_METAL, "FFFFT"},
    {9, "UUUUU"},
    {-5, "UUUUU"},
};

TEST(ShaderCompilerTargets, PredicatesAnswerPerTarget)
{
    bool (*const predicates[])(VYK::Target) = {VYK::IsHlslTarget, VYK::IsGlslTarget, VYK::IsGles2Target,
                                               VYK::IsMantleTarget, VYK::IsMetalTarget};
    for (const PredicateRow& row : kPredicateRows)
        for (int p = 0; p < 5; ++p)
        {
            SCOPED_TRACE("target " + std::to_string(row.target) + " predicate " + std::to_string(p));
            OutputCapture capture;
            const bool answer = predicates[p](static_cast<VYK::Target>(row.target));
            EXPECT_EQ(answer, row.answers[p] == 'T');
            // For DX9, "TFFUF" has U at index 3, so the Mantle predicate must return false and
            // print the message, while the F answers must print nothing.
            EXPECT_EQ(capture.Stdout(), row.answers[p] == 'U' ? kUnknown : "");
        }
}

} // namespace TargetTests
