/*
 * Answers questions about the process and the machine from the kernel's text files under /proc and
 * /sys, and wraps the calls by which a thread sleeps or yields. An unreadable status file or
 * supply folder gives false, not an error. The supply folder's path is shared between threads and
 * guarded by a mutex.
 */
#include "Platform/SystemQueries.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "Platform/AsyncFile.h"

namespace Platform
{
namespace
{

constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

std::mutex g_PowerRootMutex;

// Built on first use, not at load.
std::string& PowerRoot()
{
    static std::string root = kPowerSupplyRoot;
    return root;
}

// First line of a small sysfs file, without the line end; false when it cannot be read.
bool ReadFirstLine(const std::string& path, char* out, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr)
        return false;
    const bool ok = std::fgets(out, static_cast<int>(size), f) != nullptr;
    std::fclose(f);
    if (!ok)
        return false;
    // strcspn stops at the first CR or LF, or at the terminator when the line had no end, so the
    // write stays inside the text.
    out[std::strcspn(out, "\r\n")] = '\0';
    return true;
}

} // namespace

int ParseTracerPid(const char* statusText)
{
    if (statusText == nullptr)
        return 0;
    static const char kKey[] = "TracerPid:";
    for (const char* line = statusText; *line != '\0';)
    {
        if (std::strncmp(line, kKey, sizeof(kKey) - 1) == 0)
        {
            const char* p = line + sizeof(kKey) - 1;
            while (*p == ' ' || *p == '\t')
                ++p;
            long pid = 0;
            // Digits are taken only while pid is below 0x7FFFFFFF, and the last one may overshoot:
            // with a 64-bit long, 9999999999 passes the test at 999999999, takes one more digit
            // and is then clamped.
            while (*p >= '0' && *p <= '9' && pid < 0x7FFFFFFF)
                pid = pid * 10 + (*p++ - '0');
            return pid > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(pid);
        }
        const char* next = std::strchr(line, '\n');
        if (next == nullptr)
            break;
        line = next + 1;
    }
    return 0;
}

bool IsDebuggerPresent()
{
    FILE* f = std::fopen("/proc/self/status", "re");
    if (f == nullptr)
        return false;
    char text[8192];
    // One byte is held back for the terminator that ParseTracerPid needs.
    const size_t n = std::fread(text, 1, sizeof(text) - 1, f);
    std::fclose(f);
    text[n] = '\0';
    return ParseTracerPid(text) != 0;
}

void SetPowerSupplyRoot(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_PowerRootMutex);
    PowerRoot() = folder != nullptr ? folder : kPowerSupplyRoot;
}

bool HasSystemBattery()
{
    std::string root;
    {
        // The path is copied under the lock so that the folder scan runs without it, and a
        // concurrent SetPowerSupplyRoot cannot change the string in use.
        std::lock_guard<std::mutex> lock(g_PowerRootMutex);
        root = PowerRoot();
    }
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (!found)
    {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        // Skips "." and "..", which readdir also returns.
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = root + "/" + entry->d_name + "/";
        char value[64];
        if (!ReadFirstLine(base + "type", value, sizeof(value)) || std::strcmp(value, "Battery") != 0)
            continue;
        if (!ReadFirstLine(base + "present", value, sizeof(value)) || std::strcmp(value, "1") != 0)
            continue;
        // No scope file means a system battery; "Device" is a mouse, keyboard or pad.
        if (ReadFirstLine(base + "scope", value, sizeof(value)) && std::strcmp(value, "Device") == 0)
            continue;
        found = true;
    }
    ::closedir(dir);
    return found;
}

void SleepPlain(uint32_t milliseconds)
{
    struct timespec wait
    {
    };
    wait.tv_sec = milliseconds / 1000;
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500,000,000 ns.
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted nanosleep writes the remaining time back into wait, so the next round sleeps
    // only the rest. Any other error ends the loop.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}

uint32_t Sleep(uint32_t milliseconds)
{
    if (RunAsyncCompletions() != 0)
        return kWaitIoCompletion;
    SleepPlain(milliseconds);
    return 0;
}

bool SwitchToThread()
{
    ::sched_yield();
    return true;
}

} // namespace Platform
