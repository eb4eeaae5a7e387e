// The socket list of the manager: creation, lookup, moves, the update pass and the counters.
#include "OmbrelLive/Core/Win32SocketMgr.h"

#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/ScopedLock.h"
#include "OmbrelLive/Core/Win32TCPSocket.h"

#include <algorithm>
#include <sys/socket.h>

namespace OmbrelLive
{
namespace
{
constexpr const char* kSource = "LIBs/ombCore/Win32SocketMgr";

Result Refuse(const char* text)
{
    return Result(text, false, -1);
}

bool IsPowerOfTwoOrZero(uint32_t size)
{
    return (size & (size - 1)) == 0;
}

void SetManagerOf(TCPSocket& socket, SocketMgr* manager)
{
    if (auto* ours = dynamic_cast<Win32TCPSocket*>(&socket))
        ours->AttachManager(manager);
}
} // namespace

std::shared_ptr<Win32SocketMgr> Win32SocketMgr::Create(const char* name, uint32_t socketBufferSize,
                                                       uint32_t messageBufferSize)
{
    return std::make_shared<Win32SocketMgr>(name, socketBufferSize, messageBufferSize);
}

Win32SocketMgr::Win32SocketMgr(const char* name, uint32_t socketBufferSize, uint32_t messageBufferSize)
    : m_name(name ? name : ""), m_socketBufferSize(socketBufferSize), m_messageBufferSize(messageBufferSize)
{
}

Win32SocketMgr::~Win32SocketMgr()
{
    ScopedLock lock(&m_lock);
    int inUse = 0;
    for (std::shared_ptr<TCPSocket>& socket : m_sockets)
    {
        if (socket.use_count() > 1)
        {
            Log(kSource, __LINE__, 0, "%s: Warning - Socket \"%s\" has %d instances active!", m_name.c_str(),
                socket->GetName(), int(socket.use_count()));
            ++inUse;
            // Its outside holder keeps a working, unmanaged socket.
            SetManagerOf(*socket, nullptr);
        }
    }
    m_sockets.clear();
    if (inUse > 0)
        Log(kSource, __LINE__, 0,
            "%s: Warning - There were %d sockets in use! They have been removed, you will probably have other issues!",
            m_name.c_str(), inUse);
}

std::shared_ptr<TCPSocket> Win32SocketMgr::CreateSocket(int handle, uint32_t socketBufferSize,
                                                        uint32_t messageBufferSize)
{
    ScopedLock lock(&m_lock);
    if (handle != kInvalidHandle)
    {
        const std::shared_ptr<TCPSocket>& existing = FindSocket(handle);
        if (existing)
            return existing;
    }
    std::shared_ptr<TCPSocket> socket =
        std::make_shared<Win32TCPSocket>(this, handle, socketBufferSize, messageBufferSize);
    m_sockets.push_back(socket);
    return socket;
}

Result Win32SocketMgr::RemoveSocket(const std::shared_ptr<TCPSocket>& socket)
{
    if (!socket)
        return Refuse("NULL Socket");
    ScopedLock lock(&m_lock);
    const int handle = socket->GetHandle();
    const auto found = std::find_if(m_sockets.begin(), m_sockets.end(), [&](const std::shared_ptr<TCPSocket>& listed) {
        return listed == socket || (handle != kInvalidHandle && listed->GetHandle() == handle);
    });
    if (found == m_sockets.end())
        return Refuse("Socket Not Found");
    SetManagerOf(**found, nullptr);
    m_sockets.erase(found);
    return Result::kOK;
}

Result Win32SocketMgr::AddSocket(const std::shared_ptr<TCPSocket>& socket)
{
    if (!socket)
        return Refuse("NULL Socket");
    ScopedLock lock(&m_lock);
    const int handle = socket->GetHandle();
    for (const std::shared_ptr<TCPSocket>& listed : m_sockets)
        if (listed == socket || (handle != kInvalidHandle && listed->GetHandle() == handle))
            return Result::kOK;
    SetManagerOf(*socket, this);
    m_sockets.push_back(socket);
    return Result::kOK;
}

Result Win32SocketMgr::CreateListenSocket(uint16_t port, std::shared_ptr<TCPSocket>& socket)
{
    Result result = Refuse("No More Sockets");
    socket = CreateSocket(kInvalidHandle, 0, 0);
    if (!socket)
        return result;
    SocketOption reuse(SOL_SOCKET, SO_REUSEADDR, 1);
    result = socket->SetOption(reuse);
    if (result.ok)
        result = socket->Bind("", port);
    if (result.ok)
        result = socket->Listen();
    return result;
}

Result Win32SocketMgr::SetMessageBufferSize(uint32_t size)
{
    if (!IsPowerOfTwoOrZero(size))
        return Refuse("Socket Message Buffer size is not a power of 2");
    m_messageBufferSize = size;
    return Result::kOK;
}

Result Win32SocketMgr::SetSocketBufferSize(uint32_t size)
{
    if (!IsPowerOfTwoOrZero(size))
        return Refuse("Socket Buffer size is not a power of 2");
    m_socketBufferSize = size;
    return Result::kOK;
}

Result Win32SocketMgr::GetHostInfo(std::vector<HostAdapterInfo>& list)
{
    Result result = m_wsaStarted ? ListHostAdapters(list) : Refuse("WSA Not Initialized");
    if (!result.ok)
        Log(kSource, __LINE__, 0, "SocketMgr::GetHostInfo - Error: %s", result.message);
    return result;
}

const std::shared_ptr<TCPSocket>& Win32SocketMgr::FindSocket(int handle)
{
    // Made once, thread-safely; never handed out filled.
    static const std::shared_ptr<TCPSocket> kNone;
    ScopedLock lock(&m_lock);
    for (const std::shared_ptr<TCPSocket>& listed : m_sockets)
        if (listed->GetHandle() == handle)
            return listed;
    return kNone;
}

bool Win32SocketMgr::IsAnySending()
{
    ScopedLock lock(&m_lock);
    SocketStatus status;
    for (const std::shared_ptr<TCPSocket>& listed : m_sockets)
    {
        listed->GetStatus(status);
        if (status.sending)
            return true;
    }
    return false;
}

void Win32SocketMgr::Update()
{
    ScopedLock lock(&m_lock);
    for (size_t n = 0; n < m_sockets.size();)
    {
        const std::shared_ptr<TCPSocket> socket = m_sockets[n];
        socket->Update();
        SocketStatus status;
        socket->GetStatus(status);
        // Two holders here: the list and the local copy.
        if (socket.use_count() == 2 && !status.sending)
        {
            SetManagerOf(*socket, nullptr);
            m_sockets.erase(m_sockets.begin() + std::ptrdiff_t(n));
        }
        else
            ++n;
    }
}

void Win32SocketMgr::GetStats(SocketMgrStats& stats)
{
    ScopedLock lock(&m_lock);
    stats = SocketMgrStats{};
    stats.socketCount = uint32_t(m_sockets.size());
    SocketStatus status;
    for (const std::shared_ptr<TCPSocket>& listed : m_sockets)
    {
        listed->GetStatus(status);
        stats.connectedCount += status.connected;
        stats.sendingCount += status.sending;
        stats.receivingCount += status.receiving;
        stats.pendingSendBytes += status.pendingSendBytes;
    }
}

size_t Win32SocketMgr::GetSocketCount()
{
    ScopedLock lock(&m_lock);
    return m_sockets.size();
}
} // namespace OmbrelLive
