#include "App/UI/ProcessMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace App
{
namespace
{
// The user half of a 48-bit address space.
constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

// The overlays read these every frame: the files stay open and are read again from the start,
// which spares the open and close of each read. A file that would not open is tried each time.
struct ProcFile
{
    const char* path;
    int fd;
};

void ReadProcFile(ProcFile& file, char* buffer, size_t size)
{
    buffer[0] = '\0';
    if (file.fd < 0)
        file.fd = ::open(file.path, O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        return;
    const ssize_t got = ::pread(file.fd, buffer, size - 1, 0);
    buffer[got > 0 ? got : 0] = '\0';
}

struct ProcFiles
{
    ProcFile meminfo{"/proc/meminfo", -1};
    // Sizes and resident pages without the long status text.
    ProcFile statm{"/proc/self/statm", -1};
    // Only for the swapped bytes, so only read while the system has swap.
    ProcFile status{"/proc/self/status", -1};
};

ProcFiles& Files()
{
    static ProcFiles files;
    return files;
}
} // namespace

void ReadMemoryFields(const char* text, const char* const* names, uint64_t* values, size_t count)
{
    // One walk over the lines for every name: the text is ~50 lines and read every frame.
    count = std::min<size_t>(count, 64);
    std::fill(values, values + count, uint64_t{0});
    uint64_t found = 0; // the first line of a name counts, as with one name at a time
    size_t left = count;
    for (const char* line = text; line && *line && left;)
    {
        const char* colon = std::strchr(line, ':');
        const char* next = std::strchr(line, '\n');
        if (colon && (!next || colon < next))
        {
            const size_t length = static_cast<size_t>(colon - line);
            for (size_t i = 0; i < count; ++i)
            {
                if ((found >> i & 1u) || std::strncmp(line, names[i], length) != 0 ||
                    names[i][length] != '\0')
                    continue;
                found |= uint64_t{1} << i;
                char* end = nullptr;
                const unsigned long long value = std::strtoull(colon + 1, &end, 10);
                while (end && *end == ' ')
                    ++end;
                const bool kilobytes = end && end[0] == 'k' && end[1] == 'B';
                values[i] = kilobytes ? value * 1024u : value;
                --left;
                break;
            }
        }
        line = next ? next + 1 : nullptr;
    }
}

uint64_t ReadMemoryField(const char* text, const char* name)
{
    uint64_t value = 0;
    ReadMemoryFields(text, &name, &value, 1);
    return value;
}

bool ReadPageCounts(const char* text, uint64_t pageSize, ProcessMemory& memory)
{
    // "size resident shared ...": resident holds the anonymous, file and shared-memory pages,
    // shared the file and shared-memory ones.
    uint64_t pages[3] = {};
    const char* cursor = text;
    for (uint64_t& value : pages)
    {
        char* end = nullptr;
        if (!cursor || *cursor < ' ')
            return false;
        value = std::strtoull(cursor, &end, 10);
        if (end == cursor)
            return false;
        cursor = end;
    }
    memory.usedVirtual = pages[0] * pageSize;
    memory.workingSet = pages[1] * pageSize;
    memory.privateBytes = pages[1] > pages[2] ? (pages[1] - pages[2]) * pageSize : 0;
    return true;
}

ProcessMemory ReadProcessMemory()
{
    ProcessMemory memory;
    ProcFiles& files = Files();
    char text[8192];
    ReadProcFile(files.meminfo, text, sizeof text);
    static constexpr const char* kFields[] = {"MemTotal", "MemAvailable", "SwapTotal", "CommitLimit",
                                              "Committed_AS"};
    uint64_t values[std::size(kFields)];
    ReadMemoryFields(text, kFields, values, std::size(kFields));
    memory.totalPhysical = values[0];
    memory.availablePhysical = values[1];
    const bool swap = values[2] != 0;
    memory.commitLimit = values[3];
    memory.committed = values[4];
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    ReadProcFile(files.statm, text, 256);
    ReadPageCounts(text, pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096u, memory);
    if (swap)
    {
        ReadProcFile(files.status, text, sizeof text);
        memory.privateBytes += ReadMemoryField(text, "VmSwap");
    }
    rlimit limit{};
    memory.totalVirtual = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? static_cast<uint64_t>(limit.rlim_cur)
                              : kUserAddressSpace;
    return memory;
}
} // namespace App
