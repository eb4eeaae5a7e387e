// The LR driver loop of the Vyk parser over the generated tables: states on a heap stack
// that starts at 200 entries and doubles up to 10,000, one lookahead, and the rule actions
// on each reduction. A state whose only action is its default reduction reduces without
// reading a token, so the actions' lexer-mode switches apply to the very next token.
#include "ShaderCompiler/Parser/VykParser.h"

#include "Platform/Format.h"
#include "Platform/Memory.h"
#include "ShaderCompiler/Parser/LalrTables.h"
#include "ShaderCompiler/Parser/VykActions.h"
#include "ShaderCompiler/Parser/VykLexer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace VYK
{
namespace
{

// ParseFile clears this before the driver loop runs. It is kept apart from the loop's own result
// because an over-long token is reported and then read as the end of input, which the grammar may
// still accept.
constinit bool s_fileFailed = false;

// Differs from -1, which NextToken returns at the end of input.
constexpr int32_t kNoLookahead = -2;
constexpr uint32_t kErrorTerminal = 1;
constexpr uint32_t kMaxListedExpected = 4;

class StateStack
{
public:
    StateStack() = default;
    ~StateStack() { Platform::Free(m_states); }
    StateStack(const StateStack&) = delete;
    StateStack& operator=(const StateStack&) = delete;

    // False when the stack cannot grow any further.
    bool Push(uint16_t state)
    {
        // Growth is tried only when the next entry has no room, so a refused push leaves the stack
        // as it was.
        if (m_count == m_capacity && !Grow())
            return false;
        m_states[m_count++] = state;
        return true;
    }
    // A count at or above the depth empties the stack instead of wrapping the unsigned count. Top
    // needs at least one entry, which the first pushed state 0 provides.
    void Pop(uint32_t count) { m_count = count < m_count ? m_count - count : 0; }
    uint16_t Top() const { return m_states[m_count - 1]; }
    uint32_t Count() const { return m_count; }

private:
    bool Grow()
    {
        if (m_capacity >= kParserMaxStackDepth)
            return false;
        // The capacities run 200, 400, 800, 1600, 3200, 6400, and then 12800 is cut to 10000. At
        // that size the check above refuses further growth.
        uint32_t capacity = m_capacity == 0 ? kParserFirstStackDepth : m_capacity * 2;
        if (capacity > kParserMaxStackDepth)
            capacity = kParserMaxStackDepth;
        auto* states =
            static_cast<uint16_t*>(Platform::Reallocate(m_states, capacity * sizeof(uint16_t), __FILE__, __LINE__));
        if (!states)
            return false;
        // Stored only after the null check, so a failed growth does not lose the pointer the
        // destructor frees.
        m_states = states;
        m_capacity = capacity;
        return true;
    }

    uint16_t* m_states = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

void ReportSyntaxError(const LalrTables& tables, uint32_t state, uint32_t terminal)
{
    uint32_t expected[kMaxListedExpected];
    uint32_t expectedCount = 0;
    bool tooMany = false;
    // Only the state's explicit entries are candidates. A default reduction is not consulted, so
    // the list can be shorter than what the grammar would take here.
    for (uint32_t i = tables.actionRowStart[state]; i < tables.actionRowStart[state + 1]; ++i)
    {
        const uint32_t candidate = tables.actionTerminal[i];
        if (candidate == kErrorTerminal || tables.actionValue[i] == kLalrError)
            continue;
        // A fifth candidate drops the whole list, and the message then names just the unexpected
        // token.
        if (expectedCount == kMaxListedExpected)
        {
            tooMany = true;
            break;
        }
        expected[expectedCount++] = candidate;
    }
    char message[256];
    int length =
        Platform::snprintf(message, sizeof(message), "syntax error, unexpected %s", tables.symbolNames[terminal]);
    // With candidates A and B the text ends in ", expecting A or B".
    for (uint32_t i = 0; !tooMany && i < expectedCount && length >= 0; ++i)
    {
        const int added = Platform::snprintf(message + length, sizeof(message) - length,
                                             i == 0 ? ", expecting %s" : " or %s", tables.symbolNames[expected[i]]);
        if (added < 0)
            break;
        length += added;
    }
    // Passed as an argument, so a percent sign in a symbol name is not read as a format.
    ReportParseError("%s", message);
}

// False when the parse failed (its message printed).
bool RunParser(const LalrTables& tables)
{
    StateStack states;
    if (!states.Push(0))
    {
        ReportParseError("memory exhausted");
        return false;
    }
    int32_t lookahead = kNoLookahead;
    uint32_t terminal = 0;
    for (;;)
    {
        const uint32_t state = states.Top();
        int32_t action;
        if (tables.actionRowStart[state] == tables.actionRowStart[state + 1] &&
            tables.defaultReduction[state] != kLalrNoDefault)
            action = -(tables.defaultReduction[state] + 1);
        else
        {
            if (lookahead == kNoLookahead)
            {
                lookahead = NextToken();
                terminal = LalrTerminalOfToken(tables, lookahead);
            }
            action = LalrAction(tables, state, terminal);
        }
        // Accept and error are compared before the sign is looked at. What remains is a state to
        // shift when it is zero or more, and an encoded rule when it is negative.
        if (action == kLalrAccept)
            return true;
        if (action == kLalrError)
        {
            ReportSyntaxError(tables, state, terminal);
            return false;
        }
        if (action >= 0)
        {
            if (!states.Push(static_cast<uint16_t>(action)))
            {
                ReportParseError("memory exhausted");
                return false;
            }
            // A shift consumes the token. A reduction leaves it in place, so the same lookahead is
            // tried again in the state that follows.
            lookahead = kNoLookahead;
            continue;
        }
        // Undoes the rule encoding: rule 0 is stored as -1 and rule 5 as -6, which keeps rule 0
        // apart from a shift to state 0.
        const uint32_t rule = static_cast<uint32_t>(-action - 1);
        // The states of the right-hand side must go first, because the goto is looked up from the
        // state they uncover. An empty rule has length 0 and pops nothing.
        states.Pop(tables.ruleLength[rule]);
        RunRuleAction(rule);
        if (!states.Push(static_cast<uint16_t>(LalrGoto(tables, states.Top(), tables.ruleLhs[rule]))))
        {
            ReportParseError("memory exhausted");
            return false;
        }
    }
}

} // namespace

void ReportParseError(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    Platform::vsnprintf(message, sizeof(message), format, args); // a long text is cut at 255
    va_end(args);
    Printf("%s(%i) : %s\n", Lexer().file, static_cast<int>(Lexer().line), message);
    s_fileFailed = true;
}

bool ParseFile(const char* fileName, ParseNode** tree, const CPreprocessor::TokenList& tokens,
               resizable_array<ParseNode*>& nodeStack, chunked_allocator& arena)
{
    // The actions fill this through its address, so it has to be copied to the caller before the
    // function returns.
    ParseNode* root = nullptr;
    arena.Init();
    nodeStack.Clear();
    ResetLexer(&tokens, fileName);
    ResetActions(&root, nodeStack, arena, tokens.m_pPool);
    s_fileFailed = false;
    const bool accepted = RunParser(kVykTables);
    DropLexerInput();
    nodeStack.Clear();
    Actions().capture.Clear(); // tokens of a block the file never closed
    // Both halves count: a message can be printed in a parse that was accepted, and a failed file
    // must not hand out its tree.
    const bool failed = s_fileFailed || !accepted;
    if (tree)
        *tree = failed ? nullptr : root;
    return failed;
}

} // namespace VYK
