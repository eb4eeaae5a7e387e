// Syntax-error messages: the unexpected terminal and, when few, the terminals the state
// could take instead, in terminal order.
#include "ShaderCompiler/Cisl/SyntaxMessage.h"

#include "ShaderCompiler/Parser/LalrTables.h"

#include <cstdio>

namespace CISL
{
namespace
{

constexpr uint32_t kErrorTerminal = 1;

// Appends text at *used; false (and *used past size) when it does not fit.
bool Append(char* buffer, size_t size, size_t* used, const char* format, const char* name)
{
    const int written = std::snprintf(buffer + *used, size - *used, format, name);
    if (written < 0 || static_cast<size_t>(written) >= size - *used)
        return false;
    *used += static_cast<size_t>(written);
    return true;
}

} // namespace

bool FormatSyntaxError(const VYK::LalrTables& tables, uint32_t state, uint32_t lookahead, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    const uint32_t first = tables.actionRowStart[state];
    const uint32_t last = tables.actionRowStart[state + 1];
    size_t used = 0;
    if (first == last)
        return Append(buffer, size, &used, "%s", "syntax error");

    uint32_t expected[kMaxExpectedTerminals];
    uint32_t count = 0;
    bool tooMany = false;
    for (uint32_t entry = first; entry < last && !tooMany; ++entry)
    {
        const uint32_t terminal = tables.actionTerminal[entry];
        if (terminal == kErrorTerminal || tables.actionValue[entry] == VYK::kLalrError)
            continue;
        if (count == kMaxExpectedTerminals)
            tooMany = true;
        else
            expected[count++] = terminal;
    }
    if (!Append(buffer, size, &used, "syntax error, unexpected %s", tables.symbolNames[lookahead]))
        return false;
    if (tooMany)
        return true;
    for (uint32_t i = 0; i < count; ++i)
        if (!Append(buffer, size, &used, i == 0 ? ", expecting %s" : " or %s", tables.symbolNames[expected[i]]))
            return false;
    return true;
}

} // namespace CISL
