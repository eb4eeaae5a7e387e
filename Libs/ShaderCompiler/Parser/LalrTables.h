#pragma once
// Tables of an LALR(1) parser as Tools/LalrGen writes them. Terminals come first in the
// symbol numbering (0 end of input, 1 error, 2 undefined token), then the nonterminals
// (0 the augmented start). Each state's action row lists its shifts and the reductions
// other than its default one, sorted by terminal; a state whose row is empty reduces by
// its default rule without reading a lookahead.
#include <cstdint>

namespace VYK
{

inline constexpr int16_t kLalrAccept = -32768;
inline constexpr int16_t kLalrError = -32767;
inline constexpr int16_t kLalrNoDefault = -1;

struct LalrConflict
{
    int32_t state;
    int32_t terminal;
    int32_t first;  // rule, or -1 for the shift
    int32_t second; // rule
};

struct LalrTables
{
    uint32_t terminalCount;
    uint32_t nonterminalCount;
    uint32_t ruleCount;
    uint32_t stateCount;
    uint32_t maxTokenCode;
    const uint16_t* tokenToTerminal; // [maxTokenCode + 1]
    const uint32_t* actionRowStart;  // [stateCount + 1]
    const uint16_t* actionTerminal;
    // >= 0 shift to that state; kLalrAccept; kLalrError; else reduce by rule -(value + 1).
    const int16_t* actionValue;
    const int16_t* defaultReduction; // rule, or kLalrNoDefault
    const uint32_t* gotoRowStart;    // [nonterminalCount + 1]; each row sorted by state
    const uint16_t* gotoFromState;
    const uint16_t* gotoToState;
    const uint16_t* gotoDefault;
    const uint16_t* ruleLhs; // nonterminal number
    const uint8_t* ruleLength;
    const uint32_t* ruleRhsStart;   // [ruleCount + 1]
    const uint16_t* ruleRhs;        // symbol numbers
    const char* const* symbolNames; // message names: terminals, then nonterminals
    const LalrConflict* conflicts;
    uint32_t conflictCount;
};

// Action of a state on a terminal: an explicit entry, else its default reduction, else
// kLalrError.
int32_t LalrAction(const LalrTables& tables, uint32_t state, uint32_t terminal);
uint32_t LalrGoto(const LalrTables& tables, uint32_t state, uint32_t nonterminal);
uint32_t LalrTerminalOfToken(const LalrTables& tables, int32_t token);

} // namespace VYK
