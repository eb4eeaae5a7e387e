/*
 * Keeps each local player's options in a variant map and moves them between that map, the
 * application's option store and a save stream. One entry is current; reads look in the shared
 * locked values first and then in the current entry, while writes go to the current entry and are
 * dropped for a locked key. A table of option rows declares the store's options and marks those
 * copied to and from the map. Initialize sets the first entry, its defaults and the event
 * listeners. From then on the events switch the current player and write changed options back to
 * the store.
 */
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

using namespace ConfigurationKeys;

namespace
{
enum class OptionKind
{
    Int,
    Float,
    Text,
};

// Every row is declared in the store, but only Loaded rows travel between the store and the option
// maps; Declared rows live in the store alone.
enum class OptionMark
{
    Declared,
    Loaded,
};

// The default is text for every kind and is parsed when the row is declared. m_uHash is the key in
// the variant maps; the store is addressed by the ids that SectionIdOf and KeyIdOf make from the
// names.
struct OptionRow
{
    const char* m_pSection;
    const char* m_pKey;
    const char* m_pDefault;
    OptionKind m_eKind;
    const char* m_pDescription;
    OptionMark m_eMark;
    uint32_t m_uHash;
};

// Built by including the option list with USER_OPTION defined as a row, so a line added to the
// list is declared, and if marked Loaded also loaded and written, with no change here.
constexpr OptionRow kOptionRows[] = {
#define USER_OPTION(section, key, value, kind, description, mark)                                                      \
    {section, key, value, OptionKind::kind, description, OptionMark::mark, GameCore::MakeHashConstexpr(key)},
#include "App/GameCoreSupport/Configuration/UserOptions.def"
#undef USER_OPTION
};

uint32_t KeyIdOf(const OptionRow& row)
{
    return AppHost::Config::KeyId(row.m_pKey);
}

uint32_t SectionIdOf(const OptionRow& row)
{
    return AppHost::Config::SectionId(row.m_pSection);
}

// Gives null for an unknown key and for a Declared row alike, which is how WriteOption ignores
// changes to options that have no place in the map.
const OptionRow* FindLoadedRow(uint32_t key)
{
    for (const OptionRow& row : kOptionRows)
        if (row.m_eMark == OptionMark::Loaded && row.m_uHash == key)
            return &row;
    return nullptr;
}

// The float rule of the tooltip delay: Float as stored, the 32-bit kinds by their sign, the
// 64-bit kinds whole; out-of-line values and other kinds read 0.
float ReadFloat(const Data::TypedVariant& cell)
{
    if (cell.m_Value.IsArray())
        return 0.0f;
    const Data::Variant::Payload& value = cell.m_Value.m_Payload;
    switch (cell.m_eType)
    {
    case Data::dvt_Float:
        return value.m_fValue;
    case Data::dvt_Bool:
    case Data::dvt_char8:
        return float(value.m_aBytes[0]);
    // The sign matters here: the same 32 bits that read -2 as Int32 read about 4294967296 as
    // UInt32.
    case Data::dvt_UInt32:
        return float(value.m_uiValue);
    case Data::dvt_Int32:
        return float(value.m_iValue);
    case Data::dvt_Int64:
        return float(value.m_i64Value);
    case Data::dvt_UInt64:
        return float(value.m_ui64Value);
    default:
        return 0.0f;
    }
}

// Null while there is no application. Users of g_StoreSource test for that and fall back to 0, an
// empty text or doing nothing.
AppHost::Config* ApplicationStore()
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? &app->GetUserOptions() : nullptr;
}

bool GameViewIsCurrent()
{
    return GameCore::HasGameView();
}

// The store and the game check are reached through these two pointers so that tests can replace
// them. They are never null: the setters put the default function back when given null.
UserConfiguration::StoreSource g_StoreSource = &ApplicationStore;
UserConfiguration::GameRunningQuery g_GameRunning = &GameViewIsCurrent;

const uint32_t kHotseat = ConfigKey::HOTSEAT;
} // namespace

UserConfiguration* UserConfiguration::Get()
{
    static UserConfiguration s_Configuration;
    return &s_Configuration;
}

