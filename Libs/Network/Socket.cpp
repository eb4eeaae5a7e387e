/*
 * Carries one TCP connection in small non-blocking steps. Connect and Accept only mark the socket
 * as connecting; a later Update finds the handshake done and sets it connected, and from then on
 * an Update sends queued bytes and receives at most one chunk into the ring. Send, Read and Peek
 * touch only the queue, the ring and the flags, and leave the descriptor to Update. A failed step
 * ends in Close, which resets the shared state. Close also runs inside Update, Bind and Accept
 * with the close lock already held, so that lock must be re-entrant.
 */
#include "Network/Socket.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "Network/Uri.h"
#include "Platform/Allocator.h"
#include "Platform/Memory.h"

namespace Network
{
namespace
{

// No result is checked, so an option that the system refuses leaves the socket to go on without
// it.
void ApplyOptions(int fd)
{
    const int one = 1;
    const int bufferBytes = 8192; // Linux doubles it
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    const linger lingerOption{1, 1};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof(lingerOption));
    ::setsockopt(fd, SOL_SOCKET, SO_DEBUG, &one, sizeof(one)); // needs CAP_NET_ADMIN; may fail
}

// The first IPv4 address of the URI's host with its port. No service-name lookup: the
// port is always the parsed number.
bool Resolve(const char* text, sockaddr_in& address)
{
    if (text == nullptr)
        return false;
    const Uri uri(text);
    if (!uri.HasValidPort())
        return false;
    const char* host = uri.m_Host.IsEmpty() ? "127.0.0.1" : uri.m_Host.c_str();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr)
        return false;
    bool found = false;
    if (list->ai_family == AF_INET && list->ai_addrlen >= sizeof(sockaddr_in))
    {
        std::memcpy(&address, list->ai_addr, sizeof(sockaddr_in));
        // The lookup was given no service and so knows no port; sin_port takes it in network byte
        // order.
        address.sin_port = htons(uri.m_uiPort);
        found = true;
    }
    ::freeaddrinfo(list);
    return found;
}

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

Socket::Socket()
    : m_Ring(kReceiveRingBytes, Platform::GetDefaultAllocator()),
      m_ReceiveScratch(Platform::GetDefaultAllocator(), kReceiveChunkBytes),
      m_SendQueue(Platform::GetDefaultAllocator(), 0)
{
    m_iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_iFd >= 0)
        ApplyOptions(m_iFd);
}

Socket::~Socket()
{
    Close();
}

