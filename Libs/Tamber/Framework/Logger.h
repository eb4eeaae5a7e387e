#pragma once
// The SDK's log: dated lines with a level (-1 always, 0 debug to 4 fatal) written to
// "tamberC.log" in the log folder and to the application's callback. Lines other than level
// -1 pass only while the session's debug mode is on. The debug channel discards what it is
// given unless a sink is installed (tests read assertion reports there). Lines made on the
// command or timer thread travel through the dispatch queue and are written when it is pumped.
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class Logger : public StaticSingleton<Logger> {
public:
    // Receives the line's header ("date-time:thread:level"), its message and the user data.
    using Callback = void (*)(const char* header, const char* message, void* userData);
    using DebugSink = void (*)(const char* line);
    // A longer message is cut there and ends with "...": one caller's text stays one bounded line.
    static constexpr uint64_t kMaxMessage = 16 * 1024;

    Logger() = default;
    ~Logger() override { deinit(); }

    static void log(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A failure of a service: at its level when that is written, else always (-1), so that one
    // behind the logging lock-down around discovery is seen as well.
    static void logFailure(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // One line per top-level member in key order, indented by min(indent, 16) spaces, as
    // compact JSON with raw strings.
    static void logContainer(int32_t level, Container& container, int32_t indent);
    // Level -1 always passes; others when at or above the threshold while debug mode is on.
    static bool isEnabled(int32_t level);
    static void setThreshold(int32_t threshold);
    static int32_t getThreshold();
    // Null discards the debug channel again.
    static void setDebugSink(DebugSink sink);

    // The path becomes the log folder's "tamberC.log", truncated.
    void init(int32_t threshold, Callback callback, void* userData);
    // The log folder changed: the file is truncated at its new place.
    void reopen();
    void deinit();
    // Null installs the default callback, which does nothing.
    void setCallback(Callback callback, void* userData);
    // 1 keeps the file open, flushed after each line; 0 opens and closes it for each line.
    void setFlushMode(int32_t keepOpenMode);
    // Opens the path when nothing is open; another writer holding the file refuses it.
    bool openFile(bool truncate);
    void writeLine(int32_t level, const char* header, const char* message);

private:
    void closeFile();
    void buildPath();

    static void defaultCallback(const char*, const char*, void*) {}

    std::atomic<int32_t> threshold{0};
    Callback callback = &Logger::defaultCallback;
    void* userData = nullptr;
    string filePath;
    FILE* file = nullptr;
    int32_t keepOpen = 1;
    CriticalSection fileLock;
    CriticalSection settingsLock;
};

} // namespace tamber
