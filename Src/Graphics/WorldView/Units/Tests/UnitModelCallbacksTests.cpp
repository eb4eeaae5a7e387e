/*
 * Checks what a unit model's callbacks do with the triggers and root motion handed to them. A
 * fixture publishes a context with two units, 41 raising the callbacks and 42 as its target, and
 * each test calls the callbacks directly. Sound, animation and linked events become records in the
 * calling worker's instruction cache and reach the fixture's handlers only when the caches are
 * replayed. Effects and impacts go to the effect system as requests, member set-up goes to a
 * recording sink, and root motion writes straight into the instance arrays. The context must be
 * published before a callback runs and withdrawn before the fixture's members die.
 */
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/WorldView/Units/UnitArtRecords.h"
#include "Graphics/WorldView/Units/UnitModelCallbacks.h"

#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace UnitModelCallbacksTests
{
// Turns each post into a line of text, so a test can compare calls, arguments and order in one
// step. The line argument is part of the text, so the expected strings also pin which posting site
// made the call.
class RecordingPosts final : public UnitMemberModelPosts
{
public:
    void SetInstanceModel(uint32_t, const void*, const void* model, uint32_t member, int32_t parent, const char*,
                          int line) override
    {
        calls.push_back("model " + std::to_string(member) + " " + std::to_string(parent) + " " + std::to_string(line));
        lastModel = model;
    }
    Attachment* AddAttachments(uint32_t, const void*, uint32_t count, const char*, int line) override
    {
        calls.push_back("attachments " + std::to_string(count) + " " + std::to_string(line));
        // The caller fills these entries through the returned pointer after this call has
        // returned, so tests read attachments only once the callback is done. A further call
        // reassigns the vector and may leave an earlier pointer dangling.
        attachments.assign(count, Attachment{});
        return attachments.data();
    }
    void ForwardAnimationEvent(uint32_t worker, const void*, const UnitTriggerData& trigger) override
    {
        calls.push_back("forward " + std::to_string(worker) + " " + std::to_string(trigger.triggerIndex));
    }
    std::vector<std::string> calls;
    std::vector<Attachment> attachments;
    const void* lastModel = nullptr;
};

// Sound and animation records share one vector, so their order relative to each other can be
// checked; linked events have a larger record and get their own.
struct Replayed
{
    std::vector<UnitTriggerRecord> records;
    std::vector<UnitLinkedEventRecord> linked;
};
// The handlers are plain functions and ignore their user pointer, so they find the running test's
// storage here. It is valid only between SetUp and TearDown.
Replayed* g_pReplayed = nullptr;

// The header is the front of a whole record lying in a cache, so the handler copies the full
// record size from its address. This holds only while it is registered for events queued as
// UnitTriggerRecord; linked events need ReplayLinked. The copy is needed because the cache is
// empty again after the replay.
void ReplayTrigger(void*, const UnitInstructionHeader& header)
{
    UnitTriggerRecord record;
    std::memcpy(static_cast<void*>(&record), &header, sizeof record);
    g_pReplayed->records.push_back(record);
}
void ReplayLinked(void*, const UnitInstructionHeader& header)
{
    UnitLinkedEventRecord record;
    std::memcpy(static_cast<void*>(&record), &header, sizeof record);
    g_pReplayed->linked.push_back(record);
}

class UnitModelCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pReplayed = &replayed;
        vis.instanceCount = 2;
        // Both instances are active with scale 2, so a root motion step of 1 shows up as a move of
        // 2.
        for (uint32_t i = 0; i < 2; ++i)
        {
            vis.active[i] = true;
            vis.scales[i] = 2.0f;
        }
        visual.id = 41;
        visual.modelVis = &vis;
        visual.members.resize(2);
        target.id = 42;
        target.modelVis = &targetVis;
        target.members.resize(1);
        target.members[0].position = {10.0f, 20.0f, 0.0f};
        member.weaponImpact = 0x11;
        member.materialType = 0x22;
        // The farther point comes first on purpose. For an impact at height 4.5 the distances are
        // 0.5 to the point at 5 and 3.5 to the point at 1.
        member.hitLocations = {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}};
        targetType.memberEntryCount = 1;
        targetType.memberTypes[0] = &member;
        target.type = &targetType;
        // A callback receives only the model vis, so its unit has to be found among these visuals;
        // a vis belonging to none of them does nothing.
        context.visuals = {&visual, &target};
        registry.defaultEffect = &asset.record;
        consumer.SetRegistries(&registry, nullptr);
        consumer.Load(&effects);
        context.effects = &effects;
        context.models = &posts;
        // Both kinds go to the same handler, which is why tests tell a sound from an animation
        // event by the record's value, 0 against 9.
        context.soundHandler = &ReplayTrigger;
        context.animationEventHandler = &ReplayTrigger;
        context.linkedEventHandler = &ReplayLinked;
        trigger.id = 7;
        trigger.value = 9;
        trigger.effectHash = 0xABC;
        trigger.hasTransform = true;
        trigger.hasTarget = true;
        trigger.transform = ZhqMatrixRow::Identity();
        trigger.transform.mRow3 = {1.0f, 2.0f, 3.0f, 1.0f};
        // Instance 1 rather than 0, so code that ignored the index and used the first member would
        // give a different key or record.
        data.instanceIndex = 1;
        data.triggerCount = 1;
        data.triggerIndex = 0;
        data.triggers = &trigger;
        UnitModelCallbacks::Publish(&context);
        Platform::StandInTrace::Enable();
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        // Withdrawn first, because the published pointer refers to a member of this fixture and
        // would dangle once the test object is gone.
        UnitModelCallbacks::Publish(nullptr);
        // Members are destroyed in reverse order, so effects goes before consumer. The consumer
        // has to let go of it here, while both still exist.
        consumer.Teardown(&effects);
        Platform::StandInTrace::Take();
        Platform::StandInTrace::Disable();
        g_pReplayed = nullptr;
    }

    UnitMemberModelVis vis;
    UnitMemberModelVis targetVis;
    UnitVisualRecord visual;
    UnitVisualRecord target;
    UnitMemberType member;
    UnitArtType targetType;
    UnitCallbackContext context;
    VFXTesting::Registry registry;
    VFXTesting::Asset asset{{1}};
    Graphics::VFXArtDefConsumer consumer;
    Graphics::VisualEffectSystem effects;
    RecordingPosts posts;
    UnitTimelineTrigger trigger;
    UnitTriggerData data;
    Replayed replayed;
};

