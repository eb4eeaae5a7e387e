#pragma once
// The debug helper over glibc backtrace(), libunwind and libdw. One instance serves the
// process (GetDebugHelperForDLL); tests may make their own to start from a clean state.
#include "Platform/CriticalSection.h"
#include "Platform/Crash/DebugHelper.h"

#include <atomic>

struct Dwfl;

namespace Platform
{
class DwflDebugHelper final : public DebugHelper
{
public:
    DwflDebugHelper();
    ~DwflDebugHelper() override;

    void SetFlags(uint32_t bits) override;
    void ClearFlags(uint32_t bits) override;
    uint32_t GetFlags() override;
    bool HasFlags(uint32_t bits) override;
    int32_t AddCrashCallback(CrashCallback callback) override;
    bool AddModule(void* module) override;
    bool InitializeSymbols() override;
    void RemoveModule(void* module) override;
    bool LookupSymbol(const void* address, SymbolInfo& out) override;
    bool CaptureStackTrace(std::vector<void*>& out, uint32_t skip, int32_t maxFrames) override;
    bool WalkStack(const void* context, StackWalkCallback callback, void* userData) override;

    uint32_t DeferredModuleCount() const { return m_deferredCount; }

private:
    bool ReportProcess(bool keepExisting);

    std::atomic<uint32_t> m_flags{0};
    bool m_symbolsInitialised = false;
    void* m_deferredModules[kMaxDeferredModules] = {};
    uint32_t m_deferredCount = 0;
    CriticalSection m_lock;
    Dwfl* m_dwfl = nullptr;
};
} // namespace Platform
