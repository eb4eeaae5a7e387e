#pragma once
// The loopback HTTPS fake of the publisher's services (Fixtures/Rig/fake_services.py): one
// server and one test CA per test process, made on first use and stopped when the process
// ends. Each case starts with no canned replies and an empty request log.
#include <cstdint>
#include <string>
#include <vector>

namespace TamberTest {

struct RigRequest {
    int32_t connection = 0;
    std::string listener;
    std::string method;
    std::string path;
    std::string body;
    // The header lines as "Name: value".
    std::vector<std::string> headers;
};

class FakeServices {
public:
    // A 32-hex-digit discovery id the server certificate names as "<id>.localhost".
    static constexpr const char* kDiscoveryId = "0123456789abcdef0123456789abcde1";

    // Started on first use; null when openssl or python3 is missing (the caller skips).
    static FakeServices* get();
    // The started one, or null; never starts it.
    static FakeServices* running();

    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    // "https://<host>:<port><path>" on the trusted listener.
    std::string url(const std::string& path, const std::string& host = "localhost") const;
    std::string untrustedUrl(const std::string& path) const;
    // Empty when the local OpenSSL cannot serve below TLS 1.2.
    std::string oldTlsUrl(const std::string& path) const;
    std::string plainUrl(const std::string& path, const std::string& host = "127.0.0.1") const;
    // The PEM of the CA that signed the trusted listener.
    const std::string& caPem() const { return m_caPem; }
    const std::string& folder() const { return m_folder; }
    // The JSON-lines request log, for readers other than this class.
    const std::string& logPath() const { return m_logPath; }
    int32_t port() const { return m_port; }
    int32_t plainPort() const { return m_plainPort; }

    // Canned replies by path, as the members of a JSON object:
    // "\"/a\": [{\"status\": 400, \"json\": {}}]". Replaces the previous script.
    void script(const std::string& members);
    // The requests and accepted connections logged since the case began.
    std::vector<RigRequest> requests() const;
    int32_t accepts(const std::string& listener = "main") const;
    // Requests to one path since the case began.
    int32_t requestCount(const std::string& path) const;
    // Start of a case: no replies, empty log.
    void reset();

private:
    FakeServices() = default;
    bool start();
    void stop();

    std::string m_folder;
    std::string m_caPem;
    std::string m_scriptPath;
    std::string m_logPath;
    int32_t m_pid = -1;
    int32_t m_port = 0;
    int32_t m_untrustedPort = 0;
    int32_t m_oldTlsPort = 0;
    int32_t m_plainPort = 0;
    int64_t m_generation = 0;
};

} // namespace TamberTest