void UserConfiguration::DeclareUserOptions(AppHost::Config& store)
{
    for (const OptionRow& row : kOptionRows)
    {
        switch (row.m_eKind)
        {
        case OptionKind::Int:
            // Defaults of Int rows are read as decimal, so a hex default such as 0x10 would be
            // declared as 0.
            store.AddInt(row.m_pSection, row.m_pKey, int32_t(std::strtol(row.m_pDefault, nullptr, 10)),
                         row.m_pDescription);
            break;
        case OptionKind::Float:
            store.AddFloat(row.m_pSection, row.m_pKey, std::strtod(row.m_pDefault, nullptr), row.m_pDescription);
            break;
        case OptionKind::Text:
            store.AddString(row.m_pSection, row.m_pKey, row.m_pDefault, row.m_pDescription);
            break;
        }
    }
    store.version = 1;
}

void UserConfiguration::Initialize()
{
    m_Locked.Clear();
    if (m_Entries.empty())
        m_Entries.emplace_back();
    // Trims down to the first entry, which is reused rather than recreated, and becomes player 0
    // and current below.
    while (m_Entries.size() > 1)
        m_Entries.pop_back();
    Entry& first = m_Entries.front();
    first.options.Clear();
    first.playerId = 0;
    m_pCurrent = &first;

    // Initialize may run again for a new game. The flag keeps the listeners from being subscribed
    // twice, which would handle each event twice.
    if (!m_bListenersRegistered)
    {
        Events::Subscribe<SerialEvent::UserOptionChanged, &UserConfiguration::OnUserOptionChanged>(this);
        Events::Subscribe<GameCoreEvent::LocalPlayerChanged, &UserConfiguration::OnLocalPlayerChanged>(this);
        Events::Subscribe<SerialEvent::LoadComplete, &UserConfiguration::OnLoadComplete>(this);
        m_bListenersRegistered = true;
    }

    // These defaults go into the first entry only and not into the store. A later LoadOptions
    // replaces those that have a Loaded row.
    Data::TypedVariantMap& options = first.options;
    options.SetBool(ConfigKey::NoBasicHelp, false);
    options.SetBool(ConfigKey::AutoUnitCycle, true);
    options.SetBool(ConfigKey::ShowMapResources, true);
    options.SetBool(ConfigKey::ShowMapYield, false);
    options.SetBool(ConfigKey::QuickCombat, false);
    options.SetBool(ConfigKey::QuickMovement, false);
    options.SetBool(ConfigKey::EdgePan, false);
    options.SetBool(ConfigKey::AutoEndTurn, false);
    options.SetFloat(ConfigKey::PlotTooltipDelay, 1.1f);
}

// Writes straight into the current options without asking about locks. A locked key still reads
// its locked value, because Lookup tries m_Locked first; the loaded value shows once the lock is
// gone.
void UserConfiguration::LoadOptions(const AppHost::Config& store)
{
    Data::TypedVariantMap* options = CurrentOptions();
    if (!options)
        return;
    for (const OptionRow& row : kOptionRows)
    {
        if (row.m_eMark != OptionMark::Loaded)
            continue;
        // Only Float is told apart, and any other kind is read as an integer. A row marked Loaded
        // therefore has to be Int or Float; WriteOption relies on the same rule.
        if (row.m_eKind == OptionKind::Float)
            options->SetFloat(row.m_uHash, float(store.GetFloat(SectionIdOf(row), KeyIdOf(row))));
        else
            options->SetInt(row.m_uHash, store.GetInt(SectionIdOf(row), KeyIdOf(row)));
    }
}

void UserConfiguration::WriteOption(AppHost::Config& store, uint32_t key)
{
    if (!m_pCurrent)
        return;
    // In a running game only the local player's options may reach the store. With player 3 current
    // and player 0 local, nothing is written.
    if (g_GameRunning() && m_pCurrent->playerId != GameCore::GetLocalPlayerID())
        return;
    const OptionRow* row = FindLoadedRow(key);
    if (!row)
        return;
    // Takes the player's own value and not the one from Lookup, so a value locked for one game
    // never ends up in the stored options.
    const Data::TypedVariant& cell = Cell(&m_pCurrent->options, key);
    if (row->m_eKind == OptionKind::Float)
        store.SetFloat(SectionIdOf(*row), KeyIdOf(*row), double(ReadFloat(cell)));
    else
        store.SetInt(SectionIdOf(*row), KeyIdOf(*row), int32_t(ReadNumber(cell)));
}

