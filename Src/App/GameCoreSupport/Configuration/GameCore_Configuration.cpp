/*
 * Keeps one tree of variant maps together with cached access to its game, map and 64 player
 * sections. Reset prepares the tree, its registry and its listener, and Rebind finds or creates
 * the sections. The getters and setters work through the cached pointers, so code that replaces
 * tree content has to bind again, as SetFromMap, ApplyFromMap and ReplaceRoot do. Messages from
 * the gameplay library wrap its tree in a short-lived, non-owning instance and carry one slot's
 * values into the live one.
 */
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"

#include <new>

#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeyFilter.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

using namespace ConfigurationKeys;

GameCoreConfiguration* GameCoreConfiguration::Get()
{
    static GameCoreConfiguration* s_pLive = nullptr;
    if (!s_pLive)
        s_pLive = new (std::nothrow) GameCoreConfiguration();
    return s_pLive;
}

void GameCoreConfiguration::RegisterKeyNames(Data::TypedVariantManager& registry)
{
    RegisterGameKeyNames(registry);
}

GameCoreConfiguration::GameCoreConfiguration()
{
    Reset();
}

// A null root starts as not owned; Reset then creates one and takes ownership. Reset also empties
// an owned tree, so content passed in survives only when ownsRoot is false.
GameCoreConfiguration::GameCoreConfiguration(Data::TypedVariantMap* root, bool ownsRoot)
    : m_pRoot(root), m_bOwnsRoot(root && ownsRoot)
{
    Reset();
}

// The body runs before the members are destroyed, so m_Registry still exists while the tree that
// points to it is deleted.
GameCoreConfiguration::~GameCoreConfiguration()
{
    if (m_bOwnsRoot)
        delete m_pRoot;
}

void GameCoreConfiguration::CreateOwnedRoot()
{
    m_pRoot = new Data::TypedVariantMap(&m_Registry);
    m_bOwnsRoot = true;
}

void GameCoreConfiguration::Reset()
{
    if (!m_pRoot)
        CreateOwnedRoot();
    // A borrowed tree skips this block: it keeps its content, manager and listener, and
    // m_pListener stays null.
    if (m_bOwnsRoot)
    {
        m_pRoot->Clear();
        m_Registry.Clear();
        m_pRoot->SetManager(&m_Registry);
        m_pListener = std::make_shared<ConfigurationChangeListener>();
        // The listener has to be on the root before Rebind, which hands the root's listener on to
        // the game and map sections.
        m_pRoot->SetListener(m_pListener);
    }
    RegisterKeyNames(m_Registry);
    Rebind();
    m_pRoot->AskListener(1, nullptr);
}

// Needed after the root's content is replaced, since the cached pointers may then refer to
// containers that are gone.
void GameCoreConfiguration::Rebind()
{
    PlayerConfiguration::RegisterKeyNames(m_Registry);
    MapPinConfiguration::RegisterKeyNames(m_Registry);
    for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
        m_Players[size_t(slot)].Bind(slot, this);
    MapConfiguration::RegisterKeyNames(m_Registry);
    m_Map.Bind(m_pRoot);
    BindGameRoot();
}

void GameCoreConfiguration::BindGameRoot()
{
    m_pGame = nullptr;
    if (!m_pRoot)
        return;
    const Data::TypedVariant* cell = m_pRoot->Find(ConfigKey::GAME_ROOT);
    // Decided before BindContainer runs, because that call creates a missing map and would hide
    // the difference.
    const bool existed = cell && cell->m_eType == Data::dvt_TypedVariantMap && cell->AsTypedVariantMap();
    m_pGame = ConfigurationBinding::BindContainer(m_pRoot, ConfigKey::GAME_ROOT, m_pRoot->GetManager());
    if (!m_pGame)
        return;
    // Only a newly made game map is given its type; one that came with the tree keeps the value it
    // has.
    if (!existed)
        m_pGame->SetUInt(ConfigKey::CONFIGURATION_TYPE, ConfigKey::CONFIGURATION_GAME);
    // A game map that came with a copied or read tree gets the listener too, so later changes
    // to game settings are logged and announced like the map's and the players'.
    m_pGame->SetListener(m_pRoot->GetListener());
}

PlayerConfiguration* GameCoreConfiguration::GetPlayer(int slot)
{
    return slot >= 0 && slot < ConfigKey::kPlayerSlots ? &m_Players[size_t(slot)] : nullptr;
}

void GameCoreConfiguration::SetFromMap(const Data::TypedVariantMap& source)
{
    if (!m_pRoot)
        CreateOwnedRoot();
    Data::TypedVariantManager* manager = m_pRoot->GetManager();
    m_pRoot->CopyFrom(source);
    // The tree keeps this configuration's manager: the source's may not outlive the copy.
    ConfigurationBinding::AdoptManager(*m_pRoot, manager);
    Rebind();
}

