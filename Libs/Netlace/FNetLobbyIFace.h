#pragma once
// Base of every lobby, with the default answers that stand until the LAN and store
// lobbies replace them.
#include "Netlace/FNetLobbyCallbacks.h"

#include <cstdint>
#include <memory>
#include <string>

class FSessionSetup;
class FNetSession;

inline constexpr int32_t kNetResultDone = 1;
inline constexpr int32_t kNetResultUnderWay = 2;
inline constexpr int32_t kNetResultFailed = 4;
inline constexpr int32_t kNetResultBusy = 6;

class FNetLobbyIFace
{
public:
    FNetLobbyIFace(int32_t lobbyID, FNetLobbyCallbacks* callbacks, int32_t lobbyType);
    virtual ~FNetLobbyIFace();

    virtual void Initialize(bool lan) { m_bLAN = lan; }
    virtual bool Start() { return false; }
    virtual void Update() {}
    virtual int32_t RefreshGameList(const FSessionSetup& /*setup*/, int32_t /*flags*/)
    {
        return kNetResultFailed;
    }
    virtual void LeaveRoom() {}
    virtual void SetMaxMembers(uint32_t /*count*/) {}
    virtual void SetGameName(const char* /*name*/) {}
    virtual void SetPrivate(bool /*isPrivate*/) {}
    virtual void OnGameLaunched() {}
    virtual void SetMetaDataInt(const char* /*key*/, int32_t /*value*/) {}
    virtual void SetMetaDataString(const char* /*key*/, const char* /*value*/) {}
    virtual bool GetSteamLobbyID(uint64_t& id) const
    {
        id = 0;
        return false;
    }
    virtual void Shutdown() {}
    // kNetResultFailed refuses the change.
    virtual int32_t SetHost(bool /*localIsHost*/) { return kNetResultDone; }
    virtual int32_t GetGameListCount() const { return 0; }

    FNetSession* GetSession() const;
    void NotifyRoomEvent(int32_t lobbyID, int32_t event, int32_t result);

    int32_t m_iLobbyID;
    int32_t m_iLobbyType;
    int32_t m_iSessionID = -1;
    bool m_bLAN = true;
    std::unique_ptr<FNetLobbyCallbacks> m_pCallbacks;
};
