// The machine's network adapters from getifaddrs: hardware address, IPv4 addresses and MTU.
#include "OmbrelLive/Core/Win32SocketMgr.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OmbrelLive
{
namespace
{
struct Adapter
{
    unsigned index = 0;
    bool hasHardwareAddress = false;
    HostAdapterInfo info;
};

uint32_t ReadMtu(const char* name)
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    const uint32_t mtu = ::ioctl(probe, SIOCGIFMTU, &request) == 0 ? uint32_t(request.ifr_mtu) : 0;
    ::close(probe);
    return mtu;
}
} // namespace

Result ListHostAdapters(std::vector<HostAdapterInfo>& list)
{
    ifaddrs* entries = nullptr;
    if (::getifaddrs(&entries) != 0)
        return Result::FromLastError("getifaddrs: ");
    std::map<std::string, Adapter> byName;
    for (const ifaddrs* entry = entries; entry; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        Adapter& adapter = byName[entry->ifa_name];
        adapter.info.description = adapter.info.adapterName = entry->ifa_name;
        if (entry->ifa_addr->sa_family == AF_PACKET)
        {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            adapter.index = unsigned(link->sll_ifindex);
            if (link->sll_halen == 6)
            {
                adapter.hasHardwareAddress = true;
                std::memcpy(adapter.info.physicalAddress, link->sll_addr, 6);
            }
        }
        else if (entry->ifa_addr->sa_family == AF_INET)
            adapter.info.ipv4Addresses.push_back(
                ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
    }
    ::freeifaddrs(entries);
    std::vector<Adapter*> usable;
    for (auto& [name, adapter] : byName)
        if (adapter.hasHardwareAddress && !adapter.info.ipv4Addresses.empty())
            usable.push_back(&adapter);
    std::sort(usable.begin(), usable.end(), [](const Adapter* a, const Adapter* b) { return a->index < b->index; });
    for (Adapter* adapter : usable)
    {
        adapter->info.mtu = ReadMtu(adapter->info.adapterName.c_str());
        list.push_back(adapter->info);
    }
    return Result::kOK;
}
} // namespace OmbrelLive
