// Crash test program: crashes in the way its argument names, with crash handling installed.
// Run in a scratch working folder; it writes there:
//   report.txt     what the bug-report callback received
//   callbacks.txt  one line per crash callback that ran
//   <exe>.dmp      the dump (SetDumpFolder("./"))
#include "Platform/Crash/BugReport.h"
#include "Platform/Crash/CrashState.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Crash/MiniDump.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Thread.h"
#include "Platform/Utf.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::atomic<bool> g_blockReports{false};
std::atomic<bool> g_reportBlocked{false};

void AppendToFile(const char* name, const std::string& text)
{
    int descriptor = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    ssize_t written = write(descriptor, text.data(), text.size());
    (void)written;
    close(descriptor);
}

std::string Narrow(const char16_t* text)
{
    return text != nullptr ? Platform::Utf16ToUtf8(text) : std::string("(null)");
}

void WriteReport(const char* category, const char16_t* sourceFile, int32_t line, const char*, const char* description,
                 const void* const* frames, uint32_t frameCount, const char16_t*, const char16_t* dumpFile,
                 const char16_t* const*, uint32_t, int32_t option)
{
    if (g_blockReports.load())
    {
        // Holds the report lock for good, as a hung reporter would.
        g_reportBlocked.store(true);
        for (;;)
            pause();
    }
    std::string text = "category=" + std::string(category ? category : "") + "\n";
    text += "source=" + Narrow(sourceFile) + ":" + std::to_string(line) + "\n";
    text += "description=" + std::string(description ? description : "") + "\n";
    text += "frames=" + std::to_string(frameCount) + "\n";
    text += "firstframe=" + std::to_string(frameCount != 0 && frames != nullptr && frames[0] != nullptr) + "\n";
    text += "dump=" + Narrow(dumpFile) + "\n";
    text += "option=" + std::to_string(option) + "\n";
    AppendToFile("report.txt", text);
}

int32_t CallbackSlot0(Platform::ExceptionPointers* pointers)
{
    char line[64];
    std::snprintf(line, sizeof(line), "slot0 0x%X\n", pointers->exceptionRecord->code);
    AppendToFile("callbacks.txt", line);
    return 0;
}

int32_t CallbackOther(Platform::ExceptionPointers*)
{
    AppendToFile("callbacks.txt", "other\n");
    return 0;
}

int32_t CallbackFifth(Platform::ExceptionPointers*)
{
    AppendToFile("callbacks.txt", "fifth\n");
    return 0;
}

// The faulting address is read from a volatile, so the compiler does not see a write through
// a constant it knows to be no object.
volatile uintptr_t g_faultAddress = 0x10;
volatile uintptr_t g_otherFaultAddress = 0x20;

__attribute__((noinline)) void CrashWriteAddress()
{
    *reinterpret_cast<volatile int*>(g_faultAddress) = 1;
}

__attribute__((noinline)) int CrashReadNull()
{
    // The pointer itself is volatile, so the compiler cannot see the null and drop the read.
    int* volatile address = nullptr;
    return *address;
}

__attribute__((noinline)) int CrashDivideByZero()
{
    volatile int divisor = 0;
    volatile int dividend = 7;
    return dividend / divisor;
}

__attribute__((noinline)) void CrashTrap()
{
    __builtin_trap();
}

__attribute__((noinline)) void CrashAbort()
{
    std::abort();
}

struct PureBase
{
    PureBase() { CallPure(); }
    virtual ~PureBase() = default;
    virtual void Pure() = 0;
    __attribute__((noinline)) void CallPure() { Pure(); }
};

struct PureDerived : PureBase
{
    void Pure() override {}
};

__attribute__((noinline)) void CrashPureCall()
{
    PureDerived object;
    (void)object;
}

volatile int g_depthLimit = 1 << 30;

__attribute__((noinline)) int CrashRecurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depthLimit)
        return frame[0];
    return CrashRecurse(depth + 1) + frame[0];
}

std::atomic<int> g_ready{0};

__attribute__((noinline)) void CrashWriteOther()
{
    *reinterpret_cast<volatile int*>(g_otherFaultAddress) = 1;
}

void* CrashTogether(void*)
{
    Platform::InstallThreadCrashStack();
    g_ready.fetch_add(1);
    while (g_ready.load() < 2)
    {
    }
    CrashWriteOther();
    return nullptr;
}

void* OverflowOnThread(void*)
{
    Platform::InstallThreadCrashStack();
    CrashRecurse(0);
    return nullptr;
}

// Engine threads: the thread and the job manager give their threads the crash stack.
int32_t OverflowingTick(void*, void*)
{
    CrashRecurse(0);
    return 1;
}

struct OverflowingJob : Platform::Job
{
    void Execute(int32_t) override { CrashRecurse(0); }
};

int32_t CallbackThatCrashes(Platform::ExceptionPointers*)
{
    AppendToFile("callbacks.txt", "crashing\n");
    CrashReadNull();
    return 0;
}

void* HoldReportLock(void*)
{
    Platform::ReportBug("TEST", u"", 0, "", "holds the lock", nullptr, 0, u"", u"", nullptr, 0);
    return nullptr;
}

