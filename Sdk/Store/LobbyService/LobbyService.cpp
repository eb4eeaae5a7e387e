#include "Store/LobbyService/LobbyService.h"

#include "Store/ServiceLines.h"
#include "Store/Steam.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Store::LobbyService
{
namespace
{
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

struct Client
{
    int fd = -1;
    ServiceLineBuffer lines;
    uint64_t user = 0; // 0 until "hello"
};

struct Lobby
{
    uint64_t owner = 0;
    std::vector<uint64_t> members; // join order
    std::map<std::string, std::string> data;
    int32_t limit = 0;
    int32_t type = 2;
};

struct Ticket
{
    uint64_t user = 0;
    bool cancelled = false;
};

// A request the service cannot read: the peer is dropped.
struct BadRequest
{
    const char* what;
};

uint64_t ServerIdOf(uint64_t user)
{
    const CSteamID id(user);
    return CSteamID(id.GetAccountID(), id.GetUnAccountInstance(), id.GetEUniverse(), k_EAccountTypeGameServer)
        .ConvertToUint64();
}

bool IsMember(const Lobby& lobby, uint64_t user)
{
    return std::find(lobby.members.begin(), lobby.members.end(), user) != lobby.members.end();
}

const rapidjson::Value& Field(const rapidjson::Value& request, const char* name)
{
    const auto found = request.FindMember(name);
    if (found == request.MemberEnd())
        throw BadRequest{"a field is missing"};
    return found->value;
}

uint64_t U64(const rapidjson::Value& request, const char* name)
{
    const rapidjson::Value& value = Field(request, name);
    if (!value.IsUint64())
        throw BadRequest{"a field has the wrong type"};
    return value.GetUint64();
}

int32_t Int(const rapidjson::Value& request, const char* name)
{
    const rapidjson::Value& value = Field(request, name);
    if (!value.IsInt())
        throw BadRequest{"a field has the wrong type"};
    return value.GetInt();
}

std::string Text(const rapidjson::Value& request, const char* name)
{
    const rapidjson::Value& value = Field(request, name);
    if (!value.IsString())
        throw BadRequest{"a field has the wrong type"};
    return std::string(value.GetString(), value.GetStringLength());
}

// Copies the injected server record, keeping only fields of the right types.
void WriteServer(Writer& out, const rapidjson::Value& server)
{
    out.StartObject();
    for (auto it = server.MemberBegin(); it != server.MemberEnd(); ++it)
    {
        if (!it->name.IsString())
            continue;
        if (it->value.IsUint64())
        {
            out.Key(it->name.GetString());
            out.Uint64(it->value.GetUint64());
        }
        else if (it->value.IsInt())
        {
            out.Key(it->name.GetString());
            out.Int(it->value.GetInt());
        }
        else if (it->value.IsString())
        {
            out.Key(it->name.GetString());
            out.String(it->value.GetString(), it->value.GetStringLength());
        }
        else if (it->value.IsBool())
        {
            out.Key(it->name.GetString());
            out.Bool(it->value.GetBool());
        }
    }
    out.EndObject();
}
} // namespace

struct Service::Impl
{
    int listenFd = -1;
    uint16_t port = 0;
    std::vector<Client> clients;
    std::map<uint64_t, Lobby> lobbies;
    std::map<uint64_t, std::string> names;
    std::map<uint64_t, std::string> addresses;
    struct Server
    {
        std::string json; // the record as given
        std::vector<int32_t> lists;
        uint32_t ip = 0;
        int32_t queryPort = 0;
    };
    std::vector<Server> servers;
    std::map<std::string, Ticket> tickets;
    uint32_t nextLobby = 1;
    std::mt19937_64 rng{std::random_device{}()};
    std::thread thread;
    std::atomic<bool> stop{false};

    void Accept();
    bool Serve(Client& client); // false: drop the client
    void Handle(Client& client, const rapidjson::Value& request, Writer& out);
    void Drop(size_t index);
    void Notify(uint64_t lobbyId, uint64_t member, uint64_t only = 0);
    void RemoveMember(uint64_t lobbyId, uint64_t user);
    Client* FindClient(uint64_t user);
};

Client* Service::Impl::FindClient(uint64_t user)
{
    for (Client& client : clients)
        if (client.user == user)
            return &client;
    return nullptr;
}

void Service::Impl::Notify(uint64_t lobbyId, uint64_t member, uint64_t only)
{
    const auto found = lobbies.find(lobbyId);
    char line[160];
    std::snprintf(line, sizeof line, "{\"ev\":\"data\",\"lobby\":%llu,\"member\":%llu}",
                  static_cast<unsigned long long>(lobbyId), static_cast<unsigned long long>(member));
    std::vector<uint64_t> targets;
    if (only)
        targets.push_back(only);
    else if (found != lobbies.end())
        targets = found->second.members;
    for (uint64_t user : targets)
        if (Client* client = FindClient(user))
            WriteLine(client->fd, line, 1000); // a member that cannot take it is dropped on its next read
}

void Service::Impl::RemoveMember(uint64_t lobbyId, uint64_t user)
{
    const auto found = lobbies.find(lobbyId);
    if (found == lobbies.end())
        return;
    Lobby& lobby = found->second;
    lobby.members.erase(std::remove(lobby.members.begin(), lobby.members.end(), user), lobby.members.end());
    if (lobby.members.empty())
    {
        lobbies.erase(found);
        return;
    }
    if (lobby.owner == user)
        lobby.owner = lobby.members.front();
    Notify(lobbyId, user);
}

void Service::Impl::Drop(size_t index)
{
    Client client = std::move(clients[index]);
    clients.erase(clients.begin() + long(index));
    ::close(client.fd);
    if (client.user == 0 || FindClient(client.user))
        return;
    std::vector<uint64_t> joined;
    for (const auto& [id, lobby] : lobbies)
        if (IsMember(lobby, client.user))
            joined.push_back(id);
    for (uint64_t id : joined)
        RemoveMember(id, client.user);
    addresses.erase(client.user);
    addresses.erase(ServerIdOf(client.user));
}

void Service::Impl::Accept()
{
    for (;;)
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Client client;
        client.fd = fd;
        clients.push_back(std::move(client));
    }
}

