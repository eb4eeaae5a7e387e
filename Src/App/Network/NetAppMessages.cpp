/*
 * Defines the application's network messages, their wire forms and the link through which they
 * reach a running game. A sender fills a message from the live configuration or from given values,
 * and Write serializes it; on the receiving side a registered creator makes an empty message, Read
 * fills it and Handle acts on it. The two configuration messages check the sender first, then
 * update the live configuration, hand it to a running game and queue events for this machine.
 * Write and Read must name the same fields in the same order. RegisterNetAppMessages makes the
 * types known to the factory.
 */
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameContext.h"
#include "Netlace/FNetMessageFactory.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetWire.h"
#include "Types/String/BasicT.h"

#include <algorithm>
#include <cstring>

using namespace NetWire;

namespace
{
// Takes the place of the built-in link while it is not null. It is a plain pointer that is never
// deleted here, so an installed link must outlive its use.
NetAppGameLink* g_installedLink = nullptr;

// Null while there is no configuration; NewMap then passes that null on to the map.
Data::TypedVariantManager* LiveRegistry()
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    return configuration ? &configuration->GetRegistry() : nullptr;
}

std::unique_ptr<Data::TypedVariantMap> NewMap()
{
    return std::make_unique<Data::TypedVariantMap>(LiveRegistry());
}

// This machine, or the host (or, before the welcome names the host, the link this machine
// joined through). A message handled without a session is this machine's own.
bool IsFromHostOrSelf(const FNetMessage& message, const FNetSession* session)
{
    if (!session)
        return true;
    const int32_t sender = message.m_iSenderID;
    // While the host's id is still -1 no sender can match it, so the message is judged by the
    // connection it came in on. A join connection of 0 or less counts as none.
    if (session->GetHostPlayerID() == -1 && session->GetJoinConnection() > 0 &&
        message.m_iConnectionID == session->GetJoinConnection())
        return true;
    // Without the test for -1, a message with no sender would match a host or local id that is
    // itself still -1.
    return sender != -1 && (sender == session->GetHostPlayerID() || sender == session->GetLocalPlayerID());
}

void Refuse(const FNetMessage& message, FNetSession* session)
{
    if (session)
        session->LogRefused(message);
}

// "<prefix>" and the map's text form, cut to the buffer.
int32_t FormatWithMap(char* buffer, uint32_t capacity, const char* prefix, const Data::TypedVariantMap& map)
{
    // The map text goes straight after the prefix: "NetGameConfig : " takes 16 characters, so a
    // buffer of 100 leaves 84. A negative result from either step makes the whole result -1, which
    // NetGameConfig::ToString takes as the sign to print counts instead.
    const int32_t head = Format(buffer, capacity, "%s", prefix);
    if (head < 0)
        return -1;
    const auto text = map.ToString();
    const int32_t tail = Format(buffer + head, capacity - static_cast<uint32_t>(head), "%s", text.c_str());
    return tail < 0 ? -1 : head + tail;
}

bool ReadU64Split(Serialization::InputStream& stream, uint64_t& value)
{
    uint32_t low = 0, high = 0;
    // One check covers both words, so the reads below need none, and the value stays untouched
    // when the bytes are not there.
    if (!Fits(stream, 8))
        return false;
    ReadU32(stream, low);
    ReadU32(stream, high);
    // The low word travels first: 0x100000002 is sent as 2, then 1, and comes back as (1 << 32) |
    // 2. The cast must come before the shift, because shifting a 32-bit value by 32 is undefined.
    value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool WriteU64Split(Serialization::OutputStream& stream, uint64_t value)
{
    return WriteU32(stream, static_cast<uint32_t>(value)) && WriteU32(stream, static_cast<uint32_t>(value >> 32));
}

FNetMessage* CreateGameConfig()
{
    return new NetGameConfig();
}
FNetMessage* CreatePlayerInfo()
{
    return new NetPlayerInfo();
}
FNetMessage* CreateModStatus()
{
    return new NetModStatus();
}
FNetMessage* CreateGameCoreMessage()
{
    return new NetGameCoreMessage();
}
} // namespace

