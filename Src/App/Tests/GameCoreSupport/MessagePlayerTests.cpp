// The sample library plays a fixture of messages from its update steps on the Game Core
// thread; the main thread's publish after each frame hands the matching events to a recorder,
// and a script compares them with a list written by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Core/Dispatch.h"
#include "Events/EventSystem_GameCore.h"
#include "SampleGameFixture.h"

namespace
{
struct PlayedEventInfo
{
    uint32_t m_uNumber;
    const char* m_pName;
    uint32_t m_uBytes;
};

const PlayedEventInfo kPlayedEvents[] = {
#define GAMECORE_EVENT(number, name, bytes, key, flags, post, fields) {number, #name, bytes},
#include "Events/Systems/GameCoreEvents.def"
#undef GAMECORE_EVENT
};

// Appends {frame, event, payload size, key block, payload} for every game-core event.
class PlayedEventRecorder
{
public:
    struct Listener
    {
        PlayedEventRecorder* m_pOwner;
        uint32_t m_uNumber;
        uint32_t m_uBytes;
        void OnEvent(const void* payload)
        {
            GameCoreEventKey key = GameCoreEventKey::Default();
            if (g_EventSystemGameCore.m_Current.m_pKey)
                key = *g_EventSystemGameCore.m_Current.m_pKey;
            const uint32_t head[3] = {m_pOwner->m_uFrame, m_uNumber, m_uBytes};
            std::string& out = m_pOwner->m_Bytes;
            out.append(reinterpret_cast<const char*>(head), sizeof head);
            out.append(reinterpret_cast<const char*>(&key), sizeof key);
            out.append(static_cast<const char*>(payload), m_uBytes);
            ++m_pOwner->m_uCount;
            m_pOwner->m_bOffMainThread |= gettid() != getpid();
        }
    };

    PlayedEventRecorder()
    {
        for (const PlayedEventInfo& event : kPlayedEvents)
        {
            // The controller's own frame events come from no message.
            if (event.m_uNumber == GameCoreEvent::QueueFlushed::kNumber ||
                event.m_uNumber == GameCoreEvent::EndTurnDirty::kNumber)
                continue;
            m_aListeners.push_back({this, event.m_uNumber, event.m_uBytes - 80});
            Events::AddListener(g_EventSystemGameCore.Descriptors()[event.m_uNumber],
                                Events::GameCoreSystem::RegistrationLock(),
                                Events::ListenerDelegate::Bind<&Listener::OnEvent>(&m_aListeners.back()));
        }
    }

    std::deque<Listener> m_aListeners;
    std::string m_Bytes;
    uint32_t m_uFrame = 0;
    uint32_t m_uCount = 0;
    bool m_bOffMainThread = false;
};

class MessagePlayerTest : public GameCoreTest::SampleMessagesFixture
{
protected:
    void SetUp() override
    {
        SampleMessagesFixture::SetUp();
        PlayMessages(FixturePath("message_player_demo.txt"));
    }

