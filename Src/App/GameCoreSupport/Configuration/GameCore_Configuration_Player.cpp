/*
 * Implements one player slot as a typed view over a nested map in the configuration's root. Bind
 * attaches the view to a slot; getters then read cells of that map, setters write them, and the
 * slot tests reduce SLOT_STATUS to a bit checked against a table of masks. The slot also keeps a
 * vector of pin objects that point into the nested MAP_PINS map. Code that replaces, clears or
 * removes that data must therefore refresh the vector through RebuildPins. Whole-map copies into
 * the slot also need their manager put back to the slot's own.
 */
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"

#include <cstring>
#include <string>

#include "App/GameCoreSupport/Configuration/ConfigurationKeyFilter.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_TypeNames.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "DataVariant/Data_TypedVariantMap.h"

void PlayerConfiguration::RegisterKeyNames(Data::TypedVariantManager& registry)
{
    ConfigurationKeys::RegisterTable(registry, ConfigurationKeys::KeyTable::D);
}

void PlayerConfiguration::Bind(int slot, GameCoreConfiguration* configuration)
{
    m_Pins.clear();
    m_iId = slot;
    m_pOwner = configuration;
    m_pRoot = configuration ? configuration->GetRoot() : nullptr;
    m_pMap = nullptr;
    // A slot outside the valid range leaves the map null, so the object then behaves as unbound
    // although it keeps the id.
    if (!m_pRoot || slot < 0 || slot >= ConfigKey::kPlayerSlots)
        return;
    m_pMap = ConfigurationBinding::BindContainer(m_pRoot, ConfigurationKeys::GetPlayerRoot(slot).m_uHash,
                                                 &configuration->GetRegistry());
    if (!m_pMap)
        return;
    m_pMap->SetUInt(ConfigKey::CONFIGURATION_TYPE, ConfigKey::CONFIGURATION_PLAYER);
    m_pMap->SetListener(m_pRoot->GetListener());
    m_pMap->SetInt(ConfigKey::PLAYER_ID, slot);
    // Must precede RebuildPins, which passes this map's manager on to the pin maps it creates.
    m_pMap->SetManager(m_pRoot->GetManager());
    RebuildPins();
}

PlayerConfiguration& PlayerConfiguration::operator=(const PlayerConfiguration& other)
{
    if (this == &other || !m_pMap)
        return *this;
    // The copy would adopt the other tree's manager, which may be the gameplay library's and
    // go away with it; this slot keeps its own.
    Data::TypedVariantManager* manager = m_pMap->GetManager();
    // An unbound source empties this slot; PLAYER_ID and an empty MAP_PINS map are put back below.
    if (other.m_pMap)
        m_pMap->CopyFrom(*other.m_pMap);
    else
        m_pMap->Clear();
    ConfigurationBinding::AdoptManager(*m_pMap, manager);
    // A copied PLAYER_ID would name the source slot in the log and to the gameplay library.
    if (m_iId >= 0)
        m_pMap->SetInt(ConfigKey::PLAYER_ID, m_iId);
    // The old pin objects may point at nested maps that the copy has replaced.
    RebuildPins();
    return *this;
}

namespace
{
// Only text is folded, so upper must already be in capitals. Neither may be null.
bool EqualsAsciiNoCase(const char* text, const char* upper)
{
    for (; *text && *upper; ++text, ++upper)
    {
        char c = *text;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != *upper)
            return false;
    }
    // Equal only if both strings ended together: "RANDOM1" against "RANDOM" stops at '1' and
    // fails.
    return *text == *upper;
}