bool Service::Impl::Serve(Client& client)
{
    if (!ReadAvailable(client.fd, client.lines))
        return false;
    std::string line;
    for (;;)
    {
        const ServiceLineBuffer::Next next = client.lines.Take(line);
        if (next == ServiceLineBuffer::Next::None)
            return true;
        if (next == ServiceLineBuffer::Next::TooLong)
        {
            std::fprintf(stderr, "store_lobby_service: dropping a peer: line above 64 KiB\n");
            return false;
        }
        rapidjson::Document request;
        request.Parse(line.c_str(), line.size());
        if (request.HasParseError() || !request.IsObject())
        {
            std::fprintf(stderr, "store_lobby_service: dropping a peer: not a JSON object\n");
            return false;
        }
        rapidjson::StringBuffer buffer;
        Writer out(buffer);
        try
        {
            out.StartObject();
            out.Key("re");
            out.Uint64(U64(request, "id"));
            Handle(client, request, out);
            out.EndObject();
        }
        catch (const BadRequest& bad)
        {
            std::fprintf(stderr, "store_lobby_service: dropping a peer: %s\n", bad.what);
            return false;
        }
        if (!WriteLine(client.fd, std::string(buffer.GetString(), buffer.GetSize()), 1000))
            return false;
    }
}

void Service::Impl::Handle(Client& client, const rapidjson::Value& request, Writer& out)
{
    const std::string op = Text(request, "op");
    if (op == "hello")
    {
        const uint64_t user = U64(request, "user");
        const std::string name = Text(request, "name");
        if (CSteamID(user).GetEAccountType() == k_EAccountTypeInvalid || name.size() > kMaxKeyBytes)
            throw BadRequest{"a bad user"};
        client.user = user;
        names[user] = name;
        out.Key("ok");
        out.Bool(true);
        return;
    }
    if (op == "add_server")
    {
        const rapidjson::Value& server = Field(request, "server");
        const rapidjson::Value& lists = Field(request, "lists");
        if (!server.IsObject() || !lists.IsArray())
            throw BadRequest{"a field has the wrong type"};
        Server entry;
        rapidjson::StringBuffer copy;
        Writer copyOut(copy);
        WriteServer(copyOut, server);
        entry.json.assign(copy.GetString(), copy.GetSize());
        for (const rapidjson::Value& list : lists.GetArray())
        {
            if (!list.IsInt())
                throw BadRequest{"a field has the wrong type"};
            entry.lists.push_back(list.GetInt());
        }
        const auto ip = server.FindMember("ip");
        const auto query = server.FindMember("query_port");
        entry.ip = ip != server.MemberEnd() && ip->value.IsUint() ? ip->value.GetUint() : 0;
        entry.queryPort = query != server.MemberEnd() && query->value.IsInt() ? query->value.GetInt() : 0;
        servers.push_back(std::move(entry));
        out.Key("ok");
        out.Bool(true);
        return;
    }
    if (op == "ticket_check")
    {
        // Asked by game servers, which need no user of their own.
        const std::string ticket = Text(request, "ticket");
        const uint64_t user = U64(request, "user");
        const auto found = tickets.find(ticket);
        const bool valid = ticket.size() <= 2 * kMaxTicketBytes && found != tickets.end() && !found->second.cancelled &&
                           found->second.user == user;
        out.Key("result");
        out.Int(valid ? 0 : 1);
        return;
    }
    if (client.user == 0)
        throw BadRequest{"no hello"};
    const uint64_t me = client.user;
    if (op == "list")
    {
        out.Key("lobbies");
        out.StartArray();
        for (const auto& [id, lobby] : lobbies)
            if (lobby.type == 2)
                out.Uint64(id);
        out.EndArray();
    }
    else if (op == "create")
    {
        const int32_t type = Int(request, "type");
        const int32_t limit = Int(request, "limit");
        const uint64_t id = CSteamID(nextLobby++, k_EChatInstanceFlagLobby, 1, k_EAccountTypeChat).ConvertToUint64();
        Lobby& lobby = lobbies[id];
        lobby.owner = me;
        lobby.members.push_back(me);
        lobby.type = type;
        lobby.limit = std::max(limit, 0);
        out.Key("result");
        out.Int(k_EResultOK);
        out.Key("lobby");
        out.Uint64(id);
    }
    else if (op == "join")
    {
        const uint64_t id = U64(request, "lobby");
        const auto found = lobbies.find(id);
        int32_t response = 1;
        if (found == lobbies.end())
            response = 2; // does not exist
        else if (!IsMember(found->second, me))
        {
            Lobby& lobby = found->second;
            if (lobby.limit > 0 && int32_t(lobby.members.size()) >= lobby.limit)
                response = 4; // full
            else
            {
                lobby.members.push_back(me);
                Notify(id, me);
            }
        }
        out.Key("response");
        out.Int(response);
    }
    else if (op == "leave")
    {
        RemoveMember(U64(request, "lobby"), me);
        out.Key("ok");
        out.Bool(true);
    }
    else if (op == "get")
    {
        const auto found = lobbies.find(U64(request, "lobby"));
        const std::string key = Text(request, "key");
        std::string value;
        if (found != lobbies.end())
        {
            const auto entry = found->second.data.find(key);
            if (entry != found->second.data.end())
                value = entry->second;
        }
        out.Key("value");
        out.String(value.c_str(), rapidjson::SizeType(value.size()));
    }
    else if (op == "set")
    {
        const uint64_t id = U64(request, "lobby");
        const std::string key = Text(request, "key");
        const std::string value = Text(request, "value");
        const auto found = lobbies.find(id);
        const bool ok = found != lobbies.end() && IsMember(found->second, me) && !key.empty() &&
                        key.size() <= kMaxKeyBytes && value.size() <= kMaxValueBytes;
        if (ok)
        {
            found->second.data[key] = value;
            Notify(id, me);
        }
        out.Key("ok");
        out.Bool(ok);
    }
    else if (op == "members" || op == "limit_get" || op == "owner_get")
    {
        const auto found = lobbies.find(U64(request, "lobby"));
        out.Key("value");
        if (found == lobbies.end())
            out.Uint64(0);
        else if (op == "members")
            out.Uint64(found->second.members.size());
        else if (op == "limit_get")
            out.Uint64(uint64_t(found->second.limit));
        else
            out.Uint64(found->second.owner);
    }
    else if (op == "limit_set" || op == "type_set" || op == "owner_set")
    {
        const uint64_t id = U64(request, "lobby");
        const auto found = lobbies.find(id);
        bool ok = found != lobbies.end() && found->second.owner == me;
        if (ok && op == "limit_set")
            found->second.limit = std::max(Int(request, "value"), 0);
        else if (ok && op == "type_set")
            found->second.type = Int(request, "value");
        else if (ok)
        {
            const uint64_t owner = U64(request, "value");
            ok = IsMember(found->second, owner);
            if (ok)
            {
                found->second.owner = owner;
                Notify(id, owner);
            }
        }
        out.Key("ok");
        out.Bool(ok);
    }
    else if (op == "request_data")
    {
        const uint64_t id = U64(request, "lobby");
        const bool ok = lobbies.count(id) != 0;
        if (ok)
            Notify(id, 0, me);
        out.Key("ok");
        out.Bool(ok);
    }
    else if (op == "persona")
    {
        const auto found = names.find(U64(request, "user"));
        out.Key("known");
        out.Bool(found != names.end());
        out.Key("name");
        out.String(found != names.end() ? found->second.c_str() : "");
    }
    else if (op == "address_set")
    {
        const std::string address = Text(request, "address");
        if (address.size() > kMaxKeyBytes)
            throw BadRequest{"an address too long"};
        // A dedicated server of this account registers under its game-server id.
        const auto server = request.FindMember("server");
        const bool asServer = server != request.MemberEnd() && server->value.IsBool() && server->value.GetBool();
        addresses[asServer ? ServerIdOf(me) : me] = address;
        out.Key("ok");
        out.Bool(true);
    }
    else if (op == "address_get")
    {
        const auto found = addresses.find(U64(request, "user"));
        out.Key("address");
        out.String(found != addresses.end() ? found->second.c_str() : "");
    }
    else if (op == "servers" || op == "ping")
    {
        const bool ping = op == "ping";
        const int32_t list = ping ? 0 : Int(request, "list");
        const uint32_t ip = ping ? uint32_t(U64(request, "ip")) : 0;
        const int32_t queryPort = ping ? Int(request, "port") : 0;
        out.Key("servers");
        out.StartArray();
        for (const Server& server : servers)
        {
            const bool match = ping ? server.ip == ip && server.queryPort == queryPort
                                    : std::find(server.lists.begin(), server.lists.end(), list) != server.lists.end();
            if (match)
                out.RawValue(server.json.c_str(), server.json.size(), rapidjson::kObjectType);
        }
        out.EndArray();
    }
    else if (op == "ticket_new")
    {
        char text[2 * 32 + 1];
        for (int i = 0; i < 32; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", unsigned(rng() & 0xFF));
        tickets[text] = Ticket{me, false};
        out.Key("ticket");
        out.String(text);
    }
    else if (op == "ticket_cancel")
    {
        const auto found = tickets.find(Text(request, "ticket"));
        if (found != tickets.end() && found->second.user == me)
            found->second.cancelled = true;
        out.Key("ok");
        out.Bool(true);
    }
    else
        throw BadRequest{"an unknown request"};
}

Service::Service() : m_pImpl(std::make_unique<Impl>())
{
}

Service::~Service()
{
    Stop();
}

bool Service::Start(uint16_t port)
{
    Impl& impl = *m_pImpl;
    if (impl.listenFd >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // this machine only
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        ::close(fd);
        return false;
    }
    impl.listenFd = fd;
    impl.port = ntohs(address.sin_port);
    return true;
}

uint16_t Service::GetPort() const
{
    return m_pImpl->port;
}

void Service::Step(int timeoutMs)
{
    Impl& impl = *m_pImpl;
    if (impl.listenFd < 0)
        return;
    std::vector<pollfd> entries;
    entries.push_back({impl.listenFd, POLLIN, 0});
    for (const Client& client : impl.clients)
        entries.push_back({client.fd, POLLIN, 0});
    if (::poll(entries.data(), entries.size(), timeoutMs) <= 0)
        return;
    // Clients are served in the order polled; one dropped earlier shifts the rest.
    std::vector<int> ready;
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].revents != 0)
            ready.push_back(entries[i].fd);
    for (int fd : ready)
    {
        for (size_t i = 0; i < impl.clients.size(); ++i)
        {
            if (impl.clients[i].fd != fd)
                continue;
            if (!impl.Serve(impl.clients[i]))
                impl.Drop(i);
            break;
        }
    }
    if (entries[0].revents & POLLIN)
        impl.Accept();
}

bool Service::StartThread()
{
    Impl& impl = *m_pImpl;
    if (impl.listenFd < 0 || impl.thread.joinable())
        return false;
    impl.stop = false;
    impl.thread = std::thread([this] {
        while (!m_pImpl->stop)
            Step(10);
    });
    return true;
}

void Service::Stop()
{
    Impl& impl = *m_pImpl;
    impl.stop = true;
    if (impl.thread.joinable())
        impl.thread.join();
    for (Client& client : impl.clients)
        ::close(client.fd);
    impl.clients.clear();
    if (impl.listenFd >= 0)
        ::close(impl.listenFd);
    impl.listenFd = -1;
}
} // namespace Store::LobbyService
