// Message kinds whose events need answers from the game, against the sample library's world:
// the payloads and keys they post, the presets a failed lookup leaves, and every reference
// they take given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/MessageBridge/GameMessage.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageKinds.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Simulation/UnitCultureMap.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Core/Dispatch.h"
#include "Events/EventSystem_GameCore.h"
#include "GameCore/GameCore_Hash.h"
#include "GameCoreTestSupport.h"
#include "Platform/TextHash.h"

namespace
{
// Holds its own copy of the payload bytes and key, so a test can read the event after the publish
// has returned and the event system has moved on.
struct QueriedEvent
{
    uint32_t m_uNumber;
    std::vector<uint8_t> m_aPayload;
    // Stays at GameCoreEventKey::Default() when the event was delivered without a key, so a check
    // on a single field cannot tell a default key from a missing one.
    GameCoreEventKey m_Key;

    // Copies the bytes with memcpy, so any offset works whatever the alignment of T. A read that
    // would run past the payload yields zero instead of failing, so an expected zero alone does
    // not prove that the field exists.
    template <typename T> T At(uint32_t offset) const
    {
        T value{};
        // The bound includes the end: a four-byte value at offset 12 of a 16-byte payload gives 12
        // + 4 <= 16 and is read, while offset 13 gives zero.
        if (offset + sizeof value <= m_aPayload.size())
            std::memcpy(&value, m_aPayload.data() + offset, sizeof value);
        return value;
    }
    // A reference takes eight bytes: the player and kind as two 16-bit halves, then a 32-bit id.
    // Read as integers on this little-endian layout, {0, 2, 1} is 0x00020000 followed by 1, the
    // form some tables below use.
    ComponentID RefAt(uint32_t offset) const { return At<ComponentID>(offset); }
};

// Keeps a copy of every game-core event that a publish delivers. Each listener holds the address
// of this object and each delegate holds the address of a listener, so a capture must not be moved
// or copied once it is built.
class QueryEventCapture
{
public:
    // The delegate passes nothing but a payload pointer, so each event gets its own listener
    // object to remember which event it is and how many bytes may be read.
    struct Listener
    {
        QueryEventCapture* m_pOwner;
        uint32_t m_uNumber;
        // The payload length, computed by the constructor as the table's byte count minus 80.
        // OnEvent copies exactly this many bytes.
        uint32_t m_uBytes;
        // Runs inside the publish. The payload, the current key and the store's count are all
        // taken here, because the test looks at them after the publish, when the stored parameter
        // copies have been released.
        void OnEvent(const void* payload)
        {
            QueriedEvent event{m_uNumber, {}, GameCoreEventKey::Default()};
            const uint8_t* bytes = static_cast<const uint8_t*>(payload);
            event.m_aPayload.assign(bytes, bytes + m_uBytes);
            // The key pointer may be null. In that case the default key set when the event was
            // built stays in place.
            if (g_EventSystemGameCore.m_Current.m_pKey)
                event.m_Key = *g_EventSystemGameCore.m_Current.m_pKey;
            // What the store holds while the listeners run.
            m_pOwner->m_uStoredDuringListeners = TypedVariantMapStore::GetCount();
            m_pOwner->m_aEvents.push_back(std::move(event));
        }
    };

    // Registers one listener for each entry of the event table, so a test sees unexpected extra
    // events as well as the ones it asks for. Registration is the constructor's whole effect; the
    // events arrive later through Send.
    QueryEventCapture()
    {
        // The include expands the event table inside the initializer and the macro keeps two of
        // its columns. An event added to the table is therefore captured with no change here.
        const struct
        {
            uint32_t m_uNumber;
            uint32_t m_uBytes;
        } events[] = {
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields) {number, bytes},
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
        };
        for (const auto& event : events)
        {
            // The next statement binds a delegate to the address of this new element. A deque
            // leaves existing elements where they are on push_back; a vector could reallocate and
            // leave the earlier delegates pointing at freed memory.
            m_aListeners.push_back({this, event.m_uNumber, event.m_uBytes - 80});
            Events::AddListener(g_EventSystemGameCore.Descriptors()[event.m_uNumber],
                                Events::GameCoreSystem::RegistrationLock(),
                                Events::ListenerDelegate::Bind<&Listener::OnEvent>(&m_aListeners.back()));
        }
    }

    std::deque<Listener> m_aListeners;
    // In delivery order, which the tests with several events per message rely on. Send empties it
    // before each publish.
    std::vector<QueriedEvent> m_aEvents;
    // Overwritten by every event, so it shows the store's count as the latest listener saw it.
    // Send does not reset it.
    uint32_t m_uStoredDuringListeners = 0;
};

// Stores the reference as one element of raw bytes. The address given to SetData is that of a
// by-value parameter that ends with this call, so the map must hold its own bytes and not the
// pointer.
void PutReference(Data::TypedVariantMap& map, uint32_t key, ComponentID reference)
{
    map.SetData(key, 1024, &reference, sizeof reference, 1, Data::VF_Owned);
}

// Writes the two coordinates under separate keys and does no range check. Tests use this to name a
// row without plots, such as 70, or the unknown marker -9999.
void PutLocation(Data::TypedVariantMap& map, int32_t x, int32_t y)
{
    map.SetInt(0x53777B05u, x);
    map.SetInt(0x4A6C4A44u, y);
}

// The name hash the bridge gives type names.
constexpr uint32_t SampleNameHash(const char* text)
{
    return Platform::HashStringConstexpr(text);
}

// A player's type hash: its era's (the sample's player 0 is in "ERA_ANCIENT", player 1 in "ERA_CLASSICAL").
constexpr int32_t PlayerEraHash(int32_t player)
{
    // Era names go through the GameCore hash, while SampleNameHash uses the Platform one; the two
    // must not be swapped. The cast keeps the bits, so the result compares directly with
    // At<int32_t>. Every player other than 0 gets the second name.
    return int32_t(GameCore::MakeHashConstexpr(player == 0 ? "ERA_ANCIENT" : "ERA_CLASSICAL"));
}

constexpr uint32_t kUnit1 = 0xF0548BB7u;
constexpr uint32_t kCity1 = 0x23739F42u;
// The meaning of the value keys depends on the message kind. This one carries the player for the
// treasury and faith kinds, an activity for the unit activity kind and a visibility kind for the
// visibility messages.
constexpr uint32_t kValue1 = 0xD6FCF3E4u;
constexpr uint32_t kValue2 = 0xA1FBC372u;
constexpr uint32_t kValue3 = 0x38F292C8u;
constexpr uint32_t kKind = 0xA1E5A149u;
constexpr uint32_t kText = 0xC4D568D1u;

