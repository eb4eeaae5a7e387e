// The member-model posts over a model vis system, and the converted models of the "Unit"
// library's entries.
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Units/UnitModelPosts.h"
#include "Graphics/WorldView/Units/UnitModelTimelines.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/ModelDrawData.h"
#include "ZhqModelFramework/ModelLibraryModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Draw data of one draw in one batch; released by the destructor.
struct OneDraw
{
    ZhqModel::ModelDrawData data;
    OneDraw()
    {
        ZhqModel::ModelDrawItem item;
        item.hStateBlock = 10;
        item.hHandleSet = 1;
        item.nPassBit = 3;
        data.m_Draws.PushBack(item);
        ZhqModel::ModelDrawBatch batch;
        batch.nEndDraw = 1;
        data.m_Batches.PushBack(batch);
    }
    ~OneDraw()
    {
        data.m_Draws.Release();
        data.m_Batches.Release();
    }
};

// A library entry's draw data is converted once; a reload retires the set, which lives until
// the next reload, so vises still naming its models stay sound.
TEST(UnitModelCache, LibraryEntriesConvertOnceAndRetiredSetsOutliveOneReload)
{
    OneDraw draws;
    ModelEntry entry, empty;
    entry.m_pDrawData = &draws.data;
    UnitModelCache cache;
    const Graphics::ModelVisDrawDataModel* first = cache.Find(&entry.m_Header);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->binding.model, &first->model);
    EXPECT_EQ(first->model.submeshCount, 1u);
    EXPECT_EQ(cache.Find(&entry.m_Header), first) << "converted once";
    EXPECT_EQ(cache.Find(&empty.m_Header), nullptr) << "no draw data";
    EXPECT_EQ(cache.Find(nullptr), nullptr);
    cache.Retire();
    const Graphics::ModelVisDrawDataModel* second = cache.Find(&entry.m_Header);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "converted again from the reloaded library";
    EXPECT_EQ(first->model.submeshCount, 1u) << "the retired set is still there";
    cache.Retire();
    EXPECT_EQ(second->model.submeshCount, 1u);
}

// A behaviour's timelines, built in memory (the description frees them).
struct Timelines
{
    ZhqModelFramework::BehaviorDesc behaviour;
    TimelineSet& set = behaviour.m_Timelines;
    void Add(int32_t kind, float at, uint32_t word0, uint32_t word1 = 0)
    {
        TimelineSet::Trigger& trigger = *set.Triggers.PushBack();
        trigger.Type = kind;
        trigger.StartTime = at;
        trigger.Data[0] = word0;
        trigger.Data[1] = word1;
    }
    void Timeline(const char* id, uint32_t start, uint32_t count)
    {
        TimelineSet::Timeline& timeline = *set.Timelines.PushBack();
        timeline.TimelineID.Assign(id);
        timeline.TriggerStart = start;
        timeline.TriggerCount = count;
        timeline.Duration = 1.0f;
    }
};

// "kind name@time" per placed trigger (transfers also "->ref"), in order.
std::vector<std::string> Placed(const TimelineSet& set)
{
    std::vector<Graphics::ModelTimedTrigger> out;
    std::vector<Graphics::ModelAnimationState> states;
    UnitModelTimelines::CollectTimedTriggers(set, out, states);
    std::vector<std::string> text;
    for (const Graphics::ModelTimedTrigger& t : out)
    {
        std::string line = std::to_string(t.record.kind) + " " + std::to_string(t.record.nameHash) + "@" +
                           std::to_string(int(std::lround(t.time * 100.0f)));
        if (t.record.kind == TimelineSet::Transfer)
            line += "->" + std::to_string(t.record.slotValue);
        EXPECT_EQ(t.record.instanceKey, -1) << "a timeline names no target";
        text.push_back(line);
    }
    return text;
}

// The timelines go onto the instance's clock: a transfer takes the name of the trigger it
// refers to within its timeline; what cannot be placed from package data is left out.
TEST(UnitModelTimelines, PlacesEachTimelinesTriggersAndLeavesOutWhatCannotBePlaced)
{
    const uint32_t fire = Platform::HashString("FIRE");
    const std::string f = std::to_string(fire);
    struct Case
    {
        const char* name;
        void (*fill)(Timelines&, uint32_t fire);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"an attack: the action and the transfer from it, both named FIRE",
         [](Timelines& t, uint32_t h) {
             t.Add(TimelineSet::Action, 0.4f, h);
             t.Add(TimelineSet::Transfer, 0.4f, 0);
             t.Timeline("ATTACK", 0, 2);
         },
         {"4 " + f + "@40", "3 " + f + "@40->0"}},
        {"a transfer's reference counts within its own timeline",
         [](Timelines& t, uint32_t h) {
             t.Add(TimelineSet::Sound, 0.1f, 7);
             t.Add(TimelineSet::Action, 0.2f, h);
             t.Add(TimelineSet::Transfer, 0.3f, 0);
             t.Timeline("IDLE", 0, 1);
             t.Timeline("ATTACK", 1, 2);
         },
         {"2 7@10", "4 " + f + "@20", "3 " + f + "@30->0"}},
        {"a transfer outside its timeline or to another transfer has no name",
         [](Timelines& t, uint32_t) {
             t.Add(TimelineSet::Transfer, 0.5f, 5);
             t.Add(TimelineSet::Transfer, 0.5f, 0);
             t.Timeline("ATTACK", 0, 2);
         },
         {"3 0@50->5", "3 0@50->0"}},
        {"a run leaving the list, unknown kinds and bad times place nothing",
         [](Timelines& t, uint32_t h) {
             t.Add(TimelineSet::Action, 0.2f, h);
             t.Add(TimelineSet::Unknown, 0.2f, h);
             t.Add(TimelineSet::Count, 0.2f, h);
             t.Add(TimelineSet::Action, std::nanf(""), h);
             t.Add(TimelineSet::Action, -0.1f, h);
             t.Timeline("PAST_END", 4, 2);
             t.Timeline("FAR", 0xFFFFFFF0u, 0x20);
             t.Timeline("ALL", 0, 5);
         },
         {"4 " + f + "@20"}},
    };
    for (const Case& c : cases)
    {
        Timelines timelines;
        c.fill(timelines, fire);
        EXPECT_EQ(Placed(timelines.set), c.expected) << c.name;
    }
}

