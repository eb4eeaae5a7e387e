/*
 * Turns raw game-core payloads into telemetry records, driven by a table with one row per event.
 * SendGameEvent finds the row, and Send reads the payload with the row's reader, fetches the game
 * objects, looks up the names and tests the row's condition. The record is built only after all of
 * that has succeeded, so a half-filled one is not queued. SendOptionChanged stands apart from the
 * table and reads the user configuration instead of the game.
 */
#include "App/Online/Game/GameEventTelemetry.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/Online/Game/GameReads.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "GameCore/GameContext.h"
#include "Platform/Telemetry/Telemetry.h"

namespace OnlineGame
{
namespace
{
using GameCore::GameRef;

// The values a payload carries, after its sequence word.
struct PayloadFields
{
    // The -1 defaults mark what a reader does not supply; as a type index, -1 is refused by
    // LookUpTypeName.
    int32_t playerId = -1;
    int32_t index = -1;
    int32_t objectId = -1;
    int32_t secondOwner = -1;
    int32_t secondId = -1;
    int32_t percent = 0;
};

// Copies the bytes because a payload offset need not be aligned for a direct read. The caller must
// know that four bytes exist there, as no payload size is passed.
int32_t ReadInt32(const uint8_t* payload, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, payload + offset, sizeof value);
    return value;
}

// An owner takes two bytes in a reference, with the kind in the next two. Reading four would mix
// them. The sign survives widening: FF FF gives -1.
int32_t ReadOwner(const uint8_t* payload, size_t offset)
{
    int16_t owner = 0;
    std::memcpy(&owner, payload + offset, sizeof owner);
    return owner;
}

// Player id at 4 and an index at 8.
PayloadFields ReadPlayerValue(const uint8_t* p)
{
    return {ReadInt32(p, 4), ReadInt32(p, 8)};
}
// The city's reference at 8 (owner, kind, id), the building at 16, the percent at 20.
PayloadFields ReadBuilding(const uint8_t* p)
{
    // The order follows PayloadFields: player, index, object. The building at 16 therefore comes
    // before the city id at 12.
    PayloadFields fields{ReadOwner(p, 8), ReadInt32(p, 16), ReadInt32(p, 12)};
    fields.percent = ReadInt32(p, 20);
    return fields;
}
// Two unit references at 8 and 16.
PayloadFields ReadTwoUnits(const uint8_t* p)
{
    // The index is -1 because this payload names no type; the unit types are looked up from the
    // ids.
    PayloadFields fields{ReadOwner(p, 8), -1, ReadInt32(p, 12)};
    fields.secondOwner = ReadOwner(p, 16);
    fields.secondId = ReadInt32(p, 20);
    return fields;
}
// The unit's reference at 8, the promotion at 16.
PayloadFields ReadUnitAndIndex(const uint8_t* p)
{
    return {ReadOwner(p, 8), ReadInt32(p, 16), ReadInt32(p, 12)};
}

// What a row can ask for. Session is the zero value, so a list shorter than its array must close
// with End: the elements left out would otherwise read as further Session entries.
enum class Attribute
{
    Session,
    PlayerId,
    Era,
    Turn,
    OwnName,
    PlayerType,
    VlqLevel,
    FirstUnit,
    SecondUnit,
    Promotion,
    End,
};

// Selects the test in ConditionHolds, and for units also the label of the first unit.
enum class Subject
{
    Player,   // the payload's player, its index a type
    City,     // a city of the payload's player, that must be built
    TwoUnits, // two units of one player
    Unit,     // a unit of the payload's player, its index a promotion
};

// Everything that differs between the events, so a new event needs a row and, if its layout is
// new, a reader.
struct SenderRow
{
    GameEvent event;
    const char* telemetryName;
    // Must match the payload layout of the row's event; nothing checks this at run time.
    PayloadFields (*read)(const uint8_t* payload);
    Subject subject;
    // The label of the event's own type name ("Building", "Civic"), or null.
    const char* ownLabel;
    // Tested only for Subject::Player, so it has no effect on rows with another subject.
    bool needsMajor;
    // Added to the record in this order. The longest lists have seven entries and End, which fills
    // the array.
    Attribute attributes[8];
};

using A = Attribute;
// The rows with an ownLabel are the ones that list OwnName. Keep the two together: the label is
// the attribute's name, and the name lookup depends on it.
constexpr SenderRow kRows[] = {
    {GameEvent::BuildingComplete,
     "BuildingComplete",
     &ReadBuilding,
     Subject::City,
     "Building",
     false,
     {A::Session, A::PlayerId, A::Era, A::Turn, A::OwnName, A::PlayerType, A::VlqLevel, A::End}},
    {GameEvent::CivicBoost,
     "CivicBoost",
     &ReadPlayerValue,
     Subject::Player,
     "Civic",
     false,
     {A::Session, A::PlayerId, A::Era, A::Turn, A::OwnName, A::PlayerType, A::VlqLevel, A::End}},
    {GameEvent::TechBoost,
     "TechBoost",
     &ReadPlayerValue,
     Subject::Player,
     "Tech",
     false,
     {A::Session, A::PlayerId, A::Era, A::Turn, A::OwnName, A::PlayerType, A::VlqLevel, A::End}},
    {GameEvent::GovernmentChanged,
     "GovernmentChanged",
     &ReadPlayerValue,
     Subject::Player,
     "Government",
     true,
     {A::Session, A::PlayerId, A::Era, A::Turn, A::OwnName, A::End}},
    {GameEvent::PantheonFounded,
     "PantheonFounded",
     &ReadPlayerValue,
     Subject::Player,
     "Belief",
     false,
     {A::Session, A::PlayerId, A::Era, A::Turn, A::OwnName, A::End}},
    {GameEvent::ReligionFounded,
     "ReligionFounded",
     &ReadPlayerValue,
     Subject::Player,
     "Religion",
     false,
     {A::Session, A::PlayerId, A::Era, A::Turn, A::OwnName, A::End}},
    {GameEvent::UnitFormation,
     "UnitFormation",
     &ReadTwoUnits,
     Subject::TwoUnits,
     nullptr,
     false,
     {A::Session, A::PlayerId, A::FirstUnit, A::SecondUnit, A::End}},
    {GameEvent::UnitPromoted,
     "UnitPromoted",
     &ReadUnitAndIndex,
     Subject::Unit,
     nullptr,
     false,
     {A::Session, A::PlayerId, A::FirstUnit, A::Promotion, A::End}},
};

// Lets the lookups follow the attribute list, so a name the row does not send cannot block its
// event.
bool Uses(const SenderRow& row, Attribute attribute)
{
    for (Attribute a : row.attributes)
    {
        if (a == Attribute::End)
            return false;
        if (a == attribute)
            return true;
    }
    return false;
}

// The type index of a unit the player holds, -1 when it holds no such unit.
int32_t UnitTypeOf(GameCore::IPlayer& player, int32_t unitId)
{
    // The reference lasts until the function returns, and so outlives the unit found through it.
    GameRef units = GameRef::Interface(player.GetUnits());
    if (!units)
        return -1;
    GameRef unit = GameRef::Collected(units.As<GameCore::ICollection>()->Find(unitId));
    return unit ? unit.As<GameCore::IUnit>()->GetTypeIndex() : -1;
}

// Tells whether the city is still in the player's collection; a player without a collection holds
// none.
bool HoldsCity(GameCore::IPlayer& player, int32_t cityId)
{
    GameRef cities = GameRef::Interface(player.GetCities());
    if (!cities)
        return false;
    GameRef city = GameRef::Collected(cities.As<GameCore::ICollection>()->Find(cityId));
    return static_cast<bool>(city);
}

// The names a row sends, looked up before the record is built.
struct Names
{
    std::string era, own, vlqLevel, firstUnit, secondUnit, promotion;
};

// Fills the names the row needs and fails on the first one missing, which drops the whole event.
// Names found before the failure stay set, but Send does not use them then.
bool LookUpNames(const SenderRow& row, const PayloadFields& fields, GameCore::IPlayer& player,
                 GameCore::ITypeNames* types, Names& names)
{
    if (Uses(row, A::Era) && !LookUpTypeName(types, player.GetTypeIndex(), names.era))
        return false;
    if (row.ownLabel && !LookUpTypeName(types, fields.index, names.own))
        return false;
    if (Uses(row, A::VlqLevel))
    {
        // A missing configuration, a missing player slot and an empty text all end the same way.
        // CutText copies the text, so the record does not rely on the configuration's pointer.
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        PlayerConfiguration* slot = configuration ? configuration->GetPlayer(fields.playerId) : nullptr;
        const char* level = slot ? slot->GetAurevantTypeName() : nullptr;
        if (!level || !*level)
            return false;
        names.vlqLevel = CutText(level);
    }
    // A unit the player no longer holds gives type -1, which the name lookup refuses, so the event
    // ends here.
    if (Uses(row, A::FirstUnit) && !LookUpTypeName(types, UnitTypeOf(player, fields.objectId), names.firstUnit))
        return false;
    if (Uses(row, A::SecondUnit) && !LookUpTypeName(types, UnitTypeOf(player, fields.secondId), names.secondUnit))
        return false;
    if (Uses(row, A::Promotion) && !LookUpTypeName(types, fields.index, names.promotion))
        return false;
    return true;
}

// Judges the event itself, apart from whether its names exist.
bool ConditionHolds(const SenderRow& row, const PayloadFields& fields, GameCore::IPlayer& player)
{
    switch (row.subject)
    {
    case Subject::City:
        // A percent of 99 is still unfinished and 100 passes; the city must also still belong to
        // the player.
        return fields.percent > 99 && HoldsCity(player, fields.objectId);
    case Subject::TwoUnits:
        // Both units are searched in the collection of the first unit's owner, so a differing
        // second owner has to be ruled out.
        return fields.secondOwner == fields.playerId && UnitTypeOf(player, fields.objectId) >= 0 &&
               UnitTypeOf(player, fields.secondId) >= 0;
    case Subject::Unit:
        return UnitTypeOf(player, fields.objectId) >= 0;
    case Subject::Player:
        // Rows without needsMajor pass for any player; GovernmentChanged passes for major ones
        // alone.
        return !row.needsMajor || player.IsMajor();
    }
    return false;
}

// Adds one attribute from values that are already looked up, so nothing in here can fail for want
// of a name.
void AddAttribute(Telemetry::EventRecord& record, const SenderRow& row, Attribute attribute, GameCore::IPlayer& player,
                  int32_t turn, const Names& names)
{
    using R = Telemetry::EventRecord;
    switch (attribute)
    {
    case A::Session:
        R::AddUInt64(record, "Session", Telemetry::GetSessionHash());
        break;
    case A::PlayerId:
        R::AddInt64(record, "PlayerID", player.GetId());
        break;
    case A::Era:
        R::AddString(record, "Era", names.era.c_str());
        break;
    case A::Turn:
        R::AddInt64(record, "Turn", turn);
        break;
    case A::OwnName:
        R::AddString(record, row.ownLabel, names.own.c_str());
        break;
    case A::PlayerType:
        R::AddString(record, "PlayerType", player.IsHuman() ? "HUMAN" : "AI");
        break;
    case A::VlqLevel:
        R::AddString(record, "VlqLevel", names.vlqLevel.c_str());
        break;
    case A::FirstUnit:
        // A promotion concerns a single unit, while a formation has to tell the initiating unit
        // from the secondary one.
        R::AddString(record, row.subject == Subject::Unit ? "Unit" : "InitiatingUnit", names.firstUnit.c_str());
        break;
    case A::SecondUnit:
        R::AddString(record, "SecondaryUnit", names.secondUnit.c_str());
        break;
    case A::Promotion:
        R::AddString(record, "Promotion", names.promotion.c_str());
        break;
    case A::End:
        break;
    }
}

// Does all checks before touching the record, and returns without a trace when one fails.
void Send(const SenderRow& row, const void* payload)
{
    if (!payload)
        return;
    const PayloadFields fields = row.read(static_cast<const uint8_t*>(payload));
    // Declared before the other references, so it is destroyed after them.
    GameRef context = AcquireGameContext();
    if (!context)
        return;
    auto* game = context.As<GameCore::GameContext>();
    GameRef gameObject = GameRef::Interface(game->GetGameObject());
    if (!gameObject)
        return;
    GameRef player = GameRef::Interface(game->GetPlayer(fields.playerId));
    GameRef types = GameRef::Interface(game->GetTypeNames());
    if (!player || !types)
        return;
    auto* thePlayer = player.As<GameCore::IPlayer>();
    Names names;
    // The names come first, so the condition is tested only for events whose texts are complete.
    if (!LookUpNames(row, fields, *thePlayer, types.As<GameCore::ITypeNames>(), names) ||
        !ConditionHolds(row, fields, *thePlayer))
        return;
    const int32_t turn = gameObject.As<GameCore::IGameObject>()->GetTurn();

    Telemetry::EventRecord record;
    // Init comes before the category, name and attributes are set. The send path uses this kind as
    // flags when no target applies.
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetCategory(record, "App");
    Telemetry::EventRecord::SetName(record, row.telemetryName);
    for (Attribute attribute : row.attributes)
    {
        if (attribute == A::End)
            break;
        AddAttribute(record, row, attribute, *thePlayer, turn, names);
    }
    // The send path looks for the turn under this key name, separately from the Turn attribute,
    // which not every row sends.
    Telemetry::EventRecord::AddKeyInt(record, "CurrentTurn", turn);
    Telemetry::QueueEvent(record);
}
} // namespace

// An event without a row queues nothing.
void SendGameEvent(GameEvent event, const void* payload)
{
    for (const SenderRow& row : kRows)
    {
        if (row.event == event)
        {
            Send(row, payload);
            return;
        }
    }
}

void SendOptionChanged(const void* payload)
{
    if (!payload)
        return;
    const auto* option = static_cast<const LocalMachineEvent::OptionChangedData*>(payload);
    // The size counts the terminator, so all 23 bytes must agree and a longer name with the same
    // beginning does not match.
    if (std::strncmp(option->m_Name.c_str(), "HasChosenTutorialLevel", sizeof "HasChosenTutorialLevel") != 0)
        return;
    UserConfiguration* user = UserConfiguration::Get();
    // The level is read from the user configuration, not from the payload; without a configuration
    // 0 is sent.
    const int64_t level = user ? static_cast<int64_t>(user->GetTutorialLevel()) : 0;
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetCategory(record, "Config");
    Telemetry::EventRecord::SetName(record, "User");
    Telemetry::EventRecord::AddInt64(record, "TutorialLevel", level);
    // No CurrentTurn key is added here, and the send path takes turn 0 for a record without one.
    Telemetry::QueueEvent(record);
}
} // namespace OnlineGame