// Drives the bridge directly: a test fills a parameter map, Send hands it to the handler and
// publishes on the same thread, and the capture returns what was posted. The game interfaces are
// left unset until StartGame, so a test can show first what a kind does without them.
class MessageQueryTest : public GameCoreTest::GameCoreFixture
{
protected:
    // The handler map is built and the capture registered before any message can be sent. The
    // sample library comes next, because both the context for StartGame and the reference counter
    // come from it.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        GameCore::BuildMessageHandlerMap();
        m_pCapture = new QueryEventCapture;
        m_pContext = LoadSample();
        // A fatal failure here returns from SetUp before the context is used. Google Test then
        // skips the test body but still calls TearDown, which copes with the members set so far.
        ASSERT_NE(m_pContext, nullptr);
        m_pStats = Stats(m_pContext);
        // UIFlags dereferences the installed instance, so one has to exist before any check of the
        // flags. A new manager for each test keeps flags raised by one test out of the next.
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
    }
    // Runs after a failed ASSERT too, so process-wide state that a test changes belongs here and
    // not at the end of the test body.
    void TearDown() override
    {
        App::GameCoreUIManager::SetInstance(nullptr);
        GameCore::RemoveEventCallbacks();
        // The registered delegates point into this object's listeners. Nothing may be published
        // after the delete for as long as such a delegate is still registered.
        delete m_pCapture;
        // The variable belongs to the whole process. Left set by the diplomacy test, it would
        // change whose turn the sample presents in later tests of the same run.
        unsetenv("AUREVANT_SAMPLE_PRESENTED");
        GameCoreFixture::TearDown();
    }

    // Kept apart from SetUp on purpose: several tests send the same map before and after this call
    // and expect no event the first time.
    void StartGame() { GameCore::SetGameInterfaces(m_pContext); }
    static uint8_t UIFlags() { return App::GameCoreUIManager::GetInstance()->GetFlags(); }

    // Sends the message and publishes; every reference the handler took is back.
    std::vector<QueriedEvent> Send(uint32_t type, Data::TypedVariantMap* map)
    {
        // The count is compared with its value before the message and not with zero, because the
        // interfaces set by StartGame may hold references of their own for as long as the game
        // runs.
        const int32_t before = m_pStats->liveReferences.load();
        EXPECT_EQ(GameCore::ReceiveGameMessage(type, map), 0);
        // Checked before the publish, so the handler itself must have given its references back. A
        // release left to a listener or to the publish would fail here.
        EXPECT_EQ(m_pStats->liveReferences.load(), before) << "references of 0x" << std::hex << type;
        // Drops what earlier publishes delivered. The capture has to be empty at this point for
        // the result to hold just the events that the next publish delivers.
        m_pCapture->m_aEvents.clear();
        EventSystem_GameCore::Publish();
        return m_pCapture->m_aEvents;
    }

    // Owned by the fixture: created in SetUp and deleted in TearDown.
    QueryEventCapture* m_pCapture = nullptr;
    GameCore::GameContext* m_pContext = nullptr;
    // Points to the sample's counters. The live reference count is read with load() around each
    // message, so Send needs this to be set.
    GameCoreSample::SampleStats* m_pStats = nullptr;
};

// The field has 256 bytes, so at most 255 bytes of text fit before the terminator, and a UTF-8
// letter that would be split is dropped whole.
TEST(WorldTextCopy, CutsAtTheLastWholeLetterAndTerminates)
{
    const std::string ascii(300, 'a');
    std::string twoByte;
    for (int i = 0; i < 300; ++i)
        twoByte += "\xC3\xA9";
    const std::string threeByte = std::string(254, 'b') + "\xE2\x82\xAC"; // the letter spans 254..256
    struct Case
    {
        const char* m_pText;
        size_t m_uExpectedBytes;
    };
    // A null text must give an empty string. Of 300 one-byte letters 255 fit. Of 600 bytes in
    // two-byte letters 254 fit, since byte 255 would be half a letter. The last text has 257
    // bytes; its three-byte letter does not end within 255, so the cut falls back to 254.
    const Case cases[] = {
        {nullptr, 0}, {"", 0}, {"short", 5}, {ascii.c_str(), 255}, {twoByte.c_str(), 254}, {threeByte.c_str(), 254},
    };
    for (const Case& c : cases)
    {
        char field[256];
        // Filling the field with a nonzero byte means that the zero which strlen finds was written
        // by the copy and was not there by chance.
        std::memset(field, 'x', sizeof field);
        GameCore::CopyWorldText(c.m_pText, field);
        EXPECT_EQ(std::strlen(field), c.m_uExpectedBytes);
        // A null text has no bytes to compare, and memcmp must not be given a null pointer, so
        // that case checks the length alone.
        if (c.m_pText)
        {
            EXPECT_EQ(std::memcmp(field, c.m_pText, c.m_uExpectedBytes), 0);
        }
    }
}

TEST_F(MessageQueryTest, WorldTextNeedsTheGameAndKeysItsPlotAndObjects)
{
    Data::TypedVariantMap map;
    map.SetInt(kKind, 4);
    map.SetFloat(kValue1, 1.5f);
    PutLocation(map, 5, 2);
    PutReference(map, kUnit1, {0, 1, 2});
    PutReference(map, kCity1, {1, 2, 1});
    std::string letters;
    for (int i = 0; i < 300; ++i)
        letters += "\xC3\xA9";
    map.SetString(kText, letters.c_str());
    EXPECT_TRUE(Send(0x45B517D6u, &map).empty()) << "no game interfaces";

    StartGame();
    // The map is the one that posted nothing a moment ago. The only change is StartGame, so the
    // difference comes from the game interfaces.
    const std::vector<QueriedEvent> events = Send(0x45B517D6u, &map);
    ASSERT_EQ(events.size(), 1u);
    const QueriedEvent& text = events[0];
    EXPECT_EQ(text.m_uNumber, GameCoreEvent::WorldTextMessage::kNumber);
    EXPECT_EQ(text.At<int32_t>(4), 4);
    EXPECT_EQ(text.At<float>(8), 1.5f);
    EXPECT_EQ(text.At<int32_t>(12), 5);
    EXPECT_EQ(text.At<int32_t>(16), 2);
    // The text starts at offset 20 and is cut like the cases above: 600 bytes go in and 254 come
    // out, which is 127 whole two-byte letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.m_aPayload.data() + 20)), letters.substr(0, 254));
    // The plot's index, row times map width plus column. The visibility cases read index 85 as (5,
    // 1), which means rows of 80, so plot (5, 2) is 2 * 80 + 5 = 165.
    EXPECT_EQ(text.m_Key.m_iParticipantB, 2 * GameCoreSample::kDefaultMapWidth + 5);
    EXPECT_EQ(text.m_Key.m_aObjects[0], (GameCoreObjectRef{0, 1, 2}));
    EXPECT_EQ(text.m_Key.m_aObjects[1], GameCoreObjectRef::Unset()) << "no second unit";
    // The city goes into the key's location and not into an object slot, although the message
    // gives it in the same form as the unit.
    EXPECT_EQ(text.m_Key.m_Location, (GameCoreObjectRef{1, 2, 1}));
}

TEST_F(MessageQueryTest, VisibilityArgumentsFromThePlotIndex)
{
    StartGame();
    struct Case
    {
        uint32_t m_uType;
        int32_t m_iValue1;
        int32_t m_iPlotIndex; // INT32_MIN: no index parameter
        uint32_t m_uEvent;
        // Where the shared visibility block starts in this event. From there the kind, x, y and
        // value follow at steps of four bytes, and the reference sits at +16.
        uint32_t m_uBlock;
        int32_t m_iKind, m_iX, m_iY, m_iValue;
    };
    // The column is the index modulo 80 and the row is the index divided by 80: 85 gives (5, 1),
    // 160 gives (0, 2) and 81 gives (1, 1). A negative or absent index gives -9999 twice and a
    // value of 0, even though the message carries 7. The unit kind turns Value1 1 into 0, while
    // the plot kind keeps 1.
    const Case cases[] = {
        {0xC1300EE7u, 2, 85, GameCoreEvent::UnitVisibilityChanged::kNumber, 16, 2, 5, 1, 7},
        {0xC1300EE7u, 1, 85, GameCoreEvent::UnitVisibilityChanged::kNumber, 16, 0, 5, 1, 7},
        {0x1D355E83u, 3, -5, GameCoreEvent::CityVisibilityChanged::kNumber, 16, 3, -9999, -9999, 0},
        {0x827289E6u, 1, INT32_MIN, GameCoreEvent::PlotVisibilityChanged::kNumber, 16, 1, -9999, -9999, 0},
        {0x33D8725Au, 4, 160, GameCoreEvent::RouteVisibilityChanged::kNumber, 16, 4, 0, 2, 7},
        {0xF391D7B3u, 5, 81, GameCoreEvent::ImprovementVisibilityChanged::kNumber, 56, 5, 1, 1, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_uType << std::dec << " index " << c.m_iPlotIndex);
        Data::TypedVariantMap map;
        PutReference(map, kUnit1, {0, 1, 2});
        PutReference(map, kCity1, {0, 2, 1});
        map.SetInt(kValue1, c.m_iValue1);
        // For the marker value the key is left out altogether, which tests an absent parameter and
        // not an odd number.
        if (c.m_iPlotIndex != INT32_MIN)
            map.SetInt(kValue2, c.m_iPlotIndex);
        map.SetInt(kValue3, 7);
        PutReference(map, 0x5B55A347u, {1, 1, 9});
        const std::vector<QueriedEvent> events = Send(c.m_uType, &map);
        ASSERT_EQ(events.size(), 1u);
        const QueriedEvent& event = events[0];
        EXPECT_EQ(event.m_uNumber, c.m_uEvent);
        EXPECT_EQ(event.At<int32_t>(c.m_uBlock), c.m_iKind);
        EXPECT_EQ(event.At<int32_t>(c.m_uBlock + 4), c.m_iX);
        EXPECT_EQ(event.At<int32_t>(c.m_uBlock + 8), c.m_iY);
        EXPECT_EQ(event.At<int32_t>(c.m_uBlock + 12), c.m_iValue);
        EXPECT_EQ(event.RefAt(c.m_uBlock + 16), (ComponentID{1, 1, 9}));
    }

    // Plot visibility needs the game.
    GameCore::ClearGameInterfaces();
    // An empty map is enough here: earlier this kind posted an event even without an index, so the
    // empty result comes from the cleared interfaces.
    Data::TypedVariantMap map;
    EXPECT_TRUE(Send(0x827289E6u, &map).empty());
}

