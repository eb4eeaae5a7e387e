// The leader screen's application side: the records its consumers read, the choice of a
// leader and of its pictures, animation requests and the events they send, the picture's
// layout, the console, and hostile names and art.
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Package/Hash.h"
#include "Events/Events_Base.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/Scene/LeaderScreen/Tests/LeaderFixture.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LeaderScreenTests
{
using LeaderTest::FixtureLeader;

// Hashes a name the way entries are keyed. The fake entries below and the expected values in the
// tests both go through it, so they always match.
uint32_t H(const char* name)
{
    return BLP::HashName(name);
}

// ---- art documents

std::string Blp(const std::string& name, const std::string& entry)
{
    // Builds a field that points to a package entry. Only entry and name vary; class, path,
    // package and library are the same for each field, including those of the picture documents.
    return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry +
           "\"/><m_XLPClass text=\"Leader\"/><m_XLPPath text=\"leaders.xlp\"/><m_BLPPackage text=\"leaders\"/>"
           "<m_LibraryName text=\"Leader\"/><m_ParamName text=\"" +
           name + "\"/></Element>";
}

// Builds a plain text field, used for the background's animation state, which is a value and not a
// reference to an entry.
std::string Text(const std::string& name, const std::string& value)
{
    return "<Element class=\"AssetObjects::StringValue\"><m_Value text=\"" + value + "\"/><m_ParamName text=\"" + name +
           "\"/></Element>";
}

// Describes one leader record for LeadersDocument. An empty member leaves its field out of the
// document altogether, instead of writing a field with an empty value.
struct LeaderArt
{
    // The tests fill this by position, so the order of the members is part of how they read.
    // {"LEADER_ADA", "HEAD_ADA", "SET_GARDEN", "", "", "SWAY"} is a head, a background and its
    // state, without rig or colour key.
    std::string name, leader, background, rig, key, state;
};

// Writes one element for each leader, even if all its fields are empty, which is how a test gets a
// record that exists but names nothing.
std::string LeadersDocument(const std::vector<LeaderArt>& leaders)
{
    std::string elements;
    for (const LeaderArt& art : leaders)
    {
        std::string values;
        if (!art.leader.empty())
            values += Blp("Leader_BLP_Entry", art.leader);
        if (!art.background.empty())
            values += Blp("Leader_Background_BLP_Entry", art.background);
        if (!art.rig.empty())
            values += Blp("Leader_Lightrig_BLP_Entry", art.rig);
        if (!art.key.empty())
            values += Blp("Leader_ColorKey_BLP_Entry", art.key);
        if (!art.state.empty())
            values += Text("Leader_Background_Animation_State", art.state);
        elements += ArtTest::ElementXml(art.name, values);
    }
    return ArtTest::ArtDefDocument("Leaders", ArtTest::CollectionXml("Leaders", elements));
}

// {leader, {animation, entry}...}
using FallbackArt = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Writes the picture art, one level deeper than the leaders: each leader holds a collection of
// animations, and each animation names one picture. A leader with an empty list still gets its
// empty collection.
std::string FallbackDocument(const FallbackArt& leaders)
{
    std::string elements;
    for (const auto& [leader, animations] : leaders)
    {
        std::string children;
        // An empty entry gives an animation element without any value, the case that the reader
        // has to skip.
        for (const auto& [animation, entry] : animations)
            children += ArtTest::ElementXml(animation, entry.empty() ? "" : Blp("BLP Entry", entry));
        elements += "<Element><m_ChildCollections>" + ArtTest::CollectionXml("Animations", children) +
                    "</m_ChildCollections><m_Name text=\"" + leader + "\"/><m_Fields><m_Values/></m_Fields></Element>";
    }
    return ArtTest::ArtDefDocument("LeaderFallback", ArtTest::CollectionXml("Leaders", elements));
}

// ---- entries the module finds

struct Store
{
    // The entries that the callbacks below hand to the leader screen, by name hash, and a log of
    // what the screen asked to load or release, in order. No package is involved, so a test
    // controls exactly which entries exist.
    std::map<uint32_t, std::unique_ptr<FixtureLeader>> leaders;
    std::map<uint32_t, std::unique_ptr<LeaderFallbackEntry>> pictures;
    std::vector<std::string> calls;

    static Store& Get()
    {
        // One shared instance, because the callbacks are plain functions without a context
        // argument and could not reach a store owned by the fixture. Its contents outlive a test
        // unless they are cleared.
        static Store s_Store;
        return s_Store;
    }
    // Turns an entry's address back into text for the log by searching both maps. The head is
    // compared by the entry inside its fixture, as that is the address the screen was given.
    // Something that is not in the store becomes "?".
    static std::string Name(const void* entry)
    {
        for (const auto& [hash, leader] : Get().leaders)
            if (&leader->entry == entry)
                return "leader " + std::to_string(hash);
        for (const auto& [hash, picture] : Get().pictures)
            if (picture.get() == entry)
                return "picture " + std::to_string(hash);
        return "?";
    }
};

// Returns null for a hash that was not stored. That is how a test plays a head that is named in
// the art but not loaded, such as HEAD_NOT_LOADED.
LeaderHeadEntry* FindLeader(uint32_t hash)
{
    auto found = Store::Get().leaders.find(hash);
    return found == Store::Get().leaders.end() ? nullptr : &found->second->entry;
}
// No rig is ever found here; a leader shown with one is covered by the package tests.
LeaderLightRigEntry* FindRig(uint32_t)
{
    return nullptr;
}
LeaderFallbackEntry* FindPicture(uint32_t hash)
{
    auto found = Store::Get().pictures.find(hash);
    return found == Store::Get().pictures.end() ? nullptr : found->second.get();
}
// Only logs the request together with its level, as in "resident leader 123 at 1". Nothing is
// loaded, so the log is the only trace.
void Resident(LeaderHeadEntry& entry, uint32_t level)
{
    Store::Get().calls.push_back("resident " + Store::Name(&entry) + " at " + std::to_string(level));
}
void Evict(LeaderHeadEntry& entry)
{
    Store::Get().calls.push_back("evict " + Store::Name(&entry));
}
// Sets the flag that a real load would leave behind, besides logging. No texture is created; the
// handle in the entry is a number chosen by SetUp.
void PictureResident(LeaderFallbackEntry& entry)
{
    entry.m_bResident = 1;
    Store::Get().calls.push_back("show " + Store::Name(&entry));
}
void PictureRelease(LeaderFallbackEntry& entry)
{
    entry.m_bResident = 0;
    Store::Get().calls.push_back("release " + Store::Name(&entry));
}

// Durations by target state: "WAVE" runs 1 second, "BOW" 0.5; anything else forever.
bool FindTransition(const LeaderHeadEntry*, uint32_t, uint32_t, uint32_t target, float& duration)
{
    // Every state is found, but only two have an end. A duration of 0 stands for a state that goes
    // on forever, so IDLE never completes while WAVE does after 1 second.
    duration = target == H("WAVE") ? 1.0f : target == H("BOW") ? 0.5f : 0.0f;
    return true;
}

// ---- events

struct Events_
{
    // Collects the received events as text lines, in the order of delivery. Like Store it is one
    // shared instance, since the listeners are subscribed without a context.
    std::vector<std::string> lines;
    static Events_& Get()
    {
        static Events_ s_Events;
        return s_Events;
    }
};
// The cast relies on SetUp subscribing this function to LeaderAnimationChanged only. With no
// previous name the line has two spaces, as in "changed  -> WAVE", and the expected texts below
// depend on that.
void OnChanged(void*, const void* payload)
{
    const auto* data = static_cast<const LocalMachineEvent::LeaderAnimationChanged::Data*>(payload);
    Events_::Get().lines.push_back(std::string("changed ") + data->m_Previous.c_str() + " -> " + data->m_Next.c_str());
}
void OnComplete(void*, const void* payload)
{
    const auto* data = static_cast<const LocalMachineEvent::LeaderAnimationComplete::Data*>(payload);
    Events_::Get().lines.push_back(std::string("complete ") + data->m_Name.c_str());
}
// The payload is ignored; only that the event arrived, and when, matters.
void OnLoaded(void*, const void*)
{
    Events_::Get().lines.push_back("loaded");
}

// Runs the leader screen on a started renderer but with invented entries, animation lengths and
// art. Tests look at three places for results: the view that the screen exposes, the calls in
// Store, and the events in Events_. LoadArt sets up the usual leaders, and Frame drives the screen
// one step at a time.
class LeaderScreenTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        LocalMachineEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::RegisterEvents();
        // Records another test queued and never published go before anything listens.
        EventSystem_LocalMachine::Publish();
        // Subscribing comes after the publish above, and the lines are cleared after both, so each
        // test starts with an empty log.
        Events::Subscribe<LocalMachineEvent::LeaderAnimationChanged>(Events::ListenerDelegate(nullptr, &OnChanged));
        Events::Subscribe<LocalMachineEvent::LeaderAnimationComplete>(Events::ListenerDelegate(nullptr, &OnComplete));
        Events::Subscribe<LocalMachineEvent::LeaderScreenFinishedLoading>(Events::ListenerDelegate(nullptr, &OnLoaded));
        Events_::Get().lines.clear();
        Store::Get().calls.clear();
        // The screen is reset first and only then given its entries and state query, so that these
        // are put into a fresh state.
        LeaderScreen_ResetForTests();
        // Static because the screen receives the table's address and goes on using it after SetUp
        // has returned. The same holds for the state query below.
        static const LeaderScreenEntries kEntries = {&FindLeader, &FindRig,         &FindPicture,   &Resident,
                                                     &Evict,      &PictureResident, &PictureRelease};
        LeaderScreen_SetEntries(&kEntries);
        static const LeaderStateQuery kQuery = {&FindTransition, 1};
        LeaderScene_SetStateQuery(&kQuery);
        // These three heads are the only ones that can be found. Each has a single node in the
        // first of its four lists, enough for the scene to have something to show.
        for (const char* name : {"HEAD_ADA", "HEAD_DEFAULT", "SET_GARDEN"})
            Store::Get().leaders[H(name)] = std::make_unique<FixtureLeader>(
                std::vector<LeaderTest::FixtureNode>{{6}}, std::vector<LeaderTest::FixtureNode>{},
                std::vector<LeaderTest::FixtureNode>{}, std::vector<LeaderTest::FixtureNode>{}, 0);
        // The handles run from 40 to 43 in the order of the names, so each picture can be
        // recognised by its handle: PIC_BRAN_DEFAULT is 40 and PIC_ANY_HAPPY 43. All are 200 x
        // 100, which gives the 2 to 1 aspect that the layout checks use.
        uint16_t handle = 40;
        for (const char* name : {"PIC_BRAN_DEFAULT", "PIC_BRAN_ANGRY", "PIC_ANY_DEFAULT", "PIC_ANY_HAPPY"})
        {
            auto picture = std::make_unique<LeaderFallbackEntry>();
            picture->m_hTexture = handle++;
            picture->m_nWidth = 200;
            picture->m_nHeight = 100;
            Store::Get().pictures[H(name)] = std::move(picture);
        }
        image = new KilnUI::ImageControl();
    }
    void TearDown() override
    {
        // The screen goes first, while the entries and the image it refers to still exist; its
        // shutdown may still call Evict or PictureRelease on them. The state query is withdrawn
        // next, and only after the frame has ended are the image deleted and the store emptied.
        LeaderScreen_Shutdown();
        LeaderScreen_ShutdownWorldView();
        LeaderScreen_ResetForTests();
        LeaderScene_SetStateQuery(nullptr);
        EndFrame();
        delete image;
        Store::Get().leaders.clear();
        Store::Get().pictures.clear();
        Events::DestroySystems();
        KilnUI::UIEventSystem::ResetForTests();
        WorldViewRendererTest::TearDown();
    }
    // The usual art: two leaders in three dimensions (one with a background), a leader with
    // pictures only, and the default leader's pictures.
    void LoadArt(int32_t quality = 2, bool withDefaultLeader = true)
    {
        // The default leader's head can be left out while its pictures stay, so a test can see
        // what happens when there is no head to fall back to.
        std::vector<LeaderArt> leaders = {{"LEADER_ADA", "HEAD_ADA", "SET_GARDEN", "", "", "SWAY"}};
        if (withDefaultLeader)
            leaders.push_back({"LEADER_DEFAULT", "HEAD_DEFAULT", "", "", "", ""});
        Configure(LeadersDocument(leaders),
                  FallbackDocument({{"LEADER_BRAN", {{"DEFAULT", "PIC_BRAN_DEFAULT"}, {"ANGRY", "PIC_BRAN_ANGRY"}}},
                                    {"LEADER_DEFAULT", {{"DEFAULT", "PIC_ANY_DEFAULT"}, {"HAPPY", "PIC_ANY_HAPPY"}}}}));
        // The quality is passed as the first option. The same value is then given to
        // UpdateQuality.
        const int32_t options[1] = {quality};
        LeaderScreen_Setup(0, options, 0, 0);
        LeaderScreen_UpdateQuality(quality);
        LeaderScreen_SetImageControl(image);
    }
    // Repeated calls add up: a leader named again has its record replaced, and the others stay.
    // The assertions leave only this function when they fail, not the calling test.
    static void Configure(const std::string& leaders, const std::string& fallbacks)
    {
        AssetObjects::ArtDefSet leaderSet, fallbackSet;
        ASSERT_TRUE(ArtTest::MergeDocuments({leaders}, leaderSet));
        ASSERT_TRUE(ArtTest::MergeDocuments({fallbacks}, fallbackSet));
        LeaderScreen_ConfigureLeaders(leaderSet);
        LeaderScreen_ConfigureFallbacks(fallbackSet);
    }
    // One frame of the shown screen: update, render, publish; returns the events.
    std::vector<std::string> Frame(float step = 0.25f)
    {
        // The update comes before the render, as the screen counts as loaded only once a frame has
        // been rendered. Publishing comes last, so events queued by the test before the call and
        // by the update itself arrive together.
        LeaderScreen_Update(step);
        LeaderScreenFrame frame;
        frame.width = 64;
        frame.height = 48;
        LeaderScreen_Render(0, frame, nullptr);
        EndFrame();
        EventSystem_LocalMachine::Publish();
        std::vector<std::string> lines;
        // The swap empties the log, so each call returns the events of its own frame only.
        lines.swap(Events_::Get().lines);
        return lines;
    }
    void EndFrame()
    {
        // There is no scene renderer to ask after the screen has been reset, as in TearDown; the
        // frame is then ended without any streams.
        LeaderSceneRenderer* renderer = LeaderScreen_GetView().renderer;
        if (renderer != nullptr)
            LeaderTest::EndFrame({renderer->stream, renderer->blitter.GetStream(), renderer->resolver.GetStream(),
                                  renderer->skin.stream, renderer->ambientOcclusion.stream});
        else
            LeaderTest::EndFrame({});
    }
    // Slot 0 holds the leader's head and slot 1 its background; an empty slot gives null.
    const LeaderHeadEntry* Actor(uint32_t slot)
    {
        return LeaderScene_GetActorEntry(LeaderScreen_GetView().renderer, slot);
    }
    // The name must be one of the three that SetUp stores. For any other, the map would insert an
    // empty pointer, which is then dereferenced.
    const LeaderHeadEntry* Head(const char* name) { return &Store::Get().leaders[H(name)]->entry; }

    KilnUI::ImageControl* image = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(LeaderScreenTest, RecordsAreReadAndReplacedByName)
{
    // LEADER_EMPTY counts as a record although it names nothing, hence 2 leaders. On the picture
    // side SILENT has no entry and LEADER_NONE no animations, so only LEADER_BRAN is left.
    Configure(
        LeadersDocument({{"LEADER_ADA", "HEAD_ADA", "", "", "", ""}, {"LEADER_EMPTY", "", "", "", "", ""}}),
        FallbackDocument({{"LEADER_BRAN", {{"DEFAULT", "PIC_BRAN_DEFAULT"}, {"SILENT", ""}}}, {"LEADER_NONE", {}}}));
    EXPECT_EQ(LeaderScreen_GetView().leaderRecords, 2u) << "a record without entries is still kept";
    EXPECT_EQ(LeaderScreen_GetView().fallbackRecords, 1u) << "animations without an entry are skipped";
    // The second art names LEADER_ADA alone. Counts that do not move show both that her record was
    // replaced rather than added and that LEADER_EMPTY was not dropped.
    Configure(LeadersDocument({{"LEADER_ADA", "HEAD_DEFAULT", "", "", "", ""}}),
              FallbackDocument({{"LEADER_BRAN", {{"DEFAULT", "PIC_BRAN_ANGRY"}}}}));
    EXPECT_EQ(LeaderScreen_GetView().leaderRecords, 2u);
    EXPECT_EQ(LeaderScreen_GetView().fallbackRecords, 1u);

    // The replaced record names the new head.
    const int32_t options[1] = {2};
    LeaderScreen_Setup(0, options, 0, 0);
    LeaderScreen_ShowLeader(true, false, "LEADER_ADA");
    // The counts cannot show which record survived; the actor can, as HEAD_DEFAULT appears only in
    // the second art.
    EXPECT_EQ(Actor(0), Head("HEAD_DEFAULT"));
    EXPECT_TRUE(LeaderScreen_IsLeaderAnimated("LEADER_ADA"));
    EXPECT_FALSE(LeaderScreen_IsLeaderAnimated("LEADER_EMPTY")) << "no head entry";
    EXPECT_FALSE(LeaderScreen_IsLeaderAnimated(nullptr));

    // Art without the collections changes nothing.
    Configure(ArtTest::ArtDefDocument("Leaders", ArtTest::CollectionXml("Other", "")),
              ArtTest::ArtDefDocument("LeaderFallback", ""));
    EXPECT_EQ(LeaderScreen_GetView().leaderRecords, 2u);
    EXPECT_EQ(LeaderScreen_GetView().fallbackRecords, 1u);
}