// --- NetAppGameLink ---
bool NetAppGameLink::IsGameRunning()
{
    const GameCoreController* controller = GameCoreController::Get();
    return controller && controller->IsStarted();
}

void NetAppGameLink::SetGameConfiguration(const Data::TypedVariantMap* root)
{
    // The context comes with a reference that has to be given back through Release, here and in
    // the methods below. Without a context the call does nothing.
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        context->SetConfiguration(root);
        context->Release();
    }
}

void NetAppGameLink::ReceiveNetMessage(int32_t senderId, const uint8_t* data, uint32_t size)
{
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        context->ReceiveNetMessage(senderId, data, size);
        context->Release();
    }
}

void NetAppGameLink::Notify(uint32_t key, int32_t playerId)
{
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        context->SendMessageNoData(key, playerId);
        context->Release();
    }
}

void NetAppGameLink::NotifyWithData(uint32_t key, int32_t playerId, Data::TypedVariantMap& data)
{
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        context->SendMessage(key, playerId, &data);
        context->Release();
    }
}

NetAppGameLink& NetAppGameLink::Get()
{
    static NetAppGameLink library;
    return g_installedLink ? *g_installedLink : library;
}

void NetAppGameLink::Install(NetAppGameLink* link)
{
    g_installedLink = link;
}

// --- NetGameConfig ---
NetGameConfig::NetGameConfig() : FNetMessage(kNetAppGameConfig, 0), m_config(NewMap())
{
    m_bSystem = true;
}

NetGameConfig::NetGameConfig(const ConfigurationKeyFilter& sections) : NetGameConfig()
{
    // A key listed twice is added once, with the flag of its first entry. Capture has to come
    // after the loop, since it copies the sections named in m_sections.
    for (uint32_t i = 0; i < sections.GetCount(); ++i)
        if (!m_sections.Contains(sections[i].m_uKey))
            m_sections.Add(sections[i].m_uKey, sections[i].m_uFlag);
    Capture();
}

NetGameConfig::NetGameConfig(bool withPlayers) : NetGameConfig()
{
    GameCoreConfiguration::WriteNetGameConfig(GameCoreConfiguration::Get(), *this, withPlayers);
}

NetGameConfig::~NetGameConfig() = default;