TEST_F(MessageQueryTest, PlotContentsComeFromThePlotRecords)
{
    StartGame();
    const int32_t ownerTypeHash = PlayerEraHash(0);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // Read from the configuration instead of being written as a number, so the expected values
    // follow whatever the fixture's configuration gives the two players.
    const int32_t aurevant0 = int32_t(configuration->GetPlayer(0)->GetAurevantTypeID());
    const int32_t aurevant1 = int32_t(configuration->GetPlayer(1)->GetAurevantTypeID());
    struct Check
    {
        // A row lists just the offsets that matter for its case; other fields of the payload are
        // not compared.
        uint32_t m_uOffset;
        int32_t m_iValue;
    };
    struct Case
    {
        uint32_t m_uType;
        int32_t m_iX, m_iY;
        uint32_t m_uEvent;
        std::vector<Check> m_aChecks;
    };
    // Row 60 has plots without an owner, while row 70 has no plots at all, so the two give
    // different presets. A reference fills two entries: city {0, 2, 1} is 0x00020000 then 1, and
    // the preset {-1, 2, -1} is 0x0002FFFF then -1. In 0x0104 the low byte 4 lies at offset 48 and
    // the flag 1 at offset 49.
    const Case cases[] = {
        // Owner 0 left of x 40, 1 from there on, nobody from row 45.
        {0xF4FE1B62u, 3, 4, GameCoreEvent::PlotOwnershipChanged::kNumber, {{4, 3}, {8, 4}, {12, 0}, {16, 6}}},
        {0xF4FE1B62u, 50, 4, GameCoreEvent::PlotOwnershipChanged::kNumber, {{12, 1}}},
        {0xF4FE1B62u, 3, 60, GameCoreEvent::PlotOwnershipChanged::kNumber, {{12, -1}}},
        // Resource y mod 4; feature x mod 3; -1 without a plot.
        {0x195088C7u, 3, 7, GameCoreEvent::ResourceAddedToMap::kNumber, {{4, 3}, {8, 7}, {12, 3}}},
        {0x8C087865u, 3, 70, GameCoreEvent::ResourceChanged::kNumber, {{12, -1}}},
        {0x878CD252u, 5, 1, GameCoreEvent::FeatureVisibilityChanged::kNumber, {{8, 5}, {12, 1}, {40, 2}}},
        {0x9AEA8529u, 5, 3, GameCoreEvent::ResourceVisibilityChanged::kNumber, {{40, 3}}},
        // The owner of the plot and its two type hashes.
        {0xFA5B1159u, 3, 4, GameCoreEvent::CityAddedToMap::kNumber, {{24, 0}, {28, ownerTypeHash}, {32, aurevant0}}},
        {0x2B1BA0F8u, 3, 60, GameCoreEvent::CityInitialized::kNumber, {{24, -1}, {28, -1}, {32, -1}}},
        {0x10419F1Fu,
         3,
         4,
         GameCoreEvent::CityPopulationChanged::kNumber,
         {{16, 6}, {20, aurevant1}, {24, PlayerEraHash(1)}}},
        // Improvement record of plot (3, 4): city {0, 2, 1}, type 2, owner 0, resource 0,
        // appeal 25, byte 4, value 3 % 2 > 0.
        {0xE5B20B82u,
         3,
         4,
         GameCoreEvent::ImprovementAddedToMap::kNumber,
         {{8, 3},
          {12, 4},
          {16, 0x00020000},
          {20, 1},
          {24, 2},
          {28, 0},
          {32, ownerTypeHash},
          {36, aurevant0},
          {40, 0},
          {44, 25},
          {48, 0x0104}}},
        {0x30AE2A3Du,
         3,
         70,
         GameCoreEvent::ImprovementChanged::kNumber,
         {{8, 3}, {12, 70}, {16, int32_t(0x0002FFFF)}, {20, -1}, {24, 0}, {28, 0}, {48, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_uType << std::dec << " at " << c.m_iX << "," << c.m_iY);
        Data::TypedVariantMap map;
        PutLocation(map, c.m_iX, c.m_iY);
        // The city belongs to player 1 while plot (3, 4) belongs to player 0. This shows which
        // source a kind uses: the added city reports the plot's owner 0, and the population change
        // reports player 1's hashes.
        PutReference(map, kCity1, {1, 2, 1});
        map.SetInt(kValue1, 6);
        const std::vector<QueriedEvent> events = Send(c.m_uType, &map);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].m_uNumber, c.m_uEvent);
        for (const Check& check : c.m_aChecks)
            EXPECT_EQ(events[0].At<int32_t>(check.m_uOffset), check.m_iValue) << "offset " << check.m_uOffset;
    }
}

TEST_F(MessageQueryTest, AppealOfAPlotAndItsSixNeighbours)
{
    StartGame();
    Data::TypedVariantMap map;
    PutLocation(map, 5, 0);
    const std::vector<QueriedEvent> events = Send(0x359703A2u, &map);
    // A neighbour off the map still posts its event, with -9999 for both coordinates and appeal
    // -1, so one message gives seven events even at the map's edge. The assertion also guards the
    // indexing in the loop below.
    ASSERT_EQ(events.size(), 7u);
    // Repeats the sample world's formula. It gives 35 for (5, 0), 36 for (5, 1), 42 for (6, 0), 28
    // for (4, 0) and 29 for (4, 1).
    auto appeal = [](int32_t x, int32_t y) { return (7 * x + y) % 50; };
    // Row 0 is even: neighbours (5,1) (6,0) (5,-1) (4,-1) (4,0) (4,1); row -1 has no plots.
    const int32_t expected[7][3] = {{5, 0, appeal(5, 0)}, {5, 1, appeal(5, 1)}, {6, 0, appeal(6, 0)},
                                    {-9999, -9999, -1},   {-9999, -9999, -1},   {4, 0, appeal(4, 0)},
                                    {4, 1, appeal(4, 1)}};
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(events[i].m_uNumber, GameCoreEvent::PlotAppealChanged::kNumber);
        EXPECT_EQ(events[i].At<int32_t>(4), expected[i][0]) << i;
        EXPECT_EQ(events[i].At<int32_t>(8), expected[i][1]) << i;
        EXPECT_EQ(events[i].At<int32_t>(12), expected[i][2]) << i;
    }
}

