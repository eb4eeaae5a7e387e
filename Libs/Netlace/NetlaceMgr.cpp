/*
 * Creates sessions and lobbies, files them under ids and takes them down again, and works out the
 * local player's name. The maps own the objects, and the Find methods hand out plain pointers that
 * last until the matching Destroy call or the manager's end. The id counters and the instance
 * pointer live outside the class, so ids keep rising even if one manager is replaced by another.
 * Lobby construction goes through a replaceable factory, whose lobby type decides the class.
 * Nothing here locks, so calls from several threads need outside ordering.
 */
#include "Netlace/NetlaceMgr.h"

#include "Netlace/FGameSyncManager.h"
#include "Netlace/FLANLobby.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FSystemMessages.h"
#include "Netlace/Steam/FNetLobbySteam.h"
#include "Netlace/Steam/FNetSteamServer.h"
#include "Store/Friends.h"
#include "Store/Steam.h"

#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
constinit NetlaceMgr* g_pInstance = nullptr;
constinit uint32_t g_uiNextSessionID = 0;
constinit uint32_t g_uiNextLobbyID = 0;
// Room the name had in a buffer of 273 characters, terminator included.
constexpr size_t kMaxSystemNameBytes = 272;

std::string SystemUserAtHost()
{
    // getpwuid_r stores the strings of entry in this buffer, so it has to live until the name has
    // been built.
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    // Zero-filled and passed one byte short, so the host name stays terminated even if gethostname
    // cuts it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    std::string name = std::string(found->pw_name) + "@" + host;
    if (name.size() > kMaxSystemNameBytes)
    {
        // name[cut] is the first byte dropped. If a two-byte character sits at 271 and 272, byte
        // 272 is a continuation byte, so the cut moves back to 271 and the whole character goes.
        size_t cut = kMaxSystemNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never inside a UTF-8 sequence
        name.resize(cut);
    }
    return name;
}
} // namespace

ENetLobbyBranch FNetLobbyFactory::BranchFor(int32_t lobbyType)
{
    switch (lobbyType)
    {
    case 1:
        return ENetLobbyBranch::LAN;
    case 3:
        return ENetLobbyBranch::GameServer;
    // Every type other than 1 and 3 ends here, unknown ones included; CreateLobby passes the
    // number on to the store lobby.
    default:
        return ENetLobbyBranch::Store;
    }
}

FNetLobbyIFace* FNetLobbyFactory::CreateLobby(int32_t lobbyID, FNetLobbyCallbacks* callbacks, int32_t lobbyType)
{
    switch (BranchFor(lobbyType))
    {
    case ENetLobbyBranch::LAN:
        return new FLANLobby(lobbyID, callbacks);
    case ENetLobbyBranch::GameServer:
        return new FNetSteamServer(lobbyID, callbacks);
    default:
        return new FNetLobbySteam(lobbyID, callbacks, lobbyType);
    }
}

NetlaceMgr::NetlaceMgr() : m_pLobbyFactory(std::make_unique<FNetLobbyFactory>())
{
    FSystemMessages::RegisterAll();
    FGameSyncManager::CreateInstance();
    // The first live manager stays the instance; a second one works but is not returned by
    // GetInstance.
    if (!g_pInstance)
        g_pInstance = this;
}

NetlaceMgr::~NetlaceMgr()
{
    // All lobbies shut down while every lobby and session still exists and GetInstance still
    // answers, so their teardown can look things up. Lobbies are then freed before sessions.
    for (auto& [id, lobby] : m_lobbies)
        if (lobby)
            lobby->Shutdown();
    m_lobbies.clear();
    m_sessions.clear();
    if (g_pInstance == this)
        g_pInstance = nullptr;
}

NetlaceMgr* NetlaceMgr::GetInstance()
{
    return g_pInstance;
}

