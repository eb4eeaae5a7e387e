/*
 * Keeps one process-wide state, behind one mutex, for both the call trace and the set of requested
 * failures. The environment is read lazily, once, by the first call that needs it. Calls that
 * change a setting read it before they apply their change, so an explicit choice made by a test is
 * not overwritten by a later first read.
 */
#include "Platform/StandInTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace Platform
{
namespace
{
struct TraceState
{
    std::mutex lock;
    bool enabled = false;
    bool environmentRead = false;
    std::string file; // from AUREVANT_STANDIN_TRACE
    std::vector<std::string> lines;
    std::set<std::string> failures;
    bool failuresRead = false;
};

// Built on first use, so it can be called during static initialization of other code; the language
// makes that first construction thread-safe.
TraceState& State()
{
    static TraceState state;
    return state;
}

// Caller holds the lock.
void ReadEnvironment(TraceState& state)
{
    if (!state.environmentRead)
    {
        state.environmentRead = true;
        // An empty value counts as unset and leaves tracing off.
        if (const char* path = std::getenv("AUREVANT_STANDIN_TRACE"); path && *path)
        {
            state.file = path;
            state.enabled = true;
        }
    }
    if (!state.failuresRead)
    {
        state.failuresRead = true;
        if (const char* list = std::getenv("AUREVANT_TEST_FAIL"))
        {
            std::string names(list);
            size_t start = 0;
            // Empty names are dropped and spaces are kept. For "a,,b" the ranges are 0-1, 2-2 and
            // 3-4, giving "a" and "b"; start then becomes 5, past the size of 4, and the loop
            // ends.
            while (start <= names.size())
            {
                size_t end = names.find(',', start);
                if (end == std::string::npos)
                    end = names.size();
                if (end > start)
                    state.failures.insert(names.substr(start, end - start));
                start = end + 1;
            }
        }
    }
}
} // namespace

namespace StandInTrace
{
void Enable()
{
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ReadEnvironment(state);
    state.enabled = true;
    state.lines.clear();
}

void Disable()
{
    // The file name from the environment is kept, so a later Enable resumes appending to that
    // file.
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ReadEnvironment(state);
    state.enabled = false;
    state.lines.clear();
}

bool IsEnabled()
{
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ReadEnvironment(state);
    return state.enabled;
}

void Record(const char* who, const char* what)
{
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ReadEnvironment(state);
    if (!state.enabled)
        return;
    std::string line(who ? who : "");
    if (what && *what)
    {
        line += ' ';
        line += what;
    }
    if (!state.file.empty())
    {
        // Opened and closed for each line, so what was recorded is already handed to the system if
        // the program dies later. When the file cannot be opened, the line is still kept in
        // memory.
        if (FILE* out = std::fopen(state.file.c_str(), "a"))
        {
            std::fprintf(out, "%s\n", line.c_str());
            std::fclose(out);
        }
    }
    state.lines.push_back(std::move(line));
}

std::vector<std::string> Lines()
{
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.lines;
}

std::vector<std::string> Take()
{
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<std::string> out;
    // The swap empties the list under the same lock, so no line recorded by another thread falls
    // between reading and clearing.
    out.swap(state.lines);
    return out;
}
} // namespace StandInTrace

bool IsTestFailureRequested(const char* name)
{
    if (!name)
        return false;
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ReadEnvironment(state);
    return state.failures.count(name) != 0;
}

void SetTestFailure(const char* name, bool on)
{
    if (!name)
        return;
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Must come before the erase: otherwise a name listed in the environment would return with the
    // first read.
    ReadEnvironment(state);
    if (on)
        state.failures.insert(name);
    else
        state.failures.erase(name);
}

void ClearTestFailures()
{
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    ReadEnvironment(state);
    state.failures.clear();
}
} // namespace Platform
