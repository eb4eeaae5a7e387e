/*
 * Checks how combats turn into scenes, how those scenes are clocked, limited and ended, and the
 * angle and vector helpers they rest on. The system tests feed combat records in directly or
 * through the event system, then look at the scene list, at the call log written by ProbeScene, or
 * at the announcements heard. Announcements are heard only after Publish, so each check of
 * HeardEvents follows one. The host fields choose the path: with the 3D world view off, a shown
 * combat becomes an immediate begin and end pair and leaves no scene.
 */
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Tests/CombatTestSupport.h"
#include "Platform/Time.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using namespace CombatTest;
using Simulation::CombatFrameClock;
using Simulation::CombatScene;

// A scene that accepts every combat and finishes after a set number of real ticks.
struct ProbeLog
{
    std::vector<std::string> calls;
};
// Global so that it outlives the scenes: the system owns and destroys them, and their end calls
// are read after they are gone.
ProbeLog g_Probe;

// Begin and End only log and do not call the base versions, so a probe announces nothing by
// itself. Tick does run the base clock, which keeps delay, start time and step under test.
class ProbeScene final : public CombatScene
{
public:
    explicit ProbeScene(int32_t finishAfter = 1000, bool fast = false) : m_nFinishAfter(finishAfter), m_bFast(fast) {}
    bool Accept(const GameCoreEvent::CombatPayload&) override { return true; }
    void Begin() override { g_Probe.calls.push_back("begin " + std::to_string(m_nId)); }
    bool Tick(const CombatFrameClock& clock) override
    {
        // Counts every step the system gives, including those spent waiting. m_nRealTicks below
        // rises only once the base tick lets the scene run, so a delay does not use up the finish
        // count.
        ++m_nTicks;
        if (!CombatScene::Tick(clock))
            return false;
        ++m_nRealTicks;
        return m_nRealTicks >= m_nFinishAfter;
    }
    void End() override { g_Probe.calls.push_back("end " + std::to_string(m_nId)); }
    void OnActionTrigger(const void*) override { g_Probe.calls.push_back("action " + std::to_string(m_nId)); }
    void OnTransferTrigger(const void*) override { g_Probe.calls.push_back("transfer " + std::to_string(m_nId)); }
    bool IsFast() const override { return m_bFast; }

    int32_t m_nTicks = 0;
    int32_t m_nRealTicks = 0;
    int32_t m_nFinishAfter;
    bool m_bFast;
};

// The cast is unchecked, so position i must exist and hold a probe. Positions shift when a scene
// is removed; look the scene up again after an Update instead of keeping the pointer.
ProbeScene* Probe(size_t i)
{
    return static_cast<ProbeScene*>(CombatVis::Scenes()[i].get());
}

class CombatSystemTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The log is shared by all tests in the process and would otherwise carry over calls from
        // the one before.
        g_Probe = {};
        // Result 1 is the one that shows its combat. The last argument of Record picks the result,
        // so records made with 1 pass the show check.
        host.results[1] = Result().Bool(CombatVis::kShowCombatKey, true).Take();
    }
};

TEST_F(CombatSystemTest, CombatsBecomeScenesOrAnImmediatePair)
{
    CombatVis::SetSceneFactoryForTests([]() -> std::unique_ptr<CombatScene> { return std::make_unique<ProbeScene>(); });
    const auto record = Record({0, 1, 5}, {1, 1, 6}, 1);
    // Two combats in one frame: consecutive ids, and only the first hears the unit triggers.
    CombatVis::OnCombat(&record);
    CombatVis::OnCombat(&record);
    ASSERT_EQ(CombatVis::Scenes().size(), 2u);
    // Compares ids relative to each other, and the expected log below is built from the real id,
    // so the test does not depend on where numbering starts.
    EXPECT_EQ(CombatVis::Scenes()[0]->m_nId + 1, CombatVis::Scenes()[1]->m_nId);
    CombatVis::OnUnitSimActionTrigger(&record);
    CombatVis::OnUnitSimTransferTrigger(&record);
    const std::string first = std::to_string(CombatVis::Scenes()[0]->m_nId);
    EXPECT_EQ(g_Probe.calls, (std::vector<std::string>{"action " + first, "transfer " + first}));
    Publish();
    EXPECT_TRUE(HeardEvents().empty()) << "a scene announces itself";

    // The strategic view: begin and end at once with unset ids and plot, every other byte 0.
    host.worldView3D = false;
    CombatVis::OnCombat(&record);
    EXPECT_EQ(CombatVis::Scenes().size(), 2u);
    Publish();
    ASSERT_EQ(HeardEvents().size(), 2u);
    EXPECT_EQ(HeardEvents()[0].type, 45u);
    EXPECT_EQ(HeardEvents()[1].type, 46u);
    for (const Heard& heard : HeardEvents())
    {
        // The whole payload is compared, so a stray byte anywhere fails the test. Four unset refs
        // fill offsets 0, 8, 16 and 24, and -9999 stands at 44 and 48; bytes 32 to 43 and those
        // after 51 must be 0.
        std::array<uint8_t, CombatVis::kPayloadBytes> expected{};
        for (int i = 0; i < 4; ++i)
        {
            const GameCoreObjectRef unset = GameCoreObjectRef::Unset();
            std::memcpy(expected.data() + i * 8, &unset, sizeof unset);
        }
        const int32_t none = -9999;
        std::memcpy(expected.data() + 44, &none, 4);
        std::memcpy(expected.data() + 48, &none, 4);
        EXPECT_EQ(heard.bytes, expected);
    }
}

