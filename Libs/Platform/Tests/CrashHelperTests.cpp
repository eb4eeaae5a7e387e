// The debug helper in process: stack capture, stack walks, symbols, deferred modules, and
// the tables that name crashes.
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Crash/DwflDebugHelper.h"
#include "Platform/Crash/ExceptionNames.h"
#include "Platform/Crash/SafeText.h"
#include "Platform/Module.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <ucontext.h>
#include <vector>

namespace
{
using Platform::DwflDebugHelper;

// noinline gives this function a frame of its own, which the test expects to find as the first
// captured one.
__attribute__((noinline)) void CaptureHere(Platform::DebugHelper& helper, std::vector<void*>& out, uint32_t skip,
                                           int32_t maxFrames)
{
    helper.CaptureStackTrace(out, skip, maxFrames);
    asm volatile("" ::: "memory"); // keep the call from becoming a tail call
}

// Builds a stack of known depth: a depth of 80 gives 81 frames of this function below CaptureHere,
// more than the capture limit. The barrier after the call keeps the recursion from being turned
// into a loop.
__attribute__((noinline)) void CaptureDeep(Platform::DebugHelper& helper, std::vector<void*>& out, uint32_t skip,
                                           int32_t maxFrames, int depth)
{
    if (depth == 0)
        CaptureHere(helper, out, skip, maxFrames);
    else
        CaptureDeep(helper, out, skip, maxFrames, depth - 1);
    asm volatile("" ::: "memory");
}

std::string FunctionAt(Platform::DebugHelper& helper, const void* returnAddress)
{
    Platform::SymbolInfo symbol;
    // A return address points past the call and can already belong to the next function or line.
    // One byte back lies inside the call instruction.
    const void* call = static_cast<const char*>(returnAddress) - 1;
    return helper.LookupSymbol(call, symbol) ? symbol.functionName : "";
}

TEST(CrashHelper, CaptureStartsAtTheCallerAndKeepsToTheFrameLimits)
{
    DwflDebugHelper helper;
    ASSERT_TRUE(helper.InitializeSymbols());
    std::vector<void*> frames;
    CaptureHere(helper, frames, 0, 0);
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(std::string::npos, FunctionAt(helper, frames[0]).find("CaptureHere"))
        << FunctionAt(helper, frames[0]) << " / " << FunctionAt(helper, frames[1]);

    struct Limit
    {
        uint32_t skip;
        int32_t maxFrames;
        size_t expected; // on a stack deeper than 70 frames
    };
    // Captures see at most 61 frames, and skipped ones count against that: 10 skipped leaves 51,
    // even though 60 were asked for. A maximum of zero or less means no extra limit, so 3 and -1
    // give 58. Skipping 61 or more gives an empty result and not an error.
    const Limit limits[] = {{0, 0, 61}, {10, 60, 51}, {0, 5, 5}, {3, -1, 58}, {61, 0, 0}, {200, 5, 0}};
    for (const Limit& limit : limits)
    {
        SCOPED_TRACE(testing::Message() << "skip " << limit.skip << " max " << limit.maxFrames);
        // The vector is reused without clearing, so the size check also shows that a capture
        // replaces old contents.
        CaptureDeep(helper, frames, limit.skip, limit.maxFrames, 80);
        EXPECT_EQ(limit.expected, frames.size());
    }
    // Skipping moves the window along the same stack.
    std::vector<void*> all;
    CaptureDeep(helper, all, 0, 20, 80);
    CaptureDeep(helper, frames, 2, 10, 80);
    ASSERT_EQ(10u, frames.size());
    // The two calls stand on different lines, yet the addresses agree, because the first 12 frames
    // all lie in CaptureHere and the recursion and not in this test body.
    EXPECT_EQ(std::vector<void*>(all.begin() + 2, all.begin() + 12), frames);
}

struct WalkLog
{
    std::vector<void*> frames;
    size_t stopAfter;
};

// Returning false ends the walk. With stopAfter at 3 the first two frames answer true and the
// third, already stored, answers false.
bool CollectFrame(void* frame, void* userData)
{
    WalkLog& log = *static_cast<WalkLog*>(userData);
    log.frames.push_back(frame);
    return log.frames.size() < log.stopAfter;
}

// The context describes this very frame, so the walk has to happen before the function returns.
// noinline keeps the function's name visible to the symbol lookup.
__attribute__((noinline)) bool WalkFromHere(Platform::DebugHelper& helper, WalkLog& log)
{
    ucontext_t context;
    getcontext(&context);
    return helper.WalkStack(&context, CollectFrame, &log);
}

TEST(CrashHelper, WalkStackStartsAtTheContextAndStopsWhenTold)
{
    DwflDebugHelper helper;
    ASSERT_TRUE(helper.InitializeSymbols());
    WalkLog log{{}, 3};
    // WalkStack passes on the callback's last answer, so false here means stopped on request.
    EXPECT_FALSE(WalkFromHere(helper, log));
    ASSERT_EQ(3u, log.frames.size());
    Platform::SymbolInfo symbol;
    // The first frame is the context's own instruction address and not a return address, so it is
    // looked up without the one-byte step that FunctionAt takes.
    ASSERT_TRUE(helper.LookupSymbol(log.frames[0], symbol));
    EXPECT_NE(std::string::npos, std::string(symbol.functionName).find("WalkFromHere"));
    EXPECT_NE(std::string::npos, std::string(symbol.sourceFile).find("CrashHelperTests.cpp"));
    EXPECT_GT(symbol.line, 0u);

    WalkLog all{{}, 1000};
    EXPECT_TRUE(WalkFromHere(helper, all)) << "the walk ran to its end; the last answer was true";
    EXPECT_GT(all.frames.size(), 3u);
    EXPECT_FALSE(helper.WalkStack(nullptr, CollectFrame, &log));
}

TEST(CrashHelper, ModuleAddedBeforeSymbolsIsNamedAfterwards)
{
    Platform::ModuleHandle module = Platform::LoadLibraryA("testmod.dll");
    ASSERT_NE(nullptr, module);
    void* function = Platform::GetProcAddress(module, "TestModule_Answer");
    ASSERT_NE(nullptr, function);
    {
        // The scope destroys the helper before FreeLibrary, so it does not outlive the module it
        // was told about.
        DwflDebugHelper helper;
        Platform::SymbolInfo symbol;
        EXPECT_FALSE(helper.LookupSymbol(function, symbol)) << "no symbols before InitializeSymbols";
        EXPECT_TRUE(helper.AddModule(module));
        EXPECT_EQ(1u, helper.DeferredModuleCount());
        // Modules added earlier are loaded now, which is why the lookup that failed above succeeds
        // below.
        EXPECT_TRUE(helper.InitializeSymbols());
        EXPECT_EQ(1u, helper.DeferredModuleCount()) << "the deferred list stays";
        ASSERT_TRUE(helper.LookupSymbol(function, symbol));
        EXPECT_STREQ("TestModule_Answer", symbol.functionName);
        EXPECT_STREQ("testmod.so", symbol.moduleName);
        EXPECT_TRUE(helper.AddModule(module)) << "after initialisation it is loaded at once";
        EXPECT_TRUE(helper.InitializeSymbols()) << "later calls report again";
    }
    Platform::FreeLibrary(module);
}

TEST(CrashHelper, DeferredModulesHoldSixteenAndRemoveSwapsTheLastIn)
{
    DwflDebugHelper helper; // never initialised: the fake handles are never opened
    // Only the addresses are used, as 17 distinct handles; the bytes are never read.
    char handles[17];
    EXPECT_FALSE(helper.AddModule(nullptr));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(helper.AddModule(&handles[i]));
    EXPECT_FALSE(helper.AddModule(&handles[16]));
    EXPECT_EQ(16u, helper.DeferredModuleCount());
    helper.RemoveModule(&handles[3]);
    helper.RemoveModule(&handles[3]); // not there any more
    helper.RemoveModule(nullptr);
    // Of three removals only the first matched: 16 - 1 = 15. A repeated or null handle changes
    // nothing.
    EXPECT_EQ(15u, helper.DeferredModuleCount());
    // The handle refused above fits now that a slot is free.
    EXPECT_TRUE(helper.AddModule(&handles[16]));
}

TEST(CrashHelper, FlagsAndTheSharedInstance)
{
    DwflDebugHelper helper;
    helper.SetFlags(0x5);
    helper.SetFlags(0x8);
    helper.ClearFlags(0x4);
    // SetFlags adds to the bits already there: 0x5 and 0x8 give 0xD, and clearing 0x4 leaves 0x9.
    EXPECT_EQ(0x9u, helper.GetFlags());
    // One shared bit is enough: 0x9 has 0x8 but not 0x2. It shares no bit with 0x6.
    EXPECT_TRUE(helper.HasFlags(0x8 | 0x2));
    EXPECT_FALSE(helper.HasFlags(0x6));

    Platform::DebugHelper* shared = GetDebugHelperForDLL();
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, GetDebugHelperForDLL());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(shared) % 128);
    // A null callback is refused with -1 and takes no slot.
    EXPECT_EQ(-1, shared->AddCrashCallback(nullptr));
}