TEST_F(LeaderScreenTest, ALeaderIsShownInThreeDimensionsOrAsAPicture)
{
    LoadArt();
    // Own record: the head and its background, which plays its state at once.
    LeaderScreen_ShowLeader(true, true, "LEADER_ADA");
    EXPECT_FALSE(LeaderScreen_GetView().fallbackMode);
    EXPECT_EQ(Actor(0), Head("HEAD_ADA"));
    EXPECT_EQ(Actor(1), Head("SET_GARDEN"));
    // The log also fixes the order, head before background. Quality 2 is in effect here, and both
    // are asked for at level 1.
    EXPECT_EQ(Store::Get().calls, (Strings{"resident leader " + std::to_string(H("HEAD_ADA")) + " at 1",
                                           "resident leader " + std::to_string(H("SET_GARDEN")) + " at 1"}));

    // Only pictures: fallback mode at once, although the default leader has a head.
    Store::Get().calls.clear();
    // LEADER_BRAN has pictures and no head. His own pictures win over the default leader's head,
    // so the order of the choice is own head, own pictures, default head.
    LeaderScreen_ShowLeader(true, false, "LEADER_BRAN");
    EXPECT_TRUE(LeaderScreen_GetView().fallbackMode);
    EXPECT_EQ(LeaderScreen_GetView().fallbackLeaderHash, H("LEADER_BRAN"));
    EXPECT_STREQ(LeaderScreen_GetView().fallbackLeaderName, "LEADER_BRAN");
    EXPECT_TRUE(Store::Get().calls.empty()) << "the shown head stays loaded";
    EXPECT_FALSE(LeaderScreen_IsLeaderAnimated("LEADER_ADA")) << "nothing is animated in fallback mode";

    // No records at all: the default leader in three dimensions; the old heads are evicted.
    LeaderScreen_ShowLeader(true, false, "LEADER_CLEO");
    EXPECT_FALSE(LeaderScreen_GetView().fallbackMode);
    EXPECT_EQ(Actor(0), Head("HEAD_DEFAULT"));
    EXPECT_EQ(Actor(1), nullptr);
    // HEAD_ADA stayed loaded all through fallback mode. It is evicted only now that another head
    // takes its place, and before the new one is requested.
    EXPECT_EQ(Store::Get().calls.front(), "evict leader " + std::to_string(H("HEAD_ADA")));

    // Hiding changes nothing.
    LeaderScreen_ShowLeader(false, false, "LEADER_BRAN");
    // With the first argument false the name is not looked at: LEADER_BRAN would otherwise have
    // switched to fallback mode.
    EXPECT_EQ(Actor(0), Head("HEAD_DEFAULT"));
}

