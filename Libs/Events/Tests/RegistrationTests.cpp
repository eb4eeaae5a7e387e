// What RegisterEvents leaves in each block.
#include "EventsTestSupport.h"

#include <cstring>
#include <set>
#include <vector>

namespace
{

// Collects the slots that hold no event. A slot counts as registered when it has listeners, a
// dispatch function and DestroyDescriptor together. Any other slot must be in the exact empty
// state of two nulls and DestroyNothing, so a half-filled descriptor fails the expectations here
// as well as turning up in the returned set.
template <typename Block> std::set<uint32_t> EmptyDescriptors(Block& block)
{
    std::set<uint32_t> empty;
    for (uint32_t n = 0; n < Block::kSlotsPerInstance; ++n)
    {
        const Events::EventDescriptor& d = block.m_aDescriptors[n];
        const bool registered = d.m_pListeners && d.m_pfnDispatch && d.m_pfnDestroy == &Events::DestroyDescriptor;
        if (!registered)
        {
            EXPECT_EQ(d.m_pListeners, nullptr) << n;
            EXPECT_EQ(d.m_pfnDispatch, nullptr) << n;
            EXPECT_EQ(d.m_pfnDestroy, &Events::DestroyNothing) << n;
            empty.insert(n);
        }
    }
    return empty;
}

// Both ends are included, and the set passed in is a copy that carries stray extra numbers:
// Range(60, 127, {0}) gives 0 and 60 to 127, 69 numbers in all.
std::set<uint32_t> Range(uint32_t first, uint32_t last, std::set<uint32_t> more = {})
{
    for (uint32_t n = first; n <= last; ++n)
        more.insert(n);
    return more;
}

} // namespace

TEST(Registration, EmptyDescriptorsPerSystem)
{
    EventsTest::EnsureRegistered();
    // The empty slots are number 0, the gaps in the numbering and the tail after the last event.
    // Here 1 to 204 without 66 and 71 leaves 202 registered events, the same total the row count
    // below expects.
    EXPECT_EQ(EmptyDescriptors(g_EventSystemGameCore), Range(205, 255, {0, 66, 71}));
    EXPECT_EQ(EmptyDescriptors(g_EventSystemLocalMachine), Range(109, 255, {0, 27, 34, 36, 40, 45}));
    EXPECT_EQ(EmptyDescriptors(g_EventSystemSerial), Range(60, 127, {0}));
    EXPECT_EQ(EmptyDescriptors(g_EventSystemSequencer), Range(8, 31, {0}));
    // The whole block is empty: this system registers no event.
    EXPECT_EQ(EmptyDescriptors(g_EventSystemNonSerial), Range(0, 127));
}

