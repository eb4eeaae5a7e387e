#include "TamberTestSupport.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "Platform/Log.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/ThreadManager.h"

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
std::vector<std::string> g_logLines;
Platform::LogEventCallback g_previousSink = nullptr;
bool g_capturing = false;

void CaptureSink(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name) != u"tamberC.log")
        return;
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_logLines.emplace_back(static_cast<const char*>(text), length);
}

void ResetTamberState()
{
    tamber::setMemoryFunctions(nullptr, nullptr);
    tamber::setOutOfMemoryCallback(&tamber::defaultOutOfMemory);
    tamber::setFailedAllocationSize(0);
    MemoryProbe::failuresLeft = 0;
    tamber::Logger::setLoggingOn(false);
    tamber::Logger::setThreshold(0);
    tamber::Logger::setDebugSink(nullptr);
    tamber::ThreadManager::resetThreadSettings();
    for (int32_t type = 0; type < 4; ++type)
        tamber::ThreadManager::unregisterThread(type);
    if (g_capturing) {
        EXP_SetLogEventCallback(g_previousSink);
        g_capturing = false;
    }
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_logLines.clear();
}
AUREVANT_TEST_CASE_RESET(ResetTamberState);

} // namespace

void captureLog()
{
    if (!g_capturing) {
        g_previousSink = EXP_GetLogEventCallback();
        EXP_SetLogEventCallback(&CaptureSink);
        g_capturing = true;
    }
    tamber::Logger::setLoggingOn(true);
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

} // namespace TamberTest
