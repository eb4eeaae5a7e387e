#pragma once
// The rows of MessageKinds.def as data: which event a message kind posts and how each payload
// argument and the key block come from the record and the parameter map.
#include <cstdint>

struct GameMessage;
struct GameCoreEventKey;

namespace Data
{
class TypedVariantMap;
}

namespace GameCore
{
enum class MessageSystem : uint8_t
{
    GameCore,
    Serial,
    LocalMachine,
};

enum class MessageValidation : uint8_t
{
    Checked,           // null record or wrong BaseId: nothing
    None,              // the record is not read
    Map,               // the parameter map is required; the record is not read
    CheckedInterfaces, // as Checked, and the game interfaces are cached
    MapInterfaces,     // as Map, and the game interfaces are cached
};

enum class MessageKeys : uint8_t
{
    NoKeys,
    Flags,
    Unit,
    Units,
    UnitIfValid,
    CityObject,
    CityPlayerLocal, // flags 18 when City1's player is the local player, else 2
    WorldText,       // plot index of Location, set units and city
    Built,           // the row's builder hands over the whole block
};

enum class ArgumentSource : uint8_t
{
    // Record fields: references and the location pair are 8 bytes, the rest 4.
    Unit1,
    Unit2,
    City1,
    City2,
    District1,
    District2,
    Object1,
    Object2,
    Location,
    LocationX,
    LocationY,
    Kind,
    Value1,
    Value2,
    Value3,
    // Transforms.
    NonZero1,          // 1 byte: Value1 != 0
    NonZero2,          // 1 byte: Value2 != 0
    CityPlayer,        // 4 bytes: City1's player widened
    MovementPoints,    // 4 bytes: FloatValue1 as 24.8 fixed point
    AdjacentDirection, // 4 bytes: Value1 seen from the adjacent plot, -1 when not 0..5
    PairFirst,         // 8 bytes: the first object of a pairing
    PairSecond,        // 8 bytes: the second object of a pairing

    // Parameter reads (the row's key).
    ParamInt,       // 4 bytes
    ParamBool,      // 1 byte
    ParamReference, // 8 bytes; the event is not posted when the parameter is no reference
    FloatValue1,    // 4 bytes
    Text,           // 256 bytes: at most 255 bytes of Text, cut at a letter, terminated

    // Values the row's builder hands over, in row order.
    Built8,
    Built32,
    Built64,
    BuiltBlock, // the builder's value points at the bytes; the row's key field is the width

    // Constants.
    Zero8,
    Zero32,
    Zero64,
    NotificationRef, // {-1, 38, -1}
};

// Bytes an argument of the source writes (0 for BuiltBlock, whose row gives the width).
uint32_t GetArgumentWidth(ArgumentSource source);
struct MessageArgument;
uint32_t GetArgumentWidth(const MessageArgument& argument);

struct MessageArgument
{
    uint16_t m_uOffset;
    ArgumentSource m_eSource;
    uint32_t m_uKey;
};

inline constexpr uint32_t kMaxMessageArguments = 16;

// What a builder hands the generic walk: one value per Built argument, in row order, and the
// key block for MessageKeys::Built.
struct MessageValues
{
    uint64_t m_aValues[kMaxMessageArguments] = {};
    uint32_t m_uCount = 0;
    const GameCoreEventKey* m_pKey = nullptr;

    void Add(uint64_t value)
    {
        if (m_uCount < kMaxMessageArguments)
            m_aValues[m_uCount++] = value;
    }
    void AddInt(int32_t value) { Add(uint32_t(value)); }
    void AddPair(int32_t x, int32_t y) { Add(uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32)); }
    void AddReference(int16_t player, int16_t type, int32_t id)
    {
        Add(uint64_t(uint16_t(player)) | (uint64_t(uint16_t(type)) << 16) | (uint64_t(uint32_t(id)) << 32));
    }
};

struct MessageKindRow;
using MessageKindHandler = void (*)(const MessageKindRow& row, uint32_t messageType, const GameMessage* record,
                                    const Data::TypedVariantMap* map);

struct MessageKindRow
{
    uint32_t m_uHash;
    const char* m_pName; // empty for kinds known only by hash
    MessageSystem m_eSystem;
    uint32_t m_uEvent;
    uint32_t m_uRecordSize;
    const char* m_pEventName;
    MessageValidation m_eValidation;
    MessageKeys m_eKeys;
    uint32_t m_uKeyFlags;
    // The row's own rule or builder; null for the generic walk. Rows with hash 0 are the
    // extra events of a kind that posts several: reached only through their builder.
    MessageKindHandler m_pfnHandler;
    uint32_t m_uArgumentCount;
    MessageArgument m_aArguments[kMaxMessageArguments];
};

uint32_t GetMessageKindCount();
const MessageKindRow& GetMessageKind(uint32_t index);
// The extra-event row of that event (hash 0), or null.
const MessageKindRow* FindExtraEventRow(uint32_t event);

// The row's validation of the record and the map.
bool ValidateMessageKind(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map);
// The generic walk of a row: validate, default payload, arguments, key, pre-post hook, post.
// Returns false when nothing was posted.
bool PostMessageKind(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map,
                     const MessageValues* values = nullptr);
// Builds the row's payload (size bytes, defaults first) and key block; false when the row
// declines (a reference parameter missing).
bool BuildMessageKindPayload(const MessageKindRow& row, const GameMessage* record, const Data::TypedVariantMap* map,
                             uint8_t* payload, uint32_t size, const MessageValues* values = nullptr);
// At most 255 bytes of text into a 256-byte field, never ending inside a UTF-8 letter;
// always terminated (empty for null).
void CopyWorldText(const char* text, char* field);
// The movement-point value of a float: floor in the high 24 bits, fraction in the low 8.
uint32_t ToMovementPoints(float value);
} // namespace GameCore
