/*
 * Checks how game messages become events. The table tests compare message kind rows with the event
 * layouts in GameCoreEvents.def, and the record tests build a GameMessage from a TypedVariantMap
 * and compare it with the presets plus a few expected fields. The fixture tests dispatch a message
 * hash with a record, a map or neither, then read the raw payload and order key that a listener
 * copied. GameCore and LocalMachine events wait in a queue until Publish, while the serial event
 * runs inside the dispatch call itself.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageKinds.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageParameters.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Core/Dispatch.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCoreTestSupport.h"

namespace
{
using GameCore::MessageKindRow;

// One event as the .def file describes it, kept as plain data so the message kind table can be
// checked against a second source.
struct EventInfo
{
    uint32_t m_uNumber;
    const char* m_pName;
    // Counts 80 bytes more than the payload a listener receives, so users of this field subtract
    // 80 before they index or copy payload bytes.
    uint32_t m_uBytes;
    bool m_bKeyed;
    // Order flags of the event class. The value PerMessage means that they vary by message, so the
    // table test then skips comparing them with the row.
    int32_t m_iFlags;
    const char* m_pFields;
};

// The .def file is included as data, and the macro turns its entries into rows. The key column
// selects a constant Events::k..., stored as a bool, and the flags are read from the event class's
// kBridgeFlags. A new event in the .def file therefore enters the table and the capture listeners
// without a change here.
const EventInfo kEvents[] = {
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields)                                                  \
    {number, #name, bytes, Events::k##key, GameCoreEvent::name::kBridgeFlags, fields},
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
};

// Linear search by event number. Returns null for a number that the .def file does not list, so
// callers check the result before using it.
const EventInfo* FindEvent(uint32_t number)
{
    for (const EventInfo& event : kEvents)
        if (event.m_uNumber == number)
            return &event;
    return nullptr;
}

// A byte range of the payload. Offsets count from the start of the payload, whose first four bytes
// are the sequence word.
struct Field
{
    uint32_t m_uOffset;
    uint32_t m_uSize;
};

// "8/ref 16/pair 24/8" -> {8, 8}, {16, 8}, {24, 1}
std::vector<Field> ParseFields(const char* text)
{
    // The stream splits the text at white space, so an empty field list gives an empty vector. In
    // a token the offset is in bytes, but a numeric width is in bits: "12/32" becomes {12, 4}.
    std::vector<Field> fields;
    std::istringstream in(text);
    for (std::string token; in >> token;)
    {
        const size_t slash = token.find('/');
        const uint32_t offset = uint32_t(std::stoul(token.substr(0, slash)));
        std::string width = token.substr(slash + 1);
        // Drops a default value after the width, so "32=5" is read as "32". Without an equals sign
        // find returns npos, and substr keeps the whole text.
        width = width.substr(0, width.find('='));
        // A width that no branch knows leaves the size at 0. Such a field adds nothing to the byte
        // sum in the coverage test, so an argument over it alone must be in the unlisted table.
        uint32_t size = 0;
        if (width == "8")
            size = 1;
        else if (width == "16")
            size = 2;
        else if (width == "32" || width == "f32" || width == "hash")
            size = 4;
        else if (width == "64" || width == "pair" || width.rfind("ref", 0) == 0)
            size = width.rfind("pair[", 0) == 0 ? 8 * uint32_t(std::stoul(width.substr(5))) : 8;
        else if (width.rfind("text[", 0) == 0)
            size = uint32_t(std::stoul(width.substr(5)));
        // An array of pairs takes 8 bytes for each element: "pair[3]" gives 24. stoul stops at the
        // closing bracket, so the bracket needs no trimming.
        if (width.rfind("pair[", 0) == 0)
            size = 8 * uint32_t(std::stoul(width.substr(5)));
        fields.push_back({offset, size});
    }
    return fields;
}

// Arguments the event table does not list (the bridge writes them all the same), by event:
// the offsets they start at.
struct Unlisted
{
    const char* m_pEvent;
    const char* m_pOffsets;
};
// Exceptions for the coverage test. An argument that contains no listed field passes only if its
// event and start offset appear here, so a new argument of that sort needs an entry, or a field in
// the event table.
const Unlisted kUnlisted[] = {
    {"UnitEmbarkedStateChanged", "16"},
    {"CitySiegeStatusChanged", "16"},
    {"PlayerTurnActivated", "8"},
    {"PlayerBordersChanged", "8"},
    {"WMDFalloutChanged", "12"},
    {"RiverAddedToMap", "12 24"},
    {"RiverRemovedFromMap", "12 24"},
    {"CliffAddedToMap", "12 24"},
    {"CliffRemovedFromMap", "12 24"},
    // The visibility value, and the kind where the table leaves it out.
    {"UnitVisibilityChanged", "28"},
    {"CityVisibilityChanged", "28"},
    {"PlotVisibilityChanged", "16 28"},
    {"FeatureVisibilityChanged", "28"},
    {"ResourceVisibilityChanged", "28"},
    {"RouteVisibilityChanged", "28"},
    {"TreasuryChanged", "4 8 12"},
    {"FaithChanged", "4 8 12"},
    // The improvement record after the city reference.
    {"ImprovementAddedToMap", "24 28 32 36 40 44 48 49"},
    {"ImprovementChanged", "24 28 32 36 40 44 48 49"},
    {"ImprovementOwnershipChanged", "24 28 32 36 40 44 48 49"},
    {"ImprovementVisibilityChanged", "24 28 32 36 40 44 48 49 68"},
    {"UnitAddedToMap", "28"},
    {"NaturalWonderRevealed", "16"},
    {"RouteAddedToMap", "16 20 24 32 36 40 41 42 43"},
    {"RouteChanged", "16 20 24 32 36 40 41 42 43"},
    {"DistrictVisibilityChanged", "52"},
    {"DistrictPillaged", "24 40 44"},
    {"DistrictBuildingRestore", "44"},
    {"BuildingVisibilityChanged", "52"},
    {"BuildingBuildProgressChanged", "16 24 32 36 40"},
    {"BuildingPillaged", "8 16 24 32 36 40"},
    {"BuildingChanged", "32 36 40 44"},
    {"WonderCompleted", "32 36 40 44"},
    {"NationalParkAdded", "40"},
    {"NationalParkVisibilityChanged", "8 12 20 24 32 40"},
};

bool IsUnlisted(const char* event, uint32_t offset)
{
    for (const Unlisted& entry : kUnlisted)
    {
        if (std::strcmp(entry.m_pEvent, event) != 0)
            continue;
        // The offsets are decimal numbers separated by spaces. If none matches, the outer loop
        // goes on, so a second entry for the same event would be searched too.
        std::istringstream offsets(entry.m_pOffsets);
        for (uint32_t listed; offsets >> listed;)
            if (listed == offset)
                return true;
    }
    return false;
}

// Walks the rows of the GameCore system and checks both directions: a listed field must lie inside
// exactly one argument, and an argument must be filled exactly by its fields or be a known
// exception.
TEST(MessageKindTable, ArgumentsCoverTheEventPayloadsExactly)
{
    for (uint32_t i = 0; i < GameCore::GetMessageKindCount(); ++i)
    {
        const MessageKindRow& row = GameCore::GetMessageKind(i);
        SCOPED_TRACE(testing::Message() << std::hex << row.m_uHash << " " << row.m_pEventName);
        if (row.m_eSystem != GameCore::MessageSystem::GameCore)
            continue;
        const EventInfo* event = FindEvent(row.m_uEvent);
        ASSERT_NE(event, nullptr);
        EXPECT_STREQ(event->m_pName, row.m_pEventName);
        const uint32_t payloadBytes = event->m_uBytes - 80;
        const std::vector<Field> fields = ParseFields(event->m_pFields);
        // Counts, for each field, the arguments that contain it whole. A field that is only partly
        // covered stays at 0 and fails the check after the loop.
        std::vector<int> covered(fields.size(), 0);
        // One counter per payload byte. An argument raises the counters of its bytes, so a second
        // argument over the same byte finds 1 instead of 0.
        std::vector<uint8_t> used(payloadBytes, 0);
        for (uint32_t a = 0; a < row.m_uArgumentCount; ++a)
        {
            const GameCore::MessageArgument& argument = row.m_aArguments[a];
            const uint32_t begin = argument.m_uOffset;
            const uint32_t end = begin + GameCore::GetArgumentWidth(argument);
            // These two checks are ASSERTs because the loop below indexes used with begin and end;
            // going on with a bad range would write outside the vector.
            ASSERT_GE(begin, 4u) << "the sequence word is the post's";
            ASSERT_LE(end, payloadBytes) << "argument at " << begin;
            for (uint32_t b = begin; b < end; ++b)
                EXPECT_EQ(used[b]++, 0) << "arguments overlap at " << b;
            // Sums the sizes of the fields that lie wholly inside the argument. An 8-byte argument
            // at 8 over two 32-bit fields at 8 and 12 gives 4 + 4 = 8 and passes; with only the
            // first field listed it gives 4 and fails.
            uint32_t inside = 0;
            for (size_t f = 0; f < fields.size(); ++f)
                if (fields[f].m_uOffset >= begin && fields[f].m_uOffset + fields[f].m_uSize <= end)
                {
                    ++covered[f];
                    inside += fields[f].m_uSize;
                }
            if (inside == 0)
                EXPECT_TRUE(IsUnlisted(row.m_pEventName, begin)) << "argument at " << begin << " matches no field";
            else
                EXPECT_EQ(inside, end - begin) << "argument at " << begin << " does not match its fields";
        }
        for (size_t f = 0; f < fields.size(); ++f)
            EXPECT_EQ(covered[f], 1) << "field at " << fields[f].m_uOffset;

        // A row that builds a key needs an event whose descriptor is keyed, and its flags must
        // equal the event's unless those are set per message.
        if (row.m_eKeys != GameCore::MessageKeys::NoKeys)
        {
            EXPECT_TRUE(event->m_bKeyed) << "key recipe on an event without keys";
            if (event->m_iFlags != GameCoreEvent::PerMessage)
            {
                EXPECT_EQ(int32_t(row.m_uKeyFlags), event->m_iFlags);
            }
        }
    }
}

// Writes the named rows to a temporary file, one "name HASH" pair per line, and lets a Python
// script recompute the hashes, so the check does not share code with the table.
TEST(MessageKindTable, NamedHashesMatchAnIndependentCrc)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/aurevant6-kinds-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string rows = std::string(pattern) + "/rows.txt";
    {
        // The stream lives in its own scope so that it is flushed and closed before the script
        // opens the file.
        std::ofstream out(rows);
        for (uint32_t i = 0; i < GameCore::GetMessageKindCount(); ++i)
        {
            const MessageKindRow& row = GameCore::GetMessageKind(i);
            if (row.m_pName[0])
            {
                char hash[16];
                // Eight upper-case hex digits and the terminating zero need 9 of the 16 bytes.
                // Leading zeros are kept, so the script always gets a fixed width.
                std::snprintf(hash, sizeof hash, "%08X", row.m_uHash);
                out << row.m_pName << ' ' << hash << '\n';
            }
        }
    }
    const std::string oracle = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/message_kind_hash_oracle.py";
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(oracle) + " " + GameCoreTest::Quote(rows)), 0);
    // The file goes first because rmdir removes only an empty directory.
    std::remove(rows.c_str());
    rmdir(pattern);
}

// The result is the value times 256, cut toward zero, as a 32-bit two's complement word. 2.5 gives
// 640 or 0x280, 0.996 gives 254.976 and so 0xFE, and -0.25 gives -64 or 0xFFFFFFC0. NaN and values
// too large for 32 bits give 0.
TEST(MessageKindTable, MovementPointsAsFixedPoint)
{
    struct Case
    {
        float m_fValue;
        uint32_t m_uExpected;
    };
    const Case cases[] = {
        {2.5f, 0x280u},
        {-0.25f, 0xFFFFFFC0u},
        {3.0f, 0x300u},
        {0.996f, 0xFEu},
        {-1.5f, 0xFFFFFE80u},
        {0.0f, 0u},
        {std::numeric_limits<float>::quiet_NaN(), 0u},
        {1e10f, 0u},
        {-1e10f, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameCore::ToMovementPoints(c.m_fValue), c.m_uExpected) << c.m_fValue;
}

// ---- Records from maps ----

void SetReference(Data::TypedVariantMap& map, uint32_t key, ComponentID reference, uint32_t bytes = 8)
{
    // Stores the reference as one element of the given size. A caller that passes 4 instead of the
    // default 8 gets a cell of the right kind that is too short to hold a reference.
    map.SetData(key, GameCore::kComponentReferenceKind, &reference, bytes, 1, Data::VF_Owned);
}

void SetPair(Data::TypedVariantMap& map, uint32_t key, int32_t x, int32_t y)
{
    // Writes straight into the cell's inline payload, X in the first four bytes and Y in the next
    // four. The cell is created if the key is absent.
    Data::TypedVariant& cell = map.GetOrAdd(key, Data::dvt_PairInt32, 0);
    std::memcpy(cell.m_Value.m_Payload.m_aBytes, &x, 4);
    std::memcpy(cell.m_Value.m_Payload.m_aBytes + 4, &y, 4);
}

// Gives the eight bytes of a reference as an integer, for cells that hold a reference inline as a
// 64-bit value. memcpy avoids reading the struct through a pointer of another type.
int64_t AsInt64(ComponentID reference)
{
    int64_t value;
    std::memcpy(&value, &reference, sizeof value);
    return value;
}

// One map and the record it must give. m_pfnFill fills an empty map, and m_pfnExpect changes a
// record that starts from the presets, so a case names only the fields that differ from them.
struct RecordCase
{
    const char* m_pName;
    void (*m_pfnFill)(Data::TypedVariantMap& map);
    void (*m_pfnExpect)(GameMessage& expected);
};

const RecordCase kRecordCases[] = {
    {"no known key", [](Data::TypedVariantMap& map) { map.SetInt(0x12345678u, 5); }, [](GameMessage&) {}},
    {"whole references keep the preset types",
     [](Data::TypedVariantMap& map) {
         // Type 99 is wrong on purpose in these cells. The record must take the owner and the
         // component number but keep its own type: 1 for units, 2 for cities, 3 for districts and
         // 68 for Object1.
         SetReference(map, 0xF0548BB7u, {3, 99, 17});
         // The same reference as a plain 64-bit integer, which the record builder accepts as well.
         map.SetInt64(0x8753BB21u, AsInt64({4, 99, 18}));
         SetReference(map, 0x23739F42u, {5, 99, 19});
         SetReference(map, 0x5474AFD4u, {6, 99, 20});
         SetReference(map, 0xF343DC5Au, {7, 99, 21});
         SetReference(map, 0x8444ECCCu, {8, 99, 22});
         SetReference(map, 0x064207E2u, {9, 99, 23});
     },
     [](GameMessage& e) {
         e.Unit1 = {3, 1, 17};
         e.Unit2 = {4, 1, 18};
         e.City1 = {5, 2, 19};
         e.City2 = {6, 2, 20};
         e.District1 = {7, 3, 21};
         e.District2 = {8, 3, 22};
         e.Object1 = {9, 68, 23};
     }},
    {"single parts",
     [](Data::TypedVariantMap& map) {
         const uint32_t keys[] = {0xD6EE6F87u, 0x438A2440u, 0x1A446F19u, 0xFB364325u, 0x3FEFDF17u, 0x7B21F796u,
                                  0xF345DF89u, 0xC39D90F3u, 0x65677463u, 0x949929E4u, 0xA9CD74FDu, 0x2C254E81u};
         // The twelve keys get 1 to 12 in order, two per reference: the first is the owner, the
         // second the component number. Unit1 thus becomes {1, 1, 2}, where the middle 1 is the
         // preset type, and District2 becomes {11, 3, 12}.
         int32_t value = 1;
         for (uint32_t key : keys)
             map.SetInt(key, value++);
     },
     [](GameMessage& e) {
         e.Unit1 = {1, 1, 2};
         e.Unit2 = {3, 1, 4};
         e.City1 = {5, 2, 6};
         e.City2 = {7, 2, 8};
         e.District1 = {9, 3, 10};
         e.District2 = {11, 3, 12};
     }},
    {"one part of Object1 sets its type", [](Data::TypedVariantMap& map) { map.SetInt(0x4A1FAAFBu, 40); },
     [](GameMessage& e) {
         // Only the component number was given, so the owner keeps its preset of -1 while the type
         // still becomes 68.
         e.Object1 = {-1, 68, 40};
     }},
    {"values as int and as float",
     [](Data::TypedVariantMap& map) {
         map.SetInt(0xD6FCF3E4u, 11);
         map.SetFloat(0xA1FBC372u, 2.5f);
         map.SetUInt(0x38F292C8u, 13);
         map.SetInt(0xA1E5A149u, -4);
     },
     [](GameMessage& e) {
         e.Value1 = 11;
         // The type of the cell decides the field: a float cell lands in FloatValue2, while
         // integer cells land in the Value fields. An unsigned cell counts as an integer.
         e.FloatValue2 = 2.5f;
         e.Value3 = 13;
         e.Kind = -4;
     }},
    {"float Value1", [](Data::TypedVariantMap& map) { map.SetFloat(0xD6FCF3E4u, 1.25f); },
     [](GameMessage& e) { e.FloatValue1 = 1.25f; }},
    {"pair overrides X and Y",
     [](Data::TypedVariantMap& map) {
         map.SetInt(0x53777B05u, 1);
         map.SetInt(0x4A6C4A44u, 2);
         // All three location keys are present. The pair wins, so the expected location is 30 and
         // 40 and not 1 and 2.
         SetPair(map, 0x8C468E3Cu, 30, 40);
     },
     [](GameMessage& e) {
         e.LocationX = 30;
         e.LocationY = 40;
     }},
    {"X and Y alone",
     [](Data::TypedVariantMap& map) {
         map.SetInt(0x53777B05u, 7);
         map.SetInt(0x4A6C4A44u, 8);
     },
     [](GameMessage& e) {
         e.LocationX = 7;
         e.LocationY = 8;
     }},
    {"empty text is skipped", [](Data::TypedVariantMap& map) { map.SetString(0xC4D568D1u, ""); }, [](GameMessage&) {}},
    {"hostile cells keep the presets",
     [](Data::TypedVariantMap& map) {
         // These cells have a known key but a type, size or content that does not fit: text for a
         // reference, a reference of four bytes, one without data, a 32-bit integer for a
         // reference, text for an owner, and an integer for a pair. The empty expectation means
         // that none may change the record.
         map.SetString(0xF0548BB7u, "plain words");
         SetReference(map, 0x8753BB21u, {1, 1, 1}, 4);
         map.SetData(0x23739F42u, GameCore::kComponentReferenceKind, nullptr, 8, 0, Data::VF_Owned);
         map.SetInt(0x5474AFD4u, 77);
         map.SetString(0xD6EE6F87u, "nine");
         map.SetInt(0x8C468E3Cu, 5);
         // Three characters with no zero at the end. The builder must not hand them out as Text,
         // because a reader would run past the third byte.
         const char unterminated[3] = {'a', 'b', 'c'};
         map.SetData(0xC4D568D1u, Data::dvt_char8, unterminated, 1, 3, Data::VF_Owned);
     },
     [](GameMessage&) {}},
};

TEST(GameMessageRecord, MapsBecomeRecords)
{
    for (const RecordCase& c : kRecordCases)
    {
        SCOPED_TRACE(c.m_pName);
        Data::TypedVariantMap map;
        c.m_pfnFill(map);
        GameMessage record;
        record.Value1 = 12345; // the build starts from the presets
        GameCore::BuildGameMessage(0x7E570100u, &map, record);
        GameMessage expected;
        c.m_pfnExpect(expected);
        const auto* got = reinterpret_cast<const uint8_t*>(&record);
        const auto* want = reinterpret_cast<const uint8_t*>(&expected);
        // Compares the bytes in front of Text, so a write to a field that the case does not
        // mention shows up too. The failing offset tells which field it was. Text is a pointer and
        // is checked on its own.
        for (size_t b = 0; b < offsetof(GameMessage, Text); ++b)
            EXPECT_EQ(got[b], want[b]) << "record byte " << b;
        EXPECT_EQ(record.Text, nullptr);
    }
}

TEST(GameMessageRecord, TextPointsIntoTheMapAndNullMapGivesPresets)
{
    Data::TypedVariantMap map;
    map.SetString(0xC4D568D1u, "words");
    GameMessage record;
    GameCore::BuildGameMessage(1, &map, record);
    ASSERT_NE(record.Text, nullptr);
    EXPECT_STREQ(record.Text, "words");
    // Compares addresses, not characters. The record borrows the map's text, so the map must stay
    // alive and unchanged for as long as Text is used.
    EXPECT_EQ(record.Text, map.Find(0xC4D568D1u)->m_Value.m_Payload.m_pText);

    GameCore::BuildGameMessage(1, nullptr, record);
    const GameMessage presets;
    // The record was filled by the call before, so equality over its full size also shows that
    // Text went back to null.
    EXPECT_EQ(std::memcmp(&record, &presets, sizeof record), 0);
}

// Three keys are flagged as dirty for this type and one is registered with flag 0. A build fills
// the record from all four, but only the flagged references enter the subscribed set.
TEST(GameMessageRecord, DirtyKeysFillTheSubscribedSetsOnce)
{
    // The dirty keys are registered by message type and outlive the sets in this test, so it uses
    // a type of its own.
    constexpr uint32_t kType = 0x7E570200u;
    GameCore::SetDirtyMessageKey(kType, 0xF0548BB7u, 1);
    GameCore::SetDirtyMessageKey(kType, 0x8753BB21u, 1);
    GameCore::SetDirtyMessageKey(kType, 0x23739F42u, 0);
    GameCore::SetDirtyMessageKey(kType, 0x064207E2u, 1);
    DirtyComponents* set = DirtyComponents::Create();
    ASSERT_TRUE(DirtyComponents::Subscribe(set, kType));
    Data::TypedVariantMap map;
    SetReference(map, 0xF0548BB7u, {2, 1, 9});
    SetReference(map, 0x8753BB21u, {2, 1, 9});
    SetReference(map, 0x23739F42u, {2, 2, 4});
    SetReference(map, 0x064207E2u, {2, 5, 6});
    GameMessage record;
    GameCore::BuildGameMessage(kType, &map, record);
    EXPECT_EQ(record.City1.componentID, 4) << "flag 0 fills the record";
    // Unit1 and Unit2 carry the same reference {2, 1, 9}, which the set keeps once. With Object1
    // that makes 2 entries from three flagged keys.
    ASSERT_EQ(DirtyComponents::GetCount(set), 2u);
    ComponentID entry{};
    // The map is walked in ascending key order: Object1's key comes first.
    ASSERT_TRUE(DirtyComponents::GetEntry(set, 0, &entry));
    EXPECT_EQ(entry, (ComponentID{2, 68, 6})) << "Object1 enters with type 68";
    ASSERT_TRUE(DirtyComponents::GetEntry(set, 1, &entry));
    EXPECT_EQ(entry, (ComponentID{2, 1, 9}));
    DirtyComponents::Destroy(set);

    // Destroying the last subscriber drops the type's subscriptions; a later subscriber is
    // filled again, and a message with none subscribed collects nothing.
    GameCore::BuildGameMessage(kType, &map, record);
    DirtyComponents* later = DirtyComponents::Create();
    GameCore::BuildGameMessage(kType, &map, record);
    EXPECT_EQ(DirtyComponents::GetCount(later), 0u) << "not subscribed";
    ASSERT_TRUE(DirtyComponents::Subscribe(later, kType));
    ASSERT_TRUE(DirtyComponents::Subscribe(later, kType)) << "a second subscribe is kept once";
    GameCore::BuildGameMessage(kType, &map, record);
    // The set was subscribed twice and filled by one build, and it still holds two entries.
    EXPECT_EQ(DirtyComponents::GetCount(later), 2u);
    DirtyComponents::Destroy(later);
}

// ---- Dispatch ----

struct Captured
{
    uint32_t m_uNumber;
    std::vector<uint8_t> m_aPayload;
    GameCoreEventKey m_Key;
};

// Listens to every event in kEvents and records the deliveries in order. Tests dispatch first and
// then call Publish, which returns what arrived since the list was last cleared.
class Capture
{
public:
    // Knows the number and payload size of its event, because the callback receives only an
    // untyped pointer.
    struct Listener
    {
        Capture* m_pOwner;
        uint32_t m_uNumber;
        uint32_t m_uBytes;
        void OnEvent(const void* payload)
        {
            Captured captured{m_uNumber, {}, GameCoreEventKey::Default()};
            const uint8_t* bytes = static_cast<const uint8_t*>(payload);
            captured.m_aPayload.assign(bytes, bytes + m_uBytes);
            // The key is not part of the payload, so it is read from the event system's current
            // delivery. Without one the captured key keeps the default value.
            if (g_EventSystemGameCore.m_Current.m_pKey)
                captured.m_Key = *g_EventSystemGameCore.m_Current.m_pKey;
            m_pOwner->m_aEvents.push_back(std::move(captured));
        }
    };

    Capture()
    {
        for (const EventInfo& event : kEvents)
        {
            m_aListeners.push_back({this, event.m_uNumber, event.m_uBytes - 80});
            // The delegate keeps the address of the listener just added. The event number serves
            // directly as the index into the descriptors.
            Events::AddListener(g_EventSystemGameCore.Descriptors()[event.m_uNumber],
                                Events::GameCoreSystem::RegistrationLock(),
                                Events::ListenerDelegate::Bind<&Listener::OnEvent>(&m_aListeners.back()));
        }
    }

    std::vector<Captured> Publish()
    {
        // Drops what earlier publishes left behind. The result is a copy, so it stays valid when
        // the next call clears the list.
        m_aEvents.clear();
        EventSystem_GameCore::Publish();
        return m_aEvents;
    }

    // A deque, because push_back on it never moves existing elements. In a vector, growth would
    // leave the bound delegates with stale addresses.
    std::deque<Listener> m_aListeners;
    std::vector<Captured> m_aEvents;
};

// Reads a value at a byte offset of the payload, using memcpy so that alignment does not matter.
// The offset plus the size of T must lie within the payload; nothing checks this.
template <typename T> T At(const Captured& event, uint32_t offset)
{
    T value;
    std::memcpy(&value, event.m_aPayload.data() + offset, sizeof value);
    return value;
}

// Sets up the game core, the message handler map, the capture and a UI manager for each test.
class MessageBridgeTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the steps below build on it; TearDown calls the base
        // last for the same reason.
        GameCoreFixture::SetUp();
        GameCore::BuildMessageHandlerMap();
        m_pCapture = new Capture;
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
    }
    void TearDown() override
    {
        App::GameCoreUIManager::SetInstance(nullptr);
        GameCore::RemoveEventCallbacks();
        // The base SetUp and this delete frame the capture's life, so tests may use m_pCapture
        // anywhere in their body.
        delete m_pCapture;
        GameCoreFixture::TearDown();
    }

    // Dispatches one message and publishes at once, so the result holds just the events that were
    // waiting. The dispatch must return 0 even when the message is refused; a refusal shows only
    // as an empty result.
    std::vector<Captured> Send(uint32_t type, const GameMessage* record, const Data::TypedVariantMap* map = nullptr)
    {
        EXPECT_EQ(GameCore::DispatchGameMessage(type, record, map), 0);
        return m_pCapture->Publish();
    }

    Capture* m_pCapture = nullptr;
};

TEST_F(MessageBridgeTest, MapHoldsEveryKindOnceAndRebuildsTheSame)
{
    // 152 field-copying kinds and 45 that ask the game (six extra events have no kind).
    constexpr uint32_t kKinds = 197;
    ASSERT_EQ(GameCore::GetMessageHandlerCount(), kKinds);
    std::vector<std::pair<uint32_t, int32_t>> before;
    for (uint32_t i = 0; i < kKinds; ++i)
    {
        const uint32_t key = GameCore::GetMessageHandlerKey(i);
        if (i)
        {
            // Strictly ascending keys also prove that no hash occurs twice.
            EXPECT_LT(GameCore::GetMessageHandlerKey(i - 1), key);
        }
        before.emplace_back(key, GameCore::FindMessageHandlerRow(key));
        ASSERT_GE(before.back().second, 0) << std::hex << key;
        EXPECT_EQ(GameCore::GetMessageKind(uint32_t(before.back().second)).m_uHash, key);
    }
    // Types that are no kind: the lookup walks off its probe chain to an empty slot.
    std::set<uint32_t> listed;
    for (const auto& entry : before)
        listed.insert(entry.first);
    // Tries the extremes and the neighbours of the lowest and highest key. The check against
    // listed skips a value that happens to be a real kind.
    for (uint32_t type : {0u, 1u, 0xFFFFFFFFu, before.front().first - 1, before.back().first + 1})
        if (!listed.count(type))
        {
            EXPECT_EQ(GameCore::FindMessageHandlerRow(type), -1) << std::hex << type;
        }
    // Flipping the top bit gives one more absent type for each kind, again skipping those that are
    // listed.
    for (const auto& entry : before)
        if (!listed.count(entry.first ^ 0x80000000u))
        {
            EXPECT_EQ(GameCore::FindMessageHandlerRow(entry.first ^ 0x80000000u), -1);
        }
    // The system is part of the entry because event numbers are unique only within one system.
    std::set<std::pair<int, uint32_t>> events;
    for (uint32_t i = 0; i < GameCore::GetMessageKindCount(); ++i)
        events.insert({int(GameCore::GetMessageKind(i).m_eSystem), GameCore::GetMessageKind(i).m_uEvent});
    // Three field-copying pairs share an event, as do the two national-park additions; six
    // extra events have no kind of their own.
    EXPECT_EQ(events.size(), kKinds - 3 - 1 + 6) << "shared and extra events";
    const uint32_t shared[][2] = {{0x45B4E4F8u, 0xCC1B6864u}, {0x89FACDC3u, 0x8EE31E6Fu}, {0xC1F57315u, 0x4CE3627Au}};
    for (const auto& pair : shared)
        EXPECT_EQ(GameCore::GetMessageKind(GameCore::FindMessageHandlerRow(pair[0])).m_uEvent,
                  GameCore::GetMessageKind(GameCore::FindMessageHandlerRow(pair[1])).m_uEvent);

    // A second build must replace the map and not add to it: the count, the order and the row of
    // each key stay the same.
    GameCore::BuildMessageHandlerMap();
    ASSERT_EQ(GameCore::GetMessageHandlerCount(), kKinds);
    for (uint32_t i = 0; i < kKinds; ++i)
        EXPECT_EQ(before[i], std::make_pair(GameCore::GetMessageHandlerKey(i),
                                            GameCore::FindMessageHandlerRow(GameCore::GetMessageHandlerKey(i))));
}

// A record that the checked kinds accept. The components have different numbers, 10, 11, 30, 31
// and 40, so a mixed-up slot shows in the result. The cities stay unset, and BaseId keeps its
// preset, which the dispatch compares.
GameMessage ValidRecord()
{
    GameMessage record;
    record.Unit1 = {1, 1, 10};
    record.Unit2 = {1, 1, 11};
    record.District1 = {1, 3, 30};
    record.District2 = {1, 3, 31};
    record.Object1 = {1, 68, 40};
    record.Value1 = 5;
    record.Value2 = 6;
    record.Value3 = 7;
    record.LocationX = 12;
    record.LocationY = 13;
    return record;
}

TEST_F(MessageBridgeTest, UnknownHashesWrongRecordsAndUncheckedKinds)
{
    GameMessage record = ValidRecord();
    EXPECT_TRUE(Send(0x7E570300u, &record).empty());

    GameMessage wrong = ValidRecord();
    // Any value but the preset marks the record as foreign. Checked kinds must refuse it, and must
    // refuse a null record as well.
    wrong.BaseId = 1;
    for (uint32_t i = 0; i < GameCore::GetMessageKindCount(); ++i)
    {
        const MessageKindRow& row = GameCore::GetMessageKind(i);
        if (row.m_eValidation == GameCore::MessageValidation::Checked)
        {
            EXPECT_TRUE(Send(row.m_uHash, &wrong).empty()) << std::hex << row.m_uHash;
            EXPECT_TRUE(Send(row.m_uHash, nullptr).empty()) << std::hex << row.m_uHash;
        }
    }

    struct Unchecked
    {
        uint32_t m_uHash;
        uint32_t m_uEvent;
        uint32_t m_uFlags;
    };
    // These kinds post without looking at the record, so null is enough. The last column holds the
    // order flags expected in the key.
    const Unchecked unchecked[] = {
        {0x11C07B90u, GameCoreEvent::LocalPlayerTurnBegin::kNumber, 8},
        {0x0A981150u, GameCoreEvent::CivicsUnlocked::kNumber, 0},
        {0x8FEF0D8Eu, GameCoreEvent::MapYieldsChanged::kNumber, 0},
    };
    for (const Unchecked& c : unchecked)
    {
        const std::vector<Captured> events = Send(c.m_uHash, nullptr);
        ASSERT_EQ(events.size(), 1u) << std::hex << c.m_uHash;
        EXPECT_EQ(events[0].m_uNumber, c.m_uEvent);
        EXPECT_EQ(events[0].m_Key.m_uOrderFlags, c.m_uFlags);
        // Starts at 4 because the post fills the first word with the sequence number. The other
        // bytes must be 0, as no record supplied them.
        for (size_t b = 4; b < events[0].m_aPayload.size(); ++b)
            EXPECT_EQ(events[0].m_aPayload[b], 0) << "byte " << b;
    }
}

TEST_F(MessageBridgeTest, UnitMovedBuildsPayloadKeyAndReadsParameters)
{
    GameMessage record = ValidRecord();
    Data::TypedVariantMap map;
    // The three parameters come from the map and land at offsets 24, 25 and 28. The second is
    // stored as integer 0 and read as false.
    map.SetBool(0x476BDA03u, true);
    map.SetInt(0xC6A27B74u, 0);
    map.SetInt(0x15808E44u, 9);
    const std::vector<Captured> events = Send(0xBE121408u, &record, &map);
    ASSERT_EQ(events.size(), 1u);
    const Captured& moved = events[0];
    EXPECT_EQ(moved.m_uNumber, GameCoreEvent::UnitMoved::kNumber);
    EXPECT_EQ(At<ComponentID>(moved, 8), (ComponentID{1, 1, 10}));
    EXPECT_EQ(At<int32_t>(moved, 16), 12);
    EXPECT_EQ(At<int32_t>(moved, 20), 13);
    EXPECT_EQ(At<uint8_t>(moved, 24), 1);
    EXPECT_EQ(At<uint8_t>(moved, 25), 0);
    EXPECT_EQ(At<int32_t>(moved, 28), 9);
    EXPECT_EQ(moved.m_Key.m_aObjects[0], (GameCoreObjectRef{1, 1, 10}));
    EXPECT_EQ(moved.m_Key.m_aObjects[1], GameCoreObjectRef::Unset());
    // Only the unit goes into the key; the second object stays unset and no order flag is set.
    EXPECT_EQ(moved.m_Key.m_uOrderFlags, 0u);

    // Absent parameters read as 0 and false; unwritten fields keep the event's defaults.
    const std::vector<Captured> bare = Send(0xBE121408u, &record, nullptr);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(At<uint8_t>(bare[0], 24), 0);
    EXPECT_EQ(At<int32_t>(bare[0], 28), 0);
}

TEST_F(MessageBridgeTest, TurnFlagsAreClearedEvenForABadRecord)
{
    GameCoreController* controller = GameCoreController::Get();
    GameCoreController::TurnFlags flags = controller->GetTurnFlags();
    flags.presentationBlock = true;
    controller->SetTurnFlags(flags);
    App::GameCoreUIManager* ui = App::GameCoreUIManager::GetInstance();
    ui->SetFlags(App::GameCoreUIManager::kCanEndTurn | App::GameCoreUIManager::kSkipNextAutoEndTurn);
    GameMessage bad = ValidRecord();
    // Breaks the record so that no event may be posted. The flags must be cleared all the same,
    // which means that the handler does this work before it checks the record.
    bad.BaseId = 0;
    EXPECT_TRUE(Send(0x21535587u, &bad).empty());
    EXPECT_FALSE(controller->IsPresentationBlocked());
    EXPECT_EQ(ui->GetFlags(), App::GameCoreUIManager::kSkipNextAutoEndTurn) << "only the end-turn bit is cleared";

    // Sets the block again, as the refused message has just cleared it. The second kind must clear
    // it too and also post its event.
    controller->SetPresentationBlocked(true);
    GameMessage record = ValidRecord();
    const std::vector<Captured> events = Send(0x8953F126u, &record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::PlayerTurnActivated::kNumber);
    // Value1 of the valid record is the player number and follows the sequence word.
    EXPECT_EQ(At<int32_t>(events[0], 4), 5);
    EXPECT_EQ(At<uint8_t>(events[0], 8), 1);
    EXPECT_EQ(events[0].m_Key.m_uOrderFlags, 8u);
    EXPECT_FALSE(controller->IsPresentationBlocked());
}

struct HookCount
{
    uint32_t m_uCalls = 0;
    // Starts at a value other than 0, so that reading 0 later proves that the hook ran and copied
    // the word.
    uint32_t m_uSequenceSeen = 0xFFFFFFFFu;
};

// Has the plain function signature of an event callback; user points to the HookCount. The first
// four bytes of the payload are the sequence word.
void CountHook(void* user, void* payload)
{
    auto* count = static_cast<HookCount*>(user);
    ++count->m_uCalls;
    std::memcpy(&count->m_uSequenceSeen, payload, 4);
}

TEST_F(MessageBridgeTest, PrePostHookOncePerPostAndSequenceInMessageOrder)
{
    HookCount count;
    Events::EventCallback hook{&count, &CountHook};
    Events::EventDescriptor* descriptor = g_EventSystemGameCore.Descriptor(GameCoreEvent::TurnEnd::kNumber);
    // The descriptor is global but points to a local hook, so the pointer is reset before the test
    // ends.
    descriptor->m_pPrePost = &hook;
    GameMessage first = ValidRecord();
    GameMessage second = ValidRecord();
    second.Value1 = 99;
    GameCore::DispatchGameMessage(0x66ADE3B3u, &first, nullptr);
    GameCore::DispatchGameMessage(0x66ADE3B3u, &second, nullptr);
    descriptor->m_pPrePost = nullptr;
    // Two posts give two calls although nothing has been published yet: the hook belongs to
    // posting, not to delivery.
    EXPECT_EQ(count.m_uCalls, 2u);
    EXPECT_EQ(count.m_uSequenceSeen, 0u) << "the hook runs before the sequence word is set";
    const std::vector<Captured> events = m_pCapture->Publish();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(At<int32_t>(events[0], 4), 5);
    EXPECT_EQ(At<int32_t>(events[1], 4), 99);
    // The sequence numbers must rise in the order of the dispatches, with 5 first and 99 second.
    EXPECT_LT(At<uint32_t>(events[0], 0), At<uint32_t>(events[1], 0));
}

// Value1 and Value2 name the component types of the two objects, and the handler picks the
// matching references from the record.
TEST_F(MessageBridgeTest, ObjectPairingChoosesByComponentTypes)
{
    const ComponentID none{-1, 0, -1};
    struct Case
    {
        int32_t m_iFirstType;
        int32_t m_iSecondType;
        ComponentID m_First;
        ComponentID m_Second;
    };
    // Two units give Unit1 and Unit2, that is 10 and 11. A unit with a district takes the first
    // slot of both, 10 and 30, while Object1 with a district takes District2, 31. An unknown
    // second type leaves only the second reference unset, and types 2 and 1 leave both unset.
    const Case cases[] = {
        {2, 1, none, none},
        {1, 1, {1, 1, 10}, {1, 1, 11}},
        {1, 3, {1, 1, 10}, {1, 3, 30}},
        {3, 1, {1, 3, 30}, {1, 1, 10}},
        {68, 3, {1, 68, 40}, {1, 3, 31}},
        {1, 9, {1, 1, 10}, none},
    };
    for (const Case& c : cases)
    {
        GameMessage record = ValidRecord();
        record.Kind = 4;
        record.Value1 = c.m_iFirstType;
        record.Value2 = c.m_iSecondType;
        const std::vector<Captured> events = Send(0x65F98BC8u, &record);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(At<int32_t>(events[0], 8), 4);
        EXPECT_EQ(At<ComponentID>(events[0], 16), c.m_First) << c.m_iFirstType << "/" << c.m_iSecondType;
        EXPECT_EQ(At<ComponentID>(events[0], 24), c.m_Second) << c.m_iFirstType << "/" << c.m_iSecondType;
    }
}

TEST_F(MessageBridgeTest, MovementPointsRiversAndGoodyHutKeys)
{
    GameMessage record = ValidRecord();
    record.FloatValue1 = -0.25f;
    std::vector<Captured> events = Send(0xC50D66D6u, &record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(At<uint32_t>(events[0], 16), 0xFFFFFFC0u);
    // A second movement kind is used here. NaN must reach the payload as 0 and must not stop the
    // event.
    record.FloatValue1 = std::numeric_limits<float>::quiet_NaN();
    events = Send(0x6E8A2F93u, &record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(At<uint32_t>(events[0], 16), 0u);

    struct River
    {
        int32_t m_iDirection;
        int32_t m_iAdjacent;
    };
    // The adjacent direction is the opposite one of six: (direction + 3) % 6, so 2 gives 5 and 5
    // gives 8 % 6 = 2. Directions outside 0 to 5, such as 7 and -1, give -1, but the event is
    // still posted.
    for (const River& river : {River{2, 5}, River{0, 3}, River{5, 2}, River{7, -1}, River{-1, -1}})
    {
        record.Value1 = river.m_iDirection;
        events = Send(0x2D1591E5u, &record);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(At<int32_t>(events[0], 4), 12);
        EXPECT_EQ(At<int32_t>(events[0], 8), 13);
        EXPECT_EQ(At<int32_t>(events[0], 12), river.m_iDirection);
        EXPECT_EQ(At<int32_t>(events[0], 16), 6);
        EXPECT_EQ(At<int32_t>(events[0], 20), 7);
        EXPECT_EQ(At<int32_t>(events[0], 24), river.m_iAdjacent) << river.m_iDirection;
    }

    record = ValidRecord();
    events = Send(0xC08FC0F9u, &record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Key.m_aObjects[0], (GameCoreObjectRef{1, 1, 10}));
    // A component number of -1 marks the unit as unset. The event is still posted, but its whole
    // 48-byte key must be the default and not one with a half-filled reference.
    record.Unit1.componentID = -1;
    events = Send(0xC08FC0F9u, &record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::memcmp(&events[0].m_Key, &(const GameCoreEventKey&)GameCoreEventKey::Default(), 48), 0)
        << "default key for an unset unit";
}

TEST_F(MessageBridgeTest, ParameterRulesDecideWhetherToPost)
{
    // The record is null throughout this part, so the decision rests on the map alone. While the
    // boolean is true nothing is posted; once it is removed the event carries player 3.
    Data::TypedVariantMap destroyed;
    destroyed.SetInt(0xF06A2AF2u, 3);
    destroyed.SetBool(0x15808E44u, true);
    EXPECT_TRUE(Send(0xA0A8F479u, nullptr, &destroyed).empty());
    destroyed.Remove(0x15808E44u);
    std::vector<Captured> events = Send(0xA0A8F479u, nullptr, &destroyed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::PlayerDestroyed::kNumber);
    EXPECT_EQ(At<int32_t>(events[0], 4), 3);
    EXPECT_TRUE(Send(0xA0A8F479u, nullptr, nullptr).empty());

    GameMessage record = ValidRecord();
    record.Kind = 8;
    // The same message is refused with a good record and no map, then accepted with a map and no
    // record.
    EXPECT_TRUE(Send(0xAD6C0A71u, &record, nullptr).empty()) << "PLAYER_RESTORED needs the map";
    events = Send(0xAD6C0A71u, nullptr, &destroyed);
    ASSERT_EQ(events.size(), 1u) << "the record is not examined";
    EXPECT_EQ(events[0].m_Key.m_uOrderFlags, 2u);

    Data::TypedVariantMap notification;
    notification.SetInt(0xEAB69E5Au, 12);
    EXPECT_TRUE(Send(0xF26F3ACFu, &record, &notification).empty());
    // The same eight bytes stored inline as an integer are refused here, whereas the record
    // builder accepts that form for Unit2.
    notification.SetInt64(0xEAB69E5Au, AsInt64({2, 38, 77}));
    EXPECT_TRUE(Send(0xF26F3ACFu, &record, &notification).empty()) << "only an out-of-line reference counts";
    SetReference(notification, 0xEAB69E5Au, {2, 38, 77}, 4);
    EXPECT_TRUE(Send(0x9AD1C020u, &record, &notification).empty()) << "four bytes are no reference";
    SetReference(notification, 0xEAB69E5Au, {2, 38, 77});
    events = Send(0x9AD1C020u, &record, &notification);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::NotificationDismissed::kNumber);
    EXPECT_EQ(At<ComponentID>(events[0], 8), (ComponentID{2, 38, 77}));
}

// Notes the event number and the first word of the payload. Unlike GameCore payloads, these have
// their value at offset 0 and not behind a sequence word.
struct LocalMachineLog
{
    std::vector<std::pair<uint32_t, int32_t>> m_aEvents;
    void OnInfo(const void* payload) { Add(64, payload); }
    void OnDisconnected(const void* payload) { Add(54, payload); }
    void OnConnected(const void* payload) { Add(52, payload); }
    void Add(uint32_t number, const void* payload)
    {
        int32_t value;
        std::memcpy(&value, payload, 4);
        m_aEvents.emplace_back(number, value);
    }
};

// Records the thread that ran the listener, which tells an immediate call from a queued one.
struct PreTurnLog
{
    std::thread::id m_Thread;
    int32_t m_iValue = 0;
    uint32_t m_uCalls = 0;
    void OnEvent(const void* payload)
    {
        m_Thread = std::this_thread::get_id();
        std::memcpy(&m_iValue, payload, 4);
        ++m_uCalls;
    }
};

TEST_F(MessageBridgeTest, LocalMachineAndSerialKinds)
{
    LocalMachineLog log;
    Events::Subscribe<LocalMachineEvent::PlayerInfoChanged, &LocalMachineLog::OnInfo>(&log);
    Events::Subscribe<LocalMachineEvent::MultiplayerPostPlayerDisconnected, &LocalMachineLog::OnDisconnected>(&log);
    Events::Subscribe<LocalMachineEvent::MultiplayerPlayerConnected, &LocalMachineLog::OnConnected>(&log);
    GameMessage record = ValidRecord();
    record.Value1 = 3;
    // One message, two events: the first dispatch gives events 64 and 54, both with value 3. The
    // second gives event 52 with value 4.
    GameCore::DispatchGameMessage(0x77D72C0Du, &record, nullptr);
    record.Value1 = 4;
    GameCore::DispatchGameMessage(0x7ECBEE7Du, &record, nullptr);
    EventSystem_LocalMachine::Publish();
    const std::vector<std::pair<uint32_t, int32_t>> expected = {{64, 3}, {54, 3}, {52, 4}};
    EXPECT_EQ(log.m_aEvents, expected);

    PreTurnLog preTurn;
    Events::Subscribe<SerialEvent::PreTurnBegin, &PreTurnLog::OnEvent>(&preTurn);
    record.Value1 = 21;
    // Dispatches from another thread and never publishes, so the listener can only have run inside
    // the dispatch, on that thread.
    std::thread handler([&] { GameCore::DispatchGameMessage(0x1E39E493u, &record, nullptr); });
    // Must be read before join, because a joined thread object reports an empty id. The join also
    // makes the listener's writes visible to this thread.
    const std::thread::id handlerId = handler.get_id();
    handler.join();
    EXPECT_EQ(preTurn.m_uCalls, 1u) << "ran before the dispatch returned";
    EXPECT_EQ(preTurn.m_Thread, handlerId);
    EXPECT_EQ(preTurn.m_iValue, 21);
}

TEST_F(MessageBridgeTest, CombatAndStatementCopiesGoAfterTheirListeners)
{
    Data::TypedVariantMap source;
    source.SetInt(1, 2);
    // The store keeps its own copies of source. The combat copy is reached by id and the statement
    // copy by pointer, so the store holds two maps now.
    const uint32_t id = TypedVariantMapStore::Add(&source);
    Data::TypedVariantMap* statementCopy = nullptr;
    TypedVariantMapStore::Add(&source, &statementCopy);

    struct Seen
    {
        bool m_bCombatFound = false;
        bool m_bStatementFound = false;
        uint32_t m_uId = 0;
        Data::TypedVariantMap* m_pCopy = nullptr;
        void OnCombat(const void*) { m_bCombatFound = TypedVariantMapStore::Find(m_uId) != nullptr; }
        // A count of 1 shows two things: the combat copy was destroyed after its own listeners,
        // and the statement copy is still there.
        void OnStatement(const void*) { m_bStatementFound = TypedVariantMapStore::GetCount() == 1; }
    } seen;
    seen.m_uId = id;
    Events::Subscribe<GameCoreEvent::Combat, &Seen::OnCombat>(&seen);
    Events::Subscribe<GameCoreEvent::DiplomacyStatement, &Seen::OnStatement>(&seen);

    // Both events go into one queue, combat first. The order matters, since OnStatement expects
    // the combat copy to be gone already.
    GameCoreEventQueue& queue = g_EventSystemGameCore.CurrentQueue();
    {
        GameCoreEvent::CombatPayload combat;
        combat.m_uSharedID = id;
        GameCoreEventQueue::Posted<GameCoreEvent::Combat> posted(queue, combat);
        ASSERT_TRUE(posted);
    }
    {
        GameCoreEvent::DiplomacyStatementPayload statement;
        statement.m_Statement.m_pValues = statementCopy;
        GameCoreEventQueue::Posted<GameCoreEvent::DiplomacyStatement> posted(queue, statement);
        ASSERT_TRUE(posted);
    }
    EventSystem_GameCore::Publish();
    EXPECT_TRUE(seen.m_bCombatFound);
    EXPECT_TRUE(seen.m_bStatementFound) << "the statement's copy still lives while its listeners run";
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 0u);

    // Clearing the context with an event still queued destroys the copy at once.
    const uint32_t queued = TypedVariantMapStore::Add(&source);
    {
        GameCoreEvent::CombatPayload combat;
        combat.m_uSharedID = queued;
        GameCoreEventQueue::Posted<GameCoreEvent::Combat> posted(queue, combat);
    }
    GameCoreController::Get()->ClearGameContext();
    EXPECT_EQ(TypedVariantMapStore::Find(queued), nullptr);
    // Delivers the event whose copy is gone. The publish has to cope with an id that the store no
    // longer knows.
    EventSystem_GameCore::Publish();
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 0u);
}

TEST_F(MessageBridgeTest, CacheUpdateReachesTheLibraryUntilTheCallbacksGo)
{
    // The library must be loaded first, since the trace read below is what it recorded.
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreEventQueue& queue = g_EventSystemGameCore.CurrentQueue();
    auto post = [&](int32_t first) {
        GameCoreEvent::CacheUpdate::Data payload;
        const int32_t words[4] = {first, 2, -3, 4};
        // The four words go behind the sequence word, which the post fills in.
        std::memcpy(reinterpret_cast<uint8_t*>(&payload) + 4, words, sizeof words);
        GameCoreEventQueue::Posted<GameCoreEvent::CacheUpdate> posted(queue, payload);
    };
    post(1);
    EventSystem_GameCore::Publish();
    std::vector<std::string> trace = Trace();
    // The trace line ends in the four posted words, and exactly one such line means that the event
    // was passed on once.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "ctx 46 1 2 -3 4"), 1);

    GameCore::RemoveEventCallbacks();
    // Uses 5 instead of 1 as the first word, so the line looked for below cannot be confused with
    // the one from the first post.
    post(5);
    EventSystem_GameCore::Publish();
    trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "ctx 46 5 2 -3 4"), 0);
}
} // namespace