TEST_F(UnitModelCallbacksTest, TheCallbackSetFillsTheUnitEntries)
{
    UnitModelCallbacks::CallbackSet set;
    // All four defaults are null, so any entry that is set afterwards comes from Build itself.
    UnitModelCallbacks::Build(set, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(set.transform, &UnitModelCallbacks::Transform);
    EXPECT_EQ(set.triggers[1], &UnitModelCallbacks::OnPlayEffect);
    EXPECT_EQ(set.triggers[5], &UnitModelCallbacks::OnWeaponImpact);
    EXPECT_EQ(set.triggers[6], &UnitModelCallbacks::OnPlaySecondaryEffect);
    ASSERT_NE(set.triggers[0], nullptr) << "a missing default becomes a no-op";
    for (UnitModelCallbacks::ModelCallback callback : set.model)
        EXPECT_NE(callback, nullptr);
}

TEST_F(UnitModelCallbacksTest, TriggersDoNothingWithoutAContextOrAUnit)
{
    const UnitMemberModelVis foreign;
    const struct
    {
        const char* name;
        bool publish;
        const void* vis;
    } rows[] = {{"no unit context", false, nullptr}, {"a vis of no unit visual", true, &foreign}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        UnitModelCallbacks::Publish(row.publish ? &context : nullptr);
        // The row without a context still raises from a known unit, so the missing context is the
        // only thing that can stop it.
        const void* raising = row.vis != nullptr ? row.vis : &vis;
        UnitModelCallbacks::CallbackSet set;
        UnitModelCallbacks::Build(set, nullptr, nullptr, nullptr, nullptr);
        for (uint32_t entry = 1; entry < UnitModelCallbacks::CallbackSet::kTriggerCallbacks; ++entry)
            set.triggers[entry](0, raising, nullptr, data);
        EXPECT_EQ(effects.GetPendingRequests(), 0u);
        EXPECT_TRUE(effects.PeekStops().empty());
        EXPECT_EQ(context.caches[0].Used(), 0u);
        EXPECT_TRUE(posts.calls.empty());
    }
}

TEST_F(UnitModelCallbacksTest, QueueingCallbacksWriteRecordsTheUpdateReplays)
{
    UnitModelCallbacks::OnSound(3, &vis, nullptr, data);
    UnitModelCallbacks::OnAnimationEvent(3, &vis, nullptr, data);
    int extra = 0;
    UnitModelCallbacks::OnLinkedEvent(3, &vis, &extra, data);
    // Two trigger records of 128 bytes and one linked record of 160 make 416, all in the cache of
    // worker 3.
    EXPECT_EQ(context.caches[3].Used(), 128u + 128u + 160u);
    // Only the animation event is also forwarded, and at once: this is checked before the replay
    // has run.
    EXPECT_EQ(posts.calls, std::vector<std::string>{"forward 3 0"});
    // A trigger index past the count queues nothing.
    UnitTriggerData past = data;
    // With a count of 1 the only valid index is 0, so 1 is the first one out of range.
    past.triggerIndex = 1;
    UnitModelCallbacks::OnSound(3, &vis, nullptr, past);
    EXPECT_EQ(context.caches[3].Used(), 416u);

    // Runs the handlers in queued order, then leaves the cache empty for the next round.
    context.caches[3].Execute();
    EXPECT_EQ(context.caches[3].Used(), 0u);
    ASSERT_EQ(replayed.records.size(), 2u);
    EXPECT_EQ(replayed.records[0].unitId, 41u);
    EXPECT_EQ(replayed.records[0].instanceIndex, 1u);
    EXPECT_EQ(replayed.records[0].triggerId, 7u);
    EXPECT_EQ(replayed.records[0].header.worker, 3u);
    EXPECT_FLOAT_EQ(replayed.records[0].transform.mRow3.y, 2.0f);
    EXPECT_EQ(replayed.records[0].value, 0u) << "sound records carry no value";
    EXPECT_EQ(replayed.records[1].value, 9u);
    EXPECT_EQ(replayed.records[1].hasTarget, 1u);
    ASSERT_EQ(replayed.linked.size(), 1u);
    // The record holds the caller's pointer, not a copy of what it points to, so the object must
    // live until the replay.
    EXPECT_EQ(replayed.linked[0].extra, &extra);
    EXPECT_EQ(replayed.linked[0].modelInstance, &vis);
}

// Which worker ran a unit's callbacks follows the threads' timing: the replay orders by unit,
// each unit's records as they came, whichever caches they are in.
TEST_F(UnitModelCallbacksTest, TheReplayOrderIsTheSameWhicheverWorkersQueuedTheRecords)
{
    const uint32_t arrangements[2][2] = {{1, 2}, {2, 1}}; // the workers of unit 42 and unit 41
    for (const auto& workers : arrangements)
    {
        replayed.records.clear();
        // Unit 42 is queued first, and in the first arrangement it also sits in the lower cache,
        // so neither arrival order nor cache order alone would put unit 41 ahead.
        UnitModelCallbacks::OnSound(workers[0], &targetVis, nullptr, data);
        UnitModelCallbacks::OnSound(workers[1], &vis, nullptr, data);
        UnitModelCallbacks::OnAnimationEvent(workers[1], &vis, nullptr, data);
        context.ReplayCaches();
        std::vector<std::pair<uint64_t, uint32_t>> order;
        for (const UnitTriggerRecord& record : replayed.records)
            order.emplace_back(record.unitId, record.value);
        // Pairs of unit and value: within unit 41 the sound (0) stays ahead of the animation event
        // (9), as queued.
        const std::vector<std::pair<uint64_t, uint32_t>> expected = {{41, 0}, {41, 9}, {42, 0}};
        EXPECT_EQ(order, expected) << "unit 42 on worker " << workers[0];
        for (const UnitInstructionCache& cache : context.caches)
            EXPECT_EQ(cache.Used(), 0u);
    }
}

// The log callback is a plain function without a user pointer, so captured lines go here; each
// test clears them before it starts capturing.
std::vector<std::string> g_UnitLog;
void CaptureUnitLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string(name) == u"Units.log")
        g_UnitLog.emplace_back(static_cast<const char*>(text), length);
}