// A scene that cannot be made, or that declines, still has its combat announced.
TEST_F(CombatSystemTest, NoSceneMeansTheImmediatePair)
{
    const auto record = Record({0, 1, 5}, {1, 1, 6}, 1);
    // The first factory makes nothing; the second makes a plain CombatScene, which declines the
    // combat. The 3D view is on here, so the pair comes from the missing scene and not from the
    // strategic view. Two combats give four events, begin and end alternating.
    CombatVis::SetSceneFactoryForTests([]() -> std::unique_ptr<CombatScene> { return nullptr; });
    CombatVis::OnCombat(&record);
    CombatVis::SetSceneFactoryForTests(
        []() -> std::unique_ptr<CombatScene> { return std::make_unique<CombatScene>(); });
    CombatVis::OnCombat(&record);
    EXPECT_TRUE(CombatVis::Scenes().empty());
    Publish();
    ASSERT_EQ(HeardEvents().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(HeardEvents()[i].type, i % 2 == 0 ? 45u : 46u) << i;
}

// What the show flag reads as: the kinds that say yes, no or nothing.
TEST_F(CombatSystemTest, TheShowFlagDecidesWhetherAnythingHappens)
{
    // The strategic view turns the flag into something countable: a shown combat gives exactly two
    // events, any other none.
    host.worldView3D = false;
    const struct
    {
        // The int64 case sets only bit 40, so its low 32 bits are 0 and a read cut to 32 bits
        // would wrongly say no. A float of 1 and a text are present but do not count as a flag.
        const char* name;
        void (*set)(Data::TypedVariantMap&);
        bool shown;
    } cases[] = {
        {"bool true", [](Data::TypedVariantMap& m) { m.SetBool(CombatVis::kShowCombatKey, true); }, true},
        {"bool false", [](Data::TypedVariantMap& m) { m.SetBool(CombatVis::kShowCombatKey, false); }, false},
        {"int 2", [](Data::TypedVariantMap& m) { m.SetInt(CombatVis::kShowCombatKey, 2); }, true},
        {"uint 0", [](Data::TypedVariantMap& m) { m.SetUInt(CombatVis::kShowCombatKey, 0); }, false},
        {"int64 high word", [](Data::TypedVariantMap& m) { m.SetInt64(CombatVis::kShowCombatKey, int64_t{1} << 40); },
         true},
        {"float is no flag", [](Data::TypedVariantMap& m) { m.SetFloat(CombatVis::kShowCombatKey, 1.0f); }, false},
        {"text is no flag", [](Data::TypedVariantMap& m) { m.SetString(CombatVis::kShowCombatKey, "yes"); }, false},
        {"missing", [](Data::TypedVariantMap&) {}, false},
    };
    for (const auto& c : cases)
    {
        auto map = std::make_unique<Data::TypedVariantMap>();
        c.set(*map);
        // Each case replaces the map under id 2, which frees the one before. The heard events are
        // cleared as well, because they pile up across rounds.
        host.results[2] = std::move(map);
        HeardEvents().clear();
        const auto record = Record({0, 1, 5}, {1, 1, 6}, 2);
        CombatVis::OnCombat(&record);
        Publish();
        EXPECT_EQ(HeardEvents().size(), c.shown ? 2u : 0u) << c.name;
    }
    // No result under the id, and no game view: nothing.
    HeardEvents().clear();
    const auto unknown = Record({0, 1, 5}, {1, 1, 6}, 99);
    CombatVis::OnCombat(&unknown);
    host.gameView = false;
    // This record names result 1, which would be shown, so the silence can only come from the
    // missing game view.
    const auto shown = Record({0, 1, 5}, {1, 1, 6}, 1);
    CombatVis::OnCombat(&shown);
    Publish();
    EXPECT_TRUE(HeardEvents().empty());
}

TEST_F(CombatSystemTest, TheSceneClockWaitsAdvancesAndSeedsFromItsStart)
{
    // Delay 3: ticks 1 to 3 wait, the fourth starts the scene with that tick's time.
    auto delayed = std::make_unique<ProbeScene>();
    delayed->m_nDelayFrames = 3;
    CombatVis::AddScene(std::move(delayed));
    for (int i = 0; i < 4; ++i)
    {
        // Checked before each update, so the last pass proves that three updates have gone by
        // without a begin.
        EXPECT_TRUE(g_Probe.calls.empty()) << i;
        CombatVis::Update({10.0 + i, 0.1f});
    }
    EXPECT_EQ(g_Probe.calls, std::vector<std::string>{"begin 1"});
    // The updates carry the times 10, 11, 12 and 13, and the fourth is the one that starts the
    // scene. 13.0 s times 1000 gives the seed 13000.
    EXPECT_DOUBLE_EQ(Probe(0)->m_dStartTime, 13.0);
    Math::TinyMT expected(13000);
    // Drawing a number advances the generator, so the draw is made on a copy and the scene's own
    // sequence stays as it was.
    Math::TinyMT copy = Probe(0)->m_Random;
    EXPECT_EQ(copy.NextUInt(), expected.NextUInt()) << "seeded with the start in milliseconds";

    // One second frames: 0.2 s normal, 3 s fast; a negative frame advances nothing.
    const struct
    {
        bool fast;
        bool world3D;
        float frame;
        float advance;
    } cases[] = {{false, true, 1.0f, 0.2f},
                 {true, true, 1.0f, 3.0f},
                 {false, false, 1.0f, 3.0f},
                 {false, true, -1.0f, 0.0f},
                 {false, true, 0.05f, 0.05f}};
    for (const auto& c : cases)
    {
        host.worldView3D = c.world3D;
        ProbeScene scene(1000, c.fast);
        // The first tick starts the scene, so only the second is measured, as a difference of the
        // elapsed time.
        scene.Tick({1.0, 0.1f});
        const float before = scene.m_fElapsed;
        scene.Tick({2.0, c.frame});
        EXPECT_FLOAT_EQ(scene.m_fElapsed - before, c.advance) << c.fast << c.world3D << c.frame;
        EXPECT_FLOAT_EQ(scene.m_fStep, c.advance);
    }
}

// On a fixed tick length a combat's start and seed come from the ticks' sum, however long the
// frames took on the wall clock; otherwise from the wall clock.
TEST_F(CombatSystemTest, OnAFixedTickTheSceneSeedsFromTheTicksNotTheWallClock)
{
    std::vector<double> starts;
    std::vector<uint32_t> draws;
    for (int run = 0; run < 2; ++run)
    {
        auto delayed = std::make_unique<ProbeScene>();
        delayed->m_nDelayFrames = 2;
        CombatVis::AddScene(std::move(delayed));
        double ticks = 0.0;
        for (int frame = 0; frame < 3; ++frame)
        {
            // The two runs sleep for different times, so a seed taken from the wall clock would
            // most likely differ between them. Three ticks of 0.5 s sum to 1.5, and with a delay
            // of 2 the third one starts the scene.
            std::this_thread::sleep_for(std::chrono::milliseconds(run == 0 ? 2 : 7));
            CombatVis::Update(CombatVis::MakeFrameClock(ticks, 0.5f, true));
        }
        starts.push_back(Probe(0)->m_dStartTime);
        Math::TinyMT random = Probe(0)->m_Random;
        draws.push_back(random.NextUInt());
        // Empties the scene list so that Probe(0) is the new scene in the next run. The start and
        // the draw are read first, because the scene does not survive this.
        CombatVis::Shutdown();
    }
    EXPECT_EQ(starts, (std::vector<double>{1.5, 1.5}));
    EXPECT_EQ(draws[0], draws[1]);

    // MakeFrameClock takes the sum by reference and advances it even when it reports the wall
    // clock: 2.0 becomes 2.25 in the first call. The negative and NaN frames then leave it at
    // 2.25.
    double ticks = 2.0;
    const double wall = static_cast<double>(Platform::GetSystemTimeMs(true, true)) * 0.001;
    const CombatFrameClock clock = CombatVis::MakeFrameClock(ticks, 0.25f, false);
    EXPECT_NEAR(clock.now, wall, 5.0) << "the wall clock without a fixed tick";
    EXPECT_FLOAT_EQ(clock.frameTime, 0.25f);
    for (const float odd : {-1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_DOUBLE_EQ(CombatVis::MakeFrameClock(ticks, odd, true).now, 2.25) << "adds nothing";
}

TEST_F(CombatSystemTest, AnUpdateStepsAtMost32ScenesAndRefillsFinishedPositions)
{
    for (int i = 0; i < 40; ++i)
        CombatVis::AddScene(std::make_unique<ProbeScene>());
    CombatVis::Update({1.0, 0.1f});
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(Probe(i)->m_nTicks, i < 32 ? 1 : 0) << i;

    // The scene at position 1 finishes: the one behind moves up and is stepped in the same
    // tick; a null entry costs a step too.
    CombatVis::Update({2.0, 0.1f});
    // The probe has already run two real ticks, so a finish count of 0 makes its next tick report
    // the end.
    Probe(1)->m_nFinishAfter = 0;
    const uint32_t behind = CombatVis::Scenes()[2]->m_nId;
    CombatVis::AddScene(nullptr);
    const int32_t ticksBehind = Probe(2)->m_nTicks;
    CombatVis::Update({3.0, 0.1f});
    EXPECT_EQ(CombatVis::Scenes().size(), 40u);
    EXPECT_EQ(CombatVis::Scenes()[1]->m_nId, behind);
    // Of the 32 steps, one goes to the first scene, one to the scene that finishes and 30 to those
    // behind it. These now stand at positions 1 to 30, so position 31 holds a scene that has never
    // been stepped. The list had 41 entries with the null one and is back to 40.
    EXPECT_EQ(Probe(1)->m_nTicks, ticksBehind + 1);
    EXPECT_EQ(Probe(30)->m_nTicks, 3);
    EXPECT_EQ(Probe(31)->m_nTicks, 0) << "the removal took a step of its own";
    EXPECT_EQ(std::count(g_Probe.calls.begin(), g_Probe.calls.end(), "end 2"), 1);

    CombatTuning::g_MaxSceneStepsPerTick = 2;
    CombatVis::Update({4.0, 0.1f});
    // With a limit of 2 only positions 0 and 1 are stepped, so this scene keeps the three ticks
    // from the earlier updates.
    EXPECT_EQ(Probe(2)->m_nTicks, 3) << "a smaller limit stops earlier";
}

TEST_F(CombatSystemTest, ShutdownEndsEveryRunningSceneOnce)
{
    for (int i = 0; i < 3; ++i)
        CombatVis::AddScene(std::make_unique<ProbeScene>());
    CombatVis::AddScene(nullptr);
    CombatVis::Shutdown();
    // No update ran, so these scenes never began and are still ended, in the order they were
    // added. The null entry is skipped, and a second Shutdown finds nothing left to end.
    EXPECT_EQ(g_Probe.calls, (std::vector<std::string>{"end 1", "end 2", "end 3"}));
    EXPECT_TRUE(CombatVis::Scenes().empty());
    CombatVis::Shutdown();
    EXPECT_EQ(g_Probe.calls.size(), 3u);
}

// The listeners arrive through the event system after Startup and are gone after Shutdown.
TEST_F(CombatSystemTest, StartupSubscribesAndShutdownRemovesTheListeners)
{
    host.worldView3D = false;
    CombatVis::Startup();
    GameCoreEvent::CombatPayload record = Record({0, 1, 5}, {1, 1, 6}, 1);
    // Raised through the event system and not by calling OnCombat, so the pair is heard only if
    // Startup has subscribed. The same event after Shutdown must produce nothing.
    Events::Raise<GameCoreEvent::Combat>(record);
    Publish();
    EXPECT_EQ(HeardEvents().size(), 2u);
    CombatVis::Shutdown();
    HeardEvents().clear();
    Events::Raise<GameCoreEvent::Combat>(record);
    Publish();
    EXPECT_TRUE(HeardEvents().empty());
}

TEST_F(CombatSystemTest, AFullQueueDropsTheAnnouncementQuietly)
{
    host.worldView3D = false;
    const auto record = Record({0, 1, 5}, {1, 1, 6}, 1);
    // Fill the write half: 2 MB of 128-byte records.
    int32_t posted = 0;
    // Posts until the queue refuses, which must happen after 2097152 / 128 = 16384 records.
    // Nothing is published in between, since that could make room again.
    while (CombatVis::PostCombatVisBegin())
        ++posted;
    EXPECT_EQ(posted, 2097152 / 128);
    // The combat now meets a full queue and must simply return. The end post after it still fails,
    // which shows that the queue stayed full.
    CombatVis::OnCombat(&record);
    EXPECT_FALSE(CombatVis::PostCombatVisEnd());
}

TEST(CombatMath, TheAngleAndVectorHelpersMatchTheirClosedForms)
{
    constexpr float pi = Math::kPi;
    // Argument order differs between the helpers: the step functions take the current value first,
    // TurnLimited the target first. Turning from pi - 0.1 to -pi + 0.1 takes the short way of 0.2
    // and gives pi + 0.1, not wrapped, whereas StepAngleToward returns a wrapped angle. StepToward
    // ignores the sign of its rate, so -2 over 0.5 s moves 1. With 10 degrees left StepAngleToward
    // covers only 0.75 * 0.5 + 0.5 = 0.875 of the gap, even when the rate would allow all of it.
    const struct
    {
        const char* name;
        float got;
        float want;
    } cases[] = {
        {"wrap 3 pi", Math::WrapAngle(3.0f * pi), pi},
        {"wrap -3 pi / 2", Math::WrapAngle(-1.5f * pi), 0.5f * pi},
        {"wrap 7", Math::WrapAngle(7.0f), 7.0f - 2.0f * pi},
        {"wrap small", Math::WrapAngle(0.25f), 0.25f},
        {"difference across pi", Math::AngleDifference(pi - 0.1f, -pi + 0.1f), -0.2f},
        {"difference of wrapped", Math::AngleDifference(5.0f * pi / 2.0f, 0.0f), pi / 2.0f},
        {"direction x", Math::DirectionFromAngle(pi / 3.0f).x, 0.5f},
        {"direction y", Math::DirectionFromAngle(pi / 2.0f).y, 1.0f},
        {"heading up", Math::HeadingOf({0.0f, 2.0f, 5.0f}), pi / 2.0f},
        {"heading down left", Math::HeadingOf({-1.0f, -1.0f, 0.0f}), -0.75f * pi},
        {"heading too short", Math::HeadingOf({0.003f, 0.0f, 9.0f}), 0.0f},
        {"ramp middle", Math::Ramp01(2.0f, 4.0f, 3.0f), 0.5f},
        {"ramp clamped", Math::Ramp01(2.0f, 4.0f, 9.0f), 1.0f},
        {"ramp empty span", Math::Ramp01(2.0f, 2.004f, 3.0f), 0.0f},
        {"step toward limited", Math::StepToward(0.0f, 10.0f, -2.0f, 0.5f), 1.0f},
        {"step toward reached", Math::StepToward(0.0f, 0.5f, 2.0f, 0.5f), 0.5f},
        {"turn limited", Math::TurnLimited(pi, 0.0f, 1.0f, 0.5f), 0.5f},
        {"turn short way, unwrapped", Math::TurnLimited(-pi + 0.1f, pi - 0.1f, 1.0f, 1.0f), pi + 0.1f},
        {"step angle slow near", Math::StepAngleToward(0.0f, 0.0f + 10.0f * pi / 180.0f, 100.0f, 1.0f),
         10.0f * pi / 180.0f * (0.75f * 0.5f + 0.5f)},
        {"step angle full far", Math::StepAngleToward(0.0f, 1.0f, 100.0f, 1.0f), 1.0f},
        {"step angle limited", Math::StepAngleToward(0.0f, 1.0f, 0.5f, 1.0f), 0.5f},
        {"step angle wraps", Math::StepAngleToward(pi - 0.2f, -pi + 0.2f, 100.0f, 1.0f), -pi + 0.2f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.got, c.want, 1e-5f) << c.name;

    ZhqVector3 v{3.0f, 4.0f, 0.0f};
    // Returns the old length and scales the vector in place: 3 / 5 gives 0.6. Below a small length
    // it still returns the length but leaves the vector alone, so the caller cannot rely on a unit
    // vector.
    EXPECT_FLOAT_EQ(Math::NormalizeLength(v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    ZhqVector3 tiny{0.003f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(Math::NormalizeLength(tiny), 0.003f);
    EXPECT_FLOAT_EQ(tiny.x, 0.003f) << "too short to divide";
    // The first argument is the origin, followed by the heading and a local offset. The offset (2,
    // 1) turned by 90 degrees becomes (-1, 2); added to (1, 2) it gives (0, 4). Height is not
    // turned, so 3 + 0.5 = 3.5.
    const ZhqVector3 placed = Math::LocalToWorld({1.0f, 2.0f, 3.0f}, pi / 2.0f, 2.0f, 1.0f, 0.5f);
    EXPECT_NEAR(placed.x, 0.0f, 1e-5f);
    EXPECT_NEAR(placed.y, 4.0f, 1e-5f);
    EXPECT_NEAR(placed.z, 3.5f, 1e-5f);
}
} // namespace