int CheckReportGates()
{
    // 1. Collection off: no call.
    Platform::SetBugState(0, WriteReport);
    Platform::ReportBug("OFF", u"", 0, "", "off", nullptr, 0, u"", u"", nullptr, 0);
    // 2. Under a tracer: no call. The child asks its parent (us) to trace it.
    pid_t child = fork();
    if (child == 0)
    {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        Platform::SetBugState(1, WriteReport);
        Platform::ReportBug("TRACED", u"", 0, "", "traced", nullptr, 0, u"", u"", nullptr, 0);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return 2;
    if (WEXITSTATUS(status) == 3)
        AppendToFile("gates.txt", "no tracing here\n"); // ptrace refused by the sandbox
    else if (WEXITSTATUS(status) != 0)
        return 2;
    // 3. Collection on, no tracer: one call.
    Platform::SetBugState(1, WriteReport);
    Platform::SetBugReportOption(5);
    Platform::ReportBug("ON", u"src.cpp", 12, "", "on", nullptr, 0, u"", u"", nullptr, 0);
    return 0;
}

// Writes argv, one per line, and the number of inherited descriptors above 2.
int WriteArguments(int argc, char** argv)
{
    std::string text;
    for (int i = 0; i < argc; ++i)
        text += std::string(argv[i]) + "\n";
    int inherited = 0;
    for (int descriptor = 3; descriptor < 1024; ++descriptor)
    {
        if (fcntl(descriptor, F_GETFD) != -1)
            ++inherited;
    }
    text += "inherited=" + std::to_string(inherited) + "\n";
    AppendToFile("argv.txt", text);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "argv") == 0)
        return WriteArguments(argc, argv);

    Platform::DebugHelper::Install();
    Platform::DebugHelper::Install(); // a second call changes nothing

    // No core files in the scratch folder.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    const std::string mode = argc > 1 ? argv[1] : "";
    Platform::MiniDump::SetDumpFolder("./");
    Platform::SetBugState(1, WriteReport);
    Platform::DebugHelper* helper = GetDebugHelperForDLL();
    if (helper->AddCrashCallback(CallbackSlot0) != 0)
        return 4;

    if (mode == "write")
        CrashWriteAddress();
    else if (mode == "read")
        CrashReadNull();
    else if (mode == "divzero")
        CrashDivideByZero();
    else if (mode == "trap")
        CrashTrap();
    else if (mode == "abort")
        CrashAbort();
    else if (mode == "purecall")
        CrashPureCall();
    else if (mode == "overflow")
        CrashRecurse(0);
    else if (mode == "fulldump")
    {
        Platform::MiniDump::SetFullDump(true);
        CrashWriteAddress();
    }
    else if (mode == "callbacks")
    {
        for (int slot = 1; slot < 4; ++slot)
        {
            if (helper->AddCrashCallback(CallbackOther) != slot)
                return 5;
        }
        AppendToFile("callbacks.txt", "fifth slot " + std::to_string(helper->AddCrashCallback(CallbackFifth)) + "\n");
        CrashWriteAddress();
    }
    else if (mode == "lockheld")
    {
        Platform::Crash::SetReportTimeout(2000);
        g_blockReports.store(true);
        pthread_t thread;
        pthread_create(&thread, nullptr, HoldReportLock, nullptr);
        while (!g_reportBlocked.load())
            usleep(1000);
        CrashWriteAddress();
    }
    else if (mode == "together")
    {
        // Two threads fault at once: one is handled, the other waits for the end.
        pthread_t thread;
        pthread_create(&thread, nullptr, CrashTogether, nullptr);
        g_ready.fetch_add(1);
        while (g_ready.load() < 2)
        {
        }
        CrashWriteAddress();
    }
    else if (mode == "threadoverflow")
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 256 * 1024);
        pthread_t thread;
        pthread_create(&thread, &attributes, OverflowOnThread, nullptr);
        pthread_join(thread, nullptr);
    }
    else if (mode == "engineThreadOverflow")
    {
        Platform::ThreadDelegate tick;
        tick.function = OverflowingTick;
        Platform::CreateThread(tick, nullptr, "Overflow", 1, Platform::kThreadStack256K);
        for (;;)
            pause();
    }
    else if (mode == "jobOverflow")
    {
        // Not waited for, so the job runs on a worker, not on this thread.
        Platform::JobManager::Init(2);
        static Platform::JobSet set;
        static OverflowingJob job;
        Platform::JobManager::AddJob(&job, &set, Platform::JobDescriptor{"Overflow", 0});
        for (;;)
            pause();
    }
    else if (mode == "callbackcrash")
    {
        // A crash inside crash handling (on the reporter) ends the process at once. The long
        // wait makes a handler that waited for the dead reporter hang past the test's limit.
        Platform::Crash::SetReportTimeout(60000);
        helper->AddCrashCallback(CallbackThatCrashes);
        CrashWriteAddress();
    }
    else if (mode == "gates")
        return CheckReportGates();
    return 1;
}
