#pragma once
// SDK invariant checks that never stop the process. A failure can become an "assert"
// telemetry event (in debug mode or when asked to); the handlers, when enabled, write a
// report and a symbolised call stack to the logger's debug channel.
#include <cstdarg>
#include <cstdint>

namespace tamber {

class Asserter {
public:
    using AssertHandler = void (*)(const char* expression, const char* message, int32_t line, const char* file);
    using BreakHandler = void (*)(int32_t line, const char* file);

    Asserter();

    static void fail(const char* expression, int32_t line, const char* file, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void failNoExpression(int32_t line, const char* file, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // Null reinstalls the default.
    void setAssertHandler(AssertHandler handler);
    void setBreakHandler(BreakHandler handler);
    void setReportAsEvent(bool on) { reportAsEvent = on ? 1 : 0; }
    AssertHandler getAssertHandler() const { return assertHandler; }
    BreakHandler getBreakHandler() const { return breakHandler; }

    static void onAssert(const char* expression, const char* message, int32_t line, const char* file);
    static void onBreak(int32_t line, const char* file);
    // "%s (%d): %s %s %s" then, when asked, one line per frame of the call stack.
    static void report(const char* kind, const char* file, int32_t line, const char* first, const char* second,
                       bool captureStack);

    // Nothing in the SDK sets it: the handlers are reached through the out-of-memory path.
    uint8_t enabled = 0;
    uint8_t reportAsEvent = 0;

private:
    void raise(const char* expression, int32_t line, const char* file, const char* format, va_list args)
        __attribute__((format(printf, 5, 0)));

    AssertHandler assertHandler = nullptr;
    BreakHandler breakHandler = nullptr;
};

Asserter& GetAssertHandlers();

} // namespace tamber