// Copies the sections the filter names, or the whole tree without a filter, and renews only the
// bindings the copy can have touched. A filter holding just MAP_ROOT rebinds m_Map and leaves
// m_pGame and the players alone.
void GameCoreConfiguration::ApplyFromMap(const Data::TypedVariantMap& source, ConfigurationKeyFilter* filter)
{
    if (!m_pRoot || &source == m_pRoot)
        return;
    Data::KeyList keys;
    if (filter)
        keys = filter->GetKeyList();
    // The copy would adopt the peer map's manager; the tree keeps its own.
    Data::TypedVariantManager* manager = m_pRoot->GetManager();
    m_pRoot->CopyFrom(source, filter ? &keys : nullptr);
    ConfigurationBinding::AdoptManager(*m_pRoot, manager);
    if (!filter || filter->Contains(ConfigKey::GAME_ROOT))
        BindGameRoot();
    if (!filter || filter->Contains(ConfigKey::MAP_ROOT))
        m_Map.Bind(m_pRoot);
    for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
        if (!filter || filter->Contains(GetPlayerRoot(slot).m_uHash))
            m_Players[size_t(slot)].Bind(slot, this);
}

void GameCoreConfiguration::CopyToMap(Data::TypedVariantMap& target, ConfigurationKeyFilter* filter) const
{
    if (!m_pRoot || &target == m_pRoot)
        return;
    Data::KeyList keys;
    if (filter)
        keys = filter->GetKeyList();
    target.CopyFrom(*m_pRoot, filter ? &keys : nullptr);
}

// Adds only keys the filter lacks, so it also works on a filter that is partly filled. An empty
// filter ends with 66 keys when players are included (64 slots, map and game), else with 2.
void GameCoreConfiguration::BuildKeyFilter(ConfigurationKeyFilter& filter, bool includePlayers) const
{
    if (includePlayers)
        for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
            if (!filter.Contains(GetPlayerRoot(slot).m_uHash))
                filter.Add(GetPlayerRoot(slot).m_uHash, 0);
    if (!filter.Contains(ConfigKey::MAP_ROOT))
        filter.Add(ConfigKey::MAP_ROOT, 0);
    if (!filter.Contains(ConfigKey::GAME_ROOT))
        filter.Add(ConfigKey::GAME_ROOT, 0);
}

bool GameCoreConfiguration::WriteGameConfiguration(Serialization::OutputStream& stream) const
{
    return m_pRoot && stream.WriteU32(kStreamVersion) && m_pRoot->Write(stream);
}

bool GameCoreConfiguration::ReadGameConfiguration(Serialization::InputStream& stream)
{
    if (!m_pRoot)
        return false;
    // Any version is read the same way.
    uint32_t version = 0;
    if (!stream.ReadExact(&version, 4))
        return false;
    // Made with the tree's own manager, so no AdoptManager pass follows the replacement as it does
    // in SetFromMap.
    Data::TypedVariantMap loaded(m_pRoot->GetManager());
    if (!loaded.Read(stream))
        return false;
    ReplaceRoot(loaded);
    return true;
}

// Replaces the content but keeps the root object, so pointers from GetRoot stay valid. Clearing
// first drops keys the source lacks, which a merge alone would leave behind.
void GameCoreConfiguration::ReplaceRoot(Data::TypedVariantMap& source)
{
    m_pRoot->Clear();
    m_pRoot->MergeFrom(source);
    Rebind();
}

// Asks the root for its listener because m_pListener is null over a borrowed tree. When the root
// has no listener of this type the result stays as constructed; otherwise it records the earlier
// enabled state.
ChangeTrackingSuspension GameCoreConfiguration::SuspendChangeTracking()
{
    ChangeTrackingSuspension suspension;
    if (m_pRoot)
        if (auto* listener = dynamic_cast<ConfigurationChangeListener*>(m_pRoot->GetListener().get()))
        {
            suspension.m_pListener = listener;
            suspension.m_bPrevious = listener->SetEnabled(false);
        }
    return suspension;
}

uint32_t GameCoreConfiguration::GetGameMode() const
{
    return m_pGame ? ReadNumber(m_pGame->FindOrNone(ConfigKey::GAME_MODE)) : 0;
}

void GameCoreConfiguration::SetGameMode(uint32_t mode)
{
    if (m_pGame)
        m_pGame->SetUInt(ConfigKey::GAME_MODE, mode);
}

bool GameCoreConfiguration::IsPaused() const
{
    return m_pGame && ReadFlag(m_pGame->FindOrNone(ConfigKey::GAME_PAUSED));
}

void GameCoreConfiguration::SetPaused(bool paused)
{
    if (m_pGame)
        m_pGame->SetBool(ConfigKey::GAME_PAUSED, paused);
}

bool GameCoreConfiguration::IsAnyMultiplayer() const
{
    // The number rule reads anything but an inline number as 0, never the single-player hash.
    return GetGameMode() != ConfigKey::SINGLEPLAYER;
}

bool GameCoreConfiguration::IsHotseat() const
{
    return GetGameMode() == ConfigKey::HOTSEAT;
}

