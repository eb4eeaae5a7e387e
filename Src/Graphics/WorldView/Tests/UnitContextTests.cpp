// The unit context on a small art of its own, its messages read from the vis journal.
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Tests/UnitSystemTestSupport.h"

namespace
{
using namespace UnitSystemTesting;

// A new unit's model waits a frame, then takes its real heading; a removal plays out before
// the model and then the record go; a second removal takes the record off at once. Read from
// the unit vis's record after each frame applied the messages.
TEST_F(UnitSystemTest, ModelsWaitAFrameAndRemovalsPlayOut)
{
    // Add hands back the hash of the art type it chose, and -1 when it refuses the unit. The id is
    // then what Find, SetVisible and RemoveUnit take.
    ASSERT_EQ(Add(1, "UNIT_WARRIOR"), H("UNIT_WARRIOR"));
    Frame();
    // The frame before this shows that adding a unit is not enough to make a model: the first
    // update is posted by SetVisible, so both counters must still be at zero here.
    EXPECT_EQ(units.GetInstanceUpdatesPosted(), 0u) << "a unit no one sees has no model";
    EXPECT_EQ(models.GetVisCount(), 0u);
    units.SetVisible(0, 1, true);
    ASSERT_NE(units.Find(1)->vis, nullptr);
    EXPECT_EQ(units.GetInstanceUpdatesPosted(), 1u);
    // The unit is not moved in this test, so one reading of its position serves both update lines
    // expected below.
    const ZhqVector2 at = units.Find(1)->position;
    const std::string where = " " + Num(at.x) + " " + Num(at.y);
    const Lines made = Applied();
    // The size must be known before begin() + 2 is formed, as an iterator past the end would be
    // undefined behaviour. Hence an ASSERT, which leaves the test, and not an EXPECT.
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(Lines(made.begin(), made.begin() + 2),
              (Lines{"UnitInstanceUpdate 4" + where + " 0 1", "UnitAttachmentTints 4 1"}))
        << "made: heading 0 and nothing visible";
    // The two lines checked above plus one animation request for each of the warrior's four
    // members make six.
    EXPECT_EQ(made.size(), 6u) << "then each member is asked for its activity's animation";
    // The pointer is kept over the following frames, so the checks below see what the messages
    // have written since. It is only read while the model lives, before RemoveUnit.
    const UnitModelVisRecord* record = UnitModelMessages::FindRecord(units.Find(1)->vis);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->unitId, 1u);
    EXPECT_EQ(record->memberCount, 4u);
    // This is the last figure of the update line: "0 1" was heading 0 and state 1. The second
    // update ends in 0, and the record must follow.
    EXPECT_EQ(record->state, 1u) << "the first update: nothing visible yet";
    EXPECT_EQ(record->attachmentsPerMember, 1u) << "the tints arrived";
    // One row per frame, in order. `posted` is the running total since the test began, not the
    // count of that frame: the first frame adds nothing to the 1 from SetVisible, the second
    // brings it to 2.
    const struct
    {
        const char* step;
        uint32_t posted;
        uint32_t state;
        Lines journal;
    } kFrames[] = {
        {"the model's first frame waits", 1, 1, {}},
        {"then the real heading, as the members fade in",
         2,
         0,
         {"UnitInstanceUpdate 4" + where + " " + Num(kUnitNewHeading) + " 0"}},
    };
    // The alphas of bodies and attachments, apart: the fade tests read them.
    const auto withoutAlphas = [](Lines lines) {
        // rfind with position 0 can only match at the start of the line, so this is a prefix test.
        // The lines come in by value, so the caller's journal keeps its alphas.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.rfind("UnitAlpha", 0) == 0; }),
                    lines.end());
        return lines;
    };
    for (const auto& f : kFrames)
    {
        EXPECT_EQ(withoutAlphas(Frame()), f.journal) << f.step;
        EXPECT_EQ(units.GetInstanceUpdatesPosted(), f.posted) << f.step;
        EXPECT_EQ(record->state, f.state) << f.step;
    }
    const float turn = kUnitNewHeading;
    // The heading has to reach the model for each member on its own: element 2 of a member's row
    // in the record is compared with the z of that member's orientation.
    for (uint32_t m = 0; m < record->memberCount; ++m)
        EXPECT_FLOAT_EQ(record->orientations[m][2], units.Find(1)->members[m].orientation.z) << m;
    EXPECT_FLOAT_EQ(units.Find(1)->heading, turn);
    // Enough frames for the fade begun above to reach alpha 1. The removal below takes ten frames
    // for one second, so it must start from full alpha for its count to hold.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Frame(), Lines{}) << "faded in, nothing changed: nothing posted";
    EXPECT_FLOAT_EQ(units.Find(1)->members[0].fadeAlpha[0], 1.0f);

    // The last argument asks for the removal to play out. With false the record goes at once, as a
    // later test relies on when it uses the id again.
    units.RemoveUnit(0, 1, true);
    ASSERT_NE(units.Find(1), nullptr) << "the record stays while it fades";
    EXPECT_TRUE(units.Find(1)->removing);
    int frames = 0;
    Lines last;
    // Find is tested before vis is read, since the record itself may be gone. The bound of 100
    // ends the loop if the fade never finishes, and `last` keeps the journal of the frame that
    // ended it.
    while (units.Find(1) != nullptr && units.Find(1)->vis != nullptr && frames < 100)
        last = Frame(), ++frames;
    EXPECT_EQ(frames, 10) << "alpha 1 fades out over a second";
    EXPECT_EQ(withoutAlphas(last), Lines{"Delete"}) << "the frame that finds nothing visible destroys the model";
    EXPECT_EQ(models.GetVisCount(), 0u) << "the model goes first";
    // This frame does two things: it posts nothing, as vis is already null, and it takes the
    // record off the list, which the next check reads.
    EXPECT_EQ(Frame(), Lines{}) << "nothing posted for a record without a model";
    EXPECT_EQ(units.Find(1), nullptr) << "then the record, the frame after";

    ASSERT_NE(Add(2, "UNIT_WARRIOR"), -1);
    units.SetVisible(0, 2, true);
    Frame();
    units.RemoveUnit(0, 2, true);
    // The first call only marks the record as removing. The second finds that mark and drops the
    // record without waiting for the fade, so no frame is needed before Find returns null.
    units.RemoveUnit(0, 2, true);
    EXPECT_EQ(units.Find(2), nullptr) << "a second removal takes it off at once";
    // The record is gone, but its model is only destroyed once the messages are applied, so the
    // count is read after a frame.
    Frame();
    EXPECT_EQ(models.GetVisCount(), 0u);
    units.RemoveUnit(0, 2, true); // ignored
    EXPECT_TRUE(units.Units().empty());
    EXPECT_EQ(units.GetVisPosition(2).x, 0.0f) << "an unknown id sits at (0, 0)";
    EXPECT_EQ(units.GetVisPosition(2).y, 0.0f);
}