TEST_F(MessageQueryTest, TreasuryAndFaithAskTheSecondValueFirst)
{
    StartGame();
    struct Case
    {
        uint32_t m_uType;
        int32_t m_iPlayer;
        // False where the lookup fails, either for want of the player or of the player's treasury.
        // No event is posted then, in contrast to the kinds that post presets.
        bool m_bPosted;
        int32_t m_iFirst, m_iSecond;
    };
    const Case cases[] = {
        {0x20F2116Eu, 0, true, 11, 12},
        {0xB3495127u, 1, true, 101, 102},
        {0x20F2116Eu, 1, false, 0, 0}, // player 1 has no treasury
        {0xB3495127u, 7, false, 0, 0}, // no such player
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_uType << std::dec << " player " << c.m_iPlayer);
        // The trace accumulates across messages, so without this the query lines of the previous
        // case would be counted again.
        ClearTrace();
        Data::TypedVariantMap map;
        map.SetInt(kValue1, c.m_iPlayer);
        const std::vector<QueriedEvent> events = Send(c.m_uType, &map);
        if (!c.m_bPosted)
        {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].At<int32_t>(4), c.m_iPlayer);
        EXPECT_EQ(events[0].At<int32_t>(8), c.m_iFirst);
        EXPECT_EQ(events[0].At<int32_t>(12), c.m_iSecond);
        std::vector<std::string> queries = Trace();
        // Keeps just the lines that begin with "q ", since rfind with position 0 matches nowhere
        // but at the start. Other trace lines could otherwise break the exact comparison.
        queries.erase(std::remove_if(queries.begin(), queries.end(),
                                     [](const std::string& line) { return line.rfind("q ", 0) != 0; }),
                      queries.end());
        // Fixes both the number and the order of the queries: 3, then 2. A handler that asked in
        // the other order would fail here even if its payload were right.
        EXPECT_EQ(queries, (std::vector<std::string>{"q values 3", "q values 2"}));
    }
}

TEST_F(MessageQueryTest, MoveCompleteReadsTheUnitsActivity)
{
    StartGame();
    // Unit 2 exists and reports its own activity. The sample has no unit 9, so the event is still
    // posted and carries the preset activity instead.
    for (const auto& [unit, activity] :
         {std::pair{ComponentID{0, 1, 2}, 0xAC000002u}, std::pair{ComponentID{0, 1, 9}, 0x6B25012Eu}})
    {
        Data::TypedVariantMap map;
        PutReference(map, kUnit1, unit);
        PutLocation(map, 1, 2);
        const std::vector<QueriedEvent> events = Send(0x6E7EF927u, &map);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::UnitMoveComplete::kNumber);
        EXPECT_EQ(events[0].At<uint32_t>(32), activity);
        EXPECT_EQ(events[0].m_Key.m_uOrderFlags, 1u);
        // The key takes the unit from the message, so it is filled in even when the lookup of that
        // unit fails.
        EXPECT_EQ(events[0].m_Key.m_aObjects[0], ToObjectRef(unit));
    }
}

TEST_F(MessageQueryTest, ProjectCompletionPostsBothEventsKeyedByTheLocalPlayer)
{
    StartGame();
    // Player 0 is the local player. Its flags are 18, which is 16 + 2, while player 1 gets just
    // the 2, so the difference is the bit with value 16.
    for (const auto& [player, flags] : {std::pair{0, 18u}, std::pair{1, 2u}})
    {
        Data::TypedVariantMap map;
        // The player number comes out of the pair as an int, and braces do not allow narrowing, so
        // the cast is needed for the reference's 16-bit field.
        PutReference(map, kCity1, {int16_t(player), 2, 1});
        map.SetInt(kValue1, 3);
        map.SetInt(kValue2, 44);
        map.SetInt(kValue3, -1);
        const std::vector<QueriedEvent> events = Send(0x3182BC8Eu, &map);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::CityProductionCompleted::kNumber);
        EXPECT_EQ(events[0].At<int32_t>(16), 3);
        EXPECT_EQ(events[0].At<int32_t>(28), -1);
        EXPECT_EQ(events[1].m_uNumber, GameCoreEvent::CityProjectCompleted::kNumber);
        EXPECT_EQ(events[1].At<int32_t>(16), 44);
        // The message has no location, so both coordinates keep the unknown marker.
        EXPECT_EQ(events[1].At<int32_t>(24), -9999);
        EXPECT_EQ(events[1].At<int32_t>(28), -9999);
        EXPECT_EQ(events[1].m_Key.m_uOrderFlags, flags);
    }
    // Value1 is 2 here and was 3 above. It decides whether the project event follows the
    // production event.
    Data::TypedVariantMap other;
    other.SetInt(kValue1, 2);
    EXPECT_EQ(Send(0x3182BC8Eu, &other).size(), 1u) << "only projects post the second event";
}

TEST_F(MessageQueryTest, CombatKeepsACopyUntilItsListenersRan)
{
    // Builds the nested map that a combatant arrives in, with the reference under an inner key.
    // The raw pointer is handed to SetMap and this lambda does not delete it.
    auto combatant = [](Data::TypedVariantMap& map, uint32_t key, ComponentID reference) {
        auto* nested = new Data::TypedVariantMap;
        PutReference(*nested, 0x57C6ED30u, reference);
        map.SetMap(key, nested);
    };
    Data::TypedVariantMap map;
    combatant(map, 0x55592F25u, {5, 1, 3});
    combatant(map, 0x9EB82C8Bu, {1, 2, 1});
    combatant(map, 0x2EEA931Fu, {0, 1, 2});
    map.SetInt(0x1D6A8599u, 4); // not a map: stays unset
    EXPECT_TRUE(Send(0x8256DBE1u, &map).empty()) << "no game interfaces";
    // The refused message must not leave a parameter copy in the store, because no event exists
    // whose delivery would release it.
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 0u);

    StartGame();
    std::vector<QueriedEvent> events = Send(0x8256DBE1u, &map);
    ASSERT_EQ(events.size(), 1u);
    const QueriedEvent& combat = events[0];
    // The four combatants lie eight bytes apart from offset 8, in the order of their outer keys.
    // The fourth, whose parameter is an integer, keeps the unset reference.
    EXPECT_EQ(combat.RefAt(8), (ComponentID{5, 1, 3}));
    EXPECT_EQ(combat.RefAt(16), (ComponentID{1, 2, 1}));
    EXPECT_EQ(combat.RefAt(24), (ComponentID{0, 1, 2}));
    EXPECT_EQ(combat.RefAt(32), (ComponentID{-1, 0, -1}));
    EXPECT_NE(combat.At<uint32_t>(40), 0u);
    // One copy exists while the listeners run and none once the publish returns. A listener that
    // needs the combat's full parameters must read them during its call.
    EXPECT_EQ(m_pCapture->m_uStoredDuringListeners, 1u);
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 0u) << "released after the listeners";
    // Units keep their position in the key's object slots. The second combatant is a city and
    // becomes the location, so slot 1 stays unset instead of being filled by the third combatant.
    EXPECT_EQ(combat.m_Key.m_aObjects[0], (GameCoreObjectRef{5, 1, 3}));
    EXPECT_EQ(combat.m_Key.m_aObjects[1], GameCoreObjectRef::Unset());
    EXPECT_EQ(combat.m_Key.m_aObjects[2], (GameCoreObjectRef{0, 1, 2}));
    EXPECT_EQ(combat.m_Key.m_Location, (GameCoreObjectRef{1, 2, 1}));
    EXPECT_EQ(combat.m_Key.m_uOrderFlags, 18u) << "the second combatant's player exists";

    // Neither player 5 nor player 6 exists in the sample world, so the flags fall to 1 instead of
    // the 18 seen with player 1 in the combat. The event itself is still posted.
    Data::TypedVariantMap strangers;
    combatant(strangers, 0x55592F25u, {5, 1, 3});
    combatant(strangers, 0x9EB82C8Bu, {6, 1, 4});
    events = Send(0x8256DBE1u, &strangers);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Key.m_uOrderFlags, 1u);
}

