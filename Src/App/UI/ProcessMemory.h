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

// A field missing from the files counts 0, so a file that cannot be read gives zeros. The files
// stay open between calls (main thread).
ProcessMemory ReadProcessMemory();

// A text file read again from its start on every call: kept open and read with pread, reopened
// when a read fails, tried again on the next call when it will not open.
class ProcTextFile
{
public:
    explicit ProcTextFile(const char* path) : m_path(path) {}
    ~ProcTextFile();
    ProcTextFile(const ProcTextFile&) = delete;
    ProcTextFile& operator=(const ProcTextFile&) = delete;
    // Up to size - 1 bytes from the start into buffer, NUL-terminated; the byte count, 0 (and
    // "") when the file cannot be read. size must be at least 1.
    size_t Read(char* buffer, size_t size);

private:
    const char* m_path;
    int m_fd = -1;
};

// The value in bytes of a "Name:   123 kB" line of `text`; 0 when absent.
uint64_t ReadMemoryField(const char* text, const char* name);
// The same for `count` names in one pass over `text`: values[i] for names[i], 0 when absent;
// at most 64 names.
void ReadMemoryFields(const char* text, const char* const* names, uint64_t* values, size_t count);
// The virtual size, resident and private (resident less shared) bytes from the page counts of
// a "/proc/self/statm" text; false, and `memory` untouched, when the three counts are not there.
bool ReadPageCounts(const char* text, uint64_t pageSize, ProcessMemory& memory);
} // namespace App
