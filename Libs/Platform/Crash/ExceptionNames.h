#pragma once
// Windows exception codes and their names. Crash reports keep the Windows names so reports
// from every platform read alike; signals are mapped onto these codes.
#include <cstdint>

namespace Platform
{
enum ExceptionCode : uint32_t
{
    kExceptionAccessViolation = 0xC0000005u,
    kExceptionArrayBoundsExceeded = 0xC000008Cu,
    kExceptionBreakpoint = 0x80000003u,
    kExceptionDatatypeMisalignment = 0x80000002u,
    kExceptionFltDenormalOperand = 0xC000008Du,
    kExceptionFltDivideByZero = 0xC000008Eu,
    kExceptionFltInexactResult = 0xC000008Fu,
    kExceptionFltInvalidOperation = 0xC0000090u,
    kExceptionFltOverflow = 0xC0000091u,
    kExceptionFltStackCheck = 0xC0000092u,
    kExceptionFltUnderflow = 0xC0000093u,
    kExceptionIllegalInstruction = 0xC000001Du,
    kExceptionInPageError = 0xC0000006u,
    kExceptionIntDivideByZero = 0xC0000094u,
    kExceptionIntOverflow = 0xC0000095u,
    kExceptionInvalidDisposition = 0xC0000026u,
    kExceptionNoncontinuable = 0xC0000025u,
    kExceptionPrivInstruction = 0xC0000096u,
    kExceptionSingleStep = 0x80000004u,
    kExceptionStackOverflow = 0xC00000FDu,
    // Raised for SIGABRT; deliberately not in the name table.
    kExceptionAbort = 0x40000015u,
};

// "EXCEPTION_..." for the codes above, "Unknown Exception type" for any other code.
// Async-signal-safe: a table look-up returning a string literal.
const char* GetExceptionName(uint32_t code);

// The exception code of a fault signal and its si_code (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT). A SIGSEGV gives ACCESS_VIOLATION; the crash handler itself decides between that
// and STACK_OVERFLOW from the faulting address. Any other signal gives 0.
uint32_t ExceptionCodeFromSignal(int signal, int signalCode);
} // namespace Platform