TEST_F(MessageQueryTest, DiplomacyStatementCarriesItsCopyAndNotesTheLocalTurn)
{
    StartGame();
    Data::TypedVariantMap map;
    map.SetInt(0x9C594AFFu, 1);
    map.SetInt(0x18383F56u, 2);
    map.SetInt(0x9EC5F4E8u, 3);
    map.SetBool(0x27035944u, true);
    std::vector<QueriedEvent> events = Send(0xFC731E25u, &map);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].At<int32_t>(8), 1);
    EXPECT_EQ(events[0].At<int32_t>(12), 2);
    EXPECT_EQ(events[0].At<int32_t>(16), 3);
    EXPECT_EQ(events[0].At<uint8_t>(20), 1);
    EXPECT_NE(events[0].At<uint64_t>(24), 0u);
    EXPECT_EQ(m_pCapture->m_uStoredDuringListeners, 1u);
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 0u);
    // Noting the statement during the local player's turn raises this flag. It is a side effect of
    // the message and not part of the event.
    EXPECT_EQ(UIFlags() & App::GameCoreUIManager::kCanEndTurn, App::GameCoreUIManager::kCanEndTurn);

    // The first statement left the flag raised. Without clearing it, the check after the next
    // message could not show that the handler left the flag alone.
    App::GameCoreUIManager::ClearInstanceFlags(0xFF);
    setenv("AUREVANT_SAMPLE_PRESENTED", "1", 1);
    ASSERT_EQ(Send(0xFC731E25u, &map).size(), 1u);
    EXPECT_EQ(UIFlags() & App::GameCoreUIManager::kCanEndTurn, 0u) << "another player's turn";

    // This kind accepts a missing parameter map. It posts the presets -1, -1 and 0, and the copy's
    // field at offset 24 is zero because there was nothing to copy.
    events = Send(0xFC731E25u, nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].At<int32_t>(8), -1);
    EXPECT_EQ(events[0].At<int32_t>(12), -1);
    EXPECT_EQ(events[0].At<int32_t>(16), 0);
    EXPECT_EQ(events[0].At<uint8_t>(20), 0);
    EXPECT_EQ(events[0].At<uint64_t>(24), 0u);
}
TEST_F(MessageQueryTest, UnitAddedToMapNamesCultureAndMarker)
{
    StartGame();
    const uint32_t aurevant0 = GameCoreConfiguration::Get()->GetPlayer(0)->GetAurevantTypeID();
    struct Case
    {
        ComponentID m_Unit;
        int32_t m_iMarkerParameter; // 0: none
        uint32_t m_uCulture;        // set in the stand-in table first; 0xFFFFFFFF: no entry
        int32_t m_aExpected[9];     // @24 ... @56 in steps of 4
    };
    // The expected names are hashed with the Platform hash, as the bridge does for type names.
    // Using the era hash here would make every name check fail.
    const int32_t walker = int32_t(SampleNameHash("UNIT_WALKER"));
    const int32_t rider = int32_t(SampleNameHash("UNIT_RIDER"));
    const int32_t elite = int32_t(SampleNameHash("UNIT_RIDER_ELITE"));
    const int32_t north = int32_t(SampleNameHash("PLAYER_NORTH"));
    const int32_t fallback = int32_t(0x933B5BDEu); // "DEFAULT"
    // The second unit shows two different names, its own type's and the plain rider's, where the
    // others repeat one. A culture entry of 0 is reported as 0, which differs from having no
    // entry, where the default is used. The marker comes from the parameter if present; the third
    // unit has one without it, and the first falls back to -1.
    const Case cases[] = {
        {{0, 1, 0}, 0, 0xFFFFFFFFu, {20, 0, walker, walker, fallback, north, 5, 8, -1}},
        {{0, 1, 0}, 0x0FBB4F61, 0xC0FFEEu, {20, 0, walker, walker, 0xC0FFEE, north, 5, 8, 0x0FBB4F61}},
        {{0, 1, 1}, 0, 0u, {21, 0, elite, rider, 0, north, 15, 8, -1}},
        {{0, 1, 2},
         0,
         0xFFFFFFFFu,
         {22, 0, int32_t(SampleNameHash("UNIT_BOATMAN")), int32_t(SampleNameHash("UNIT_BOATMAN")), fallback, north, 25,
          8, 0x0FBB4F61}},
        {{0, 1, 9}, 0, 0xFFFFFFFFu, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, // no such unit
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "unit " << c.m_Unit.componentID << " culture " << std::hex << c.m_uCulture);
        // The table is shared by the whole process and keyed by the player's type, which is the
        // same in all cases. An entry from the previous case would otherwise hide the default.
        AppSimulation::UnitCultureMap::Get().Clear();
        if (c.m_uCulture != 0xFFFFFFFFu)
            AppSimulation::UnitCultureMap::Get().Set(aurevant0, c.m_uCulture);
        Data::TypedVariantMap map;
        PutReference(map, kUnit1, c.m_Unit);
        PutLocation(map, 6, 7);
        // The location and this value go into every message, yet the case without a unit expects
        // zeros from offset 24 to 56. Its reference and location are still reported.
        map.SetInt(kValue2, 8);
        if (c.m_iMarkerParameter)
            map.SetInt(0x15808E44u, c.m_iMarkerParameter);
        const std::vector<QueriedEvent> events = Send(0xB8515A41u, &map);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::UnitAddedToMap::kNumber);
        EXPECT_EQ(events[0].RefAt(8), c.m_Unit);
        EXPECT_EQ(events[0].At<int32_t>(16), 6);
        EXPECT_EQ(events[0].At<int32_t>(20), 7);
        for (uint32_t i = 0; i < 9; ++i)
            EXPECT_EQ(events[0].At<int32_t>(24 + 4 * i), c.m_aExpected[i]) << "offset " << 24 + 4 * i;
    }
    // Leaves the shared table empty, so later tests do not find the last culture set here.
    AppSimulation::UnitCultureMap::Get().Clear();
}

TEST_F(MessageQueryTest, UnitActivityAsksTheUnitOnlyForOperations)
{
    StartGame();
    struct Case
    {
        uint32_t m_uActivity;
        int32_t m_iUnit;
        int32_t m_aExpected[5];
        bool m_bAsked;
    };
    // The first activity makes the bridge ask the unit for its operation and posts the answer.
    // With unit 9 there is no unit to ask, and the second activity does not call for a question;
    // both post 0 and four times -1.
    const Case cases[] = {
        {0x490CC8E1u, 1, {78, 1, 2, 3, -1}, true},
        {0x490CC8E1u, 9, {0, -1, -1, -1, -1}, false},
        {0x6B25012Eu, 1, {0, -1, -1, -1, -1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_uActivity << std::dec << " unit " << c.m_iUnit);
        ClearTrace();
        Data::TypedVariantMap map;
        PutReference(map, kUnit1, {0, 1, c.m_iUnit});
        map.SetUInt(kValue1, c.m_uActivity);
        const std::vector<QueriedEvent> events = Send(0xE23B112Du, &map);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].At<uint32_t>(16), c.m_uActivity);
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(events[0].At<int32_t>(20 + 4 * i), c.m_aExpected[i]) << "offset " << 20 + 4 * i;
        const std::vector<std::string> trace = Trace();
        // The unchanged presets alone would not show whether the unit was asked. The trace does:
        // one query line in the first case and none in the other two.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "q unit 20"), c.m_bAsked ? 1 : 0);
    }
}

TEST_F(MessageQueryTest, ExperienceOffersAPromotionWhenTheCommandsSayYes)
{
    StartGame();
    struct Case
    {
        int32_t m_iUnit;
        bool m_bPromotion;
        int32_t m_iValue;
    };
    // Unit 0's answer gives the value 5. Unit 1's list has elements of another size, so the
    // promotion is still offered but its value is -1. Unit 2 gets no promotion event at all.
    const Case cases[] = {{0, true, 5}, {1, true, -1} /* 8-byte elements */, {2, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "unit " << c.m_iUnit);
        Data::TypedVariantMap map;
        PutReference(map, kUnit1, {0, 1, c.m_iUnit});
        const std::vector<QueriedEvent> events = Send(0xA479F83Fu, &map);
        // The experience event comes first in each case. The exact count also makes it safe to
        // read events[1] below when a promotion is expected.
        ASSERT_EQ(events.size(), c.m_bPromotion ? 2u : 1u);
        EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::UnitExperienceChanged::kNumber);
        EXPECT_EQ(events[0].RefAt(8), (ComponentID{0, 1, int32_t(c.m_iUnit)}));
        if (!c.m_bPromotion)
            continue;
        EXPECT_EQ(events[1].m_uNumber, GameCoreEvent::UnitPromotionAvailable::kNumber);
        EXPECT_EQ(events[1].RefAt(8), (ComponentID{0, 1, int32_t(c.m_iUnit)}));
        EXPECT_EQ(events[1].At<int32_t>(16), c.m_iValue);
        EXPECT_EQ(events[1].m_Key.m_aObjects[0], (GameCoreObjectRef{0, 1, c.m_iUnit}));
    }
}

