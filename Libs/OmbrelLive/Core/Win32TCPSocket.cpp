// Construction, connection set-up, addresses and options of the TCP socket.
#include "OmbrelLive/Core/Win32TCPSocket.h"

#include "OmbrelLive/Core/ErrorText.h"
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/SocketMgr.h"
#include "OmbrelLive/Core/Time.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OmbrelLive
{
namespace
{
constexpr const char* kSource = "LIBs/ombCore/Win32TCPSocket";

Result Refuse(const char* text)
{
    return Result(text, false, -1);
}

sockaddr_in MakeAddress(uint32_t ip, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    return address;
}
} // namespace

Win32TCPSocket::Win32TCPSocket(SocketMgr* manager, int handle, uint32_t socketBufferSize, uint32_t messageBufferSize)
    : m_manager(manager), m_handle(handle), m_createdTime(Time::Now(false, true)), m_lastActivityTime(m_createdTime)
{
    if (socketBufferSize == 0 && manager)
        socketBufferSize = manager->GetSocketBufferSize();
    if (messageBufferSize == 0 && manager)
        messageBufferSize = manager->GetMessageBufferSize();
    m_socketBufferSize = socketBufferSize;
    m_ring.resize(messageBufferSize);
    m_recvScratch.resize(socketBufferSize);
    m_sendStaging.resize(size_t(messageBufferSize) * 2);
    m_freeBytes = messageBufferSize;
    if (m_handle == SocketMgr::kInvalidHandle)
        m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    else
    {
        // The send and receive paths never block; blocking calls wait with poll instead.
        ::fcntl(m_handle, F_SETFL, ::fcntl(m_handle, F_GETFL) | O_NONBLOCK);
        m_connected = true;
    }
    CheckResult(m_handle);
    SetName(nullptr);
    const Result options = ApplyOptions();
    if (!options.ok)
        Log(kSource, __LINE__, 0, "%s: There was an issue setting socket options! Error=\"%s\"", m_name.c_str(),
            options.message);
    Log(kSource, __LINE__, 2, "%s: Created", m_name.c_str());
}

Win32TCPSocket::~Win32TCPSocket()
{
    Log(kSource, __LINE__, 2, "%s: Destroying...", m_name.c_str());
    Close();
}

Result Win32TCPSocket::ApplyOptions()
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    const linger lingerOn{1, 1};
    SocketOption options[] = {
        SocketOption(SOL_SOCKET, SO_SNDBUF, int32_t(m_socketBufferSize)),
        SocketOption(SOL_SOCKET, SO_RCVBUF, int32_t(m_socketBufferSize)),
        SocketOption(SOL_SOCKET, SO_LINGER, &lingerOn, int32_t(sizeof(lingerOn))),
        SocketOption(IPPROTO_TCP, TCP_NODELAY, 1),
    };
    for (SocketOption& option : options)
    {
        const Result result = SetOption(option);
        if (!result.ok)
            return result;
    }
    return Result::kOK;
}

Result Win32TCPSocket::CheckResult(int value)
{
    return value == -1 ? LastError(errno) : Result::kOK;
}

Result Win32TCPSocket::LastError(int error)
{
    Result result = Result::FromError(error, "");
    if (error == 0)
        result = Refuse("Unknown error");
    Log(kSource, __LINE__, 0, "%s: Error %s", m_name.c_str(), result.message);
    return result;
}

Result Win32TCPSocket::WaitFor(short events)
{
    pollfd entry{m_handle, events, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, -1);
    while (ready < 0 && errno == EINTR);
    return CheckResult(ready < 0 ? -1 : 0);
}

