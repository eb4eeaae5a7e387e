#pragma once
// The debug print: descriptions of objects for a developer's eyes. The product writes them
// nowhere; a test installs a sink to read them.
namespace Log
{
using DebugSink = void (*)(const char* text);

// Formats and hands the text to the sink; without one nothing is formatted.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Null removes the sink. Main thread only, like the callers.
void SetDebugSinkForTests(DebugSink sink);
} // namespace Log
