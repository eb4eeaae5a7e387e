#pragma once
// The CISL parser: a generalised LR parser over the grammar's LALR(1) tables that turns the
// token list of one shader text into its parse tree.
#include <cstddef>
#include <cstdint>

namespace CPreprocessor
{
struct TokenList;
}

namespace CISL
{

class Arena;
class MessageSink;
class TokenReader;
struct ParseNode;

// Where the parser takes its item pool and stack tops from; the C heap unless a caller
// (a test counting or refusing allocations) passes its own.
struct ParserMemory
{
    void* (*allocate)(size_t bytes);
    void* (*reallocate)(void* block, size_t bytes);
    void (*release)(void* block);
};

// The parser's fixed limits: items held at once (LR depth plus deferred work) and the first
// number of stacks, doubled when a split needs more.
inline constexpr uint32_t kParserItemCount = 200;
inline constexpr uint32_t kParserInitialTops = 16;

// What one parse went through, for tests and benchmarks.
struct ParseStatistics
{
    uint32_t splits = 0;     // stacks copied at two-action cells
    uint32_t mostItems = 0;  // items held at once
    uint32_t mostStacks = 0; // stacks alive at once
    uint32_t tokens = 0;     // tokens read
    uint32_t reductions = 0; // reduction actions run
};

struct ParseOptions
{
    const ParserMemory* memory = nullptr;
    ParseStatistics* statistics = nullptr;
};

// The root `shader` node, or null after a syntax error, an ambiguity or running out of
// items; every failure is reported through the sink at the last token read. Nodes live in
// the arena (those of a failed parse stay there until it is rewound).
ParseNode* Parse(Arena& arena, const CPreprocessor::TokenList& tokens, MessageSink& sink,
                 const ParseOptions& options = {});

// The value of a rule's left side from the values of its right-hand symbols; rules are
// numbered as in Cisl.grammar (the start rule is 1). values holds one entry per right-hand
// symbol, and one null entry for an empty rule. Never fails.
ParseNode* ReduceAction(uint32_t rule, ParseNode* const* values, TokenReader& reader);

// True when the shape table names the rule; every other rule passes its single value on or
// yields null. For checks of the table against the grammar.
bool ReduceActionIsExplicit(uint32_t rule);

} // namespace CISL
