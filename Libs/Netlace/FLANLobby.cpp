#include "Netlace/FLANLobby.h"

#include "Netlace/FNetSession.h"
#include "Netlace/NetAddress.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Platform/Time.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace
{
constexpr size_t kMaxDatagram = 512;

void PutWord(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetWord(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

int OpenUdp(uint32_t host, uint16_t port, bool shared)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (shared)
    {
        // Every game hosted on this machine hears the broadcast.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t DiscoveryPort()
{
    return Netlace::GetTransportSettings().m_usDiscoveryPort;
}
} // namespace

FLANLobby::FLANLobby(int32_t lobbyID, FNetLobbyCallbacks* callbacks) : FNetLobbyIFace(lobbyID, callbacks, 1)
{
}

FLANLobby::~FLANLobby()
{
    Shutdown();
}

uint32_t FLANLobby::GetAppID() const
{
    return m_pCallbacks ? static_cast<uint32_t>(m_pCallbacks->GetSteamAppID()) : 0;
}

bool FLANLobby::Start()
{
    if (m_iQuerySocket >= 0)
        return true;
    NetAddress::Parsed bind;
    if (!NetAddress::Parse(Netlace::GetTransportSettings().m_strBindAddress, bind))
        return false;
    m_iQuerySocket = OpenUdp(bind.m_uiHost, 0, false);
    if (m_iQuerySocket < 0)
        NetLog::Connection(" LAN lobby: no discovery socket\r\n");
    return m_iQuerySocket >= 0;
}

void FLANLobby::SetGameName(const char* name)
{
    m_strGameName = name ? name : "";
    if (m_strGameName.size() > kMaxGameName)
        m_strGameName.resize(kMaxGameName);
}

bool FLANLobby::HostGame(int32_t sessionID)
{
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    FNetSession* session = manager ? manager->FindNetSession(sessionID) : nullptr;
    if (!session)
        return false;
    m_iSessionID = sessionID;
    m_usGamePort = NetAddress::PortPart(session->GetPrivateAddress());
    if (m_iListenSocket < 0)
        m_iListenSocket = OpenUdp(INADDR_ANY, DiscoveryPort(), true);
    if (m_iListenSocket < 0)
        NetLog::Connection(" LAN lobby: cannot hear queries on port %u\r\n", DiscoveryPort());
    return m_iListenSocket >= 0 && m_usGamePort != 0;
}

int32_t FLANLobby::RefreshGameList(const FSessionSetup& /*setup*/, int32_t /*flags*/)
{
    if (!Start())
        return kNetResultFailed;
    m_games.clear();
    if (m_pCallbacks)
        m_pCallbacks->GameListUpdate(m_iLobbyID, 1, 0, nullptr);
    NetAddress::Parsed target;
    if (!NetAddress::Parse(Netlace::GetTransportSettings().m_strBroadcastAddress, target))
        return kNetResultFailed;
    std::vector<uint8_t> query = {'N', 'L', 'Q', '1'};
    PutWord(query, GetAppID(), 4);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(target.m_uiHost);
    address.sin_port = htons(DiscoveryPort());
    if (sendto(m_iQuerySocket, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
        static_cast<ssize_t>(query.size()))
    {
        NetLog::Connection(" LAN lobby: the query could not be sent\r\n");
        return kNetResultFailed;
    }
    m_bRefreshing = true;
    m_fRefreshStarted = Platform::GetSeconds();
    return kNetResultUnderWay;
}

void FLANLobby::ReadQueries(double now)
{
    uint8_t datagram[kMaxDatagram];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t got;
    while ((got = recvfrom(m_iListenSocket, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &length)) >= 0)
    {
        length = sizeof from;
        if (got != 8 || std::memcmp(datagram, "NLQ1", 4) != 0 || GetWord(datagram + 4, 4) != GetAppID())
            continue; // another game's query, or not a query at all
        const uint64_t querier = static_cast<uint64_t>(ntohl(from.sin_addr.s_addr)) << 16 | ntohs(from.sin_port);
        const auto last = m_lastAnswer.find(querier);
        if (last != m_lastAnswer.end() && now - last->second < 1.0)
            continue;
        m_lastAnswer[querier] = now;
        FNetSession* session = GetSession();
        std::vector<uint8_t> answer = {'N', 'L', 'A', '1'};
        PutWord(answer, GetAppID(), 4);
        PutWord(answer, m_usGamePort, 2);
        answer.push_back(static_cast<uint8_t>(m_strGameName.size()));
        answer.insert(answer.end(), m_strGameName.begin(), m_strGameName.end());
        const size_t players = session ? session->GetPlayerManager()->GetPlayerCount() : 0;
        answer.push_back(static_cast<uint8_t>(players > 255 ? 255 : players));
        answer.push_back(static_cast<uint8_t>(m_uiMaxMembers));
        sendto(m_iListenSocket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
}

void FLANLobby::ReadAnswers()
{
    uint8_t datagram[kMaxDatagram];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t got;
    while ((got = recvfrom(m_iQuerySocket, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &length)) >= 0)
    {
        length = sizeof from;
        const size_t size = static_cast<size_t>(got);
        if (size < 11 || std::memcmp(datagram, "NLA1", 4) != 0 || GetWord(datagram + 4, 4) != GetAppID())
            continue;
        const uint16_t port = static_cast<uint16_t>(GetWord(datagram + 8, 2));
        const size_t nameLength = datagram[10];
        if (nameLength > kMaxGameName || size != 11 + nameLength + 2 || port == 0)
            continue;
        FLANGame game;
        game.m_strAddress = NetAddress::Format(ntohl(from.sin_addr.s_addr), port);
        game.m_strName.assign(reinterpret_cast<const char*>(datagram + 11), nameLength);
        game.m_uiPlayers = datagram[11 + nameLength];
        game.m_uiMaxPlayers = datagram[12 + nameLength];
        bool known = false;
        for (const FLANGame& listed : m_games)
            known = known || listed.m_strAddress == game.m_strAddress;
        if (known)
            continue;
        m_games.push_back(game);
        if (m_pCallbacks)
        {
            FNetGameListEntry entry;
            entry.m_uiServerID = static_cast<uint64_t>(ntohl(from.sin_addr.s_addr)) << 16 | port;
            entry.m_iLobbyType = 1;
            m_pCallbacks->GameListUpdate(m_iLobbyID, 3, static_cast<int32_t>(m_games.size() - 1), &entry);
        }
    }
}

void FLANLobby::Update()
{
    const double now = Platform::GetSeconds();
    if (m_iListenSocket >= 0)
        ReadQueries(now);
    if (m_iQuerySocket >= 0)
        ReadAnswers();
    if (m_bRefreshing && now - m_fRefreshStarted >= kRefreshSeconds)
    {
        m_bRefreshing = false;
        if (m_pCallbacks)
            m_pCallbacks->GameListUpdate(m_iLobbyID, 2, static_cast<int32_t>(m_games.size()), nullptr);
    }
}

const FLANGame* FLANLobby::GetGame(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_games.size() ? &m_games[static_cast<size_t>(index)] : nullptr;
}

int32_t FLANLobby::JoinGame(int32_t index)
{
    const FLANGame* game = GetGame(index);
    FNetSession* session = GetSession();
    if (!game || !session)
        return kNetResultFailed;
    return session->Join(game->m_strAddress) == 2 ? kNetResultUnderWay : kNetResultFailed;
}

void FLANLobby::Shutdown()
{
    if (m_iQuerySocket >= 0)
        close(m_iQuerySocket);
    if (m_iListenSocket >= 0)
        close(m_iListenSocket);
    m_iQuerySocket = m_iListenSocket = -1;
    m_bRefreshing = false;
}
