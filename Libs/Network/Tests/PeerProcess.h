#pragma once
// Runs the Python loopback peer (Fixtures/peer.py) and reads its output lines.
#include <cstdio>
#include <string>

namespace NetworkTests
{

class PeerProcess
{
public:
    explicit PeerProcess(const std::string& arguments)
    {
        const std::string command = std::string("python3 '") + NETWORK_FIXTURES_DIR + "/peer.py' " + arguments;
        m_pPipe = ::popen(command.c_str(), "r");
    }
    ~PeerProcess() { Finish(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The next output line without its newline; empty at the end.
    std::string ReadLine()
    {
        char buffer[65536];
        if (m_pPipe == nullptr || std::fgets(buffer, sizeof(buffer), m_pPipe) == nullptr)
            return {};
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }

    void Finish()
    {
        if (m_pPipe != nullptr)
            ::pclose(m_pPipe);
        m_pPipe = nullptr;
    }

private:
    FILE* m_pPipe = nullptr;
};

} // namespace NetworkTests
