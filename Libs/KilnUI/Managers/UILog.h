#pragma once
// The console print: each call becomes one UIEvent::DebugConsoleOutput line (at most 255 bytes,
// cut at a UTF-8 boundary), delivered to the debug console and the application's listeners at
// the next publish of the UI events. May be called from any code that may post UI events.
#include <cstdarg>

namespace KilnUI
{
// The first argument is ignored (kept for the callers that pass a context).
void UILogF(void* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void UILogV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
} // namespace KilnUI
