/*
 * Keeps two in-memory tables read from the gameplay database, packed colours sorted by type hash
 * and player colours keyed by it, and hands out player colours to configuration slots. Initialize
 * stores a connection source, subscribes to content changes and loads; a change event asks the
 * source for the current connection and loads again. PlayerColors::Load resolves its colour names
 * through Colors::FindColor, so the Colors table has to be filled first, at start and on each
 * reload.
 */
#include "App/GameCoreSupport/Configuration/Colors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "Database/Database.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCore/GameCore_Hash.h"

namespace
{
constexpr uint8_t kActiveContentChanged = 0x02;
constexpr uint32_t kNoColor = 0xFFFFFFFFu;
constexpr int kSlots = 64;
constexpr const char* kDefaultName = "PLAYERCOLOR_DEFAULT";

// m_Entry.m_pName points into m_Name, so an object must not be copied or moved after SetName: the
// copy would point at the old string. The std::map that holds these never moves its nodes on
// insertion.
struct StoredPlayerColor
{
    PlayerColors::Entry m_Entry;
    std::string m_Name;

    void SetName(const char* name)
    {
        m_Name = name;
        m_Entry.m_pName = m_Name.c_str();
    }
};

struct ColorState
{
    std::vector<Colors::Entry> m_Table;
    Colors::ConnectionSource m_pSource = nullptr;
    bool m_bListening = false;
};

struct PlayerColorState
{
    std::map<uint32_t, StoredPlayerColor> m_Table;
    StoredPlayerColor m_Default;
    uint32_t m_uDefaultKey = 0;
    Colors::ConnectionSource m_pSource = nullptr;
    bool m_bListening = false;
};

ColorState& ColorTables()
{
    static ColorState state;
    return state;
}

PlayerColorState& PlayerColorTables()
{
    static PlayerColorState state;
    return state;
}

// The listener object the event system calls back.
struct ContentListener
{
    void OnColors(const void* payload) { Colors::OnContentChanged(payload); }
    void OnPlayerColors(const void* payload) { PlayerColors::OnContentChanged(payload); }
};

ContentListener& Listener()
{
    static ContentListener listener;
    return listener;
}

Events::ListenerDelegate ColorsDelegate()
{
    return Events::ListenerDelegate::Bind<&ContentListener::OnColors>(&Listener());
}

Events::ListenerDelegate PlayerColorsDelegate()
{
    return Events::ListenerDelegate::Bind<&ContentListener::OnPlayerColors>(&Listener());
}

// The payload's first byte holds the flags and only bit 1 counts here: 0x03 triggers a reload,
// 0x01 or a null payload does not.
bool ActiveContentChanged(const void* payload)
{
    return payload && (*static_cast<const uint8_t*>(payload) & kActiveContentChanged) != 0;
}

// The first test is a negation because NaN fails every comparison and so ends up as 0 too.
uint32_t Channel(double value, int shift)
{
    // Outside [0, 1] a channel would spill into its neighbours' bytes.
    if (!(value > 0.0))
        return 0;
    if (value > 1.0)
        value = 1.0;
    // Truncates, so 0.5 gives 127.5 and then 127; PackColor(1.0, 0.5, 0.0, 1.0) is therefore
    // 0xFF007FFF.
    return uint32_t(value * 255.0) << shift;
}

bool HasType(const char* type)
{
    return type && *type;
}

// The table has the key, or it is the default key.
bool IsKnownColor(uint32_t type)
{
    // The default key is 0 before the first load, which is also what an absent type reads.
    const PlayerColorState& state = PlayerColorTables();
    return (type == state.m_uDefaultKey && type != 0) || state.m_Table.count(type) != 0;
}

// Only slots with a map and the status SS_COMPUTER or SS_TAKEN hold a colour; one left in a slot
// of another status is free to reuse. The slot itself is skipped, so its present colour does not
// block it.
bool UsedByOther(GameCoreConfiguration& configuration, int slot, uint32_t color)
{
    for (int other = 0; other < kSlots; ++other)
    {
        if (other == slot)
            continue;
        const PlayerConfiguration* player = configuration.GetPlayer(other);
        if (!player || !player->GetMap())
            continue;
        const int32_t status = player->GetSlotStatus();
        if ((status == SS_COMPUTER || status == SS_TAKEN) && player->GetColor() == color)
            return true;
    }
    return false;
}
} // namespace

