#pragma once
// The parse loop's view of the CISL parser's tables, spread out of the packed ones once:
// per-state flags, and direct-indexed action and goto rows shared by the states whose rows
// are alike (188 distinct action rows, a goto row for the 142 states with a goto of their
// own and one of defaults for the rest), so a lookup is one load and the rows stay small
// enough to keep in cache.
#include <cstdint>

namespace CISL
{

enum ParserStateFlags : uint8_t
{
    STATE_ONLY_DEFAULT = 1, // reduces by its default rule without reading
    STATE_HAS_CONFLICT = 2, // holds a cell with two actions
};

// What a reduction needs of its rule, in one record.
struct ParserRule
{
    uint16_t lhs;       // nonterminal number, for the goto
    uint16_t lhsSymbol; // symbol number, for messages
    uint8_t length;
    bool passesValue; // the value of its single right-hand symbol is passed on unchanged
};

struct ParserTables
{
    static constexpr int16_t kUseDefault = 32767;

    const ParserRule* rules; // [rule], numbered from 0 as the packed tables are

    uint32_t terminalCount;
    uint32_t nonterminalCount;
    const uint8_t* stateFlags;       // [state]
    const uint16_t* actionRowOf;     // [state]
    const int16_t* actionRows;       // [row * terminalCount + terminal], kUseDefault where none
    const int16_t* defaultReduction; // [state], the packed table's
    const uint16_t* gotoRowOf;       // [state]
    const uint16_t* gotoRows;        // [row * nonterminalCount + nonterminal]

    // As VYK::LalrAction.
    int32_t Action(uint32_t state, uint32_t terminal) const
    {
        const int32_t value = actionRows[actionRowOf[state] * terminalCount + terminal];
        if (value != kUseDefault)
            return value;
        const int32_t rule = defaultReduction[state];
        return rule < 0 ? -32767 : -(rule + 1);
    }

    uint32_t Goto(uint32_t state, uint32_t nonterminal) const
    {
        return gotoRows[gotoRowOf[state] * nonterminalCount + nonterminal];
    }
};

const ParserTables& GetParserTables();

} // namespace CISL
