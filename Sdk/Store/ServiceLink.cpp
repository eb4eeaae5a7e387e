#include "Store/ServiceLink.h"

#include "Store/Matchmaking.h"
#include "Store/ServiceLines.h"
#include "Store/Steam.h"

#include "Platform/Log.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Store::Detail
{
namespace
{
constexpr int kAnswerTimeoutMs = 2000;
constexpr char16_t kLog[] = u"net_connection_debug.log";

struct LinkState
{
    std::recursive_mutex lock;
    int fd = -1;
    ServiceLineBuffer lines;
    uint64_t nextId = 1;
    std::map<uint64_t, std::string> personas;
    std::string userName;
    uint64_t userId = 0;
    bool userRead = false;
};

LinkState& Link()
{
    static LinkState state;
    return state;
}

void ReadUser(LinkState& state)
{
    if (state.userRead)
        return;
    state.userRead = true;
    state.userId = CSteamID(1707, 1, 1, k_EAccountTypeIndividual).ConvertToUint64();
    state.userName.clear();
    const char* text = std::getenv("AUREVANT_STORE_USER");
    if (!text)
        return;
    const char* colon = std::strrchr(text, ':');
    if (!colon || colon == text || size_t(colon - text) > 64)
        return;
    char* end = nullptr;
    const unsigned long long account = std::strtoull(colon + 1, &end, 10);
    if (colon[1] == '\0' || *end != '\0' || account == 0 || account > 0xFFFFFFFFull)
        return;
    state.userName.assign(text, colon);
    state.userId = CSteamID(uint32_t(account), 1, 1, k_EAccountTypeIndividual).ConvertToUint64();
}

void DropLocked(LinkState& state, const char* reason)
{
    if (state.fd < 0)
        return;
    Platform::LogLinePrintf(kLog, " STORE: Lost the lobby service: %s\r\n", reason);
    ::close(state.fd);
    state.fd = -1;
    state.lines.Clear();
}

// One pushed event; false when it is malformed.
bool HandleEvent(const rapidjson::Document& event)
{
    const auto kind = event.FindMember("ev");
    if (!kind->value.IsString())
        return false;
    if (std::strcmp(kind->value.GetString(), "data") != 0)
        return true; // events of later versions are skipped
    const auto lobby = event.FindMember("lobby");
    const auto member = event.FindMember("member");
    if (lobby == event.MemberEnd() || member == event.MemberEnd() || !lobby->value.IsUint64() ||
        !member->value.IsUint64())
        return false;
    LobbyDataUpdate_t update{};
    update.m_ulSteamIDLobby = lobby->value.GetUint64();
    update.m_ulSteamIDMember = member->value.GetUint64();
    update.m_bSuccess = 1;
    Store::Test::QueueCallback(LobbyDataUpdate_t::k_iCallback, &update, sizeof update);
    return true;
}

// Takes the lines already read. With waitFor, stops at that answer and parses it into
// reply. False when the connection was dropped.
bool TakeLines(LinkState& state, uint64_t waitFor, rapidjson::Document* reply, bool& answered)
{
    std::string line;
    for (;;)
    {
        const ServiceLineBuffer::Next next = state.lines.Take(line);
        if (next == ServiceLineBuffer::Next::None)
            return true;
        if (next == ServiceLineBuffer::Next::TooLong)
        {
            DropLocked(state, "a line above 64 KiB");
            return false;
        }
        rapidjson::Document document;
        document.Parse(line.c_str(), line.size());
        if (document.HasParseError() || !document.IsObject())
        {
            DropLocked(state, "a line that is not a JSON object");
            return false;
        }
        if (document.HasMember("ev"))
        {
            if (!HandleEvent(document))
            {
                DropLocked(state, "an event of the wrong shape");
                return false;
            }
            continue;
        }
        const auto re = document.FindMember("re");
        if (re == document.MemberEnd() || !re->value.IsUint64())
        {
            DropLocked(state, "a line that is neither answer nor event");
            return false;
        }
        if (waitFor != 0 && re->value.GetUint64() == waitFor && reply)
        {
            reply->Swap(document);
            answered = true;
            return true;
        }
        // A late answer to a request that already gave up is dropped.
    }
}
} // namespace

ServiceRequest::ServiceRequest(const char* op)
{
    m_writer.StartObject();
    m_writer.Key("op");
    m_writer.String(op);
}

ServiceRequest& ServiceRequest::U64(const char* key, uint64_t value)
{
    m_writer.Key(key);
    m_writer.Uint64(value);
    return *this;
}

ServiceRequest& ServiceRequest::Int(const char* key, int32_t value)
{
    m_writer.Key(key);
    m_writer.Int(value);
    return *this;
}

ServiceRequest& ServiceRequest::Bool(const char* key, bool value)
{
    m_writer.Key(key);
    m_writer.Bool(value);
    return *this;
}

ServiceRequest& ServiceRequest::Text(const char* key, const char* value, size_t size)
{
    m_writer.Key(key);
    m_writer.String(value ? value : "", rapidjson::SizeType(value ? size : 0));
    return *this;
}

std::string ServiceRequest::Finish(uint64_t id)
{
    m_writer.Key("id");
    m_writer.Uint64(id);
    m_writer.EndObject();
    return std::string(m_buffer.GetString(), m_buffer.GetSize());
}

bool OpenServiceLink()
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.fd >= 0)
        return true;
    ReadUser(state);
    const char* text = std::getenv(kServiceEnvironment);
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const unsigned long port = std::strtoul(text, &end, 10);
    if (*end != '\0' || port == 0 || port > 65535)
    {
        Platform::LogLinePrintf(kLog, " STORE: %s is not a port: the lobby service is off\r\n", kServiceEnvironment);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        Platform::LogLinePrintf(kLog, " STORE: The lobby service on port %lu is unreachable\r\n", port);
        return false;
    }
    state.fd = fd;
    state.lines.Clear();
    rapidjson::Document reply;
    ServiceRequest hello("hello");
    hello.U64("user", state.userId).Text("name", state.userName);
    bool ok = false;
    if (!CallService(hello, reply) || !ReplyBool(reply, "ok", ok) || !ok)
    {
        DropLocked(state, "no greeting");
        return false;
    }
    return true;
}

