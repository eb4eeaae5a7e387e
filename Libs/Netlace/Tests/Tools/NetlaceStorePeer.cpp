// netlace_store_peer: one machine of an internet game over the store, headless, for the
// multi-process tests. The store user and the lobby service come from AUREVANT_STORE_USER
// and AUREVANT_STORE_SERVICE. It ends by itself and prints a JSON summary on stdout.
//
//   --role host|join|server  --seconds N    --logs DIR (the network logs)
//   (server: a dedicated store game server; join with --server NAME joins it from the
//   internet server list)
//   --server NAME       join: the listed game server to join
//   --forge             join: also sends a made-up ticket once registered
//   --game NAME         host: the lobby's name; join: the listed lobby to join by handle
//   --map NAME          host: the lobby's "MapName"
//   --lobby-file F      host: writes the store lobby id there once created
//   --lobby ID          join: joins this store lobby id as an invitation would
//   --ready-file F      join: writes "ready" there once registered with the host
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/Steam/FNetLobbySteam.h"
#include "Netlace/Steam/FNetSteamServer.h"
#include "Platform/Log.h"

#include "Store/Matchmaking.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The defaults alone describe a host run. Empty texts and a lobby of 0 mean "not given": WriteFile
// skips an empty path, and main picks the join route by testing server and lobby.
struct Options
{
    std::string role = "host";
    // Length of the whole main loop, joining included, so a peer that joins late stays for a
    // shorter time.
    double seconds = 4.0;
    std::string logs = ".";
    std::string game = "Store game";
    std::string map = "Pangaea";
    std::string lobbyFile;
    std::string readyFile;
    std::string server;
    bool forge = false;
    // Text without a leading number also parses to 0, which sends a joiner to the game list
    // instead of an invitation.
    uint64_t lobby = 0;
};

// Gives the session its local answers and keeps the host changes as text for the JSON summary.
// Both pointers are filled in by main after creation, so the methods that use them test for null.
class Callbacks final : public FNetSessionCallbacks
{
public:
    int32_t ChoosePlayerSlot(const std::string&, bool) override
    {
        // Gives the lowest free id: with 0 and 1 taken the answer is 2, and with all 64 taken it
        // is -1. Without a session the first pass already returns 0.
        for (int32_t id = 0; id < 64; ++id)
            if (!m_pSession || !m_pSession->FindPlayer(id))
                return id;
        return -1;
    }
    int32_t GetSteamAppID() override { return 4242; }
    void GetLocalPlayerName(std::string& name) override { name = m_name; }
    void OnHostMigrated(int32_t to, int32_t from) override
    {
        // The new host comes first: a move from player 0 to player 1 is kept as "host 1 0".
        m_events.push_back("host " + std::to_string(to) + " " + std::to_string(from));
        // The new host's machine looks at the lobby owner again, as the application does.
        if (m_pLobby)
            m_pLobby->CheckLobbyMigration();
    }
    std::string m_name;
    FNetLobbyIFace* m_pLobby = nullptr;
    std::vector<std::string> m_events;
};

// Only records what the lobby reports. The loop in main polls both fields and takes the next step
// from there, so no lobby call is made from inside a callback.
class ListCallbacks final : public FNetLobbyCallbacks
{
public:
    void OnJoinRoomResult(int32_t, int32_t, int32_t result) override { m_rooms.push_back(result); }
    void GameListUpdate(int32_t, int32_t action, int32_t, const FNetGameListEntry*) override
    {
        // The entries themselves are not kept here: main reads them from the lobby by index once
        // the list is complete.
        if (action == 2)
            m_complete = true;
    }
    // One result for each callback, in order of arrival. The host takes a non-empty list as its
    // sign to publish the lobby id, whatever the value, and the summary prints them all.
    std::vector<int32_t> m_rooms;
    bool m_complete = false;
};

// Reads flag and value pairs, hence the step of two. A flag without its value, an unknown flag,
// another role or a time out of range gives false, by which time some options may already be
// changed.
bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; i += 2)
    {
        const std::string flag = argv[i];
        if (flag == "--forge")
        {
            options.forge = true;
            // This flag has no value, so stepping back cancels half of the loop's step: found at
            // 3, i becomes 2 and the next flag is read at 4.
            --i;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[i + 1];
        if (flag == "--role")
            options.role = value;
        else if (flag == "--seconds")
            options.seconds = std::atof(value.c_str());
        else if (flag == "--logs")
            options.logs = value;
        else if (flag == "--game")
            options.game = value;
        else if (flag == "--map")
            options.map = value;
        else if (flag == "--lobby-file")
            options.lobbyFile = value;
        else if (flag == "--ready-file")
            options.readyFile = value;
        else if (flag == "--server")
            options.server = value;
        else if (flag == "--lobby")
            options.lobby = std::strtoull(value.c_str(), nullptr, 10);
        else
            return false;
    }
    // atof gives 0 for text that is no number, so such a time fails the first comparison. The
    // upper bound keeps a forgotten peer from running on for a minute or more.
    return (options.role == "host" || options.role == "join" || options.role == "server") && options.seconds > 0 &&
           options.seconds < 60;
}