// Each row passes through WriteOption, so its checks for a current player and for the local player
// hold here as well.
void UserConfiguration::CommitToOptions(AppHost::Config& store)
{
    for (const OptionRow& row : kOptionRows)
        if (row.m_eMark == OptionMark::Loaded)
            WriteOption(store, row.m_uHash);
}

// Read from the store on each call, past the option maps, so neither locks nor the current player
// affect it. The other getters down to IsNetMessageLoggingEnabled work the same way.
int32_t UserConfiguration::GetAutoSaveFrequency()
{
    const AppHost::Config* store = g_StoreSource();
    return store ? store->GetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("AutoSaveFrequency"))
                 : 0;
}

int32_t UserConfiguration::GetAutoSaveKeepCount()
{
    const AppHost::Config* store = g_StoreSource();
    return store ? store->GetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("AutoSaveKeepCount"))
                 : 0;
}

std::string UserConfiguration::GetLANPlayerName()
{
    const AppHost::Config* store = g_StoreSource();
    const char* name =
        store ? store->GetString(AppHost::Config::SectionId("Multiplayer"), AppHost::Config::KeyId("LANPlayerName"))
              : nullptr;
    return name ? name : "";
}

bool UserConfiguration::IsNetMessageLoggingEnabled()
{
    const AppHost::Config* store = g_StoreSource();
    return store && store->GetInt(AppHost::Config::SectionId("Logging"), AppHost::Config::KeyId("NetMessageLogs")) != 0;
}

// The order is version, locked map, entry count, then a player id and an option map for each
// entry. Read expects exactly this order. Which entry is current and the checkpoint are not
// written.
int UserConfiguration::Write(Serialization::OutputStream& stream) const
{
    // A save that lost part of this block would be misread, so every write is checked.
    bool written =
        stream.WriteU32(kStreamVersion) && m_Locked.Write(stream) && stream.WriteU32(uint32_t(m_Entries.size()));
    for (auto entry = m_Entries.begin(); written && entry != m_Entries.end(); ++entry)
        written = stream.WriteU32(uint32_t(entry->playerId)) && entry->options.Write(stream);
    return written ? 0 : kWriteFailed;
}

int UserConfiguration::Read(Serialization::InputStream& stream, bool merge)
{
    uint32_t version = 0;
    if (!stream.ReadExact(&version, 4))
        return kReadDamaged;
    // Older versions are accepted and read with this same layout; only a newer one is refused.
    if (version > kStreamVersion)
        return kReadNewerVersion;

    // The block comes from saves and other players: read all of it aside, then apply.
    Data::TypedVariantMap locked;
    if (!locked.Read(stream))
        return kReadDamaged;
    uint32_t count = 0;
    if (!stream.ReadExact(&count, 4))
        return kReadDamaged;
    // An entry is at least a player id and an empty map.
    constexpr uint64_t kSmallestEntry = 8;
    uint64_t left = 0;
    // Checked before the vector is sized, so a damaged count cannot ask for a huge allocation.
    // With 20 bytes left at most 20 / 8 = 2 entries are possible, and a count of 3 is refused.
    // When the stream cannot tell how much is left, only kMaxStreamEntries limits the count.
    if (count > kMaxStreamEntries || (stream.GetBytesLeft(left) && count > left / kSmallestEntry))
        return kReadDamaged;
    struct ReadEntry
    {
        int32_t playerId = 0;
        std::unique_ptr<Data::TypedVariantMap> options;
    };
    std::vector<ReadEntry> read(count);
    for (ReadEntry& entry : read)
    {
        uint32_t id = 0;
        if (!stream.ReadExact(&id, 4))
            return kReadDamaged;
        entry.playerId = int32_t(id);
        entry.options = std::make_unique<Data::TypedVariantMap>();
        if (!entry.options->Read(stream))
            return kReadDamaged;
    }

    // Nothing below returns an error, so a damaged block has left the configuration as it was.
    // With a count of 0 the locked values are still taken over, while the entries and the current
    // player stay.
    m_Locked.CopyFrom(locked, nullptr, merge);
    if (count == 0)
        return 0;
    while (m_Entries.size() > count)
        m_Entries.pop_back();
    while (m_Entries.size() < count)
        m_Entries.emplace_back();
    // Entries are paired by position and not by player id: the second entry of the stream goes
    // into the second one here, whichever player that held before.
    auto target = m_Entries.begin();
    for (ReadEntry& entry : read)
    {
        target->playerId = entry.playerId;
        target->options.CopyFrom(*entry.options, nullptr, merge);
        ++target;
    }
    // The entry that was current may have been removed above, so the pointer has to be set anew.
    // The first entry stands in until a player event switches to another.
    m_pCurrent = &m_Entries.front();
    return 0;
}

