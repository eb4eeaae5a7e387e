#include "App/UI/ProcessMemory.h"

#include <algorithm>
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

struct ProcFiles
{
    ProcTextFile meminfo{"/proc/meminfo"};
    // Sizes and resident pages without the long status text.
    ProcTextFile statm{"/proc/self/statm"};
    // Only for the swapped bytes, so only read while the system has swap.
    ProcTextFile status{"/proc/self/status"};
};

ProcFiles& Files()
{
    static ProcFiles files;
    return files;
}

// Blanks, then decimal digits: their value (saturating), with `cursor` left after them.
uint64_t ParseCount(const char*& cursor)
{
    const char* at = cursor;
    while (*at == ' ' || *at == '\t')
        ++at;
    uint64_t value = 0;
    const char* digits = at;
    for (; *at >= '0' && *at <= '9'; ++at)
    {
        const uint64_t digit = static_cast<uint64_t>(*at - '0');
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    cursor = at == digits ? cursor : at;
    return value;
}
} // namespace

ProcTextFile::~ProcTextFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t ProcTextFile::Read(char* buffer, size_t size)
{
    buffer[0] = '\0';
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (m_fd < 0)
            m_fd = ::open(m_path, O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return 0;
        const ssize_t got = ::pread(m_fd, buffer, size - 1, 0);
        if (got > 0)
        {
            buffer[got] = '\0';
            return static_cast<size_t>(got);
        }
        // A failed or empty read: the descriptor may have gone stale; one fresh open.
        ::close(m_fd);
        m_fd = -1;
    }
    return 0;
}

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
                if ((found >> i & 1u) || std::strncmp(line, names[i], length) != 0 || names[i][length] != '\0')
                    continue;
                found |= uint64_t{1} << i;
                const char* end = colon + 1;
                const uint64_t value = ParseCount(end);
                while (*end == ' ')
                    ++end;
                const bool kilobytes = end[0] == 'k' && end[1] == 'B';
                values[i] = !kilobytes ? value : value > UINT64_MAX / 1024u ? UINT64_MAX : value * 1024u;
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
        if (!cursor)
            return false;
        const char* start = cursor;
        value = ParseCount(cursor);
        if (cursor == start)
            return false;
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
    files.meminfo.Read(text, sizeof text);
    static constexpr const char* kFields[] = {"MemTotal", "MemAvailable", "SwapTotal", "CommitLimit", "Committed_AS"};
    uint64_t values[std::size(kFields)];
    ReadMemoryFields(text, kFields, values, std::size(kFields));
    memory.totalPhysical = values[0];
    memory.availablePhysical = values[1];
    const bool swap = values[2] != 0;
    memory.commitLimit = values[3];
    memory.committed = values[4];
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    files.statm.Read(text, 256);
    ReadPageCounts(text, pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096u, memory);
    if (swap)
    {
        files.status.Read(text, sizeof text);
        memory.privateBytes += ReadMemoryField(text, "VmSwap");
    }
    rlimit limit{};
    memory.totalVirtual = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? static_cast<uint64_t>(limit.rlim_cur)
                              : kUserAddressSpace;
    return memory;
}
} // namespace App
