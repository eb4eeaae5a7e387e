/*
 * Carries console lines from whoever enters them to the UI event queue, and collects UI log text.
 * QueueCommand stores a line under a mutex; PostQueued later takes the waiting lines, splits them
 * into a shared token table and queues one event for each when the event system gives it a slot.
 * ParseCommand fills a record directly, without the queue. UILogF appends to a log that TakeLog
 * empties.
 */
#include "KilnUI/DebugConsole.h"

#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace KilnUI
{
namespace
{
struct State
{
    // Guards the queue, the token table and the log. It is not recursive, so Tokenize expects its
    // caller to hold it and does not lock.
    std::mutex lock;
    std::deque<ConsoleCommandRecord> queue;
    char tokens[DebugConsole::kMaxTokens][DebugConsole::kTokenSize] = {};
    std::vector<std::string> log;
};

State& GetState()
{
    static State state;
    return state;
}

// Splits at blanks into the token table; returns the count.
uint32_t Tokenize(State& state, const char* line)
{
    // Slots past the returned count keep words from an earlier line, so the count tells which
    // tokens belong to this one.
    uint32_t count = 0;
    const char* p = line;
    while (*p && count < DebugConsole::kMaxTokens)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        size_t length = std::strcspn(p, " \t");
        size_t kept = length < DebugConsole::kTokenSize ? length : DebugConsole::kTokenSize - 1;
        std::memcpy(state.tokens[count], p, kept);
        state.tokens[count][kept] = 0;
        ++count;
        // Steps over the whole word even when its copy was cut, so the remainder does not become
        // another token.
        p += length;
    }
    return count;
}
} // namespace

namespace DebugConsole
{
bool QueueCommand(const char* line)
{
    if (!line)
        return false;
    size_t length = std::strlen(line);
    // Longer lines are refused, not cut; 254 characters is the most that gets in.
    if (length >= 255)
        return false;
    ConsoleCommandRecord record{};
    std::memcpy(record.text, line, length);
    record.length = uint32_t(length);
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.queue.push_back(record);
    return true;
}

void PostQueued()
{
    State& state = GetState();
    std::deque<ConsoleCommandRecord> batch;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Swapping keeps the lock short and lets events be queued without it. Lines added
        // meanwhile wait for the next call.
        batch.swap(state.queue);
    }
    for (const ConsoleCommandRecord& record : batch)
    {
        uint32_t words = 0;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            words = Tokenize(state, record.text);
        }
        // The extra byte guarantees a terminator even if the record's text field were full.
        char line[sizeof record.text + 1];
        std::memcpy(line, record.text, sizeof record.text);
        line[sizeof record.text] = 0;
        Platform::StandInTrace::Record("DebugConsole", (std::string("Input ") + line).c_str());
        if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
        {
            input->m_uWordCount = words;
            std::memcpy(input->m_szText, record.text, sizeof input->m_szText);
        }
    }
}

void ParseCommand(const char* line, UIEvent::UIE_DebugConsoleInputData& record)
{
    // Zeroing first gives a null line an empty text and no words, and leaves the terminator that
    // strncpy may not write.
    record = UIEvent::UIE_DebugConsoleInputData{};
    if (line)
        std::strncpy(record.m_szText, line, sizeof(record.m_szText) - 1);
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    record.m_uWordCount = Tokenize(state, record.m_szText);
}

const char* GetToken(uint32_t index)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The pointer leads into the shared table, so its text changes when another line is split.
    return index < kMaxTokens ? state.tokens[index] : "";
}

std::vector<std::string> TakeLog()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<std::string> out;
    out.swap(state.log);
    return out;
}

void ResetForTests()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.queue.clear();
    state.log.clear();
    std::memset(state.tokens, 0, sizeof(state.tokens));
}

namespace
{
// -1 before Initialize and after Shutdown. Atomic, so it is read without the state's mutex.
std::atomic<int32_t> g_consoleLayer{-1};
} // namespace

void Initialize(int32_t layer)
{
    g_consoleLayer = layer;
}

void Shutdown()
{
    g_consoleLayer = -1;
}

int32_t GetLayer()
{
    return g_consoleLayer;
}
} // namespace DebugConsole

void UILogF(void*, const char* format, ...)
{
    if (!format)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    // Cuts the message to 255 characters and terminates it; formatting is finished before the lock
    // is taken.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Platform::StandInTrace::Record("UILog", text);
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.log.emplace_back(text);
}
} // namespace KilnUI
