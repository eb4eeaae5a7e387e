#pragma once
// The system's text of an error code, for status records and start-up messages.
#include <cstddef>
#include <cstdint>

namespace OmbrelLive
{
// prefix, then the system text of `code` ("Success" for 0), then "(0x%08x)"; each piece cut to
// the room left. A prefix that does not fit with its NUL leaves the buffer empty. Returns the
// length written (0 for a null buffer or a size of 0).
size_t FormatErrorText(uint32_t code, const char* prefix, char* buffer, size_t size);
// The calling thread's errno.
uint32_t GetLastErrorCode();
} // namespace OmbrelLive
