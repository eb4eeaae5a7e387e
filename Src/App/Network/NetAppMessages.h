#pragma once
// The application's four messages between the players of a session (ids 0 to 3): the shared
// game configuration, one player's section of it, the progress of mod downloads and an opaque
// message of the gameplay library. Registered with the message factory by
// NetworkManager::Initialize (RegisterNetAppMessages).
//
// What arrives is applied only from a sender that may speak for it: the configuration from the
// host (or this machine), a player's section from the host or that player. Anything else is
// refused with the session's line, once per sender.
#include <cstdint>
#include <memory>
#include <vector>

#include "App/GameCoreSupport/Configuration/ConfigurationKeyFilter.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/NetApplicationMessages.h"

namespace Data
{
class TypedVariantMap;
}

enum NetAppMessageID : uint32_t
{
    kNetAppGameConfig = kNetGameConfiguration,
    kNetAppPlayerInfo = kNetPlayerInformation,
    kNetAppModStatus = kNetModStatus,
    kNetAppGameCoreMessage = kNetGameCoreMessage,
};

// Where received configurations and game-core messages go while a game runs: the gameplay
// library's context unless a test puts its own in place.
class NetAppGameLink
{
public:
    virtual ~NetAppGameLink() = default;
    virtual bool IsGameRunning();
    virtual void SetGameConfiguration(const Data::TypedVariantMap* root);
    virtual void ReceiveNetMessage(int32_t senderId, const uint8_t* data, uint32_t size);
    // Reports of the session to the gameplay library, under keys shared with it.
    virtual void Notify(uint32_t key, int32_t playerId);
    virtual void NotifyWithData(uint32_t key, int32_t playerId, Data::TypedVariantMap& data);

    static NetAppGameLink& Get();
    // Null puts the gameplay library's link back.
    static void Install(NetAppGameLink* link);
};

class NetGameConfig final : public FNetMessage
{
public:
    // A configuration may name each player section, the map and the game once; a longer list
    // cannot come from a peer of this program.
    static constexpr uint32_t kMaxSections = 66;

    // Empty, for the factory.
    NetGameConfig();
    // The listed sections of the live configuration (all of it for an empty list).
    explicit NetGameConfig(const ConfigurationKeyFilter& sections);
    // The 64 player sections when asked, then the map and the game.
    explicit NetGameConfig(bool withPlayers);
    ~NetGameConfig() override;

    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;

    const ConfigurationKeyFilter& GetSections() const { return m_sections; }
    ConfigurationKeyFilter& GetSections() { return m_sections; }
    const Data::TypedVariantMap& GetConfig() const { return *m_config; }
    Data::TypedVariantMap& GetConfig() { return *m_config; }
    // Captures the listed sections of the live configuration into the map.
    void Capture();

private:
    ConfigurationKeyFilter m_sections;
    std::unique_ptr<Data::TypedVariantMap> m_config;
};

class NetPlayerInfo final : public FNetMessage
{
public:
    // Empty (player -1), for the factory.
    NetPlayerInfo();
    // A copy of that slot's whole section of the live configuration.
    explicit NetPlayerInfo(int32_t playerID);
    ~NetPlayerInfo() override;

    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;

    int32_t GetPlayerID() const { return m_playerID; }
    const Data::TypedVariantMap& GetPlayerConfig() const { return *m_playerConfig; }
    Data::TypedVariantMap& GetPlayerConfig() { return *m_playerConfig; }

private:
    int32_t m_playerID = -1;
    std::unique_ptr<Data::TypedVariantMap> m_playerConfig;
};

class NetModStatus final : public FNetMessage
{
public:
    static constexpr uint32_t kWireBytes = 56;

    NetModStatus();
    NetModStatus(int32_t state, uint64_t bytesDownloaded, uint64_t bytesTotal, int32_t modsRemaining,
                 int32_t modsTotal);

    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;

    int32_t m_modState = 0;
    int32_t m_iModsTotal = 0;
    int32_t m_iModsRemaining = 0;
    uint64_t m_uiBytesDownloaded = 0;
    uint64_t m_uiBytesTotal = 0;
};

class NetGameCoreMessage final : public FNetMessage
{
public:
    // Empty, for the factory.
    NetGameCoreMessage();
    // A copy of the bytes (the first four are the gameplay library's message hash).
    NetGameCoreMessage(const void* data, uint32_t size);

    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;

    const std::vector<uint8_t>& GetPayload() const { return m_payload; }

private:
    std::vector<uint8_t> m_payload;
};

// The four create functions, as the networking library's table of the application's messages.
const NetApplicationMessageCreators& NetAppMessageCreators();
// Puts the four create functions in the process-wide factory (made when missing).
void RegisterNetAppMessages();