int32_t NetlaceMgr::CreateSession(FNetSessionCallbacks* callbacks)
{
    const uint32_t id = g_uiNextSessionID++;
    // The entry is filed as null before Create runs, so a lookup made during construction finds no
    // session.
    m_sessions[id].reset(FNetSessionIFace::Create(static_cast<int32_t>(id), callbacks));
    // The game-sync manager serves the newest session.
    if (FGameSyncManager* sync = FGameSyncManager::Get())
        sync->SetSessionID(static_cast<int32_t>(id));
    return static_cast<int32_t>(id);
}

int32_t NetlaceMgr::CreateLobby(FNetLobbyCallbacks* callbacks, int32_t lobbyType)
{
    const uint32_t id = g_uiNextLobbyID++;
    m_lobbies[id].reset(m_pLobbyFactory->CreateLobby(static_cast<int32_t>(id), callbacks, lobbyType));
    return static_cast<int32_t>(id);
}

void NetlaceMgr::SetLobbyFactory(std::unique_ptr<FNetLobbyFactory> factory)
{
    // m_pLobbyFactory is never left null, which CreateLobby relies on when it uses it untested.
    m_pLobbyFactory = factory ? std::move(factory) : std::make_unique<FNetLobbyFactory>();
}

FNetSessionIFace* NetlaceMgr::FindSession(int32_t id) const
{
    const auto found = m_sessions.find(static_cast<uint32_t>(id));
    return found == m_sessions.end() ? nullptr : found->second.get();
}

// An unchecked downcast; an unknown id passes through as null.
FNetSession* NetlaceMgr::FindNetSession(int32_t id) const
{
    // Every filed session is made by FNetSessionIFace::Create.
    return static_cast<FNetSession*>(FindSession(id));
}

FNetLobbyIFace* NetlaceMgr::FindLobby(int32_t id) const
{
    const auto found = m_lobbies.find(static_cast<uint32_t>(id));
    return found == m_lobbies.end() ? nullptr : found->second.get();
}

void NetlaceMgr::DestroySession(int32_t id)
{
    const auto found = m_sessions.find(static_cast<uint32_t>(id));
    if (found == m_sessions.end())
        return;
    // Unfiled first, so that nothing the session's teardown calls finds it half gone.
    std::unique_ptr<FNetSessionIFace> session = std::move(found->second);
    // The map is consistent again before the session itself dies at the end of the scope.
    m_sessions.erase(found);
}

void NetlaceMgr::DestroyLobby(int32_t id)
{
    const auto found = m_lobbies.find(static_cast<uint32_t>(id));
    if (found == m_lobbies.end())
        return;
    std::unique_ptr<FNetLobbyIFace> lobby = std::move(found->second);
    // Erased before Shutdown, so a callback raised during it no longer finds this lobby by id.
    m_lobbies.erase(found);
    if (lobby)
        lobby->Shutdown();
}

// Sources are tried in order: Steam persona and id joined by '@', then the callbacks of the oldest
// session, then the operating system. With lan set, Steam is skipped.
void NetlaceMgr::GetPlayerName(std::string& name, bool none, bool lan) const
{
    name.clear();
    if (none)
        return;
    ISteamFriends* friends = lan ? nullptr : SteamFriends();
    ISteamUser* user = friends ? SteamUser() : nullptr;
    if (friends && user)
    {
        // A 64-bit number has at most 20 digits, so 24 characters hold it with its terminator.
        char id[24];
        std::snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(user->GetSteamID().ConvertToUint64()));
        name = friends->GetPersonaName();
        name += '@';
        name += id;
        return;
    }
    if (!m_sessions.empty())
    {
        // The map has no order, so the oldest session is found as the one with the smallest id.
        // The map is not empty here, so at() finds it.
        uint32_t first = UINT32_MAX;
        for (const auto& [id, session] : m_sessions)
            first = std::min(first, id);
        const FNetSessionIFace* session = m_sessions.at(first).get();
        if (session && session->GetCallbacks())
        {
            session->GetCallbacks()->GetLocalPlayerName(name);
            if (!name.empty())
                return;
        }
    }
    name = SystemUserAtHost();
}
