// The log root and the building of log paths.
#include <atomic>
#include <cstring>

#include "Platform/File.h"
#include "Platform/Log.h"
#include "Platform/LogState.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"

namespace Platform
{
namespace
{

constexpr uint32_t kMaxRootLength = kLogPathCapacity - 2; // folder, then '/' and the terminator

// Written under the log spin word; read without it by the default sink, which builds the
// path of every send. A sequence count (odd while a write is under way) lets a reader
// detect a change that overlapped its copy and copy again.
constinit std::atomic<char16_t> g_LogRoot[kLogPathCapacity] = {};
constinit std::atomic<uint32_t> g_LogRootLength{0};
constinit std::atomic<uint32_t> g_LogRootSequence{0};

// Release stores and acquire loads rather than fences: a reader that sees any character of
// a write also sees the odd count before it, and so copies again. (ThreadSanitizer does not
// model fences.)
void StoreRoot(const char16_t* root, uint32_t length)
{
    g_LogRootSequence.fetch_add(1, std::memory_order_relaxed);
    for (uint32_t i = 0; i < length; ++i)
        g_LogRoot[i].store(root[i], std::memory_order_release);
    g_LogRoot[length].store(0, std::memory_order_release);
    g_LogRootLength.store(length, std::memory_order_release);
    g_LogRootSequence.fetch_add(1, std::memory_order_release);
}

// A consistent copy of the root (terminated); returns its length.
uint32_t LoadRoot(char16_t* out)
{
    for (;;)
    {
        const uint32_t before = g_LogRootSequence.load(std::memory_order_acquire);
        if ((before & 1) != 0)
        {
            CpuPause();
            continue;
        }
        uint32_t length = g_LogRootLength.load(std::memory_order_acquire);
        if (length > kLogPathCapacity - 1)
            length = kLogPathCapacity - 1; // only a torn read; the check below rejects it
        for (uint32_t i = 0; i < length; ++i)
            out[i] = g_LogRoot[i].load(std::memory_order_acquire);
        out[length] = 0;
        if (g_LogRootSequence.load(std::memory_order_relaxed) == before)
            return length;
    }
}

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// A ".." segment would lead out of the log folder.
bool HasParentSegment(const char16_t* name)
{
    const char16_t* segment = name;
    for (const char16_t* p = name;; ++p)
    {
        if (*p == 0 || IsSeparator(*p))
        {
            if (p - segment == 2 && segment[0] == u'.' && segment[1] == u'.')
                return true;
            if (*p == 0)
                return false;
            segment = p + 1;
        }
    }
}

} // namespace

int32_t SetLogRoot(const char16_t* folder)
{
    const size_t length = folder != nullptr ? Platform::wcslen(folder) : 0;
    SpinLockGuard lock(g_LogSpinWord);
    // A cut root would name another folder; an overlong one is refused like an empty one.
    if (length == 0 || length > kMaxRootLength)
    {
        StoreRoot(u"", 0);
        return 0;
    }
    char16_t root[kLogPathCapacity];
    for (size_t i = 0; i < length; ++i)
        root[i] = folder[i] == u'\\' ? u'/' : folder[i];
    uint32_t stored = static_cast<uint32_t>(length);
    if (root[stored - 1] != u'/')
        root[stored++] = u'/';
    StoreRoot(root, stored);
    return static_cast<int32_t>(stored);
}

uint32_t LogRootGeneration()
{
    return g_LogRootSequence.load(std::memory_order_relaxed);
}

int32_t BuildLogPath(char16_t* out, const char16_t* name)
{
    if (out == nullptr)
        return 0;
    char16_t root[kLogPathCapacity];
    const uint32_t rootLength = LoadRoot(root);
    out[0] = 0;
    if (rootLength == 0)
        return 0;
    size_t nameLength = 0;
    if (name != nullptr)
    {
        if (IsSeparator(name[0]))
            ++name;
        if (HasParentSegment(name))
            return 0;
        nameLength = Platform::wcslen(name);
    }
    if (rootLength + nameLength > kLogPathCapacity - 1)
        return 0;
    std::memcpy(out, root, rootLength * sizeof(char16_t));
    for (size_t i = 0; i < nameLength; ++i)
        out[rootLength + i] = name[i] == u'\\' ? u'/' : name[i];
    const size_t total = rootLength + nameLength;
    out[total] = 0;
    return static_cast<int32_t>(total);
}

int32_t GetLogPath(char16_t* out, const char16_t* name)
{
    SpinLockGuard lock(g_LogSpinWord);
    return BuildLogPath(out, name);
}

int32_t GetLogPathA(char16_t* out, const char* name)
{
    if (out == nullptr)
        return 0;
    out[0] = 0;
    if (name == nullptr)
        return GetLogPath(out, nullptr);
    char16_t wide[kLogPathCapacity];
    size_t written = 0;
    if (ConvertString(wide, kLogPathCapacity, name, std::strlen(name), &written) != kConvertOk)
        return 0;
    return GetLogPath(out, wide);
}

int OpenLogFile(const char16_t* name, File& file)
{
    char16_t path[kLogPathCapacity + 4] = {};
    if (BuildLogPath(path, name) == 0)
        return IO_FAIL;
    return OpenFile(path, file);
}

} // namespace Platform
