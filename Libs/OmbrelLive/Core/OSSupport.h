#pragma once
// The operating-system facts the online client needs, and the stable machine identifier.
#include "OmbrelLive/Core/Result.h"
#include "OmbrelLive/Core/SocketTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive::OSSupport
{
Result Initialize();
// Computed from the first adapter on first use, then stored. Never logged.
uint64_t GetMachineID();
// The identifier of an adapter list: FNV-1a 64 of the first hardware address, reversed into
// eight bytes (eight zero bytes for an empty list).
uint64_t MachineIDFromAdapters(const std::vector<HostAdapterInfo>& adapters);

// Empty when the name is empty or the variable unset.
std::string GetEnvironmentVar(const char* name);
// "APPDATA" (else XDG_DATA_HOME, else $HOME/.local/share), ending in the separator.
std::string GetAppDataPath();
// "COMPUTERNAME", else the host name.
std::string GetComputerName();
std::string GetLogonServer();
std::string GetUserDomain();
// "USERNAME", else "USER".
std::string GetUserName();
} // namespace OmbrelLive::OSSupport
