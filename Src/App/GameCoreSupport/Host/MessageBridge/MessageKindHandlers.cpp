// One mechanism for every row of MessageKinds.def: validate, start from the event's default
// payload, write the arguments, build the key, call the pre-post hook, post and leave the
// queue lock. A few rows add a rule of their own around it.
#include <array>
#include <cstring>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageKindQueries.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageKinds.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageParameters.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Platform/NumberConversion.h"

namespace GameCore
{
namespace
{
// The largest record a row posts; payloads are built on the stack.
constexpr uint32_t kMaxPayloadBytes = 1024;

// Gives the bytes one argument takes in the payload. BuildMessageKindPayload checks offset plus
// width against the payload size before it writes, so each width has to agree with what
// WriteArgument writes for the same source; one that is too small would let a write run past the
// end.
constexpr uint32_t WidthOfSource(ArgumentSource source)
{
    switch (source)
    {
    case ArgumentSource::Unit1:
    case ArgumentSource::Unit2:
    case ArgumentSource::City1:
    case ArgumentSource::City2:
    case ArgumentSource::District1:
    case ArgumentSource::District2:
    case ArgumentSource::Object1:
    case ArgumentSource::Object2:
    case ArgumentSource::Location:
    case ArgumentSource::PairFirst:
    case ArgumentSource::PairSecond:
    case ArgumentSource::ParamReference:
    case ArgumentSource::Zero64:
    case ArgumentSource::NotificationRef:
        return 8;
    case ArgumentSource::NonZero1:
    case ArgumentSource::NonZero2:
    case ArgumentSource::ParamBool:
    case ArgumentSource::Zero8:
    case ArgumentSource::Built8:
        return 1;
    case ArgumentSource::Built64:
        return 8;
    // CopyWorldText writes up to 255 bytes of text and a closing zero, so the field has to offer
    // 256.
    case ArgumentSource::Text:
        return 256;
    // A block has no width of its own: its byte count stands in the argument's m_uKey, which the
    // overload for a MessageArgument returns instead of this 0.
    case ArgumentSource::BuiltBlock:
        return 0;
    // Whatever is not listed counts as a 32-bit value. A new source of another size needs a case
    // of its own, or the bounds check works with 4.
    default:
        return 4;
    }
}

// Looked up for every argument of every posted message: a table, not a call and a switch.
constexpr auto kArgumentWidths = [] {
    // The table ends at NotificationRef. A source numbered above it would fall outside and get the
    // width 4 from ArgumentWidth, whatever the switch says.
    std::array<uint16_t, size_t(ArgumentSource::NotificationRef) + 1> widths{};
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = uint16_t(WidthOfSource(ArgumentSource(i)));
    return widths;
}();

inline uint32_t ArgumentWidth(ArgumentSource source)
{
    return size_t(source) < kArgumentWidths.size() ? kArgumentWidths[size_t(source)] : 4u;
}

// This is the overload the bounds check needs: for a BuiltBlock, m_uKey is not a parameter key but
// the number of bytes to copy.
inline uint32_t ArgumentWidth(const MessageArgument& argument)
{
    return argument.m_eSource == ArgumentSource::BuiltBlock ? argument.m_uKey : ArgumentWidth(argument.m_eSource);
}

bool IsValidRecord(const GameMessage* record)
{
    return record && record->BaseId == kGameMessageBaseId;
}

// Decides by the row whether a message may become an event. Passing says nothing about the
// argument the row did not ask for: a Map row can pass with a null record, and a Checked row with
// a null map. The generic walk therefore reads the record through RecordOrPresets.
bool Validate(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map)
{
    switch (row.m_eValidation)
    {
    case MessageValidation::Checked:
        return IsValidRecord(record);
    case MessageValidation::Map:
        return map != nullptr;
    case MessageValidation::None:
        return true;
    case MessageValidation::CheckedInterfaces:
        return IsValidRecord(record) && AreGameInterfacesSet();
    case MessageValidation::MapInterfaces:
        return map != nullptr && AreGameInterfacesSet();
    }
    // Reached only by a validation value outside the cases above; such a row is refused.
    return false;
}

// Replaces a null record by one constant GameMessage with its default members, so that rows which
// need no record can use the same walk. The reference is to the caller's record or to static
// storage, so there is nothing to free.
const GameMessage& RecordOrPresets(const GameMessage* record)
{
    static constexpr GameMessage kPresets{};
    return record ? *record : kPresets;
}

// Picks two participants from the record. Value1 and Value2 hold component types here and say
// which fields are filled: unit and district give Unit1 and District1, district and district give
// District1 and District2. An unhandled first type leaves both unset, an unhandled second type
// only the second.
void PairObjects(const GameMessage& record, ComponentID* first, ComponentID* second)
{
    const ComponentID none{-1, kComponentTypeNone, -1};
    *first = none;
    *second = none;
    if (record.Value1 == kComponentTypeUnit)
    {
        *first = record.Unit1;
        if (record.Value2 == kComponentTypeUnit)
            *second = record.Unit2;
        else if (record.Value2 == kComponentTypeDistrict)
            *second = record.District1;
    }
    else if (record.Value1 == kComponentTypeDistrict || record.Value1 == kComponentTypeObject)
    {
        *first = record.Value1 == kComponentTypeDistrict ? record.District1 : record.Object1;
        // With a district or object in first place the record's first unit slot is still free, so
        // a unit in second place is Unit1, not Unit2. A second district is District2 even when the
        // first participant is an object.
        if (record.Value2 == kComponentTypeUnit)
            *second = record.Unit1;
        else if (record.Value2 == kComponentTypeDistrict)
            *second = record.District2;
    }
}

// Copies bytes instead of assigning through a cast pointer, so the offset needs no alignment. The
// size is that of T, which is why callers cast to uint8_t or int32_t where the field's width
// matters.
template <typename T> void Put(uint8_t* payload, uint32_t offset, const T& value)
{
    std::memcpy(payload + offset, &value, sizeof value);
}

// False when the argument declines the post. Built arguments take the builder's next value.
bool WriteArgument(const MessageArgument& argument, const GameMessage& record, const Data::TypedVariantMap* map,
                   const MessageValues* values, uint32_t& nextValue, uint8_t* payload)
{
    const uint32_t at = argument.m_uOffset;
    // The caller has already checked the argument's offset and width against the payload size;
    // nothing below checks them again.
    switch (argument.m_eSource)
    {
    case ArgumentSource::Unit1:
        Put(payload, at, record.Unit1);
        break;
    case ArgumentSource::Unit2:
        Put(payload, at, record.Unit2);
        break;
    case ArgumentSource::City1:
        Put(payload, at, record.City1);
        break;
    case ArgumentSource::City2:
        Put(payload, at, record.City2);
        break;
    case ArgumentSource::District1:
        Put(payload, at, record.District1);
        break;
    case ArgumentSource::District2:
        Put(payload, at, record.District2);
        break;
    case ArgumentSource::Object1:
        Put(payload, at, record.Object1);
        break;
    case ArgumentSource::Object2:
        Put(payload, at, record.Object2);
        break;
    case ArgumentSource::Location:
        Put(payload, at, record.LocationX);
        Put(payload, at + 4, record.LocationY);
        break;
    case ArgumentSource::LocationX:
        Put(payload, at, record.LocationX);
        break;
    case ArgumentSource::LocationY:
        Put(payload, at, record.LocationY);
        break;
    case ArgumentSource::Kind:
        Put(payload, at, record.Kind);
        break;
    case ArgumentSource::Value1:
        Put(payload, at, record.Value1);
        break;
    case ArgumentSource::Value2:
        Put(payload, at, record.Value2);
        break;
    case ArgumentSource::Value3:
        Put(payload, at, record.Value3);
        break;
    // Any value other than 0, negative ones included, becomes 1.
    case ArgumentSource::NonZero1:
        Put(payload, at, uint8_t(record.Value1 != 0));
        break;
    case ArgumentSource::NonZero2:
        Put(payload, at, uint8_t(record.Value2 != 0));
        break;
    case ArgumentSource::CityPlayer:
        Put(payload, at, int32_t(record.City1.playerID));
        break;
    case ArgumentSource::MovementPoints:
        Put(payload, at, ToMovementPoints(record.FloatValue1));
        break;
    case ArgumentSource::AdjacentDirection:
        // Gives the opposite of six directions: 1 becomes 4 and 5 becomes 2. The range test comes
        // first because the modulo would turn a value such as 7 into a direction that looks real;
        // outside 0 to 5 the field gets -1.
        Put(payload, at, record.Value1 >= 0 && record.Value1 <= 5 ? (record.Value1 + 3) % 6 : -1);
        break;
    case ArgumentSource::PairFirst:
    case ArgumentSource::PairSecond:
    {
        // Both participants are worked out for either source, so a row may use PairFirst and
        // PairSecond alone or in any order.
        ComponentID first, second;
        PairObjects(record, &first, &second);
        Put(payload, at, argument.m_eSource == ArgumentSource::PairFirst ? first : second);
        break;
    }
    case ArgumentSource::ParamInt:
        Put(payload, at, ReadParameterInt(map, argument.m_uKey));
        break;
    case ArgumentSource::ParamBool:
        Put(payload, at, uint8_t(ReadParameterBool(map, argument.m_uKey)));
        break;
    case ArgumentSource::ParamReference:
    {
        // This is the one source that can decline. The false goes up through
        // BuildMessageKindPayload to PostMessageKind, and no event is posted.
        ComponentID reference;
        if (!ReadParameterReference(map, argument.m_uKey, &reference))
            return false;
        Put(payload, at, reference);
        break;
    }
    case ArgumentSource::FloatValue1:
        Put(payload, at, record.FloatValue1);
        break;
    case ArgumentSource::Text:
        CopyWorldText(record.Text, reinterpret_cast<char*>(payload + at));
        break;
    // Built arguments do not name their value; each takes the next one in line. The order in which
    // a builder adds its values must therefore match the order of the Built arguments in the row.
    case ArgumentSource::Built8:
    case ArgumentSource::Built32:
    case ArgumentSource::Built64:
    {
        // A builder that hands over fewer values leaves the defaults.
        if (!values || nextValue >= values->m_uCount)
            break;
        const uint64_t value = values->m_aValues[nextValue++];
        // Copies the first 1, 4 or 8 bytes of the 64-bit value, which are its low bytes on a
        // little-endian machine: 0x0102 through a Built8 leaves 0x02.
        std::memcpy(payload + at, &value, ArgumentWidth(argument.m_eSource));
        break;
    }
    case ArgumentSource::BuiltBlock:
    {
        if (!values || nextValue >= values->m_uCount)
            break;
        // The value is an address, and m_uKey bytes are read from it, so the builder's data must
        // be at least that long and still exist during the post. A null address uses up its turn
        // and leaves the defaults.
        if (const void* bytes = reinterpret_cast<const void*>(uintptr_t(values->m_aValues[nextValue++])))
            std::memcpy(payload + at, bytes, argument.m_uKey);
        break;
    }
    case ArgumentSource::Zero8:
        Put(payload, at, uint8_t(0));
        break;
    case ArgumentSource::Zero32:
        Put(payload, at, uint32_t(0));
        break;
    case ArgumentSource::Zero64:
        Put(payload, at, uint64_t(0));
        break;
    case ArgumentSource::NotificationRef:
        Put(payload, at, ComponentID{-1, kComponentTypeNotification, -1});
        break;
    }
    return true;
}

// Both player and component must be set; the type is not looked at.
bool IsSetReference(const ComponentID& id)
{
    return id.playerID != -1 && id.componentID != -1;
}

// Null for the default key block.
const GameCoreEventKey* BuildKey(const MessageKindRow& row, const GameMessage& record, const MessageValues* values,
                                 GameCoreEventKey& key)
{
    // What no case below sets stays at the default. The key is the caller's, so the returned
    // pointer stays good as long as the caller keeps that block.
    key = GameCoreEventKey::Default();
    key.m_uOrderFlags = row.m_uKeyFlags;
    // Forces the class to unit, whatever type the record's reference carries.
    auto unit = [](const ComponentID& id) {
        GameCoreObjectRef reference = ToObjectRef(id);
        reference.m_usClass = kComponentTypeUnit;
        return reference;
    };
    switch (row.m_eKeys)
    {
    // Null also drops the row's key flags set above; that is the difference from Flags, which
    // posts a key holding nothing else.
    case MessageKeys::NoKeys:
        return nullptr;
    case MessageKeys::Flags:
        break;
    // A reference without player or component falls back to the default key block, whereas Unit
    // stores whatever the record holds.
    case MessageKeys::UnitIfValid:
        if (record.Unit1.playerID == -1 || record.Unit1.componentID == -1)
            return nullptr;
        key.m_aObjects[0] = unit(record.Unit1);
        break;
    case MessageKeys::Unit:
        key.m_aObjects[0] = unit(record.Unit1);
        break;
    case MessageKeys::Units:
        key.m_aObjects[0] = unit(record.Unit1);
        key.m_aObjects[1] = unit(record.Unit2);
        break;
    case MessageKeys::CityObject:
        key.m_Location = ToObjectRef(record.City1);
        key.m_Location.m_usClass = kComponentTypeCity;
        break;
    case MessageKeys::CityPlayerLocal:
        // Replaces the row's flags by a choice made for each message: 18 when the city belongs to
        // the local player, otherwise 2. The two differ only in the bit worth 16.
        key.m_uOrderFlags = record.City1.playerID == GetLocalPlayerID() ? 18u : 2u;
        break;
    case MessageKeys::WorldText:
        // The plot index goes into the key for every world text; the units and the city follow
        // only where their reference is set.
        key.m_iParticipantB = PlotXYToIndex(record.LocationX, record.LocationY);
        if (IsSetReference(record.Unit1))
            key.m_aObjects[0] = unit(record.Unit1);
        if (IsSetReference(record.Unit2))
            key.m_aObjects[1] = unit(record.Unit2);
        if (IsSetReference(record.City1))
        {
            key.m_Location = ToObjectRef(record.City1);
            key.m_Location.m_usClass = kComponentTypeCity;
        }
        break;
    case MessageKeys::Built:
        if (!values || !values->m_pKey)
            return nullptr;
        // Copies the builder's key over the block, its order flags included, so the row's flags do
        // not count here. Without a builder's key the default block is used.
        key = *values->m_pKey;
        break;
    }
    return &key;
}

// The queue lock is left whatever the post gave back.
class PostedRecord
{
public:
    // Posts while m_pPayload is initialised and unlocks in the destructor, so every way out of the
    // scope unlocks once. Copying is deleted because a copy would unlock a second time.
    PostedRecord(GameCoreEventQueue& queue, const MessageKindRow& row, const void* payload, const GameCoreEventKey* key)
        : m_rQueue(queue), m_pPayload(queue.PostRecord(row.m_uEvent, row.m_uRecordSize, payload, key))
    {
    }
    ~PostedRecord() { m_rQueue.Unlock(); }
    PostedRecord(const PostedRecord&) = delete;
    PostedRecord& operator=(const PostedRecord&) = delete;
    // True when PostRecord returned a record. It becomes the result of PostMessageKind, by which
    // BuildCombat and BuildDiplomacy decide whether they must release their stored map.
    explicit operator bool() const { return m_pPayload != nullptr; }

private:
    GameCoreEventQueue& m_rQueue;
    void* m_pPayload;
};

// Clears both states before the post and without validating first, so they are cleared even when
// the message is refused and no event goes out.
bool ClearTurnFlagsAndPost(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map)
{
    GameCoreController::Get()->SetPresentationBlocked(false);
    GameCore::GameCoreUIRecord::ClearFlags(GameCore::GameCoreUIRecord::kCanEndTurn);
    return PostMessageKind(row, record, map);
}

// m_uRecordSize covers the whole record, and the payload is what follows the headers: a GameCore
// record of 120 bytes leaves 40. A record no larger than its header gives 0 instead of wrapping to
// a huge unsigned size.
uint32_t PayloadBytes(const MessageKindRow& row)
{
    // GameCore records: 16-byte header, 64-byte key; the others: 16-byte header.
    const uint32_t header = row.m_eSystem == MessageSystem::GameCore ? 80u : 16u;
    return row.m_uRecordSize > header ? row.m_uRecordSize - header : 0u;
}

void HandleTurnBegin(const MessageKindRow& row, uint32_t, const GameMessage* record, const Data::TypedVariantMap* map)
{
    ClearTurnFlagsAndPost(row, record, map);
}

void HandlePlayerTurnActivated(const MessageKindRow& row, uint32_t, const GameMessage* record,
                               const Data::TypedVariantMap* map)
{
    // Works the other way round from ClearTurnFlagsAndPost: a refused message leaves the
    // presentation as it was.
    if (PostMessageKind(row, record, map))
        GameCoreController::Get()->SetPresentationBlocked(false);
}

void HandlePlayerDestroyed(const MessageKindRow& row, uint32_t, const GameMessage* record,
                           const Data::TypedVariantMap* map)
{
    // A true value under this key holds the event back. So does a missing map, since the parameter
    // cannot be asked then.
    if (!map || ReadParameterBool(map, 0x15808E44u))
        return;
    PostMessageKind(row, record, map);
}

void HandlePreTurnBegin(const MessageKindRow& row, uint32_t, const GameMessage* record,
                        const Data::TypedVariantMap* map)
{
    uint8_t payload[kMaxPayloadBytes] = {};
    if (!Validate(row, record, map) || !BuildMessageKindPayload(row, record, map, payload, PayloadBytes(row)))
        return;
    // Not queued: the listeners run now, on this thread.
    Events::EventDescriptor& descriptor = Events::DescriptorOf<SerialEvent::PreTurnBegin>();
    // The payload lies on this stack, so its address is good only until the dispatch returns.
    if (descriptor.m_pfnDispatch)
        descriptor.m_pfnDispatch(payload, &descriptor);
}

template <typename E> void QueueLocalMachineValue(int32_t value)
{
    // A full half drops the event.
    if (auto reservation = Events::Queue<E>())
        reservation->m_iValue = value;
}

void HandlePlayerConnected(const MessageKindRow& row, uint32_t, const GameMessage* record,
                           const Data::TypedVariantMap* map)
{
    if (!Validate(row, record, map))
        return;
    // Value1 goes straight into the event, past the generic walk; PostMessageKind would refuse the
    // row, because it accepts GameCore rows alone.
    QueueLocalMachineValue<LocalMachineEvent::MultiplayerPlayerConnected>(record->Value1);
}

void HandlePlayerDisconnected(const MessageKindRow& row, uint32_t, const GameMessage* record,
                              const Data::TypedVariantMap* map)
{
    if (!Validate(row, record, map))
        return;
    // PlayerInfoChanged is queued ahead of MultiplayerPostPlayerDisconnected. Each takes its own
    // reservation, so one can be dropped while the other goes through.
    QueueLocalMachineValue<LocalMachineEvent::PlayerInfoChanged>(record->Value1);
    QueueLocalMachineValue<LocalMachineEvent::MultiplayerPostPlayerDisconnected>(record->Value1);
}

GAMECORE_MESSAGE_BUILDERS(GAMECORE_BUILDER_CONSTANT)

template <typename... Arguments> constexpr MessageKindRow MakeRow(MessageKindRow row, Arguments... arguments)
{
    static_assert(sizeof...(arguments) <= kMaxMessageArguments, "too many arguments in a row");
    // The empty argument at the end keeps the array legal for a row without arguments, as C++ has
    // no arrays of zero elements. The loop stops before it, so it is not copied.
    const MessageArgument list[] = {arguments..., MessageArgument{}};
    row.m_uArgumentCount = sizeof...(arguments);
    for (uint32_t i = 0; i < sizeof...(arguments); ++i)
        row.m_aArguments[i] = list[i];
    return row;
}

// The handler column of a row is pasted onto kHandler, so a row writes only the rest of the name:
// TurnBegin selects HandleTurnBegin, and None gives a null pointer.
constexpr MessageKindHandler kHandlerNone = nullptr;
constexpr MessageKindHandler kHandlerTurnBegin = &HandleTurnBegin;
constexpr MessageKindHandler kHandlerPlayerTurnActivated = &HandlePlayerTurnActivated;
constexpr MessageKindHandler kHandlerPlayerDestroyed = &HandlePlayerDestroyed;
constexpr MessageKindHandler kHandlerPreTurnBegin = &HandlePreTurnBegin;
constexpr MessageKindHandler kHandlerPlayerConnected = &HandlePlayerConnected;
constexpr MessageKindHandler kHandlerPlayerDisconnected = &HandlePlayerDisconnected;

// In a row, A writes an argument that needs no key, and P one whose third part counts: a parameter
// key or, for a BuiltBlock, the number of bytes.
#define A(offset, source)                                                                                              \
    MessageArgument                                                                                                    \
    {                                                                                                                  \
        offset, ArgumentSource::source, 0                                                                              \
    }
#define P(offset, source, key)                                                                                         \
    MessageArgument                                                                                                    \
    {                                                                                                                  \
        offset, ArgumentSource::source, key##u                                                                         \
    }
// Number and record size come from the event's type, so a row cannot disagree with it: GameCore
// and TreasuryChanged read GameCoreEvent::TreasuryChanged::kNumber. The argument count starts at 0
// and is set by MakeRow. __VA_OPT__ drops the comma for a row without arguments.
#define MESSAGE_KIND(hash, name, system, event, validation, keys, flags, handler, ...)                                 \
    MakeRow(MessageKindRow {                                                                                           \
        hash##u, name, MessageSystem::system, system##Event::event::kNumber, system##Event::event::kRecordSize,        \
            #event, MessageValidation::validation, MessageKeys::keys, flags, kHandler##handler, 0,                     \
        {                                                                                                              \
        }                                                                                                              \
    } __VA_OPT__(, ) __VA_ARGS__),
// The compiler builds the whole table, so a misspelt event, source or handler name stops the build
// instead of failing at run time.
constexpr MessageKindRow kRows[] = {
#include "App/GameCoreSupport/Host/MessageBridge/MessageKinds.def"
};
#undef MESSAGE_KIND
#undef P
#undef A
} // namespace

uint32_t GetArgumentWidth(ArgumentSource source)
{
    return ArgumentWidth(source);
}

// Lets a builder refuse a message before it asks the game anything, by the same rule
// PostMessageKind applies later.
bool ValidateMessageKind(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map)
{
    return Validate(row, record, map);
}

uint32_t GetArgumentWidth(const MessageArgument& argument)
{
    return ArgumentWidth(argument);
}

uint32_t GetMessageKindCount()
{
    return uint32_t(sizeof kRows / sizeof kRows[0]);
}

// An index past the end gives the first row, not an error, so a loop must stop at
// GetMessageKindCount.
const MessageKindRow& GetMessageKind(uint32_t index)
{
    return kRows[index < GetMessageKindCount() ? index : 0];
}

// Finds the row of an event that a builder posts besides its message's own. Such rows have the
// hash 0, and the test for it passes over a row that has the same event but belongs to a message.
// The first match wins, and callers must expect null.
const MessageKindRow* FindExtraEventRow(uint32_t event)
{
    for (const MessageKindRow& row : kRows)
        if (row.m_uHash == 0 && row.m_uEvent == event)
            return &row;
    return nullptr;
}

void CopyWorldText(const char* text, char* field)
{
    constexpr size_t kMaxBytes = 255;
    // Looks one byte further than fits. That tells a text of exactly 255 bytes, which stays whole,
    // from a longer one, without reading a long text to its end.
    size_t length = text ? strnlen(text, kMaxBytes + 1) : 0;
    if (length > kMaxBytes)
    {
        // Cut back to the first byte of the letter that does not fit whole.
        length = kMaxBytes;
        // text[length] is the first byte left out. While it has the form 10xxxxxx, the cut lies
        // inside a UTF-8 letter and moves back. With a two-byte letter at 254 and 255, length goes
        // from 255 to 254 and the letter is dropped whole.
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0u) == 0x80u)
            --length;
    }
    if (length)
        std::memcpy(field, text, length);
    field[length] = 0;
}