TEST_F(UnitModelCallbacksTest, AWorkerPastTheCachesIsDroppedNotWritten)
{
    g_UnitLog.clear();
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(&CaptureUnitLog);
    // The caches are indexed from 0, so their count is the first worker without one; 1000 is far
    // past it.
    UnitModelCallbacks::OnSound(kUnitInstructionCaches, &vis, nullptr, data);
    UnitModelCallbacks::OnLinkedEvent(1000, &vis, nullptr, data);
    EXP_SetLogEventCallback(previous);
    // A dropped record must not end up in another worker's cache either.
    for (const UnitInstructionCache& cache : context.caches)
        EXPECT_EQ(cache.Used(), 0u);
    ASSERT_EQ(g_UnitLog.size(), 2u) << "one line a dropped record";
    EXPECT_NE(g_UnitLog[1].find("worker 1000 dropped"), std::string::npos) << g_UnitLog[1];
}

// The caches follow the job manager's thread count, past the 16 a context starts with.
TEST_F(UnitModelCallbacksTest, CachesCoverEveryWorkerTheyAreSizedFor)
{
    // Sizes for workers 0 to 39, so 39 is the last that can queue and 40 is dropped with a line.
    context.ResizeCaches(40);
    ASSERT_EQ(context.caches.size(), 40u);
    UnitModelCallbacks::OnSound(39, &vis, nullptr, data);
    EXPECT_EQ(context.caches[39].Used(), 128u);
    g_UnitLog.clear();
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(&CaptureUnitLog);
    UnitModelCallbacks::OnSound(40, &vis, nullptr, data);
    EXP_SetLogEventCallback(previous);
    EXPECT_EQ(g_UnitLog.size(), 1u) << "worker 40 is past them";
    context.ResizeCaches(0);
    EXPECT_EQ(context.caches.size(), 1u) << "worker 0 always has one";
    EXPECT_EQ(context.caches[0].Used(), 0u);
}

