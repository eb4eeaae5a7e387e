/*
 * Maps a fault signal and its si_code to a Windows exception code, and such a code to its name, by
 * scanning two constant tables from the top. The two look-ups are separate steps, so a code can be
 * stored in a report and named later. Neither keeps state or allocates, and both give a fixed
 * answer for input that no row matches.
 */
#include "Platform/Crash/ExceptionNames.h"

#include <csignal>

namespace Platform
{
namespace
{
struct ExceptionName
{
    uint32_t code;
    const char* name;
};

constexpr ExceptionName kExceptionNames[] = {
    {kExceptionAccessViolation, "EXCEPTION_ACCESS_VIOLATION"},
    {kExceptionArrayBoundsExceeded, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {kExceptionBreakpoint, "EXCEPTION_BREAKPOINT"},
    {kExceptionDatatypeMisalignment, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {kExceptionFltDenormalOperand, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {kExceptionFltDivideByZero, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {kExceptionFltInexactResult, "EXCEPTION_FLT_INEXACT_RESULT"},
    {kExceptionFltInvalidOperation, "EXCEPTION_FLT_INVALID_OPERATION"},
    {kExceptionFltOverflow, "EXCEPTION_FLT_OVERFLOW"},
    {kExceptionFltStackCheck, "EXCEPTION_FLT_STACK_CHECK"},
    {kExceptionFltUnderflow, "EXCEPTION_FLT_UNDERFLOW"},
    {kExceptionIllegalInstruction, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {kExceptionInPageError, "EXCEPTION_IN_PAGE_ERROR"},
    {kExceptionIntDivideByZero, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {kExceptionIntOverflow, "EXCEPTION_INT_OVERFLOW"},
    {kExceptionInvalidDisposition, "EXCEPTION_INVALID_DISPOSITION"},
    {kExceptionNoncontinuable, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {kExceptionPrivInstruction, "EXCEPTION_PRIV_INSTRUCTION"},
    {kExceptionSingleStep, "EXCEPTION_SINGLE_STEP"},
    {kExceptionStackOverflow, "EXCEPTION_STACK_OVERFLOW"},
};

struct SignalCode
{
    int signal;
    int signalCode; // -1: any code of that signal
    uint32_t code;
};

// First matching row wins, so the specific codes come before the catch-all of each signal.
constexpr SignalCode kSignalCodes[] = {
    {SIGSEGV, -1, kExceptionAccessViolation},
    {SIGBUS, BUS_ADRALN, kExceptionDatatypeMisalignment},
    {SIGBUS, -1, kExceptionInPageError},
    {SIGFPE, FPE_INTDIV, kExceptionIntDivideByZero},
    {SIGFPE, FPE_INTOVF, kExceptionIntOverflow},
    {SIGFPE, FPE_FLTDIV, kExceptionFltDivideByZero},
    {SIGFPE, FPE_FLTOVF, kExceptionFltOverflow},
    {SIGFPE, FPE_FLTUND, kExceptionFltUnderflow},
    {SIGFPE, FPE_FLTRES, kExceptionFltInexactResult},
    {SIGFPE, FPE_FLTINV, kExceptionFltInvalidOperation},
    {SIGFPE, FPE_FLTSUB, kExceptionArrayBoundsExceeded},
    {SIGFPE, -1, kExceptionFltInvalidOperation},
    {SIGILL, ILL_PRVOPC, kExceptionPrivInstruction},
    {SIGILL, -1, kExceptionIllegalInstruction},
    {SIGABRT, -1, kExceptionAbort},
};
} // namespace

// A code without a row gets the fallback text and not null; kExceptionAbort is such a code.
const char* GetExceptionName(uint32_t code)
{
    for (const ExceptionName& entry : kExceptionNames)
    {
        if (entry.code == code)
            return entry.name;
    }
    return "Unknown Exception type";
}

// SIGBUS with BUS_ADRALN stops at its own row and gives kExceptionDatatypeMisalignment, while
// SIGBUS with BUS_ADRERR passes that row and takes the -1 row, kExceptionInPageError. A SIGFPE
// sent by kill() has none of the listed codes and ends as kExceptionFltInvalidOperation.
uint32_t ExceptionCodeFromSignal(int signal, int signalCode)
{
    for (const SignalCode& entry : kSignalCodes)
    {
        if (entry.signal == signal && (entry.signalCode == -1 || entry.signalCode == signalCode))
            return entry.code;
    }
    // Callers can test for 0, since no row of the table yields it.
    return 0;
}
} // namespace Platform
