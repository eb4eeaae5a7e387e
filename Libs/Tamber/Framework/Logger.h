#pragma once
// The SDK's log: formatted lines with a level (-1 always, 0 debug to 4 fatal) in
// "tamberC.log" of the program's log folder, written while logging is on. The debug channel
// discards what it is given unless a sink is installed (tests read assertion reports there).
#include <atomic>
#include <cstdint>

namespace tamber {

class Logger {
public:
    static void log(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Level -1 always passes; others when at or above the threshold while logging is on.
    static bool isEnabled(int32_t level);
    static void setLoggingOn(bool on);
    static void setThreshold(int32_t threshold);
    // Null discards the debug channel again.
    using DebugSink = void (*)(const char* line);
    static void setDebugSink(DebugSink sink);
};

} // namespace tamber
