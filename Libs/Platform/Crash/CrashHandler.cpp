// Crash handling on Linux: fault signals on an alternate stack, in two stages.
//
// Stage 1 runs in the signal handler on the crashing thread and does only async-signal-safe
// work: the crash text in static buffers, the stack walk (libunwind), the dump file
// (open/write/close) and a line on stderr. It then wakes the reporter thread made by Install
// and polls (nanosleep) for it to finish, 10 s at most.
// Stage 2 runs on the reporter thread, which has a normal stack and may allocate and lock: it
// symbolises the frames into the dump, sends the "CRASH" bug report and runs the crash
// callbacks. A crash that holds malloc's or the report lock therefore costs at most the wait,
// never a hung process.
// Afterwards the handler calls the previously installed handler, then restores the default
// action and raises the signal again, so the exit status shows the real signal (SIGABRT ends
// with exit code 22).
#include "Platform/Crash/BugReport.h"
#include "Platform/Crash/CrashState.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Crash/ExceptionNames.h"
#include "Platform/Crash/MiniDump.h"
#include "Platform/Crash/SafeText.h"
#include "Platform/Utf.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace Platform
{
namespace
{
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kCrashSignals) / sizeof(kCrashSignals[0]);
constexpr size_t kAltStackSize = 128 * 1024;
constexpr size_t kMinAltStackSize = 64 * 1024;
// A fault this close below (guard area) or above the lowest stack address is an overflow.
constexpr uintptr_t kGuardReach = 1024 * 1024;
constexpr uintptr_t kStackEdge = 64 * 1024;
constexpr uint32_t kPollMilliseconds = 10;

std::atomic<CrashCallback> g_callbacks[DebugHelper::kCrashCallbackSlots];
std::atomic<uint32_t> g_reportTimeoutMs{10000};
std::atomic<bool> g_installed{false};
struct sigaction g_previous[kSignalCount];

// Crash in progress: the thread id that owns it (0 = none).
std::atomic<long> g_crashOwner{0};
std::atomic<long> g_reporterThread{0};
std::atomic<bool> g_reportDone{false};
int g_wakePipe[2] = {-1, -1};

// The crash being handled; written by stage 1 before the reporter is woken.
ExceptionRecord g_record;
ExceptionPointers g_pointers;
ExceptionPointers* g_current = nullptr;
void* g_frames[DebugHelper::kMaxCapturedFrames];
size_t g_frameCount = 0;
bool g_dumpWritten = false;
char g_home[1024] = {};

struct ThreadStackBounds
{
    uintptr_t low;
    uintptr_t high;
};

// Read by the handler, so plain data in initial-exec TLS (no lazy allocation).
__attribute__((tls_model("initial-exec"))) thread_local ThreadStackBounds t_stackBounds = {0, 0};

struct AltStackOwner
{
    void* memory = nullptr;
    size_t size = 0;
    bool done = false;
    ~AltStackOwner()
    {
        if (memory == nullptr)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == static_cast<char*>(memory) + getpagesize())
        {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(memory, size);
    }
};
thread_local AltStackOwner t_altStack;

long CurrentThreadId()
{
    return ::syscall(SYS_gettid);
}

void WriteStdout(const char* text)
{
    SafeWriteAll(1, text, SafeLength(text));
}

[[noreturn]] void Park()
{
    for (;;)
    {
        timespec second{1, 0};
        nanosleep(&second, nullptr);
    }
}

[[noreturn]] void DieBySignal(int signal)
{
    struct sigaction defaultAction
    {
    };
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

int SignalIndex(int signal)
{
    for (int i = 0; i < kSignalCount; ++i)
    {
        if (kCrashSignals[i] == signal)
            return i;
    }
    return -1;
}

void HandleSignal(int signal, siginfo_t* info, void* context);

void ChainPrevious(int signal, siginfo_t* info, void* context)
{
    int index = SignalIndex(signal);
    if (index < 0)
        return;
    const struct sigaction& previous = g_previous[index];
    if ((previous.sa_flags & SA_SIGINFO) != 0)
    {
        if (previous.sa_sigaction != nullptr && previous.sa_sigaction != HandleSignal)
            previous.sa_sigaction(signal, info, context);
    }
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr)
    {
        previous.sa_handler(signal);
    }
}

// Claims the crash for the calling thread. A second crash on the owning thread or on the
// reporter dies at once; one on any other thread waits for the process to end.
void ClaimCrash(int signal)
{
    const long self = CurrentThreadId();
    long expected = 0;
    if (g_crashOwner.compare_exchange_strong(expected, self))
        return;
    if (expected == self || self == g_reporterThread.load())
        DieBySignal(signal);
    Park();
}

bool IsStackOverflow(uintptr_t address)
{
    const ThreadStackBounds bounds = t_stackBounds;
    if (bounds.high == 0 || address == 0)
        return false;
    return address < bounds.low + kStackEdge && address + kGuardReach >= bounds.low;
}

void FillRecord(ExceptionRecord& record, int signal, const siginfo_t* info, const void* context)
{
    record = ExceptionRecord{};
    record.signal = signal;
    record.signalCode = info != nullptr ? info->si_code : 0;
    record.code = ExceptionCodeFromSignal(signal, record.signalCode);
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc != nullptr)
        record.address = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#endif
    // Only memory faults name an address, as on Windows.
    if (signal != SIGSEGV && signal != SIGBUS)
        return;
    const uintptr_t faultAddress = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    record.numberParameters = 2;
    record.parameters[1] = faultAddress;
    if (signal == SIGSEGV)
    {
#if defined(__x86_64__)
        // Bit 1 of the page-fault error code: the access was a write.
        if (uc != nullptr && (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0)
            record.parameters[0] = 1;
#endif
        if (IsStackOverflow(faultAddress))
            record.code = kExceptionStackOverflow;
    }
}

void FormatCrashText(SafeText& text, const ExceptionRecord& record)
{
    text.Append("Unhandled Exception\r\nCode:  ").Append(GetExceptionName(record.code));
    text.Append("\r\nError ").Append(record.parameters[0] != 0 ? "writing" : "reading");
    text.Append(" address 0x").AppendHex(record.parameters[1]).Append("\r\n");
}

// Stage 2: symbols into the dump, the report, the callbacks.
void RunReport()
{
    DebugHelper* helper = GetDebugHelperForDLL();
    helper->InitializeSymbols();
    if (g_dumpWritten)
    {
        int descriptor = ::open(MiniDump::GetDumpPath(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor >= 0)
        {
            std::string lines;
            for (size_t i = 0; i < g_frameCount; ++i)
            {
                SymbolInfo symbol;
                // Return addresses point after the call; look up the call itself.
                uintptr_t address = reinterpret_cast<uintptr_t>(g_frames[i]) - (i == 0 ? 0 : 1);
                if (!helper->LookupSymbol(reinterpret_cast<void*>(address), symbol))
                    continue;
                char lineBuffer[3300];
                SafeText line(lineBuffer, sizeof(lineBuffer));
                line.Append("symbol ").AppendUnsigned(i).Append(" 0x").AppendHex(
                    reinterpret_cast<uintptr_t>(g_frames[i]));
                line.AppendChar(' ').Append(symbol.functionName).AppendChar('\t');
                const char* home = g_home;
                size_t homeLength = SafeLength(home);
                const char* file = symbol.sourceFile;
                if (homeLength > 1 && std::strncmp(file, home, homeLength) == 0 && file[homeLength] == '/')
                {
                    line.AppendChar('~');
                    file += homeLength;
                }
                line.Append(file)
                    .AppendChar(':')
                    .AppendUnsigned(symbol.line)
                    .AppendChar('\t')
                    .Append(symbol.moduleName);
                lines.append(line.Text(), line.Length());
                lines.push_back('\n');
            }
            SafeWriteAll(descriptor, lines.data(), lines.size());
            ::close(descriptor);
        }
    }
    DebugHelper::ReportCrash(g_current);
    Crash::RunCallbacks(g_current);
}

void* ReporterMain(void*)
{
    g_reporterThread.store(CurrentThreadId());
    for (;;)
    {
        char byte = 0;
        ssize_t got = ::read(g_wakePipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return nullptr;
        RunReport();
        g_reportDone.store(true);
    }
}

void WaitForReporter()
{
    const uint32_t timeout = g_reportTimeoutMs.load();
    for (uint32_t waited = 0; waited < timeout && !g_reportDone.load(); waited += kPollMilliseconds)
    {
        timespec pause{0, static_cast<long>(kPollMilliseconds) * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

void HandleSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    ClaimCrash(signal);
    FillRecord(g_record, signal, info, context);
    g_pointers.exceptionRecord = &g_record;
    g_pointers.contextRecord = context;
    DebugHelper::OnUnhandledException(&g_pointers);
    ChainPrevious(signal, info, context);
    if (signal == SIGABRT)
        _exit(22);
    errno = savedErrno;
    DieBySignal(signal);
}

void StartReporter()
{
    if (pipe2(g_wakePipe, O_CLOEXEC) != 0)
        return;
    // The reporter takes no asynchronous signals; they belong to the program's own threads.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    for (int signal : kCrashSignals)
        sigdelset(&all, signal);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pthread_t thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&thread, &attributes, ReporterMain, nullptr) == 0)
    {
        pthread_setname_np(thread, "CrashReporter");
        // Wait until the reporter knows its id, so a crash in it is recognised.
        while (g_reporterThread.load() == 0)
            sched_yield();
    }
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void WarmUp()
{
    // backtrace() loads libgcc on first use and libunwind fills its caches: do both now,
    // not inside a handler.
    void* frames[4];
    backtrace(frames, 4);
    ucontext_t context;
    if (getcontext(&context) == 0)
        Crash::WalkContext(&context, frames, 4);
}
} // namespace

namespace Crash
{
int32_t AddCallback(CrashCallback callback)
{
    if (callback == nullptr)
        return -1;
    for (int32_t slot = 0; slot < DebugHelper::kCrashCallbackSlots; ++slot)
    {
        CrashCallback expected = nullptr;
        if (g_callbacks[slot].compare_exchange_strong(expected, callback))
            return slot;
    }
    return -1;
}

void RunCallbacks(ExceptionPointers* pointers)
{
    for (std::atomic<CrashCallback>& slot : g_callbacks)
    {
        if (CrashCallback callback = slot.load())
            callback(pointers);
    }
}

const char* HomeFolder()
{
    return g_home;
}

void SetReportTimeout(uint32_t milliseconds)
{
    g_reportTimeoutMs.store(milliseconds);
}
} // namespace Crash

void InstallThreadCrashStack()
{
    AltStackOwner& owner = t_altStack;
    if (owner.done)
        return;
    owner.done = true;

    stack_t current{};
    const bool haveOne = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
                         current.ss_size >= kMinAltStackSize;
    if (!haveOne)
    {
        const size_t page = static_cast<size_t>(getpagesize());
        const size_t size = kAltStackSize + page;
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED)
        {
            // The lowest page stays a guard, so an overflow of the handler itself faults.
            mprotect(memory, page, PROT_NONE);
            stack_t stack{};
            stack.ss_sp = static_cast<char*>(memory) + page;
            stack.ss_size = kAltStackSize;
            if (sigaltstack(&stack, nullptr) == 0)
            {
                owner.memory = memory;
                owner.size = size;
            }
            else
            {
                munmap(memory, size);
            }
        }
    }

    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0)
        {
            t_stackBounds.low = reinterpret_cast<uintptr_t>(address);
            t_stackBounds.high = reinterpret_cast<uintptr_t>(address) + size;
        }
        pthread_attr_destroy(&attributes);
    }
}

