#pragma once
// The compiler's printers. Progress goes to standard output, located errors and warnings to
// standard error. Every located message ends with exactly one line end, whether or not its
// format already had one; a text over 2,047 bytes is cut there. Each message is one write
// followed by a flush, so messages of parallel jobs never mix within a line and output
// captured from both streams keeps its order.
#include <cstdint>

#define VYK_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

namespace VYK
{

inline constexpr uint32_t kMessageBufferSize = 2048;

void Printf(const char* format, ...) VYK_PRINTF_LIKE(1, 2);
// "<file>(<line>): ERROR: <text>"
void PrintError(const char* fileName, uint32_t line, const char* format, ...) VYK_PRINTF_LIKE(3, 4);
// "<file>(<line>): WARNING: <text>"
void PrintWarning(const char* fileName, uint32_t line, const char* format, ...) VYK_PRINTF_LIKE(3, 4);
// "Line <line>: <text>"; passes that know no location give line 0.
void PrintLineMessage(uint32_t line, const char* format, ...) VYK_PRINTF_LIKE(2, 3);

} // namespace VYK
