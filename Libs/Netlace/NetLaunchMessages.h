#pragma once
// Messages 1250-1257 and 1261 (1262 is NetChangePlayerId): launch validation and launch,
// game over, snapshots for late or out-of-step players, and a player's wish for a slot.
#include "Netlace/NetBytes.h"
#include "Netlace/NetConnectionMessages.h"

#include <cstdint>
#include <vector>

// A snapshot taken while a game-sync check was running.
inline constexpr uint32_t kNetSnapshotDuringSyncCheck = 128;

// Validation data of a launch; the response has the same shape.
class NetLaunchValidate : public FNetMessage
{
public:
    NetLaunchValidate(const void* data = nullptr, uint32_t length = 0);
    NETLACE_MESSAGE_OVERRIDES;
    virtual uint32_t GetDataLen() const { return static_cast<uint32_t>(m_data.size()); }
    virtual const uint8_t* GetData() const { return m_data.data(); }
    std::vector<uint8_t> m_data;

protected:
    NetLaunchValidate(uint32_t id, const void* data, uint32_t length);
};

class NetLaunchValidationResponse final : public NetLaunchValidate
{
public:
    NetLaunchValidationResponse(const void* data = nullptr, uint32_t length = 0);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    void Handle(FNetSession* session) override;
};

class NetInvalidLaunch final : public FNetMessage
{
public:
    explicit NetInvalidLaunch(int32_t invalidPeer = -1);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iInvalidPeer;
};

// The three messages without a payload.
class NetLaunchGame final : public FNetMessage
{
public:
    NetLaunchGame();
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    void Handle(FNetSession* session) override;
};

class NetGameOver final : public FNetMessage
{
public:
    NetGameOver();
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    void Handle(FNetSession* session) override;
};

class NetSnapshotRequest final : public FNetMessage
{
public:
    NetSnapshotRequest();
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    void Handle(FNetSession* session) override;
};

class NetSnapshot final : public FNetMessage
{
public:
    NetSnapshot(uint32_t loadFlags = 0, const void* data = nullptr, uint32_t length = 0);
    NETLACE_MESSAGE_OVERRIDES;
    uint32_t m_uiLoadFlags;
    NetBytes m_snapShotData;
};

class NetSnapshotProcessed final : public FNetMessage
{
public:
    NetSnapshotProcessed(int32_t playerID = -1, bool infoOnly = false);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iPlayerID;
    uint8_t m_bInfoOnly;
};

class NetSetPlayerDesiredSlot final : public FNetMessage
{
public:
    NetSetPlayerDesiredSlot(int32_t desiredID = -1, int32_t currentID = -1);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iDesiredID;
    int32_t m_iCurrentID;
};
