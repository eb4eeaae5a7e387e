#pragma once
// The TCP socket interface of the online client core; Win32TCPSocket is its one implementation.
#include "OmbrelLive/Core/CFormat.h"
#include "OmbrelLive/Core/Result.h"
#include "OmbrelLive/Core/SocketTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OmbrelLive
{
class SocketMgr;

class TCPSocket
{
public:
    virtual ~TCPSocket() = default;
    virtual Result SetManager(SocketMgr* manager) = 0;
    virtual Result ConnectIPv4(uint32_t ip, uint16_t port) = 0;
    virtual Result Connect(const char* hostName, uint16_t port) = 0;
    virtual Result Accept(std::shared_ptr<TCPSocket>& socket, uint32_t socketBufferSize,
                          uint32_t messageBufferSize) = 0;
    virtual void CreateSibling(std::shared_ptr<TCPSocket>& socket, uint32_t socketBufferSize,
                               uint32_t messageBufferSize) = 0;
    virtual Result Bind(const char* hostName, uint16_t port) = 0;
    virtual std::string FormatIp(uint32_t ip) = 0;
    virtual std::string FormatIpPort(uint32_t ip, uint16_t port) = 0;
    virtual Result GetLocalAddressText(std::string& text) = 0;
    virtual Result GetPeerAddressText(std::string& text) = 0;
    virtual Result GetProxyAddressText(std::string& text) = 0;
    virtual Result GetLocalAddress(uint32_t* ip, uint16_t* port) = 0;
    virtual Result GetPeerAddress(uint32_t* ip, uint16_t* port) = 0;
    virtual Result GetProxyAddress(uint32_t* ip, uint16_t* port) = 0;
    virtual Result Select(bool* readable, bool* writable, bool* failed, uint32_t timeoutMs) = 0;
    virtual Result Listen() = 0;
    virtual Result Close() = 0;
    virtual Result GetOption(SocketOption& option) = 0;
    virtual Result SetOption(SocketOption& option) = 0;
    virtual Result SetNonBlocking(bool on) = 0;
    virtual int64_t GetAgeMs() = 0;
    virtual int64_t GetIdleMs() = 0;
    virtual bool ParseProxyHeader() = 0;
    virtual bool IsProxyChecked() = 0;
    virtual bool IsIdleLongerThan(int64_t ms) = 0;
    virtual Result Send(const void* data, uint32_t length) = 0;
    virtual Result Receive(void* buffer, uint32_t size, uint32_t* count) = 0;
    virtual Result Peek(void* buffer, uint32_t size, uint32_t* count) = 0;
    virtual Result ClearReceiveBuffer() = 0;
    virtual void SetName(const char* format, ...) OMBRELLIVE_PRINTF_LIKE(2, 3) = 0;
    virtual const char* GetName() = 0;
    virtual int32_t GetAvailable() = 0;
    virtual bool IsConnected() = 0;
    virtual void Update() = 0;
    virtual void GetStatus(SocketStatus& status) = 0;
    // The descriptor, -1 when closed.
    virtual int GetHandle() = 0;
};
} // namespace OmbrelLive
