#pragma once
// Lines of the lobby service's protocol: one JSON object per line over TCP. Shared by the
// store client and the service itself, which both refuse a line longer than
// kMaxServiceLine and drop the peer that sent it.
#include <cstddef>
#include <string>

namespace Store
{
inline constexpr size_t kMaxServiceLine = 64 * 1024;
// Port of the service on 127.0.0.1.
inline constexpr char kServiceEnvironment[] = "AUREVANT_STORE_SERVICE";

class ServiceLineBuffer
{
public:
    enum class Next
    {
        None,    // no whole line yet
        Line,    // one line taken (without its '\n', a trailing '\r' removed)
        TooLong, // the peer passed the limit: drop it
    };
    void Append(const char* data, size_t size) { m_pending.append(data, size); }
    Next Take(std::string& line);
    void Clear() { m_pending.clear(); }

private:
    std::string m_pending;
};

// Reads what the socket has without waiting; false when the peer closed or failed.
bool ReadAvailable(int fd, ServiceLineBuffer& buffer);
// Writes the whole line and its '\n', waiting at most timeoutMs for room; false on failure.
bool WriteLine(int fd, const std::string& line, int timeoutMs);
} // namespace Store