void CloseServiceLink()
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.fd >= 0)
        ::close(state.fd);
    state.fd = -1;
    state.lines.Clear();
}

bool IsServiceUp()
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.fd >= 0;
}

bool CallService(ServiceRequest& request, rapidjson::Document& reply)
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.fd < 0)
        return false;
    const uint64_t id = state.nextId++;
    if (!WriteLine(state.fd, request.Finish(id), kAnswerTimeoutMs))
    {
        DropLocked(state, "a request could not be sent");
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    for (;;)
    {
        bool answered = false;
        if (!TakeLines(state, id, &reply, answered))
            return false;
        if (answered)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            DropLocked(state, "no answer within two seconds");
            return false;
        }
        pollfd entry{state.fd, POLLIN, 0};
        if (::poll(&entry, 1, int(left.count())) < 0 || !ReadAvailable(state.fd, state.lines))
        {
            DropLocked(state, "the connection closed");
            return false;
        }
    }
}

void DropService(const char* reason)
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    DropLocked(state, reason);
}

void PollService()
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.fd < 0)
        return;
    if (!ReadAvailable(state.fd, state.lines))
    {
        // What arrived before the close still counts.
        bool answered = false;
        if (TakeLines(state, 0, nullptr, answered))
            DropLocked(state, "the connection closed");
        return;
    }
    bool answered = false;
    TakeLines(state, 0, nullptr, answered);
}

bool ReplyU64(const rapidjson::Value& reply, const char* key, uint64_t& value)
{
    const auto found = reply.FindMember(key);
    if (found == reply.MemberEnd() || !found->value.IsUint64())
    {
        DropService("an answer of the wrong shape");
        return false;
    }
    value = found->value.GetUint64();
    return true;
}

bool ReplyInt(const rapidjson::Value& reply, const char* key, int32_t& value)
{
    const auto found = reply.FindMember(key);
    if (found == reply.MemberEnd() || !found->value.IsInt())
    {
        DropService("an answer of the wrong shape");
        return false;
    }
    value = found->value.GetInt();
    return true;
}

bool ReplyBool(const rapidjson::Value& reply, const char* key, bool& value)
{
    const auto found = reply.FindMember(key);
    if (found == reply.MemberEnd() || !found->value.IsBool())
    {
        DropService("an answer of the wrong shape");
        return false;
    }
    value = found->value.GetBool();
    return true;
}

bool ReplyText(const rapidjson::Value& reply, const char* key, std::string& value)
{
    const auto found = reply.FindMember(key);
    if (found == reply.MemberEnd() || !found->value.IsString())
    {
        DropService("an answer of the wrong shape");
        return false;
    }
    value.assign(found->value.GetString(), found->value.GetStringLength());
    return true;
}

uint64_t LocalUserId()
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    ReadUser(state);
    return state.userId;
}

const char* LocalUserName()
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    ReadUser(state);
    return state.userName.empty() ? nullptr : state.userName.c_str();
}

const char* ServicePersonaName(uint64_t id)
{
    LinkState& state = Link();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    ReadUser(state);
    if (id == state.userId && !state.userName.empty())
        return state.userName.c_str();
    rapidjson::Document reply;
    ServiceRequest request("persona");
    request.U64("user", id);
    bool known = false;
    std::string name;
    if (CallService(request, reply) && ReplyBool(reply, "known", known) && ReplyText(reply, "name", name) && known)
        state.personas[id] = name;
    const auto found = state.personas.find(id);
    return found != state.personas.end() ? found->second.c_str() : nullptr;
}

void ResetMatchmaking()
{
    {
        LinkState& state = Link();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (state.fd >= 0)
            ::close(state.fd);
        state.fd = -1;
        state.lines.Clear();
        state.personas.clear();
        state.userRead = false; // the environment is read again
    }
    // Outside the link's lock: the matchmaking calls take their own lock first and then the
    // link's, and the reverse order here could deadlock against them.
    ResetMatchmakingRequests();
}
} // namespace Store::Detail
