// Environment facts with their Linux stand-ins, and the machine identifier.
#include "OmbrelLive/Core/OSSupport.h"

#include "OmbrelLive/Core/Hash.h"
#include "OmbrelLive/Core/Win32SocketMgr.h"

#include <cstdlib>
#include <unistd.h>

namespace OmbrelLive::OSSupport
{
namespace
{
uint64_t g_machineID = 0;

std::string EnvironmentOr(const char* name, const char* fallback)
{
    std::string value = GetEnvironmentVar(name);
    return value.empty() && fallback ? GetEnvironmentVar(fallback) : value;
}
} // namespace

Result Initialize()
{
    return Result::kOK;
}

uint64_t MachineIDFromAdapters(const std::vector<HostAdapterInfo>& adapters)
{
    uint8_t buffer[8] = {};
    if (!adapters.empty())
        for (int n = 0; n < 6; ++n)
            buffer[n] = adapters.front().physicalAddress[5 - n];
    return Hash64::FromData(buffer, sizeof(buffer)).Value();
}

uint64_t GetMachineID()
{
    if (g_machineID == 0)
    {
        std::vector<HostAdapterInfo> adapters;
        Win32SocketMgr::Create("OSSupport", 0x4000, 0x10000)->GetHostInfo(adapters);
        g_machineID = MachineIDFromAdapters(adapters);
    }
    return g_machineID;
}

std::string GetEnvironmentVar(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return {};
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string GetAppDataPath()
{
    std::string path = GetEnvironmentVar("APPDATA");
    if (path.empty())
        path = GetEnvironmentVar("XDG_DATA_HOME");
    if (path.empty() && !GetEnvironmentVar("HOME").empty())
        path = GetEnvironmentVar("HOME") + "/.local/share";
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string GetComputerName()
{
    std::string name = GetEnvironmentVar("COMPUTERNAME");
    if (name.empty())
    {
        char host[256] = {};
        if (::gethostname(host, sizeof(host) - 1) == 0)
            name = host;
    }
    return name;
}

std::string GetLogonServer()
{
    return GetEnvironmentVar("LOGONSERVER");
}

std::string GetUserDomain()
{
    return GetEnvironmentVar("USERDOMAIN");
}

std::string GetUserName()
{
    return EnvironmentOr("USERNAME", "USER");
}
} // namespace OmbrelLive::OSSupport