// An art reload rebuilds the units at the next update; a unit whose type is gone goes, and
// the last unit, moved into its place, is rebuilt in the same pass.
TEST_F(UnitSystemTest, ArtReloadsRebuildEveryUnit)
{
    // Fading districts from the globals: a reload recomputes every plot's flag.
    const auto globals = [](const char* district) {
        using namespace UnitArtTest;
        // A null district gives an empty list of fading districts, a name gives a list with that
        // one entry.
        return Collection("UnitGlobals",
                          Element("G", "", Collection("UnitFadingDistricts", district ? Element(district) : "")));
    };
    ConfigureArt(::UnitContextTest::Document("", true, globals("DISTRICT_HOLY")));
    // One plot holds the district that the reload takes off the list, the other the one it puts
    // on. Flags that were only ever set, or only ever cleared, would fail one of the two checks at
    // the end.
    units.SetPlotDistrict(H("DISTRICT_HOLY"), PlotKey(5, 5), 100, 0);
    units.SetPlotDistrict(H("DISTRICT_FARM"), PlotKey(6, 5), 100, 0);
    ASSERT_EQ(units.GetPlotCell(5, 5).fading, 1);

    // The order matters. The lander is first in the list, so its removal moves the warrior from
    // index 1 to index 0, and a pass that stepped on to index 1 would leave the warrior with its
    // old type.
    ASSERT_NE(Add(1, "UNIT_LANDER"), -1);
    ASSERT_NE(Add(2, "UNIT_WARRIOR"), -1);
    units.SetVisible(0, 1, true);
    units.SetVisible(0, 2, true);
    Frame();
    const std::string shipless = ::UnitContextTest::Document("", true, globals("DISTRICT_FARM"));
    // A document without the lander: its visual and model go.
    std::string withoutLander = shipless;
    const size_t at = withoutLander.find("UNIT_LANDER");
    // replace throws when given npos, so a document that no longer names the lander must stop the
    // test here. Only the first occurrence is renamed, and the new name may differ in length.
    ASSERT_NE(at, std::string::npos);
    withoutLander.replace(at, std::strlen("UNIT_LANDER"), "UNIT_RENAMED");
    ConfigureArt(withoutLander);
    units.OnArtDefsChanged(0);
    // Read after the notice and before the frame, so the later comparison counts only what the
    // rebuild itself posts.
    const uint32_t posted = units.GetInstanceUpdatesPosted();
    Frame();
    EXPECT_EQ(units.Find(1), nullptr);
    ASSERT_NE(units.Find(2), nullptr);
    EXPECT_EQ(units.Units().size(), 1u);
    // Pointers are compared, not names: the reload makes new tables, and a unit that kept its old
    // pointer would have the right name but the wrong address.
    EXPECT_EQ(units.Find(2)->type, art.FindUnitType(H("UNIT_WARRIOR"))) << "bound to the new tables";
    EXPECT_GT(units.GetInstanceUpdatesPosted(), posted) << "its model was made again";
    // The lander's model is gone, and the warrior's old one was replaced and not merely joined by
    // the new one, which would make two.
    EXPECT_EQ(models.GetVisCount(), 1u);
    EXPECT_EQ(units.GetPlotCell(5, 5).fading, 0) << "no longer listed";
    EXPECT_EQ(units.GetPlotCell(6, 5).fading, 1) << "listed now";
}