TEST_F(LeaderScreenTest, WithoutADefaultLeaderOrItsHeadTheScreenFallsBack)
{
    LoadArt(2, false);
    // LEADER_CLEO is in neither art. Without a default head the screen turns to pictures and keeps
    // her name, though the pictures found may be the default leader's.
    LeaderScreen_ShowLeader(true, false, "LEADER_CLEO");
    EXPECT_TRUE(LeaderScreen_GetView().fallbackMode);
    EXPECT_STREQ(LeaderScreen_GetView().fallbackLeaderName, "LEADER_CLEO");

    Configure(LeadersDocument({{"LEADER_GONE", "HEAD_NOT_LOADED", "", "", "", ""}}), FallbackDocument({}));
    // Showing LEADER_ADA first leaves fallback mode again, so that the true below can only come
    // from LEADER_GONE. Her record is still there, as the second art does not name her.
    LeaderScreen_ShowLeader(true, false, "LEADER_ADA");
    EXPECT_FALSE(LeaderScreen_GetView().fallbackMode);
    LeaderScreen_ShowLeader(true, false, "LEADER_GONE");
    EXPECT_TRUE(LeaderScreen_GetView().fallbackMode) << "its head entry is not loaded";
}

TEST_F(LeaderScreenTest, QualityZeroNeverAnimatesAndOnlyRemembersTheName)
{
    LoadArt(0);
    EXPECT_TRUE(LeaderScreen_GetView().disabled);
    // LEADER_ADA has a head, a background and loaded entries, so quality is the only thing that
    // can keep her from being shown. Nothing may be requested either, hence the empty log.
    LeaderScreen_ShowLeader(true, true, "LEADER_ADA");
    EXPECT_FALSE(LeaderScreen_IsLeaderAnimated("LEADER_ADA"));
    EXPECT_EQ(Actor(0), nullptr);
    EXPECT_TRUE(Store::Get().calls.empty());
    EXPECT_STREQ(LeaderScreen_GetView().fallbackLeaderName, "LEADER_ADA");

    EXPECT_TRUE(LeaderScreen_QualityRequiresRestart(2)) << "the leader art was never loaded";
    EXPECT_FALSE(LeaderScreen_QualityRequiresRestart(0));
    // The restart question above only reports. This call is what applies the new quality and lifts
    // the disabled state.
    LeaderScreen_SetupQuality(nullptr, 2);
    EXPECT_FALSE(LeaderScreen_GetView().disabled);
}

