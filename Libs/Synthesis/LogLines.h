#pragma once
// The timing and memory lines a synthesis collects; the terrain build writes them to
// "SynthesisLog.log". Each line keeps at most 255 characters: a longer one is kept empty.

#include <cstdint>

namespace Platform
{
class Timer;
}

namespace Synthesis
{
struct LogLine
{
    const char* text;
    uint32_t length;
    char storage[256];
};

struct LogLines
{
    LogLine* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    void AddFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Stops the timer and adds the format applied to its elapsed seconds.
    void AddElapsed(const char* format, Platform::Timer& timer) __attribute__((format(printf, 2, 0)));
    const char* Line(uint32_t index) const { return items[index].storage; }
    // Every line, in order, to the named log file.
    void WriteTo(const char16_t* logName) const;
    void Release();
};
} // namespace Synthesis