// Ids on the list are refused, also while their visual plays out its removal.
TEST_F(UnitSystemTest, NoTwoRecordsShareAnId)
{
    // The refusal below asks for another type under the same id, so it shows that the id alone
    // decides.
    ASSERT_NE(Add(7, "UNIT_WARRIOR"), -1);
    EXPECT_EQ(Add(7, "UNIT_SHIP"), -1);
    units.SetVisible(0, 7, true);
    Frame();
    units.RemoveUnit(0, 7, true);
    ASSERT_TRUE(units.Find(7)->removing);
    EXPECT_EQ(Add(7, "UNIT_WARRIOR"), -1) << "still fading out";
    // All 64 bits of an id count, and 0 is an id like others. INT32_MAX and 0xFFFFFFFF7FFFFFFF
    // share their low half, 0x7FFFFFFF, so a comparison cut to 32 bits would refuse the second of
    // them.
    for (uint64_t id : {uint64_t{0}, uint64_t{INT32_MAX}, uint64_t(0xFFFFFFFF7FFFFFFFull), ~uint64_t{0}})
        EXPECT_NE(Add(id, "UNIT_WARRIOR"), -1) << id;
    std::vector<uint64_t> ids;
    for (const auto& unit : units.Units())
        ids.push_back(unit->id);
    // adjacent_find only sees equal neighbours, so the ids must be sorted for it to find every
    // duplicate.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// The art type: primary, secondary, "UNIT_WARRIOR"; proxies; era tags walking back; the
// embarked art; member entries cut at 16.
TEST_F(UnitSystemTest, ArtTypesResolveThroughProxiesErasAndEmbarking)
{
    // `expected` is the art shown and `base` the art before embarking; they differ only for the
    // embarked lander, which is drawn as a ship. The spearman has era art for Classical: Medieval
    // walks back to it, while Ancient lies before it and an unknown era has no place in the order,
    // so both keep the plain type.
    const struct
    {
        const char* type;
        const char* era;
        uint32_t formationClass;
        const char* expected;
        const char* base;
        size_t members;
    } kCases[] = {
        {"UNIT_SPEARMAN", "ERA_CLASSICAL", 0, "UNIT_SPEARMAN_Classic", "UNIT_SPEARMAN_Classic", 3},
        {"UNIT_SPEARMAN", "ERA_MEDIEVAL", 0, "UNIT_SPEARMAN_Classic", "UNIT_SPEARMAN_Classic", 3},
        {"UNIT_SPEARMAN", "ERA_ANCIENT", 0, "UNIT_SPEARMAN", "UNIT_SPEARMAN", 2},
        {"UNIT_SPEARMAN", "ERA_UNKNOWN", 0, "UNIT_SPEARMAN", "UNIT_SPEARMAN", 2},
        {"UNIT_ARMY", "", 0, "UNIT_ARMY", "UNIT_ARMY", 16},
        {"UNIT_PROXIED", "", 0, "UNIT_SHIP", "UNIT_SHIP", 1},
        {"UNIT_BAD_PROXY", "", 0, "UNIT_WARRIOR", "UNIT_WARRIOR", 4},
        {"UNIT_LANDER", "", kUnitEmbarkedClass, "UNIT_SHIP", "UNIT_LANDER", 1},
        {"UNIT_LANDER", "", 0, "UNIT_LANDER", "UNIT_LANDER", 2},
        {"UNIT_NOWHERE", "", 0, "UNIT_WARRIOR", "UNIT_WARRIOR", 4},
    };
    // Ids are raised before use, so the first row is 101. The checks after the loop name rows by
    // id: 105 is the army, 106 the proxied unit and 107 the bad proxy. A row put in above them
    // shifts those numbers.
    uint64_t id = 100;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.era);
        // An empty era in the table is passed as 0, not as the hash of an empty string.
        ASSERT_EQ(Add(++id, c.type, *c.era ? H(c.era) : 0, 0, c.formationClass), H(c.expected));
        const UnitVisual& unit = *units.Find(id);
        EXPECT_EQ(unit.typeHash, H(c.expected));
        EXPECT_EQ(unit.baseTypeHash, H(c.base));
        EXPECT_EQ(unit.members.size(), c.members);
    }
    const UnitVisual& army = *units.Find(105);
    // The first entry fills members 0 to 9. The second has a negative count and adds none, so
    // group 1 never appears. The third gets the six places left, 10 to 15, before the cut at 16.
    for (size_t i = 0; i < army.members.size(); ++i)
        EXPECT_EQ(army.members[i].group, i < 10 ? 0 : 2) << "in entry order; a negative count makes none";
    EXPECT_EQ(units.Find(106)->culture, H("CULTURE_NORTH")) << "the proxied type's own culture";
    EXPECT_EQ(units.Find(107)->culture, H("Any"));

    // The fallback for an unknown type is the warrior, as the last row above shows. This document
    // is made without it, so the same request now has nothing to fall back on and must leave no
    // record.
    ConfigureArt(::UnitContextTest::Document("", false));
    EXPECT_EQ(Add(200, "UNIT_NOWHERE"), -1) << "no type and no warrior";
    EXPECT_EQ(units.Find(200), nullptr);
}

