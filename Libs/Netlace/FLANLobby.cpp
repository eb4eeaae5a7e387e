/*
 * Finds and announces games on a local network over UDP, as querier, as host or as both.
 * RefreshGameList sends one query to the configured broadcast address, and Update collects the
 * answers into m_games until the refresh time is over. On the hosting side, HostGame opens the
 * listeners and Update answers the queries they receive with the current name, player count and
 * metadata. Sockets are read only in Update, so it has to be called regularly. Game handles are
 * indices into m_games and lose their meaning when the next refresh clears the list.
 */
#include "Netlace/FLANLobby.h"

#include "Netlace/FNetSession.h"
#include "Netlace/NetAddress.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetLogRepeated.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Platform/Time.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace
{
// A longer datagram is cut to this size on receipt.
constexpr size_t kMaxDatagram = 2048;

// Writes the low byte first whatever the machine's byte order: 0x1234 in two bytes becomes 0x34,
// 0x12. Bits above the requested bytes are dropped.
void PutWord(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The inverse of PutWord. It does no bounds check, so the caller must have made sure that many
// bytes are there.
uint32_t GetWord(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// Reads the metadata block of an answer; false when it runs past the end or is malformed.
bool ReadMetaData(const uint8_t* at, size_t size, FLANGame& game)
{
    if (size == 0)
        return true; // an answer without metadata
    // A count byte is followed by entries of kind, key length, key and value. One integer with a
    // three-letter key takes 1 + 2 + 3 + 4 = 10 bytes.
    size_t count = at[0], offset = 1;
    for (; count > 0; --count)
    {
        if (offset + 2 > size)
            return false;
        const uint8_t kind = at[offset];
        const size_t keyLength = at[offset + 1];
        offset += 2;
        if (keyLength == 0 || keyLength > FLANLobby::kMaxKey || offset + keyLength > size)
            return false;
        std::string key(reinterpret_cast<const char*>(at + offset), keyLength);
        offset += keyLength;
        // An unknown kind fails the whole block, because the length of its value is unknown and
        // the next entry cannot be found.
        if (kind == 'i')
        {
            if (offset + 4 > size)
                return false;
            game.m_ints[key] = static_cast<int32_t>(GetWord(at + offset, 4));
            offset += 4;
        }
        else if (kind == 's')
        {
            if (offset + 2 > size)
                return false;
            const size_t length = GetWord(at + offset, 2);
            offset += 2;
            if (offset + length > size)
                return false;
            game.m_texts[key].assign(reinterpret_cast<const char*>(at + offset), length);
            offset += length;
        }
        else
            return false;
    }
    // Leftover bytes also count as malformed. On failure the game may be partly filled, so the
    // caller has to discard it.
    return offset == size;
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
    // The ID goes into queries and answers, and both sides ignore a datagram whose ID differs from
    // their own.
    return m_pCallbacks ? static_cast<uint32_t>(m_pCallbacks->GetSteamAppID()) : 0;
}

bool FLANLobby::Start()
{
    // Calling this again is harmless: RefreshGameList does so each time, and an open socket is
    // kept.
    if (m_iQuerySocket >= 0)
        return true;
    NetAddress::Parsed bind;
    if (!NetAddress::Parse(Netlace::GetTransportSettings().m_strBindAddress, bind))
        return false;
    m_iQuerySocket = FLANQuerySockets::OpenUdp(bind.m_uiHost, 0, false);
    if (m_iQuerySocket < 0)
        NetLog::Connection(" LAN lobby: no discovery socket\r\n");
    return m_iQuerySocket >= 0;
}

void FLANLobby::SetGameName(const char* name)
{
    m_strGameName = name ? name : "";
    // ReadAnswers drops an answer whose name exceeds this limit, so a longer name would hide the
    // game altogether.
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
    // Queries are heard on the address the game is bound to, as the game port is.
    NetAddress::Parsed bind;
    const std::string& address = Netlace::GetTransportSettings().m_strBindAddress;
    // Listeners that are already open are kept, so hosting again only updates the session and the
    // game port. A bind address that names its own port does not open them.
    if (!m_listeners.IsOpen() && NetAddress::Parse(address, bind) && !bind.m_bHasPort)
        m_listeners.Open(bind.m_uiHost, DiscoveryPort());
    if (!m_listeners.IsOpen())
        NetLog::Connection(" LAN lobby: cannot hear queries on %s port %u\r\n", address.c_str(), DiscoveryPort());
    // The game port must be known too, since queriers ignore an answer with port 0.
    return m_listeners.IsOpen() && m_usGamePort != 0;
}

int32_t FLANLobby::RefreshGameList(const FSessionSetup& /*setup*/, int32_t /*flags*/)
{
    if (!Start())
        return kNetResultFailed;
    m_games.clear();
    // GameListUpdate is called with 1 when the list is emptied, 3 for each game found and 2 when
    // the refresh ends.
    if (m_pCallbacks)
        m_pCallbacks->GameListUpdate(m_iLobbyID, 1, 0, nullptr);
    NetAddress::Parsed target;
    if (!NetAddress::Parse(Netlace::GetTransportSettings().m_strBroadcastAddress, target))
        return kNetResultFailed;
    std::vector<uint8_t> query = {'N', 'L', 'Q', '1'};
    PutWord(query, GetAppID(), 4);
    // The zero padding matters: the host scales the size of its answer with the size of the query,
    // so a shorter query leaves less room for metadata.
    query.resize(kQueryBytes, 0);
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
    ssize_t got;
    // Reads until Receive returns a negative value. An empty datagram gives 0, which AnswerQuery
    // turns away without ending the loop.
    while ((got = m_listeners.Receive(datagram, sizeof datagram, from)) >= 0)
    {
        const std::vector<uint8_t> answer =
            AnswerQuery(datagram, static_cast<size_t>(got), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), now);
        if (!answer.empty())
            m_listeners.Send(answer.data(), answer.size(), from);
    }
}

std::vector<uint8_t> FLANLobby::AnswerQuery(const uint8_t* query, size_t size, uint32_t host, uint16_t /*port*/,
                                            double now)
{
    // The size is tested first, as the tag and the ID take the first 8 bytes. Queries refused here
    // do not count towards the address's limit.
    if (size < 8 || std::memcmp(query, "NLQ1", 4) != 0 || GetWord(query + 4, 4) != GetAppID())
        return {}; // another game's query, or not a query at all
    // Ports cost a querier nothing: the limit is per address.
    if (!m_answerLimit.Admit(host, now))
        return {};
    // Comparing with the quotient before multiplying keeps the product below kMaxAnswer and free
    // of overflow.
    return BuildAnswer(size < kMaxAnswer / kAnswerBytesPerQueryByte ? size * kAnswerBytesPerQueryByte : kMaxAnswer);
}

std::vector<uint8_t> FLANLobby::BuildAnswer(size_t budget) const
{
    FNetSession* session = GetSession();
    // Layout: tag at 0, ID at 4, game port at 8, name length at 10, name from 11, then the player
    // count and the maximum. With a five-letter name the metadata starts at byte 18.
    std::vector<uint8_t> answer = {'N', 'L', 'A', '1'};
    PutWord(answer, GetAppID(), 4);
    PutWord(answer, m_usGamePort, 2);
    answer.push_back(static_cast<uint8_t>(m_strGameName.size()));
    answer.insert(answer.end(), m_strGameName.begin(), m_strGameName.end());
    const size_t players = session ? session->GetPlayerManager()->GetPlayerCount() : 0;
    answer.push_back(static_cast<uint8_t>(players > 255 ? 255 : players));
    answer.push_back(static_cast<uint8_t>(m_uiMaxMembers));
    // The fixed part is sent whole or not at all; only metadata may be left out to meet the
    // budget.
    if (answer.size() > budget)
        return {};
    // Without metadata the count byte is omitted as well, which ReadMetaData accepts as an empty
    // block.
    if ((m_ints.empty() && m_texts.empty()) || answer.size() == budget)
        return answer;
    const size_t countAt = answer.size();
    answer.push_back(0);
    // The count is a single byte, so no more than 255 entries are written even if the budget
    // allows more.
    auto fits = [&](size_t more) { return answer.size() + more <= budget && answer[countAt] < 255; };
    for (const auto& [key, value] : m_ints)
    {
        // An entry that does not fit is skipped rather than ending the loop, so a shorter one
        // after it may still go in. Integers are written first and so have first claim on the
        // space.
        if (!fits(2 + key.size() + 4))
            continue;
        answer.push_back('i');
        answer.push_back(static_cast<uint8_t>(key.size()));
        answer.insert(answer.end(), key.begin(), key.end());
        PutWord(answer, static_cast<uint32_t>(value), 4);
        ++answer[countAt];
    }
    for (const auto& [key, value] : m_texts)
    {
        // A three-letter key with a ten-byte text needs 2 + 3 + 2 + 10 = 17 bytes.
        if (!fits(2 + key.size() + 2 + value.size()))
            continue;
        answer.push_back('s');
        answer.push_back(static_cast<uint8_t>(key.size()));
        answer.insert(answer.end(), key.begin(), key.end());
        PutWord(answer, static_cast<uint32_t>(value.size()), 2);
        answer.insert(answer.end(), value.begin(), value.end());
        ++answer[countAt];
    }
    return answer;
}

void FLANLobby::ReadAnswers()
{
    uint8_t datagram[kMaxDatagram];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t got;
    // Only a negative result ends the loop, so the socket must be non-blocking or Update would
    // hang here.
    while ((got = recvfrom(m_iQuerySocket, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from),
                           &length)) >= 0)
    {
        // recvfrom overwrites length with the size of the address it stored, so it is restored
        // before the next call.
        length = sizeof from;
        const size_t size = static_cast<size_t>(got);
        if (size < 11 || std::memcmp(datagram, "NLA1", 4) != 0 || GetWord(datagram + 4, 4) != GetAppID())
            continue;
        const uint16_t port = static_cast<uint16_t>(GetWord(datagram + 8, 2));
        const size_t nameLength = datagram[10];
        // Answers arriving after the refresh has ended are still read, which drains the socket,
        // but are dropped. The size test also keeps the subtraction passed to ReadMetaData from
        // wrapping.
        if (!m_bRefreshing || nameLength > kMaxGameName || size < 11 + nameLength + 2 || port == 0)
            continue;
        FLANGame game;
        if (!ReadMetaData(datagram + 13 + nameLength, size - 13 - nameLength, game))
        {
            NetLog::Repeating(NetLog::Repeated::MalformedAnswer, " LAN lobby: a malformed answer was ignored\r\n");
            continue;
        }
        // The host comes from the datagram's sender, but the port comes from its contents: the
        // answer is sent from the discovery socket, not from the game's.
        game.m_strAddress = NetAddress::Format(ntohl(from.sin_addr.s_addr), port);
        game.m_strName.assign(reinterpret_cast<const char*>(datagram + 11), nameLength);
        game.m_uiPlayers = datagram[11 + nameLength];
        game.m_uiMaxPlayers = datagram[12 + nameLength];
        bool known = false;
        // The first answer from an address is kept; repeats are ignored, even if their contents
        // differ.
        for (const FLANGame& listed : m_games)
            known = known || listed.m_strAddress == game.m_strAddress;
        if (known)
            continue;
        m_games.push_back(game);
        if (m_pCallbacks)
        {
            FNetGameListEntry entry;
            // Packs the host above the 16 port bits: host value 1 with port 2 gives 65538.
            entry.m_uiServerID = static_cast<uint64_t>(ntohl(from.sin_addr.s_addr)) << 16 | port;
            entry.m_iLobbyType = 1;
            // The game is already in the list, so the callback can use this index as a handle at
            // once.
            m_pCallbacks->GameListUpdate(m_iLobbyID, 3, static_cast<int32_t>(m_games.size() - 1), &entry);
        }
    }
}

void FLANLobby::Update()
{
    const double now = Platform::GetSeconds();
    // JoinGame only sets this flag, so the room event arrives from a later Update and not inside
    // the JoinGame call.
    if (m_bRoomEntered)
    {
        m_bRoomEntered = false;
        NotifyRoomEvent(m_iLobbyID, 2, 1);
    }
    if (m_listeners.IsOpen())
        ReadQueries(now);
    if (m_iQuerySocket >= 0)
        ReadAnswers();
    // Tested after ReadAnswers, so answers already waiting at the deadline still make it into the
    // final count.
    if (m_bRefreshing && now - m_fRefreshStarted >= kRefreshSeconds)
    {
        m_bRefreshing = false;
        if (m_pCallbacks)
            m_pCallbacks->GameListUpdate(m_iLobbyID, 2, static_cast<int32_t>(m_games.size()), nullptr);
    }
    NetLog::FlushRepeated(now);
}

void FLANLobby::SetMetaDataInt(const char* key, int32_t value)
{
    // Ignores keys that ReadMetaData would refuse, since a single bad key makes the receiver drop
    // the whole answer.
    if (key && *key && std::strlen(key) <= kMaxKey)
        m_ints[key] = value;
}

void FLANLobby::SetMetaDataString(const char* key, const char* value)
{
    // Integers and texts are stored apart, so the same key may hold one of each.
    if (key && *key && std::strlen(key) <= kMaxKey)
        m_texts[key] = value ? std::string(value).substr(0, kMaxAnswer) : std::string();
}

std::string FLANLobby::GetGameName(int32_t handle) const
{
    const FLANGame* game = GetGame(handle);
    return game ? game->m_strName : std::string();
}

int32_t FLANLobby::GetGamePlayerCount(int32_t handle) const
{
    const FLANGame* game = GetGame(handle);
    return game ? game->m_uiPlayers : 0;
}

int32_t FLANLobby::GetGameMaxPlayers(int32_t handle) const
{
    const FLANGame* game = GetGame(handle);
    return game ? game->m_uiMaxPlayers : 0;
}

int32_t FLANLobby::GetGameInt(int32_t handle, const char* key) const
{
    const FLANGame* game = GetGame(handle);
    if (!game || !key)
        return 0;
    const auto found = game->m_ints.find(key);
    // A missing key and a stored 0 look the same to the caller.
    return found != game->m_ints.end() ? found->second : 0;
}

std::string FLANLobby::GetGameText(int32_t handle, const char* key) const
{
    const FLANGame* game = GetGame(handle);
    if (!game || !key)
        return {};
    const auto found = game->m_texts.find(key);
    return found != game->m_texts.end() ? found->second : std::string();
}

std::string FLANLobby::GetGameAddress(int32_t handle) const
{
    const FLANGame* game = GetGame(handle);
    return game ? game->m_strAddress : std::string();
}

// The pointer leads into m_games, so it must not be kept across an Update or a refresh, which may
// grow or clear the list.
const FLANGame* FLANLobby::GetGame(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_games.size() ? &m_games[static_cast<size_t>(index)] : nullptr;
}

int32_t FLANLobby::JoinGame(int32_t index)
{
    const FLANGame* game = GetGame(index);
    FNetSession* session = GetSession();
    // Any result from Join other than 2 is reported as a failure, and then no room event follows.
    if (!game || !session || session->Join(game->m_strAddress) != 2)
        return kNetResultFailed;
    m_bRoomEntered = true;
    return kNetResultUnderWay;
}

void FLANLobby::Shutdown()
{
    if (m_iQuerySocket >= 0)
        close(m_iQuerySocket);
    m_listeners.Close();
    // Resetting the descriptor lets Shutdown run again, as the destructor does, without closing it
    // twice, and lets Start open a new one. The list of games found is kept.
    m_iQuerySocket = -1;
    m_bRefreshing = false;
}
