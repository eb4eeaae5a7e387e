// netlace_peer: one machine of a Netlace session, headless, for tests that run several
// processes. It hosts or joins over UDP, plays the scenario its arguments name, ends by
// itself when its time is up and prints a JSON summary on stdout; the summary's "received"
// lists the application messages (ids 0 to 3) and the registrations (1209) it was sent.
//
//   --role host|join      --seconds N (time limit)   --logs DIR (the two network logs)
//   --address-file F      host: writes its address there; join: reads the host's from it
//   --version TEXT        the build version this machine announces
//   --expect N            host: players to wait for before launching
//   --launch              host: launch once N players are registered
//   --snapshot BYTES      host: the size of the snapshot a requesting player gets
//   --request-snapshot    join: ask the host for the game once registered
//   --wish SLOT           join: ask for another player slot once registered
//   --kick ID             host: kick that player (reason 2) once N players are registered
//   --chat-to ID          join: send a line to that player once both are registered
//   --delay S             join: wait this long before joining
//   --sync-archives N     register archives 1..N, each {10 id, 10 id + 1}, with the game-sync manager
//   --sync-change ID      set the first value of archive ID to 999 before the check
//   --sync-skip ID        leave archive ID out
//   --sync-at S           open a game-sync check once, S seconds in, when registered
#include "AutoVariable/FAutoArchive.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetMessageFactory.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Platform/Log.h"
#include "Serialization/Streams/InputStream.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct Options
{
    std::string role = "host";
    double seconds = 4.0;
    std::string logs = ".";
    std::string addressFile;
    std::string version = "1.0";
    int expect = 2;
    bool launch = false;
    uint32_t snapshot = 0;
    bool requestSnapshot = false;
    int wish = -1;
    int kick = -1;
    int chatTo = -1;
    double delay = 0.0;
    int syncArchives = 0;
    int syncChange = -1;
    int syncSkip = -1;
    double syncAt = -1.0;
};

// One archive of the sync scenarios: two integers.
struct FixtureArchive
{
    explicit FixtureArchive(int id)
        : archive("FFixture", static_cast<uint64_t>(id)), first("First", id * 10), second("Second", id * 10 + 1)
    {
        archive.AddVariable(first);
        archive.AddVariable(second);
        archive.SetSynced(true);
    }
    FAutoArchive archive;
    FAutoVariableInt32 first, second;
};

std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

uint8_t PatternByte(size_t i)
{
    return static_cast<uint8_t>(i * 131 + 7);
}

// Received ids, in order.
std::vector<uint32_t>& Received()
{
    static std::vector<uint32_t> received;
    return received;
}

// Any application message: its id is kept and its payload skipped.
class AppMessage final : public FNetMessage
{
public:
    explicit AppMessage(uint32_t id) : FNetMessage(id, 0) {}
    int32_t ToString(char* buffer, uint32_t capacity) const override
    {
        const int n = std::snprintf(buffer, capacity, "AppMessage : id=%u", m_uiMessageID);
        return n < 0 || static_cast<uint32_t>(n) >= capacity ? -1 : n;
    }
    bool Read(Serialization::InputStream& stream) override
    {
        if (!FNetMessage::Read(stream))
            return false;
        uint8_t byte = 0;
        while (stream.GetPosition() < stream.GetSize() && stream.ReadExact(&byte, 1))
        {
        }
        return true;
    }
    void Handle(FNetSession*) override { Received().push_back(m_uiMessageID); }
};

template <uint32_t Id> FNetMessage* CreateAppMessage()
{
    return new AppMessage(Id);
}

class PeerCallbacks final : public FNetSessionCallbacks
{
public:
    int32_t ChoosePlayerSlot(const std::string&, bool) override
    {
        for (int32_t id = 0; id < 64; ++id)
            if (!m_pSession || !m_pSession->FindPlayer(id))
                return id;
        return -1;
    }
    int32_t GetSteamAppID() override { return 4242; }
    void GetLocalPlayerName(std::string& name) override { name = m_name; }
    bool IsGameLaunched() override { return m_pSession && m_pSession->IsLaunched(); }
    void OnAllPlayersRegistered() override { m_events.push_back("registered"); }
    void OnPlayerAppRegistered(int32_t, bool) override { Received().push_back(1209); }
    void OnGameLaunched() override { m_events.push_back("launched"); }
    void OnGameAbandoned(int32_t reason) override { m_events.push_back("abandoned " + std::to_string(reason)); }
    void OnHostMigrated(int32_t to, int32_t from) override
    {
        m_events.push_back("host " + std::to_string(to) + " " + std::to_string(from));
    }
    void OnPlayerIDChanged(int32_t from, int32_t to) override
    {
        m_events.push_back("changed " + std::to_string(from) + " " + std::to_string(to));
    }
    void OnPlayerSnapshotProcessed(int32_t id, bool first) override
    {
        m_events.push_back("processed " + std::to_string(id) + (first ? " first" : " again"));
    }
    void OnChatReceived(int32_t from, int32_t, int32_t, const std::string& text) override
    {
        m_chats.push_back(std::to_string(from) + ": " + text);
    }
    void OnSnapshotReceived(const uint8_t* data, uint32_t length, uint32_t) override
    {
        m_snapshotBytes = length;
        m_snapshotIntact = true;
        for (uint32_t i = 0; i < length && m_snapshotIntact; ++i)
            m_snapshotIntact = data[i] == PatternByte(i);
        NetSnapshotProcessed processed(m_pSession->GetLocalPlayerID(), false);
        m_pSession->BroadcastMessage(processed, true);
    }
    void NotifyPlayerStatus(int32_t id) override { m_requests.push_back(id); }
    void OnGameSyncComplete() override { m_events.push_back("sync complete"); }

