// The store's crash record: the last comment the program gave, written beside the crash
// dump when the program crashes. Runs on the crash reporter thread, so it keeps to fixed
// buffers and plain system calls.
#include "Store/Steam.h"

#include "Platform/Crash/MiniDump.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kCommentCapacity = 8192;
char g_comment[kCommentCapacity + 1];
size_t g_commentLength = 0;

bool WriteAll(int descriptor, const char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t step = ::write(descriptor, data, length);
        if (step <= 0)
            return false;
        data += step;
        length -= static_cast<size_t>(step);
    }
    return true;
}
} // namespace

void SteamAPI_SetMiniDumpComment(const char* comment)
{
    size_t length = 0;
    while (comment != nullptr && length < kCommentCapacity && comment[length] != 0)
        ++length;
    if (length > 0)
        std::memcpy(g_comment, comment, length);
    g_comment[length] = 0;
    g_commentLength = length;
}

void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void*, uint32_t buildId)
{
    // The folder of the crash dump, then "<executable>.store.dmp".
    const char* dumpPath = Platform::MiniDump::GetDumpPath();
    const char* slash = std::strrchr(dumpPath, '/');
    const size_t folderLength = slash != nullptr ? static_cast<size_t>(slash - dumpPath) + 1 : 0;
    char path[Platform::MiniDump::kMaxPath];
    const int pathLength = std::snprintf(path, sizeof(path), "%.*s%s.store.dmp", static_cast<int>(folderLength),
                                         dumpPath, Platform::MiniDump::GetCaption());
    if (pathLength < 0 || static_cast<size_t>(pathLength) >= sizeof(path))
        return;
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return;
    ::fchmod(descriptor, 0600);
    char header[128];
    const int headerLength =
        std::snprintf(header, sizeof(header), "Store crash record\nexception: 0x%08X\nbuild: %u\ncomment: %zu\n",
                      exceptionCode, buildId, g_commentLength);
    if (headerLength > 0)
        WriteAll(descriptor, header, static_cast<size_t>(headerLength));
    WriteAll(descriptor, g_comment, g_commentLength);
    ::close(descriptor);
}
