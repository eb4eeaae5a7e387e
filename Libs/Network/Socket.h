#pragma once
// A non-blocking IPv4 TCP socket whose I/O the network thread carries out: Send queues
// bytes, Update (on the network thread) sends them and receives into a 128 KiB ring that
// Read and Peek drain. One object serves one connection. Created only through
// Network::CreateSocket.
//
// Locks: the close lock is held by Update for as long as it uses the descriptor, so a
// Close from another thread never closes it under Update. Order: close, send, receive.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Network/RingBuffer.h"
#include "Platform/CriticalSection.h"
#include "Platform/MemoryBuffer.h"

namespace Network
{

inline constexpr uint32_t kReceiveRingBytes = 0x20000;
inline constexpr uint32_t kReceiveChunkBytes = 8192;
// A Send is refused while more than this is queued.
inline constexpr uint32_t kMaxQueuedSendBytes = 0x100000;

class Socket
{
public:
    virtual ~Socket();

    // Starts connecting to uri (an empty host means 127.0.0.1); true when under way.
    // False for a null text, a bad port or a host that does not resolve.
    virtual bool Connect(const char* uri);
    // Binds to uri's address (an empty host means 127.0.0.1; "0.0.0.0" for every
    // interface). On failure the socket is closed.
    virtual bool Bind(const char* uri);
    // Takes one pending connection: the listening descriptor is closed and the socket
    // carries the connection from now on. False when none is waiting or already connected.
    virtual bool Accept();
    // The peer's IPv4 address (host byte order) of the connection taken by Accept; false
    // when the socket did not accept one.
    bool GetPeerAddress(uint32_t& address) const;
    virtual bool Listen();
    virtual bool IsConnected();
    // Closes the descriptor, empties the ring and the queue, clears every flag. A close
    // with unsent bytes may wait up to 1 s (linger).
    virtual void Close();
    // Queues bytes while at most kMaxQueuedSendBytes are queued; false when not connected.
    virtual bool Send(const void* data, uint32_t length);
    virtual bool SendBuffer(const Platform::MemoryBuffer& buffer);
    // Copies up to max received bytes (dst may be null to drop them). False with count 0
    // when nothing is there; the first call on a connection only starts receiving.
    virtual bool Read(void* dst, uint32_t max, uint32_t* count);
    // Reads into buffer's data after its size, up to its capacity; returns the count.
    virtual uint32_t ReadInto(Platform::MemoryBuffer& buffer);
    virtual bool Peek(void* dst, uint32_t max, uint32_t* count);
    virtual uint32_t PeekInto(Platform::MemoryBuffer& buffer);
    // Bytes waiting in the ring (starting to receive when not yet); 0 when not connected.
    virtual uint32_t BytesAvailable();
    virtual bool IsSendPending();
    // One step of connect completion, sending and receiving; run by the network thread.
    virtual void Update();

private:
    friend std::shared_ptr<Socket> CreateSocket();
    Socket();

    bool StartReceive();
    bool ReadOrPeek(void* dst, uint32_t max, uint32_t* count, bool consume);
    bool StepSend();    // false when the connection failed
    bool StepReceive(); // false when the connection failed

    int m_iFd = -1; // under the close lock
    RingBuffer m_Ring;
    Platform::MemoryBuffer m_ReceiveScratch;
    Platform::MemoryBuffer m_SendQueue; // under the send lock
    Platform::CriticalSection m_ReceiveLock;
    Platform::CriticalSection m_CloseLock;
    Platform::CriticalSection m_SendLock;
    std::atomic<bool> m_bSendPending{false};
    std::atomic<bool> m_bReceivePending{false};
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bConnecting{false};
    std::atomic<bool> m_bSendInFlight{false};
    std::atomic<uint32_t> m_uPeerAddress{0};
    std::atomic<bool> m_bHasPeerAddress{false};
};

} // namespace Network