// Traces the life of a request: changes are gathered until the next frame, and a completion
// belongs to a change, not to a playback. The steps are chosen so that the position can be added
// up by hand.
TEST_F(LeaderScreenTest, RequestsReportChangesOnceAFrameAndCompletionOncePerChange)
{
    LoadArt();
    LeaderScreen_ShowLeader(true, false, "LEADER_ADA");
    // Loaded once a frame has been rendered since the leader was set.
    EXPECT_EQ(Frame(), Strings{});

    // Two requests in a frame: one change, from the name before the first.
    LeaderScreen_PlayAnimation("BOW", 0, nullptr);
    LeaderScreen_PlayAnimation("WAVE", 0, nullptr);
    // A step of 0 publishes the events without moving the animation, so the position starts from 0
    // below. BOW is never reported because WAVE replaced it within the same frame.
    EXPECT_EQ(Frame(0.0f), (Strings{"loaded", "changed  -> WAVE"}));
    EXPECT_STREQ(LeaderScreen_GetView().previousAnimation, "");

    // Asking again while it plays does nothing.
    EXPECT_TRUE(Frame(0.5f).empty());
    LeaderScreen_PlayAnimation("WAVE", 0, nullptr);
    EXPECT_TRUE(Frame(0.25f).empty());
    EXPECT_FLOAT_EQ(LeaderScreen_GetView().position, 0.75f) << "not restarted";
    // The position goes 0.5, 0.75, 1.25 and passes WAVE's length of 1 second here. Had the
    // repeated request restarted it, it would be at 0.75 and nothing would complete.
    EXPECT_EQ(Frame(0.5f), Strings{"complete WAVE"});
    EXPECT_TRUE(Frame(0.5f).empty()) << "completion once";

    // Once complete, the same name restarts without either event.
    LeaderScreen_PlayAnimation("WAVE", 0, nullptr);
    EXPECT_TRUE(Frame(0.25f).empty());
    EXPECT_FLOAT_EQ(LeaderScreen_GetView().position, 0.25f);
    // The restarted WAVE reaches 1.25 and so ends a second time, but its name has not changed
    // since the completion was sent.
    EXPECT_TRUE(Frame(1.0f).empty()) << "no second completion for the same change";

    // A state without a duration never completes.
    LeaderScreen_PlayAnimation("IDLE", 0, nullptr);
    EXPECT_EQ(Frame(), Strings{"changed WAVE -> IDLE"});
    // Fifteen more seconds go by, far beyond the length of WAVE or BOW.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Frame(5.0f).empty());
}

