#pragma once
// What the session asks of and tells the application. Every operation but the two the
// application must supply has the library's default answer.
#include <cstdint>
#include <string>

namespace Serialization
{
class OutputStream;
}

class FNetSession;
class FNetMessage;

class FNetSessionCallbacks
{
public:
    virtual ~FNetSessionCallbacks() = default;

    virtual void WriteJoinData(Serialization::OutputStream& /*stream*/) {}
    virtual bool AcceptConnection(const void* /*connectionData*/) { return true; }
    virtual void OnAllPlayersRegistered() {}
    virtual void GetLocalPlayerName(std::string& name) { name.clear(); }
    virtual bool CanPlayerTakeSlot(int32_t /*slot*/, const std::string& /*name*/) { return true; }
    virtual int32_t ChoosePlayerSlot(const std::string& name, bool local) = 0;
    virtual bool CanPlayerBecomeHost(int32_t /*playerID*/) { return true; }
    virtual void PlayerConnected(int32_t /*playerID*/) {}
    // The default broadcasts the application registration when this machine is host; it
    // comes with the connection messages.
    virtual void OnPlayerVersionRegistered(int32_t playerID);
    virtual void OnPlayerVersionMismatch(int32_t /*playerID*/, const std::string& /*name*/, bool /*localIsHost*/) {}
    virtual void OnPlayerAppRegistered(int32_t /*playerID*/, bool /*infoOnly*/) {}
    virtual void NotifyPlayerStatus(int32_t /*playerID*/) {}
    virtual void OnPlayerSnapshotProcessed(int32_t /*playerID*/, bool /*firstTime*/) {}
    virtual void OnPlayerDesiredSlotChanged(int32_t /*playerID*/, int32_t /*newSlot*/, int32_t /*oldSlot*/) {}
    virtual void OnPlayersSwapped(int32_t /*a*/, int32_t /*b*/) {}
    virtual void OnPlayerIDChanged(int32_t /*oldID*/, int32_t /*newID*/) {}
    virtual void OnPlayerRemoved(int32_t /*playerID*/) {}
    virtual void OnPlayerKicked(int32_t /*playerID*/) {}
    virtual void OnInvalidLaunch(int32_t /*playerID*/) {}
    virtual bool IsGameLaunched() { return false; }
    virtual bool CanSendSnapshots() { return true; }
    virtual bool IsPlayerReadyForSnapshot(int32_t /*playerID*/) { return true; }
    virtual bool RequestSnapshotData() { return false; }
    // The default announces the snapshot as processed, as a loader that is done would.
    virtual void OnSnapshotReceived(const uint8_t* data, uint32_t length, uint32_t loadFlags);
    virtual void OnGameLaunched() {}
    virtual void OnGameEnded() {}
    virtual void OnGameAbandoned(int32_t /*reason*/) {}
    virtual void OnLastPlayer() {}
    virtual void OnHostMigrationStarted(int32_t /*newHostID*/) {}
    virtual void OnHostMigrated(int32_t /*newHostID*/, int32_t /*oldHostID*/) {}
    // The default acts on the message at once.
    virtual void OnApplicationMessage(FNetMessage& message);
    virtual bool CanRecieveMessage() { return true; }
    virtual bool IsVoiceChatWanted() { return false; }
    virtual bool IsVoiceChatMuted() { return false; }
    virtual int32_t GetPlayerTeam(int32_t /*playerID*/) { return -1; }
    virtual void OnChatReceived(int32_t /*fromPlayer*/, int32_t /*targetType*/, int32_t /*targetID*/,
                                const std::string& /*text*/)
    {
    }
    virtual void OnGameSyncComplete() {}
    virtual int32_t GetSteamAppID() = 0;

    FNetSession* m_pSession = nullptr;
};