// Length of the longest prefix of at most limit bytes that ends on a UTF-8 character boundary.
size_t CutAtCharacter(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    // With limit 127 and a three-byte character at bytes 126 to 128, byte 127 is a continuation
    // byte, so the cut moves back to 126 and drops the whole character. Reading text[cut] stays
    // inside the text because length is greater than limit here.
    size_t cut = limit;
    // Step back over continuation bytes so the cut does not split a sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Counted in bytes before SetNickName adds its backslashes, so the stored name can be longer.
constexpr size_t kNickNameLimit = 127;
// What the getters return for a missing difficulty or color, and what SetHandicapTypeID takes as
// the request to remove the key.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;
constexpr uint32_t kRandomLeader = 0xFFFFFFFFu;

// Slot tests as masks over SLOT_STATUS: bit 0 to 4 the statuses, bit 5 absent or not a number.
constexpr uint32_t kAbsent = 1u << 5;
constexpr uint32_t Bit(SlotStatus status)
{
    return 1u << status;
}
// These values index kSlotTests, so both must keep the same order.
enum SlotTest
{
    kAvailable,
    kAI,
    kHuman,
    kObserver,
    kParticipant,
    kPossibleParticipant,
    kInUse,
};
// SS_CLOSED is in none of the masks, so a closed slot fails every test. As an example,
// kParticipant is 2 | 8 = 10, which matches a computer (bit 1) or a taken slot (bit 3).
constexpr uint32_t kSlotTests[] = {
    kAbsent | Bit(SS_OPEN),
    Bit(SS_COMPUTER),
    Bit(SS_TAKEN),
    Bit(SS_OBSERVER),
    Bit(SS_COMPUTER) | Bit(SS_TAKEN),
    kAbsent | Bit(SS_OPEN) | Bit(SS_COMPUTER) | Bit(SS_TAKEN),
    kAbsent | Bit(SS_OPEN) | Bit(SS_COMPUTER) | Bit(SS_TAKEN) | Bit(SS_OBSERVER),
};

// Decides whether SLOT_STATUS counts as present: a missing cell, an array or any type not listed
// here is treated as absent by TestSlot.
bool IsInlineNumber(const Data::TypedVariant& cell)
{
    return !cell.IsNone() && !cell.m_Value.IsArray() &&
           (cell.m_eType == Data::dvt_Bool || cell.m_eType == Data::dvt_Int32 || cell.m_eType == Data::dvt_UInt32 ||
            cell.m_eType == Data::dvt_char8 || cell.m_eType == Data::dvt_Int64 || cell.m_eType == Data::dvt_UInt64);
}
} // namespace

using namespace ConfigurationKeys;

// Takes the bare key name and passes the map even when it is null, so the getters need no check of
// their own.
#define PLAYER_CELL(key) ConfigurationKeys::Cell(m_pMap, ConfigKey::key)

void PlayerConfiguration::CopyToMap(Data::TypedVariantMap& target, ConfigurationKeyFilter* filter) const
{
    if (!m_pMap || &target == m_pMap)
        return;
    Data::KeyList keys;
    if (filter)
        keys = filter->GetKeyList();
    // The key list is passed by pointer and has to live until the copy is done; a null pointer
    // stands for all entries.
    target.CopyFrom(*m_pMap, filter ? &keys : nullptr);
}

void PlayerConfiguration::ApplyFromMap(const Data::TypedVariantMap& source, ConfigurationKeyFilter* filter)
{
    if (!m_pMap || &source == m_pMap)
        return;
    Data::KeyList keys;
    if (filter)
        keys = filter->GetKeyList();
    Data::TypedVariantManager* manager = m_pMap->GetManager();
    m_pMap->CopyFrom(source, filter ? &keys : nullptr);
    // Puts the slot's own manager back on the copied entries, as in the assignment operator.
    ConfigurationBinding::AdoptManager(*m_pMap, manager);
    // When the filter leaves out MAP_PINS, the existing pin objects are kept, and so are pointers
    // to them.
    if (!filter || filter->Contains(ConfigKey::MAP_PINS))
        RebuildPins();
}

void PlayerConfiguration::Reset()
{
    // Dropped before the map is cleared, because the pins point at maps nested in it.
    m_Pins.clear();
    if (m_pMap)
    {
        m_pMap->Clear();
        // Has to be written explicitly, since a slot without a status counts as available and not
        // as closed.
        m_pMap->SetInt(ConfigKey::SLOT_STATUS, SS_CLOSED);
        m_pMap->Remove(ConfigKey::HANDICAP_TYPE_ID);
    }
    // Puts an empty MAP_PINS map back, without which AddMapPin returns null.
    RebuildPins();
}