void UserConfiguration::LoadFromApplicationStore()
{
    if (const AppHost::Config* store = g_StoreSource())
        LoadOptions(*store);
}

// A player who already has an entry gets it back as it was left, with no reload from the store.
// Only a new entry is loaded. -1 means no player and changes nothing.
void UserConfiguration::SwitchToPlayer(int32_t playerId)
{
    if (playerId == -1 || (m_pCurrent && m_pCurrent->playerId == playerId))
        return;
    for (Entry& entry : m_Entries)
    {
        if (entry.playerId == playerId)
        {
            m_pCurrent = &entry;
            return;
        }
    }
    Entry& added = m_Entries.emplace_back();
    added.playerId = playerId;
    // Has to come before the load, which fills whichever entry is current; the other way round,
    // the previous player's options would be overwritten.
    m_pCurrent = &added;
    LoadFromApplicationStore();
}

// In hotseat several players keep entries of their own, and a reload would replace the current
// one's choices with the shared store's.
void UserConfiguration::ReloadOptionsUnlessHotseat(uint32_t gameMode)
{
    if (gameMode != kHotseat)
        LoadFromApplicationStore();
}

void UserConfiguration::ClearLockedValues(uint32_t gameMode)
{
    m_Locked.Clear();
    // Hotseat locks this key with an empty text, which the flag rule reads as false and the number
    // rule as 0, whatever the player's own option says.
    if (gameMode == kHotseat)
        SetLockedText(ConfigKey::AutoEndTurn, nullptr);
}

// A lock hides the player's value but does not change it: with true in the options and false
// locked, the result is false until the lock is removed.
const Data::TypedVariant& UserConfiguration::Lookup(uint32_t key) const
{
    if (const Data::TypedVariant* locked = m_Locked.Find(key))
        return *locked;
    return Cell(m_pCurrent ? &m_pCurrent->options : nullptr, key);
}

const Data::TypedVariant* UserConfiguration::GetValue(uint32_t key) const
{
    const Data::TypedVariant& cell = Lookup(key);
    return cell.IsNone() ? nullptr : &cell;
}

void UserConfiguration::SetValue(uint32_t key, const Data::TypedVariant& cell)
{
    // A write to a locked key is dropped without notice, not kept for the time after the lock.
    if (m_pCurrent && !IsValueLocked(key))
        m_pCurrent->options.SetCopy(key, cell);
}

// Locking freezes the value the current player has now. A key that is already locked keeps its
// earlier value, and a key missing from the options stays unlocked, since there is nothing to
// copy. Unlocking brings the player's own value back into view.
void UserConfiguration::LockValue(uint32_t key, bool lock)
{
    if (!lock)
    {
        m_Locked.Remove(key);
        return;
    }
    if (IsValueLocked(key) || !m_pCurrent)
        return;
    if (const Data::TypedVariant* current = m_pCurrent->options.Find(key))
        m_Locked.SetCopy(key, *current);
}

void UserConfiguration::SetLockedValue(uint32_t key, const Data::TypedVariant& cell)
{
    LockValue(key, true);
    // Replaces whatever LockValue copied and also covers the cases where it copied nothing, so the
    // key ends up locked to this cell even without a current player.
    m_Locked.SetCopy(key, cell);
}

void UserConfiguration::SetLockedText(uint32_t key, const char* text)
{
    LockValue(key, true);
    m_Locked.SetString(key, text ? text : "");
}

bool UserConfiguration::IsValueLocked(uint32_t key) const
{
    return m_Locked.Find(key) != nullptr;
}

// There is one checkpoint, and a second save replaces the first. It holds the current player's own
// options without the locked values.
void UserConfiguration::SaveCheckpoint()
{
    if (!m_pCurrent)
        return;
    m_Checkpoint.CopyFrom(m_pCurrent->options);
    m_bHasCheckpoint = true;
}

void UserConfiguration::RestoreCheckpoint()
{
    if (!m_bHasCheckpoint || !m_pCurrent)
        return;
    // The copy goes to whoever is current now, who need not be the player it was saved from. It
    // can be used once: a second restore without a new save does nothing.
    m_pCurrent->options.CopyFrom(m_Checkpoint);
    m_bHasCheckpoint = false;
}

