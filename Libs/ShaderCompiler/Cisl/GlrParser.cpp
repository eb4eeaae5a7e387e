// The generalised LR parser over the CISL grammar's LALR(1) tables. It runs as a plain LR
// parser until a cell holds two actions, then keeps one stack per reading, defers the
// reduction actions while there are several and replays them once one stack is left.
// Stacks share one fixed pool of items; a failure leaves through one local exception, so
// nothing on the way out is skipped and the next parse starts clean.
#include "ShaderCompiler/Cisl/CislTables.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/ParserTables.h"
#include "ShaderCompiler/Cisl/SyntaxMessage.h"
#include "ShaderCompiler/Cisl/TokenReader.h"
#include "ShaderCompiler/Parser/LalrTables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace CISL
{
namespace
{

constexpr uint32_t kEndTerminal = 0;
constexpr uint32_t kUndefinedTerminal = 2;
constexpr int32_t kNoLookahead = -1;
// Items that must stay free after any item is taken.
constexpr uint32_t kHeadroom = 2;
// The longest right-hand side of the grammar is 8 symbols.
constexpr uint32_t kMaxRhs = 8;

// A stack state, or a deferred reduction (an option) of an unresolved state.
struct Item
{
    bool isState;
    bool resolved;
    uint32_t lrState;
    uint32_t symbol;   // the symbol that led to the state, for the ambiguity report
    uint32_t position; // tokens shifted up to and including this state's last one
    Item* pred;
    ParseNode* value;  // resolved states
    Item* firstOption; // unresolved states
    // Options only.
    uint32_t rule;
    Item* rhsTop; // the state ending the option's right-hand side
    Item* next;
};

struct ParseAbort
{
};

void* HeapAllocate(size_t bytes)
{
    return std::malloc(bytes);
}
void* HeapReallocate(void* block, size_t bytes)
{
    return std::realloc(block, bytes);
}
void HeapRelease(void* block)
{
    std::free(block);
}
constexpr ParserMemory kHeapMemory = {HeapAllocate, HeapReallocate, HeapRelease};

class GlrParser
{
public:
    GlrParser(TokenReader& reader, const ParserMemory& memory, ParseStatistics& statistics)
        : m_tables(VYK::kCislTables), m_dense(GetParserTables()), m_reader(reader), m_memory(memory),
          m_statistics(statistics), m_finalState(m_tables.stateCount)
    {
        m_statistics = {};
    }
    GlrParser(const GlrParser&) = delete;
    GlrParser& operator=(const GlrParser&) = delete;
    ~GlrParser()
    {
        if (m_items)
            m_memory.release(m_items);
        if (m_tops)
            m_memory.release(m_tops);
    }

    ParseNode* Run()
    {
        try
        {
            Start();
            for (;;)
            {
                if (RunSingleStack())
                    return m_result;
                RunSplit();
            }
        }
        catch (const ParseAbort&)
        {
            return nullptr;
        }
    }

private:
    // --- Items and stacks ---

    void Start()
    {
        m_items = static_cast<Item*>(m_memory.allocate(sizeof(Item) * kParserItemCount));
        m_tops = static_cast<Item**>(m_memory.allocate(sizeof(Item*) * kParserInitialTops));
        if (!m_items || !m_tops)
            Fail("memory exhausted");
        m_topCapacity = kParserInitialTops;
        m_tops[0] = NewState(nullptr, 0, 0, 0, nullptr);
        m_topCount = 1;
    }

    Item* TakeItem()
    {
        if (m_nextFree >= kParserItemCount)
            Fail("memory exhausted");
        Item* item = &m_items[m_nextFree++];
        if (m_nextFree > m_statistics.mostItems)
            m_statistics.mostItems = m_nextFree;
        if (kParserItemCount - m_nextFree < kHeadroom)
            Fail("memory exhausted");
        return item;
    }

    Item* NewState(Item* pred, uint32_t lrState, uint32_t symbol, uint32_t position, ParseNode* value)
    {
        Item* state = TakeItem();
        state->isState = true;
        state->resolved = true;
        state->lrState = lrState;
        state->symbol = symbol;
        state->position = position;
        state->pred = pred;
        state->value = value;
        state->firstOption = nullptr;
        return state;
    }

    void AddOption(Item* state, uint32_t rule, Item* rhsTop)
    {
        Item* option = TakeItem();
        *option = {};
        option->rule = rule;
        option->rhsTop = rhsTop;
        option->next = state->firstOption;
        state->firstOption = option;
    }

    uint32_t IndexOf(const Item* item) const { return static_cast<uint32_t>(item - m_items); }

    // --- Tables ---

    bool OnlyDefault(uint32_t state) const
    {
        return state < m_finalState && (m_dense.stateFlags[state] & STATE_ONLY_DEFAULT);
    }

    // The further reduction a two-action cell lists, or -1.
    int32_t ConflictRule(uint32_t state, uint32_t terminal) const
    {
        if (!(m_dense.stateFlags[state] & STATE_HAS_CONFLICT))
            return -1;
        for (uint32_t i = 0; i < m_tables.conflictCount; ++i)
        {
            const VYK::LalrConflict& conflict = m_tables.conflicts[i];
            if (static_cast<uint32_t>(conflict.state) == state && static_cast<uint32_t>(conflict.terminal) == terminal)
                return conflict.second;
        }
        return -1;
    }

    uint32_t Lookahead()
    {
        if (m_lookahead == kNoLookahead)
        {
            const int32_t token = m_reader.NextToken(&m_lookaheadValue, nullptr);
            if (token <= 0)
                m_lookaheadValue = nullptr;
            m_lookahead = token <= 0 ? static_cast<int32_t>(kEndTerminal)
                          : static_cast<uint32_t>(token) > m_tables.maxTokenCode
                              ? static_cast<int32_t>(kUndefinedTerminal)
                              : static_cast<int32_t>(m_tables.tokenToTerminal[token]);
        }
        return static_cast<uint32_t>(m_lookahead);
    }

    // The lookahead moves onto the stacks; end of input stays the lookahead.
    void ConsumeLookahead()
    {
        if (m_lookahead != static_cast<int32_t>(kEndTerminal))
            m_lookahead = kNoLookahead;
        ++m_position;
    }

    uint32_t Goto(const Item* below, uint32_t rule) const
    {
        return m_dense.Goto(below->lrState, m_tables.ruleLhs[rule]);
    }

    uint32_t LhsSymbol(uint32_t rule) const { return m_tables.terminalCount + m_tables.ruleLhs[rule]; }

    // --- Single-stack operation ---

    // True once the text is accepted; false when a cell with two actions needs the split.
    bool RunSingleStack()
    {
        Item* top = m_tops[0];
        for (;;)
        {
            const uint32_t state = top->lrState;
            if (state == m_finalState)
            {
                m_result = top->pred->value;
                return true;
            }
            const uint8_t flags = m_dense.stateFlags[state];
            int32_t rule;
            if (flags & STATE_ONLY_DEFAULT)
            {
                rule = m_dense.defaultReduction[state];
                if (rule == VYK::kLalrNoDefault)
                    SyntaxError();
            }
            else
            {
                const uint32_t terminal = Lookahead();
                if ((flags & STATE_HAS_CONFLICT) && ConflictRule(state, terminal) >= 0)
                    return false;
                const int32_t action = m_dense.Action(state, terminal);
                if (action >= 0)
                {
                    top = NewState(top, static_cast<uint32_t>(action), terminal, m_position + 1, m_lookaheadValue);
                    m_tops[0] = top;
                    ConsumeLookahead();
                    continue;
                }
                if (action == VYK::kLalrAccept)
                {
                    m_result = top->value;
                    return true;
                }
                if (action == VYK::kLalrError)
                    SyntaxError();
                rule = -(action + 1);
            }
            top = ReduceNow(top, static_cast<uint32_t>(rule));
            m_tops[0] = top;
        }
    }

    // Pops the right-hand side, runs the action and pushes the goto state; the stack is one
    // run of items here, so the popped ones go back to the pool.
    Item* ReduceNow(Item* top, uint32_t rule)
    {
        const ParserRule& info = m_dense.rules[rule];
        ++m_statistics.reductions;
        if (info.length == 1)
        {
            // Most reductions replace one state by one: the item is reused in place.
            if (!info.passesValue)
                top->value = ReduceAction(rule + 1, &top->value, m_reader);
            top->lrState = m_dense.Goto(top->pred->lrState, info.lhs);
            top->symbol = info.lhsSymbol;
            return top;
        }
        ParseNode* values[kMaxRhs + 1];
        values[0] = nullptr;
        Item* below = top;
        for (uint32_t i = info.length; i > 0; --i)
        {
            values[i - 1] = below->value;
            below = below->pred;
        }
        const uint32_t position = top->position;
        m_nextFree = IndexOf(below) + 1;
        ParseNode* value = ReduceAction(rule + 1, values, m_reader);
        return NewState(below, m_dense.Goto(below->lrState, info.lhs), info.lhsSymbol, position, value);
    }

    // --- Split operation ---

    void RunSplit()
    {
        for (;;)
        {
            for (uint32_t k = 0; k < m_topCount; ++k)
                ProcessStack(k);
            RemoveDeletedStacks();
            if (m_topCount == 0)
            {
                if (!m_lastDeleted)
                    Fail("syntax error");
                m_tops[0] = m_lastDeleted;
                m_topCount = 1;
                m_lastDeleted = nullptr;
                ResolveStack();
                SyntaxError();
            }
            const uint32_t terminal = Lookahead();
            for (uint32_t k = 0; k < m_topCount; ++k)
            {
                Item* top = m_tops[k];
                if (top->lrState == m_finalState)
                    continue;
                const int32_t action = m_dense.Action(top->lrState, terminal);
                const uint32_t target = action == VYK::kLalrAccept ? m_finalState : static_cast<uint32_t>(action);
                m_tops[k] = NewState(top, target, terminal, m_position + 1, m_lookaheadValue);
            }
            ConsumeLookahead();
            if (m_topCount == 1)
            {
                ResolveStack();
                CompressStack();
                return;
            }
        }
    }

    // Runs stack k up to its shift of the lookahead: reductions, a copy per further
    // reduction of a two-action cell, deletion where the stack cannot go on.
    void ProcessStack(uint32_t k)
    {
        while (Item* top = m_tops[k])
        {
            const uint32_t state = top->lrState;
            if (state == m_finalState)
            {
                // Only one accepting reading is kept.
                for (uint32_t other = 0; other < k; ++other)
                    if (m_tops[other] && m_tops[other]->lrState == m_finalState)
                        DeleteStack(k);
                return;
            }
            if (OnlyDefault(state))
            {
                const int32_t rule = m_tables.defaultReduction[state];
                if (rule == VYK::kLalrNoDefault)
                {
                    DeleteStack(k);
                    return;
                }
                ReduceDeferred(k, static_cast<uint32_t>(rule));
                continue;
            }
            const uint32_t terminal = Lookahead();
            const int32_t further = ConflictRule(state, terminal);
            if (further >= 0)
            {
                const uint32_t copy = SplitStack(k);
                ReduceDeferred(copy, static_cast<uint32_t>(further));
                ProcessStack(copy);
            }
            const int32_t action = m_dense.Action(state, terminal);
            if (action >= 0 || action == VYK::kLalrAccept)
                return;
            if (action == VYK::kLalrError)
            {
                DeleteStack(k);
                return;
            }
            ReduceDeferred(k, static_cast<uint32_t>(-(action + 1)));
        }
    }

    uint32_t SplitStack(uint32_t k)
    {
        if (!m_splitPoint)
            m_splitPoint = m_tops[k];
        if (m_topCount == m_topCapacity)
        {
            const uint32_t capacity = m_topCapacity * 2;
            auto** grown = static_cast<Item**>(m_memory.reallocate(m_tops, sizeof(Item*) * capacity));
            if (!grown)
                Fail("memory exhausted");
            m_tops = grown;
            m_topCapacity = capacity;
        }
        m_tops[m_topCount] = m_tops[k];
        ++m_statistics.splits;
        if (m_topCount + 1 > m_statistics.mostStacks)
            m_statistics.mostStacks = m_topCount + 1;
        return m_topCount++;
    }

    void DeleteStack(uint32_t k)
    {
        if (m_tops[k])
            m_lastDeleted = m_tops[k];
        m_tops[k] = nullptr;
    }

    void RemoveDeletedStacks()
    {
        uint32_t kept = 0;
        for (uint32_t k = 0; k < m_topCount; ++k)
            if (m_tops[k])
                m_tops[kept++] = m_tops[k];
        m_topCount = kept;
    }

    // A reduction with its action deferred: the new state holds an option. A state of
    // another stack with the same LR state over the same predecessor takes the option
    // instead, and this stack goes (the readings merge).
    void ReduceDeferred(uint32_t k, uint32_t rule)
    {
        Item* top = m_tops[k];
        Item* below = top;
        for (uint32_t i = m_tables.ruleLength[rule]; i > 0; --i)
            below = below->pred;
        if (m_splitPoint && m_splitPoint > below)
            m_splitPoint = below;
        const uint32_t newState = Goto(below, rule);
        const uint32_t position = top->position;
        for (uint32_t other = 0; other < m_topCount; ++other)
        {
            if (other == k || !m_tops[other])
                continue;
            for (Item* p = m_tops[other]; p != below && p != m_splitPoint && p->position >= position; p = p->pred)
                if (p->lrState == newState && p->pred == below)
                {
                    AddOption(p, rule, top);
                    DeleteStack(k);
                    return;
                }
        }
        Item* state = NewState(below, newState, LhsSymbol(rule), position, nullptr);
        state->resolved = false;
        AddOption(state, rule, top);
        m_tops[k] = state;
    }

    // --- Resolution ---

    void ResolveStack()
    {
        if (!m_splitPoint)
            return;
        uint32_t count = 0;
        for (Item* s = m_tops[0]; s != m_splitPoint; s = s->pred)
            ++count;
        ResolveStates(m_tops[0], count);
    }

    // Resolves the count states from state down, the lowest first.
    void ResolveStates(Item* state, uint32_t count)
    {
        if (count == 0)
            return;
        ResolveStates(state->pred, count - 1);
        if (!state->resolved)
            ResolveValue(state);
    }

    void ResolveValue(Item* state)
    {
        Item* best = state->firstOption;
        for (Item* other = best->next; other; other = other->next)
        {
            if (IdenticalOptions(best, other))
                MergeOptionSets(best, other);
            else
                ReportAmbiguity(best, other);
        }
        const uint32_t length = m_tables.ruleLength[best->rule];
        ResolveStates(best->rhsTop, length);
        ParseNode* values[kMaxRhs + 1] = {};
        Item* s = best->rhsTop;
        for (uint32_t i = length; i > 0; --i, s = s->pred)
            values[i - 1] = s->value;
        ++m_statistics.reductions;
        state->value = ReduceAction(best->rule + 1, values, m_reader);
        state->firstOption = nullptr;
        state->resolved = true;
    }

    // The same rule over right-hand states that start at the same positions.
    bool IdenticalOptions(const Item* a, const Item* b) const
    {
        if (a->rule != b->rule)
            return false;
        const Item* sa = a->rhsTop;
        const Item* sb = b->rhsTop;
        for (uint32_t i = m_tables.ruleLength[a->rule]; i > 0; --i, sa = sa->pred, sb = sb->pred)
            if (sa->position != sb->position)
                return false;
        return true;
    }

    // Makes the right-hand states of two identical options share their values or options.
    void MergeOptionSets(Item* a, Item* b)
    {
        Item* sa = a->rhsTop;
        Item* sb = b->rhsTop;
        for (uint32_t i = m_tables.ruleLength[a->rule]; i > 0; --i, sa = sa->pred, sb = sb->pred)
        {
            if (sa == sb)
                break;
            if (sa->resolved)
            {
                sb->resolved = true;
                sb->value = sa->value;
            }
            else if (sb->resolved)
            {
                sa->resolved = true;
                sa->value = sb->value;
            }
            else
            {
                // Both lists are kept in descending item order; merge them without repeats.
                Item** into = &sa->firstOption;
                Item* from = sb->firstOption;
                while (from && from != *into)
                {
                    if (!*into)
                    {
                        *into = from;
                        break;
                    }
                    if (*into < from)
                    {
                        Item* rest = *into;
                        *into = from;
                        from = from->next;
                        (*into)->next = rest;
                    }
                    into = &(*into)->next;
                }
                sb->firstOption = sa->firstOption;
            }
        }
    }

    const char* SymbolName(uint32_t symbol) const { return m_tables.symbolNames[symbol]; }

    void PrintOption(const Item* option, int indent) const
    {
        const uint32_t length = m_tables.ruleLength[option->rule];
        const Item* states[kMaxRhs + 1];
        const Item* s = option->rhsTop;
        for (uint32_t i = length; i > 0; --i, s = s->pred)
            states[i] = s;
        const uint32_t start = s ? s->position : 0;
        const char* lhs = SymbolName(LhsSymbol(option->rule));
        const unsigned long ruleNumber = option->rule + 1;
        if (option->rhsTop->position < start + 1)
            std::fprintf(stderr, "%*s%s -> <Rule %lu, empty>\n", indent, "", lhs, ruleNumber);
        else
            std::fprintf(stderr, "%*s%s -> <Rule %lu, tokens %lu .. %lu>\n", indent, "", lhs, ruleNumber,
                         static_cast<unsigned long>(start + 1), static_cast<unsigned long>(option->rhsTop->position));
        uint32_t previous = start;
        for (uint32_t i = 1; i <= length; ++i)
        {
            const Item* state = states[i];
            if (!state->resolved)
                PrintOption(state->firstOption, indent + 2);
            else if (previous + 1 > state->position)
                std::fprintf(stderr, "%*s%s <empty>\n", indent + 2, "", SymbolName(state->symbol));
            else
                std::fprintf(stderr, "%*s%s <tokens %lu .. %lu>\n", indent + 2, "", SymbolName(state->symbol),
                             static_cast<unsigned long>(previous + 1), static_cast<unsigned long>(state->position));
            previous = state->position;
        }
    }

    [[noreturn]] void ReportAmbiguity(const Item* first, const Item* second)
    {
        std::fputs("Ambiguity detected.\nOption 1,\n", stderr);
        PrintOption(first, 2);
        std::fputs("\nOption 2,\n", stderr);
        PrintOption(second, 2);
        std::fputs("\n", stderr);
        Fail("syntax is ambiguous");
    }

    // The surviving stack's states above the split point move down to follow it; all of
    // them are resolved by now.
    void CompressStack()
    {
        if (!m_splitPoint)
            return;
        // Reverse the links from the top down to the split point, then copy upward.
        Item* reversed = nullptr;
        for (Item* s = m_tops[0]; s != m_splitPoint;)
        {
            Item* pred = s->pred;
            s->pred = reversed;
            reversed = s;
            s = pred;
        }
        uint32_t next = IndexOf(m_splitPoint) + 1;
        Item* top = m_splitPoint;
        while (reversed)
        {
            Item* following = reversed->pred;
            Item* target = &m_items[next++];
            *target = *reversed;
            target->pred = top;
            top = target;
            reversed = following;
        }
        m_tops[0] = top;
        m_nextFree = next;
        m_splitPoint = nullptr;
        m_lastDeleted = nullptr;
    }

    // --- Reports ---

    [[noreturn]] void Fail(const char* message)
    {
        Report(message);
        throw ParseAbort{};
    }

    void Report(const char* message)
    {
        const SourceLocation& location = m_reader.CurrentLocation();
        m_reader.Sink().Error(location.file ? location.file : "no_file", location.line, message);
        m_reader.SetFailed();
    }

    // Without error rules in the grammar there is no recovery: the first error ends the parse.
    [[noreturn]] void SyntaxError()
    {
        char message[512];
        if (!FormatSyntaxError(m_tables, m_tops[0]->lrState, Lookahead(), message, sizeof(message)))
        {
            Report("syntax error");
            Fail("memory exhausted");
        }
        Fail(message);
    }

    const VYK::LalrTables& m_tables;
    const ParserTables& m_dense;
    TokenReader& m_reader;
    const ParserMemory& m_memory;
    ParseStatistics& m_statistics;
    const uint32_t m_finalState; // past the table's states: the text is accepted

    Item* m_items = nullptr;
    uint32_t m_nextFree = 0;
    Item** m_tops = nullptr;
    uint32_t m_topCount = 0;
    uint32_t m_topCapacity = 0;
    Item* m_lastDeleted = nullptr;
    Item* m_splitPoint = nullptr;

    int32_t m_lookahead = kNoLookahead;
    ParseNode* m_lookaheadValue = nullptr;
    uint32_t m_position = 0;
    ParseNode* m_result = nullptr;
};

} // namespace

ParseNode* Parse(Arena& arena, const CPreprocessor::TokenList& tokens, MessageSink& sink, const ParseOptions& options)
{
    TokenReader reader(tokens.Begin(), tokens.End(), arena, sink);
    ParseStatistics unused;
    GlrParser parser(reader, options.memory ? *options.memory : kHeapMemory,
                     options.statistics ? *options.statistics : unused);
    ParseNode* root = parser.Run();
    if (options.statistics)
        options.statistics->tokens = reader.TokenCount();
    return reader.Failed() ? nullptr : root;
}

} // namespace CISL
