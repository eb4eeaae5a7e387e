/*
 * Looks up an LALR parser's next step in compressed tables. Both searches halve a sorted row,
 * bounded by its own start and the next row's start, and fall back to the row's default when the
 * key is absent. Token codes are mapped to terminal numbers first, as LalrAction searches by
 * terminal.
 */
#include "ShaderCompiler/Parser/LalrTables.h"

namespace VYK
{

int32_t LalrAction(const LalrTables& tables, uint32_t state, uint32_t terminal)
{
    uint32_t low = tables.actionRowStart[state];
    uint32_t high = tables.actionRowStart[state + 1];
    while (low < high)
    {
        const uint32_t middle = (low + high) / 2;
        const uint32_t found = tables.actionTerminal[middle];
        if (found == terminal)
            return tables.actionValue[middle];
        if (found < terminal)
            low = middle + 1;
        else
            high = middle;
    }
    const int32_t rule = tables.defaultReduction[state];
    // Rule 5 comes back as -6, and -(value + 1) restores it; 0 stays free for a shift to state 0.
    return rule == kLalrNoDefault ? kLalrError : -(rule + 1);
}

uint32_t LalrGoto(const LalrTables& tables, uint32_t state, uint32_t nonterminal)
{
    // Each nonterminal's entries are sorted by their state.
    uint32_t low = tables.gotoRowStart[nonterminal];
    uint32_t high = tables.gotoRowStart[nonterminal + 1];
    while (low < high)
    {
        const uint32_t middle = (low + high) / 2;
        const uint32_t found = tables.gotoFromState[middle];
        if (found == state)
            return tables.gotoToState[middle];
        if (found < state)
            low = middle + 1;
        else
            high = middle;
    }
    return tables.gotoDefault[nonterminal];
}

uint32_t LalrTerminalOfToken(const LalrTables& tables, int32_t token)
{
    if (token <= 0)
        return 0;
    if (static_cast<uint32_t>(token) > tables.maxTokenCode)
        return 2;
    return tables.tokenToTerminal[token];
}

} // namespace VYK