    // Writes the recorded events and the event names, and runs the comparison with the list.
    int CompareWith(const PlayedEventRecorder& recorder, const std::string& expected)
    {
        const std::string records = m_Home + "/records.bin";
        const std::string names = m_Home + "/names.txt";
        std::ofstream(records, std::ios::binary) << recorder.m_Bytes;
        {
            std::ofstream out(names);
            for (const PlayedEventInfo& event : kPlayedEvents)
                out << event.m_uNumber << ' ' << event.m_pName << '\n';
        }
        using GameCoreTest::Quote;
        return GameCoreTest::RunPython(Quote(FixturePath("message_player_check.py")) + " " + Quote(records) + " " +
                                       Quote(names) + " " + Quote(FixturePath(expected)));
    }
};

TEST_F(MessagePlayerTest, FixturePlayedOnTheGameCoreThreadArrivesInMessageOrder)
{
    PlayedEventRecorder recorder;
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->Initialize();
    ASSERT_TRUE(GameCoreController::Get()->IsThreadedMode());

    // The "dirty" lines reached host services 16 and 17, names hashed as the host hashes them.
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(0xBE121408u, 0xF0548BB7u), 1u);
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(0x754CBD1Bu, 0x8753BB21u), 1u);
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(0x754CBD1Bu, 0xF0548BB7u), 0u);
    DirtyComponents* set = DirtyComponents::Create();
    ASSERT_TRUE(DirtyComponents::Subscribe(set, 0xBE121408u));
    ASSERT_TRUE(DirtyComponents::Subscribe(set, 0x754CBD1Bu));

    // Records behind a barrier or stop-behind key may wait a publish or two; the script
    // checks that none arrives before the frame that sent it. The fourth frame sends nothing.
    for (uint32_t frame = 1; frame <= 5; ++frame)
    {
        recorder.m_uFrame = frame;
        PlayFrame();
    }
    EXPECT_FALSE(recorder.m_bOffMainThread) << "events reach listeners at the main thread's publish";

    // Whole unit references of the two subscribed kinds, each once; the part-wise unit and
    // the text under a unit key add nothing.
    ASSERT_EQ(DirtyComponents::GetCount(set), 2u);
    ComponentID entry{};
    ASSERT_TRUE(DirtyComponents::GetEntry(set, 0, &entry));
    EXPECT_EQ(entry, (ComponentID{0, 1, 2}));
    ASSERT_TRUE(DirtyComponents::GetEntry(set, 1, &entry));
    EXPECT_EQ(entry, (ComponentID{1, 1, 2}));
    DirtyComponents::Destroy(set);

    const std::vector<std::string> trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "player skip 64"), 1) << "the line with an unknown kind";

    EXPECT_EQ(CompareWith(recorder, "message_player_demo.json"), 0);
}

TEST_F(MessagePlayerTest, KindsThatAskTheGameAnswerFromTheSampleWorld)
{
    PlayMessages(FixturePath("message_player_queries.txt"));
    PlayedEventRecorder recorder;
    ASSERT_TRUE(BeginSampleGame());
    ASSERT_TRUE(GameCore::AreGameInterfacesSet());
    for (uint32_t frame = 1; frame <= 5; ++frame)
    {
        recorder.m_uFrame = frame;
        PlayFrame();
    }
    // Every message gave back each reference it took: the count after each is the count the
    // interface cache holds.
    std::vector<std::string> references;
    for (const std::string& line : Trace())
        if (line.rfind("refs ", 0) == 0)
            references.push_back(line);
    ASSERT_EQ(references.size(), 27u);
    EXPECT_EQ(std::count(references.begin(), references.end(), references.front()), 27) << references.front();
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 0u) << "the combat and statement copies went after their listeners";
    EXPECT_EQ(CompareWith(recorder, "message_player_queries.json"), 0);
}

TEST_F(MessagePlayerTest, CombatAndStatementCopiesFromTheGameCoreThreadAreAllReleased)
{
    // The library sends on the Game Core thread while the main thread publishes and releases.
    // 100 frames here; AUREVANT_COPY_FRAMES sets more for a run by hand (ThreadSanitizer).
    const char* frames = std::getenv("AUREVANT_COPY_FRAMES");
    const int frameCount = frames && std::atoi(frames) > 0 ? std::atoi(frames) : 100;
    std::string messages;
    for (int frame = 0; frame < frameCount; ++frame)
        messages += "msg COMBAT 0x55592F25=i:1\nmsg DIPLOMACY 0x9C594AFF=i:" + std::to_string(frame) + "\nframe\n";
    PlayMessageText("copies.txt", messages);
    PlayedEventRecorder recorder;
    ASSERT_TRUE(BeginSampleGame());
    for (int frame = 0; frame < frameCount + 2; ++frame)
        PlayFrame();
    EXPECT_EQ(recorder.m_uCount, 2u * uint32_t(frameCount));
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 0u);
}