// Converts to fixed point with eight fraction bits, the whole part rounded down. 2.5 gives 2 and
// 128, so 0x280. -1.5 truncates to -1, is lowered to -2 and leaves the fraction 0.5, so
// 0xFFFFFE80.
uint32_t ToMovementPoints(float value)
{
    const int32_t truncated = Platform::TruncateToInt32(value);
    int32_t whole = truncated;
    // Truncation goes towards zero, so a negative value with a fraction needs one less, or its
    // fraction would be negative. -3.0 equals its truncation and stays. INT32_MIN is excepted
    // because subtracting 1 from it would overflow.
    if (truncated != INT32_MIN && double(truncated) != double(value) && value < 0.0f)
        whole = truncated - 1;
    const uint32_t fraction = uint32_t(Platform::TruncateToInt32((double(value) - double(whole)) * 256.0)) & 0xFFu;
    return (uint32_t(whole) << 8) | fraction;
}

// Lays the event's defaults down first and writes the row's arguments over them, so a field that
// no argument reaches keeps its default. After a false the payload may be partly written and must
// not be posted.
bool BuildMessageKindPayload(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map,
                             uint8_t* payload, uint32_t size, const MessageValues* values)
{
    if (row.m_eSystem == MessageSystem::GameCore)
        Events::FillGameCoreDefaults(row.m_uEvent, payload, size);
    else
        std::memset(payload, 0, size);
    const GameMessage& fields = RecordOrPresets(record);
    uint32_t nextValue = 0;
    for (uint32_t i = 0; i < row.m_uArgumentCount; ++i)
    {
        const MessageArgument& argument = row.m_aArguments[i];
        // An argument that does not fit is left out and the walk goes on. A Built argument skipped
        // here does not take its value, so the next Built one receives it.
        if (argument.m_uOffset + ArgumentWidth(argument) > size)
            continue;
        if (!WriteArgument(argument, fields, map, values, nextValue, payload))
            return false;
    }
    return true;
}

