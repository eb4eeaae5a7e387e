#pragma once
// The one log entry point of the online client core: lines go to the registered sink, or
// nowhere when none is registered.
#include "OmbrelLive/Core/CFormat.h"
#include "OmbrelLive/Core/LogTarget.h"

#include <cstdint>
#include <memory>

namespace OmbrelLive
{
// Registers `sink` (possibly empty) and returns the sink registered before.
std::shared_ptr<ILogTarget> SetLogSink(std::shared_ptr<ILogTarget> sink);
// Hands the entry to the sink's Log; without a sink the format is never expanded.
void Log(const char* file, uint32_t line, size_t level, const char* format, ...) OMBRELLIVE_PRINTF_LIKE(4, 5);
// Hands a finished text to the sink's Output.
void LogFlush(const char* text);
} // namespace OmbrelLive