// Append takes the record's length from its header, so each record here sets size first. The steps
// are 128, then 128 + 3,872 = 4,000, which still fits in 4,096, then 4,128, which needs a second
// block.
TEST(UnitInstructionCache, GrowsInBlocksOf4096Bytes)
{
    UnitInstructionCache cache;
    UnitTriggerRecord record;
    record.header.size = UnitTriggerRecord::kSize;
    ASSERT_TRUE(cache.Append(record.header));
    EXPECT_EQ(cache.Capacity(), 4096u) << "a first 128-byte record takes one block";
    // A record that fills the cache to 4,000 bytes still fits; one more 128 bytes does not.
    alignas(16) uint8_t filler[4000 - UnitTriggerRecord::kSize] = {};
    // A bare header at the front of the filler is enough to make it a record of 3,872 bytes; the
    // rest stays zero. The filler is aligned to 16 because it is read through a header pointer.
    UnitInstructionHeader header;
    header.size = sizeof filler;
    std::memcpy(filler, &header, sizeof header);
    ASSERT_TRUE(cache.Append(*reinterpret_cast<const UnitInstructionHeader*>(filler)));
    EXPECT_EQ(cache.Used(), 4000u);
    EXPECT_EQ(cache.Capacity(), 4096u);
    ASSERT_TRUE(cache.Append(record.header));
    EXPECT_EQ(cache.Capacity(), 8192u);
    EXPECT_EQ(cache.Used(), 4128u);
    // Checked after the growth, since the new storage must keep the alignment as well.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cache.Data()) % 16, 0u);
    record.header.size = 8;
    EXPECT_FALSE(cache.Append(record.header)) << "shorter than a header";
}