// "outer.inner" keys nest: a combat's side results arrive as maps under the side keys, so the
// bridge finds the combatants in them and the result keeps the rest.
struct NestedCombatSeen
{
    GameCoreObjectRef attacker{};
    GameCoreObjectRef defender{};
    int32_t attackerDamage = -1;
    bool flatKeyKept = false;
    void OnCombat(const void* payload)
    {
        const auto& combat = *static_cast<const GameCoreEvent::CombatPayload*>(payload);
        attacker = combat.m_aCombatants[0];
        defender = combat.m_aCombatants[1];
        const Data::TypedVariantMap* result = TypedVariantMapStore::Find(combat.m_uSharedID);
        if (!result)
            return;
        flatKeyKept = result->Find(0x19CC5583u) != nullptr;
        if (const Data::TypedVariant* side = result->Find(0x55592F25u))
            if (side->GetType() == Data::dvt_TypedVariantMap)
                if (const Data::TypedVariant* damage = side->AsTypedVariantMap()->Find(0xC6D9CB06u))
                    attackerDamage = damage->m_Value.m_Payload.m_iValue;
    }
};

TEST_F(MessagePlayerTest, DottedKeysNestTheSideResultsOfACombat)
{
    PlayMessageText("nested.txt", "msg COMBAT 0x55592F25.0x57C6ED30=ref:0,1,4 0x55592F25.0xC6D9CB06=i:35 "
                                  "0x9EB82C8B.0x57C6ED30=ref:1,1,9 0x19CC5583=b:1\nframe\n");
    NestedCombatSeen seen;
    Events::AddListener(g_EventSystemGameCore.Descriptors()[GameCoreEvent::Combat::kNumber],
                        Events::GameCoreSystem::RegistrationLock(),
                        Events::ListenerDelegate::Bind<&NestedCombatSeen::OnCombat>(&seen));
    ASSERT_TRUE(BeginSampleGame());
    PlayFrame();
    PlayFrame();
    EXPECT_EQ(seen.attacker, (GameCoreObjectRef{0, 1, 4}));
    EXPECT_EQ(seen.defender, (GameCoreObjectRef{1, 1, 9}));
    EXPECT_EQ(seen.attackerDamage, 35);
    EXPECT_TRUE(seen.flatKeyKept);
}

// The district events the bridge posts: district, plot, type, city and progress.
struct CentresSeen
{
    struct Seen
    {
        GameCoreObjectRef district;
        int32_t x, y, type;
        GameCoreObjectRef city;
        int32_t percent;
    };
    std::vector<Seen> seen;
    void OnDistrict(const void* payload)
    {
        Seen s{};
        const auto* bytes = static_cast<const uint8_t*>(payload);
        std::memcpy(&s.district, bytes + 8, 8);
        std::memcpy(&s.x, bytes + 16, 4);
        std::memcpy(&s.y, bytes + 20, 4);
        std::memcpy(&s.type, bytes + 24, 4);
        std::memcpy(&s.city, bytes + 32, 8);
        std::memcpy(&s.percent, bytes + 48, 4);
        seen.push_back(s);
    }
};