Result Win32TCPSocket::SetManager(SocketMgr* manager)
{
    if (manager == nullptr)
        return Refuse("NULL manager passed in");
    if (m_manager == nullptr)
        return Refuse("No manager");
    SocketMgr* oldManager = m_manager;
    const std::shared_ptr<TCPSocket> self = oldManager->FindSocket(m_handle);
    const Result removed = oldManager->RemoveSocket(self);
    if (!removed.ok)
    {
        Log(kSource, __LINE__, 0, "Could not remove socket \"%s\" from manager \"%s\", error=\"%s\"!", m_name.c_str(),
            oldManager->GetName(), removed.message);
        return removed;
    }
    const Result added = manager->AddSocket(self);
    if (added.ok)
    {
        Log(kSource, __LINE__, 1, "Moved socket \"%s\" from manager \"%s\" to \"%s\".", m_name.c_str(),
            oldManager->GetName(), manager->GetName());
        return added;
    }
    const Result back = oldManager->AddSocket(self);
    if (back.ok)
        Log(kSource, __LINE__, 0,
            "Could not add socket \"%s\" to manager \"%s\", it is still managed by \"%s\", error=\"%s\"!",
            m_name.c_str(), manager->GetName(), oldManager->GetName(), added.message);
    else
        Log(kSource, __LINE__, 0,
            "Could not re-add socket \"%s\", to old manager \"%s\"! It is now unmanaged! Error=\"%s\"!", m_name.c_str(),
            oldManager->GetName(), added.message);
    return added;
}

Result Win32TCPSocket::ConnectIPv4(uint32_t ip, uint16_t port)
{
    return Connect(FormatIp(ip).c_str(), port);
}

Result Win32TCPSocket::Connect(const char* hostName, uint16_t port)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    if (hostName == nullptr)
        return Refuse("Invalid host name");
    char portText[8];
    std::snprintf(portText, sizeof(portText), "%u", unsigned(port));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (::getaddrinfo(hostName, portText, &hints, &list) != 0 || list == nullptr)
        return Refuse("NULL pHostInfo");
    Log(kSource, __LINE__, 1, "%s: Attempting to connect to %s:%u", m_name.c_str(), hostName, unsigned(port));
    Result result = Result::kOK;
    bool inProgress = false;
    if (::connect(m_handle, list->ai_addr, list->ai_addrlen) != 0)
    {
        const int error = errno;
        if (error != EINPROGRESS)
            result = LastError(error);
        else if (!m_blockingCalls)
            inProgress = true;
        else
        {
            // The descriptor is non-blocking: wait here, then ask SO_ERROR how it ended.
            result = WaitFor(POLLOUT);
            int soError = 0;
            socklen_t size = sizeof(soError);
            if (result.ok && ::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &soError, &size) != 0)
                soError = errno;
            if (result.ok && soError != 0)
                result = LastError(soError);
        }
    }
    ::freeaddrinfo(list);
    if (!result.ok)
        return result;
    if (inProgress)
    {
        // Writable alone proves nothing; Update, IsConnected and GetStatus ask SO_ERROR later.
        m_connecting = true;
        m_connectHost = hostName;
        m_connectPort = port;
        return Result::kOK;
    }
    MarkConnected(hostName, port);
    return Result::kOK;
}

void Win32TCPSocket::MarkConnected(const char* hostName, uint16_t port)
{
    std::string peer;
    GetPeerAddressText(peer);
    Log(kSource, __LINE__, 1, "%s: Connected to %s (resolved from %s:%u)", m_name.c_str(), peer.c_str(), hostName,
        unsigned(port));
    m_connected = true;
    m_createdTime = m_lastActivityTime = Time::Now(false, true);
}

void Win32TCPSocket::FinishConnect()
{
    if (!m_connecting || m_handle < 0)
        return;
    pollfd entry{m_handle, POLLOUT, 0};
    if (::poll(&entry, 1, 0) <= 0 || (entry.revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
        return;
    m_connecting = false;
    int soError = 0;
    socklen_t size = sizeof(soError);
    if (::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &soError, &size) != 0)
        soError = errno;
    if (soError != 0)
    {
        const Result failed = LastError(soError);
        Log(kSource, __LINE__, 0, "%s: Could not connect to %s:%u: %s", m_name.c_str(), m_connectHost.c_str(),
            unsigned(m_connectPort), failed.message);
        return;
    }
    MarkConnected(m_connectHost.c_str(), m_connectPort);
}

Result Win32TCPSocket::Accept(std::shared_ptr<TCPSocket>& socket, uint32_t socketBufferSize, uint32_t messageBufferSize)
{
    if (m_manager == nullptr)
        return Refuse("No manager");
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    sockaddr_in caller{};
    socklen_t size = sizeof(caller);
    int accepted;
    for (;;)
    {
        accepted = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&caller), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted >= 0 || !m_blockingCalls || (errno != EAGAIN && errno != EINTR))
            break;
        const Result waited = WaitFor(POLLIN);
        if (!waited.ok)
            return waited;
        size = sizeof(caller);
    }
    const Result result = CheckResult(accepted);
    if (!result.ok)
        return result;
    Log(kSource, __LINE__, 1, "%s: Accepted a connection from %s, new socket is %u", m_name.c_str(),
        FormatIpPort(ntohl(caller.sin_addr.s_addr), ntohs(caller.sin_port)).c_str(), unsigned(accepted));
    m_lastActivityTime = Time::Now(false, true);
    socket = m_manager->CreateSocket(accepted, socketBufferSize, messageBufferSize);
    return Result::kOK;
}

