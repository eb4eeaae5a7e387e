/*
 * Holds the module's shared state, its default heap functions and a short history of debug lines.
 * The state and the history are allocated once and not deleted, so they stay usable while other
 * statics are destroyed. The history has its own mutex, apart from the table's spin lock.
 */
#include "Movie/MovieModuleState.h"

#include "Platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace MovieModule
{
namespace
{
std::mutex& DebugLinesLock()
{
    static std::mutex lock;
    return lock;
}

std::deque<std::string>& DebugLines()
{
    static std::deque<std::string>* lines = new std::deque<std::string>;
    return *lines;
}
} // namespace

ModuleState& Module()
{
    static ModuleState* state = new ModuleState; // outlives every static that may close movies
    return *state;
}

void* HeapAllocate(void*, size_t size, size_t alignment)
{
    // aligned_alloc expects a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 16 become 112. The alignment must not be zero.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void HeapFree(void*, void* memory)
{
    std::free(memory);
}

void DebugOutput(const char* format, ...)
{
    char line[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Platform::LogLinePrintf(u"Movie.log", "%s", line);
    std::lock_guard<std::mutex> guard(DebugLinesLock());
    std::deque<std::string>& lines = DebugLines();
    lines.emplace_back(line);
    if (lines.size() > kMaxDebugLines)
        lines.pop_front();
}

std::vector<std::string> TakeDebugOutput()
{
    std::lock_guard<std::mutex> guard(DebugLinesLock());
    std::vector<std::string> lines(DebugLines().begin(), DebugLines().end());
    DebugLines().clear();
    return lines;
}
} // namespace MovieModule