void PlayerConfiguration::SetDefaults()
{
    if (!m_pMap)
        return;
    static constexpr const char* kLevel = "AUREVANT_LEVEL_FULL_VLQ";
    // The level is written on every call, while the values below are filled in only if their key
    // is missing. The ID is the hash of the same text, so name and ID agree.
    m_pMap->SetString(ConfigKey::AUREVANT_LEVEL_TYPE_NAME, kLevel);
    m_pMap->SetUInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID, GameCore::MakeHashConstexpr(kLevel));
    if (!m_pMap->Find(ConfigKey::TEAM))
        m_pMap->SetInt(ConfigKey::TEAM, -1);
    if (!m_pMap->Find(ConfigKey::LEADER_TYPE_NAME))
    {
        // The same pair that SetLeaderTypeName stores for a random leader.
        m_pMap->SetString(ConfigKey::LEADER_TYPE_NAME, "");
        m_pMap->SetUInt(ConfigKey::LEADER_TYPE_ID, kRandomLeader);
    }
    if (!m_pMap->Find(ConfigKey::HANDICAP_TYPE_ID))
        SetHandicapTypeID(GameCore::MakeHashConstexpr("DIFFICULTY_PRINCE"));
    if (!m_pMap->Find(ConfigKey::IS_ALIVE))
        m_pMap->SetBool(ConfigKey::IS_ALIVE, true);
}

void PlayerConfiguration::RebuildPins()
{
    m_Pins.clear();
    if (!m_pMap)
        return;
    const Data::TypedVariant* cell = m_pMap->Find(ConfigKey::MAP_PINS);
    Data::TypedVariantMap* pins = nullptr;
    // Only a missing map is created; a value of another type is left in place and the slot has no
    // pins.
    if (!cell)
    {
        Data::TypedVariant* stored =
            m_pMap->SetMap(ConfigKey::MAP_PINS, new Data::TypedVariantMap(m_pMap->GetManager()));
        pins = stored ? stored->AsTypedVariantMap() : nullptr;
    }
    else if (cell->m_eType == Data::dvt_TypedVariantMap)
        pins = cell->AsTypedVariantMap();
    if (!pins)
        return;
    // The keys are gathered first so that no iteration over the entries is running while Bind,
    // which can insert, works on the same map.
    std::vector<uint32_t> keys;
    for (const auto& entry : pins->GetEntries())
        keys.push_back(entry.first);
    m_Pins.reserve(keys.size());
    for (uint32_t key : keys)
    {
        m_Pins.emplace_back();
        // Each pin keeps a raw pointer to this object, so the player must stay at its address
        // while its pins are in use.
        m_Pins.back().Bind(int32_t(key), this);
    }
}

// Chooses a free id and lets the pin's Bind create the map for it. The returned pointer lasts
// until the vector next changes, which includes the next added pin.
MapPinConfiguration* PlayerConfiguration::AddMapPin()
{
    const Data::TypedVariant* cell = m_pMap ? m_pMap->Find(ConfigKey::MAP_PINS) : nullptr;
    const Data::TypedVariantMap* pins =
        cell && cell->m_eType == Data::dvt_TypedVariantMap ? cell->AsTypedVariantMap() : nullptr;
    if (!pins)
        return nullptr;
    // Gaps are filled first: with pins 0, 1 and 3 the new id is 2.
    uint32_t id = 0;
    while (pins->Find(id))
        ++id;
    m_Pins.emplace_back();
    m_Pins.back().Bind(int32_t(id), this);
    return &m_Pins.back();
}

MapPinConfiguration* PlayerConfiguration::AddMapPinAt(uint32_t x, uint32_t y, const char* icon, const char* name,
                                                      int32_t visibility)
{
    MapPinConfiguration* pin = AddMapPin();
    if (!pin)
        return nullptr;
    pin->SetHexX(x);
    pin->SetHexY(y);
    pin->SetIconName(icon);
    pin->SetName(name);
    pin->SetVisibility(visibility);
    // Sent after all fields are set, so the broadcast does not go out with a half-filled pin.
    // AddMapPin alone sends nothing.
    if (App::NetworkServices* network = App::NetworkServices::Get())
        network->BroadcastPlayerInfo(m_iId);
    return pin;
}

// The remaining pins keep their ids, and the freed one can be used again by AddMapPin.
void PlayerConfiguration::DeleteMapPin(int32_t id)
{
    Data::TypedVariant* cell = m_pMap ? m_pMap->Find(ConfigKey::MAP_PINS) : nullptr;
    Data::TypedVariantMap* pins =
        cell && cell->m_eType == Data::dvt_TypedVariantMap ? cell->AsTypedVariantMap() : nullptr;
    if (!pins)
        return;
    // The pin objects go first, because removing the entry takes away the map one of them points
    // to.
    m_Pins.clear();
    pins->Remove(uint32_t(id));
    RebuildPins();
}

