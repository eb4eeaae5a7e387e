// Sending, receiving, the receive ring and the per-update completion work of the TCP socket.
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Time.h"
#include "OmbrelLive/Core/Win32TCPSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace OmbrelLive
{
namespace
{
constexpr const char* kSource = "LIBs/ombCore/Win32TCPSocket";

Result Refuse(const char* text)
{
    return Result(text, false, -1);
}

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}
} // namespace

Result Win32TCPSocket::WriteToBuffer(const uint8_t* source, uint32_t count)
{
    const uint32_t size = uint32_t(m_ring.size());
    const uint32_t free = m_freeBytes.load();
    if (free < count)
    {
        Log(kSource, __LINE__, 0, "%s: Buffer too small! Bytes attempted/Space left/Size: %d/%d/%d", m_name.c_str(),
            int(count), int(free), int(size));
        return Refuse("Buffer Full");
    }
    Log(kSource, __LINE__, 4, "%s: WriteToBuffer adding %u bytes", m_name.c_str(), count);
    const uint32_t first = std::min(count, size - m_writeIndex);
    std::memcpy(m_ring.data() + m_writeIndex, source, first);
    std::memcpy(m_ring.data(), source + first, count - first);
    m_writeIndex = (m_writeIndex + count) % size;
    m_freeBytes.fetch_sub(count);
    return Result::kOK;
}

Result Win32TCPSocket::ReadFromBuffer(uint8_t* destination, uint32_t size, uint32_t* count, bool consume)
{
    const uint32_t ringSize = uint32_t(m_ring.size());
    const uint32_t unread = ringSize - m_freeBytes.load();
    if (unread == 0)
    {
        if (count)
            *count = 0;
        return Refuse("Buffer Empty");
    }
    const uint32_t taken = std::min(size, unread);
    Log(kSource, __LINE__, 4, "%s: ReadFromBuffer - reading %u bytes", m_name.c_str(), taken);
    if (count)
        *count = taken;
    if (destination)
    {
        const uint32_t first = std::min(taken, ringSize - m_readIndex);
        std::memcpy(destination, m_ring.data() + m_readIndex, first);
        std::memcpy(destination + first, m_ring.data(), taken - first);
    }
    if (consume)
    {
        m_readIndex = (m_readIndex + taken) % ringSize;
        m_freeBytes.fetch_add(taken);
    }
    return Result::kOK;
}

Result Win32TCPSocket::ClearReceiveBuffer()
{
    if (!m_connected)
        return Refuse("Not Connected");
    m_readIndex = m_writeIndex = 0;
    m_freeBytes = uint32_t(m_ring.size());
    return Result::kOK;
}

Result Win32TCPSocket::StartReceive()
{
    // Update does the reading; this only arms it.
    m_receiving = true;
    return Result::kOK;
}

Result Win32TCPSocket::Receive(void* buffer, uint32_t size, uint32_t* count)
{
    if (!m_connected)
        return Refuse("Not Connected");
    if (!m_receiving)
        return StartReceive();
    const Result result = ReadFromBuffer(static_cast<uint8_t*>(buffer), size, count, true);
    const uint32_t unread = uint32_t(m_ring.size()) - m_freeBytes.load();
    Log(kSource, __LINE__, 3, "%s: Received %d bytes (Free %d)", m_name.c_str(), int(result.ok && count ? *count : 0),
        int(m_freeBytes.load()));
    if (unread > 0)
        Log(kSource, __LINE__, 3, "%s: Still has %d bytes to receive.", m_name.c_str(), int(unread));
    m_lastActivityTime = Time::Now(false, true);
    return result;
}

Result Win32TCPSocket::Peek(void* buffer, uint32_t size, uint32_t* count)
{
    if (!m_connected)
        return Refuse("Not Connected");
    if (!m_receiving)
        return StartReceive();
    return ReadFromBuffer(static_cast<uint8_t*>(buffer), size, count, false);
}

int32_t Win32TCPSocket::GetAvailable()
{
    if (!m_connected)
        return 0;
    StartReceive();
    return int32_t(uint32_t(m_ring.size()) - m_freeBytes.load());
}