bool GameCoreConfiguration::IsLANMultiplayer() const
{
    return GetGameMode() == ConfigKey::LAN;
}

bool GameCoreConfiguration::IsInternetMultiplayer() const
{
    return GetGameMode() == ConfigKey::INTERNET;
}

// Hotseat is left out: with HOTSEAT stored, IsAnyMultiplayer is true and this is false.
bool GameCoreConfiguration::IsNetworkMultiplayer() const
{
    const uint32_t mode = GetGameMode();
    return mode == ConfigKey::LAN || mode == ConfigKey::NETWORKMULTIPLAYER || mode == ConfigKey::INTERNET;
}

void GameCoreConfiguration::ApplyLoadedConfiguration(const Data::TypedVariantMap& source)
{
    GameCoreConfiguration* live = Get();
    if (!live)
        return;
    // Has to be read before SetFromMap replaces the flag. A change from false to true queues one
    // pause event with value 1; true to true queues none.
    const bool wasPaused = live->IsPaused();
    live->SetFromMap(source);
    Events::Queue<LocalMachineEvent::GameConfigChanged>();
    live->PostPlayerInfoChanged(nullptr);
    const bool paused = live->IsPaused();
    if (paused != wasPaused)
        if (auto event = Events::Queue<LocalMachineEvent::GamePauseStateChanged>())
            event->m_bValue = paused ? 1 : 0;
}

void GameCoreConfiguration::PostPlayerInfoChanged(const ConfigurationKeyFilter* filter) const
{
    // An empty filter means every slot, but a filter without player roots is not empty: one
    // holding only GAME_ROOT queues nothing, and one holding only PLAYER_3 queues a single event
    // with value 3.
    const bool all = !filter || filter->GetCount() == 0;
    for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
    {
        if (!all && !filter->Contains(GetPlayerRoot(slot).m_uHash))
            continue;
        if (auto event = Events::Queue<LocalMachineEvent::PlayerInfoChanged>())
            event->m_iValue = slot;
    }
}

namespace
{
// Fixed by the gameplay library.
constexpr uint32_t kPlayerUpdateMessage = 0x2fa6252bu;
constexpr uint32_t kPlayerValueMessage = 0x6d134254u;
constexpr uint32_t kFieldWhat = 0xa1e5a149u;
constexpr uint32_t kFieldSlot = 0xf06a2af2u;
constexpr uint32_t kUpdateWithColor = 0x237ddda8u;
constexpr uint32_t kUpdatePlain = 0x45cc4a59u;
} // namespace

void* GameCoreConfiguration::OnGameplayConfigurationMessage(uint32_t kind, const Data::TypedVariantMap* message,
                                                            Data::TypedVariantMap* root)
{
    GameCoreConfiguration* live = Get();
    if (!message || !root || !live)
        return nullptr;
    const Data::TypedVariant& what = message->FindOrNone(kFieldWhat);
    const uint32_t slot = ReadNumber(message->FindOrNone(kFieldSlot));
    // The number is unsigned, so a stored -1 reads as 0xFFFFFFFF and is turned away here too,
    // which keeps the array index within 0 to 63.
    if (slot >= uint32_t(ConfigKey::kPlayerSlots))
        return nullptr;
    if (kind == kPlayerUpdateMessage)
    {
        // Only an inline number names the update.
        if (what.m_Value.IsArray() || !IsPresent(what))
            return nullptr;
        const uint32_t update = ReadNumber(what);
        if (update != kUpdateWithColor && update != kUpdatePlain)
            return nullptr;
        // Being non-owning, this instance binds to the library's tree without clearing it and
        // leaves it in place when destroyed.
        GameCoreConfiguration library(root, false);
        if (update == kUpdateWithColor)
            PlayerColors::ChoosePlayerColor(library, int(slot));
        // Runs after the colour choice so that the live slot receives the new colour. When root is
        // the live tree there is nothing to carry over.
        if (root != live->GetRoot())
            live->m_Players[slot] = library.m_Players[slot];
    }
    else if (kind == kPlayerValueMessage)
    {
        const uint32_t key = ReadNumber(what);
        GameCoreConfiguration library(root, false);
        Data::TypedVariantMap* from = library.m_Players[slot].GetMap();
        Data::TypedVariantMap* to = live->m_Players[slot].GetMap();
        if (from == to || !from || !to)
            return nullptr;
        const Data::TypedVariant* value = from->Find(key);
        // Only a key the live slot already has is overwritten; one found in the library's tree
        // alone is not added.
        if (value && to->Find(key))
        {
            Data::TypedVariantManager* manager = to->GetManager();
            to->SetCopy(key, *value);
            // A copied container would keep the library tree's manager.
            ConfigurationBinding::AdoptManager(*to, manager);
        }
    }
    return nullptr;
}

// A started game gives every slot in use that has no colour yet its colour.
void GameCoreConfiguration::AssignPlayerColors()
{
    PlayerColors::AssignMissingPlayerColors(*this);
}
