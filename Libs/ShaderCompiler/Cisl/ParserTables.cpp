// The parse loop's tables, spread out of the packed ones once and shared between states
// with the same row.
#include "ShaderCompiler/Cisl/ParserTables.h"

#include "ShaderCompiler/Cisl/CislTables.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Parser/LalrTables.h"

#include <cstddef>
#include <map>
#include <vector>

namespace CISL
{
namespace
{

// ParserTables::Action spells the error value out as -32767 and reads a negative default reduction
// as none, so these packed-table constants have to keep agreeing with it.
static_assert(VYK::kLalrError == -32767 && VYK::kLalrNoDefault < 0);

// Appends row unless an equal one is there; the row's index.
template <class T>
uint16_t InternRow(std::map<std::vector<T>, uint16_t>& index, std::vector<T>& rows, std::vector<T>&& row)
{
    auto found = index.find(row);
    if (found != index.end())
        return found->second;
    // Each distinct row is appended once, so the map's size before the insert is the new row's
    // number. Rows of one array share a width W, and row r starts at element r * W.
    const auto number = static_cast<uint16_t>(index.size());
    // Copied out before the move below empties the vector.
    rows.insert(rows.end(), row.begin(), row.end());
    index.emplace(std::move(row), number);
    return number;
}

// Owns the spread tables. The view points into these vectors, so they must not change size once it
// is set.
struct Built
{
    std::vector<ParserRule> rules;
    std::vector<uint8_t> flags;
    std::vector<uint16_t> actionRowOf;
    std::vector<int16_t> actionRows;
    std::vector<uint16_t> gotoRowOf;
    std::vector<uint16_t> gotoRows;
    ParserTables view;

    Built()
    {
        const VYK::LalrTables& tables = VYK::kCislTables;
        const uint32_t states = tables.stateCount;
        rules.resize(tables.ruleCount);
        // Rules count from 0 here but from 1 in ReduceAction, hence rule + 1. Symbols number the
        // terminals first: with 100 terminals, nonterminal 5 is symbol 105.
        for (uint32_t rule = 0; rule < tables.ruleCount; ++rule)
            rules[rule] = {tables.ruleLhs[rule], static_cast<uint16_t>(tables.terminalCount + tables.ruleLhs[rule]),
                           tables.ruleLength[rule], tables.ruleLength[rule] == 1 && !ReduceActionIsExplicit(rule + 1)};
        flags.assign(states, 0);
        for (uint32_t state = 0; state < states; ++state)
            if (tables.actionRowStart[state] == tables.actionRowStart[state + 1])
                flags[state] |= STATE_ONLY_DEFAULT;
        // A state with a two-action cell always reads: its further reduction is found only
        // through the lookahead, even when the row holds nothing but the default.
        for (uint32_t i = 0; i < tables.conflictCount; ++i)
        {
            const uint32_t state = static_cast<uint32_t>(tables.conflicts[i].state);
            flags[state] = static_cast<uint8_t>((flags[state] & ~STATE_ONLY_DEFAULT) | STATE_HAS_CONFLICT);
        }

        std::map<std::vector<int16_t>, uint16_t> actionIndex;
        actionRowOf.resize(states);
        for (uint32_t state = 0; state < states; ++state)
        {
            std::vector<int16_t> row(tables.terminalCount, ParserTables::kUseDefault);
            for (uint32_t entry = tables.actionRowStart[state]; entry < tables.actionRowStart[state + 1]; ++entry)
                row[tables.actionTerminal[entry]] = tables.actionValue[entry];
            actionRowOf[state] = InternRow(actionIndex, actionRows, std::move(row));
        }

        std::vector<std::vector<uint16_t>> gotoByState(
            states, std::vector<uint16_t>(tables.gotoDefault, tables.gotoDefault + tables.nonterminalCount));
        // The packed exceptions are grouped by nonterminal, so no state's row is complete until
        // this loop ends; interning has to wait for it.
        for (uint32_t nonterminal = 0; nonterminal < tables.nonterminalCount; ++nonterminal)
            for (uint32_t entry = tables.gotoRowStart[nonterminal]; entry < tables.gotoRowStart[nonterminal + 1];
                 ++entry)
                gotoByState[tables.gotoFromState[entry]][nonterminal] = tables.gotoToState[entry];
        std::map<std::vector<uint16_t>, uint16_t> gotoIndex;
        gotoRowOf.resize(states);
        for (uint32_t state = 0; state < states; ++state)
            gotoRowOf[state] = InternRow(gotoIndex, gotoRows, std::move(gotoByState[state]));

        // Set last, because growing a vector could move its storage. The default reductions are
        // not copied but point into the packed tables.
        view = {rules.data(),      tables.terminalCount,    tables.nonterminalCount, flags.data(),   actionRowOf.data(),
                actionRows.data(), tables.defaultReduction, gotoRowOf.data(),        gotoRows.data()};
    }
};

} // namespace

const ParserTables& GetParserTables()
{
    // Built on the first call; later calls return the same view, which stays valid until static
    // destruction.
    static const Built built;
    return built.view;
}

} // namespace CISL