Result Win32TCPSocket::Send(const void* data, uint32_t length)
{
    if (data == nullptr || length == 0)
        return Refuse("Invalid Parameters");
    if (!m_connected)
        return Refuse("Not Connected");
    Log(kSource, __LINE__, 3, "%s: send %u bytes", m_name.c_str(), length);
    Result result = Result::kOK;
    if (m_sending)
    {
        const uint64_t queued = m_sendQueue.size();
        if (queued > kIdleQueueLimit && GetIdleMs() > kIdleLimitMs)
        {
            Log(kSource, __LINE__, 0,
                "%s: Send buffer is > 16MB and has been inactive for 5 minutes! No one is recieving but we are still "
                "connected! Dropping connection!",
                m_name.c_str());
            result = Refuse("Buffer Too Large and Inactive");
        }
        else if (queued + length > kMaxSendQueue)
        {
            if (!m_queueCeilingLogged)
                Log(kSource, __LINE__, 0, "%s: Send buffer would pass %llu bytes! Dropping connection!", m_name.c_str(),
                    static_cast<unsigned long long>(kMaxSendQueue));
            m_queueCeilingLogged = true;
            result = Refuse("Buffer Too Large");
        }
        else
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            m_sendQueue.insert(m_sendQueue.end(), bytes, bytes + length);
        }
    }
    else
    {
        result = StartSend(static_cast<const uint8_t*>(data), length);
        if (result.ok)
            m_lastActivityTime = Time::Now(false, true);
    }
    if (!result.ok)
        Close();
    return result;
}

Result Win32TCPSocket::StartSend(const uint8_t* data, size_t length)
{
    if (m_sending)
        return Refuse("Send already in progress");
    if (m_sendStaging.size() < length)
    {
        Log(kSource, __LINE__, 0,
            "TCPSocket::StartSend - WARNING Increasing size of send buffer from %u bytes to %u bytes!",
            unsigned(m_sendStaging.size()), unsigned(length));
        m_sendStaging.resize(length);
    }
    std::memcpy(m_sendStaging.data(), data, length);
    m_sendLength = length;
    m_sendOffset = 0;
    m_sending = true;
    const Result result = ContinueSend();
    if (!result.ok)
        m_sending = false;
    return result;
}

// Sends what it can of the send in flight; clears `sending` once all of it is gone.
Result Win32TCPSocket::ContinueSend()
{
    while (m_sendOffset < m_sendLength)
    {
        const ssize_t sent =
            ::send(m_handle, m_sendStaging.data() + m_sendOffset, m_sendLength - m_sendOffset, MSG_NOSIGNAL);
        if (sent < 0)
        {
            const int error = errno;
            if (WouldBlock(error))
                return Result::kOK;
            return LastError(error);
        }
        m_sendOffset += size_t(sent);
    }
    m_sending = false;
    return Result::kOK;
}

// One recv into the scratch buffer, its bytes moved into the ring.
Result Win32TCPSocket::ReceiveOnce()
{
    if (m_peerClosed)
        return Result::kOK;
    const ssize_t received = ::recv(m_handle, m_recvScratch.data(), m_recvScratch.size(), 0);
    if (received > 0)
    {
        Log(kSource, __LINE__, 4, "%s: Async recv successfully received %d bytes", m_name.c_str(), int(received));
        m_lastActivityTime = Time::Now(false, true);
        m_receiving = false;
        return WriteToBuffer(m_recvScratch.data(), uint32_t(received));
    }
    if (received == 0)
    {
        // The peer's close: nothing more will come, so stop asking.
        m_peerClosed = true;
        return Result::kOK;
    }
    const int error = errno;
    if (WouldBlock(error))
        return Result::kOK;
    m_receiving = false;
    const Result result = LastError(error);
    Log(kSource, __LINE__, 0, "%s: Async recv fail! Error=\"%s\"", m_name.c_str(), result.message);
    return result;
}

void Win32TCPSocket::Update()
{
    FinishConnect();
    if (!m_connected)
        return;
    Result result = Result::kOK;
    if (m_sending)
    {
        const size_t length = m_sendLength;
        result = ContinueSend();
        if (!result.ok)
        {
            m_sending = false;
            Log(kSource, __LINE__, 0, "%s: Async send fail! Error=\"%s\"", m_name.c_str(), result.message);
        }
        else if (!m_sending)
            Log(kSource, __LINE__, 4, "%s: Async send successfully sent %d bytes", m_name.c_str(), int(length));
        if (!m_sending && result.ok && !m_sendQueue.empty())
        {
            std::vector<uint8_t> queued;
            queued.swap(m_sendQueue);
            // Kept, unlike the original: a failed send closes the socket like any other.
            result = StartSend(queued.data(), queued.size());
        }
    }
    if (m_receiving)
    {
        if (!result.ok)
        {
            Close();
            return;
        }
        result = ReceiveOnce();
        if (!m_receiving)
        {
            if (!result.ok)
            {
                Close();
                return;
            }
            result = StartReceive();
        }
    }
    if (!result.ok)
        Close();
}
} // namespace OmbrelLive