bool PostMessageKind(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map,
                     const MessageValues* values)
{
    // Validates again although most builders have done so, because handlers such as
    // HandleTurnBegin come here without it.
    if (row.m_eSystem != MessageSystem::GameCore || !Validate(row, record, map))
        return false;
    const uint32_t size = PayloadBytes(row);
    // Must come before the build, which fills the stack buffer up to this size.
    if (size > kMaxPayloadBytes)
        return false;
    alignas(8) uint8_t payload[kMaxPayloadBytes];
    if (!BuildMessageKindPayload(row, record, map, payload, size, values))
        return false;
    GameCoreEventKey keyBlock;
    const GameCoreEventKey* key = BuildKey(row, RecordOrPresets(record), values, keyBlock);
    // The hook sees the payload once, before the post sets its sequence word.
    if (Events::EventDescriptor* descriptor = g_EventSystemGameCore.Descriptor(row.m_uEvent))
        if (Events::EventCallback* hook = descriptor->m_pPrePost)
            hook->m_pfnFunction(hook->m_pUserData, payload);
    // Posted after the hook, so what the hook changes in the payload reaches the queue. The result
    // is read before posted goes out of scope and unlocks.
    PostedRecord posted(g_EventSystemGameCore.CurrentQueue(), row, payload, key);
    return bool(posted);
}
} // namespace GameCore
