#pragma once
// The one manager of the networking library: files sessions and lobbies under numeric ids
// from two run-wide counters (never reused) and finds them again by id.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class FNetSessionIFace;
class FNetSession;
class FNetSessionCallbacks;
class FNetLobbyIFace;
class FNetLobbyCallbacks;

// Which lobby class a lobby type asks for: the LAN lobby, the store's game-server lobby or
// the store lobby of internet games.
enum class ENetLobbyBranch : uint8_t
{
    LAN,
    GameServer,
    Store,
};

class FNetLobbyFactory
{
public:
    virtual ~FNetLobbyFactory() = default;
    static ENetLobbyBranch BranchFor(int32_t lobbyType);
    virtual FNetLobbyIFace* CreateLobby(int32_t lobbyID, FNetLobbyCallbacks* callbacks, int32_t lobbyType);
};

class NetlaceMgr
{
public:
    NetlaceMgr();
    ~NetlaceMgr();
    NetlaceMgr(const NetlaceMgr&) = delete;
    NetlaceMgr& operator=(const NetlaceMgr&) = delete;

    // The live manager, or null.
    static NetlaceMgr* GetInstance();

    // Takes ownership of the callbacks; returns the new id.
    int32_t CreateSession(FNetSessionCallbacks* callbacks);
    int32_t CreateLobby(FNetLobbyCallbacks* callbacks, int32_t lobbyType);
    FNetSessionIFace* FindSession(int32_t id) const;
    FNetSession* FindNetSession(int32_t id) const;
    FNetLobbyIFace* FindLobby(int32_t id) const;
    void DestroySession(int32_t id);
    void DestroyLobby(int32_t id);
    // Lobbies made from now on come from this factory (null puts the library's own back).
    void SetLobbyFactory(std::unique_ptr<FNetLobbyFactory> factory);

    // The player's network name: empty with none; else the first session's local player
    // name, or "user@computer" from the operating system.
    void GetPlayerName(std::string& name, bool none, bool lan) const;

private:
    std::unordered_map<uint32_t, std::unique_ptr<FNetSessionIFace>> m_sessions;
    std::unordered_map<uint32_t, std::unique_ptr<FNetLobbyIFace>> m_lobbies;
    std::unique_ptr<FNetLobbyFactory> m_pLobbyFactory;
};
