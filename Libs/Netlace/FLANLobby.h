#pragma once
// The LAN lobby: finds hosted games by a UDP broadcast and answers such queries while this
// machine hosts. A query is "NLQ1" and the application id; an answer, sent back to the
// querier alone and at most once a second per querier, is "NLA1", the application id, the
// game port, the game name and the player counts.
#include "Netlace/FNetLobbyIFace.h"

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
};

class FLANLobby final : public FNetLobbyIFace
{
public:
    static constexpr double kRefreshSeconds = 1.0;
    static constexpr size_t kMaxGameName = 64;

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

    // Answers queries for the game of this session until Shutdown.
    bool HostGame(int32_t sessionID);
    const FLANGame* GetGame(int32_t index) const;
    // Joins the listed game with the lobby's session; the session's join result.
    int32_t JoinGame(int32_t index) override;

private:
    uint32_t GetAppID() const;
    void ReadQueries(double now);
    void ReadAnswers();

    int m_iQuerySocket = -1;  // sends queries, receives answers
    int m_iListenSocket = -1; // receives queries while hosting
    uint16_t m_usGamePort = 0;
    uint32_t m_uiMaxMembers = 8;
    std::string m_strGameName;
    bool m_bRefreshing = false;
    double m_fRefreshStarted = 0.0;
    std::vector<FLANGame> m_games;
    std::map<uint64_t, double> m_lastAnswer; // querier address and port: when answered
};
