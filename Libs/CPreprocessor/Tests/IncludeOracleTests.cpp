// GNU cpp as an independent oracle for whole files: the fixtures use only #ifdef, #ifndef,
// #else, #define, #undef, #include and macros, whose meaning is C's. Tokens are compared,
// not spacing or line markers.
#include "CPreprocessor/Tests/PreprocessSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace IncludeOracleTests
{
using Strings = std::vector<std::string>;

const std::string kFixtures = CPREPROCESSOR_FIXTURES;

bool HaveCpp()
{
    return std::system("cpp --version > /dev/null 2>&1") == 0;
}

// Runs cpp on the file and splits its output with the project's own lexer, so both sides are cut
// into tokens the same way and the comparison is about directives and macros.
Strings CppTokens(const std::string& file, const std::string& includeFolder)
{
    // No line markers, no predefined macros and no system folders, so cpp sees just what the
    // fixtures give. The paths stand in single quotes and must not contain one.
    const std::string command = "cpp -P -undef -nostdinc -I '" + includeFolder + "' '" + file + "' 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        pclose(pipe);
    }
    CPreprocessorTest::PooledList tokens;
    tokens.list.AppendFromText(text.c_str());
    return CPreprocessorTest::Texts(tokens.list);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IncludeOracle, FixturesGiveTheTokensOfGnuCpp)
{
    if (!HaveCpp())
        GTEST_SKIP() << "cpp is not installed";
    const std::string includeFolder = kFixtures + "/include";
    const char* folders[] = {includeFolder.c_str()};
    for (const char* name : {"lanterns.vyk", "orchard.vyk"})
    {
        SCOPED_TRACE(name);
        const std::string path = kFixtures + "/" + name;
        CPreprocessor::DefaultIncludeHandler handler;
        // The including file's folder comes first, then the include folder, which is the order cpp
        // uses for the quoted form.
        handler.Init(folders, 1, true);
        CPreprocessorTest::RunInputs inputs;
        inputs.angle = inputs.quote = &handler;
        inputs.fileName = path.c_str();
        const CPreprocessorTest::RunResult result = CPreprocessorTest::RunPreprocessor(ReadFile(path), inputs);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(result.messages);
        EXPECT_TRUE(result.messages.empty()) << ::testing::PrintToString(result.messages);
        const Strings expected = CppTokens(path, includeFolder);
        // The error output of cpp is thrown away and a failed run gives few or no tokens. This
        // lower bound keeps such a run from passing as an expected result.
        ASSERT_GT(expected.size(), 20u);
        EXPECT_EQ(result.plainTokens, expected);
    }
}

} // namespace IncludeOracleTests