void NetGameConfig::Capture()
{
    // Clearing first keeps values of an earlier capture out and leaves the map empty when there is
    // no configuration. An empty section list means the whole configuration, passed on as a null
    // filter; Handle reads it the same way.
    m_config->Clear();
    if (const GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
        configuration->CopyToMap(*m_config, m_sections.GetCount() ? &m_sections : nullptr);
}

int32_t NetGameConfig::ToString(char* buffer, uint32_t capacity) const
{
    const int32_t whole = FormatWithMap(buffer, capacity, "NetGameConfig : ", *m_config);
    if (whole >= 0)
        return whole;
    // A whole configuration does not fit a log line: what it holds, counted.
    uint32_t players = 0;
    // Each section that is a player's root adds 1. With an empty section list the whole
    // configuration was captured, so the line below prints the full number of slots instead.
    for (int32_t slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
        players += m_sections.Contains(ConfigurationKeys::GetPlayerRoot(slot).m_uHash);
    return Format(buffer, capacity, "NetGameConfig : sections(%u) player sections(%u) values(%u)",
                  m_sections.GetCount(), m_sections.GetCount() ? players : ConfigKey::kPlayerSlots,
                  m_config->GetCount());
}

bool NetGameConfig::Write(Serialization::OutputStream& stream) const
{
    if (!FNetMessage::Write(stream) || !m_config->Write(stream) || !WriteU32(stream, m_sections.GetCount()))
        return false;
    for (uint32_t i = 0; i < m_sections.GetCount(); ++i)
        if (!WriteU32(stream, m_sections[i].m_uKey) || !WriteU8(stream, m_sections[i].m_uFlag))
            return false;
    return true;
}

bool NetGameConfig::Read(Serialization::InputStream& stream)
{
    m_sections.Clear();
    if (!FNetMessage::Read(stream) || !m_config->Read(stream) || !Fits(stream, 4))
        return false;
    uint32_t count = 0;
    ReadU32(stream, count);
    // The count comes off the wire, so it is held against the bytes left before the loop relies on
    // it. A section is a 4-byte key and a 1-byte flag, so 3 sections need 15 bytes. The product is
    // taken in 64 bits: a count of 4294967295 asks for 21474836475 bytes instead of wrapping to a
    // small number.
    if (!Fits(stream, uint64_t(count) * 5))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t key = 0;
        uint8_t flag = 0;
        ReadU32(stream, key);
        ReadU8(stream, flag);
        // A repeated key is passed over before the limit is tested, so the first flag stays and
        // repeats do not use up kMaxSections. A new key beyond the limit fails the whole read.
        if (m_sections.Contains(key))
            continue;
        if (m_sections.GetCount() == kMaxSections || !m_sections.Add(key, flag))
            return false;
    }
    return true;
}

void NetGameConfig::Handle(FNetSession* session)
{
    if (!IsFromHostOrSelf(*this, session))
    {
        Refuse(*this, session);
        return;
    }
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return;
    // Read before the new values are applied, so that the pause event below is queued only on a
    // real change.
    const bool wasPaused = configuration->IsPaused();
    configuration->ApplyFromMap(*m_config, m_sections.GetCount() ? &m_sections : nullptr);
    NetAppGameLink& link = NetAppGameLink::Get();
    // The game gets the live configuration's root, not the message's map, so this has to follow
    // ApplyFromMap.
    if (link.IsGameRunning())
        link.SetGameConfiguration(configuration->GetRoot());
    // With the turn timer off, an update of zero elapsed time and zero limit replaces the timer
    // values that listeners got before.
    if (configuration->GetTurnTimerType() == ConfigKey::TURNTIMER_NONE)
        if (auto event = Events::Queue<LocalMachineEvent::TurnTimerUpdated>())
        {
            event->m_dElapsed = 0.0;
            event->m_uTimeLimit = 0;
        }
    Events::Queue<LocalMachineEvent::GameConfigChanged>();
    configuration->PostPlayerInfoChanged(&m_sections);
    const bool paused = configuration->IsPaused();
    if (paused != wasPaused)
        if (auto event = Events::Queue<LocalMachineEvent::GamePauseStateChanged>())
            event->m_bValue = paused ? 1 : 0;
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (app && app->IsInMainMenu())
        if (App::ModdingServices* modding = App::ModdingServices::Get())
            modding->SetConfigurationDirty();
    NetworkManager* manager = NetworkManager::Get();
    // Comes after the values are applied, so that the lobby's data is updated from the new
    // configuration.
    if (manager && manager->GetNetLobby())
        manager->UpdateLobbyMetaData();
}

// --- NetPlayerInfo ---
NetPlayerInfo::NetPlayerInfo() : FNetMessage(kNetAppPlayerInfo, 0), m_playerConfig(NewMap())
{
    m_bSystem = true;
}

NetPlayerInfo::NetPlayerInfo(int32_t playerID) : NetPlayerInfo()
{
    m_playerID = playerID;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // The null filter copies all of the player's values. If the player is not found, the message
    // keeps the id and an empty map.
    if (PlayerConfiguration* player = configuration ? configuration->GetPlayer(playerID) : nullptr)
        player->CopyToMap(*m_playerConfig, nullptr);
}

NetPlayerInfo::~NetPlayerInfo() = default;

int32_t NetPlayerInfo::ToString(char* buffer, uint32_t capacity) const
{
    // Room enough for any id: the fixed text takes 30 characters and the longest 32-bit number 11,
    // plus the terminator.
    char prefix[64];
    Format(prefix, sizeof prefix, "NetPlayerInfo : m_playerID(%i), ", m_playerID);
    return FormatWithMap(buffer, capacity, prefix, *m_playerConfig);
}

bool NetPlayerInfo::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_playerID) && m_playerConfig->Write(stream);
}