// Writes a member's choice as one string, so two choices compare with ==. The form is
// index:variation, then asset/colour/tint for each attachment in order. Null pointers become "-"
// or "?", so a member without variation or attachments at index 0 reads "0:-". The attachments'
// `start` is left out and is not compared.
std::string MemberChoice(const UnitMemberVisual& member)
{
    std::ostringstream out;
    out << member.variationIndex << ':' << (member.variation ? member.variation->name : "-");
    for (const UnitAttachmentInstance& a : member.attachments)
        out << ' ' << (a.asset ? a.asset->name : "?") << '/' << a.colorIndex << '/' << (a.tint ? a.tint->name : "-");
    return out.str();
}

// A member's seed gives its variation and attachments every time, also after a refresh that
// falls back to a full choice; an "[empty]" bin can leave a point bare.
TEST_F(UnitSystemTest, MemberSeedsRepeatTheirChoices)
{
    const UnitArtType& warrior = *art.FindUnitType(H("UNIT_WARRIOR"));
    int bare = 0, helmeted = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed)
        for (uint32_t culture : {H("Any"), H("CULTURE_NORTH")})
        {
            UnitMemberVisual member;
            member.seed = seed;
            units.ChooseMemberVariation(member, warrior, culture);
            const std::string first = MemberChoice(member);
            // A fresh member with only the seed set: the outcome may depend on seed, type and
            // culture, and not on what an earlier choice left behind.
            UnitMemberVisual again;
            again.seed = seed;
            units.ChooseMemberVariation(again, warrior, culture);
            ASSERT_EQ(MemberChoice(again), first) << seed;
            // A start other than 0 marks an attachment chosen from within another one. With such a
            // choice present the refresh rebuilds and returns true even though nothing changed;
            // without one it returns false. Either way the choice must read the same afterwards.
            const bool nested = std::any_of(again.attachments.begin(), again.attachments.end(),
                                            [](const UnitAttachmentInstance& a) { return a.start != 0; });
            EXPECT_EQ(units.RefreshMemberVariation(again, warrior, culture), nested)
                << "nothing changed: a rebuild only for nested choices";
            EXPECT_EQ(MemberChoice(again), first);
            // The seed stays as it was, which is why the full choice that follows can come out the
            // same as the first.
            again.variation = nullptr; // not the entry at its index: drawn again from the seed
            EXPECT_TRUE(units.RefreshMemberVariation(again, warrior, culture));
            EXPECT_EQ(MemberChoice(again), first) << seed;
            // Counted for one culture and one variation only, so a bare member can be put down to
            // the bin and not to another variation. The conditional yields one of the two counters
            // itself, and the ++ raises that one.
            if (culture == H("Any") && member.variation != nullptr && member.variation->name == "VAR_A")
                (member.attachments.empty() ? bare : helmeted)++;
        }
    // Both outcomes must turn up among the 200 seeds; otherwise the comparisons above would have
    // tried only one of the two.
    EXPECT_GT(bare, 0) << "the [empty] candidate";
    EXPECT_GT(helmeted, 0);
}

