/*
 * Collects the standing messages as they are sent, saves them with the units on the map, and
 * replays both to the host after a load. ReadRecord only fills a SavedWorld; Restore then puts its
 * messages back into the kept list, so that a later save has them again, and Report tells the
 * host. The kept list is guarded by a mutex, which is not held while a record is written out or
 * the host is called.
 */
#include "SampleWorld.h"

#include <algorithm>
#include <cstring>

#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameContext.h"
#include "GameCore/HostServices.h"
#include "Platform/TextHash.h"
#include "SampleMapSize.h"
#include "SampleRoutes.h"
#include "SavedRecordHead.h"

namespace GameCoreSample
{
namespace
{
constexpr char kRecordMagic[8] = {'S', 'M', 'P', 'L', 'W', 'L', 'D', '1'};
// The unit component's type in a reference.
constexpr int32_t kComponentUnit = 1;
// "UNIT_ADDED_TO_MAP", "ROUTE_ADDED_TO_MAP" and its "ROUTE_TYPE" key.
constexpr uint32_t kUnitAddedMessage = 0xB8515A41u;
constexpr uint32_t kRouteAddedMessage = 0x5D0F4014u;
constexpr uint32_t kRouteTypeKey = 0x143A9B68u;
// The visibility's key and its "visible".
constexpr uint32_t kVisibilityValueKey = 0xD6FCF3E4u;
constexpr int32_t kUnitVisible = 2;

// The name is hashed on the first call and kept; 23 is its length without the terminating zero.
uint32_t UnitVisibilityMessage()
{
    static const uint32_t type = HashName("UNIT_VISIBILITY_CHANGED", 23);
    return type;
}

// The head is followed by `units` SavedUnit entries and then `messages` StandingMessage entries,
// both as raw memory. Changing the layout of either struct therefore changes the record's format,
// and the magic is what tells formats apart.
struct RecordHead
{
    char magic[8];
    uint32_t units;
    uint32_t messages;
    uint32_t check;
};

struct SavedUnit
{
    int32_t player;
    int32_t id;
    int32_t x;
    int32_t y;
};

// The kind must match as well as the key, because it decides how the numbers are read: 0 uses the
// first number alone, 1 a pair (x, y), 2 a reference (player, component type, id).
const StandingValue* FindValue(const StandingMessage& message, uint32_t key, int32_t kind)
{
    for (uint32_t i = 0; i < message.count; ++i)
        if (message.values[i].key == key && message.values[i].kind == kind)
            return &message.values[i];
    return nullptr;
}

// The unit a visibility message names, if it stands among units.
bool UnitStands(const StandingMessage& message, const std::vector<UnitPlotNote>& units)
{
    const StandingValue* unit = FindValue(message, kUnitKey, 2);
    if (!unit)
        return false;
    for (const UnitPlotNote& note : units)
        if (note.player == unit->numbers[0] && note.id == unit->numbers[2])
            return true;
    return false;
}

// Empty parts are not written or read (no data pointer to hand over).
bool WriteBytes(GameCore::IStateOutput* output, const void* data, uint64_t size)
{
    return size == 0 || output->Write(data, size);
}

// A short read counts as a failure, so a truncated record is refused.
bool ReadBytes(GameCore::IStateInput* input, void* data, uint64_t size)
{
    return size == 0 || input->Read(data, size) == size;
}

uint32_t CheckOf(const std::vector<SavedUnit>& units, const std::vector<StandingMessage>& messages)
{
    const uint32_t a = Platform::HashBytesFNV1aConstexpr(reinterpret_cast<const char*>(units.data()),
                                                         units.size() * sizeof(SavedUnit));
    const uint32_t b = Platform::HashBytesFNV1aConstexpr(reinterpret_cast<const char*>(messages.data()),
                                                         messages.size() * sizeof(StandingMessage));
    // One hash is multiplied before the two are joined. With a plain XOR two equal hashes would
    // cancel out: two empty lists would give 0.
    return a ^ (b * 0x01000193u);
}
} // namespace

void SampleWorld::Clear()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Messages.clear();
}

void SampleWorld::OnStanding(void* world, const StandingMessage& message)
{
    auto* self = static_cast<SampleWorld*>(world);
    std::lock_guard<std::mutex> guard(self->m_Lock);
    // Messages past the limit are dropped, so the list never outgrows what ReadRecord accepts.
    if (self->m_Messages.size() < kMaxMessages)
        self->m_Messages.push_back(message);
}

bool SampleWorld::WriteRecord(GameCore::IStateOutput* output, const std::vector<UnitPlotNote>& units) const
{
    std::vector<SavedUnit> savedUnits;
    // Capped like the messages: a record with more units would be refused when it is read back.
    for (const UnitPlotNote& note : units)
        if (!note.removed && savedUnits.size() < kMaxUnits)
            savedUnits.push_back({note.player, note.id, note.x, note.y});
    std::vector<StandingMessage> messages;
    {
        // The lock covers only the copying; hashing and writing work on the copy, so a slow output
        // does not hold up OnStanding.
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const StandingMessage& message : m_Messages)
            if (message.type != UnitVisibilityMessage() || UnitStands(message, units))
                messages.push_back(message);
    }
    RecordHead head{};
    std::memcpy(head.magic, kRecordMagic, sizeof head.magic);
    head.units = static_cast<uint32_t>(savedUnits.size());
    head.messages = static_cast<uint32_t>(messages.size());
    head.check = CheckOf(savedUnits, messages);
    return output && output->Write(&head, sizeof head) &&
           WriteBytes(output, savedUnits.data(), savedUnits.size() * sizeof(SavedUnit)) &&
           WriteBytes(output, messages.data(), messages.size() * sizeof(StandingMessage));
}

