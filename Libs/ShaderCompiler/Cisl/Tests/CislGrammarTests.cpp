// The CISL grammar's generated tables: their size, the token numbers the reader returns, the
// else resolved by precedence, the conflicts kept for the generalised parser, and bison's
// construction of the same grammar as the check on ours; the syntax-error texts of its states.
#include "ShaderCompiler/Cisl/CislTables.h"
#include "ShaderCompiler/Cisl/SyntaxMessage.h"
#include "ShaderCompiler/Cisl/TokenReader.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>

namespace CislGrammarTests
{
using ShaderCompilerTest::TemporaryWorkingFolder;

const VYK::LalrTables& Tables()
{
    return VYK::kCislTables;
}

const char* RuleLhs(uint32_t rule)
{
    return Tables().symbolNames[Tables().terminalCount + Tables().ruleLhs[rule]];
}

TEST(CislGrammar, TablesHaveTheGrammarsSize)
{
    EXPECT_EQ(Tables().terminalCount, 381u);
    EXPECT_EQ(Tables().nonterminalCount, 243u);
    EXPECT_EQ(Tables().ruleCount, 698u); // the start rule and rules 2 to 698
    EXPECT_EQ(Tables().stateCount, 919u);
    // Rules are numbered from 0 here, one below the grammar file's count from 1.
    EXPECT_STREQ(RuleLhs(1), "shader");
    EXPECT_STREQ(RuleLhs(217), "empty_statement_marker");
    EXPECT_STREQ(RuleLhs(228), "if_statement");
    EXPECT_STREQ(RuleLhs(697), "parameter_qualifier_post");
}

TEST(CislGrammar, ReaderTokensMapToTheTerminalsNamedAlike)
{
    for (int32_t code = CISL::T_IDENTIFIER; code <= CISL::T_UINT4X4; ++code)
        EXPECT_STREQ(Tables().symbolNames[VYK::LalrTerminalOfToken(Tables(), code)], CISL::TerminalName(code));
    // One-character operators follow the named terminals in the order messages list them.
    const char operators[] = "().,-!~*/%+<>&^|?:=[]{};";
    for (uint32_t i = 0; operators[i]; ++i)
    {
        EXPECT_EQ(VYK::LalrTerminalOfToken(Tables(), operators[i]), 357 + i) << operators[i];
        EXPECT_EQ(Tables().symbolNames[357 + i], std::string(1, operators[i]));
    }
    // Characters the grammar does not use are the undefined terminal; end of input is 0.
    for (int32_t unused : {int32_t{'#'}, int32_t{'@'}, int32_t{'$'}, int32_t{'`'}, 612, 0x7fff})
        EXPECT_EQ(VYK::LalrTerminalOfToken(Tables(), unused), 2u) << unused;
    EXPECT_EQ(VYK::LalrTerminalOfToken(Tables(), -1), 0u);
    EXPECT_EQ(VYK::LalrTerminalOfToken(Tables(), 0), 0u);
}

TEST(CislGrammar, KeptConflictsAreTheCastAndRegisterCells)
{
    ASSERT_EQ(Tables().conflictCount, 4u);
    const uint32_t colon = VYK::LalrTerminalOfToken(Tables(), ':');
    const uint32_t close = VYK::LalrTerminalOfToken(Tables(), ')');
    const uint32_t bracket = VYK::LalrTerminalOfToken(Tables(), '[');
    int registerCells = 0, castCells = 0;
    for (uint32_t i = 0; i < Tables().conflictCount; ++i)
    {
        const VYK::LalrConflict& c = Tables().conflicts[i];
        if (c.first < 0)
        {
            // A ':' after register clauses: another clause, or the list ends.
            EXPECT_EQ(static_cast<uint32_t>(c.terminal), colon);
            EXPECT_STREQ(RuleLhs(c.second), "optional_register_list");
            ++registerCells;
        }
        else
        {
            // A name in parentheses: an expression or a cast's type.
            EXPECT_TRUE(static_cast<uint32_t>(c.terminal) == close || static_cast<uint32_t>(c.terminal) == bracket);
            EXPECT_STREQ(RuleLhs(c.first), "identifier_extended");
            EXPECT_STREQ(RuleLhs(c.second), "typename_for_cast");
            ++castCells;
        }
    }
    EXPECT_EQ(registerCells, 2);
    EXPECT_EQ(castCells, 2);
}

TEST(CislGrammar, ElseShiftsWhereAnIfWithoutElseCouldReduce)
{
    const uint32_t elseTerminal = VYK::LalrTerminalOfToken(Tables(), CISL::T_ELSE);
    const int32_t ifWithoutElse = 228;
    int states = 0;
    for (uint32_t state = 0; state < Tables().stateCount; ++state)
    {
        if (Tables().defaultReduction[state] != ifWithoutElse)
            continue;
        ++states;
        const int32_t action = VYK::LalrAction(Tables(), state, elseTerminal);
        EXPECT_GE(action, 0) << "state " << state; // a shift, never the reduction
    }
    EXPECT_EQ(states, 1);
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CislGrammar, BisonAgreesOnStatesAndConflicts)
{
    if (std::system("bison --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "bison is not installed; the tables are not checked against it";
    TemporaryWorkingFolder folder;
    const std::string generate = std::string(PYTHON3_EXECUTABLE) + " " + LALR_GEN_SCRIPT + " " + CISL_GRAMMAR +
                                 " tables.cpp kCislTables --bison cisl.y 2> generator.log";
    ASSERT_EQ(std::system(generate.c_str()), 0) << ReadText("generator.log");
    // bison fails unless it finds the same two shift/reduce and two reduce/reduce conflicts.
    ASSERT_EQ(std::system("bison --report=state -o cisl.tab.c cisl.y > bison.log 2>&1"), 0) << ReadText("bison.log");
    const std::string report = ReadText("cisl.output");
    const std::regex stateLine("\nState [0-9]+\n");
    const auto states =
        std::distance(std::sregex_iterator(report.begin(), report.end(), stateLine), std::sregex_iterator());
    EXPECT_EQ(states, 919);
    EXPECT_NE(report.find("State 725 conflicts: 2 reduce/reduce"), std::string::npos);
}

} // namespace CislGrammarTests

namespace CislGrammarTests
{

uint32_t Terminal(int32_t token)
{
    return VYK::LalrTerminalOfToken(Tables(), token);
}

// The state reached from the start by shifting the given tokens (each must shift).
uint32_t StateAfter(std::initializer_list<int32_t> tokens)
{
    uint32_t state = 0;
    for (int32_t token : tokens)
    {
        const int32_t action = VYK::LalrAction(Tables(), state, Terminal(token));
        EXPECT_GE(action, 0) << "token " << token << " does not shift in state " << state;
        state = action >= 0 ? static_cast<uint32_t>(action) : 0;
    }
    return state;
}

TEST(CislSyntaxMessage, NamesTheLookaheadAndUpToFourExpectedTerminals)
{
    struct Case
    {
        uint32_t state;
        int32_t lookahead;
        const char* message;
    };
    const Case cases[] = {
        // At the start an attribute list may be empty, so only four terminals are read here.
        {0, '#', "syntax error, unexpected $undefined, expecting T_STRUCT or T_TYPEDEF or [ or ;"},
        {StateAfter({CISL::T_STRUCT}), ';', "syntax error, unexpected ;, expecting T_IDENTIFIER"},
        {StateAfter({CISL::T_STRUCT, CISL::T_IDENTIFIER}), CISL::T_NUMBER,
         "syntax error, unexpected T_NUMBER, expecting {"},
    };
    for (const Case& c : cases)
    {
        char buffer[256];
        ASSERT_TRUE(CISL::FormatSyntaxError(Tables(), c.state, Terminal(c.lookahead), buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, c.message);
    }
}

TEST(CislSyntaxMessage, StateThatReducesWithoutReadingAndShortBuffer)
{
    uint32_t reducing = Tables().stateCount;
    for (uint32_t state = 0; state < Tables().stateCount && reducing == Tables().stateCount; ++state)
        if (Tables().actionRowStart[state] == Tables().actionRowStart[state + 1])
            reducing = state;
    ASSERT_LT(reducing, Tables().stateCount);
    char buffer[64];
    ASSERT_TRUE(CISL::FormatSyntaxError(Tables(), reducing, 0, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "syntax error");

    char small[20];
    EXPECT_FALSE(CISL::FormatSyntaxError(Tables(), StateAfter({CISL::T_STRUCT}), Terminal(';'), small, sizeof(small)));
}

} // namespace CislGrammarTests