TEST_F(LeaderScreenTest, PicturesFollowTheRequestedAnimationThroughTheFallbackPairs)
{
    LoadArt();
    LeaderScreen_ShowLeader(true, false, "LEADER_BRAN");
    struct Case
    {
        const char* animation;
        const char* picture; // the shown one afterwards
    };
    // ANGRY comes twice so that the way back from the default picture to the leader's own is
    // covered too.
    const Case cases[] = {
        {"ANGRY", "PIC_BRAN_ANGRY"}, // the leader's own
        {"SAD", "PIC_BRAN_DEFAULT"}, // the leader's default
        {"ANGRY", "PIC_BRAN_ANGRY"},
    };
    for (const Case& c : cases)
    {
        LeaderScreen_PlayAnimation(c.animation, 0, nullptr);
        Frame();
        EXPECT_EQ(LeaderScreen_GetView().currentFallback, FindPicture(H(c.picture))) << c.animation;
        EXPECT_EQ(image->GetTextureHandle(), FindPicture(H(c.picture))->m_hTexture);
    }
    // A leader without pictures: the default leader's of that animation, then its default.
    LeaderScreen_ShowLeader(true, false, "LEADER_DORA_UNKNOWN");
    EXPECT_FALSE(LeaderScreen_GetView().fallbackMode) << "the default leader's head";
    // The default leader's head hides the picture search for an unknown leader. Quality 0 takes
    // that head out of the choice, and the leader has to be shown again for it to matter.
    LeaderScreen_UpdateQuality(0);
    LeaderScreen_ShowLeader(true, false, "LEADER_DORA_UNKNOWN");
    LeaderScreen_PlayAnimation("HAPPY", 0, nullptr);
    // The picture is already chosen by the request itself, without a frame in between. Only the
    // layout checked further down needs one.
    EXPECT_EQ(LeaderScreen_GetView().currentFallback, FindPicture(H("PIC_ANY_HAPPY")));
    LeaderScreen_PlayAnimation("ANGRY", 0, nullptr);
    EXPECT_EQ(LeaderScreen_GetView().currentFallback, FindPicture(H("PIC_ANY_DEFAULT")));
    Frame();
    // The picture fills the screen height, keeps its aspect and is centred on its anchor.
    const float height = float(Graphics::Renderer::GetBackBufferHeight());
    // The picture is 200 x 100, so at a height of 1000 it becomes 2000 wide. The offset is minus
    // half the width, here -1000, which is the same number as minus the height.
    EXPECT_FLOAT_EQ(image->GetSize().y, height);
    EXPECT_FLOAT_EQ(image->GetSize().x, 2.0f * height);
    EXPECT_FLOAT_EQ(image->GetOffset().x, -height);
}