void Win32TCPSocket::CreateSibling(std::shared_ptr<TCPSocket>& socket, uint32_t socketBufferSize,
                                   uint32_t messageBufferSize)
{
    socket =
        m_manager ? m_manager->CreateSocket(SocketMgr::kInvalidHandle, socketBufferSize, messageBufferSize) : nullptr;
}

Result Win32TCPSocket::Bind(const char* hostName, uint16_t port)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    if (hostName == nullptr)
        return Refuse("Host Name can't be NULL");
    // An empty name binds to loopback: listeners stay on this machine unless told otherwise.
    const char* name = hostName[0] ? hostName : "127.0.0.1";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || list == nullptr)
        return Refuse("Invalid host name");
    const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    const sockaddr_in address = MakeAddress(ip, port);
    const Result result = CheckResult(::bind(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    if (!result.ok)
        return result;
    std::string local;
    GetLocalAddressText(local);
    Log(kSource, __LINE__, 1, "%s: binded to %s", m_name.c_str(), local.c_str());
    m_lastActivityTime = Time::Now(false, true);
    return Result::kOK;
}

std::string Win32TCPSocket::FormatIp(uint32_t ip)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
    return text;
}

std::string Win32TCPSocket::FormatIpPort(uint32_t ip, uint16_t port)
{
    return FormatIp(ip) + ":" + std::to_string(unsigned(port));
}

Result Win32TCPSocket::GetLocalAddress(uint32_t* ip, uint16_t* port)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    if (ip == nullptr && port == nullptr)
        return Refuse("Invalid Paramaters");
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    const Result result = CheckResult(::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &size));
    if (result.ok && ip)
        *ip = ntohl(address.sin_addr.s_addr);
    if (result.ok && port)
        *port = ntohs(address.sin_port);
    return result;
}

Result Win32TCPSocket::GetPeerAddress(uint32_t* ip, uint16_t* port)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    if (ip == nullptr && port == nullptr)
        return Refuse("Invalid Paramaters");
    if (m_peerIp != 0 && m_peerPort != 0)
    {
        if (ip)
            *ip = m_peerIp;
        if (port)
            *port = m_peerPort;
        return Result::kOK;
    }
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    const Result result = CheckResult(::getpeername(m_handle, reinterpret_cast<sockaddr*>(&address), &size));
    if (result.ok && ip)
        *ip = ntohl(address.sin_addr.s_addr);
    if (result.ok && port)
        *port = ntohs(address.sin_port);
    return result;
}

Result Win32TCPSocket::GetProxyAddress(uint32_t* ip, uint16_t* port)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    if (m_proxyIp == 0 || m_proxyPort == 0)
        return Refuse("No Proxy Data");
    if (ip)
        *ip = m_proxyIp;
    if (port)
        *port = m_proxyPort;
    return Result::kOK;
}

Result Win32TCPSocket::GetLocalAddressText(std::string& text)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    uint32_t ip = 0;
    uint16_t port = 0;
    const Result result = GetLocalAddress(&ip, &port);
    if (result.ok)
        text = FormatIpPort(ip, port);
    return result;
}

Result Win32TCPSocket::GetPeerAddressText(std::string& text)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    uint32_t ip = 0;
    uint16_t port = 0;
    const Result result = GetPeerAddress(&ip, &port);
    if (result.ok)
        text = FormatIpPort(ip, port);
    return result;
}

Result Win32TCPSocket::GetProxyAddressText(std::string& text)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    if (m_proxyIp == 0 && m_proxyPort == 0)
        return Refuse("No Proxy Data");
    text = FormatIpPort(m_proxyIp, m_proxyPort);
    return Result::kOK;
}

