// GNU cpp as an independent oracle for the expansions whose meaning is C's (no pasting, no
// argument-count warnings, no stringized literals other than strings).
#include "CPreprocessor/Tests/MacroSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace MacroOracleTests
{
using CPreprocessorTest::MacroRun;
using Strings = std::vector<std::string>;

struct Row
{
    // Each entry is the text after "#define", and the order is the order of definition.
    Strings definitions;
    const char* input;
};

// Both sides must agree on token spellings alone. For example, "F(a,b) b a" called with (1,2) and
// (3,(4)) has to give (3,(4)) (1,2) from both.
const Row kRows[] = {
    {{"F(x) (x+1)"}, "F(2)"},
    {{"F (x)"}, "F(2)"},
    {{"F(x) #x"}, "F(a b)"},
    {{"F(x) #x"}, "F(\"a\\\\b\" \"q\")"},
    {{"F(x) #x"}, "F(\"say \\\"hi\\\"\")"},
    {{"F(a, ...) a __VA_ARGS__"}, "F(1, 2, 3)"},
    {{"A A"}, "A"},
    {{"A B", "B A"}, "A B"},
    {{"F(x) x"}, "F + F"},
    {{"ONE 1", "F(x) x x"}, "F(ONE)"},
    {{"F(x) (x+1)"}, "F(F(F(2)))"},
    {{"F(a,b) a-b"}, "F(1, F(2, 3))"},
    {{"G(x) <x>", "F(x) G(x)"}, "F(1)"},
    {{"A0 x y", "A1 A0 A0", "A2 A1 A1", "A3 A2 A2"}, "A3 A3"},
    {{"F(a,b) b a"}, "F((1,2),(3,(4)))"},
    {{"F(a,b) b a", "G(x) [x]"}, "F((1,(2,3)),G(((4),5))) F((x),G(G(y)))"},
    {{"MAX(a,b) ((a)>(b)?(a):(b))", "N 4"}, "MAX(N, MAX(1, 2))"},
    {{"str(s) # s", "xstr(s) str(s)", "VALUE 42"}, "str(VALUE) xstr(VALUE)"},
    {{"both(x) #x x", "VALUE 42"}, "both(VALUE)"},
};

bool HaveCpp()
{
    // The shell returns a nonzero status when it cannot find the command.
    return std::system("cpp --version > /dev/null 2>&1") == 0;
}

// Writes the row as a C source file, runs cpp on it and splits the output with the project's own
// lexer, so differences in blanks and line breaks do not count.
Strings RunCpp(const Row& row)
{
    // The process id keeps test processes that run at the same time from sharing a file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("cpreprocessor-oracle-" + std::to_string(getpid()) + ".c");
    {
        // The inner scope closes the stream, which flushes the file before cpp reads it.
        std::ofstream source(file);
        for (const std::string& definition : row.definitions)
            source << "#define " << definition << "\n";
        source << row.input << "\n";
    }
    // Without -P the output would contain line markers, which would be lexed as tokens.
    const std::string command = "cpp -P " + file.string() + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        pclose(pipe);
    }
    std::filesystem::remove(file);
    // The tokens point into text, so it has to outlive them; Texts returns strings of its own.
    CPreprocessorTest::PooledList tokens;
    tokens.list.AppendFromText(text.c_str());
    return CPreprocessorTest::Texts(tokens.list);
}

TEST(MacroOracle, SameTokensAsGnuCpp)
{
    if (!HaveCpp())
        GTEST_SKIP() << "cpp is not installed";
    for (const Row& row : kRows)
    {
        // A new run for each row keeps the macros of one row out of the next.
        MacroRun run;
        for (const std::string& definition : row.definitions)
            ASSERT_TRUE(run.Define(definition)) << definition;
        ASSERT_TRUE(run.Expand(row.input)) << row.input;
        EXPECT_EQ(run.Result(), RunCpp(row)) << row.input;
        EXPECT_TRUE(run.reporter.messages.empty()) << row.input;
    }
}

} // namespace MacroOracleTests