// Off-map plots read the out-of-range cell, whatever the position; writes there are dropped.
TEST_F(UnitSystemTest, HostileInputGivesClearResults)
{
    // Reads off the map return one shared cell, so its address tells an off-map answer from a plot
    // that merely has the same contents.
    const UnitPlotCell& outside = units.GetPlotCell(-1, -1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting values like these straight to int32_t is undefined in C++, so WorldToPlot has to
    // settle them before any cast. 3e38 is finite, just under the largest float, and an isfinite
    // test alone would let it through.
    for (float v : {nan, std::numeric_limits<float>::infinity(), 3e38f, -3e38f})
    {
        int32_t x = 0, y = 0;
        units.WorldToPlot(v, v, x, y);
        EXPECT_EQ(&units.GetPlotCell(x, y), &outside) << v;
    }
    units.SetPlotDistrict(H("DISTRICT_A"), PlotKey(-5, 3), 50, 0);
    units.SetPlotDistrict(H("DISTRICT_A"), PlotKey(INT32_MAX, INT32_MIN), 50, 0);
    // The cell is shared, so a write that landed in it would show up at every plot off the map.
    EXPECT_EQ(outside.district, 0u) << "writes off the map are dropped";
    units.SetPlotDistrict(H("DISTRICT_A"), PlotKey(3, 4), 50, 0);
    EXPECT_EQ(units.GetPlotCell(3, 4).district, H("DISTRICT_A"));
    int32_t x = 0, y = 0;
    // The round trip from plot to world and back must return the same plot.
    const ZhqVector2 centre = units.PlotToWorld(3, 4);
    units.WorldToPlot(centre.x, centre.y, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    ASSERT_NE(Add(1, "UNIT_WARRIOR", 0, 0, 0, PlotKey(INT32_MIN, INT32_MAX)), -1) << "any plot has a position";
    EXPECT_TRUE(std::isfinite(units.Find(1)->position.x));
    units.MoveUnit(0, 1, nan, 0.0f);
    EXPECT_TRUE(std::isfinite(units.Find(1)->position.x)) << "a NaN move is ignored";
    // Removal without playing out frees the id at once. The loop below adds unit 1 again with no
    // frame between, and that would be refused if the record were still there.
    units.RemoveUnit(0, 1, false);

    // Ten thousand units added, shown and removed in one frame.
    for (uint64_t id = 1; id <= 10000; ++id)
    {
        // Even ids ask for a type that does not exist and get the warrior instead, so Add succeeds
        // for them too.
        ASSERT_NE(Add(id, id % 2 ? "UNIT_WARRIOR" : "UNIT_NOWHERE"), -1);
        units.SetVisible(0, id, true);
    }
    // Every third unit goes at once and the others play out, so both ways of removal run over one
    // list, whose order changes as units leave it.
    for (uint64_t id = 1; id <= 10000; ++id)
        units.RemoveUnit(0, id, id % 3 != 0);
    Frame();
    // Nothing was drawn before the removals, so the units playing out must be gone within these
    // ten frames, and the loop stops as soon as the list is empty.
    for (int i = 0; i < 10 && !units.Units().empty(); ++i)
        Frame();
    EXPECT_TRUE(units.Units().empty());
    EXPECT_EQ(models.GetVisCount(), 0u);
}

// An action trigger queued by a member model reaches its listeners in the update, at once.
TEST_F(UnitSystemTest, ActionTriggersAreRaisedAtOnce)
{
    using Action = SerialEvent::UnitSimActionTrigger;
    // The events are registered before anything subscribes to them.
    SerialEventSystem::RegisterEvents();
    TriggerListener listener;
    const auto delegate = Events::ListenerDelegate::Bind<&TriggerListener::OnEvent>(&listener);
    Events::Subscribe<Action>(delegate);
    UnitCallbackContext* context = UnitModelCallbacks::Published();
    ASSERT_NE(context, nullptr);
    UnitTriggerRecord record;
    // Only the header is handed to the cache. Its size covers the whole record, which is how the
    // fields behind the header reach the listener; receiver and replay say who handles the record
    // when the cache is read.
    record.header.size = UnitTriggerRecord::kSize;
    record.header.receiver = context;
    record.header.replay = context->animationEventHandler;
    record.unitId = 0x0000000700000002ull;
    record.instanceIndex = 3;
    record.triggerId = 44;
    record.value = 9;
    record.hasTarget = 1;
    ASSERT_TRUE(context->caches[0].Append(record.header));
    // Append only queues. The listener hears nothing until the frame runs the update.
    EXPECT_TRUE(listener.heard.empty());
    Frame();
    // The listener is a local, so it is unsubscribed and the events are taken down before the
    // ASSERT below, which may leave the test early. What it heard stays readable.
    Events::Unsubscribe<Action>(delegate);
    Events::DestroySystems();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].unitId, record.unitId);
    EXPECT_EQ(listener.heard[0].instanceIndex, 3u);
    EXPECT_EQ(listener.heard[0].triggerId, 44u);
    EXPECT_EQ(listener.heard[0].value, 9u);
    EXPECT_EQ(listener.heard[0].hasTarget, 1);
    EXPECT_EQ(context->caches[0].Used(), 0u) << "emptied";
}