namespace Colors
{
uint32_t PackColor(double red, double green, double blue, double alpha)
{
    return Channel(alpha, 24) | Channel(blue, 16) | Channel(green, 8) | Channel(red, 0);
}

void Initialize(ConnectionSource source)
{
    ColorState& state = ColorTables();
    state.m_pSource = source;
    // A repeated Initialize replaces the source and reloads, but must not subscribe a second time.
    if (!state.m_bListening)
    {
        Events::Subscribe<SerialEvent::FinishedGameplayContentChange>(ColorsDelegate());
        state.m_bListening = true;
    }
    Load(source ? source() : nullptr);
}

void Shutdown()
{
    ColorState& state = ColorTables();
    if (state.m_bListening)
        Events::Unsubscribe<SerialEvent::FinishedGameplayContentChange>(ColorsDelegate());
    state.m_bListening = false;
    state.m_pSource = nullptr;
    std::vector<Entry>().swap(state.m_Table);
}

void Load(Database::IDatabaseConnection1* connection)
{
    std::vector<Entry>& table = ColorTables().m_Table;
    // Cleared before the connection is checked, so a null connection leaves an empty table and
    // lookups return their fallback.
    table.clear();
    if (!connection)
        return;
    Database::DatabaseQuery* count = connection->Prepare("SELECT count(*) from Colors");
    Database::DatabaseQuery* rows = connection->Prepare("SELECT Type, Red, Green, Blue, Alpha from Colors");
    if (count && rows)
    {
        if (count->Step())
        {
            const int64_t rowCount = count->GetColumnInt64(0);
            // The count only sizes the allocation; the rows read below decide the content. The
            // bounds keep negative counts and those of 2^24 and up away from reserve.
            if (rowCount > 0 && rowCount < (int64_t(1) << 24))
                table.reserve(size_t(rowCount));
        }
        while (rows->Step())
        {
            const char* type = rows->GetColumnText(0);
            if (!HasType(type))
                continue;
            table.push_back({PackColor(rows->GetColumnDouble(1), rows->GetColumnDouble(2), rows->GetColumnDouble(3),
                                       rows->GetColumnDouble(4)),
                             GameCore::MakeHash(type)});
        }
        // FindColor's binary search needs ascending hashes. The stable sort keeps equal hashes in
        // query order and lower_bound lands on the first of them, so the earliest row wins.
        std::stable_sort(table.begin(), table.end(),
                         [](const Entry& a, const Entry& b) { return a.m_uType < b.m_uType; });
    }
    if (count)
        count->Release();
    if (rows)
        rows->Release();
}

void OnContentChanged(const void* payload)
{
    if (!ActiveContentChanged(payload))
        return;
    ColorState& state = ColorTables();
    Load(state.m_pSource ? state.m_pSource() : nullptr);
}

uint32_t FindColor(uint32_t type, uint32_t fallback)
{
    const std::vector<Entry>& table = ColorTables().m_Table;
    auto at = std::lower_bound(table.begin(), table.end(), type,
                               [](const Entry& entry, uint32_t key) { return entry.m_uType < key; });
    return at != table.end() && at->m_uType == type ? at->m_uColor : fallback;
}

uint32_t GetCount()
{
    return uint32_t(ColorTables().m_Table.size());
}

// An unknown key gets the default entry. A reference into the table, and its m_pName, are valid
// only until the next load or shutdown clears the map.
const PlayerColors::Entry& FindPlayerColor(uint32_t type)
{
    const PlayerColorState& state = PlayerColorTables();
    auto at = state.m_Table.find(type);
    return at != state.m_Table.end() ? at->second.m_Entry : state.m_Default.m_Entry;
}
} // namespace Colors

