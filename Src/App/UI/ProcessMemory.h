#pragma once
// The system's and this process's memory figures, read from /proc without allocating.
#include <cstddef>
#include <cstdint>

namespace App
{
struct ProcessMemory
{
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t commitLimit = 0;
    uint64_t committed = 0;
    uint64_t workingSet = 0;
    uint64_t privateBytes = 0;
    uint64_t usedVirtual = 0;
    uint64_t totalVirtual = 0;
};

// A field missing from the files counts 0. The files stay open between calls (main thread).
ProcessMemory ReadProcessMemory();
// The value in bytes of a "Name:   123 kB" line of `text`; 0 when absent.
uint64_t ReadMemoryField(const char* text, const char* name);
// The same for `count` names in one pass over `text`: values[i] for names[i], 0 when absent;
// at most 64 names.
void ReadMemoryFields(const char* text, const char* const* names, uint64_t* values, size_t count);
// The virtual size, resident and private (resident less shared) bytes from the page counts of
// a "/proc/self/statm" text; false, and `memory` untouched, when the three counts are not there.
bool ReadPageCounts(const char* text, uint64_t pageSize, ProcessMemory& memory);
} // namespace App