// A motion holds three rotation values, then three of translation. A refused motion must leave the
// instance and the member record exactly as they were, since one NaN written to a position would
// carry into every later step. The smallness test works on the squared length: 0.06324555 squared
// is about 0.004 and stays, 1 moves.
TEST_F(UnitModelCallbacksTest, RootMotionMovesTheMemberUnlessTooSmallOrNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float motion[6];
        bool moves;
        float angleY = 0.0f;
        float scale = 2.0f;
    } rows[] = {
        {"squared length 0.004 stays", {0.0f, 0.0f, 0.0f, 0.06324555f, 0.0f, 0.0f}, false},
        {"a NaN rotation stays", {nan, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}, false},
        {"an infinite step stays", {0.0f, 0.0f, 0.0f, inf, 0.0f, 0.0f}, false},
        {"a NaN instance angle stays", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}, false, nan},
        {"a NaN instance scale stays", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}, false, 0.0f, nan},
        {"a step forward moves", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Position, angles, scale and member record are set anew for each row, as a row that moves
        // changes them.
        vis.positions[1] = {5.0f, 6.0f, 0.0f};
        vis.angles[1] = {0.3f, row.angleY, 1.5707964f};
        vis.scales[1] = row.scale;
        visual.members[1] = UnitMemberVisual{};
        ZhqMatrixRow out;
        EXPECT_EQ(UnitModelCallbacks::Transform(0, vis, 1, row.motion, out), row.moves);
        if (!row.moves)
        {
            EXPECT_EQ(vis.positions[1].x, 5.0f);
            EXPECT_EQ(vis.angles[1].z, 1.5707964f);
            EXPECT_EQ(vis.angles[1].x, 0.3f);
            EXPECT_EQ(visual.members[1].position.x, 0.0f) << "the member record is left alone";
            // The matrix is still filled for a member that stays, at its old position. With a NaN
            // angle or scale nothing is expected of it.
            if (std::isfinite(row.angleY) && std::isfinite(row.scale))
            {
                EXPECT_FLOAT_EQ(out.mRow3.x, 5.0f);
            }
            continue;
        }
        // The step is turned by the heading (a quarter turn: +x becomes +y) and scaled by 2.
        EXPECT_NEAR(vis.positions[1].x, 5.0f, 1e-4f);
        // From y = 6, a step of 1 times scale 2 gives 8, and x keeps its 5.
        EXPECT_NEAR(vis.positions[1].y, 8.0f, 1e-4f);
        EXPECT_NEAR(vis.angles[1].z, 1.5707964f, 1e-4f);
        // A move also clears the tilt of 0.3 about x, which a refused motion keeps.
        EXPECT_EQ(vis.angles[1].x, 0.0f);
        EXPECT_NEAR(visual.members[1].position.y, 8.0f, 1e-4f);
        EXPECT_TRUE(std::isfinite(out.mRow3.x));
    }
    // An inactive instance is not touched.
    vis.active[0] = false;
    const float step[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    ZhqMatrixRow out;
    EXPECT_FALSE(UnitModelCallbacks::Transform(0, vis, 0, step, out));
}

TEST_F(UnitModelCallbacksTest, EffectsPlayAtTheTriggerAndImpactsByTheTargetsMaterial)
{
    // Impacts find their target through the raising member, here member 1, which aims at member 0
    // of unit 42.
    visual.members[1].targetUnitId = 42;
    visual.members[1].targetMemberIndex = 0;
    UnitModelCallbacks::OnPlayEffect(2, &vis, nullptr, data);
    UnitModelCallbacks::OnPlaySecondaryEffect(2, &vis, nullptr, data);
    trigger.transform.mRow3 = {10.0f, 20.0f, 4.5f, 1.0f};
    // Mode 2 comes last, so the requests below follow the order of these calls.
    for (uint32_t mode : {1u, 3u, 2u})
    {
        trigger.impactMode = mode;
        UnitModelCallbacks::OnWeaponImpact(2, &vis, nullptr, data);
    }
    // The effect at the trigger, keyed by the unit and its member; the impacts keyed by the
    // target: mode 1 at the trigger, mode 3 at the hit location nearest it (5 up), mode 2 on
    // the member.
    struct Expected
    {
        Graphics::VFXKey key;
        float x, y, z;
    };
    const Expected expected[] = {
        {Graphics::VFXKey(uint64_t(41), 1, 0, 0), 1.0f, 2.0f, 3.0f},
        {Graphics::VFXKey(uint64_t(42), 0, 0, 0), 10.0f, 20.0f, 4.5f},
        {Graphics::VFXKey(uint64_t(42), 0, 0, 0), 10.0f, 20.0f, 5.0f},
        {Graphics::VFXKey(uint64_t(42), 0, 0, 0), 10.0f, 20.0f, 0.0f},
    };
    // Five calls leave four requests: the secondary effect adds none of its own here.
    const std::vector<Graphics::VFXRequest> posted = effects.PeekRequests();
    ASSERT_EQ(posted.size(), std::size(expected));
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ(posted[i].key, expected[i].key) << i;
        EXPECT_FLOAT_EQ(posted[i].position[0], expected[i].x) << i;
        EXPECT_FLOAT_EQ(posted[i].position[1], expected[i].y) << i;
        EXPECT_FLOAT_EQ(posted[i].position[2], expected[i].z) << i;
        EXPECT_EQ(posted[i].flags, Graphics::VFXRequestFlags::kEffect) << i;
    }
}