uint32_t PlayerConfiguration::GetAurevantTypeID() const
{
    return ReadNumber(PLAYER_CELL(AUREVANT_TYPE_ID));
}
uint32_t PlayerConfiguration::GetAurevantLevelTypeID() const
{
    return ReadNumber(PLAYER_CELL(AUREVANT_LEVEL_TYPE_ID));
}
const char* PlayerConfiguration::GetAurevantTypeName() const
{
    return ReadText(PLAYER_CELL(AUREVANT_TYPE_NAME), nullptr);
}
const char* PlayerConfiguration::GetAurevantDescription() const
{
    return ReadText(PLAYER_CELL(AUREVANT_DESCRIPTION), "");
}
const char* PlayerConfiguration::GetAurevantShortDescription() const
{
    return ReadText(PLAYER_CELL(AUREVANT_SHORT_DESCRIPTION), "");
}
uint32_t PlayerConfiguration::GetLeaderTypeID() const
{
    return ReadNumber(PLAYER_CELL(LEADER_TYPE_ID));
}
const char* PlayerConfiguration::GetLeaderTypeName() const
{
    return ReadText(PLAYER_CELL(LEADER_TYPE_NAME), nullptr);
}
const char* PlayerConfiguration::GetLeaderName() const
{
    // The fallback is "" and not null because GetSlotName looks at the first character without a
    // null check; the same holds for GetNickName.
    return ReadText(PLAYER_CELL(LEADER_NAME), "");
}
int32_t PlayerConfiguration::GetTeam() const
{
    return int32_t(ReadNumber(PLAYER_CELL(TEAM)));
}
const char* PlayerConfiguration::GetNickName() const
{
    return ReadText(PLAYER_CELL(NICK_NAME), "");
}
const char* PlayerConfiguration::GetHotseatPassword() const
{
    return ReadText(PLAYER_CELL(HOTSEAT_PASSWORD), "");
}
const char* PlayerConfiguration::GetNetworkName() const
{
    return ReadText(PLAYER_CELL(NETWORK_NAME), "");
}
int32_t PlayerConfiguration::GetSlotStatus() const
{
    return int32_t(ReadNumber(PLAYER_CELL(SLOT_STATUS)));
}
bool PlayerConfiguration::GetReady() const
{
    return ReadFlag(PLAYER_CELL(READY_STATUS));
}
bool PlayerConfiguration::GetModReady() const
{
    return ReadFlag(PLAYER_CELL(MOD_READY_STATUS));
}
bool PlayerConfiguration::GetWantsPause() const
{
    return ReadFlag(PLAYER_CELL(WANTS_PAUSE));
}
bool PlayerConfiguration::IsLocked() const
{
    return ReadFlag(PLAYER_CELL(IS_LOCKED));
}

uint32_t PlayerConfiguration::GetHandicapTypeID() const
{
    // A missing difficulty reads as 0xFFFFFFFF, which SetHandicapTypeID turns back into a missing
    // key.
    return IsPresent(PLAYER_CELL(HANDICAP_TYPE_ID)) ? ReadNumber(PLAYER_CELL(HANDICAP_TYPE_ID)) : kNoValue;
}

uint32_t PlayerConfiguration::GetColor() const
{
    // The missing value 0xFFFFFFFF is -1 as a signed number, which is what SetColor takes to
    // remove the key.
    return IsPresent(PLAYER_CELL(PLAYER_COLOR_TYPE)) ? ReadNumber(PLAYER_CELL(PLAYER_COLOR_TYPE)) : kNoValue;
}

bool PlayerConfiguration::IsHidden() const
{
    // The flag counts only for computer and human slots; an observer or open slot is not hidden
    // even if it is set.
    return (IsAI() || IsHuman()) && ReadFlag(PLAYER_CELL(IS_HIDDEN));
}

bool PlayerConfiguration::IsAlive() const
{
    const Data::TypedVariant& cell = PLAYER_CELL(IS_ALIVE);
    // A slot that says nothing about being alive counts as alive, whereas an array stored under
    // the key counts as not alive.
    if (!IsPresent(cell))
        return true;
    return !cell.m_Value.IsArray() && ReadNumber(cell) != 0;
}

std::pair<int32_t, int32_t> PlayerConfiguration::GetStartingPosition() const
{
    const Data::TypedVariant& cell = PLAYER_CELL(STARTING_POSITION);
    const Data::Variant& value = cell.m_Value;
    // Type, data pointer and size are all checked before the raw read: two 32-bit numbers need 8
    // bytes, so a 4-byte array gives the fallback pair.
    if (cell.m_eType == Data::dvt_PairInt32 && value.IsArray() && value.m_Payload.m_pData &&
        value.GetArrayBytes() >= 2 * sizeof(int32_t))
    {
        const auto* pair = static_cast<const int32_t*>(value.m_Payload.m_pData);
        return {pair[0], pair[1]};
    }
    return {-9999, -9999};
}