// Each timeline is the state of its name with its duration and its run of placed triggers; a
// trigger naming a point of the model stands there (a transfer at the point of the action it
// refers to), one naming no known point at the root.
TEST(UnitModelTimelines, EachTimelineIsAStateWithItsTriggersAtTheirPoints)
{
    const uint32_t fire = Platform::HashString("FIRE");
    const uint32_t muzzle = Platform::HashString("Muzzle");
    Timelines t;
    t.Add(TimelineSet::Sound, 0.1f, 7);
    t.Add(TimelineSet::Action, 0.4f, fire);
    t.Add(TimelineSet::Transfer, 0.4f, 0);
    t.Add(TimelineSet::Action, 0.5f, fire);
    t.set.Triggers[1].AttachmentPointNameHash = muzzle;
    t.set.Triggers[3].AttachmentPointNameHash = Platform::HashString("Nowhere");
    t.Timeline("IDLE", 0, 1);
    t.Timeline("ATTACK", 1, 3);
    t.Timeline("BROKEN", 2, 9);
    t.set.Timelines[0].Duration = std::nanf("");
    std::vector<Graphics::ModelTimedTrigger> out;
    std::vector<Graphics::ModelAnimationState> states;
    UnitModelTimelines::CollectTimedTriggers(t.set, out, states, {{muzzle, {1.0f, 2.0f, 12.0f}}});
    ASSERT_EQ(states.size(), 2u) << "a run leaving the list makes no state";
    EXPECT_EQ(states[0].stateHash, Platform::HashString("IDLE"));
    EXPECT_EQ(states[0].duration, 0.0f) << "a duration that is no number";
    EXPECT_EQ(states[0].firstTrigger, 0u);
    EXPECT_EQ(states[0].triggerCount, 1u);
    EXPECT_EQ(states[1].stateHash, Platform::HashString("ATTACK"));
    EXPECT_EQ(states[1].duration, 1.0f);
    EXPECT_EQ(states[1].firstTrigger, 1u);
    ASSERT_EQ(states[1].triggerCount, 3u);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].point[2], 12.0f) << "the action at its point";
    EXPECT_EQ(out[2].record.kind, uint32_t(TimelineSet::Transfer));
    EXPECT_EQ(out[2].point[0], 1.0f) << "the transfer at its action's point";
    EXPECT_EQ(out[2].point[1], 2.0f);
    EXPECT_EQ(out[3].point[2], 0.0f) << "a point the model lacks: the root";
    EXPECT_EQ(out[0].point[2], 0.0f);
}

// An entry whose behaviour has timelines draws with a model carrying their triggers (pointing
// into its own lists); one without keeps the plain conversion.
TEST(UnitModelCache, EntriesWithTimelinesCarryTheirTriggers)
{
    OneDraw draws;
    Timelines attack, none;
    attack.Add(TimelineSet::Action, 0.4f, Platform::HashString("FIRE"));
    attack.Add(TimelineSet::Transfer, 0.4f, 0);
    attack.Timeline("ATTACK", 0, 2);
    ZhqModelFramework::ModelLibraryModel shooter, plain;
    ASSERT_TRUE(shooter.Build(nullptr, attack.behaviour));
    ASSERT_TRUE(plain.Build(nullptr, none.behaviour));
    ModelEntry armed, bare;
    armed.m_pDrawData = bare.m_pDrawData = &draws.data;
    armed.m_pBindings = &shooter;
    bare.m_pBindings = &plain;
    armed.m_nModelCount = bare.m_nModelCount = 1;

    UnitModelCache cache;
    const Graphics::ModelVisDrawDataModel* drawn = cache.Find(&armed.m_Header);
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->model.triggerCount, 2u);
    EXPECT_EQ(drawn->model.triggers[1].record.kind, uint32_t(TimelineSet::Transfer));
    EXPECT_EQ(drawn->model.triggers[1].record.nameHash, Platform::HashString("FIRE"));
    EXPECT_FLOAT_EQ(drawn->model.triggers[1].time, 0.4f);
    EXPECT_EQ(drawn->model.loopLength, 0.0f) << "each animation request starts the clock again";
    EXPECT_EQ(drawn->binding.model, &drawn->model);
    EXPECT_EQ(drawn->model.submeshCount, 1u);
    EXPECT_EQ(drawn->model.submeshes[0].templateCount, 1u) << "its own copy of the draws";
    EXPECT_EQ(cache.Find(&armed.m_Header), drawn) << "made once";

    const Graphics::ModelVisDrawDataModel* bareDrawn = cache.Find(&bare.m_Header);
    ASSERT_NE(bareDrawn, nullptr);
    EXPECT_EQ(bareDrawn->model.triggerCount, 0u);
    EXPECT_NE(bareDrawn, drawn);
    cache.Retire();
    EXPECT_EQ(drawn->model.triggerCount, 2u) << "the retired set is still there";
    EXPECT_NE(cache.Find(&armed.m_Header), drawn);
}