bool Socket::Connect(const char* uri)
{
    sockaddr_in address{};
    // Resolved before the lock is taken: a name lookup can block for long and would hold up
    // Update.
    if (!Resolve(uri, address))
        return false;
    Platform::ScopedCriticalSection hold(m_CloseLock);
    if (m_iFd < 0)
        return false;
    // EINPROGRESS is the usual answer of a non-blocking connect. Even a connect that succeeds at
    // once is reported as connected only by a later Update.
    if (::connect(m_iFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS)
        return false;
    m_bConnecting = true;
    return true;
}

bool Socket::Bind(const char* uri)
{
    sockaddr_in address{};
    if (!Resolve(uri, address))
        return false;
    Platform::ScopedCriticalSection hold(m_CloseLock);
    if (m_iFd < 0 || ::bind(m_iFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        Close();
        return false;
    }
    return true;
}

bool Socket::Listen()
{
    Platform::ScopedCriticalSection hold(m_CloseLock);
    return m_iFd >= 0 && ::listen(m_iFd, SOMAXCONN) == 0;
}

bool Socket::Accept()
{
    if (m_bConnected)
        return false;
    Platform::ScopedCriticalSection hold(m_CloseLock);
    if (m_iFd < 0)
        return false;
    sockaddr_in peer{};
    socklen_t peerSize = sizeof(peer);
    const int accepted = ::accept4(m_iFd, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0)
        return false;
    const bool isIpv4 = peerSize >= sizeof(peer) && peer.sin_family == AF_INET;
    // Close also clears the peer address and the flags, so the accepted connection's values are
    // stored after it.
    Close(); // the listening descriptor
    ApplyOptions(accepted);
    m_iFd = accepted;
    m_uPeerAddress = isIpv4 ? ntohl(peer.sin_addr.s_addr) : 0;
    m_bHasPeerAddress = isIpv4;
    m_bConnecting = true;
    return true;
}

bool Socket::GetPeerAddress(uint32_t& address) const
{
    if (!m_bHasPeerAddress)
        return false;
    address = m_uPeerAddress;
    return true;
}

bool Socket::IsConnected()
{
    return m_bConnected;
}

void Socket::Close()
{
    Platform::ScopedCriticalSection closeHold(m_CloseLock);
    if (m_iFd >= 0)
    {
        ::close(m_iFd);
        m_iFd = -1;
    }
    {
        Platform::ScopedCriticalSection sendHold(m_SendLock);
        m_SendQueue.SetSize(0);
        m_bSendPending = false;
        m_bSendInFlight = false;
        // Resetting the ring needs both its sides idle: the close lock keeps Update's writes out,
        // the receive lock keeps Read and Peek out.
        Platform::ScopedCriticalSection receiveHold(m_ReceiveLock);
        m_Ring.Reset();
        m_ReceiveScratch.SetSize(0);
        m_bReceivePending = false;
    }
    m_bConnected = false;
    m_bConnecting = false;
    m_bHasPeerAddress = false;
}

bool Socket::Send(const void* data, uint32_t length)
{
    if (data == nullptr || length == 0 || !m_bConnected)
        return false;
    Platform::ScopedCriticalSection hold(m_SendLock);
    const uint64_t queued = m_SendQueue.Size();
    // The limit is tested before the new bytes are counted, so one Send may take the queue past it
    // by its whole length.
    if (queued > kMaxQueuedSendBytes)
        return false;
    // Capacity grows in 1 KiB steps: 1000 queued and 100 new give (1100 + 1023) & ~1023 = 2048.
    const uint64_t needed = (queued + length + 1023) & ~uint64_t(1023);
    if (needed > m_SendQueue.Capacity() && !m_SendQueue.Reserve(needed))
        return false;
    if (!m_SendQueue.Append(data, length))
        return false;
    // Set under the send lock, so StepSend cannot clear the flag between the append and this line.
    m_bSendPending = true;
    return true;
}

bool Socket::SendBuffer(const Platform::MemoryBuffer& buffer)
{
    if (buffer.Size() > 0xFFFFFFFFu)
        return false;
    return Send(buffer.Data(), static_cast<uint32_t>(buffer.Size()));
}

bool Socket::StartReceive()
{
    Platform::ScopedCriticalSection hold(m_ReceiveLock);
    if (!m_bConnected)
        return false;
    // Readiness I/O: the network thread's Update does the recv while this is set.
    m_bReceivePending = true;
    return true;
}

bool Socket::ReadOrPeek(void* dst, uint32_t max, uint32_t* count, bool consume)
{
    if (count != nullptr)
        *count = 0;
    if (!m_bConnected)
        return false;
    // The call that starts receiving returns true with count 0, so a caller goes by the count and
    // not by the result alone.
    if (!m_bReceivePending)
        return StartReceive();
    uint64_t n;
    {
        Platform::ScopedCriticalSection hold(m_ReceiveLock);
        n = consume ? m_Ring.Read(dst, max) : m_Ring.Peek(dst, max);
    }
    if (count != nullptr)
        *count = static_cast<uint32_t>(n);
    return n > 0;
}

bool Socket::Read(void* dst, uint32_t max, uint32_t* count)
{
    return ReadOrPeek(dst, max, count, true);
}

bool Socket::Peek(void* dst, uint32_t max, uint32_t* count)
{
    return ReadOrPeek(dst, max, count, false);
}

uint32_t Socket::ReadInto(Platform::MemoryBuffer& buffer)
{
    // Room beyond 32 bits is capped, not cut, so exactly 4 GiB free does not turn into 0.
    const uint64_t room = buffer.Capacity() - buffer.Size();
    uint32_t count = 0;
    Read(buffer.Data() + buffer.Size(), room > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(room), &count);
    buffer.SetSize(buffer.Size() + count);
    return count;
}

// The bytes stay in the ring, so a second call appends the same ones again.
uint32_t Socket::PeekInto(Platform::MemoryBuffer& buffer)
{
    const uint64_t room = buffer.Capacity() - buffer.Size();
    uint32_t count = 0;
    Peek(buffer.Data() + buffer.Size(), room > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(room), &count);
    buffer.SetSize(buffer.Size() + count);
    return count;
}

uint32_t Socket::BytesAvailable()
{
    if (!m_bConnected)
        return 0;
    // Polling this alone is enough to get receiving started; the count stays 0 until an Update has
    // brought bytes in.
    StartReceive();
    return static_cast<uint32_t>(m_Ring.Used());
}

bool Socket::IsSendPending()
{
    return m_bSendPending;
}

// Sends until the queue is empty or the system takes no more. True covers a full socket buffer
// too; false is left for a failed connection.
bool Socket::StepSend()
{
    Platform::ScopedCriticalSection hold(m_SendLock);
    if (!m_bSendPending)
        return true;
    while (m_SendQueue.Size() > 0)
    {
        // MSG_NOSIGNAL turns a write to a broken connection into the error EPIPE; otherwise
        // SIGPIPE would by default end the process.
        const ssize_t sent = ::send(m_iFd, m_SendQueue.Data(), m_SendQueue.Size(), MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            if (WouldBlock(errno))
            {
                m_bSendInFlight = true; // retried on the next Update
                return true;
            }
            m_bSendPending = false;
            m_bSendInFlight = false;
            return false;
        }
        const uint64_t rest = m_SendQueue.Size() - static_cast<uint64_t>(sent);
        // Moves the unsent tail to the front: 10 queued and 4 sent leave bytes 4..9 at 0..5. The
        // ranges can overlap, hence memmove.
        if (rest > 0)
            Platform::memmove(m_SendQueue.Data(), m_SendQueue.Data() + sent, rest);
        m_SendQueue.SetSize(rest);
    }
    m_bSendPending = false;
    m_bSendInFlight = false;
    return true;
}

bool Socket::StepReceive()
{
    // Nothing is received before the user asks, so the end of the peer's stream is not seen until
    // then either.
    if (!m_bReceivePending)
        return true;
    // One chunk per Update: the socket's own buffer holds the rest, so a user who drains
    // the ring between Updates never overflows it.
    ssize_t received;
    do
        received = ::recv(m_iFd, m_ReceiveScratch.Data(), kReceiveChunkBytes, 0);
    while (received < 0 && errno == EINTR);
    if (received > 0)
    {
        // The user must drain the ring; bytes that do not fit end the connection.
        if (m_Ring.Free() < static_cast<uint64_t>(received))
            return false;
        // The room was checked above, as Write would otherwise store a part and drop the rest.
        m_Ring.Write(m_ReceiveScratch.Data(), static_cast<uint64_t>(received));
        return true; // receivePending stays set: the next receive starts at once
    }
    if (received == 0)
        return false; // the peer closed
    return WouldBlock(errno);
}

void Socket::Update()
{
    Platform::ScopedCriticalSection hold(m_CloseLock);
    if (m_iFd < 0)
        return;
    if (m_bConnecting)
    {
        pollfd entry{m_iFd, POLLOUT, 0};
        // Time-out 0 only looks; a handshake still under way is left for the next Update.
        if (::poll(&entry, 1, 0) <= 0 || (entry.revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
            return;
        // A refused connect also polls writable: only SO_ERROR tells success.
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(m_iFd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        {
            Close();
            return;
        }
        m_bConnected = true;
        m_bConnecting = false;
        return;
    }
    if (!m_bConnected)
        return;
    // A failed send skips the receive. Close empties the ring too, so received bytes the user has
    // not read by then are gone.
    if (!StepSend() || !StepReceive())
        Close();
}

} // namespace Network
