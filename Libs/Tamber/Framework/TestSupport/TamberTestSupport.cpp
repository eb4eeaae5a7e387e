#include "TamberTestSupport.h"

#include "FakeServices.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string_view>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "Tamber/Framework/ThreadManager.h"

namespace TamberTest {

std::atomic<int64_t> MemoryProbe::allocations{0};
std::atomic<int64_t> MemoryProbe::frees{0};
std::atomic<int64_t> MemoryProbe::failuresLeft{0};
std::atomic<uint64_t> MemoryProbe::lastSize{0};

// The size is recorded before either refusal, so lastSize also shows requests that got null.
// Refused requests do not raise allocations: after install(2) the first two calls return null with
// the count at 0, and the third makes it 1. A request above 2^40 bytes is refused without using up
// one of the planned failures.
void* MemoryProbe::allocate(uint64_t size)
{
    lastSize = size;
    // Sizes no machine has are refused here rather than by the sanitizer's allocator.
    if (size > (uint64_t{1} << 40))
        return nullptr;
    if (failuresLeft.load() > 0) {
        --failuresLeft;
        return nullptr;
    }
    ++allocations;
    return std::malloc(size);
}

void MemoryProbe::free(void* block)
{
    if (block != nullptr)
        ++frees;
    std::free(block);
}

void MemoryProbe::install(int64_t failCount)
{
    allocations = 0;
    frees = 0;
    failuresLeft = failCount;
    tamber::setMemoryFunctions(&MemoryProbe::allocate, &MemoryProbe::free);
}

bool CompactProbe::tryCompact()
{
    ++compactions;
    // The exchange clears the hook before it runs, so a compaction started from inside the hook
    // does not call it again.
    if (void (*hook)() = onCompact.exchange(nullptr))
        hook();
    return true;
}

CompactProbe& compactProbe()
{
    return tamber::registeredPool<CompactProbe>();
}

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_asserts;

void KeepAssert(const char* expression, const char*, int32_t, const char*)
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_asserts.emplace_back(expression != nullptr ? expression : "");
}
std::vector<std::string> g_logLines;

void CaptureLine(const char* header, const char* message, void*)
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_logLines.push_back(std::string(header) + ": " + message);
}

// Where no session exists (the framework's own cases) the logger reads these switches.
class StandInSwitches : public tamber::SessionSwitches {
public:
    bool setDebugMode(uint64_t value) override
    {
        debugMode = static_cast<int32_t>(value);
        return true;
    }
    bool setRestLogToFileMode(uint64_t value) override
    {
        restLogToFile = static_cast<int32_t>(value);
        return true;
    }
    void setLoggingLockdown(bool) override {}
    uint32_t IncrementHeartbeatErrorCount() override { return static_cast<uint32_t>(++heartbeatErrorCount); }
};

std::atomic<tamber::SessionSwitches* (*)()> g_makeSession{nullptr};
std::vector<void (*)()>& UpperResets()
{
    // A function-local static is built on first use, so addUpperReset also works from a static
    // initialiser that runs before this file's globals are built.
    static std::vector<void (*)()> resets;
    return resets;
}

// The session's switches, the session made first where the rows above are linked.
tamber::SessionSwitches* Switches()
{
    if (tamber::SessionSwitches * (*make)() = g_makeSession.load())
        return make();
    if (tamber::SessionSwitches* switches = tamber::SessionSwitches::peek())
        return switches;
    // Static, because the published pointer is kept by the framework after this call returns;
    // later calls find it through peek.
    static StandInSwitches standIn;
    tamber::SessionSwitches::publish(&standIn);
    return &standIn;
}

void ResetTamberState()
{
    // The worker threads end and the queues empty before anything they use is reset.
    tamber::ThreadCommand::getInstance().deinit();
    tamber::TimerCommand::getInstance().stop();
    tamber::TimerCommand::getInstance().init();
    tamber::DispatchCommand::GetInstance().deinit();
    tamber::DispatchCommand::GetInstance().init();
    tamber::GetAssertHandlers().enabled = 0;
    tamber::GetAssertHandlers().setAssertHandler(nullptr);
    tamber::GetAssertHandlers().setReportAsEvent(false);
    tamber::setMemoryFunctions(nullptr, nullptr);
    tamber::setOutOfMemoryCallback(&tamber::defaultOutOfMemory);
    tamber::setFailedAllocationSize(0);
    MemoryProbe::failuresLeft = 0;
    tamber::Logger::GetInstance().deinit();
    tamber::Logger::GetInstance().setFlushMode(1);
    // Peeked rather than fetched through Switches(), so a reset does not create a session for a
    // case that never needed one.
    if (tamber::SessionSwitches* switches = tamber::SessionSwitches::peek()) {
        switches->debugMode = 0;
        switches->heartbeatErrorCount = 0;
    }
    tamber::Logger::setDebugSink(nullptr);
    tamber::ThreadManager::resetThreadSettings();
    for (int32_t type = 0; type < 4; ++type)
        tamber::ThreadManager::unregisterThread(type);
    // These run before the captures are emptied, so a line they log does not show up in the next
    // case.
    for (void (*reset)() : UpperResets())
        reset();
    if (FakeServices* services = FakeServices::running())
        services->reset();
    // Taken this late on purpose: the calls above may log or assert, and both capture functions
    // lock this same non-recursive mutex.
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_logLines.clear();
    g_asserts.clear();
}
AUREVANT_TEST_CASE_RESET(ResetTamberState);

} // namespace

tamber::SessionSwitches* sessionSwitches()
{
    return Switches();
}

void captureLog()
{
    tamber::Logger::GetInstance().setCallback(&CaptureLine, nullptr);
    Switches()->debugMode = 1;
}

void captureAsserts()
{
    // The handler goes in before assertions are enabled, so none is raised without being recorded.
    tamber::GetAssertHandlers().setAssertHandler(&KeepAssert);
    tamber::GetAssertHandlers().enabled = 1;
}

std::vector<std::string> assertExpressions()
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    return g_asserts;
}

bool waitUntil(const std::function<bool()>& done, int32_t limitMs)
{
    // Only the sleeps count towards the limit, not the time spent in done(). With 2000 ms that is
    // a check at 0, 5 and so on up to 2000, then one more after the last sleep.
    for (int32_t waited = 0; waited <= limitMs; waited += 5) {
        if (done())
            return true;
        tamber::Thread::sleep(5);
    }
    return done();
}

std::vector<std::string> capturedLines()
{
    std::lock_guard<std::mutex> hold(g_logMutex);
    return g_logLines;
}

bool logHas(const std::string& part)
{
    for (const std::string& line : capturedLines())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

bool waitForIdleCommands()
{
    // Each poll pumps on the calling thread before it asks for idleness, so dispatched callbacks
    // run inside this wait.
    return waitUntil([] {
        int32_t command = 0;
        int32_t packed = 0;
        tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
        return tamber::ThreadCommand::getInstance().isIdle();
    });
}

void setSessionMaker(tamber::SessionSwitches* (*make)())
{
    g_makeSession = make;
}

void addUpperReset(void (*reset)())
{
    UpperResets().push_back(reset);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace TamberTest
