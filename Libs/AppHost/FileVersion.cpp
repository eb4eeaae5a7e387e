// The executable's version, configured at build time in place of a version resource.
#include "AppHost/MachineFacts.h"

#include "Platform/Utf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Two levels are needed because # does not expand its argument: the outer macro expands a version
// macro to its number first, and the inner one quotes that.
#define APPHOST_STRINGIFY2(x) #x
#define APPHOST_STRINGIFY(x) APPHOST_STRINGIFY2(x)

namespace AppHost
{
namespace
{
// The changelist must stay in the first parentheses, ahead of the build date, because
// ParseChangelist reads there.
constexpr const char kFileVersionText[] =
    APPHOST_STRINGIFY(APPHOST_VERSION_MAJOR) "." APPHOST_STRINGIFY(APPHOST_VERSION_MINOR) "." APPHOST_STRINGIFY(
        APPHOST_VERSION_REVISION) "." APPHOST_STRINGIFY(APPHOST_VERSION_BUILD) " (" APPHOST_STRINGIFY(APPHOST_CHANGELIST) ") (" __DATE__
                                                                                                                          ")";
} // namespace

const char* GetFileVersionString()
{
    return kFileVersionText;
}

int32_t ParseChangelist(const char* text)
{
    const char* open = text ? std::strchr(text, '(') : nullptr;
    if (!open)
        return 1;
    return static_cast<int32_t>(std::strtol(open + 1, nullptr, 10));
}

bool ReadFileVersion(FileVersion* record, const char16_t* path)
{
    // Filled before any check, so a failed call still leaves defined values.
    if (record)
        *record = FileVersion{0, 0, 0, 0, 1};
    if (!path)
        return false;
    const std::string self = GetExecutablePath();
    // Compares exact text, so another spelling of the executable's path fails.
    if (self.empty() || Platform::Utf16ToUtf8(path) != self)
        return false;
    if (record)
    {
        record->major = APPHOST_VERSION_MAJOR;
        record->minor = APPHOST_VERSION_MINOR;
        record->revision = APPHOST_VERSION_REVISION;
        record->build = APPHOST_VERSION_BUILD;
        record->changelist = ParseChangelist(kFileVersionText);
    }
    return true;
}
} // namespace AppHost