TEST_F(LeaderScreenTest, WithoutAnyPictureTheImageShowsNothingAtThirtyTwoSquare)
{
    // LoadArt is not used because it would bring the default leader's pictures. Here LEADER_CLEO
    // has none of her own and there is no default to turn to.
    Configure(LeadersDocument({}), FallbackDocument({{"LEADER_BRAN", {{"DEFAULT", "PIC_BRAN_DEFAULT"}}}}));
    const int32_t options[1] = {0};
    LeaderScreen_Setup(0, options, 0, 0);
    LeaderScreen_SetImageControl(image);
    LeaderScreen_ShowLeader(true, false, "LEADER_CLEO");
    LeaderScreen_PlayAnimation("ANGRY", 0, nullptr);
    EXPECT_EQ(LeaderScreen_GetView().currentFallback, nullptr);
    // The layout waits for a resolution change, which makes it pending.
    LocalMachineEvent::ResolutionChanged::Data resized{0, 64, 48};
    Events::Raise<LocalMachineEvent::ResolutionChanged>(resized);
    Frame();
    // The size follows the back buffer and not the 64 x 48 in the event, which serves only to make
    // the layout pending.
    const float height = float(Graphics::Renderer::GetBackBufferHeight());
    EXPECT_EQ(image->GetTextureHandle(), 0u);
    EXPECT_FLOAT_EQ(image->GetSize().x, height) << "32 wide scaled by height / 32";
    EXPECT_FLOAT_EQ(image->GetSize().y, height);

    // A picture found, then a request that matches none: the picture stays.
    LeaderScreen_ShowLeader(true, false, "LEADER_BRAN");
    LeaderScreen_PlayAnimation("ANGRY", 0, nullptr);
    Frame();
    EXPECT_EQ(image->GetTextureHandle(), FindPicture(H("PIC_BRAN_DEFAULT"))->m_hTexture);
    // LEADER_CLEO still has no picture, but unlike at the start of the test one is already on the
    // image. Finding nothing must not clear it.
    LeaderScreen_ShowLeader(true, false, "LEADER_CLEO");
    LeaderScreen_PlayAnimation("ANGRY", 0, nullptr);
    Frame();
    EXPECT_EQ(image->GetTextureHandle(), FindPicture(H("PIC_BRAN_DEFAULT"))->m_hTexture);
}

