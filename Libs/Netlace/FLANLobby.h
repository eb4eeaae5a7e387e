#pragma once
// The LAN lobby: finds hosted games by a UDP broadcast and answers such queries while this
// machine hosts. A query is "NLQ1" and the application id, padded with zeros; an answer,
// sent back to the querier alone, is "NLA1", the application id, the game port, the game
// name and the player counts, then the lobby's metadata: a count byte and per entry a kind
// byte ('i' int32, 's' uint16 length and text), a key length byte and the key. An answer
// stays within one datagram and within three times the size of its query (so that nobody
// gains by sending queries in another's name); entries that would not fit are left out.
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/LanAnswerLimit.h"
#include "Netlace/LanQuerySockets.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FLANGame
{
    std::string m_strAddress; // "a.b.c.d:port" of the host's session
    std::string m_strName;
    uint8_t m_uiPlayers = 0;
    uint8_t m_uiMaxPlayers = 0;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, int32_t> m_ints;
};

class FLANLobby final : public FNetLobbyIFace
{
public:
    static constexpr double kRefreshSeconds = 1.0;
    static constexpr size_t kMaxGameName = 64;
    static constexpr size_t kMaxKey = 64;
    static constexpr size_t kMaxAnswer = 1400;
    // Our queries are padded to this size, which lets the largest answer through.
    static constexpr size_t kQueryBytes = 512;
    static constexpr size_t kAnswerBytesPerQueryByte = 3;
    static constexpr size_t kMaxAnswersPerSecond = FLANAnswerLimit::kSlots;

    FLANLobby(int32_t lobbyID, FNetLobbyCallbacks* callbacks);
    ~FLANLobby() override;

    bool Start() override;
    void Update() override;
    // Clears the list, broadcasts a query and collects answers for a second.
    int32_t RefreshGameList(const FSessionSetup& setup, int32_t flags) override;
    void SetMaxMembers(uint32_t count) override { m_uiMaxMembers = count > 255 ? 255 : count; }
    void SetGameName(const char* name) override;
    void Shutdown() override;
    int32_t GetGameListCount() const override { return static_cast<int32_t>(m_games.size()); }
    bool IsRefreshingGameList() const override { return m_bRefreshing; }
    // Ends the refresh at once: later answers are not listed.
    void StopRefreshingGameList() override { m_bRefreshing = false; }
    // The published values that answers carry (keys of at most 64 bytes).
    void SetMetaDataInt(const char* key, int32_t value) override;
    void SetMetaDataString(const char* key, const char* value) override;

    // A listed game's handle is its position in the list.
    int32_t GetGameListEntry(int32_t index) const override { return GetGame(index) ? index : -1; }
    std::string GetGameName(int32_t handle) const override;
    int32_t GetGamePlayerCount(int32_t handle) const override;
    int32_t GetGameMaxPlayers(int32_t handle) const override;
    int32_t GetGameInt(int32_t handle, const char* key) const override;
    std::string GetGameText(int32_t handle, const char* key) const override;
    std::string GetGameAddress(int32_t handle) const override;
    int32_t GetGameLobbyType(int32_t handle) const override { return GetGame(handle) ? 1 : 0; }

    // Answers queries for the game of this session until Shutdown.
    bool HostGame(int32_t sessionID);
    const FLANGame* GetGame(int32_t index) const;
    // Joins the listed game with the lobby's session; the session's join result. A LAN game
    // has no room to enter: the next Update reports the room entered (event 2, result 1)
    // once the join is under way, as the store lobby reports its own.
    int32_t JoinGame(int32_t index) override;

    // The answer to a query of these bytes from host:port at 'now'; empty when none is due.
    std::vector<uint8_t> AnswerQuery(const uint8_t* query, size_t size, uint32_t host, uint16_t port, double now);
    // How many queriers the answer limit remembers.
    size_t GetRememberedQueriers() const { return m_answerLimit.GetRemembered(); }
    // "a.b.c.d:port" of the socket that hears queries; empty while not hosting.
    std::string GetQueryListenAddress() const { return m_listeners.GetAddress(); }

private:
    uint32_t GetAppID() const;
    void ReadQueries(double now);
    void ReadAnswers();
    // Empty when not even the game's name and counts fit in 'budget' bytes.
    std::vector<uint8_t> BuildAnswer(size_t budget) const;

    int m_iQuerySocket = -1;      // sends queries, receives answers
    FLANQuerySockets m_listeners; // hear queries while hosting
    uint16_t m_usGamePort = 0;
    uint32_t m_uiMaxMembers = 8;
    std::string m_strGameName;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, int32_t> m_ints;
    bool m_bRefreshing = false;
    bool m_bRoomEntered = false; // a join got under way; Update reports it
    double m_fRefreshStarted = 0.0;
    std::vector<FLANGame> m_games;
    FLANAnswerLimit m_answerLimit;
};