namespace
{
// The getters generated below call each read rule with the cell alone, so the text rule needs this
// form without a fallback. It gives null when the cell holds no narrow text.
const char* ReadText(const Data::TypedVariant& cell)
{
    return ConfigurationKeys::ReadText(cell, nullptr);
}

// Typed stores: the current player's options, only when the key is not locked.
#define USER_STORE(kind, call)                                                                                         \
    void Store##kind(const UserConfiguration& self, Data::TypedVariantMap* options, uint32_t key,                      \
                     UserConfiguration::Kind##kind##Type value)                                                        \
    {                                                                                                                  \
        if (options && !self.IsValueLocked(key))                                                                       \
            options->call;                                                                                             \
    }
// These three define StoreBool, StoreInt and StoreText, so a setter row in the value table can
// only name one of these kinds. A null text is stored as an empty one.
USER_STORE(Bool, SetBool(key, value))
USER_STORE(Int, SetInt(key, value))
USER_STORE(Text, SetString(key, value ? value : ""))
#undef USER_STORE
} // namespace

// The typed getters and setters, one per row of the value table.
#define USER_GETTER(rule, getter, key)                                                                                 \
    UserConfiguration::Rule##rule##Type UserConfiguration::getter() const                                              \
    {                                                                                                                  \
        return Read##rule(Lookup(ConfigKey::key));                                                                     \
    }
// The kind is pasted into both the parameter type and the helper's name: a row of kind Bool takes
// KindBoolType and calls StoreBool, which leaves a locked key alone.
#define USER_SETTER(kind, setter, key)                                                                                 \
    void UserConfiguration::setter(Kind##kind##Type value)                                                             \
    {                                                                                                                  \
        Store##kind(*this, CurrentOptions(), ConfigKey::key, value);                                                   \
    }
#include "App/GameCoreSupport/Configuration/UserConfigurationValues.def"
#undef USER_GETTER
#undef USER_SETTER

// Goes through Lookup, so a locked delay wins, and ReadFloat also accepts a delay left as a whole
// number: Int32 2 gives 2.0.
float UserConfiguration::GetPlotTooltipDelay() const
{
    return ReadFloat(Lookup(ConfigKey::PlotTooltipDelay));
}

AppHost::Config* UserConfiguration::GetOptionsStore()
{
    return g_StoreSource();
}

void UserConfiguration::OnUserOptionChanged(const void* payload)
{
    const auto* data = static_cast<const SerialEvent::UserOptionData*>(payload);
    // Events with another section tag are ignored here. Keys without a Loaded row are dropped
    // later, in WriteOption.
    if (!data || data->m_uSection != kOptionChangedTag)
        return;
    if (AppHost::Config* store = g_StoreSource())
        WriteOption(*store, data->m_uNameHash);
}

void UserConfiguration::OnLocalPlayerChanged(const void* payload)
{
    if (!payload)
        return;
    int32_t playerId = -1;
    // The player id is the four bytes at offset 4 of the payload, so the sender must supply at
    // least 8 bytes. memcpy reads them without any demand on alignment.
    std::memcpy(&playerId, static_cast<const uint8_t*>(payload) + 4, sizeof playerId);
    if (playerId != -1)
        SwitchToPlayer(playerId);
}

void UserConfiguration::OnLoadComplete(const void*)
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return;
    // The id is fetched before the reference to the context is given back; the context is not
    // touched after Release.
    const int32_t playerId = context->GetLocalPlayerId();
    context->Release();
    if (playerId != -1)
        SwitchToPlayer(playerId);
}

void UserConfiguration::SetStoreSourceForTests(StoreSource source)
{
    g_StoreSource = source ? source : &ApplicationStore;
}

void UserConfiguration::SetGameRunningQueryForTests(GameRunningQuery query)
{
    g_GameRunning = query ? query : &GameViewIsCurrent;
}

// The current pointer refers into m_Entries and is cleared with them. The store source and the
// game query are left as they are and have their own setters.
void UserConfiguration::ResetForTests()
{
    m_pCurrent = nullptr;
    m_Entries.clear();
    m_Locked.Clear();
    m_Checkpoint.Clear();
    m_bHasCheckpoint = false;
    // Tests register the event systems afresh, which drops the listeners.
    m_bListenersRegistered = false;
}