TEST_F(MessageQueryTest, NaturalWonderKeysItsPlotAndItsFinder)
{
    Data::TypedVariantMap map;
    PutLocation(map, 5, 2);
    map.SetInt(kValue1, 3);
    map.SetInt(kValue2, 4);
    PutReference(map, 0x5B55A347u, {0, 1, 1});
    EXPECT_TRUE(Send(0x36C9B2B4u, &map).empty()) << "no game interfaces";

    StartGame();
    // Set to false first, so that the blocked state checked after the message can be put down to
    // the message.
    GameCoreController::Get()->SetPresentationBlocked(false);
    std::vector<QueriedEvent> events = Send(0x36C9B2B4u, &map);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::NaturalWonderRevealed::kNumber);
    EXPECT_EQ(events[0].At<int32_t>(4), 5);
    EXPECT_EQ(events[0].At<int32_t>(8), 2);
    EXPECT_EQ(events[0].At<int32_t>(12), 3);
    EXPECT_EQ(events[0].At<uint8_t>(16), 1);
    // The plot index again, 2 * 80 + 5 = 165, but this kind puts it in participant A, whereas the
    // world text uses participant B.
    EXPECT_EQ(events[0].m_Key.m_iParticipantA, 2 * GameCoreSample::kDefaultMapWidth + 5);
    EXPECT_EQ(events[0].m_Key.m_uOrderFlags, 2u) << "the local player found it";
    EXPECT_TRUE(GameCoreController::Get()->IsPresentationBlocked()) << "the local player's turn is presented";
    EXPECT_NE(UIFlags() & App::GameCoreUIManager::kCanEndTurn, 0u);

    // Writes the same key again, so the rest of the message stays as it was and the finder's
    // player is the single difference. The order flags drop from 2 to 0.
    PutReference(map, 0x5B55A347u, {1, 1, 1});
    events = Send(0x36C9B2B4u, &map);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Key.m_uOrderFlags, 0u);
}

TEST_F(MessageQueryTest, RouteRecordComesFromThePlotAndTheRouteValues)
{
    StartGame();
    Data::TypedVariantMap map;
    PutLocation(map, 3, 4);
    map.SetInt(kValue1, 21);
    map.SetInt(kValue2, 22);
    std::vector<QueriedEvent> events = Send(0x5D0F4014u, &map);
    ASSERT_EQ(events.size(), 1u);
    const QueriedEvent& route = events[0];
    EXPECT_EQ(route.m_uNumber, GameCoreEvent::RouteAddedToMap::kNumber);
    EXPECT_EQ(route.At<int32_t>(8), 3);
    EXPECT_EQ(route.At<int32_t>(12), 4);
    EXPECT_EQ(route.At<int32_t>(16), 1); // route type
    // Position 23 of the terrain's type index 0 (grass), an index the sample reads as its first era's.
    EXPECT_EQ(route.At<uint32_t>(20), GameCore::MakeHashConstexpr("ERA_ANCIENT"));
    // Read as one 64-bit value: on this little-endian layout the low half, 3, lies at offset 24
    // and the high half, 0x11223344, at offset 28.
    EXPECT_EQ(route.At<uint64_t>(24), 0x1122334400000003ull);
    // The two values appear in reverse order: Value2 at 32 and Value1 at 36. Giving them different
    // numbers, 22 and 21, is what lets the test notice a swap.
    EXPECT_EQ(route.At<int32_t>(32), 22);
    EXPECT_EQ(route.At<int32_t>(36), 21);
    const uint8_t bytes[4] = {1, 7, 1, 1}; // district set, route byte, flag bits 1 and 2
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(route.At<uint8_t>(40 + i), bytes[i]) << "byte " << 40 + i;

    // Row 70 has no plots. The event is still posted with the location from the message, but
    // everything from offset 16 to 47 stays zero, including the field that would have carried
    // Value1.
    Data::TypedVariantMap nowhere;
    PutLocation(nowhere, 3, 70);
    nowhere.SetInt(kValue1, 21);
    events = Send(0x7B65FF2Eu, &nowhere);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].At<int32_t>(12), 70);
    for (uint32_t offset = 16; offset < 48; ++offset)
        EXPECT_EQ(events[0].At<uint8_t>(offset), 0) << "byte " << offset;
}
constexpr uint32_t kDistrict1 = 0xF343DC5Au;

TEST_F(MessageQueryTest, DistrictRecordsAndTheKindsThatChooseByReason)
{
    StartGame();
    const int32_t typeHash0 = PlayerEraHash(0);
    const int32_t aurevant0 = int32_t(GameCoreConfiguration::Get()->GetPlayer(0)->GetAurevantTypeID());
    // Sends one fixed message in which just the kind of message, the district and the reason
    // change. Value1 is 9 and Value2 is 12, so a payload shows which of the two it took.
    auto send = [&](uint32_t type, ComponentID district, int32_t kind) {
        Data::TypedVariantMap map;
        PutReference(map, kDistrict1, district);
        PutLocation(map, 3, 4);
        map.SetInt(kKind, kind);
        map.SetInt(kValue1, 9);
        map.SetInt(kValue2, 12);
        return Send(type, &map);
    };
    // District 1 of player 0: type 31, city {0, 2, 1}, data byte 0x41; plot (3, 4) has appeal 25.
    std::vector<QueriedEvent> events = send(0xC3183902u, {0, 3, 1}, 0);
    ASSERT_EQ(events.size(), 1u);
    // The entries 0x00020000 and 1 are the two halves of city {0, 2, 1}. The last entry is read as
    // four bytes, so it also checks that the three bytes after the data byte are zero.
    const int32_t record[] = {31, 0x00020000, 1, typeHash0, aurevant0, 9, 25, 0x41};
    // The type is at offset 24 and the rest run from 32, not 28: i = 1 gives 28 + 4 = 32 and i = 7
    // gives 28 + 28 = 56.
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(events[0].At<int32_t>(i < 1 ? 24 : 28 + 4 * i), record[i]) << i;
    EXPECT_EQ(events[0].RefAt(8), (ComponentID{0, 3, 1}));

    // Without the district: type -1, the preset city, data byte 0.
    events = send(0xC3183902u, {0, 3, 9}, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].At<int32_t>(24), -1);
    EXPECT_EQ(events[0].RefAt(32), (ComponentID{-1, 0, -1}));
    EXPECT_EQ(events[0].At<uint8_t>(56), 0);

    struct Reason
    {
        int32_t m_iKind;
        std::vector<uint32_t> m_aEvents;
    };
    const uint32_t progress = GameCoreEvent::DistrictBuildProgressChanged::kNumber;
    // The reason selects the events that follow the progress event: a second progress event, a
    // pillage event, or nothing for a reason without a rule of its own.
    const Reason reasons[] = {
        {int32_t(0xCCB6D5BEu), {progress, progress}},
        {int32_t(0x51330671u), {progress, GameCoreEvent::DistrictPillaged::kNumber}},
        {5, {progress}},
    };
    for (const Reason& reason : reasons)
    {
        events = send(0x6D7163B0u, {0, 3, 1}, reason.m_iKind);
        // Collecting the numbers into one list compares the count, the kinds and the order in a
        // single check.
        std::vector<uint32_t> numbers;
        for (const QueriedEvent& event : events)
            numbers.push_back(event.m_uNumber);
        EXPECT_EQ(numbers, reason.m_aEvents) << std::hex << reason.m_iKind;
        EXPECT_EQ(events[0].At<int32_t>(48), 12) << "progress carries Value2";
    }
    events = send(0x6D7163B0u, {0, 3, 1}, int32_t(0x51330671u));
    ASSERT_EQ(events.size(), 2u);
    // A reference into the events vector, so its checks have to come before that vector is
    // assigned again.
    const QueriedEvent& pillaged = events.back();
    EXPECT_EQ(pillaged.At<int32_t>(16), 3);
    EXPECT_EQ(pillaged.At<int32_t>(24), 31);
    EXPECT_EQ(pillaged.RefAt(32), (ComponentID{0, 2, 1}));
    EXPECT_EQ(pillaged.At<int32_t>(40), 12);
    EXPECT_EQ(pillaged.At<uint8_t>(44), 0x41);

    // Removal, combat, damage and visibility share the lookup.
    events = send(0xFDF12323u, {1, 3, 0}, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].At<int32_t>(24), 30);
    EXPECT_EQ(events[0].RefAt(32), (ComponentID{1, 2, 0}));
    events = send(0x47261A7Du, {1, 3, 0}, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].At<int32_t>(8), 0);
    EXPECT_EQ(events[0].RefAt(16), (ComponentID{1, 3, 0}));
    // The message does carry location (3, 4), yet this kind leaves its own pair unknown. The
    // district's type at offset 32 is still filled in.
    EXPECT_EQ(events[0].At<int32_t>(24), -9999);
    EXPECT_EQ(events[0].At<int32_t>(28), -9999);
    EXPECT_EQ(events[0].At<int32_t>(32), 30);
    events = send(0xF74AFC79u, {1, 3, 0}, 6);
    ASSERT_EQ(events.size(), 1u);
    // The three damage numbers come from the district lookup and not from the message, whose own
    // values appear further on at offsets 44 and 48.
    const int32_t damage[] = {10, 21, 30};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(events[0].At<int32_t>(16 + 4 * i), damage[i]) << i;
    EXPECT_EQ(events[0].At<int32_t>(40), 6);
    EXPECT_EQ(events[0].At<int32_t>(44), 9);
    EXPECT_EQ(events[0].At<int32_t>(48), 12);
    EXPECT_EQ(events[0].At<int32_t>(52), 12) << "district position 11 with the kind";
    events = send(0x28D6EBBEu, {0, 3, 9}, 0);
    ASSERT_EQ(events.size(), 1u);
    // With the district lookup failing, the location in the message is not used in its place.
    EXPECT_EQ(events[0].At<int32_t>(16), -9999) << "no district, no plot";
    EXPECT_EQ(events[0].At<int32_t>(40), 9) << "visibility kind Value1";
}

