// The COMMON family's logging, memory, thread and flag settings.
#include <atomic>
#include <cstddef>

#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Callstack.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/JsonBenchmark.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Startup/SelfCheck.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Session/Session.h"

using namespace tamber;

// The C records are the SDK's own, seen from C.
static_assert(sizeof(TamberCallstackFrame) == sizeof(CallstackFrame));
static_assert(offsetof(TamberCallstackFrame, file) == offsetof(CallstackFrame, file));
static_assert(offsetof(TamberCallstackFrame, line) == offsetof(CallstackFrame, line));
static_assert(sizeof(TamberCallstack) == sizeof(Callstack::Frames));
static_assert(offsetof(TamberCallstack, count) == offsetof(Callstack::Frames, count));

namespace {

std::atomic<int32_t> g_keepLogOpen{1};
std::atomic<TamberAssertHandler> g_assertHandler{nullptr};
std::atomic<TamberBreakHandler> g_breakHandler{nullptr};

// The SDK's handlers take their arguments in another order than the C ones.
void forwardAssert(const char* expression, const char* message, int32_t line, const char* file)
{
    if (TamberAssertHandler handler = g_assertHandler.load())
        handler(file, expression, line, message);
}

void forwardBreak(int32_t line, const char* file)
{
    if (TamberBreakHandler handler = g_breakHandler.load())
        handler(line, file);
}

} // namespace

extern "C" {

void Common_SetLogCallback(TamberLogCallback callback, void* userData)
{
    Logger::GetInstance().setCallback(callback, userData);
}

void Common_SetLogFileKeepOpen(bool keepOpen)
{
    g_keepLogOpen = keepOpen ? 1 : 0;
    Logger::GetInstance().setFlushMode(keepOpen ? 1 : 0);
}

bool Common_GetLogFileKeepOpen(void)
{
    return g_keepLogOpen.load() != 0;
}

void Common_SetDebugLogging(bool on)
{
    if (Session* session = HeapSingleton<Session>::getInstance())
        session->debugMode = on ? 1 : 0;
}

bool Common_GetDebugLogging(void)
{
    Session* session = HeapSingleton<Session>::getInstance();
    return session != nullptr && session->debugMode.load() == 1;
}

void Common_SetRestLogging(bool on)
{
    if (Session* session = HeapSingleton<Session>::getInstance())
        session->restLogToFile = on ? 1 : 0;
}

bool Common_GetRestLogging(void)
{
    Session* session = HeapSingleton<Session>::getInstance();
    return session != nullptr && session->restLogToFile.load() == 1;
}

void Common_SetLogLevel(int32_t level)
{
    if (Session* session = HeapSingleton<Session>::getInstance())
        session->setLogLevel(level);
}

int32_t Common_GetLogLevel(void)
{
    HeapSingleton<Session>::getInstance();
    return Logger::getThreshold();
}

void Common_SetAssertHandler(TamberAssertHandler handler)
{
    g_assertHandler = handler;
    GetAssertHandlers().setAssertHandler(handler != nullptr ? &forwardAssert : nullptr);
}

void Common_SetBreakHandler(TamberBreakHandler handler)
{
    g_breakHandler = handler;
    GetAssertHandlers().setBreakHandler(handler != nullptr ? &forwardBreak : nullptr);
}

const void* Common_SetMemoryFunctions(TamberAllocateFunction allocate, TamberFreeFunction release)
{
    return &setMemoryFunctions(allocate, release);
}

void Common_SetOutOfMemoryCallback(TamberOutOfMemoryCallback callback)
{
    setOutOfMemoryCallback(callback);
}

bool Common_SetThreadAffinityMask(uint64_t mask)
{
    return ThreadManager::setThreadAffinityMask(mask);
}

uint64_t Common_GetThreadAffinityMask(void)
{
    return ThreadManager::getThreadAffinityMask();
}

bool Common_SetThreadPriority(int32_t priority)
{
    return ThreadManager::setThreadPriority(priority);
}

int32_t Common_GetThreadPriority(void)
{
    return ThreadManager::getThreadPriority();
}

uint32_t Common_SetFlags(uint32_t flags)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    if (common == nullptr)
        return 0;
    common->flags = ConvertCAPICommonFlagsToCPP(flags) & 0xFFFF0000u;
    return common->flags;
}

bool Common_GetConfigPath(void)
{
    Logger::log(3, "GetConfigPath has been deprecated and changed to set MyzephDataPath. Please Use the new function");
    Asserter::failNoExpression(__LINE__, __FILE__, "%s", "GetConfigPath has been deprecated");
    return false;
}

bool Common_SetQueueLimit(int32_t kind, int32_t limit)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    return common != nullptr && common->setLimit(kind, limit);
}

void Common_SetPrecacheMode(int32_t mode, int64_t productVersion, const char* appPublicId, const char* appSecret,
                            const char* productEdition, const char* precacheProductEdition,
                            const char* precacheFilePath)
{
    if (COMMON* common = HeapSingleton<COMMON>::getInstance())
        common->setPrecacheMode(mode, productVersion, appPublicId, appSecret, productEdition, precacheProductEdition,
                                precacheFilePath);
}

bool Common_RunSelfTests(void)
{
    return runSelfChecks();
}

const char* Common_GetPlatformName(void)
{
    // No platform interface is installed on this system.
    return "N/A";
}

bool Common_QueryPlatform(void)
{
    return true;
}

const TamberCallstack* Common_GetCallStack(void)
{
    return reinterpret_cast<const TamberCallstack*>(SystemCallstack::getInstance().capture());
}

bool SSO_IsBusy(void)
{
    return false;
}

void DefaultGetDeviceInfoCB(void*)
{
    Logger::log(1, "DefaultGetDeviceInfoCB: No device information provided.");
}

bool Common_SetIntOption(int32_t option, bool value)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    return common != nullptr && common->setDebugOption(option, value);
}

bool Common_SetIntOption2(int32_t option, int32_t value)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    return common != nullptr && common->setDebugValue(option, value);
}

bool Common_GetStatusValue(int32_t which)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    return common != nullptr && common->getOptionFlag(which);
}

void* Common_FindApi(const char* name, bool byKey)
{
    return APIManager::GetInstance().findApi(name, byKey);
}

void Common_WriteClientInfo(void)
{
    APIManager::GetInstance().saveClientInfo();
}

bool Common_RunContainerSelfTest(void)
{
    return JsonBenchmark::selfTest(1000);
}

bool Common_SetConnectionReuse(bool on)
{
    RestRequest* rest = HeapSingleton<RestRequest>::getInstance();
    return rest == nullptr || rest->setNetworkEnabled(on);
}

void Common_SetCooperativeRequestMode(uint8_t on)
{
    if (RestRequest* rest = HeapSingleton<RestRequest>::getInstance())
        rest->setCooperativeRequestMode(on != 0);
}

} // extern "C"