// Expands to a complete if statement with its own semicolon, so it is used without one and should
// stand alone in a body, not before an else.
#define PLAYER_SET(call)                                                                                               \
    if (m_pMap)                                                                                                        \
        m_pMap->call;

void PlayerConfiguration::SetLeaderName(const char* name)
{
    PLAYER_SET(SetString(ConfigKey::LEADER_NAME, name))
}
void PlayerConfiguration::SetTeam(int32_t team)
{
    PLAYER_SET(SetInt(ConfigKey::TEAM, team))
}
void PlayerConfiguration::SetHotseatPassword(const char* password)
{
    PLAYER_SET(SetString(ConfigKey::HOTSEAT_PASSWORD, password))
}
void PlayerConfiguration::SetSlotStatus(int32_t status)
{
    PLAYER_SET(SetInt(ConfigKey::SLOT_STATUS, status))
}
void PlayerConfiguration::SetReady(bool ready)
{
    PLAYER_SET(SetBool(ConfigKey::READY_STATUS, ready))
}
void PlayerConfiguration::SetModReady(bool ready)
{
    PLAYER_SET(SetBool(ConfigKey::MOD_READY_STATUS, ready))
}
void PlayerConfiguration::SetWantsPause(bool wants)
{
    PLAYER_SET(SetBool(ConfigKey::WANTS_PAUSE, wants))
}
void PlayerConfiguration::SetLocked(bool locked)
{
    PLAYER_SET(SetBool(ConfigKey::IS_LOCKED, locked))
}
void PlayerConfiguration::SetHidden(bool hidden)
{
    PLAYER_SET(SetBool(ConfigKey::IS_HIDDEN, hidden))
}

void PlayerConfiguration::SetColor(int32_t color)
{
    if (!m_pMap)
        return;
    if (color == -1)
        m_pMap->Remove(ConfigKey::PLAYER_COLOR_TYPE);
    else
        m_pMap->SetInt(ConfigKey::PLAYER_COLOR_TYPE, color);
}

void PlayerConfiguration::SetHandicapTypeID(uint32_t handicap)
{
    if (!m_pMap)
        return;
    if (handicap == kNoValue)
        m_pMap->Remove(ConfigKey::HANDICAP_TYPE_ID);
    else
        m_pMap->SetUInt(ConfigKey::HANDICAP_TYPE_ID,
                        GameCore::ConvertTypeValue(GameCore::TypeKind::Difficulty, handicap));
}

// Name and ID are written or removed together so that they always describe the same leader. Case
// is ignored only for the two keywords; other names are stored and hashed exactly as given.
void PlayerConfiguration::SetLeaderTypeName(const char* name)
{
    if (!m_pMap)
        return;
    if (!name || !*name || EqualsAsciiNoCase(name, "RANDOM"))
    {
        m_pMap->SetString(ConfigKey::LEADER_TYPE_NAME, "");
        m_pMap->SetUInt(ConfigKey::LEADER_TYPE_ID, kRandomLeader);
    }
    else if (EqualsAsciiNoCase(name, "UNDEFINED"))
    {
        // With the name gone, a later SetDefaults makes the leader random.
        m_pMap->Remove(ConfigKey::LEADER_TYPE_NAME);
        m_pMap->Remove(ConfigKey::LEADER_TYPE_ID);
    }
    else
    {
        m_pMap->SetString(ConfigKey::LEADER_TYPE_NAME, name);
        m_pMap->SetUInt(ConfigKey::LEADER_TYPE_ID, GameCore::MakeHash(name));
    }
}

void PlayerConfiguration::SetNickName(const char* name)
{
    if (!m_pMap)
        return;
    if (!name || !*name)
    {
        m_pMap->Remove(ConfigKey::NICK_NAME);
        return;
    }
    // "\{" becomes "{" first, then every "{" becomes "\{": each brace escaped exactly once.
    std::string escaped;
    // The text a{b\{c becomes a\{b\{c, and passing that result in again leaves it unchanged.
    // Looking at at[1] stays within the string, as at[0] is not its terminator.
    for (const char* at = name; *at; ++at)
    {
        if (at[0] == '\\' && at[1] == '{')
            continue;
        if (*at == '{')
            escaped += '\\';
        escaped += *at;
    }
    m_pMap->SetString(ConfigKey::NICK_NAME, escaped.c_str());
}