TEST_F(LeaderScreenTest, ConsoleCommandsSetTheOverrideAndToggleOcclusion)
{
    LoadArt();
    LeaderSceneRenderer* renderer = LeaderScreen_GetView().renderer;
    ASSERT_NE(renderer, nullptr);
    LeaderScreen_RunConsoleCommand("colorkey NIGHT");
    EXPECT_EQ(renderer->colorKeyOverride, H("NIGHT"));
    LeaderScreen_RunConsoleCommand("COLORKEY DAY");
    EXPECT_EQ(renderer->colorKeyOverride, H("NIGHT")) << "the command word is case-sensitive";
    // Without a name the command clears the override, so it goes back to 0 rather than keeping
    // NIGHT.
    LeaderScreen_RunConsoleCommand("colorkey");
    EXPECT_EQ(renderer->colorKeyOverride, 0u);
    LeaderScreen_RunConsoleCommand("toggle leaderao");
    EXPECT_FALSE(renderer->ambientOcclusion.enabled);
    // Several spaces between the words count as one separator. This toggles occlusion back on,
    // which the last check then uses.
    LeaderScreen_RunConsoleCommand("toggle   leaderao");
    EXPECT_TRUE(renderer->ambientOcclusion.enabled);
    // Neither a command without its argument nor an empty line may change anything.
    LeaderScreen_RunConsoleCommand("toggle");
    LeaderScreen_RunConsoleCommand("");
    EXPECT_TRUE(renderer->ambientOcclusion.enabled);
}