bool NetPlayerInfo::Read(Serialization::InputStream& stream)
{
    // Reset first, so that a message too short to hold an id names no player; Handle returns at
    // once on -1.
    m_playerID = -1;
    if (!FNetMessage::Read(stream) || !Fits(stream, 4))
        return false;
    ReadI32(stream, m_playerID);
    return m_playerConfig->Read(stream);
}

void NetPlayerInfo::Handle(FNetSession* session)
{
    if (m_playerID == -1)
        return;
    // Besides the host and this machine, a player may change its own entry: sender 3 may set
    // player 3, but player 4 only if it is the host or this machine.
    const bool mayApply = IsFromHostOrSelf(*this, session) || m_iSenderID == m_playerID;
    // GetPlayer below is reached only with an id from 0 to kPlayerSlots - 1; other ids are refused
    // and logged when there is a session.
    if (m_playerID < 0 || m_playerID >= ConfigKey::kPlayerSlots || !mayApply)
    {
        Refuse(*this, session);
        return;
    }
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    PlayerConfiguration* player = configuration ? configuration->GetPlayer(m_playerID) : nullptr;
    if (!player)
        return;
    player->ApplyFromMap(*m_playerConfig, nullptr);
    NetAppGameLink& link = NetAppGameLink::Get();
    if (link.IsGameRunning())
        link.SetGameConfiguration(configuration->GetRoot());
    if (auto event = Events::Queue<LocalMachineEvent::PlayerInfoChanged>())
        event->m_iValue = m_playerID;
}

// --- NetModStatus ---
NetModStatus::NetModStatus() : FNetMessage(kNetAppModStatus, 0)
{
}

NetModStatus::NetModStatus(int32_t state, uint64_t bytesDownloaded, uint64_t bytesTotal, int32_t modsRemaining,
                           int32_t modsTotal)
    : FNetMessage(kNetAppModStatus, 0), m_modState(state), m_iModsTotal(modsTotal), m_iModsRemaining(modsRemaining),
      m_uiBytesDownloaded(bytesDownloaded), m_uiBytesTotal(bytesTotal)
{
}

int32_t NetModStatus::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetModStatus : m_modState=%i, BytesDownloaded=%llu/%llu, ModsRemaining=%i/%i",
                  m_modState, static_cast<unsigned long long>(m_uiBytesDownloaded),
                  static_cast<unsigned long long>(m_uiBytesTotal), m_iModsRemaining, m_iModsTotal);
}

bool NetModStatus::Write(Serialization::OutputStream& stream) const
{
    // The total of mods goes out before the number remaining, while the constructor takes them the
    // other way round. Read follows the order used here.
    return FNetMessage::Write(stream) && WriteI32(stream, m_modState) && WriteU64Split(stream, m_uiBytesDownloaded) &&
           WriteU64Split(stream, m_uiBytesTotal) && WriteI32(stream, m_iModsTotal) &&
           WriteI32(stream, m_iModsRemaining);
}

bool NetModStatus::Read(Serialization::InputStream& stream)
{
    // The fields take 4 + 8 + 8 + 4 + 4 = 28 bytes. This one check stands in for testing each read
    // below, so kWireBytes has to change whenever a field is added or resized.
    if (!FNetMessage::Read(stream) || !Fits(stream, kWireBytes - kNetMessageHeaderBytes))
        return false;
    ReadI32(stream, m_modState);
    ReadU64Split(stream, m_uiBytesDownloaded);
    ReadU64Split(stream, m_uiBytesTotal);
    ReadI32(stream, m_iModsTotal);
    ReadI32(stream, m_iModsRemaining);
    return true;
}