TEST_F(MessageQueryTest, BuildingRestoreReadsOnlyAWellFormedList)
{
    StartGame();
    // Mirrors the 16-byte element that the bridge accepts: three integers, one byte and three
    // bytes that fill the struct up to a multiple of four.
    struct Element
    {
        int32_t a, b, c;
        uint8_t d;
        uint8_t unused[3];
    };
    std::vector<Element> forty(40);
    // Every field gets its own range, such as {5, 105, 205, 5} for element 5, so a mixed-up field
    // or element shows in the comparison.
    for (int32_t i = 0; i < 40; ++i)
        forty[size_t(i)] = {i, 100 + i, 200 + i, uint8_t(i), {}};
    struct Case
    {
        const char* m_pName;
        uint32_t m_uElementSize; // 0: an integer instead of a list
        uint32_t m_uCount;
        uint32_t m_uExpected;
    };
    // At most 32 of the 40 elements are reported. The twelve-byte case covers 480 of the vector's
    // 640 bytes, so the source is large enough and it is the element size alone that makes the
    // bridge ignore the list.
    const Case cases[] = {
        {"forty elements", 16, 40, 32},
        {"three elements", 16, 3, 3},
        {"twelve-byte elements", 12, 40, 0},
        {"not a list", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        Data::TypedVariantMap map;
        PutReference(map, kDistrict1, {0, 3, 1});
        PutReference(map, kCity1, {1, 2, 0});
        if (c.m_uElementSize)
            map.SetData(0xC1641D80u, 1024, forty.data(), c.m_uElementSize, c.m_uCount, Data::VF_Owned);
        else
            map.SetInt(0xC1641D80u, 7);
        const std::vector<QueriedEvent> events = Send(0xD4D926B0u, &map);
        ASSERT_EQ(events.size(), 1u);
        // The message has no location, so (11, 20) and type 31 come from district 1 itself. The
        // city, in contrast, is the one in the message.
        EXPECT_EQ(events[0].At<int32_t>(16), 11);
        EXPECT_EQ(events[0].At<int32_t>(20), 20);
        EXPECT_EQ(events[0].At<int32_t>(24), 31);
        EXPECT_EQ(events[0].RefAt(32), (ComponentID{1, 2, 0}));
        EXPECT_EQ(events[0].At<uint32_t>(40), c.m_uExpected);
        for (uint32_t i = 0; i < c.m_uExpected; ++i)
        {
            // Each reported element takes 24 bytes from offset 44, so element 1 starts at 68 and
            // element 31 at 788. The source elements are 16 bytes; the bridge adds the type hash
            // of the city's player at +8.
            const uint32_t at = 44 + 24 * i;
            EXPECT_EQ(events[0].At<int32_t>(at), int32_t(i));
            EXPECT_EQ(events[0].At<int32_t>(at + 4), int32_t(100 + i));
            EXPECT_EQ(events[0].At<int32_t>(at + 8), PlayerEraHash(1)) << "player 1's type hash";
            EXPECT_EQ(events[0].At<int32_t>(at + 16), int32_t(200 + i));
            EXPECT_EQ(events[0].At<uint8_t>(at + 20), uint8_t(i));
        }
        EXPECT_EQ(events[0].At<int32_t>(44 + 24 * c.m_uExpected), 0) << "nothing past the count";
    }
}

TEST_F(MessageQueryTest, BuildingKindsReadTheOwnershipRecord)
{
    StartGame();
    const int32_t aurevant0 = int32_t(GameCoreConfiguration::Get()->GetPlayer(0)->GetAurevantTypeID());
    // The city in the message is {1, 2, 1}, while the plot's record names {0, 2, 1}. Keeping them
    // different shows whether a kind reports the message's city or the plot's.
    auto send = [&](uint32_t type, int32_t x, int32_t y, int32_t kind, int32_t value2) {
        Data::TypedVariantMap map;
        PutLocation(map, x, y);
        PutReference(map, kCity1, {1, 2, 1});
        map.SetInt(kKind, kind);
        map.SetInt(kValue1, 9);
        map.SetInt(kValue2, value2);
        return Send(type, &map);
    };
    // Plot (3, 4): city {0, 2, 1}, district {0, 3, 0}, ownership byte 1, owner 0.
    std::vector<QueriedEvent> events = send(0x07C83DAEu, 3, 4, 0, 12);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].RefAt(16), (ComponentID{0, 2, 1}));
    EXPECT_EQ(events[0].RefAt(24), (ComponentID{0, 3, 0}));
    EXPECT_EQ(events[0].At<uint8_t>(32), 1);
    const int32_t added[] = {9, 0, 12};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(events[0].At<int32_t>(36 + 4 * i), added[i]) << i;
    EXPECT_EQ(events[0].At<int32_t>(56), PlayerEraHash(0));
    EXPECT_EQ(events[0].At<int32_t>(60), aurevant0);

    events = send(0x07C83DAEu, 3, 70, 0, 12);
    ASSERT_EQ(events.size(), 1u);
    // Without a plot both references keep their kind, 2 for the city and 3 for the district, and
    // have -1 for player and id. Value1 is not passed on either: offset 36 holds 0 and not 9.
    EXPECT_EQ(events[0].RefAt(16), (ComponentID{-1, 2, -1}));
    EXPECT_EQ(events[0].RefAt(24), (ComponentID{-1, 3, -1}));
    EXPECT_EQ(events[0].At<int32_t>(36), 0);
    EXPECT_EQ(events[0].At<int32_t>(40), -1);
    EXPECT_EQ(events[0].At<int32_t>(56), -1);
    EXPECT_EQ(events[0].At<int32_t>(60), -1);

    events = send(0x037A1BEEu, 3, 4, 5, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].At<int32_t>(36), 5) << "Kind";
    EXPECT_EQ(events[0].At<int32_t>(40), 9) << "visibility kind Value1";

    // Changes choose their events by the reason; no game view, so no wonder.
    struct Reason
    {
        uint32_t m_uKind;
        std::vector<uint32_t> m_aEvents;
    };
    // The two building reasons post the progress event before the change event, pillaging replaces
    // both with a single event, and an unknown reason posts nothing.
    const Reason reasons[] = {
        {0x51330671u, {GameCoreEvent::BuildingPillaged::kNumber}},
        {0x79F8C073u, {GameCoreEvent::BuildingBuildProgressChanged::kNumber, GameCoreEvent::BuildingChanged::kNumber}},
        {0xCCB6D5BEu, {GameCoreEvent::BuildingBuildProgressChanged::kNumber, GameCoreEvent::BuildingChanged::kNumber}},
        {0x12345678u, {}},
    };
    for (const Reason& reason : reasons)
    {
        events = send(0xE66012A7u, 3, 4, int32_t(reason.m_uKind), 100);
        std::vector<uint32_t> numbers;
        for (const QueriedEvent& event : events)
            numbers.push_back(event.m_uNumber);
        EXPECT_EQ(numbers, reason.m_aEvents) << std::hex << reason.m_uKind;
        // The unknown reason gives an empty list, so the first event may be read only after this
        // check.
        if (!events.empty())
        {
            EXPECT_EQ(events[0].RefAt(16), (ComponentID{1, 2, 1})) << "the message's city";
            EXPECT_EQ(events[0].RefAt(24), (ComponentID{0, 3, 0})) << "the plot's district";
        }
    }
    events = send(0xE66012A7u, 3, 4, int32_t(0x79F8C073u), 100);
    ASSERT_EQ(events.size(), 2u);
    // The value at offset 40 is 1 for a change, whereas the added building above had 0 there. The
    // outer two are Value1 and Value2 from the message.
    const int32_t changed[] = {9, 1, 100};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(events[1].At<int32_t>(36 + 4 * i), changed[i]) << i;

    // A location the library marks unknown skips the plot: the change keeps its defaults.
    events = send(0xE66012A7u, -9999, 4, int32_t(0x79F8C073u), 100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].RefAt(24), (ComponentID{-1, 3, -1}));
    for (uint32_t offset = 36; offset < 48; offset += 4)
        EXPECT_EQ(events[1].At<int32_t>(offset), 0) << offset;

    // Great works: the plot's city, no district, then the values and the unit.
    Data::TypedVariantMap work;
    // No city is set in this message, so the one expected at offset 16 can come from nowhere but
    // the plot's record.
    PutLocation(work, 3, 4);
    PutReference(work, kUnit1, {0, 1, 2});
    work.SetInt(kValue1, 9);
    work.SetInt(kValue2, 12);
    events = Send(0x1A71E9F0u, &work);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].RefAt(16), (ComponentID{0, 2, 1}));
    EXPECT_EQ(events[0].RefAt(24), (ComponentID{-1, 3, -1}));
    EXPECT_EQ(events[0].At<int32_t>(36), 9);
    EXPECT_EQ(events[0].At<int32_t>(40), 0);
    EXPECT_EQ(events[0].At<int32_t>(56), 12);
    EXPECT_EQ(events[0].RefAt(64), (ComponentID{0, 1, 2}));
}