// A city the messages found gets one centre district, reported right after it and answered by
// the sample world's queries; a city founded again, one without a district slot or without a
// plot gets none.
TEST_F(MessagePlayerTest, AFoundedCityGetsOneCentreDistrictReportedWithIt)
{
    PlayMessageText("cities.txt", "msg CITY_ADDED_TO_MAP 0x23739F42=ref:0,2,1 0x8C468E3C=pair:40,26\n"
                                  "msg CITY_ADDED_TO_MAP 0x23739F42=ref:0,2,1 0x8C468E3C=pair:5,5\n"
                                  "msg CITY_ADDED_TO_MAP 0x23739F42=ref:1,2,0 0x8C468E3C=pair:60,10\n"
                                  "msg CITY_ADDED_TO_MAP 0x23739F42=ref:0,2,7 0x8C468E3C=pair:1,1\n"
                                  "msg CITY_ADDED_TO_MAP 0x23739F42=ref:0,2,0\nframe\n");
    CentresSeen centres;
    Events::AddListener(g_EventSystemGameCore.Descriptors()[GameCoreEvent::DistrictAddedToMap::kNumber],
                        Events::GameCoreSystem::RegistrationLock(),
                        Events::ListenerDelegate::Bind<&CentresSeen::OnDistrict>(&centres));
    ASSERT_TRUE(BeginSampleGame());
    PlayFrame();
    PlayFrame();
    ASSERT_EQ(centres.seen.size(), 2u);
    const CentresSeen::Seen& first = centres.seen[0];
    EXPECT_EQ(first.district, (GameCoreObjectRef{0, 3, 3}));
    EXPECT_EQ(first.x, 40);
    EXPECT_EQ(first.y, 26);
    EXPECT_EQ(first.type, 0) << "the catalogue's DISTRICT_CITY_CENTER";
    EXPECT_EQ(first.city, (GameCoreObjectRef{0, 2, 1}));
    EXPECT_EQ(first.percent, 100);
    EXPECT_EQ(centres.seen[1].district, (GameCoreObjectRef{1, 3, 2}));
    EXPECT_EQ(centres.seen[1].city, (GameCoreObjectRef{1, 2, 0}));

    struct Query
    {
        const char* name;
        GameCore::ComponentRef district;
        bool found;
        int32_t type, x, y;
    };
    const Query queries[] = {
        {"a founded centre keeps its first plot", {0, GameCore::kComponentDistrict, 3}, true, 0, 40, 26},
        {"the centre of a city not founded", {0, GameCore::kComponentDistrict, 2}, false, 0, 0, 0},
        {"a fixed district", {0, GameCore::kComponentDistrict, 1}, true, 31, 11, 20},
        {"past the centres", {0, GameCore::kComponentDistrict, 4}, false, 0, 0, 0},
    };
    for (const Query& q : queries)
    {
        GameCore::IObject* object = GameCore::GetPlayerComponentB(q.district);
        EXPECT_EQ(object != nullptr, q.found) << q.name;
        if (!object)
            continue;
        auto* district = static_cast<GameCore::IDistrict*>(object);
        int32_t xy[2] = {-1, -1};
        const int32_t* at = district->GetPlotXY(xy);
        ASSERT_NE(at, nullptr) << q.name;
        EXPECT_EQ(district->GetDistrictType(), q.type) << q.name;
        EXPECT_EQ(at[0], q.x) << q.name;
        EXPECT_EQ(at[1], q.y) << q.name;
        object->Release();
    }
    const std::vector<std::string> trace = Trace();
    for (const char* line : {"city 0 1 centre 3", "city 0 1 no centre", "city 1 0 centre 2", "city 0 7 no centre"})
        EXPECT_EQ(std::count(trace.begin(), trace.end(), line), 1) << line;
}

TEST_F(MessagePlayerTest, MissingFixtureAndBadLinesPlayNothing)
{
    PlayMessageText("bad.txt", "msg\nmsg TURN_BEGIN 0xD6FCF3E4=i:99999999999\nfrobnicate\n"
                               "dirty UNIT_MOVED 0xF0548BB7\nmsg UNIT_MOVED 0x8C468E3C=pair:1\n"
                               "msg UNIT_MOVED 0xF0548BB7=ref:1,70000,2\nframe extra\n");
    PlayedEventRecorder recorder;
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->Initialize();
    PlayFrame();
    EXPECT_EQ(recorder.m_uCount, 0u);
    std::vector<std::string> trace = Trace();
    for (int line = 1; line <= 7; ++line)
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "player skip " + std::to_string(line)), 1) << line;

    PlayMessages(m_Home + "/absent.txt");
    ClearTrace();
    ASSERT_NE(LoadSample(), nullptr);
    trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "player no file"), 1);
}
} // namespace
