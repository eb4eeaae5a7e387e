#pragma once
// Crash-handling internals shared by the crash handler, the debug helper and the dump writer.
#include "Platform/Crash/DebugHelper.h"

#include <cstddef>

namespace Platform::Crash
{
// The four process-wide crash-callback slots.
int32_t AddCallback(CrashCallback callback);
void RunCallbacks(ExceptionPointers* pointers);

// Walks the stack from a ucontext_t with libunwind (async-signal-safe for local unwinding).
// Returns the number of frame addresses written; the first is the context's instruction.
size_t WalkContext(const void* context, void** frames, size_t maxFrames);

// The folder that stands for "~" in crash output ($HOME when Install ran); empty when unset.
const char* HomeFolder();

// Reporter wait: how long the crashing thread waits for the report (10 s unless a test
// program shortens it).
void SetReportTimeout(uint32_t milliseconds);
} // namespace Platform::Crash