TEST_F(MessageQueryTest, NationalParksListTheirPlots)
{
    // This kind takes its location as one list of two integers under a single key, unlike the two
    // keys that PutLocation writes.
    auto added = [&](int32_t x) {
        Data::TypedVariantMap map;
        map.SetInt(0xF06A2AF2u, 0);
        const int32_t xy[2] = {x, 1};
        map.SetData(0x8C468E3Cu, Data::dvt_Int32, xy, 4, 2, Data::VF_Owned);
        return Send(0xBE698D56u, &map);
    };
    EXPECT_TRUE(added(3).empty()) << "no game interfaces";
    StartGame();
    struct Case
    {
        int32_t m_iX;
        uint32_t m_uCount;
    };
    // The column picks the size of the park in the sample world: some plots, a list that fills all
    // 32 pairs, and none at all. The event is posted in each case, even when the list is empty.
    for (const Case& c : {Case{3, 3}, Case{40, 32}, Case{77, 0}})
    {
        SCOPED_TRACE(c.m_iX);
        const std::vector<QueriedEvent> events = added(c.m_iX);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].At<int32_t>(8), 0);
        EXPECT_EQ(events[0].At<int32_t>(12), PlayerEraHash(0));
        EXPECT_EQ(events[0].At<int32_t>(20), c.m_iX);
        EXPECT_EQ(events[0].At<int32_t>(24), 1);
        EXPECT_EQ(events[0].At<uint32_t>(40), c.m_uCount);
        for (uint32_t i = 0; i < c.m_uCount; ++i)
        {
            // Plot i * 81 is (i mod 80 + i / 80 ..., i): (i, i) while i < 80.
            EXPECT_EQ(events[0].At<int32_t>(44 + 8 * i), int32_t(i)) << i;
            EXPECT_EQ(events[0].At<int32_t>(48 + 8 * i), int32_t(i)) << i;
        }
        // With 32 plots every pair is in use and no preset is left to check.
        if (c.m_uCount < 32)
        {
            EXPECT_EQ(events[0].At<int32_t>(44 + 8 * c.m_uCount), -9999) << "unused pairs keep their preset";
        }
    }

    // Removal asks by park: player -1, hashes -1, location unknown.
    Data::TypedVariantMap removed;
    PutReference(removed, 0x1C6A0A9Eu, {0, 70, 5});
    std::vector<QueriedEvent> events = Send(0x6359A82Cu, &removed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_uNumber, GameCoreEvent::NationalParkAdded::kNumber);
    EXPECT_EQ(events[0].At<int32_t>(8), -1);
    EXPECT_EQ(events[0].At<int32_t>(12), -1);
    EXPECT_EQ(events[0].At<int32_t>(20), -9999);
    EXPECT_EQ(events[0].RefAt(32), (ComponentID{0, 70, 5}));
    EXPECT_EQ(events[0].At<uint32_t>(40), 2u);
    // The pairs start at offset 44 and take eight bytes each, so offset 52 is the column of the
    // second of the park's two plots.
    EXPECT_EQ(events[0].At<int32_t>(52), 1);

    Data::TypedVariantMap seen;
    seen.SetInt(0xF36F4928u, 2);
    seen.SetInt(kValue2, 85);
    seen.SetInt(kValue3, 4);
    PutReference(seen, 0x1C6A0A9Eu, {0, 70, 5});
    events = Send(0xD5243371u, &seen);
    ASSERT_EQ(events.size(), 1u);
    // The kind 2, then index 85 split into column 5 and row 1, then the value 4: the same order as
    // the visibility block of the other kinds, here at offset 8.
    const int32_t block[] = {2, 5, 1, 4};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(events[0].At<int32_t>(8 + 4 * i), block[i]) << i;
    EXPECT_EQ(events[0].RefAt(32), (ComponentID{0, 70, 5}));
    EXPECT_EQ(events[0].At<int32_t>(40), -9999);
    // Unlike the diplomacy statement, this kind posts nothing when it gets no parameter map.
    EXPECT_TRUE(Send(0xD5243371u, nullptr).empty()) << "no parameter map";
}
} // namespace