int32_t SampleWorld::ReadRecord(GameCore::IStateInput* input, SavedWorld& saved)
{
    RecordHead head{};
    if (const int32_t read = SampleSaves::ReadRecordHead(input, head, kRecordMagic); read <= 0)
        return read;
    // The counts are tested before the vectors are sized from them.
    if (head.units > kMaxUnits || head.messages > kMaxMessages)
        return -1;
    std::vector<SavedUnit> units(head.units);
    std::vector<StandingMessage> messages(head.messages);
    const uint64_t unitBytes = units.size() * sizeof(SavedUnit);
    const uint64_t messageBytes = messages.size() * sizeof(StandingMessage);
    if (!ReadBytes(input, units.data(), unitBytes) || !ReadBytes(input, messages.data(), messageBytes) ||
        head.check != CheckOf(units, messages))
        return -1;
    // Units are tested against the current map size, so the loaded game's size must be set before
    // this is called; with a smaller map still set, a good record could be refused.
    const SampleMapSize size = GetSampleMapSize();
    SavedWorld world;
    for (const SavedUnit& unit : units)
    {
        // The player is held to the int16_t range because it is narrowed below: 70000 would turn
        // into 4464 and name another player.
        if (unit.player < 0 || unit.player > INT16_MAX || unit.x < 0 || unit.x >= size.width || unit.y < 0 ||
            unit.y >= size.height)
            return -1;
        world.units.push_back({static_cast<int16_t>(unit.player), unit.id, unit.x, unit.y, false});
    }
    for (const StandingMessage& message : messages)
    {
        // FindValue loops up to count over a fixed array, so a larger count would make it read
        // past the end.
        if (message.count > StandingMessage::kMaxValues)
            return -1;
        for (uint32_t i = 0; i < message.count; ++i)
            if (message.values[i].kind < 0 || message.values[i].kind > 2)
                return -1;
    }
    world.messages = std::move(messages);
    // The caller's object is assigned only here, after the last test, so a damaged record leaves
    // it as it was.
    saved = std::move(world);
    return 1;
}

void SampleWorld::Restore(const SavedWorld& saved)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Replaces the kept list rather than adding to it, so restoring twice does not double the
    // messages.
    m_Messages = saved.messages;
}

void SampleWorld::Report(GameCore::IHostServices* host, const SavedWorld& saved, int32_t localPlayer)
{
    if (!host)
        return;
    for (const StandingMessage& message : saved.messages)
    {
        // Held back for the third pass: a visibility message names a unit, which the host is told
        // of only in the second.
        if (message.type == UnitVisibilityMessage())
            continue;
        if (message.type == kRouteAddedMessage)
            if (const StandingValue* plot = FindValue(message, kLocationKey, 1))
            {
                // A route saved without a type is laid as type 0, the ancient road. It is laid
                // before the message goes out, so a host that asks about the plot while handling
                // it finds the route.
                const StandingValue* type = FindValue(message, kRouteTypeKey, 0);
                SampleRoutes::Get().Lay({plot->numbers[0], plot->numbers[1], type ? type->numbers[0] : 0});
            }
        SendStandingMessage(host, message);
    }
    for (const UnitPlotNote& unit : saved.units)
    {
        Data::TypedVariantMap* map = new Data::TypedVariantMap();
        SetUnitReference(*map, kUnitKey, unit.player, unit.id);
        SetPairValue(*map, kLocationKey, unit.x, unit.y);
        host->LockGameCore();
        host->ReceiveGameMessage(kUnitAddedMessage, map);
        host->UnlockGameCore();
        // The map stays this code's to free, once the call has returned and the lock is released.
        delete map;
    }
    std::vector<UnitPlotNote> told;
    for (const StandingMessage& message : saved.messages)
        if (message.type == UnitVisibilityMessage())
        {
            SendStandingMessage(host, message);
            // Only the player and id are compared later; the plot is filled with zeros.
            if (const StandingValue* unit = FindValue(message, kUnitKey, 2))
                told.push_back({static_cast<int16_t>(unit->numbers[0]), unit->numbers[2], 0, 0, false});
        }
    // The local player sees its own units, as it did when the game was saved (the fixture tells
    // the visibility of some only; the game showed the others as they acted).
    for (const UnitPlotNote& unit : saved.units)
    {
        // Skips other players' units and those a kept message has already covered, whatever
        // visibility it told. If the local player has units 1 and 2 and only unit 1 has a message,
        // unit 2 alone gets the one made here.
        if (unit.player != localPlayer || std::any_of(told.begin(), told.end(), [&](const UnitPlotNote& t) {
                return t.player == unit.player && t.id == unit.id;
            }))
            continue;
        StandingMessage message{UnitVisibilityMessage(), 2, {}};
        message.values[0] = {kUnitKey, 2, {unit.player, kComponentUnit, unit.id}};
        message.values[1] = {kVisibilityValueKey, 0, {kUnitVisible, 0, 0}};
        SendStandingMessage(host, message);
    }
}
} // namespace GameCoreSample
