// The wonder sequence against recording systems: set-up, the reveal with its hour, camera and
// visibility, pending changes outside the reveal, fades between model and fog of war, and the
// moves of the block list that keep every owned resource with its record.
#include "Graphics/Scene/Camera/ValueCurve.h"
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMovieTestSupport.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace WonderMovieTest
{
namespace
{
// Keeps the order of the lines, so two results can also be compared as sequences and not just by
// size.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    return Matching(lines, prefix).size();
}

// A movie already initialised on its own systems and fixture. The member order is needed: the
// movie is declared last and so destroyed first, while the systems and the asset it refers to
// still exist. The set-up lines stay in the journal until a test takes them.
struct Sequence
{
    explicit Sequence(const FixtureWonder::Options& options = FixtureWonder::Options()) : wonder(options)
    {
        movie.Init(0, &wonder.asset, 0x0000000700000003ull, Placement(), systems.All(), StatueAttachment());
    }
    Systems systems;
    FixtureWonder wonder;
    WonderMovie movie;
};

TEST(WonderMovieSetUp, InitBuildsInstancesTracksDecalsBlockerAndCamera)
{
    Sequence s;
    WonderMovie& movie = s.movie;
    const auto lines = s.systems.journal.Take();
    // One model instance and the statue, on the terrain 3 up; the box diagonal is above 32.
    ASSERT_EQ(CountOf(lines, "create vis 1 records 2"), 1u) << ::testing::PrintToString(lines);
    // The fixture's box measures 40 by 30 with no height, so the expected radius is 50, the full
    // diagonal.
    EXPECT_NEAR(s.systems.vis.lastCreate.boundingRadius, std::sqrt(40.0f * 40.0f + 30.0f * 30.0f), 1e-3);
    // Row 3 of an instance transform is its translation and column 2 the height: placement 0 plus
    // terrain 3.
    EXPECT_EQ(s.systems.vis.lastRecords[0].transform[3][2], 3.0f);
    // Placement x of 40 plus the attachment point's own 4.
    EXPECT_EQ(s.systems.vis.lastRecords[1].transform[3][0], 44.0f);
    EXPECT_EQ(s.systems.vis.lastRecords[1].transform[3][2], 5.0f) << "terrain height plus its own 2 above";
    // State 2 is construction, the state a movie has right after Init.
    EXPECT_EQ(CountOf(lines, "model 1 0 at 0 state 2"), 1u);
    EXPECT_EQ(CountOf(lines, "attachment 1 0 at 1 on 0 state 2"), 1u);
    EXPECT_EQ(CountOf(lines, "fade 1 0.000"), 1u) << "invisible until faded in";
    EXPECT_EQ(CountOf(lines, "decals add 50"), 1u);
    EXPECT_EQ(CountOf(lines, "blocker add 700"), 1u);
    EXPECT_EQ(CountOf(lines, "cull 1"), 1u);
    // Base 2 tracks, Tower 1, Plain none, Ground 1.
    ASSERT_EQ(movie.GetMeshRanges().size(), 4u);
    EXPECT_EQ(movie.GetTrackCount(), 4u);
    // Plain keeps an empty range instead of being skipped, so a range's position still equals the
    // mesh index, with the decal mesh after the model's three.
    EXPECT_EQ(movie.GetMeshRanges()[2].count, 0u);
    ASSERT_EQ(movie.GetAttachments().size(), 1u);
    // Tracks are numbered through the ranges: B0 is 0, B1 is 1, T0 is 2 and G0 is 3.
    EXPECT_EQ(movie.GetAttachments()[0].track, 1u) << "the statue hangs on Base's B1";
    EXPECT_TRUE(movie.GetCamera().IsValid());
    EXPECT_FLOAT_EQ(movie.GetDuration(), 10.0f);
    EXPECT_EQ(movie.GetHour(), 12.0f);
    EXPECT_EQ(movie.GetPlotKey(), 0x0000000700000003ull);

    // A terrain service that culls the statue: it is left out of the instance list.
    Systems culled;
    // Has to be set before Init, since that is where attachments are culled.
    culled.terrain.keepAttachments = false;
    FixtureWonder wonder;
    WonderMovie other;
    other.Init(0, &wonder.asset, 1, Placement(), culled.All(), StatueAttachment());
    // The one record left is the model instance.
    EXPECT_EQ(culled.journal.Count("create vis 1 records 1"), 1u);
    EXPECT_TRUE(other.GetAttachments().empty());

    // An asset without models builds nothing.
    WonderMovieAsset empty;
    Systems none;
    WonderMovie nothing;
    nothing.Init(0, &empty, 1, Placement(), none.All(), {});
    // The whole journal is empty, so not even the terrain cull or the blocker was asked for.
    EXPECT_TRUE(none.journal.lines.empty());
    EXPECT_EQ(nothing.GetModelVis(), 0u);
}

// One row a behaviour of the sequence: a set-up and what it must show.
struct SequenceCase
{
    // The name identifies the row in failure output, the options shape the fixture, and the check
    // receives a fresh sequence whose set-up lines have already been taken.
    const char* name;
    FixtureWonder::Options options;
    std::function<void(Sequence&)> check;
};

// Shared by the curve below and its expected values: a share x of the duration gives 30 + 60x
// degrees.
const float kFovDegrees[2] = {30.0f, 90.0f};

TEST(WonderMovieSequence, BehavioursOfTheRevealAndOfProgress)
{
    // Static, so that the lambdas in the table can use the curves without capturing them. The hour
    // runs from 6 to 18, which gives 6 + 12x for a share x.
    static ValueCurve::Point hourPoints[2] = {{0.0f, 6.0f}, {1.0f, 18.0f}};
    static ValueCurve::Point fovPoints[2] = {{0.0f, kFovDegrees[0]}, {1.0f, kFovDegrees[1]}};
    static const ValueCurve hourCurve{2, hourPoints};
    static const ValueCurve fovCurve{2, fovPoints};
    const SequenceCase cases[] = {
        {"no camera model still plays visibility",
         {false, 10.0f},
         [](Sequence& s) {
             EXPECT_FALSE(s.movie.GetCamera().IsValid());
             ASSERT_TRUE(s.movie.StartReveal(0));
             // Drops the lines posted by the start itself, leaving just the changes that the next
             // Update makes.
             s.systems.journal.Take();
             // The second argument is the frame's time step, which drives fades; the third is the
             // time within the reveal. Jumping to 6 s crosses the steps at 2 s and 5 s but not
             // Tower's at 8 s.
             s.movie.Update(0, 0.1f, 6.0f, false);
             const auto lines = s.systems.journal.Take();
             // Reads as vis 1, model 0, mesh 0 submesh 1, visible.
             EXPECT_EQ(CountOf(lines, "submesh 1 0 0.1 1"), 1u) << ::testing::PrintToString(lines);
             EXPECT_EQ(CountOf(lines, "attached 1 0 1"), 1u);
             EXPECT_EQ(CountOf(lines, "binding 1 0 100 1"), 1u);
             EXPECT_EQ(CountOf(lines, "decal 50 0 state 2"), 1u) << "the ground shows from 2 s";
             EXPECT_EQ(CountOf(lines, "submesh 1 0 0.0"), 0u) << "B0 showed from the start";
         }},
        {"no curves keep the hour at noon and the camera's own field of view",
         {true, 10.0f},
         [](Sequence& s) {
             ASSERT_TRUE(s.movie.StartReveal(0));
             // With no curves set, the hour stays at its default and the angle is read from the
             // camera's own animation at this time.
             s.movie.Update(0, 0.1f, 1.0f, false);
             EXPECT_EQ(s.movie.GetHour(), 12.0f);
             EXPECT_NEAR(s.movie.GetCamera().GetFieldOfView(), 0.8f, 1e-5) << "the FOV curve at 1 s";
         }},
        {"curves give the hour and the field of view by share of the duration",
         {true, 10.0f},
         [](Sequence& s) {
             s.movie.SetCurves(&fovCurve, &hourCurve);
             ASSERT_TRUE(s.movie.StartReveal(0));
             // 2.5 s of 10 s is a share of 0.25: the hour becomes 6 + 0.25 * 12 = 9 and the angle
             // 30 + 0.25 * 60 = 45 degrees, which the camera reports in radians.
             s.movie.Update(0, 0.1f, 2.5f, false);
             EXPECT_FLOAT_EQ(s.movie.GetHour(), 9.0f);
             EXPECT_NEAR(s.movie.GetCamera().GetFieldOfView(), 45.0f * float(M_PI) / 180.0f, 1e-5);
         }},
        {"duration 0 evaluates at the middle and any time finishes",
         {false, 0.0f},
         [](Sequence& s) {
             s.movie.SetCurves(&fovCurve, &hourCurve);
             EXPECT_EQ(s.movie.GetDuration(), 0.0f);
             ASSERT_TRUE(s.movie.StartReveal(0));
             // A share of the duration can't be computed by dividing by 0, so 0.5 is used: the
             // hour is 6 + 0.5 * 12 = 12, and the angle checked below 30 + 0.5 * 60 = 60 degrees.
             EXPECT_FLOAT_EQ(s.movie.GetHour(), 12.0f);
             // Starting never finishes a reveal, even one of no length; it takes an Update to do
             // so.
             EXPECT_FALSE(s.movie.IsFinished());
             s.movie.Update(0, 0.1f, 0.01f, false);
             EXPECT_TRUE(s.movie.IsFinished());
             // The angle follows the curve although this row has no camera model.
             EXPECT_FLOAT_EQ(s.movie.GetCamera().GetFieldOfView(), 60.0f * float(M_PI) / 180.0f);
         }},
        {"progress 150 shows what 100 does",
         {true, 10.0f},
         [](Sequence& s) {
             // Progress is applied by the following Update, so each change here is paired with
             // one.
             s.movie.SetProgress(100);
             s.movie.Update(0, 0.1f, 0.0f, false);
             const uint32_t full = s.movie.GetVisibleMeshCount();
             const auto atFull = Matching(s.systems.journal.Take(), "submesh");
             s.movie.SetProgress(150);
             s.movie.Update(0, 0.1f, 0.0f, false);
             EXPECT_EQ(s.movie.GetVisibleMeshCount(), full);
             // Equal lists mean the second push repeats all four submesh lines: setting the
             // progress posts the full look again, not just the differences.
             EXPECT_EQ(Matching(s.systems.journal.Take(), "submesh"), atFull);
             EXPECT_EQ(full, 4u) << "every submesh at 100";
             s.movie.SetProgress(0);
             s.movie.Update(0, 0.1f, 0.0f, false);
             // At progress 0 the look is that of 0 s, where B1 and Tower have not appeared yet.
             EXPECT_EQ(s.movie.GetVisibleMeshCount(), 2u) << "B0 and Plain";
         }},
        {"a reveal that ends early leaves the look of the progress, not its own",
         {true, 10.0f},
         [](Sequence& s) {
             s.movie.SetProgress(100);
             s.movie.Update(0, 0.1f, 0.0f, false);
             const uint32_t full = s.movie.GetVisibleMeshCount();
             ASSERT_TRUE(s.movie.StartReveal(0));
             // At 0.03 s just B0 and Plain show, 2 against the 4 of full progress.
             s.movie.Update(0, 0.03f, 0.03f, false);
             EXPECT_NE(s.movie.GetVisibleMeshCount(), full) << "the reveal's start shows less";
             s.movie.EndReveal();
             // The look of the progress returns with this Update, which runs outside the reveal.
             s.movie.Update(0, 0.03f, 0.0f, false);
             EXPECT_EQ(s.movie.GetVisibleMeshCount(), full);
         }},
        {"a 20 s fade takes 10 s and a negative delay counts as 0",
         {true, 10.0f},
         [](Sequence& s) {
             s.movie.SetDisplayMode(kShowModel, 20.0f, -4.0f);
             // Fade times are capped at 10 s and delays start at 0, so two steps of 5 s are enough
             // to go from 0 over 0.5 to 1.
             EXPECT_EQ(s.movie.GetModelFade().duration, 10.0f);
             EXPECT_EQ(s.movie.GetModelFade().delay, 0.0f);
             s.movie.Update(0, 5.0f, 0.0f, false);
             EXPECT_NEAR(s.movie.GetModelFade().value, 0.5f, 1e-6);
             s.movie.Update(0, 5.0f, 0.0f, false);
             EXPECT_EQ(s.movie.GetModelFade().value, 1.0f);
             EXPECT_EQ(CountOf(s.systems.journal.Take(), "fade 1 1.000"), 1u);
         }},
        {"fog of war is created once and fades out and goes when the model shows",
         {true, 10.0f},
         [](Sequence& s) {
             s.movie.SetProgress(100);
             s.movie.SetDisplayMode(kShowFogOfWar, 1.0f, 0.0f);
             // Two updates, so that a fog vis created anew each frame would show up as a second
             // line.
             s.movie.Update(0, 0.1f, 0.0f, false);
             s.movie.Update(0, 0.1f, 0.0f, false);
             auto lines = s.systems.journal.Take();
             EXPECT_EQ(CountOf(lines, "fog create"), 1u);
             // Base and Tower merge (state 2), Plain's RUINED mesh breaks the run, then its CONSTRUCTION one.
             EXPECT_EQ(CountOf(lines, "fog instances 1000 0+2 3+1"), 1u) << ::testing::PrintToString(lines);
             s.movie.SetDisplayMode(kShowFogOfWar, 1.0f, 0.0f);
             s.movie.Update(0, 0.1f, 0.0f, false);
             EXPECT_EQ(CountOf(s.systems.journal.Take(), "fog create"), 0u) << "the same mode again";
             s.movie.SetDisplayMode(kShowModel, 0.5f, 0.0f);
             // Thirty steps of 0.1 s make 3 s, longer than either fade, so the fog has run out and
             // been destroyed by the end.
             for (int i = 0; i < 30; ++i)
                 s.movie.Update(0, 0.1f, 0.0f, false);
             lines = s.systems.journal.Take();
             EXPECT_EQ(CountOf(lines, "fog destroy 1000"), 1u);
             // The handle must return to 0 after the destroy, or the movie would still appear to
             // own a fog vis.
             EXPECT_EQ(s.movie.GetFogVis(), 0u);
             EXPECT_EQ(s.movie.GetModelFade().value, 1.0f);
         }},
        {"a mesh without visibility track always shows",
         {true, 10.0f},
         [](Sequence& s) {
             s.movie.SetProgress(0);
             s.movie.Update(0, 0.1f, 0.0f, false);
             const auto lines = s.systems.journal.Take();
             EXPECT_EQ(CountOf(lines, "submesh 1 0 2.0 1"), 1u) << ::testing::PrintToString(lines);
             EXPECT_EQ(CountOf(lines, "binding 1 0 101 1"), 1u);
             // Hidden submeshes get a message too on the first push; Tower is told to hide instead
             // of being left at whatever it had.
             EXPECT_EQ(CountOf(lines, "submesh 1 0 1.0 0"), 1u);
         }},
        {"after the first push only changes post messages",
         {true, 10.0f},
         [](Sequence& s) {
             ASSERT_TRUE(s.movie.StartReveal(0));
             // StartReveal posts this push itself, before any Update: one line per submesh, shown
             // or hidden.
             EXPECT_EQ(CountOf(s.systems.journal.Take(), "submesh"), 4u) << "the forced first push";
             // All three times lie before the first step after the start, at 2 s, so nothing may
             // change.
             for (float t : {0.5f, 1.0f, 1.5f})
                 s.movie.Update(0, 0.5f, t, false);
             auto lines = s.systems.journal.Take();
             EXPECT_EQ(CountOf(lines, "submesh") + CountOf(lines, "binding") + CountOf(lines, "attached"), 0u)
                 << ::testing::PrintToString(lines);
             s.movie.Update(0, 0.5f, 2.5f, false);
             // Compares the whole journal, so it also rules out repeated fades, hours or states.
             EXPECT_EQ(s.systems.journal.Take(), (std::vector<std::string>{"decal 50 0 state 2"}));
             // Going from 2.5 s to 8.5 s crosses two steps at once, B1's at 5 s and Tower's at 8
             // s, and both must be caught.
             s.movie.Update(0, 0.5f, 8.5f, false);
             lines = s.systems.journal.Take();
             EXPECT_EQ(CountOf(lines, "submesh 1 0 0.1 1"), 1u);
             EXPECT_EQ(CountOf(lines, "submesh 1 0 1.0 1"), 1u);
             EXPECT_EQ(CountOf(lines, "submesh"), 2u);
             // Past the end: finished, and nothing is evaluated again.
             s.movie.Update(0, 0.5f, 12.0f, false);
             EXPECT_TRUE(s.movie.IsFinished());
             // The time is clamped to the duration rather than kept at 12.
             EXPECT_FLOAT_EQ(s.movie.GetTime(), 10.0f);
             s.systems.journal.Take();
             s.movie.Update(0, 0.5f, 13.0f, false);
             EXPECT_TRUE(s.systems.journal.Take().empty());
         }},
        {"state and progress changes outside the reveal post their messages",
         {true, 10.0f},
         [](Sequence& s) {
             s.movie.SetProgress(0);
             s.movie.Update(0, 0.1f, 0.0f, false);
             // The second Update flushes anything the first left pending, so the lines taken later
             // come from the changes below.
             s.movie.Update(0, 0.1f, 0.0f, false);
             s.systems.journal.Take();
             s.movie.SetAssetState(kWorked);
             s.movie.Update(0, 0.1f, 0.0f, false);
             // As a share of the 10 s reveal this is 6 s, past B1's step at 5 s and short of
             // Tower's at 8 s.
             s.movie.SetProgress(60);
             s.movie.Update(0, 0.1f, 0.0f, false);
             const auto lines = s.systems.journal.Take();
             EXPECT_EQ(CountOf(lines, "state 1 1"), 1u);
             // The first name is the state requested of the model, the second that of its
             // attachments.
             EXPECT_EQ(CountOf(lines, "animate 1 WORKED WORKED"), 1u);
             EXPECT_EQ(CountOf(lines, "submesh 1 0 0.1 1"), 1u) << ::testing::PrintToString(lines);
         }},
    };
    for (const SequenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sequence s(c.options);
        s.systems.journal.Take();
        // An ASSERT that fails inside the lambda returns from the lambda alone, so the remaining
        // rows still run.
        c.check(s);
    }
}

TEST(WonderMovieSequence, RevealRequestsItsStatesAndSettersPostTheirMessages)
{
    Sequence s;
    ASSERT_TRUE(s.movie.StartReveal(0));
    // Model and attachments can be sent to different states: here the model plays the reveal while
    // the statue stays in construction.
    EXPECT_EQ(s.systems.journal.Count("animate 1 REVEAL CONSTRUCTION"), 1u);
    s.movie.EndReveal();
    EXPECT_FALSE(s.movie.IsPlaying());
    // Full progress makes the decal visible, which the check on its ruined state below relies on.
    s.movie.SetProgress(100);
    s.movie.Update(0, 0.1f, 0.0f, false);
    s.systems.journal.Take();
    s.movie.SetAssetState(kRuined);
    s.movie.Update(0, 0.1f, 0.0f, false);
    // The same state carries different names on the two sides, RUINED for the model and PILLAGED
    // for attachments.
    EXPECT_EQ(s.systems.journal.Count("animate 1 RUINED PILLAGED"), 1u);
    EXPECT_EQ(s.systems.journal.Count("decal 50 0 state 4"), 1u);
    s.systems.journal.Take();
    s.movie.SetInstanceParam(0, true);
    s.movie.SetInstanceParam(0, false);
    s.movie.SetTint(0, 1.0f, 0.5f, 0.25f);
    s.movie.SetGameTime(0, 42.0);
    // No Update lies between the setters and this check, so they post at once. The parameter goes
    // out as a pair, 0 when switched on and 3 when switched off.
    EXPECT_EQ(s.systems.journal.Take(), (std::vector<std::string>{"param 1 0.0 0.0", "param 1 3.0 3.0",
                                                                  "tint 1 1.00 0.50 0.25", "time 1 42.00"}));
    // The last call switched the parameter off, so its flag must be cleared again.
    EXPECT_EQ(s.movie.GetFlags() & kInstanceParam, 0);

    WonderMovie none;
    EXPECT_FALSE(none.StartReveal(0)) << "no model vis";
}

TEST(WonderMovieSequence, CameraFollowsTheBoneAroundTheWonder)
{
    Sequence s;
    // Set before the start so that the camera path is turned along with the wonder from its first
    // frame.
    s.movie.SetRotation(0.5f);
    ASSERT_TRUE(s.movie.StartReveal(0));
    // The wonder at (40, 20, 0) turned 0.5 rad: at 0.5 s the camera is a quarter turn round.
    s.movie.Update(0, 0.5f, 0.5f, false);
    const auto& frame = s.movie.GetCamera().GetFrame();
    // The kit circles once in 2 s, so 0.5 s adds a quarter turn to the rotation: 0.5 + 1.571 =
    // 2.071 rad. At a radius of 10 around (40, 20) that is about (35.21, 28.78).
    const float a = 0.5f + float(M_PI) / 2.0f;
    EXPECT_NEAR(frame[3][0], 40.0f + 10.0f * std::cos(a), 1e-3);
    EXPECT_NEAR(frame[3][1], 20.0f + 10.0f * std::sin(a), 1e-3);
    EXPECT_NEAR(frame[3][2], 5.0f, 1e-3);
    // The first row is an axis of the camera, which shows that its orientation turns with the path
    // and not just its position.
    EXPECT_NEAR(frame[0][0], std::cos(a), 1e-4);
}

TEST(WonderMovieList, RemovingFromTheMiddleMovesTheLastWithEverythingItOwns)
{
    Systems systems;
    // One asset serves all three records. Like the systems it is declared before the list, so it
    // is still there when the list releases its movies.
    FixtureWonder wonder;
    WonderMovieList list;
    for (uint64_t plot = 1; plot <= 3; ++plot)
    {
        WonderMovie movie;
        movie.Init(0, &wonder.asset, plot, Placement(), systems.All(), StatueAttachment());
        // Gives the records 30, 60 and 90, so the checks below can tell which one ended up where.
        movie.SetProgress(int32_t(plot * 30));
        ASSERT_TRUE(list.Append(std::move(movie)));
        // Reading a moved-from movie is intended here: the move has to zero its handles, because
        // its destructor runs at the end of this pass and would otherwise release what the list
        // now owns.
        EXPECT_EQ(movie.GetModelVis(), 0u) << "the moved-from record owns nothing";
    }
    // Covers both the destructors of the moved-from locals and the moves made inside the list.
    EXPECT_EQ(systems.journal.Count("destroy vis"), 0u) << "moved-from records touched no vis";
    EXPECT_EQ(systems.journal.Count("decals remove"), 0u);
    systems.journal.Take();

    // Read before the removal, since index 2 is no longer valid afterwards.
    const WonderVisId lastVis = list[2].GetModelVis();
    const uint32_t lastDecals = list[2].GetDecalHandle();
    list.RemoveAt(0 + 1);
    const auto lines = systems.journal.Take();
    // The middle record was the second one created, hence vis 2, decals 51 and blocker 701. No fog
    // line is expected, as none of the records ever showed fog of war.
    EXPECT_EQ(lines, (std::vector<std::string>{"destroy vis 2", "decals remove 51", "blocker remove 701"}))
        << "only the removed record's resources go";
    ASSERT_EQ(list.Count(), 2u);
    const WonderMovie& moved = list[1];
    EXPECT_EQ(moved.GetModelVis(), lastVis);
    EXPECT_EQ(moved.GetDecalHandle(), lastDecals);
    // Plot 3 now sits at index 1: removal fills the gap with the last record, so an index into the
    // list does not survive a RemoveAt.
    EXPECT_EQ(moved.GetPlotKey(), 3u);
    EXPECT_EQ(moved.GetProgress(), 90);
    EXPECT_TRUE(moved.GetCamera().IsValid());
    EXPECT_EQ(moved.GetTrackCount(), 4u);
    EXPECT_EQ(moved.GetMeshRanges().size(), 4u);
    EXPECT_EQ(moved.GetAttachments().size(), 1u);

    list[1].Update(0, 0.1f, 0.0f, false);
    // The record still has its first push to make, so all four submeshes are posted, and under vis
    // 3. The move therefore carried over the systems as well as the handle.
    EXPECT_EQ(systems.journal.Count("submesh 3"), 4u) << "the moved record posts for its own vis";

    // Into itself: nothing changes, nothing is posted.
    systems.journal.Take();
    WonderMovie& first = list[0];
    // Both sides name the same record. A move that released its target before taking over the
    // source would destroy vis 1 here and leave the record empty.
    first = std::move(first);
    EXPECT_TRUE(systems.journal.lines.empty());
    EXPECT_EQ(first.GetModelVis(), 1u);
    EXPECT_EQ(first.GetTrackCount(), 4u);

    list.Clear();
    // The journal has been empty since the last Take, so the two lines belong to the two records
    // still in the list.
    EXPECT_EQ(systems.journal.Count("destroy vis"), 2u);
    // Three vis were created and each has been destroyed, so nothing is leaked by the moves.
    EXPECT_TRUE(systems.vis.live.empty());
}
} // namespace
} // namespace WonderMovieTest