// A transfer (a linked event, the shot an attack's animation fires) is raised at once with the
// record the combat reads: its unit, member, trigger and the visuals' own effect system.
TEST_F(UnitSystemTest, TransferTriggersCarryTheVisualsEffectSystem)
{
    using Transfer = SerialEvent::UnitSimTransferTrigger;
    SerialEventSystem::RegisterEvents();
    TriggerListener listener;
    const auto delegate = Events::ListenerDelegate::Bind<&TriggerListener::OnEvent>(&listener);
    Events::Subscribe<Transfer>(delegate);
    UnitCallbackContext* context = UnitModelCallbacks::Published();
    ASSERT_NE(context, nullptr);
    // The context outlives this test, while the effect system put into it is a local. The old
    // pointer is kept here and put back right after the frame.
    Graphics::VisualEffectSystem* const before = context->effects;
    Graphics::VisualEffectSystem effects;
    context->effects = &effects;
    UnitLinkedEventRecord record;
    record.header.size = UnitLinkedEventRecord::kSize;
    record.header.receiver = context;
    record.header.replay = context->linkedEventHandler;
    record.unitId = 0x0000000700010002ull;
    record.instanceIndex = 1;
    record.triggerId = Platform::HashString("FIRE");
    record.linkedId = 5;
    ASSERT_TRUE(context->caches[0].Append(record.header));
    Frame();
    context->effects = before;
    Events::Unsubscribe<Transfer>(delegate);
    Events::DestroySystems();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].unitId, record.unitId);
    EXPECT_EQ(listener.heard[0].instanceIndex, 1u);
    EXPECT_EQ(listener.heard[0].triggerId, Platform::HashString("FIRE"));
    EXPECT_EQ(listener.heard[0].linkedId, 5u);
    // The event keeps the pointer the context held when it was raised, so it still names the local
    // system although the context has been set back.
    EXPECT_EQ(listener.heard[0].effects, &effects);
    EXPECT_EQ(listener.heard[0].effect, nullptr) << "the visuals name no effect of their own to play";
}

// A sound trigger asks the host for the unit's sound object by player and unit number.
TEST_F(UnitSystemTest, SoundTriggersAskTheHostForTheUnitsObject)
{
    SoundHost host;
    // The host is a local too, so it is taken out again after the frame, before the check.
    WorldView_SetHost(&host);
    UnitCallbackContext* context = UnitModelCallbacks::Published();
    ASSERT_NE(context, nullptr);
    UnitTriggerRecord record;
    record.header.size = UnitTriggerRecord::kSize;
    record.header.receiver = context;
    record.header.replay = context->soundHandler;
    // The low half of the id holds the player, 3, and the high half the unit number, 9. The host
    // is expected to be asked once, with the player first: {3, 9}.
    record.unitId = 0x0000000900000003ull;
    ASSERT_TRUE(context->caches[0].Append(record.header));
    Frame();
    WorldView_SetHost(nullptr);
    EXPECT_EQ(host.asked, (std::vector<std::pair<int32_t, int32_t>>{{3, 9}}));
}

// Warriors, ships and an army in two cultures and eras: member counts, variants, attachments,
// tints and formation positions as JSON, the same in two runs and as the golden file holds.
std::string MemberTable(UnitArtDefinitions& art, Graphics::ModelVisSystem& models)
{
    // Each call has its own serials and its own context, so the second run starts as the first
    // did. Only the art and the models are shared between the runs.
    FixedSerials serials;
    SetUnitSimulationAccess(&serials);
    UnitContext units;
    units.Load(&art, &models);
    units.Create(TestMap(), {}, ::UnitContextTest::EraOrder());
    const struct
    {
        const char* type;
        const char* culture;
        const char* era;
    } kUnits[] = {{"UNIT_WARRIOR", "CULTURE_NORTH", "ERA_ANCIENT"},
                  {"UNIT_WARRIOR", "Any", "ERA_MEDIEVAL"},
                  {"UNIT_SHIP", "CULTURE_NORTH", "ERA_ANCIENT"},
                  {"UNIT_SPEARMAN", "Any", "ERA_MEDIEVAL"},
                  {"UNIT_ARMY", "CULTURE_NORTH", "ERA_CLASSICAL"}};
    std::ostringstream json;
    json << "[\n";
    uint64_t id = 0;
    for (const auto& u : kUnits)
    {
        ++id;
        units.AddUnit(0, id, PlotKey(4, 4), H(u.type), 0, 0, H(u.culture), H(u.era), 0, 0);
        units.SetVisible(0, id, true);
        const UnitVisual& unit = *units.Find(id);
        // The type written is the one the unit resolved to, while culture and era are the ones
        // asked for: the Medieval spearman appears as UNIT_SPEARMAN_Classic. Names go in
        // unescaped, so a quote or backslash in one would break the JSON.
        json << (id > 1 ? ",\n" : "") << "{\"type\":\"" << unit.type->name << "\",\"culture\":\"" << u.culture
             << "\",\"era\":\"" << u.era << "\",\"members\":[";
        for (size_t m = 0; m < unit.members.size(); ++m)
        {
            const UnitMemberVisual& member = unit.members[m];
            char position[64];
            // Offsets from the unit, not world positions, so the table holds the formation alone
            // and does not depend on the plot. Three decimals keep the smallest float differences
            // out of the golden file.
            std::snprintf(position, sizeof position, "[%.3f,%.3f]", double(member.position.x - unit.position.x),
                          double(member.position.y - unit.position.y));
            json << (m ? "," : "") << "\n  {\"group\":" << member.group << ",\"seed\":" << member.seed
                 << ",\"variation\":\"" << (member.variation ? member.variation->name : "") << "\",\"at\":" << position
                 << ",\"attachments\":[";
            for (size_t a = 0; a < member.attachments.size(); ++a)
            {
                const UnitAttachmentInstance& att = member.attachments[a];
                json << (a ? "," : "") << "{\"asset\":\"" << (att.asset ? att.asset->name : "") << "\",\"tint\":\""
                     << (att.tint ? att.tint->name : "") << "\",\"colour\":" << att.colorIndex << "}";
            }
            json << "]}";
        }
        json << "]}";
    }
    json << "\n]\n";
    // Shutdown comes first, then UpdateVises lets the models act on it, so none are left over for
    // the next run. The access is cleared last, because the serials end with this function.
    units.Shutdown();
    models.UpdateVises();
    SetUnitSimulationAccess(nullptr);
    return json.str();
}