TEST(Registration, NumbersNamesAndSizesComeFromTheTables)
{
    EventsTest::EnsureRegistered();
    EXPECT_STREQ(GameCoreEventSystem::GetEventName(100), "GameCoreEvent::DiplomacyStatement");
    EXPECT_EQ(GameCoreEventSystem::GetEventName(66), nullptr);
    EXPECT_EQ(GameCoreEventSystem::GetEventName(71), nullptr);
    EXPECT_EQ(GameCoreEventSystem::GetEventName(0), nullptr);
    EXPECT_STREQ(GameCoreEventSystem::GetEventName(204), "GameCoreEvent::MapYieldsChanged");

    // In each of these three pairs the name that sorts first has the higher number, so numbers
    // handed out in alphabetical order would stop the build here.
    static_assert(LocalMachineEvent::Camera_FocusDrag::kNumber == 26 &&
                  LocalMachineEvent::Camera_FocusUpdate::kNumber == 25);
    static_assert(LocalMachineEvent::ArtDefConsumerHotload::kNumber == 68 &&
                  LocalMachineEvent::BLPHotload::kNumber == 67);
    static_assert(SerialEvent::AddNumberToPath::kNumber == 30 && SerialEvent::LensUpdateArea::kNumber == 28);
    static_assert(LocalMachineEvent::MultiplayerChat::kRecordSize == 1152 &&
                  SerialEvent::LensClear::kRecordSize == 640);
    static_assert(GameCoreEvent::StatusMessage::kRecordSize == 1120 &&
                  GameCoreEvent::UnitMoveComplete::kBridgeFlags == 1);
    static_assert(!LocalMachineEvent::AppUpdate::kExposed && LocalMachineEvent::UserRequestClose::kExposed);
    static_assert(LocalMachineEvent::ResolutionChanged::kImmediate && !SerialEvent::HexHighlightChanged::kExposed);

    EXPECT_STREQ(Events::EventStatics<LocalMachineEvent::Camera_FocusDrag>::s_pLabel,
                 "LocalMachineEvent::Camera_FocusDrag");
    EXPECT_STREQ(Events::EventStatics<SequenceEvent::PostLoadBegin>::s_pLabel, "SequenceEvent::PostLoadBegin");
    EXPECT_STREQ(Events::EventStatics<SerialEvent::AddNumberToPath>::s_pLabel, "SerialEvent::AddNumberToPath");

    // Every row's field text parses and fits its payload. A table walked by one loop keeps the
    // test to one small function instead of one expansion per row.
    struct Row
    {
        const char* name;
        uint32_t bytes;
        const char* fields;
    };
    // Each row of the table becomes one initialiser. The macro turns the name into text, keeps the
    // byte count and field text and drops the other columns.
    static const Row kRows[] = {
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields) {#name, bytes, fields},
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
    };
    int rows = 0;
    for (const Row& row : kRows)
    {
        // A row's byte count includes 80 bytes that are not payload, so a row of 1120 bytes is
        // built into an image of 1040. The subtraction is unsigned, so a row must never be smaller
        // than 80.
        std::vector<uint8_t> image(row.bytes - 80);
        EXPECT_TRUE(Events::BuildGameCorePayload(row.fields, image.data(), row.bytes - 80)) << row.name;
        ++rows;
    }
    EXPECT_EQ(rows, 202);
}

TEST(Registration, DefaultPayloadsFollowTheFieldText)
{
    GameCoreEvent::UnitMoveComplete::Data move;
    EXPECT_EQ(move.m_Unit, GameCoreObjectRef::Unset());
    EXPECT_EQ(move.m_iX, -9999);
    EXPECT_EQ(move.m_uValue, 0x6B25012Eu);

    GameCoreEvent::NationalParkAdded::Data park; // 32/ref:70 44/pair[32]
    int32_t pair[2];
    // Offsets in the field text run 4 ahead of m_aFields, hence the - 4. The last of the 32 pairs
    // starts at 44 - 4 + 31 * 8 = 288; checking that one shows that the fill reached the end of
    // the array.
    std::memcpy(pair, park.m_aFields + 44 - 4 + 31 * 8, sizeof pair);
    EXPECT_EQ(pair[0], -9999);
    EXPECT_EQ(pair[1], -9999);
    GameCoreObjectRef ref;
    std::memcpy(&ref, park.m_aFields + 32 - 4, sizeof ref);
    EXPECT_EQ(ref, GameCoreObjectRef::Unset(70));

    GameCoreEvent::UnitActivityChanged::Data activity; // 36/32=-1
    int32_t value;
    std::memcpy(&value, activity.m_aFields + 36 - 4, sizeof value);
    EXPECT_EQ(value, -1);

    // Three texts that must be refused: an unknown kind, a field reaching past the 16 bytes, and a
    // pair given a value.
    uint8_t image[16];
    EXPECT_FALSE(Events::BuildGameCorePayload("4/bogus", image, sizeof image));
    EXPECT_FALSE(Events::BuildGameCorePayload("12/ref", image, sizeof image)); // does not fit
    EXPECT_FALSE(Events::BuildGameCorePayload("4/pair=3", image, sizeof image));
}
