// The table generator on small grammars: conflicts reported with state, lookahead and
// rules, precedence resolving a shift/reduce conflict, the run failing on any conflict the
// grammar does not expect, and the expected ones given as one line unless listed on request.
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace LalrGenTests
{
using ShaderCompilerTest::TemporaryWorkingFolder;

// The outcome of one generator run. The status is the raw result of std::system, so the tests only
// compare it with zero.
struct Generated
{
    int status;
    std::string messages;
    std::string tables;
};

// A missing file reads as an empty string, which lets the tests treat "no table file" and "nothing
// written" alike.
std::string ReadFile(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Generated Generate(const std::string& grammar, const char* flags = "")
{
    // The temporary stream is closed at the end of this statement, so the grammar is complete on
    // disk before the script starts.
    std::ofstream("g.grammar") << grammar;
    // Tests call this several times in one folder. Without the removal, a refused grammar would
    // appear to have written the tables of the call before.
    std::remove("out.cpp");
    // Only standard error is kept, and the redirection empties messages.txt at each run.
    const std::string command = std::string(PYTHON3_EXECUTABLE) + " " + LALR_GEN_SCRIPT +
                                " g.grammar out.cpp kTestTables " + flags + " 2> messages.txt";
    Generated generated;
    generated.status = std::system(command.c_str());
    generated.messages = ReadFile("messages.txt");
    generated.tables = ReadFile("out.cpp");
    return generated;
}

// Tokens and rules are kept apart so a test can put %expect before the tokens, or precedence lines
// between the two.
constexpr const char* kSumTokens = "%token NUM '+' '*'\n";
constexpr const char* kSumRules = "%%\nE : E '+' E | E '*' E | NUM ;\n";

TEST(LalrGen, ConflictsFailTheRunUnlessExpectedOrResolved)
{
    TemporaryWorkingFolder folder;
    // After E '+' E or E '*' E the parser can shift or reduce on either operator, and two rules
    // times two lookaheads make the 4 conflicts.
    const Generated ambiguous = Generate(std::string(kSumTokens) + kSumRules);
    EXPECT_NE(ambiguous.status, 0);
    EXPECT_EQ(ambiguous.tables, ""); // nothing written
    EXPECT_NE(ambiguous.messages.find("lookahead '+': shift/reduce conflict between shift and rule 1 (E: E '+' E)"),
              std::string::npos)
        << ambiguous.messages;
    EXPECT_NE(ambiguous.messages.find("4 conflicts, 0 expected"), std::string::npos) << ambiguous.messages;

    const Generated expected = Generate(std::string("%expect 4\n") + kSumTokens + kSumRules);
    EXPECT_EQ(expected.status, 0) << expected.messages;
    EXPECT_NE(expected.tables.find("kTestTables"), std::string::npos);
    EXPECT_NE(expected.tables.find("kConflicts"), std::string::npos);
    EXPECT_EQ(expected.messages, "g.grammar: 4 conflicts, as expected (--conflicts lists them)\n");

    const Generated listed = Generate(std::string("%expect 4\n") + kSumTokens + kSumRules, "--conflicts");
    EXPECT_EQ(listed.status, 0) << listed.messages;
    // Listing the conflicts changes the messages only, never the tables.
    EXPECT_EQ(listed.tables, expected.tables);
    EXPECT_NE(listed.messages.find("lookahead '+': shift/reduce conflict between shift and rule 1 (E: E '+' E)"),
              std::string::npos)
        << listed.messages;
    EXPECT_EQ(listed.messages.find("as expected"), std::string::npos) << listed.messages;

    // One conflict fewer than recorded fails the run as well.
    const Generated fewer = Generate(std::string("%expect 5\n") + kSumTokens + kSumRules);
    // The expected number is exact and not an upper limit, so a grammar change that removes a
    // conflict must also update its %expect line.
    EXPECT_NE(fewer.status, 0);
    EXPECT_NE(fewer.messages.find("4 conflicts, 5 expected"), std::string::npos) << fewer.messages;

    // With both operators left associative and '*' declared later, so binding tighter, all four
    // choices are settled. The run then succeeds without an %expect line and without a message.
    const Generated resolved = Generate(std::string(kSumTokens) + "%left '+'\n%left '*'\n" + kSumRules);
    EXPECT_EQ(resolved.status, 0) << resolved.messages;
    EXPECT_EQ(resolved.messages, "");

    // After A both X and Y can be reduced at the end of input. Rules are counted from 1 in source
    // order, the two alternatives of S being 1 and 2, so the clash is between 3 and 4.
    const Generated reduceReduce = Generate("%token A\n%%\nS : X | Y ;\nX : A ;\nY : A ;\n");
    EXPECT_NE(reduceReduce.status, 0);
    EXPECT_NE(reduceReduce.messages.find("reduce/reduce conflict between rule 3 and rule 4"), std::string::npos)
        << reduceReduce.messages;
}

TEST(LalrGen, BadGrammarsAreRefusedWithTheirLine)
{
    TemporaryWorkingFolder folder;
    const char* cases[][2] = {
        {"%token A\n%%\nS : A B ;\n", "line 3: undefined symbol B"},
        {"%token A\n%%\nS : A\n", "not closed by ';'"},
        {"%token A A\n%%\nS : A ;\n", "line 1: token A declared twice"},
        {"%bogus\n%%\nS : ;\n", "unknown declaration %bogus"},
    };
    for (const auto& c : cases)
    {
        const Generated generated = Generate(c[0]);
        EXPECT_NE(generated.status, 0) << c[0];
        EXPECT_NE(generated.messages.find(c[1]), std::string::npos) << generated.messages;
    }
}

} // namespace LalrGenTests