TEST_F(UnitSystemTest, MemberTablesRepeatAndMatchTheGoldenFile)
{
    const std::string first = MemberTable(art, models);
    const std::string second = MemberTable(art, models);
    // This needs no python, so repeatability is checked even where the comparison with the golden
    // file is skipped.
    EXPECT_EQ(first, second) << "byte for byte";
    const std::string fixtures = SCENE_GRAPHICS_FIXTURES_DIR;
    const std::string written = ::testing::TempDir() + "unit_member_table.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the script opens it. Binary mode keeps line ends the same on each platform.
    std::ofstream(written, std::ios::binary) << first;
    const std::string python = PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    int status = 0;
    const std::string output = RunCapturingOutput(python + " '" + fixtures + "/unit_member_table.py' '" + written +
                                                      "' '" + fixtures + "/unit_member_table.golden.json'",
                                                  status);
    EXPECT_EQ(status, 0) << output;
}

// The headless run's check of the unit emitters: the audio side places a unit's emitter where
// the unit visual stands, which for a new unit is its plot's centre; the python3 check finds
// those centres from its own reference of the world grid and refuses an emitter a plot off.
TEST(UnitEmitterCheck, JournalsAgreeWithTheUnitsVisPositions)
{
    const std::string python = PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    WorldGrid grid;
    WorldGrid::Init(grid, {80, 50}, true, 64);
    UnitArtDefinitions art;
    ::UnitContextTest::Configure(art);
    UnitContext units;
    // No model system is given: the units are never shown, and only their positions are read.
    units.Load(&art, nullptr);
    units.Create(UnitMapTransforms::FromGrid(grid, 80, 50, true), {}, {});
    ASSERT_NE(units.AddUnit(0, 65536, PlotKey(40, 25), H("UNIT_WARRIOR"), 0, 0, 0, 0, 0, 0), -1);
    // This id is 0x100010000: the low half of 65536 again, with 1 in the high half. The two are
    // units 0 and 1 of one player, "0-0" and "0-1" in the logs below.
    ASSERT_NE(units.AddUnit(0, 4295032832ull, PlotKey(41, 25), H("UNIT_WARRIOR"), 0, 0, 0, 0, 0, 0), -1);
    // Copied out while the units exist, as Shutdown follows.
    const ZhqVector2 a = units.GetVisPosition(65536), b = units.GetVisPosition(4295032832ull);
    const ZhqVector2 aside = units.PlotToWorld(42, 25);
    units.Shutdown();
    // The sound engine's ids: 32-bit FNV-1 of the lower-case name.
    const auto id = [](const char* name) {
        uint32_t value = 2166136261u;
        // FNV-1 multiplies first and then mixes in the character; the other order would be FNV-1a,
        // with other ids. The uint32_t wraps as the hash requires. tolower is undefined for
        // negative values, hence the cast to unsigned char.
        for (const char* c = name; *c; ++c)
            value = (value * 16777619u) ^ static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*c)));
        return value;
    };
    // One game of the journal as the sound engine writes it (y up: x, height, y).
    const auto game = [&id](const ZhqVector2& first, const ZhqVector2& second) {
        char text[1024];
        // Objects 3 and 4 get a switch and a position and are the two emitters. Object 9 has a
        // position but no switch, and must not be counted: the first case passes although it
        // stands far from both plots.
        std::snprintf(text, sizeof text,
                      "{\"call\":\"SoundEngine::PostEvent\",\"object\":1,\"ids\":[%u]}\n"
                      "{\"call\":\"SoundEngine::RegisterGameObj\",\"object\":3}\n"
                      "{\"call\":\"SoundEngine::SetSwitch\",\"object\":3,\"ids\":[%u,1]}\n"
                      "{\"call\":\"SoundEngine::SetPosition\",\"object\":3,\"position\":[%.7g,0,%.7g]}\n"
                      "{\"call\":\"SoundEngine::RegisterGameObj\",\"object\":4}\n"
                      "{\"call\":\"SoundEngine::SetSwitch\",\"object\":4,\"ids\":[%u,1]}\n"
                      "{\"call\":\"SoundEngine::SetPosition\",\"object\":4,\"position\":[%.7g,0,%.7g]}\n"
                      "{\"call\":\"SoundEngine::SetPosition\",\"object\":9,\"position\":[1,0,1]}\n",
                      id("Play_Map_Ambience"), id("UNIT"), double(first.x), double(first.y), id("TERRAIN"),
                      double(second.x), double(second.y));
        return std::string(text);
    };
    // A third unit's emitter at the plot aside, unregistered at `dropped`, the others at 2 (the
    // game's closing unregistrations).
    const auto third = [&id, &aside](int dropped) {
        // Goes after a game's text. Objects 3 and 4 always leave at time 2, so `dropped` 1 means
        // the third emitter left earlier and 2 means it lasted to the end.
        char text[512];
        std::snprintf(text, sizeof text,
                      "{\"call\":\"SoundEngine::SetSwitch\",\"object\":5,\"ids\":[%u,1]}\n"
                      "{\"call\":\"SoundEngine::SetPosition\",\"object\":5,\"position\":[%.7g,0,%.7g]}\n"
                      "{\"call\":\"SoundEngine::UnregisterGameObj\",\"object\":5,\"time\":%d}\n"
                      "{\"call\":\"SoundEngine::UnregisterGameObj\",\"object\":3,\"time\":2}\n"
                      "{\"call\":\"SoundEngine::UnregisterGameObj\",\"object\":4,\"time\":2}\n",
                      id("UNIT"), double(aside.x), double(aside.y), dropped);
        return std::string(text);
    };
    // Unit 1-0 stood on the plot aside and was then removed, so this log accounts for an emitter
    // still there at the end, which fails without the log.
    const std::string fought = "Game set up\nUnit 0-0 added at plot 40, 25\nUnit 0-1 added at plot 41, 25\n"
                               "Unit 1-0 added at plot 42, 25\nUnit 1-0 removed from the map\n";
    // Without a log, the plots of the fixture's units are given for every game.
    const struct
    {
        const char* name;
        std::string journal;
        std::string log;
        // Only zero or not zero matters: the check below compares success, not the exact exit
        // code.
        int status;
    } kCases[] = {
        {"both games at the plot centres", game(a, b) + game(b, a), "", 0},
        {"an emitter a plot off", game(a, b) + game(a, aside), "", 1},
        {"no game", "", "", 1},
        {"a unit's emitter dropped before the game's end is not counted", game(a, b) + third(1), "", 0},
        {"a third emitter to the end is one too many", game(a, b) + third(2), "", 1},
        {"the log's plots, a removed unit's emitter still there at the end", game(a, b) + third(2), fought, 0},
        {"the log moved a unit the emitters did not follow", game(a, b),
         "Game set up\nUnit 0-0 added at plot 40, 25\nUnit 0-1 added at plot 41, 25\nUnit 0-1 moved to plot 42, 25\n",
         1},
        {"a log of two games for a journal of one", game(a, b), fought + fought, 1},
    };
    const std::string script =
        std::string(SCENE_GRAPHICS_FIXTURES_DIR) + "/../../../../../Data/Headless/check_unit_emitters.py";
    for (const auto& c : kCases)
    {
        // Each case writes the same two files again. Opening them truncates, so nothing of the
        // case before remains.
        const std::string written = ::testing::TempDir() + "unit_emitters.jsonl";
        const std::string log = ::testing::TempDir() + "unit_emitters_Automation.log";
        std::ofstream(written, std::ios::binary) << c.journal;
        std::ofstream(log, std::ios::binary) << c.log;
        // The script gets either the plots or a log. An empty log stands for none, and the two
        // plots are then the ones the units were added at above.
        const std::string plots = c.log.empty() ? " 40,25 41,25" : " --log '" + log + "'";
        int status = 0;
        const std::string output = RunCapturingOutput(python + " '" + script + "' '" + written + "'" + plots, status);
        EXPECT_EQ(status != 0, c.status != 0) << c.name << ": " << output;
    }
}

} // namespace
