#pragma once
// The socket manager interface: creates, lists, drives and drops TCP sockets.
#include "OmbrelLive/Core/Result.h"
#include "OmbrelLive/Core/SocketTypes.h"
#include "OmbrelLive/Core/TCPSocket.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OmbrelLive
{
class SocketMgr
{
public:
    static constexpr int kInvalidHandle = -1;

    virtual ~SocketMgr() = default;
    virtual std::shared_ptr<TCPSocket> CreateSocket(int handle, uint32_t socketBufferSize,
                                                    uint32_t messageBufferSize) = 0;
    virtual Result RemoveSocket(const std::shared_ptr<TCPSocket>& socket) = 0;
    virtual Result AddSocket(const std::shared_ptr<TCPSocket>& socket) = 0;
    virtual Result CreateListenSocket(uint16_t port, std::shared_ptr<TCPSocket>& socket) = 0;
    virtual Result SetMessageBufferSize(uint32_t size) = 0;
    virtual Result SetSocketBufferSize(uint32_t size) = 0;
    virtual uint32_t GetSocketBufferSize() = 0;
    virtual uint32_t GetMessageBufferSize() = 0;
    virtual Result GetHostInfo(std::vector<HostAdapterInfo>& list) = 0;
    virtual const std::shared_ptr<TCPSocket>& FindSocket(int handle) = 0;
    virtual bool IsAnySending() = 0;
    virtual void Update() = 0;
    virtual void GetStats(SocketMgrStats& stats) = 0;
    virtual const char* GetName() = 0;
};
} // namespace OmbrelLive
