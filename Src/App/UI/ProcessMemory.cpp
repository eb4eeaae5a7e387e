#include "App/UI/ProcessMemory.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace App
{
namespace
{
// The user half of a 48-bit address space.
constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

// Reads at most size - 1 bytes of a /proc file in one read; the text ends with a terminator.
void ReadSmallFile(const char* path, char* buffer, size_t size)
{
    buffer[0] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t got = ::read(fd, buffer, size - 1);
    buffer[got > 0 ? got : 0] = '\0';
    ::close(fd);
}
} // namespace

uint64_t ReadMemoryField(const char* text, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* line = text; line && *line;)
    {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
        {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(line + length + 1, &end, 10);
            while (end && *end == ' ')
                ++end;
            const bool kilobytes = end && end[0] == 'k' && end[1] == 'B';
            return kilobytes ? value * 1024u : value;
        }
        line = std::strchr(line, '\n');
        if (line)
            ++line;
    }
    return 0;
}

ProcessMemory ReadProcessMemory()
{
    ProcessMemory memory;
    char text[8192];
    ReadSmallFile("/proc/meminfo", text, sizeof text);
    memory.totalPhysical = ReadMemoryField(text, "MemTotal");
    memory.availablePhysical = ReadMemoryField(text, "MemAvailable");
    memory.commitLimit = ReadMemoryField(text, "CommitLimit");
    memory.committed = ReadMemoryField(text, "Committed_AS");
    ReadSmallFile("/proc/self/status", text, sizeof text);
    memory.workingSet = ReadMemoryField(text, "VmRSS");
    memory.privateBytes = ReadMemoryField(text, "RssAnon") + ReadMemoryField(text, "VmSwap");
    memory.usedVirtual = ReadMemoryField(text, "VmSize");
    rlimit limit{};
    memory.totalVirtual = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? static_cast<uint64_t>(limit.rlim_cur)
                              : kUserAddressSpace;
    return memory;
}
} // namespace App