void DebugHelper::Install()
{
    if (g_installed.exchange(true))
        return;
    if (const char* home = std::getenv("HOME"))
    {
        if (std::strlen(home) < sizeof(g_home))
            std::strcpy(g_home, home);
        // "/" alone hides nothing and would turn every path into "~..."
        if (std::strcmp(g_home, "/") == 0)
            g_home[0] = 0;
    }
    MiniDump::Install();
    GetDebugHelperForDLL();
    WarmUp();
    InstallThreadCrashStack();
    StartReporter();

    struct sigaction action
    {
    };
    action.sa_sigaction = HandleSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault inside the handler finds its signal blocked and ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kCrashSignals[i], &action, &g_previous[i]);
}

int32_t DebugHelper::OnUnhandledException(ExceptionPointers* pointers)
{
    if (pointers == nullptr || pointers->exceptionRecord == nullptr)
    {
        WriteStdout("Exception Occurred, but no exception information was available\n");
        return 0;
    }
    WriteStdout("Exception Occurred, creating minidump\n");
    g_current = pointers;
    if (MiniDump::GetDialog() != nullptr)
    {
        MiniDump::SetDumpFolder("./");
        MiniDump::SetSilent(true, false);
        g_dumpWritten = MiniDump::WriteDump(pointers) != 0;
    }

    char textBuffer[256];
    SafeText text(textBuffer, sizeof(textBuffer));
    FormatCrashText(text, *pointers->exceptionRecord);
    SafeWriteAll(2, text.Text(), text.Length());
    g_frameCount = Crash::WalkContext(pointers->contextRecord, g_frames, DebugHelper::kMaxCapturedFrames);

    if (g_reporterThread.load() != 0 && g_wakePipe[1] >= 0 && CurrentThreadId() != g_reporterThread.load())
    {
        g_reportDone.store(false);
        SafeWriteAll(g_wakePipe[1], "c", 1);
        WaitForReporter();
    }
    else
    {
        // Not installed (no reporter thread): the caller is on a normal stack.
        RunReport();
    }
    return 0;
}

