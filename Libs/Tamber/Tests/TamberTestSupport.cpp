#include "TamberTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string_view>

#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/API/News/News.h"
#include "Tamber/API/Player/Player.h"
#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/API/Storage/StorageAPI.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Session/Session.h"

namespace TamberTest {

std::atomic<int64_t> MemoryProbe::allocations{0};
std::atomic<int64_t> MemoryProbe::frees{0};
std::atomic<int64_t> MemoryProbe::failuresLeft{0};
std::atomic<uint64_t> MemoryProbe::lastSize{0};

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

void SetDebugMode(int32_t mode)
{
    if (tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance())
        session->debugMode = mode;
}

// A data-service API that a case initialised and shut down by hand stays alive without its
// names (its deinit releases them, its next init gives them back), and the SDK's start-up files
// an API under the name it reads before init: that entry then answers to no name. The SDK's own
// shutdown destroys its APIs, so a stopped SDK leaves none behind; nor does a case.
template <typename Api>
void DropStoppedApi()
{
    Api* api = tamber::HeapSingleton<Api>::peekInstance();
    if (api != nullptr && !api->initialised)
        tamber::HeapSingleton<Api>::destroyInstance();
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
    if (tamber::Session* session = tamber::HeapSingleton<tamber::Session>::peekInstance()) {
        SetDebugMode(0);
        // A case that put the session online (the REST rig does, so that failures count)
        // would otherwise let the next case's failed requests count towards the heartbeat's
        // limit, and the third one takes every API offline in the middle of that case.
        session->m_isOffline = true;
        session->heartbeatErrorCount = 0;
    }
    tamber::Logger::setDebugSink(nullptr);
    tamber::Rest::setResponseLimitForTests(0);
    tamber::ThreadManager::resetThreadSettings();
    for (int32_t type = 0; type < 4; ++type)
        tamber::ThreadManager::unregisterThread(type);
    // A case that changed the registry leaves the next one the SDK's own registrations (the
    // core API that would make them may still exist, so its constructor would not run again).
    if (tamber::Global::GetInstance().initialised == 0) {
        tamber::COMMON::registerApis();
        DropStoppedApi<tamber::Languages>();
        DropStoppedApi<tamber::Legal>();
        DropStoppedApi<tamber::News>();
        DropStoppedApi<tamber::Player>();
        DropStoppedApi<tamber::PlayerStats>();
        DropStoppedApi<tamber::StorageAPI>();
        DropStoppedApi<tamber::Telemetry>();
    }
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_logLines.clear();
    g_asserts.clear();
}
AUREVANT_TEST_CASE_RESET(ResetTamberState);

} // namespace

void captureLog()
{
    tamber::Logger::GetInstance().setCallback(&CaptureLine, nullptr);
    SetDebugMode(1);
}

void captureAsserts()
{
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
    return waitUntil([] {
        int32_t command = 0;
        int32_t packed = 0;
        tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
        return tamber::ThreadCommand::getInstance().isIdle();
    });
}

void lowerResponseLimit(bool lower)
{
    tamber::Rest::setResponseLimitForTests(lower ? kTestResponseLimit : 0);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace TamberTest
