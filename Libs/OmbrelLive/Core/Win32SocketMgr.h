#pragma once
// The socket manager over POSIX sockets (the protocol library's name): owns the list of sockets,
// drives them in Update and drops those nobody else holds once their sends have drained.
#include "OmbrelLive/Core/SocketMgr.h"
#include "Platform/CriticalSection.h"

#include <memory>
#include <string>
#include <vector>

namespace OmbrelLive
{
class Win32SocketMgr : public SocketMgr
{
public:
    static std::shared_ptr<Win32SocketMgr> Create(const char* name, uint32_t socketBufferSize,
                                                  uint32_t messageBufferSize);

    Win32SocketMgr(const char* name, uint32_t socketBufferSize, uint32_t messageBufferSize);
    ~Win32SocketMgr() override;
    Win32SocketMgr(const Win32SocketMgr&) = delete;
    Win32SocketMgr& operator=(const Win32SocketMgr&) = delete;

    std::shared_ptr<TCPSocket> CreateSocket(int handle, uint32_t socketBufferSize, uint32_t messageBufferSize) override;
    Result RemoveSocket(const std::shared_ptr<TCPSocket>& socket) override;
    Result AddSocket(const std::shared_ptr<TCPSocket>& socket) override;
    Result CreateListenSocket(uint16_t port, std::shared_ptr<TCPSocket>& socket) override;
    Result SetMessageBufferSize(uint32_t size) override;
    Result SetSocketBufferSize(uint32_t size) override;
    uint32_t GetSocketBufferSize() override { return m_socketBufferSize; }
    uint32_t GetMessageBufferSize() override { return m_messageBufferSize; }
    Result GetHostInfo(std::vector<HostAdapterInfo>& list) override;
    const std::shared_ptr<TCPSocket>& FindSocket(int handle) override;
    bool IsAnySending() override;
    void Update() override;
    void GetStats(SocketMgrStats& stats) override;
    const char* GetName() override { return m_name.c_str(); }

    size_t GetSocketCount();
    // No socket library to start on this system; kept for the Part's observable state.
    bool IsWsaStarted() const { return m_wsaStarted; }

private:
    Platform::CriticalSection m_lock;
    std::string m_name;
    uint32_t m_socketBufferSize;
    uint32_t m_messageBufferSize;
    bool m_wsaStarted = true;
    std::vector<std::shared_ptr<TCPSocket>> m_sockets;
};

// The machine's adapters with a 6-byte hardware address and at least one IPv4 address, in
// interface-index order; loopback is skipped.
Result ListHostAdapters(std::vector<HostAdapterInfo>& list);
} // namespace OmbrelLive