    std::string m_name;
    std::vector<std::string> m_events;
    std::vector<std::string> m_chats;
    std::vector<int32_t> m_requests;
    uint32_t m_snapshotBytes = 0;
    bool m_snapshotIntact = false;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&]() { return std::string(argv[++i]); };
        if (flag == "--launch")
            options.launch = true;
        else if (flag == "--request-snapshot")
            options.requestSnapshot = true;
        else if (!hasValue)
            return false;
        else if (flag == "--role")
            options.role = value();
        else if (flag == "--seconds")
            options.seconds = std::atof(value().c_str());
        else if (flag == "--logs")
            options.logs = value();
        else if (flag == "--address-file")
            options.addressFile = value();
        else if (flag == "--version")
            options.version = value();
        else if (flag == "--expect")
            options.expect = std::atoi(value().c_str());
        else if (flag == "--snapshot")
            options.snapshot = static_cast<uint32_t>(std::atol(value().c_str()));
        else if (flag == "--wish")
            options.wish = std::atoi(value().c_str());
        else if (flag == "--kick")
            options.kick = std::atoi(value().c_str());
        else if (flag == "--chat-to")
            options.chatTo = std::atoi(value().c_str());
        else if (flag == "--delay")
            options.delay = std::atof(value().c_str());
        else if (flag == "--sync-archives")
            options.syncArchives = std::atoi(value().c_str());
        else if (flag == "--sync-change")
            options.syncChange = std::atoi(value().c_str());
        else if (flag == "--sync-skip")
            options.syncSkip = std::atoi(value().c_str());
        else if (flag == "--sync-at")
            options.syncAt = std::atof(value().c_str());
        else
            return false;
    }
    return (options.role == "host" || options.role == "join") && options.seconds > 0 && options.seconds < 60;
}

bool Registered(FNetSession& session, int expect)
{
    FNetPlayerManager* players = session.GetPlayerManager();
    return static_cast<int>(players->GetPlayerCount()) >= expect && players->AllPlayersVersionRegistered() &&
           players->AllPlayersAppRegistered();
}