void DebugHelper::OnPureCall()
{
    ClaimCrash(SIGSEGV);
    static ucontext_t context;
    getcontext(&context);
    g_record = ExceptionRecord{};
    g_record.code = kExceptionAccessViolation;
    g_record.address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    g_record.numberParameters = 2; // reading address 0
    g_record.signal = SIGSEGV;
    g_record.signalCode = SEGV_MAPERR;
    g_pointers.exceptionRecord = &g_record;
    g_pointers.contextRecord = &context;
    OnUnhandledException(&g_pointers);
    siginfo_t info{};
    info.si_signo = SIGSEGV;
    info.si_code = SEGV_MAPERR;
    ChainPrevious(SIGSEGV, &info, &context);
    DieBySignal(SIGSEGV);
}

void DebugHelper::OnAbortSignal(int signal)
{
    if (signal != SIGABRT)
        return;
    ClaimCrash(SIGABRT);
    static ucontext_t context;
    getcontext(&context);
    g_record = ExceptionRecord{};
    g_record.code = kExceptionAbort;
    g_record.address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    g_record.signal = SIGABRT;
    g_pointers.exceptionRecord = &g_record;
    g_pointers.contextRecord = &context;
    OnUnhandledException(&g_pointers);
    _exit(22);
}

void DebugHelper::ReportCrash(ExceptionPointers* pointers)
{
    if (pointers == nullptr || pointers->exceptionRecord == nullptr)
        return;
    char textBuffer[256];
    SafeText text(textBuffer, sizeof(textBuffer));
    FormatCrashText(text, *pointers->exceptionRecord);

    void* walked[kMaxCapturedFrames];
    void* const* frames = walked;
    size_t frameCount = 0;
    if (pointers == g_current)
    {
        frames = g_frames;
        frameCount = g_frameCount;
    }
    else
    {
        frameCount = Crash::WalkContext(pointers->contextRecord, walked, kMaxCapturedFrames);
    }

    // Only the small dump goes with a report; a full dump (stack bytes) is never attached.
    std::u16string dumpPath;
    if (MiniDump::GetDialog() != nullptr && !MiniDump::GetFullDump())
        dumpPath = Utf8ToUtf16(MiniDump::GetDumpPath());
    ReportBug("CRASH", u"", 0, "", text.Text(), const_cast<const void* const*>(frames),
              static_cast<uint32_t>(frameCount), u"", dumpPath.c_str(), nullptr, 0);
}
} // namespace Platform

extern "C" [[noreturn]] void __cxa_pure_virtual()
{
    Platform::DebugHelper::OnPureCall();
}
