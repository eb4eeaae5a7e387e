// The log root and the building of log paths.
#include <cstring>

#include "Platform/File.h"
#include "Platform/Log.h"
#include "Platform/LogState.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"

namespace Platform {
namespace {

constexpr uint32_t kMaxRootLength = kLogPathCapacity - 2; // folder, then '/' and the terminator

// Guarded by the log spin word.
char16_t g_LogRoot[kLogPathCapacity] = {};
uint32_t g_LogRootLength = 0;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// A ".." segment would lead out of the log folder.
bool HasParentSegment(const char16_t* name) {
    const char16_t* segment = name;
    for (const char16_t* p = name;; ++p) {
        if (*p == 0 || IsSeparator(*p)) {
            if (p - segment == 2 && segment[0] == u'.' && segment[1] == u'.')
                return true;
            if (*p == 0)
                return false;
            segment = p + 1;
        }
    }
}

} // namespace

int32_t SetLogRoot(const char16_t* folder) {
    const size_t length = folder != nullptr ? Platform::wcslen(folder) : 0;
    SpinLockGuard lock(g_LogSpinWord);
    // A cut root would name another folder; an overlong one is refused like an empty one.
    if (length == 0 || length > kMaxRootLength) {
        g_LogRoot[0] = 0;
        g_LogRootLength = 0;
        return 0;
    }
    for (size_t i = 0; i < length; ++i)
        g_LogRoot[i] = folder[i] == u'\\' ? u'/' : folder[i];
    uint32_t stored = static_cast<uint32_t>(length);
    if (g_LogRoot[stored - 1] != u'/')
        g_LogRoot[stored++] = u'/';
    g_LogRoot[stored] = 0;
    g_LogRootLength = stored;
    return static_cast<int32_t>(stored);
}

int32_t BuildLogPathHeld(char16_t* out, const char16_t* name) {
    if (out == nullptr)
        return 0;
    out[0] = 0;
    if (g_LogRootLength == 0)
        return 0;
    size_t nameLength = 0;
    if (name != nullptr) {
        if (IsSeparator(name[0]))
            ++name;
        if (HasParentSegment(name))
            return 0;
        nameLength = Platform::wcslen(name);
    }
    if (g_LogRootLength + nameLength > kLogPathCapacity - 1)
        return 0;
    std::memcpy(out, g_LogRoot, g_LogRootLength * sizeof(char16_t));
    for (size_t i = 0; i < nameLength; ++i)
        out[g_LogRootLength + i] = name[i] == u'\\' ? u'/' : name[i];
    const size_t total = g_LogRootLength + nameLength;
    out[total] = 0;
    return static_cast<int32_t>(total);
}

int32_t GetLogPath(char16_t* out, const char16_t* name) {
    SpinLockGuard lock(g_LogSpinWord);
    return BuildLogPathHeld(out, name);
}

int32_t GetLogPathA(char16_t* out, const char* name) {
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

int OpenLogFileHeld(const char16_t* name, File& file) {
    char16_t path[kLogPathCapacity + 4] = {};
    if (BuildLogPathHeld(path, name) == 0)
        return IO_FAIL;
    return OpenFile(path, file);
}

int OpenLogFile(const char16_t* name, File& file) {
    char16_t path[kLogPathCapacity + 4] = {};
    {
        SpinLockGuard lock(g_LogSpinWord);
        if (BuildLogPathHeld(path, name) == 0)
            return IO_FAIL;
    }
    return OpenFile(path, file);
}

} // namespace Platform
