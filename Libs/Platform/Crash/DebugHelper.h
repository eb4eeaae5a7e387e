#pragma once
// The process-wide debug helper: call stacks and symbols for the whole program, and the
// crash handling. The executable and the gameplay library share one instance; the library
// obtains it through GetDebugHelperForDLL. Virtual slot order is shared with that library.
#include <cstdint>
#include <vector>

namespace Platform
{
// What a crash hands to the crash path and the crash callbacks. The field order follows the
// Windows exception record; signal and signalCode tell what Linux actually delivered.
struct ExceptionRecord
{
    uint32_t code = 0;
    uint32_t flags = 0;
    uint64_t address = 0;          // the instruction that faulted
    uint32_t numberParameters = 0; // access violations: [0] non-zero when writing, [1] address
    uint64_t parameters[15] = {};
    int32_t signal = 0;
    int32_t signalCode = 0;
};

struct ExceptionPointers
{
    ExceptionRecord* exceptionRecord = nullptr;
    void* contextRecord = nullptr; // a ucontext_t of the thread that crashed
};

struct SymbolInfo
{
    uint32_t line = 0;
    char sourceFile[1024] = {};
    char functionName[1024] = {};
    char moduleName[1024] = {};
};

// The return value is ignored; the crash continues whatever a callback answers.
using CrashCallback = int32_t (*)(ExceptionPointers* pointers);
// Called per frame by WalkStack; return false to stop.
using StackWalkCallback = bool (*)(void* frameAddress, void* userData);

class DebugHelper
{
public:
    static constexpr int kCrashCallbackSlots = 4;
    static constexpr int kMaxDeferredModules = 16;
    static constexpr uint32_t kMaxCapturedFrames = 61;

    virtual ~DebugHelper();
    virtual void SetFlags(uint32_t bits) = 0;
    virtual void ClearFlags(uint32_t bits) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual bool HasFlags(uint32_t bits) = 0;
    // First free of the process-wide slots; -1 when all are taken or callback is null.
    virtual int32_t AddCrashCallback(CrashCallback callback) = 0;
    // module is a handle from Platform::LoadLibraryA / GetModuleHandleA (dlopen).
    virtual bool AddModule(void* module) = 0;
    virtual bool InitializeSymbols() = 0;
    virtual void RemoveModule(void* module) = 0;
    // True when a function name was found; file and line are filled when debug lines exist.
    virtual bool LookupSymbol(const void* address, SymbolInfo& out) = 0;
    // Return addresses of the calling thread, the first being the caller's. maxFrames < 1
    // or skip + maxFrames >= 62 means 61 - skip.
    virtual bool CaptureStackTrace(std::vector<void*>& out, uint32_t skip, int32_t maxFrames) = 0;
    // Walks from a ucontext_t of the calling thread (or of a thread stopped in a handler).
    virtual bool WalkStack(const void* context, StackWalkCallback callback, void* userData) = 0;

    // Installs crash handling: the first statement of the program's entry function. Safe to
    // call again (later calls do nothing).
    static void Install();
    // The crash path of the calling thread: dump, stderr line, then the report and the crash
    // callbacks on the reporter thread (waited for, 10 s at most). Returns 0: the caller
    // hands the crash on.
    static int32_t OnUnhandledException(ExceptionPointers* pointers);
    // A pure virtual call: the crash path as an access violation reading address 0; never
    // returns.
    [[noreturn]] static void OnPureCall();
    // SIGABRT: the crash path with code 0x40000015, then exit code 22. Other signals are
    // ignored.
    static void OnAbortSignal(int signal);
    // Builds the crash text and sends the "CRASH" bug report (normal stack only).
    static void ReportCrash(ExceptionPointers* pointers);
};

// Gives the calling thread an alternate signal stack and records its stack bounds, so a
// stack overflow on it can be reported. Install does this for the main thread; every thread
// the engine creates calls it first thing. Repeated calls do nothing.
void InstallThreadCrashStack();
} // namespace Platform

extern "C" __attribute__((visibility("default"))) Platform::DebugHelper* GetDebugHelperForDLL();