void PlayerConfiguration::SetHotseatName(const char* name)
{
    if (m_pOwner && m_pOwner->IsHotseat() && GetSlotStatus() == SS_TAKEN)
        SetNickName(name);
}

void PlayerConfiguration::SetNetworkName(const char* name)
{
    if (!m_pMap)
        return;
    m_pMap->SetString(ConfigKey::NETWORK_NAME, name);
    std::string nick;
    if (name && *name)
    {
        // The last "@" separates the two parts: "Ann@home@1234" gives the nickname "Ann@home" and
        // the identifier "1234". A name that starts with its only "@" gives an empty nickname,
        // which removes the key.
        const char* at = std::strrchr(name, '@');
        const size_t length = at ? size_t(at - name) : std::strlen(name);
        nick.assign(name, CutAtCharacter(name, length, kNickNameLimit));
    }
    SetNickName(nick.c_str());
}

const char* PlayerConfiguration::GetNetworkIdentifier() const
{
    const char* name = ReadText(PLAYER_CELL(NETWORK_NAME), nullptr);
    if (!name || !*name)
        return nullptr;
    const char* at = std::strrchr(name, '@');
    // Points into the text that was read, not at a copy. A name ending in "@" gives "", while one
    // without "@" gives null.
    return at ? at + 1 : nullptr;
}

bool PlayerConfiguration::IsAvailable() const
{
    return TestSlot(kAvailable);
}
bool PlayerConfiguration::IsAI() const
{
    return TestSlot(kAI);
}
bool PlayerConfiguration::IsHuman() const
{
    return TestSlot(kHuman);
}
bool PlayerConfiguration::IsObserver() const
{
    return TestSlot(kObserver);
}
bool PlayerConfiguration::IsParticipant() const
{
    return TestSlot(kParticipant);
}
bool PlayerConfiguration::IsPossibleParticipant() const
{
    return TestSlot(kPossibleParticipant);
}
bool PlayerConfiguration::IsInUse() const
{
    return TestSlot(kInUse);
}

bool PlayerConfiguration::TestSlot(int test) const
{
    const Data::TypedVariant& cell = PLAYER_CELL(SLOT_STATUS);
    const uint32_t status = ReadNumber(cell);
    // A stored 3 becomes bit 8, which the participant mask 10 contains. Numbers from 5 up, and
    // negative ones once unsigned, become 0 and fail every test; the range check also keeps the
    // shift below the width of the type.
    const uint32_t bit = !IsInlineNumber(cell) ? kAbsent : status < uint32_t(SS_MAX_SLOT_STATUS) ? 1u << status : 0u;
    return (kSlotTests[test] & bit) != 0;
}

const char* PlayerConfiguration::GetSlotName() const
{
    const uint32_t status = uint32_t(GetSlotStatus());
    switch (status)
    {
    case SS_OPEN:
        return "LOC_SLOTTYPE_OPEN";
    case SS_COMPUTER:
        return *GetLeaderName() ? GetLeaderName() : "LOC_RANDOM_LEADER";
    case SS_CLOSED:
        return "LOC_SLOTTYPE_CLOSED";
    case SS_TAKEN:
    case SS_OBSERVER:
        // The nickname comes first, then the generic human label in a hot-seat game, and otherwise
        // the short description, which may be "".
        if (*GetNickName())
            return GetNickName();
        if (m_pOwner && m_pOwner->IsHotseat())
            return "LOC_SLOTTYPE_HUMAN";
        return GetAurevantShortDescription();
    case SS_MAX_SLOT_STATUS:
        return "Bad slot type!";
    default:
        return "Unknown Slot Type!";
    }
}

const char* PlayerConfiguration::GetPlayerName() const
{
    switch (GetSlotStatus())
    {
    case SS_COMPUTER:
        return GetAurevantShortDescription();
    case SS_TAKEN:
        // A taken slot shows its nickname only in a multiplayer game; otherwise it shows the short
        // description, as a computer slot does.
        return m_pOwner && m_pOwner->IsAnyMultiplayer() ? GetNickName() : GetAurevantShortDescription();
    default:
        // Open, closed, observer and unknown states share the texts of GetSlotName.
        return GetSlotName();
    }
}