Result Win32TCPSocket::Select(bool* readable, bool* writable, bool* failed, uint32_t timeoutMs)
{
    if (m_manager == nullptr)
        return Refuse("No manager");
    if (readable == nullptr && writable == nullptr && failed == nullptr)
        return Refuse("Invalid Paramaters");
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    pollfd entry{m_handle, 0, 0};
    if (readable)
        *readable = false, entry.events |= POLLIN;
    if (writable)
        *writable = false, entry.events |= POLLOUT;
    if (failed)
        *failed = false, entry.events |= POLLPRI;
    m_lastActivityTime = Time::Now(false, true);
    if (::poll(&entry, 1, int(timeoutMs > 0x7fffffff ? 0x7fffffff : timeoutMs)) < 0)
        return LastError(errno);
    if (readable)
        *readable = (entry.revents & (POLLIN | POLLHUP)) != 0;
    if (writable)
        *writable = (entry.revents & POLLOUT) != 0;
    if (failed)
        *failed = (entry.revents & (POLLPRI | POLLERR)) != 0;
    return Result::kOK;
}

Result Win32TCPSocket::Listen()
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    Log(kSource, __LINE__, 1, "%s: Listen Mode", m_name.c_str());
    m_lastActivityTime = Time::Now(false, true);
    return CheckResult(::listen(m_handle, SOMAXCONN));
}

Result Win32TCPSocket::Close()
{
    Log(kSource, __LINE__, 1, "%s: Close", m_name.c_str());
    Result result = Result::kOK;
    if (m_handle >= 0)
    {
        // Nothing to cancel: a send or receive in flight ends with the descriptor.
        m_sending = false;
        m_receiving = false;
        result = CheckResult(::close(m_handle));
        m_handle = SocketMgr::kInvalidHandle;
    }
    m_connected = false;
    m_connecting = false;
    return result;
}

Result Win32TCPSocket::GetOption(SocketOption& option)
{
    if ((option.GetAbilities() & SocketOption::kRead) == 0)
        return Refuse("Option does not have Read ability");
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    socklen_t size = socklen_t(*option.GetSize());
    const Result result =
        CheckResult(::getsockopt(m_handle, option.GetLevel(), option.GetOptionName(), option.GetValue(), &size));
    if (result.ok)
        *option.GetSize() = int32_t(size);
    return result;
}

Result Win32TCPSocket::SetOption(SocketOption& option)
{
    if ((option.GetAbilities() & SocketOption::kWrite) == 0)
        return Refuse("Option does not have Write ability");
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    return CheckResult(::setsockopt(m_handle, option.GetLevel(), option.GetOptionName(), option.GetValue(),
                                    socklen_t(*option.GetSize())));
}

Result Win32TCPSocket::SetNonBlocking(bool on)
{
    if (m_handle < 0)
        return Refuse("Invalid Socket");
    // The descriptor always stays non-blocking; this chooses whether Connect and Accept wait.
    m_blockingCalls = !on;
    return Result::kOK;
}

int64_t Win32TCPSocket::GetAgeMs()
{
    return (Time::Now(false, true) - m_createdTime) / 10000;
}

int64_t Win32TCPSocket::GetIdleMs()
{
    return (Time::Now(false, true) - m_lastActivityTime) / 10000;
}

void Win32TCPSocket::SetName(const char* format, ...)
{
    char text[512];
    if (format && format[0])
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
    }
    else if (m_handle < 0)
        std::snprintf(text, sizeof(text), "InvalidSocket");
    else
        std::snprintf(text, sizeof(text), "%d", m_handle);
    m_name = text;
    Log(kSource, __LINE__, 2, "%d: Socket name set to \"%s\"", m_handle, m_name.c_str());
}

bool Win32TCPSocket::IsConnected()
{
    FinishConnect();
    if (!m_connected || m_handle < 0)
        return false;
    // A Linux peer close raises POLLRDHUP, not POLLHUP.
    pollfd entry{m_handle, POLLRDHUP, 0};
    if (::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0)
        return false;
    return true;
}

void Win32TCPSocket::GetStatus(SocketStatus& status)
{
    FinishConnect();
    status = SocketStatus{};
    status.connecting = m_connecting;
    if (!m_connected)
        return;
    status.pendingSendBytes = uint32_t(m_sendQueue.size());
    status.connected = true;
    status.sending = m_sending;
    status.receiving = m_receiving;
}
} // namespace OmbrelLive