namespace PlayerColors
{
void Initialize(Colors::ConnectionSource source)
{
    PlayerColorState& state = PlayerColorTables();
    state.m_pSource = source;
    if (!state.m_bListening)
    {
        Events::Subscribe<SerialEvent::FinishedGameplayContentChange>(PlayerColorsDelegate());
        state.m_bListening = true;
    }
    Load(source ? source() : nullptr);
}

void Shutdown()
{
    PlayerColorState& state = PlayerColorTables();
    if (state.m_bListening)
        Events::Unsubscribe<SerialEvent::FinishedGameplayContentChange>(PlayerColorsDelegate());
    state.m_bListening = false;
    state.m_pSource = nullptr;
    state.m_Table.clear();
    // Resetting the entry first drops m_pName before the string behind it is freed.
    state.m_Default.m_Entry = Entry{};
    std::string().swap(state.m_Default.m_Name);
    state.m_uDefaultKey = 0;
}

void Load(Database::IDatabaseConnection1* connection)
{
    PlayerColorState& state = PlayerColorTables();
    state.m_Table.clear();
    Database::DatabaseQuery* rows =
        connection ? connection->Prepare("SELECT Type, Usage, PrimaryColor, SecondaryColor, TextColor from "
                                         "PlayerColors order by Type")
                   : nullptr;
    while (rows && rows->Step())
    {
        const char* type = rows->GetColumnText(0);
        if (!HasType(type))
            continue;
        // A Type that occurs twice writes to the same entry, so here the last row wins, unlike in
        // the Colors table.
        StoredPlayerColor& stored = state.m_Table[GameCore::MakeHash(type)];
        stored.m_Entry.m_uUsage = GameCore::MakeHash(rows->GetColumnText(1));
        // Colour names are resolved now, not at lookup, so a reloaded Colors table does not reach
        // these entries until this runs again. A name without a colour yields 0xFFFFFFFF.
        stored.m_Entry.m_uPrimary = Colors::FindColor(GameCore::MakeHash(rows->GetColumnText(2)), kNoColor);
        stored.m_Entry.m_uSecondary = Colors::FindColor(GameCore::MakeHash(rows->GetColumnText(3)), kNoColor);
        stored.m_Entry.m_uText = Colors::FindColor(GameCore::MakeHash(rows->GetColumnText(4)), kNoColor);
        stored.SetName(type);
    }
    // Reached without a connection or rows too, so the default entry has its key and name after
    // any load.
    state.m_uDefaultKey = GameCore::MakeHash(kDefaultName);
    state.m_Default.SetName(kDefaultName);
    if (rows)
        rows->Release();
}

void OnContentChanged(const void* payload)
{
    if (!ActiveContentChanged(payload))
        return;
    PlayerColorState& state = PlayerColorTables();
    Load(state.m_pSource ? state.m_pSource() : nullptr);
}

const Entry* FindEntryOrNull(uint32_t type)
{
    const PlayerColorState& state = PlayerColorTables();
    auto at = state.m_Table.find(type);
    if (at != state.m_Table.end())
        return &at->second.m_Entry;
    // A database row with the default's name was already found in the table above and takes
    // precedence over the built-in entry. The zero test keeps type 0 from matching before the
    // first load.
    return type == state.m_uDefaultKey && state.m_uDefaultKey != 0 ? &state.m_Default.m_Entry : nullptr;
}

const Entry& GetDefaultEntry()
{
    return PlayerColorTables().m_Default.m_Entry;
}

uint32_t GetDefaultKey()
{
    return PlayerColorTables().m_uDefaultKey;
}

uint32_t GetCount()
{
    return uint32_t(PlayerColorTables().m_Table.size());
}

uint32_t GetKeyAt(uint32_t index)
{
    const std::map<uint32_t, StoredPlayerColor>& table = PlayerColorTables().m_Table;
    if (index >= table.size())
        return 0;
    // A map has no random access, so this walks index nodes from the start; the range check above
    // keeps it from stepping past the end.
    return std::next(table.begin(), index)->first;
}

// The Aurevant type is looked at only if the leader's type is no known colour. If the leader's
// colour is known but in use, the search goes straight to the major colours. When none of those is
// free, the player keeps the value it had.
void ChoosePlayerColor(GameCoreConfiguration& configuration, int slot)
{
    PlayerConfiguration* player = configuration.GetPlayer(slot);
    if (!player || !player->GetMap())
        return;
    uint32_t candidate = player->GetLeaderTypeID();
    if (!IsKnownColor(candidate))
    {
        candidate = player->GetAurevantTypeID();
        if (!IsKnownColor(candidate))
            candidate = kNoColor;
    }
    if (candidate != kNoColor && !UsedByOther(configuration, slot, candidate))
    {
        player->SetColor(int32_t(candidate));
        return;
    }
    for (const auto& [key, stored] : PlayerColorTables().m_Table)
    {
        if (stored.m_Entry.m_uUsage == kUsageMajor && !UsedByOther(configuration, slot, key))
        {
            player->SetColor(int32_t(key));
            return;
        }
    }
}

// Each choice is stored before the next slot is looked at, so UsedByOther sees it. If slots 2 and
// 5 lack a colour and share a leader whose colour is free, slot 2 gets it and slot 5 a free major
// colour.
void AssignMissingPlayerColors(GameCoreConfiguration& configuration)
{
    for (int slot = 0; slot < kSlots; ++slot)
    {
        PlayerConfiguration* player = configuration.GetPlayer(slot);
        if (!player || !player->GetMap())
            continue;
        const int32_t status = player->GetSlotStatus();
        if ((status == SS_COMPUTER || status == SS_TAKEN) && player->GetColor() == kNoColor)
            ChoosePlayerColor(configuration, slot);
    }
}
} // namespace PlayerColors
