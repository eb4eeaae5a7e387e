// Identification of the machine and the run: executable path and name, host id, session
// hash, keyboard language, and the hardware telemetry.
#include "AppHost/MachineFacts.h"

#include "AppHost/HostEvent.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/Hash/FNV1a64.h"
#include "Platform/Memory.h"
#include "Platform/SystemQueries.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Platform/TextHash.h"

#include "Platform/System/SystemInfo.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace AppHost
{
std::string GetExecutablePath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink adds no terminator, so the string is built from the returned length. A path longer
    // than 4095 bytes would come back cut, without an error.
    if (n <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

bool GetInternalName(std::string& out)
{
    const std::string path = GetExecutablePath();
    if (path.empty())
        return false;
    const size_t slash = path.rfind('/');
    // "/opt/game/bin/app" gives "app"; a path without a slash is taken whole. On failure out keeps
    // its old value.
    out = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}

void GetHostId(std::string& out)
{
    char name[256] = {};
    // The zeroed buffer and the byte held back keep the name terminated even when gethostname cuts
    // it. On failure InitCommon goes on with an empty id, and the session hash then rests on its
    // other inputs.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return;
    // "workstation-build-07" becomes "workstation-bui", so hosts that differ only after the 15th
    // character share an id. Shorter names are unaffected.
    name[15] = '\0'; // a computer name holds 15 characters
    const uint32_t hash = Platform::HashStringN(name, std::strlen(name));
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", hash);
    out = text;
}

uint64_t ComputeSessionHash(const char* applicationName, const char* hostId, int32_t changelist, uint64_t fileTime)
{
    std::string name = applicationName ? applicationName : "";
    if (name.size() > 255)
        name.resize(255);
    const std::string text = name + (hostId ? hostId : "");
    Hash::FNV1a64 hash(text.c_str(), false);
    // Going through uint32_t keeps a negative changelist from being sign-extended: -1 is hashed as
    // 0x00000000FFFFFFFF. The order of the additions is part of the result, so swapping them
    // changes every session hash.
    hash.Add(static_cast<uint64_t>(static_cast<uint32_t>(changelist)));
    return hash.Add(fileTime);
}

namespace
{
void DeleteIfFile(const char16_t* path, int kind, void*)
{
    // FindFiles calls this for what it finds; the kind test is what spares sub-folders.
    if (kind == Platform::FIND_KIND_FILE)
        Platform::DeleteFile(path);
}
} // namespace

void ClearFolder(const char16_t* folder)
{
    if (!folder)
        return;
    Platform::FindFiles(folder, u"*.*", false, &DeleteIfFile, nullptr);
}

bool ShouldCollectBugs(const Settings& settings)
{
    return settings.bugCollectionEnabled && (!settings.localBuild || settings.collectLocalBuildBugs);
}

// The first matching row wins, so "zh_TW" and "zh_HK" must stay ahead of "zh". "zh_TW.UTF-8" stops
// at the first row with 0x0404, while "zh_CN.UTF-8" falls through to "zh" and gives 0x0804.
// Unlisted locales such as "C" or "ru_RU" count as US English, 0x0409.
uint16_t LanguageIdentifierFromLocale(const char* locale)
{
    struct Row
    {
        const char* prefix;
        uint16_t identifier;
    };
    // Longest prefixes first; only the languages GetLanguageCode tells apart.
    static constexpr Row kRows[] = {
        {"zh_TW", 0x0404}, {"zh_HK", 0x0404}, {"zh", 0x0804}, {"ja", 0x0411}, {"ko", 0x0412}, {"en", 0x0409},
        {"es", 0x0C0A},    {"fr", 0x040C},    {"it", 0x0410}, {"de", 0x0407}, {"pt", 0x0416},
    };
    if (!locale || !*locale)
        return 0x0409;
    for (const Row& row : kRows)
    {
        const size_t n = std::strlen(row.prefix);
        // The prefix must end at a locale separator or the end of the text, so "fry" is not taken
        // for "fr". Reading locale[n] stays in bounds because the n characters before it have just
        // matched.
        if (std::strncmp(locale, row.prefix, n) == 0 &&
            (locale[n] == '\0' || locale[n] == '_' || locale[n] == '.' || locale[n] == '@'))
            return row.identifier;
    }
    return 0x0409;
}

uint16_t GetKeyboardLanguageIdentifier()
{
    // The first variable that is set and not empty decides, even if its language has no row:
    // LC_ALL=C with LANG=de_DE gives 0x0409, not German.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        if (const char* value = std::getenv(name); value && *value)
            return LanguageIdentifierFromLocale(value);
    }
    return 0x0409;
}

// Queues two separate events, "CPU" and "SysInfo". InitCommon calls it after setting the session
// hash.
void SendHardwareTelemetry(const MachineInfo& machine)
{
    using Telemetry::EventRecord;
    {
        Platform::SystemInfo info{};
        Platform::GetSystemInfo(info);
        EventRecord record;
        EventRecord::Init(record, 4);
        EventRecord::SetCategory(record, "Hardware");
        EventRecord::SetName(record, "CPU");
        EventRecord::AddString(record, "Arch", "X64");
        EventRecord::AddString(record, "CPUVendor", info.vendor);
        EventRecord::AddString(record, "CPUBrand", info.brand);
        const char* const leaf1[] = {"CPUID_0", "CPUID_1", "CPUID_2", "CPUID_3"};
        const char* const leaf7[] = {"CPUID_Ex_0", "CPUID_Ex_1", "CPUID_Ex_2", "CPUID_Ex_3"};
        const char* const extended[] = {"CPUID_AMD_0", "CPUID_AMD_1", "CPUID_AMD_2", "CPUID_AMD_3"};
        // Each name array runs parallel to a four-value register array, so names and values must
        // keep the same order.
        for (int i = 0; i < 4; ++i)
            EventRecord::AddUInt64(record, leaf1[i], info.leaf1[i]);
        for (int i = 0; i < 4; ++i)
            EventRecord::AddUInt64(record, leaf7[i], info.leaf7[i]);
        for (int i = 0; i < 4; ++i)
            EventRecord::AddUInt64(record, extended[i], info.extLeaf1[i]);
        Telemetry::QueueEvent(record);
    }
    EventRecord record;
    EventRecord::Init(record, 4);
    EventRecord::SetCategory(record, "Hardware");
    EventRecord::SetName(record, "SysInfo");
    // Whole division rounds down: 8000000000 bytes are sent as 7629.
    EventRecord::AddUInt64(record, "MemSizeInMB", Platform::GetPhysicalMemorySize() / (1024 * 1024));
    EventRecord::AddUInt64(record, "IsLaptopOrTablet", Platform::HasSystemBattery() ? 1 : 0);
    EventRecord::AddUInt64(record, "LogicalProcessors", Platform::GetProcessorCount());
    EventRecord::AddUInt64(record, "HasMouse", (machine.inputDeviceFlags & kInputMouse) ? 1 : 0);
    EventRecord::AddUInt64(record, "HasTouch", (machine.inputDeviceFlags & kInputTouch) ? 1 : 0);
    EventRecord::AddUInt64(record, "HasPen", (machine.inputDeviceFlags & kInputPen) ? 1 : 0);
    EventRecord::AddUInt64(record, "DisplayWidth", static_cast<uint64_t>(machine.screenWidth));
    EventRecord::AddUInt64(record, "DisplayHeight", static_cast<uint64_t>(machine.screenHeight));
    Telemetry::QueueEvent(record);
}
} // namespace AppHost
