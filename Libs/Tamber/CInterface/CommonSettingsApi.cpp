// The COMMON family's logging, memory, thread and flag settings.
#include <atomic>

#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/COMMON.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Session/Session.h"

using namespace tamber;

namespace {

std::atomic<int32_t> g_keepLogOpen{1};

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

bool SSO_IsBusy(void)
{
    return false;
}

void DefaultGetDeviceInfoCB(void)
{
    Logger::log(1, "DefaultGetDeviceInfoCB: No device information provided.");
}

} // extern "C"