TEST(CrashHelper, ExceptionNamesAndSignalCodes)
{
    // The last two rows check the fallback text. 0x40000015 is the code the signal table below
    // gives for SIGABRT, and it has no name of its own.
    const std::pair<uint32_t, const char*> names[] = {
        {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {0x80000003, "EXCEPTION_BREAKPOINT"},
        {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
        {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
        {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
        {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
        {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
        {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
        {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
        {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        {0x80000004, "EXCEPTION_SINGLE_STEP"},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
        {0x40000015, "Unknown Exception type"},
        {0, "Unknown Exception type"},
    };
    for (const auto& [code, name] : names)
        EXPECT_STREQ(name, Platform::GetExceptionName(code)) << std::hex << code;

    struct SignalCase
    {
        int signal;
        int code;
        uint32_t expected;
    };
    // The signal alone does not decide: SIGBUS gives misalignment for BUS_ADRALN but an in-page
    // error for the other two codes. SIGTERM is not a crash and gives 0.
    const SignalCase signals[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005}, {SIGSEGV, SEGV_ACCERR, 0xC0000005},
        {SIGBUS, BUS_ADRALN, 0x80000002},   {SIGBUS, BUS_ADRERR, 0xC0000006},
        {SIGBUS, BUS_OBJERR, 0xC0000006},   {SIGFPE, FPE_INTDIV, 0xC0000094},
        {SIGFPE, FPE_INTOVF, 0xC0000095},   {SIGFPE, FPE_FLTDIV, 0xC000008E},
        {SIGFPE, FPE_FLTOVF, 0xC0000091},   {SIGFPE, FPE_FLTUND, 0xC0000093},
        {SIGFPE, FPE_FLTRES, 0xC000008F},   {SIGFPE, FPE_FLTINV, 0xC0000090},
        {SIGILL, ILL_ILLOPC, 0xC000001D},   {SIGILL, ILL_PRVOPC, 0xC0000096},
        {SIGABRT, SI_TKILL, 0x40000015},    {SIGTERM, 0, 0},
    };
    for (const SignalCase& entry : signals)
        EXPECT_EQ(entry.expected, Platform::ExceptionCodeFromSignal(entry.signal, entry.code))
            << entry.signal << "/" << entry.code;
}

TEST(CrashHelper, SafeTextFormatsAndCutsWithoutOverrunning)
{
    char buffer[64];
    Platform::SafeText text(buffer, sizeof(buffer));
    text.Append("x=").AppendHex(0).AppendChar(' ').AppendHex(0xDEADBEEFull).AppendChar(' ');
    // INT64_MIN is the edge case for decimal output, since its magnitude does not fit in int64_t.
    // The expected text also fixes the letter case: AppendHex writes capitals without leading
    // zeros, AppendHexFixed writes small letters padded to the width.
    text.AppendDecimal(INT64_MIN).AppendChar(' ').AppendUnsigned(UINT64_MAX).AppendChar(' ').AppendHexFixed(0xab, 4);
    EXPECT_STREQ("x=0 DEADBEEF -9223372036854775808 18446744073709551615 00ab", text.Text());
    EXPECT_FALSE(text.Truncated());

    char small[8];
    std::memset(small, 'Z', sizeof(small));
    // The stated capacity is 6 in an array of 8, so the last two bytes act as guards. Five
    // characters and the terminator fit, hence "abcde".
    Platform::SafeText cut(small, 6);
    cut.Append("abcdefgh");
    EXPECT_STREQ("abcde", small);
    EXPECT_TRUE(cut.Truncated());
    EXPECT_EQ('Z', small[6]) << "nothing written past the capacity";
}
} // namespace