TEST_F(LeaderScreenTest, HostileNamesAndArtGiveClearResults)
{
    LoadArt();
    // Names past the buffers or not UTF-8 are no leader's and never copied.
    const std::string huge(10 * 1024, 'A');
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the text is
    // invalid although it is short enough.
    const std::string bad = "LEADER_\xC3\x28";
    for (const std::string& name : {huge, bad, std::string(300, 'B')})
    {
        // Each round starts from a leader shown in three dimensions. The fallback mode and the
        // empty name checked below must therefore come from the bad name and not from the round
        // before.
        LeaderScreen_ShowLeader(true, false, "LEADER_ADA");
        LeaderScreen_ShowLeader(true, false, name.c_str());
        EXPECT_TRUE(LeaderScreen_GetView().fallbackMode);
        EXPECT_STREQ(LeaderScreen_GetView().fallbackLeaderName, "");
        EXPECT_FALSE(LeaderScreen_IsLeaderAnimated(name.c_str()));
        LeaderScreen_PlayAnimation(name.c_str(), 0, nullptr);
        EXPECT_STREQ(LeaderScreen_GetView().currentAnimation, "") << "refused";
    }
    LeaderScreen_ShowLeader(true, false, nullptr);
    EXPECT_TRUE(LeaderScreen_GetView().fallbackMode);
    // A 255-byte name is still a name.
    const std::string longest(255, 'C');
    // 255 bytes are accepted while 300 above are refused. The name is then an ordinary unknown one
    // and leads to the default leader's head, not to fallback mode.
    LeaderScreen_ShowLeader(true, false, longest.c_str());
    EXPECT_EQ(std::string(LeaderScreen_GetView().fallbackLeaderName).size(), 0u) << "the default leader's head";
    EXPECT_FALSE(LeaderScreen_GetView().fallbackMode);

    // Long animation names are cut in the events, not refused.
    const std::string name150(150, 'W');
    LeaderScreen_PlayAnimation(name150.c_str(), 0, nullptr);
    // The loaded event may come in the same frame, so only the last line is compared. The 150
    // letters arrive as 127.
    const Strings events = Frame();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "changed  -> " + std::string(127, 'W'));

    // A full publish buffer drops the events without harm.
    uint32_t filler = 0;
    // Queues events until one is refused, which means that the buffer is full. The upper limit
    // only keeps the loop from running on if that never happens.
    while (Events::Queue<LocalMachineEvent::Camera_EnteringFreeCam>() && filler < 1000000)
        ++filler;
    ASSERT_GT(filler, 0u);
    LeaderScreen_PlayAnimation("WAVE", 0, nullptr);
    // Other events may still arrive, but the change to WAVE found no room. The publish in this
    // frame empties the buffer.
    for (const std::string& line : Frame())
        EXPECT_EQ(line.rfind("changed", 0), std::string::npos) << line;
    LeaderScreen_PlayAnimation("BOW", 0, nullptr);
    // WAVE is the previous name here although its event was lost: a dropped event does not undo
    // the change itself.
    EXPECT_EQ(Frame(), Strings{"changed WAVE -> BOW"}) << "room again after the publish";
}
} // namespace LeaderScreenTests