TEST_F(UnitModelCallbacksTest, MemberSetUpPostsTheBodyAndItsAttachments)
{
    int body = 0, helm = 0, cape = 0, data0 = 0;
    constexpr uint32_t kRoot = Platform::HashStringConstexpr("Root");
    // Static so that the lambda can reach it without a capture; it outlives the test, hence the
    // clear.
    static std::vector<std::string> hitPoints;
    hitPoints.clear();
    context.buildHitPoints = [](UnitVisualRecord& unit, uint32_t member, const void*) {
        hitPoints.push_back(std::to_string(unit.id) + " " + std::to_string(member));
    };
    // An empty list has no body to post, so nothing at all is sent.
    UnitModelCallbacks::SetupMemberModel(0, &vis, &visual, {}, 3, posts);
    EXPECT_TRUE(posts.calls.empty());
    UnitModelCallbacks::SetupMemberModel(0, &vis, &visual, {{&body, nullptr, false, 0, 0}}, 3, posts);
    EXPECT_EQ(posts.calls, std::vector<std::string>{"model 3 -1 2973"}) << "a body-only list posts one message";
    EXPECT_TRUE(hitPoints.empty()) << "a body without model data builds no hit locations";
    posts.calls.clear();
    // The first entry is the body and the rest are attachments. The third, whose second field is
    // null, gets no attachment, while the false flag on the fourth does not drop it, so two are
    // posted.
    const std::vector<UnitAttachmentInstance> list = {{&body, &data0, true, 0, 0},
                                                      {&helm, &data0, true, 0x55, 1},
                                                      {&cape, nullptr, false, 0x66, 0},
                                                      {&cape, &data0, false, kRoot, 2}};
    UnitModelCallbacks::SetupMemberModel(0, &vis, &visual, list, 3, posts);
    EXPECT_EQ(posts.calls, (std::vector<std::string>{"model 3 -1 2973", "attachments 2 3003"}));
    EXPECT_EQ(hitPoints, std::vector<std::string>{"41 3"});
    ASSERT_EQ(posts.attachments.size(), 2u);
    // The low 16 bits hold the member and the bits above them the attachment's number: 3 + 65,536
    // = 65,539 here, and 3 + 131,072 = 131,075 for the next. The entry left out makes no gap.
    EXPECT_EQ(posts.attachments[0].id, 3u | 1u << 16);
    EXPECT_EQ(posts.attachments[0].parentGroup, 3u | 1u << 16);
    EXPECT_EQ(posts.attachments[0].pointHash, 0x55u);
    EXPECT_EQ(posts.attachments[0].flags, 1u);
    EXPECT_EQ(posts.attachments[1].id, 3u | 2u << 16);
    // The hash of "Root" is not passed on; that point is posted as 0.
    EXPECT_EQ(posts.attachments[1].pointHash, 0u) << "the Root point";
    EXPECT_EQ(posts.attachments[1].flags, 5u + 12u);
}

// Members come into being through a resize or a plain UnitMemberVisual{}, with no set-up step
// after it, so the initialisers alone must give these values.
TEST(UnitMemberVisual, ANewMemberStartsFromTheDefaults)
{
    const UnitMemberVisual member;
    EXPECT_EQ(member.seed, 0x12345678u);
    EXPECT_EQ(member.fadePending, 1u);
    EXPECT_EQ(member.state, 0);
    EXPECT_EQ(member.targetUnitId, 0u);
    EXPECT_TRUE(member.animation.empty());
    EXPECT_EQ(member.variation, nullptr);
    const UnitMemberModelVis vis;
    EXPECT_EQ(vis.state, 1u);
}
} // namespace UnitModelCallbacksTests