// Models of the test's own, by key; a key outside the map draws nothing.
struct Models
{
    std::map<const void*, std::unique_ptr<Graphics::ModelVisDrawDataModel>> byKey;
    Graphics::ModelBindingEntry points[1] = {{Platform::HashString("Head"), 1}};
    const void* Add(int key)
    {
        auto model = std::make_unique<Graphics::ModelVisDrawDataModel>();
        model->model.boneCount = 2;
        model->binding = {&model->model, points, 1};
        const void* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(key));
        byKey[at] = std::move(model);
        return at;
    }
    UnitModelReader Reader()
    {
        UnitModelReader reader;
        reader.user = this;
        reader.drawn = [](void* user, const void* model) -> const Graphics::ModelVisDrawDataModel* {
            auto& self = *static_cast<Models*>(user);
            const auto found = self.byKey.find(model);
            return found == self.byKey.end() ? nullptr : found->second.get();
        };
        return reader;
    }
};

class UnitModelPostsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.Init(nullptr, nullptr, nullptr));
        vis = system.CreateVis(0, 0, nullptr, {}, nullptr);
        ASSERT_NE(vis, nullptr);
    }
    void TearDown() override
    {
        system.DestroyAll();
        system.Reset();
    }
    // The vis's instances after the messages are applied, as "id<-parent" (roots: "id").
    std::vector<std::string> Instances()
    {
        system.UpdateVises();
        std::vector<std::string> out;
        for (const Graphics::ModelVisInstance& instance : Graphics::ModelVisSystem::FindVis(vis)->instances)
            out.push_back(std::to_string(instance.id) +
                          (instance.IsRoot() ? "" : "<-" + std::to_string(instance.parentId)));
        return out;
    }
    UnitMemberModelPosts::Attachment Hung(uint32_t member, uint32_t ordinal, const void* model, uint32_t parentGroup)
    {
        UnitMemberModelPosts::Attachment record;
        record.id = member | ordinal << 16;
        record.model = record.modelData = model;
        record.parentGroup = parentGroup;
        record.pointHash = Platform::HashString("Head");
        return record;
    }

    Graphics::ModelVisSystem system;
    Graphics::VisHandle* vis = nullptr;
    Models models;
};

using Lines = std::vector<std::string>;

// Bodies are roots by member index; an attachment hangs on the posted parent its record names,
// on the body when that parent drew nothing, and on nothing without a body.
TEST_F(UnitModelPostsTest, AttachmentsHangOnWhatWasPosted)
{
    const void* body = models.Add(1);
    const void* helm = models.Add(2);
    const void* nothing = reinterpret_cast<const void*>(uintptr_t{99});
    UnitModelPosts posts(system, models.Reader());
    posts.SetInstanceModel(0, vis, body, 3, -1, "F", 1);
    UnitMemberModelPosts::Attachment* records = posts.AddAttachments(0, vis, 3, "F", 2);
    ASSERT_NE(records, nullptr);
    records[0] = Hung(3, 1, nothing, 3);         // draws nothing
    records[1] = Hung(3, 2, helm, 3 | 1u << 16); // its parent drew nothing: on the body
    records[2] = Hung(3, 3, helm, 3 | 2u << 16); // on the one before
    posts.Flush();
    EXPECT_EQ(Instances(), (Lines{"3", std::to_string(3 | 2u << 16) + "<-3",
                                  std::to_string(3 | 3u << 16) + "<-" + std::to_string(3 | 2u << 16)}));

    // Member 4's body draws nothing: its attachments are not posted either.
    posts.SetInstanceModel(0, vis, nothing, 4, -1, "F", 1);
    records = posts.AddAttachments(0, vis, 1, "F", 2);
    ASSERT_NE(records, nullptr);
    records[0] = Hung(4, 1, helm, 4);
    posts.Flush();
    EXPECT_EQ(Instances().size(), 3u);
    EXPECT_EQ(posts.AddAttachments(0, vis, 0, "F", 2), nullptr) << "no room for nothing";
}
} // namespace