// Writes beside the target and then renames, so a process polling for the path finds either no new
// file or the whole text.
void WriteFile(const std::string& path, const std::string& text)
{
    if (path.empty())
        return;
    const std::string temporary = path + ".part";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename.
    std::ofstream(temporary) << text << "\n";
    std::rename(temporary.c_str(), path.c_str());
}

// Makes text fit between JSON quotes: a"b becomes a\"b. Control characters are dropped, as JSON
// does not allow them raw in a string.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be
        // negative and get dropped as control characters.
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}
} // namespace

// Exits with 2 for bad arguments and 3 when the store API does not start. After that the result is
// 0 even if hosting or joining failed, so a caller has to read the JSON to learn how the run went.
int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options))
    {
        std::fprintf(stderr, "netlace_store_peer: bad arguments (see the head of NetlaceStorePeer.cpp)\n");
        return 2;
    }
    std::error_code ignored;
    std::filesystem::create_directories(options.logs, ignored);
    std::u16string logs(options.logs.begin(), options.logs.end());
    Platform::SetLogRoot(logs.c_str());
    // The same text in each peer process, set before a session exists, so that their versions
    // match when they register.
    NetRegister::SetVersion("1.0");
    if (!SteamAPI_Init())
        return 3;

    NetlaceMgr manager;
    auto* callbacks = new Callbacks();
    callbacks->m_name = options.role;
    auto* lists = new ListCallbacks();
    const int32_t sessionID = manager.CreateSession(callbacks);
    const bool dedicated = options.role == "server";
    const int32_t lobbyID = manager.CreateLobby(lists, dedicated ? 3 : 2);
    FNetSession& session = *manager.FindNetSession(sessionID);
    FNetLobbyIFace* anyLobby = manager.FindLobby(lobbyID);
    // The casts tell which kind of lobby was made. A null server skips the server settings and
    // prints "validated" as -1; lobby is used only on the host and join routes, which a dedicated
    // server never enters.
    auto* lobby = dynamic_cast<FNetLobbySteam*>(anyLobby);
    auto* server = dynamic_cast<FNetSteamServer*>(anyLobby);
    if (server)
        server->SetServerSettings(FNetSteamServerSettings());
    callbacks->m_pSession = &session;
    callbacks->m_pLobby = anyLobby;
    // Session and lobby get each other's id before the lobby is initialized and started.
    session.m_iLobbyID = lobbyID;
    anyLobby->m_iSessionID = sessionID;
    anyLobby->Initialize(false);
    // On failure the loop below is skipped, yet the summary is still printed, with "service"
    // false.
    const bool service = anyLobby->Start();

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // Each flag marks a step that is done, so it is not repeated on the next pass. Only refreshed
    // is taken back, to ask for the list again.
    bool started = false, lobbyWritten = false, refreshed = false, ready = false, forged = false;
    std::string seenMap;
    int32_t seenPlayers = -1;
    // Kept apart from the final count, because players may have left by the time the summary is
    // written.
    size_t peakPlayers = 0;
    // Each pass takes at most one step towards hosting or joining, then services lobby and
    // session. After a successful start the peer stays until its time is up; a break or a failed
    // join goes straight to the summary.
    while (service && elapsed() < options.seconds && !session.HasJoinFailed())
    {
        if (!started && dedicated)
        {
            if (session.HostStore(0) != 1)
                break;
            started = true;
        }
        else if (!started && options.role == "host")
        {
            // The session must be hosting before its lobby is created, and the || keeps that
            // order. The lobby's own outcome comes later through m_rooms.
            if (session.HostStore(0) != 1 || lobby->CreateLobby(options.game.c_str(), 4, false) != 2)
                break;
            started = true;
        }
        else if (!started && options.lobby != 0)
        {
            if (session.JoinViaLobby(options.lobby) != 2)
                break;
            started = true;
        }
        else if (!started && !refreshed)
        {
            lobby->SetGameListType(options.server.empty() ? 0 : 1, 0);
            // Any result but 1 leaves refreshed false, so the request is made again on the next
            // pass.
            refreshed = lobby->RefreshGameList(FSessionSetup(), 0) == 1;
        }
        else if (!started && lists->m_complete)
        {
            // Joined by handle: the listed lobby of that name, with its metadata.
            for (int32_t i = 0; i < lobby->GetGameListCount() && !started; ++i)
            {
                const int32_t handle = lobby->GetGameListEntry(i);
                if (lobby->GetGameName(handle) != (options.server.empty() ? options.game : options.server))
                    continue;
                // Read before the join, so the summary shows what the list offered and not what
                // the joined session says.
                seenMap = lobby->GetGameText(handle, "MapName");
                seenPlayers = lobby->GetGamePlayerCount(handle);
                // If this entry cannot be joined, started stays false and the loop tries the next
                // one with the same name.
                started = lobby->JoinGame(handle) == 2;
            }
            if (!started)
            {
                // Must be cleared with refreshed, or the old list's completion would pass for the
                // answer to the new request.
                lists->m_complete = false;
                refreshed = false; // not listed yet: ask again
            }
        }
        anyLobby->Update();
        session.Update();
        peakPlayers = std::max(peakPlayers, size_t(session.GetPlayerManager()->GetPlayerCount()));
        if (options.role == "host" && !lobbyWritten && !lists->m_rooms.empty())
        {
            uint64_t id = 0;
            lobby->GetSteamLobbyID(id);
            // Set before the id is written out, so a joiner that waits for the file does not start
            // ahead of this call.
            lobby->SetMetaDataString("MapName", options.map.c_str());
            WriteFile(options.lobbyFile, std::to_string(id));
            lobbyWritten = true;
        }
        // An id of its own is not enough: the player count must also reach two, this machine and
        // the host.
        if (options.role == "join" && !ready && session.GetLocalPlayerID() >= 0 &&
            session.GetPlayerManager()->GetPlayerCount() >= 2)
        {
            WriteFile(options.readyFile, "ready");
            ready = true;
        }
        if (ready && options.forge && !forged)
        {
            // The four bytes given are followed by 28 zeros. The store id sent along is the real
            // one, so only the ticket is made up.
            const uint8_t madeUp[32] = {0xde, 0xad, 0xbe, 0xef};
            NetAuthorizationRequestSteam request(session.GetLocalSteamID(), madeUp, sizeof madeUp);
            session.SendToConnection(request, session.GetJoinConnection(), true);
            forged = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    uint64_t current = 0;
    // Leaves current at 0 without a lobby. The owner is then 0 too, which "owner_is_me" tests for,
    // so it prints false.
    anyLobby->GetSteamLobbyID(current);
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    const uint64_t owner = matchmaking && current ? matchmaking->GetLobbyOwner(CSteamID(current)).ConvertToUint64() : 0;
    const uint64_t self = SteamUser()->GetSteamID().ConvertToUint64();

    std::ostringstream json;
    json << "{\"role\": \"" << options.role << "\", \"service\": " << (service ? "true" : "false")
         << ", \"local\": " << session.GetLocalPlayerID() << ", \"host\": " << session.GetHostPlayerID()
         << ", \"players\": " << session.GetPlayerManager()->GetPlayerCount() << ", \"peak_players\": " << peakPlayers
         << ", \"transport\": " << session.GetTransportType() << ", \"lobby\": " << current
         << ", \"validated\": " << (server ? server->GetValidatedCount() : -1) << ", \"joined\": "
         << (session.GetJoinConnection() > 0 && session.FindConnectionInfo(session.GetJoinConnection()) ? "true"
                                                                                                        : "false")
         << ", \"owner_is_me\": " << (owner != 0 && owner == self ? "true" : "false") << ", \"seen_map\": \""
         << Escape(seenMap) << "\", \"seen_players\": " << seenPlayers << ", \"rooms\": [";
    for (size_t i = 0; i < lists->m_rooms.size(); ++i)
        json << (i ? ", " : "") << lists->m_rooms[i];
    json << "], \"events\": [";
    for (size_t i = 0; i < callbacks->m_events.size(); ++i)
        json << (i ? ", " : "") << "\"" << Escape(callbacks->m_events[i]) << "\"";
    json << "]}";
    std::printf("%s\n", json.str().c_str());
    // The summary has read the session, the lobby and the callback objects by now. Both are
    // destroyed while the store API is still running, as it is shut down last.
    manager.DestroyLobby(lobbyID);
    manager.DestroySession(sessionID);
    SteamAPI_Shutdown();
    return 0;
}