void NetModStatus::Handle(FNetSession*)
{
    // No configuration changes here: the status goes to listeners along with the sender's id, so
    // they can tell whose mods it describes. A download of 5368709120 bytes shows up in m_iValueC
    // as 1073741824, its low 32 bits.
    if (auto event = Events::Queue<LocalMachineEvent::ModStatusUpdated>())
    {
        event->m_iValueA = m_iSenderID;
        event->m_iValueB = m_modState;
        // The record's third word holds the low half of the bytes downloaded, as scripts read it.
        event->m_iValueC = static_cast<int32_t>(static_cast<uint32_t>(m_uiBytesDownloaded));
        event->m_uValueD = m_uiBytesTotal;
        event->m_iValueE = m_iModsRemaining;
        event->m_iValueF = m_iModsTotal;
    }
}

// --- NetGameCoreMessage ---
NetGameCoreMessage::NetGameCoreMessage() : FNetMessage(kNetAppGameCoreMessage, kNetFlagRouteThroughHost | kNetFlagNoLog)
{
}

NetGameCoreMessage::NetGameCoreMessage(const void* data, uint32_t size) : NetGameCoreMessage()
{
    // The bytes are copied, so the caller may free its buffer afterwards. Null data or size 0
    // leaves the payload empty, and Handle ignores such a message.
    if (data && size)
        m_payload.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

int32_t NetGameCoreMessage::ToString(char* buffer, uint32_t capacity) const
{
    if (m_payload.empty())
        return Format(buffer, capacity, "NetGameCoreMessage : empty payload");
    uint32_t hash = 0;
    // A payload may be shorter than the 4 bytes of the hash; the bytes it lacks stay 0 from the
    // line above. On a little-endian machine the two bytes 01 02 print as 513. Copying also avoids
    // reading a 32-bit value from an unaligned address.
    std::memcpy(&hash, m_payload.data(), std::min<size_t>(4, m_payload.size()));
    return Format(buffer, capacity, "NetGameCoreMessage : MsgHash(%u) Size(%i)", hash,
                  static_cast<int32_t>(m_payload.size()));
}

bool NetGameCoreMessage::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteU32(stream, static_cast<uint32_t>(m_payload.size())) &&
           WriteBytes(stream, m_payload.data(), m_payload.size());
}

bool NetGameCoreMessage::Read(Serialization::InputStream& stream)
{
    m_payload.clear();
    if (!FNetMessage::Read(stream) || !Fits(stream, 4))
        return false;
    uint32_t length = 0;
    ReadU32(stream, length);
    // Length 0 is a valid message: the payload stays empty from the clear above and no bytes are
    // read.
    return length == 0 || ReadBytes(stream, length, m_payload);
}

void NetGameCoreMessage::Handle(FNetSession*)
{
    NetAppGameLink& link = NetAppGameLink::Get();
    // Without a running game the message is dropped, not kept for later.
    if (m_payload.empty() || !link.IsGameRunning())
        return;
    link.ReceiveNetMessage(m_iSenderID, m_payload.data(), static_cast<uint32_t>(m_payload.size()));
}

const NetApplicationMessageCreators& NetAppMessageCreators()
{
    static const NetApplicationMessageCreators creators{&CreateGameConfig, &CreatePlayerInfo, &CreateModStatus,
                                                        &CreateGameCoreMessage};
    return creators;
}

void RegisterNetAppMessages()
{
    // Each creator must be registered under the type its class passes to FNetMessage; otherwise
    // the factory would build one class and have it read another's bytes.
    const NetApplicationMessageCreators& creators = NetAppMessageCreators();
    FNetMessageFactory& factory = FNetMessageFactory::CreateInstance();
    FNetMessageFactory::RegisterMessage(factory, creators.gameConfiguration, kNetAppGameConfig);
    FNetMessageFactory::RegisterMessage(factory, creators.playerInformation, kNetAppPlayerInfo);
    FNetMessageFactory::RegisterMessage(factory, creators.modStatus, kNetAppModStatus);
    FNetMessageFactory::RegisterMessage(factory, creators.gameCoreMessage, kNetAppGameCoreMessage);
}
