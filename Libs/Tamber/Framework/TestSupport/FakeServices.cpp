#include "FakeServices.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <rapidjson/document.h>

extern char** environ;

namespace TamberTest {

namespace fs = std::filesystem;

namespace {

const char* const kCurve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2";

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// A CA, and a server certificate it signs for the loopback names.
bool makeAuthority(const std::string& openssl, const fs::path& folder, const std::string& name,
                   const std::string& altNames)
{
    const std::string ca = (folder / (name + "-ca")).string();
    const std::string server = (folder / (name + "-server")).string();
    return run(openssl + " req -x509" + kCurve + " -subj /CN=" + name + "RigCA -keyout " + quoted(ca + ".key") +
               " -out " + quoted(ca + ".pem")) &&
           run(openssl + " req -x509" + kCurve + " -subj /CN=localhost -addext " +
               quoted("subjectAltName=" + altNames) + " -CA " + quoted(ca + ".pem") + " -CAkey " + quoted(ca + ".key") +
               " -keyout " + quoted(server + ".key") + " -out " + quoted(server + ".pem"));
}

// Reads the server's lines until "READY", 5 s at most in 20 ms polls.
bool readPorts(int descriptor, std::string& lines)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waitFor{descriptor, POLLIN, 0};
        if (::poll(&waitFor, 1, 20) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        lines.append(buffer, static_cast<size_t>(got));
        if (lines.find("READY\n") != std::string::npos)
            return true;
    }
    return false;
}

int32_t portOf(const std::string& lines, const std::string& label)
{
    std::istringstream in(lines);
    std::string name;
    int32_t port = 0;
    while (in >> name) {
        if (name == "READY")
            break;
        in >> port;
        if (name == label)
            return port;
    }
    return 0;
}

std::unique_ptr<FakeServices>& instance()
{
    static std::unique_ptr<FakeServices> services;
    return services;
}

} // namespace

FakeServices* FakeServices::get()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<FakeServices> made(new FakeServices());
        if (made->start())
            instance() = std::move(made);
    }
    return instance().get();
}

FakeServices* FakeServices::running()
{
    return instance().get();
}

FakeServices::~FakeServices()
{
    stop();
}

bool FakeServices::start()
{
#ifndef TAMBER_OPENSSL
    return false;
#else
    const fs::path folder = fs::temp_directory_path() / ("tamber-rig-" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!fs::create_directories(folder, ignored))
        return false;
    m_folder = folder.string();
    const std::string openssl = TAMBER_OPENSSL;
    const std::string names = std::string("DNS:localhost,DNS:") + kDiscoveryId + ".localhost,IP:127.0.0.1";
    if (!makeAuthority(openssl, folder, "trusted", names) || !makeAuthority(openssl, folder, "untrusted", names))
        return false;
    m_caPem = (folder / "trusted-ca.pem").string();
    m_scriptPath = (folder / "script.json").string();
    m_logPath = (folder / "requests.jsonl").string();
    reset();

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const std::string script = std::string(TAMBER_FIXTURES_DIR) + "/fake_services.py";
    const std::string trustedCert = (folder / "trusted-server.pem").string();
    const std::string trustedKey = (folder / "trusted-server.key").string();
    const std::string untrustedCert = (folder / "untrusted-server.pem").string();
    const std::string untrustedKey = (folder / "untrusted-server.key").string();
    std::vector<std::string> arguments = {"python3",         script,       "--cert",           trustedCert,
                                          "--key",           trustedKey,   "--untrusted-cert", untrustedCert,
                                          "--untrusted-key", untrustedKey, "--script",         m_scriptPath,
                                          "--log",           m_logPath};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return false;
    }
    m_pid = pid;
    std::string lines;
    const bool ready = readPorts(output[0], lines);
    ::close(output[0]);
    m_port = portOf(lines, "PORT");
    m_untrustedPort = portOf(lines, "PORT-UNTRUSTED");
    m_oldTlsPort = portOf(lines, "PORT-OLDTLS");
    m_plainPort = portOf(lines, "PORT-PLAIN");
    return ready && m_port != 0;
#endif
}

void FakeServices::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        bool ended = false;
        for (int32_t waited = 0; waited < 2000 && !ended; waited += 20) {
            ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

std::string FakeServices::url(const std::string& path, const std::string& host) const
{
    return "https://" + host + ":" + std::to_string(m_port) + path;
}

std::string FakeServices::untrustedUrl(const std::string& path) const
{
    return "https://localhost:" + std::to_string(m_untrustedPort) + path;
}

std::string FakeServices::oldTlsUrl(const std::string& path) const
{
    return m_oldTlsPort == 0 ? std::string() : "https://localhost:" + std::to_string(m_oldTlsPort) + path;
}

std::string FakeServices::plainUrl(const std::string& path, const std::string& host) const
{
    return "http://" + host + ":" + std::to_string(m_plainPort) + path;
}

void FakeServices::script(const std::string& members)
{
    // A new generation restarts the server's per-path reply counts.
    ++m_generation;
    std::ofstream out(m_scriptPath, std::ios::trunc);
    out << "{\"_generation\": " << m_generation << (members.empty() ? "" : ", ") << members << "}\n";
}

void FakeServices::reset()
{
    script("");
    std::ofstream(m_logPath, std::ios::trunc).flush();
}

int32_t FakeServices::requestCount(const std::string& path) const
{
    int32_t count = 0;
    for (const RigRequest& request : requests())
        count += request.path == path ? 1 : 0;
    return count;
}

std::vector<RigRequest> FakeServices::requests() const
{
    std::vector<RigRequest> found;
    std::ifstream in(m_logPath);
    std::string line;
    while (std::getline(in, line)) {
        rapidjson::Document record;
        record.Parse(line.c_str());
        if (!record.IsObject() || !record.HasMember("event") || std::string(record["event"].GetString()) != "request")
            continue;
        RigRequest request;
        request.connection = record["connection"].GetInt();
        request.listener = record["listener"].GetString();
        request.method = record["method"].GetString();
        request.path = record["path"].GetString();
        request.body = record["body"].GetString();
        for (const auto& header : record["headers"].GetObject())
            request.headers.push_back(std::string(header.name.GetString()) + ": " + header.value.GetString());
        found.push_back(std::move(request));
    }
    return found;
}

int32_t FakeServices::accepts(const std::string& listener) const
{
    int32_t count = 0;
    std::ifstream in(m_logPath);
    std::string line;
    while (std::getline(in, line)) {
        rapidjson::Document record;
        record.Parse(line.c_str());
        if (record.IsObject() && record.HasMember("event") && std::string(record["event"].GetString()) == "accept" &&
            std::string(record["listener"].GetString()) == listener)
            ++count;
    }
    return count;
}

} // namespace TamberTest
