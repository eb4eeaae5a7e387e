#pragma once
// The IPv4 TCP socket of the online client core over non-blocking POSIX sockets: sends never
// block (one in flight, the rest queued), receives land in a fixed ring the caller reads.
#include "OmbrelLive/Core/TCPSocket.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive
{
class Win32TCPSocket : public TCPSocket
{
public:
    // Hard ceiling of the send queue: a peer that never reads cannot grow it without limit.
    static constexpr uint64_t kMaxSendQueue = uint64_t(256) << 20;
    static constexpr uint64_t kIdleQueueLimit = 16777216;
    static constexpr int64_t kIdleLimitMs = 300000;
    static constexpr uint32_t kProxyPeekSize = 56;

    Win32TCPSocket(SocketMgr* manager, int handle, uint32_t socketBufferSize, uint32_t messageBufferSize);
    ~Win32TCPSocket() override;
    Win32TCPSocket(const Win32TCPSocket&) = delete;
    Win32TCPSocket& operator=(const Win32TCPSocket&) = delete;

    Result SetManager(SocketMgr* manager) override;
    Result ConnectIPv4(uint32_t ip, uint16_t port) override;
    Result Connect(const char* hostName, uint16_t port) override;
    Result Accept(std::shared_ptr<TCPSocket>& socket, uint32_t socketBufferSize, uint32_t messageBufferSize) override;
    void CreateSibling(std::shared_ptr<TCPSocket>& socket, uint32_t socketBufferSize,
                       uint32_t messageBufferSize) override;
    Result Bind(const char* hostName, uint16_t port) override;
    std::string FormatIp(uint32_t ip) override;
    std::string FormatIpPort(uint32_t ip, uint16_t port) override;
    Result GetLocalAddressText(std::string& text) override;
    Result GetPeerAddressText(std::string& text) override;
    Result GetProxyAddressText(std::string& text) override;
    Result GetLocalAddress(uint32_t* ip, uint16_t* port) override;
    Result GetPeerAddress(uint32_t* ip, uint16_t* port) override;
    Result GetProxyAddress(uint32_t* ip, uint16_t* port) override;
    Result Select(bool* readable, bool* writable, bool* failed, uint32_t timeoutMs) override;
    Result Listen() override;
    Result Close() override;
    Result GetOption(SocketOption& option) override;
    Result SetOption(SocketOption& option) override;
    Result SetNonBlocking(bool on) override;
    int64_t GetAgeMs() override;
    int64_t GetIdleMs() override;
    bool ParseProxyHeader() override;
    bool IsProxyChecked() override { return m_proxyChecked; }
    bool IsIdleLongerThan(int64_t ms) override { return ms < GetIdleMs(); }
    Result Send(const void* data, uint32_t length) override;
    Result Receive(void* buffer, uint32_t size, uint32_t* count) override;
    Result Peek(void* buffer, uint32_t size, uint32_t* count) override;
    Result ClearReceiveBuffer() override;
    void SetName(const char* format, ...) override OMBRELLIVE_PRINTF_LIKE(2, 3);
    const char* GetName() override { return m_name.c_str(); }
    int32_t GetAvailable() override;
    bool IsConnected() override;
    void Update() override;
    void GetStatus(SocketStatus& status) override;
    int GetHandle() override { return m_handle; }

    // The manager's side of AddSocket and RemoveSocket.
    void AttachManager(SocketMgr* manager) { m_manager = manager; }
    SocketMgr* GetManager() const { return m_manager; }

    // Sizes of the buffers, for checks.
    size_t GetRingSize() const { return m_ring.size(); }
    size_t GetScratchSize() const { return m_recvScratch.size(); }
    size_t GetStagingSize() const { return m_sendStaging.size(); }

    // Ring traffic, normally driven by Update; public so the wrap can be checked directly.
    Result WriteToBuffer(const uint8_t* source, uint32_t count);
    Result ReadFromBuffer(uint8_t* destination, uint32_t size, uint32_t* count, bool consume);

private:
    Result StartSend(const uint8_t* data, size_t length);
    Result StartReceive();
    Result ContinueSend();
    Result ReceiveOnce();
    Result CheckResult(int value);
    Result LastError(int error);
    Result WaitFor(short events);
    Result ApplyOptions();
    void MarkConnected(const char* hostName, uint16_t port);
    void FinishConnect();

    SocketMgr* m_manager;
    int m_handle;
    int64_t m_createdTime;
    int64_t m_lastActivityTime;
    uint32_t m_socketBufferSize;
    std::vector<uint8_t> m_ring;
    std::vector<uint8_t> m_sendQueue;
    std::vector<uint8_t> m_recvScratch;
    std::vector<uint8_t> m_sendStaging;
    std::string m_name;
    uint32_t m_peerIp = 0;
    uint32_t m_proxyIp = 0;
    uint16_t m_peerPort = 0;
    uint16_t m_proxyPort = 0;
    uint32_t m_readIndex = 0;
    uint32_t m_writeIndex = 0;
    std::atomic<uint32_t> m_freeBytes;
    // The send in flight: m_sendLength bytes of sendStaging, m_sendOffset of them gone.
    size_t m_sendLength = 0;
    size_t m_sendOffset = 0;
    bool m_proxyChecked = false;
    bool m_blockingCalls = true;
    // The peer closed its side: nothing more to receive, so Update stops asking.
    bool m_peerClosed = false;
    bool m_queueCeilingLogged = false;
    // A non-blocking connect in progress, and what it was asked for, for the log line when it ends.
    bool m_connecting = false;
    std::string m_connectHost;
    uint16_t m_connectPort = 0;
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_receiving{false};
    std::atomic<bool> m_connected{false};
};
} // namespace OmbrelLive
