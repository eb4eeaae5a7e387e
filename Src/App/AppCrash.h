#pragma once
// The application's crash callback: the store's crash record, carrying a plain-text report
// of the machine. Runs on the crash reporter thread (never in the signal handler), so it
// may allocate; the report stays within its fixed buffer.
#include <cstdint>

namespace App
{
struct SystemReport
{
    static constexpr uint32_t kCapacity = 8192;
    char text[kCapacity]; // NUL-terminated; at most kCapacity - 1 characters
    uint32_t buildId;     // passed with the record, always 0
};

// Vlq6App::BuildSystemReport writes one line each, in this order: "winver:", "sysinf:",
// "cpufea:", "DXDIAG" (with one "name = value" line per property of the first adapter),
// "sysmet:", "locale:", "names :" (the host id and "-": never the computer or user name),
// then the folders "window", "progrm", "prog86", "appdat" and "mydocs" with the home folder
// written as "~". A line that does not fit is dropped.
// Vlq6App::WriteCrashDumpWithReport is the crash callback: it builds the report, hands it to
// the store as the comment and writes the store's crash record; it returns 0.
} // namespace App
