#include "Store/ServiceLines.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Store
{
ServiceLineBuffer::Next ServiceLineBuffer::Take(std::string& line)
{
    const size_t end = m_pending.find('\n');
    if (end == std::string::npos)
        return m_pending.size() > kMaxServiceLine ? Next::TooLong : Next::None;
    if (end > kMaxServiceLine)
        return Next::TooLong;
    line.assign(m_pending, 0, end);
    m_pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return Next::Line;
}

bool ReadAvailable(int fd, ServiceLineBuffer& buffer)
{
    char chunk[8192];
    for (;;)
    {
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count > 0)
        {
            buffer.Append(chunk, size_t(count));
            continue;
        }
        if (count == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool WriteLine(int fd, const std::string& line, int timeoutMs)
{
    std::string bytes = line;
    bytes.push_back('\n');
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count > 0)
        {
            sent += size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd entry{fd, POLLOUT, 0};
            if (::poll(&entry, 1, timeoutMs) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}
} // namespace Store