std::string ReadAddress(const std::string& path)
{
    std::ifstream file(path);
    std::string address;
    std::getline(file, address);
    return address;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options))
    {
        std::fprintf(stderr, "netlace_peer: bad arguments (see the head of NetlacePeer.cpp)\n");
        return 2;
    }
    std::error_code ignored;
    std::filesystem::create_directories(options.logs, ignored);
    std::u16string logs(options.logs.begin(), options.logs.end());
    Platform::SetLogRoot(logs.c_str());
    NetLog::SetMessageLogging(true);
    NetRegister::SetVersion(options.version.c_str());

    NetlaceMgr manager;
    FNetMessageFactory& factory = FNetMessageFactory::CreateInstance();
    FNetMessageFactory::RegisterMessage(factory, &CreateAppMessage<0>, 0);
    FNetMessageFactory::RegisterMessage(factory, &CreateAppMessage<1>, 1);
    FNetMessageFactory::RegisterMessage(factory, &CreateAppMessage<2>, 2);
    FNetMessageFactory::RegisterMessage(factory, &CreateAppMessage<3>, 3);
    auto* callbacks = new PeerCallbacks();
    callbacks->m_name = options.role + "@" + std::to_string(getpid());
    const int32_t sessionID = manager.CreateSession(callbacks);
    FNetSession& session = *manager.FindNetSession(sessionID);
    callbacks->m_pSession = &session;
    std::vector<std::unique_ptr<FixtureArchive>> archives;
    for (int id = 1; id <= options.syncArchives && id <= 1000; ++id)
    {
        if (id == options.syncSkip)
            continue;
        archives.push_back(std::make_unique<FixtureArchive>(id));
        if (id == options.syncChange)
            archives.back()->first.Set(999);
        FGameSyncManager::Get()->RegisterAutoArchive(&archives.back()->archive);
    }
    bool synced = false;

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    bool started = false;
    std::vector<int32_t> peak; // the fullest table this machine saw
    bool launched = false, kicked = false, requested = false, wished = false, chatted = false;
    while (elapsed() < options.seconds && !session.HasAbandoned() && !session.HasJoinFailed())
    {
        if (!started && options.role == "host")
        {
            if (session.Host(0) != 1)
                break;
            if (!options.addressFile.empty())
            {
                const std::string temporary = options.addressFile + ".part";
                std::ofstream(temporary) << session.GetPrivateAddress() << "\n";
                std::rename(temporary.c_str(), options.addressFile.c_str());
            }
            started = true;
        }
        else if (!started && elapsed() >= options.delay)
        {
            const std::string address = ReadAddress(options.addressFile);
            if (!address.empty())
            {
                if (session.Join(address) != 2)
                    break;
                started = true;
            }
        }
        session.Update();
        if (session.GetPlayerManager()->GetPlayerCount() > peak.size())
        {
            peak.clear();
            for (int32_t id = 0; id < 64; ++id)
                if (session.FindPlayer(id))
                    peak.push_back(id);
        }
        const bool ready = started && Registered(session, options.role == "host" ? options.expect : 1) &&
                           session.GetLocalPlayerID() >= 0;
        if (ready && session.IsHost())
        {
            if (options.launch && !launched)
            {
                session.StartLaunchValidation();
                launched = session.CheckLaunchValidation();
            }
            if (options.kick >= 0 && !kicked && session.FindPlayer(options.kick))
            {
                session.SendKicked(options.kick, kNetKickHost);
                kicked = true;
            }
        }
        if (ready && options.role == "join")
        {
            if (options.requestSnapshot && !requested)
            {
                NetSnapshotRequest request;
                session.SendToPlayer(request, session.GetHostPlayerID(), true);
                requested = true;
            }
            if (options.wish >= 0 && !wished)
            {
                NetSetPlayerDesiredSlot wish(options.wish, session.GetLocalPlayerID());
                session.BroadcastMessage(wish, true);
                wished = true;
            }
            if (options.chatTo >= 0 && !chatted && session.FindPlayer(options.chatTo))
            {
                NetChat chat(session.GetLocalPlayerID(), "hello from " + std::to_string(session.GetLocalPlayerID()),
                             kChatTargetPlayer, options.chatTo);
                session.SendToPlayer(chat, options.chatTo, true);
                chatted = true;
            }
        }
        if (ready && !synced && options.syncAt >= 0 && elapsed() >= options.syncAt)
        {
            FGameSyncManager::Get()->StartGameSyncCheck();
            synced = true;
        }
        // The host answers every snapshot request with the scenario's snapshot.
        if (session.IsHost() && options.snapshot && !callbacks->m_requests.empty())
        {
            std::vector<uint8_t> data(options.snapshot);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = PatternByte(i);
            session.OnSnapshotReceived(data.data(), options.snapshot, 0);
            callbacks->m_requests.clear();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last few services so that what was sent leaves before the links close.
    for (int i = 0; i < 50 && !session.HasAbandoned(); ++i)
    {
        session.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::ostringstream json;
    json << "{\"role\": \"" << options.role << "\", \"local\": " << session.GetLocalPlayerID()
         << ", \"host\": " << session.GetHostPlayerID() << ", \"abandoned\": "
         << (session.HasAbandoned() ? std::to_string(session.GetAbandonReason()) : std::string("null"))
         << ", \"launched\": " << (session.IsLaunched() ? "true" : "false") << ", \"players\": [";
    bool first = true;
    for (int32_t id = 0; id < 64; ++id)
    {
        if (!session.FindPlayer(id))
            continue;
        json << (first ? "" : ", ") << "{\"id\": " << id
             << ", \"relayed\": " << (session.GetRelayManager()->IsRelayed(id) ? "true" : "false")
             << ", \"version\": " << (session.FindPlayer(id)->m_bVersionRegistered ? "true" : "false")
             << ", \"app\": " << (session.FindPlayer(id)->m_bAppRegistered ? "true" : "false") << "}";
        first = false;
    }
    json << "], \"peak\": [";
    for (size_t i = 0; i < peak.size(); ++i)
        json << (i ? ", " : "") << peak[i];
    json << "], \"snapshot\": " << callbacks->m_snapshotBytes
         << ", \"snapshot_intact\": " << (callbacks->m_snapshotIntact ? "true" : "false") << ", \"events\": [";
    for (size_t i = 0; i < callbacks->m_events.size(); ++i)
        json << (i ? ", " : "") << "\"" << Escape(callbacks->m_events[i]) << "\"";
    json << "], \"values\": {";
    for (size_t i = 0; i < archives.size(); ++i)
        json << (i ? ", " : "") << "\"" << archives[i]->archive.GetID() << "\": " << archives[i]->first.Get();
    json << "}, \"chats\": [";
    for (size_t i = 0; i < callbacks->m_chats.size(); ++i)
        json << (i ? ", " : "") << "\"" << Escape(callbacks->m_chats[i]) << "\"";
    json << "], \"received\": [";
    for (size_t i = 0; i < Received().size(); ++i)
        json << (i ? ", " : "") << Received()[i];
    json << "]}";
    std::printf("%s\n", json.str().c_str());
    return 0;
}
