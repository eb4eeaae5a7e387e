#pragma once
// The parser's syntax-error text for a state and its lookahead.
#include <cstddef>
#include <cstdint>

namespace VYK
{
struct LalrTables;
}

namespace CISL
{

// More expected terminals than this and the message names only the unexpected one.
inline constexpr uint32_t kMaxExpectedTerminals = 4;

// Writes "syntax error, unexpected X" followed by ", expecting A or B ..." when the state
// lists at most four terminals (the error terminal aside); a state that reduces without
// reading gives plain "syntax error". False when the text does not fit in size bytes.
bool FormatSyntaxError(const VYK::LalrTables& tables, uint32_t state, uint32_t lookahead, char* buffer, size_t size);

} // namespace CISL
