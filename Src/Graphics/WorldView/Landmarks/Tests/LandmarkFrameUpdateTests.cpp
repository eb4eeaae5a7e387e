// The landmark frame update with real model and fog-mesh vis systems, frame by frame: what the
// entry points change becomes layout work, what was laid out becomes visuals, and the fades
// keep or destroy them. Layout results (the chosen variant) are set on the records here, as
// layout generation will.
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Landmarks/Tests/CityBlockFixture.h"
#include "Graphics/WorldView/Landmarks/Tests/DynamicGeometryFixture.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkModelBuilder.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkVisFixture.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Terrain/TerrainDecalStore.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Platform/Time.h"
#include "Types/Math/TinyMT.h"
#include "ZhqModelFramework/ModelDrawData.h"
#include "Platform/TextHash.h"
// The journal helper is header-only and reads only the vis systems this library uses.
#include "Graphics/WorldView/Terrain/Tests/VisJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace FrameUpdateTests
{
using namespace LandmarkVisFixture;
} // namespace FrameUpdateTests

using namespace FrameUpdateTests;

// Each case scripts a few frames on a fixture of its own. A change usually needs two: the first
// applies it and lays the record out, the second builds the visuals. Checks between two Frame
// calls therefore look at a half-done state on purpose, and adding or removing a frame changes
// what a case proves.
TEST(LandmarkFrameUpdate, VisualsFollowVisibilityFadesAndChanges)
{
    struct Case
    {
        const char* name;
        std::function<void(VisFixture&)> run;
    };
    const Case cases[] = {
        {"0 to 2 without delay shows the model at weight 1 on the first build",
         [](VisFixture& f) {
             f.Farm();
             // The last two arguments are the delay before the ramp moves and the length of the
             // fade, both in seconds. With 0 for both, the weight is already 1 when the model is
             // first built.
             f.system.SetLandmarkVisibility(P(6, 6), 2, 0.0f, 0.0f);
             f.Frame(); // applied, to the job
             EXPECT_EQ(f.Landmark(P(6, 6)).visuals.modelVis, nullptr) << "not laid out yet";
             f.Frame(); // built
             const LandmarkVisualSet& set = f.Landmark(P(6, 6)).visuals;
             EXPECT_NE(set.modelVis, nullptr);
             EXPECT_EQ(set.fogVis, nullptr) << "visible: no fog mesh";
             EXPECT_EQ(set.modelRamp.value, 1.0f);
             EXPECT_EQ(f.models.GetVisCount(), 1u);
         }},
        {"0 to 2 with a delay keeps weight 0 until the delay has passed",
         [](VisFixture& f) {
             f.Farm();
             // The first frame starts the ramp and the later ones add a quarter second each. After
             // the third frame 0.5 s have passed, less than 0.6, so the weight is still 0. The
             // fourth reaches 0.75 s, and as there is no fade length the weight goes to 1 in one
             // step.
             f.system.SetLandmarkVisibility(P(6, 6), 2, 0.6f, 0.0f);
             f.Frame();
             f.Frame();
             EXPECT_NE(f.Landmark(P(6, 6)).visuals.modelVis, nullptr) << "built while its ramp runs";
             EXPECT_EQ(f.Landmark(P(6, 6)).visuals.modelRamp.value, 0.0f);
             f.Frame();
             EXPECT_EQ(f.Landmark(P(6, 6)).visuals.modelRamp.value, 0.0f) << "0.5 s of 0.6";
             f.Frame();
             EXPECT_EQ(f.Landmark(P(6, 6)).visuals.modelRamp.value, 1.0f);
             EXPECT_FALSE(f.Landmark(P(6, 6)).visuals.modelRamp.active);
         }},
        {"2 to 1 keeps the model while it fades out, ramps the fog mesh in, then drops the model",
         [](VisFixture& f) {
             f.VisibleFarm();
             // No delay and a fade of 1 s. Two frames in, both ramps are partly through, so the
             // model and the fog mesh have to exist side by side. The four further frames bring
             // the time to 1.25 s, past the end of the fade.
             f.system.SetLandmarkVisibility(P(6, 6), 1, 0.0f, 1.0f);
             f.Frame(); // ramps started
             f.Frame(); // rebuilt: both vises while the ramps run
             // This reference is read again after four more frames, so the case also relies on the
             // record staying at its place in the pool while frames run.
             const LandmarkVisualSet& set = f.Landmark(P(6, 6)).visuals;
             EXPECT_NE(set.modelVis, nullptr);
             EXPECT_NE(set.fogVis, nullptr);
             EXPECT_EQ(f.meshes.GetVisCount(), 1u);
             const float fogAfterTwo = set.fogRamp.value;
             EXPECT_GT(fogAfterTwo, 0.0f);
             EXPECT_LT(set.modelRamp.value, 1.0f);
             for (int i = 0; i < 4; ++i)
                 f.Frame();
             EXPECT_EQ(set.modelVis, nullptr) << "the model ramp ended at 0";
             EXPECT_EQ(f.models.GetVisCount(), 0u);
             EXPECT_NE(set.fogVis, nullptr);
             EXPECT_EQ(set.fogRamp.value, 1.0f);
             EXPECT_GE(f.JournalLines("SetOpacity"), 4u) << "the fog mesh's weight each frame";
             EXPECT_EQ(f.system.GetListSizes().fadingLandmarks, 0u) << "done fading";
         }},
        {"to 0 loses every visual at the next build",
         [](VisFixture& f) {
             f.VisibleFarm();
             // The fade of 5 s is far longer than the two frames that follow. The visuals are gone
             // all the same, which shows that visibility 0 does not wait for a ramp.
             f.system.SetLandmarkVisibility(P(6, 6), 0, 0.0f, 5.0f);
             f.Frame();
             f.Frame();
             EXPECT_EQ(f.Landmark(P(6, 6)).visuals.modelVis, nullptr) << "whatever its ramps";
             EXPECT_EQ(f.Landmark(P(6, 6)).visuals.fogVis, nullptr);
             EXPECT_EQ(f.models.GetVisCount(), 0u);
         }},
        {"an owner change alone queues nothing; a resource change lays out again",
         [](VisFixture& f) {
             f.VisibleFarm();
             // Cleared after the farm has been built, so the count of zero below covers the owner
             // change and nothing from the set-up.
             f.journal.Clear();
             f.system.SetLandmarkOwner(P(6, 6), 3);
             f.Frame();
             f.Frame();
             EXPECT_EQ(f.JournalLines(), 0u);
             // Each of the three changes takes the same path: the first frame lays the farm out
             // and leaves the visuals bit set, the second deletes the old model and builds a new
             // one. The journal is cleared per change, so one delete is expected each time and not
             // a running total.
             for (auto change : std::initializer_list<std::function<void()>>{
                      [&] { f.system.SetLandmarkResource(P(6, 6), N("RESOURCE_IRON")); },
                      [&] { f.system.SetLandmarkEraAndCulture(P(6, 6), N("ERA_CLASSICAL"), N("CULTURE_X")); },
                      [&] { f.system.SetLandmarkAppeal(P(6, 6), 4); }})
             {
                 f.journal.Clear();
                 change();
                 f.Frame();
                 EXPECT_NE(f.Landmark(P(6, 6)).work & kWorkVisuals, 0) << "laid out";
                 f.Frame();
                 EXPECT_EQ(f.JournalLines("Delete"), 1u) << "the old model went";
                 EXPECT_NE(f.Landmark(P(6, 6)).visuals.modelVis, nullptr) << "and a new one came";
             }
         }},
        {"a state change refreshes in the same update without a layout",
         [](VisFixture& f) {
             f.VisibleFarm();
             // A single frame is enough here. The new state is already in the applied values, and
             // neither a layout nor a visuals bit is left over for the next frame.
             f.system.SetLandmarkState(P(6, 6), kStatePillaged);
             f.Frame();
             EXPECT_EQ(f.Landmark(P(6, 6)).work & (kWorkLayout | kWorkVisuals), 0);
             EXPECT_EQ(f.Landmark(P(6, 6)).applied.state, kStatePillaged);
         }},
        {"a damage change rebuilds the district without a layout",
         [](VisFixture& f) {
             f.VisibleHarbour();
             // The built count keeps running, so it is read before the change and compared by
             // difference. One more model means that the district was built and its granary was
             // not.
             const uint32_t built = f.system.GetBuiltCounts().models;
             f.system.SetDistrictDamage(1, P(3, 2), 50, 100);
             f.Frame();
             EXPECT_EQ(f.District(P(3, 2)).work & kWorkLayout, 0);
             EXPECT_EQ(f.District(P(3, 2)).work & kWorkVisuals, kWorkVisuals);
             f.Frame();
             EXPECT_EQ(f.system.GetBuiltCounts().models, built + 1) << "the district alone";
         }},
        {"a building's state change rebuilds its district in the same update",
         [](VisFixture& f) {
             f.VisibleHarbour();
             const uint32_t built = f.system.GetBuiltCounts().models;
             // The state bit is set on the building, yet the model built in the next frame is the
             // district's. The look of district parts depends on the pillaged buildings near them,
             // so the district must be built again when a building changes state.
             f.system.SetBuildingState(1, kGranary, kStatePillaged);
             f.Frame();
             EXPECT_NE(f.Building(1, kGranary).work & kWorkState, 0);
             f.Frame();
             EXPECT_EQ(f.system.GetBuiltCounts().models, built + 1) << "the district, not the building";
             EXPECT_EQ(f.District(P(3, 2)).work, 0);
         }},
        {"a released feature-line blocker lays every record out again",
         [](VisFixture& f) {
             f.VisibleFarm();
             f.VisibleHarbour();
             static const ZhqVector2 points[3] = {{0, 0}, {10, 0}, {0, 10}};
             static const uint16_t indices[3] = {0, 1, 2};
             // One triangle of kind 1, the feature-line kind. It is added after both records have
             // settled, so the two frames that follow show that adding it queues no work.
             Blocker* river = f.blockers.AddTriangleBlocker(points, 3, indices, 1, 1, nullptr);
             f.Frame();
             f.Frame();
             EXPECT_EQ(f.system.GetListSizes().landmarkWork, 0u) << "an added blocker changes nothing";
             f.blockers.DisableBlocker(river);
             f.Frame();
             // One landmark and one city are on the lists, because the fixture holds one farm and
             // one harbour. The districts have no list count here; their layout bit is checked on
             // the record itself.
             EXPECT_EQ(f.system.GetListSizes().landmarkWork, 1u);
             EXPECT_EQ(f.system.GetListSizes().cityWork, 1u);
             EXPECT_NE(f.Landmark(P(6, 6)).work & kWorkLayout, 0);
             EXPECT_NE(f.District(P(3, 2)).work & kWorkLayout, 0);
             // Two more frames finish the layout and the visuals. Work still pending after that
             // would mean that the release is seen again in later frames.
             f.Frame();
             f.Frame();
             EXPECT_FALSE(f.system.HasPendingWork()) << "once";
         }},
        {"removing a district destroys the buildings on its plot",
         [](VisFixture& f) {
             f.VisibleHarbour();
             // The district and the granary on its plot have a model vis each. Removing the
             // district must take both, along with the granary's record, within one frame.
             EXPECT_EQ(f.models.GetVisCount(), 2u);
             f.system.RemoveDistrict(1, P(3, 2));
             f.Frame();
             EXPECT_EQ(f.system.FindBuilding(1, kGranary), nullptr);
             EXPECT_EQ(f.system.GetPoolSizes().buildings, 0u);
             EXPECT_EQ(f.system.GetPoolSizes().districts, 0u);
             EXPECT_EQ(f.models.GetVisCount(), 0u) << "with their visuals";
         }},
        {"visibility outside 0 to 2 shows no model and takes the fog mesh",
         [](VisFixture& f) {
             f.Farm();
             f.system.SetLandmarkVisibility(P(6, 6), 7, 0.0f, 0.0f);
             f.Frame();
             f.Frame();
             EXPECT_EQ(f.Landmark(P(6, 6)).visuals.modelVis, nullptr);
             EXPECT_NE(f.Landmark(P(6, 6)).visuals.fogVis, nullptr);
         }},
        {"a NaN damage fraction is applied once and shows nothing odd",
         [](VisFixture& f) {
             f.VisibleHarbour();
             // Written straight into the wanted values, because the setter takes whole numbers and
             // cannot carry a NaN. Writing the field marks nothing, so the appeal change after it
             // is what makes the update look at this city.
             f.District(P(3, 2)).wanted.damage = std::nanf("");
             f.system.SetDistrictAppeal(1, P(3, 2), 9); // marks the city
             f.Frame();
             f.Frame();
             EXPECT_TRUE(std::isnan(f.District(P(3, 2)).applied.damage));
             f.system.SetCityPopulation(1, 3);
             // The update is called alone, without the rest of a frame, so the work bits can be
             // read before anything uses them up. A NaN is unequal to itself, and a plain
             // comparison of wanted and applied damage would ask for new visuals in each update.
             f.system.Update(0, 0.25f); // before the job: what the update itself marked
             EXPECT_NE(f.District(P(3, 2)).work & kWorkLayout, 0) << "the city's growth";
             EXPECT_EQ(f.District(P(3, 2)).work & kWorkVisuals, 0) << "NaN is not a change against itself";
         }},
        {"a record without a variant or art builds nothing",
         [](VisFixture& f) {
             // The farm keeps its record and loses its variant before it is made visible. The
             // frames must then run through without building anything from the null pointer.
             f.Farm().visuals.variant = nullptr;
             f.system.SetLandmarkVisibility(P(6, 6), 2, 0.0f, 0.0f);
             f.Frame();
             f.Frame();
             EXPECT_EQ(f.models.GetVisCount(), 0u);
             EXPECT_EQ(f.meshes.GetVisCount(), 0u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so vis counts, journal and pools start from nothing and the
        // cases can be reordered.
        VisFixture f;
        c.run(f);
    }
}

namespace FrameUpdateTests
{
// A city of three districts and four buildings, revealed, seen, damaged and pillaged over 60
// fixed frames. Gives the journal and, per frame, each record's visuals as JSON lines.
struct ScriptRun
{
    std::string journal;
    std::string table;
};

// Runs the script on a fixed clock and returns text, so two runs can be compared byte for byte.
// Anything that changes the calls, their order or the number of frames also changes the table that
// is held against the golden file.
ScriptRun RunCityScript()
{
    Platform::SetFixedTimeForTests(1000000);
    // The flag is static and shared with the other tests in the process. It is saved here and put
    // back at the end, after the inner block has destroyed the fixture, so the whole life of the
    // fixture sees the same value.
    const bool ignoreUnknown = LandmarkArtData::ignoreUnknownBuildings;
    LandmarkArtData::ignoreUnknownBuildings = false; // the other buildings take the error building
    ScriptRun out;
    {
        VisFixture f;
        const uint64_t districts[3] = {P(3, 2), P(4, 2), P(3, 3)};
        const uint32_t districtTypes[3] = {kHarbour, N("Landmark_Campus"), kHarbour};
        const uint32_t buildings[4] = {kGranary, N("BUILDING_LIBRARY"), N("BUILDING_LIGHTHOUSE"),
                                       N("BUILDING_SHIPYARD")};
        // The granary and the shipyard share the plot of the first district, the other two
        // buildings have one district each. This gives a district with two buildings and two
        // districts with one.
        const uint64_t buildingPlots[4] = {P(3, 2), P(4, 2), P(3, 3), P(3, 2)};
        std::ostringstream table;
        for (int frame = 0; frame < 60; ++frame)
        {
            // The clock moves on by 100000 a frame, in step with the 0.1 s passed to Frame. It is
            // set before any change of that frame, so whatever reads the time during the frame
            // gets the same value in both runs.
            Platform::SetFixedTimeForTests(1000000 + int64_t{frame} * 100000);
            if (frame == 0)
            {
                f.system.AddCity(1, P(2, 2), 0);
                for (int d = 0; d < 3; ++d)
                {
                    f.system.AddDistrict(1, districts[d], districtTypes[d]);
                    // The variant is set by hand as soon as the record exists; a record without
                    // one builds nothing. It has to be there before the first Frame call of this
                    // pass through the loop.
                    f.District(districts[d]).mainVisuals.variant = &f.asset;
                    f.system.SetDistrictVisibility(1, districts[d], 1, 0.5f, 0.0f);
                }
                for (int b = 0; b < 4; ++b)
                {
                    f.system.AddBuilding(1, buildingPlots[b], buildings[b]);
                    f.Building(1, buildings[b]).visuals.variant = &f.asset;
                    f.system.SetBuildingState(1, buildings[b], kStateWorked);
                    f.system.SetBuildingVisibility(1, buildings[b], 1, 0.5f, 0.0f);
                }
            }
            // A delay of 0.5 s and a fade of 0.2 s need about seven frames of 0.1 s. The ramps
            // have therefore ended well before the damage at frame 25, and each later event starts
            // from settled visuals.
            if (frame == 10)
            {
                for (int d = 0; d < 3; ++d)
                    f.system.SetDistrictVisibility(1, districts[d], 2, 0.5f, 0.2f);
                for (int b = 0; b < 4; ++b)
                    f.system.SetBuildingVisibility(1, buildings[b], 2, 0.5f, 0.2f);
            }
            if (frame == 25)
                f.system.SetDistrictDamage(1, districts[0], 50, 100);
            if (frame == 35)
                f.system.SetDistrictState(1, districts[1], kStatePillaged);
            if (frame == 45)
                f.system.SetBuildingState(1, kGranary, kStatePillaged);
            // Back to revealed after 0.3 s with no fade, about three frames. The ten frames left
            // are enough for the fog mesh to return and the model to go before the table ends.
            if (frame == 50)
                f.system.SetDistrictVisibility(1, districts[2], 1, 0.3f, 0.0f);
            f.Frame(0.1f);
            // Writes one record as name, visibility, model there, fog mesh there, model weight and
            // fog weight, for example ["d0",1,0,1,0.0000,1.0000]. The comma in front is left out
            // for "d0" alone, since it is the first row of a frame; another name or order for that
            // row would break the JSON.
            auto row = [&](const char* name, const LandmarkVisualSet& set, uint32_t visibility) {
                char text[160];
                std::snprintf(text, sizeof text, "%s[\"%s\",%u,%d,%d,%.4f,%.4f]",
                              name[0] == 'd' && name[1] == '0' ? "" : ",", name, visibility, set.modelVis ? 1 : 0,
                              set.fogVis ? 1 : 0, double(set.modelRamp.value), double(set.fogRamp.value));
                table << text;
            };
            table << "{\"frame\":" << frame << ",\"records\":[";
            for (int d = 0; d < 3; ++d)
            {
                const std::string name = "d" + std::to_string(d);
                row(name.c_str(), f.District(districts[d]).mainVisuals, f.District(districts[d]).applied.visibility);
            }
            for (int b = 0; b < 4; ++b)
            {
                const std::string name = "b" + std::to_string(b);
                row(name.c_str(), f.Building(1, buildings[b]).visuals, f.Building(1, buildings[b]).applied.visibility);
            }
            // The two totals cover the whole vis systems, so a vis that no record points to any
            // more still shows up in the table.
            table << "],\"models\":" << f.models.GetVisCount() << ",\"fogMeshes\":" << f.meshes.GetVisCount() << "}\n";
        }
        out.table = table.str();
        // Both texts are copied out while the fixture still lives, because the journal is part of
        // it and goes at the end of this block.
        out.journal = f.journal.ToJsonLines();
    }
    LandmarkArtData::ignoreUnknownBuildings = ignoreUnknown;
    return out;
}
} // namespace FrameUpdateTests

TEST(LandmarkFrameUpdate, ACityScriptGivesOneJournalAndTheGoldenVisuals)
{
    const ScriptRun first = RunCityScript();
    const ScriptRun second = RunCityScript();
    // The two runs are compared before Python is looked for, so a machine without it still checks
    // that the script repeats exactly.
    EXPECT_EQ(first.journal, second.journal) << "byte for byte on a second run";
    EXPECT_EQ(first.table, second.table);
    EXPECT_GT(first.journal.size(), 0u);
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    const std::string path = ::testing::TempDir() + "landmark_city_visuals.jsonl";
    // The stream is a temporary and closes at the end of this statement. The file is therefore
    // complete before the script opens it.
    std::ofstream(path) << first.table;
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " +
            LANDMARK_TESTS_DIR "/Fixtures/landmark_visuals_check.py " LANDMARK_TESTS_DIR
                               "/Fixtures/landmark_visuals_golden.txt " +
            path,
        status);
    // Both the exit status and the sentence are checked: a script that ended with 0 without
    // comparing all 60 frames would pass the first check and fail the second. The table is deleted
    // on status 0 and otherwise kept for a look.
    EXPECT_EQ(status, 0) << output << "(the table is kept in " << path << ")";
    EXPECT_NE(output.find("60 frames match"), std::string::npos) << output;
    if (status == 0)
        std::remove(path.c_str());
}

namespace FrameUpdateTests
{
// Attachment models by their stand-in package entries: the entry is the model itself.
const LandmarkEntry* AttachmentModel(const void* entry)
{
    return static_cast<const LandmarkEntry*>(entry);
}

// The fog-mesh instances of the frame's last AddInstances: one per part with fog meshes.
double LastFogInstances(const VisJournal::Journal& journal)
{
    // Starts at -1 so that a journal without such a call differs from a call with zero instances.
    // Later entries overwrite earlier ones, which leaves the last call.
    double count = -1;
    for (const VisJournal::Entry& e : journal.Entries())
        if (e.system == "FOWMeshVisSystem" && e.kind == "AddInstances" && !e.values.empty())
            count = e.values[0];
    return count;
}
} // namespace FrameUpdateTests

// Each case gives the farm one attachment and counts the fog-mesh instances of the last build: 2
// if the attachment is shown, 1 if not. The cull mode decides which blockers hide it, the resource
// must match as well, and "permanent of another resource" shows that the strongest cull mode does
// not outweigh a wrong resource.
TEST(LandmarkFrameUpdate, AttachmentsShowByCullModeResourceAndWhatTheyStandOn)
{
    const uint32_t iron = N("RESOURCE_IRON");
    using Cull = LandmarkAttachmentCullMode;
    struct Case
    {
        const char* name;
        Cull cull;
        uint32_t attachmentResource;
        uint32_t landmarkResource;
        uint32_t blockerKinds; // under the attachment; 0 for none
        bool shown;
    } cases[] = {
        {"optional on free ground", Cull::Optional, N("DON'T CARE"), 0, 0, true},
        {"optional over a wall", Cull::Optional, N("DON'T CARE"), 0, 64, false},
        {"optional over a city block", Cull::Optional, N("DON'T CARE"), 0, 8, false},
        {"important over a wall", Cull::Important, N("DON'T CARE"), 0, 64, true},
        {"important on a river bank", Cull::Important, N("DON'T CARE"), 0, 1, false},
        {"permanent over a wall and a river", Cull::Permanent, N("DON'T CARE"), 0, 64 | 1, true},
        {"permanent of another resource", Cull::Permanent, N("RESOURCE_HORSES"), iron, 0, false},
        {"ANY on a landmark with a resource", Cull::Optional, N("ANY"), iron, 0, true},
        {"ANY on a landmark with none", Cull::Optional, N("ANY"), 0, 0, false},
        {"no cull mode", Cull::Invalid, N("DON'T CARE"), 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VisFixture f;
        f.system.SetAttachmentModelReader(&AttachmentModel);
        LandmarkEntry prop;
        FOWMeshVisSystem::FOWMeshDrawData propFog;
        propFog.nDrawRecords = 2;
        prop.m_pFOWDrawData = &propFog;
        LandmarkAttachment attachment;
        ZhqMatrixRow::Translation(attachment.transform, 3.0f, 0.0f, 0.0f);
        attachment.asset = &prop;
        attachment.cull = c.cull;
        attachment.resourceType = c.attachmentResource;
        f.asset.attachments.push_back(attachment);
        LandmarkRecord& farm = f.Farm();
        farm.visuals.plotTest = 0; // feature lines from the blockers
        if (c.landmarkResource)
            f.system.SetLandmarkResource(P(6, 6), c.landmarkResource);
        // The attachment sits 3 along x from the farm, and the blocker is a square of side 2
        // around that point. The farm's own origin is outside the square, so what is tested is the
        // ground under the attachment.
        const float x = farm.visuals.transform[12] + 3.0f, y = farm.visuals.transform[13];
        const ZhqVector2 square[4] = {{x - 1, y - 1}, {x + 1, y - 1}, {x + 1, y + 1}, {x - 1, y + 1}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        // Makes one blocker for each bit, so 64 | 1 puts a wall and a river over the same spot.
        for (uint32_t kind : {1u, 8u, 64u})
            if (c.blockerKinds & kind)
                f.blockers.AddTriangleBlocker(square, 4, indices, 2, kind, nullptr);
        // The blockers are brought up to date before the farm is made visible, so its first build
        // already tests against them.
        f.blockers.Update();
        f.system.SetLandmarkVisibility(P(6, 6), 1, 0.0f, 0.0f); // revealed: fog meshes per part
        f.journal.Clear();
        f.Frame();
        f.Frame();
        EXPECT_EQ(LastFogInstances(f.journal), c.shown ? 2.0 : 1.0) << "the main model, and the attachment if shown";
    }
}

// The farm model lays two decals: one for every state and one shown only while pillaged.
TEST(LandmarkFrameUpdate, DecalsFollowTheModelItsStateAndWhatLiesBeneath)
{
    // Two counts are kept apart. A decal can be switched on in the set and still be held back in
    // the store, because the set's layer carries the landmark's state: the worked farm has two
    // decals on and one let through, the pillaged one two and two.
    struct Case
    {
        const char* name;
        uint32_t blockerKinds; // over the whole map; 0 for none
        std::function<void(VisFixture&)> then;
        bool hasSet;
        uint32_t shown;   // decals switched on in the set
        uint32_t inStore; // of those, the ones the set's layer lets through
        const char* lastKind;
    } cases[] = {
        {"a visible farm lays both, its state lets one through", 0, nullptr, true, 2, 1, "SetDecals"},
        {"pillaged, the layer lets both through", 0,
         [](VisFixture& f) { f.system.SetLandmarkState(P(6, 6), kStatePillaged); }, true, 2, 2, "SetDecals"},
        {"over a city block both are off", 8, nullptr, true, 0, 0, "SetDecals"},
        {"over a route they stay", 32, nullptr, true, 2, 1, "SetDecals"},
        {"hidden again, the set goes", 0, [](VisFixture& f) { f.system.SetLandmarkVisibility(P(6, 6), 0, 0.0f, 0.0f); },
         false, 0, 0, "RemoveDecalSet"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VisFixture f(true);
        LandmarkDecal decals[2];
        decals[0].kAABB = {{-1, -1}, {1, 1}};
        // The first decal shows in both states and the second while pillaged, so a change of state
        // moves the count in the store from 1 to 2 without touching the set.
        decals[0].nStateVisibilityMask = kStateWorked | kStatePillaged;
        decals[1].kAABB = {{-2, -2}, {2, 2}};
        decals[1].nStateVisibilityMask = kStatePillaged;
        decals[0].nIndices = decals[1].nIndices = 6; // two triangles each
        f.entry.m_pDecals = decals;
        f.entry.m_nDecals = 2;
        // One large triangle whose long side runs along x + y = 2900. The far corner of the box
        // queried below has x + y = 2000, so the whole box lies under the blocker.
        const ZhqVector2 map[3] = {{-100, -100}, {3000, -100}, {-100, 3000}};
        const uint16_t indices[3] = {0, 1, 2};
        if (c.blockerKinds)
            f.blockers.AddTriangleBlocker(map, 3, indices, 1, c.blockerKinds, nullptr);
        f.blockers.Update();
        f.VisibleFarm();
        if (c.then)
        {
            c.then(f);
            // Three frames after the change cover applying, laying out and building, whichever of
            // these the change needs.
            for (int i = 0; i < 3; ++i)
                f.Frame();
        }
        const DecalSet* set = f.Landmark(P(6, 6)).visuals.decalSet;
        ASSERT_EQ(set != nullptr, c.hasSet);
        // The null output and the highest limit make this a pure count of what the mask lets
        // through in the box.
        const uint32_t inStore =
            f.system.GetDecals().GetStore().Query({-100, -100, 1000, 1000}, 0xFF, nullptr, UINT32_MAX);
        EXPECT_EQ(inStore, c.inStore);
        if (set)
        {
            uint32_t shown = 0;
            for (uint32_t d = 0; d < set->used; ++d)
                shown += set->decals[d].visible;
            EXPECT_EQ(set->used, 2u);
            EXPECT_EQ(shown, c.shown);
        }
        // Keeps the kind of the last entry written by the landmarks system, since earlier builds
        // leave entries of their own in the same journal.
        std::string last;
        for (const VisJournal::Entry& e : f.journal.Entries())
            if (e.system == "Landmarks")
                last = e.kind;
        EXPECT_EQ(last, c.lastKind) << "the journal reads the decal changes";
        // Shut down by hand, so that the terrain's list of stores can be checked while the fixture
        // still owns it.
        f.system.Shutdown(0);
        EXPECT_EQ(f.stores.GetCount(), 0u) << "the store leaves the terrain's list at shutdown";
    }
}

// The main model is the vis's root at the set transform, each shown attachment an instance
// hung from the point it was placed at; ids are the part words.
TEST(LandmarkFrameUpdate, PartsBecomeTheModelVisInstances)
{
    VisFixture f;
    f.system.SetAttachmentModelReader(&AttachmentModel);
    ZhqModel::ModelDrawData drawn;
    ZhqModel::ModelDrawItem item;
    // One draw item gives the model something to draw; a part without draw data is refused by the
    // vis and gets no instance. The farm's model and the attachment share the same data.
    item.hStateBlock = 10;
    item.hHandleSet = 1;
    item.nPassBit = 3;
    drawn.m_Draws.PushBack(item);
    f.entry.m_pDrawData = &drawn;
    f.entry.m_nModelCount = 1;
    LandmarkEntry prop;
    prop.m_pDrawData = &drawn;
    prop.m_nModelCount = 1;
    LandmarkAttachment attachment;
    ZhqMatrixRow::Translation(attachment.transform, 3.0f, 0.0f, 0.0f);
    attachment.asset = &prop;
    attachment.cull = LandmarkAttachmentCullMode::Permanent;
    attachment.resourceType = N("DON'T CARE");
    attachment.follow = TerrainFollowMode::AverageHeight;
    attachment.nameHash = N("Wheel");
    f.asset.attachments.push_back(attachment);
    LandmarkRecord& farm = f.VisibleFarm();
    // Releases the draw items at the end of the test, also when an ASSERT returns early. It is
    // declared after the data it refers to, so it is destroyed first and the reference is still
    // valid.
    struct Release
    {
        ZhqModel::ModelDrawData& data;
        ~Release() { data.m_Draws.Release(); }
    } release{drawn};
    const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(farm.visuals.modelVis);
    ASSERT_NE(vis, nullptr);
    ASSERT_EQ(vis->instances.size(), 2u);
    const Graphics::ModelVisInstance& main = vis->instances[0];
    EXPECT_EQ(main.id, 0x90000000u);
    EXPECT_TRUE(main.IsRoot());
    const Graphics::ModelVisInstance& wheel = vis->instances[1];
    // The follow mode sits above bit 28 and the part index below it, here 0x20000001. The main
    // model is part 0, so the first attachment is part 1.
    EXPECT_EQ(wheel.id, (2u << 28) | 1u) << "average-height follow mode, part 1";
    EXPECT_TRUE(wheel.IsRoot()) << "its point need not be a bone of the main model";
    float world[16];
    // The placement callback takes a vis that is not const, while the lookup returns a const one.
    auto& placed = *const_cast<Graphics::ModelVis*>(vis);
    vis->definition.transform(0, placed, main.id, 0, world);
    EXPECT_EQ(world[12], farm.visuals.transform[12]);
    EXPECT_EQ(world[13], farm.visuals.transform[13]);
    EXPECT_EQ(world[0], 1.0f);
    vis->definition.transform(0, placed, wheel.id, 0, world);
    EXPECT_EQ(world[12], farm.visuals.transform[12] + 3.0f) << "the attachment's own place";
    EXPECT_EQ(world[13], farm.visuals.transform[13]);
    // No part has this id. The callback must still fill the matrix, and it falls back to where the
    // set stands, without the attachment's offset of 3.
    vis->definition.transform(0, placed, 7, 0, world);
    EXPECT_EQ(world[12], farm.visuals.transform[12]) << "an id of no instance: the set transform";

    // The state parameters: a random phase per part from the position's seed, attachments
    // flagged (and their randomised animations).
    Math::TinyMT random(std::bit_cast<uint32_t>(farm.visuals.transform[12]) *
                        std::bit_cast<uint32_t>(farm.visuals.transform[13]));
    // Drawn in part order, the main model before the wheel; swapping the two lines would swap the
    // expected phases. The shift leaves 24 bits, which a float holds exactly, and the factor maps
    // them to 0 up to but not including 1. A draw of 0x80000000 becomes 8388608 / 16777216 = 0.5.
    const float mainPhase = static_cast<float>(random.NextUInt() >> 8) * 0x1p-24f;
    const float wheelPhase = static_cast<float>(random.NextUInt() >> 8) * 0x1p-24f;
    const Graphics::ModelVisMaterialParameter* mainParameter = vis->FindMaterialParameter(main.id);
    ASSERT_NE(mainParameter, nullptr);
    EXPECT_EQ(*mainParameter, (Graphics::ModelVisMaterialParameter{N("WORKED"), N("ANY"), mainPhase, 0}));
    ASSERT_NE(vis->FindMaterialParameter(wheel.id), nullptr);
    // The phase is compared exactly, which works because both sides do the same integer and
    // power-of-two steps. The attachment differs from the main part by its flags, 8 | 64 = 72
    // against 0.
    EXPECT_EQ(*vis->FindMaterialParameter(wheel.id),
              (Graphics::ModelVisMaterialParameter{N("WORKED"), N("ANY"), wheelPhase, 8 | 64}));
    // A state change alone refreshes the main part's parameter in place.
    f.system.SetLandmarkState(P(6, 6), kStatePillaged);
    f.Frame();
    f.Frame();
    // The pointer must be the one found before the change. The lines after it read through the old
    // pointer, so this has to be an ASSERT: if the vis had been built again they would read freed
    // memory.
    ASSERT_EQ(Graphics::ModelVisSystem::FindVis(farm.visuals.modelVis), vis) << "refreshed, not rebuilt";
    EXPECT_EQ(vis->FindMaterialParameter(main.id)->stateHash, N("PILLAGED"));
    EXPECT_EQ(vis->instances[0].state, uint32_t{kStatePillaged});
}

// A mill of our own: bones "Root" and "Sail" (4 up); points "Sails" (1 along y from the sail
// bone) and "Door" (2 along x from the root). Its loop (2 s, unless still) lifts the sail
// bone 2 at 1 s and brings it back at 2 s.
struct MillModel
{
    // A still mill gets no animation at all instead of one with equal keys, so the path for models
    // that never move is taken. The keys hold the bone's full height, not an offset: 4, 6 and 4 at
    // 0, 1 and 2 s, so at 0.5 s the sail is at 5. The first and last key agree, which closes the
    // loop.
    static std::vector<LandmarkModelBuilder::AnimationDesc> Loop(bool animated)
    {
        if (!animated)
            return {};
        const auto key = [](float t, float z) { return ModelKit::Keyframe{t, {0, 0, z}, {0, 0, 0, 1}}; };
        return {{2.0f, {{"Sail", {key(0, 4), key(1, 6), key(2, 4)}}}}};
    }
    // A label refers to a point and the point to a bone: "Sails" is point 0 on bone 1, "Door" is
    // point 1 on bone 0. At rest the sails are 4 up from their bone and 1 along y, so at (0, 1,
    // 4), and the door is at (2, 0, 0). Attachments on these points must use the same numbers to
    // stand still at rest.
    static LandmarkModelBuilder::KitSpec Kit()
    {
        LandmarkModelBuilder::KitSpec kit;
        kit.name = "Mill";
        kit.bones = {{-1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, "Root"}, {0, {0, 0, 4}, {0, 0, 0, 1}, {1, 1, 1}, "Sail"}};
        kit.labels = {{"Sails", 0}, {"Door", 1}};
        kit.pointBones = {1, 0};
        kit.pointOffsets = {LandmarkModelBuilder::Offset(0, 1, 0), LandmarkModelBuilder::Offset(2, 0, 0)};
        return kit;
    }
    // The entries keep pointers to drawn, and the attachments made later keep one to prop. Both
    // are members, so a MillModel must stay where it was built and outlive what uses its
    // attachments.
    explicit MillModel(bool animated) : mill("Mill", {{Kit()}}, 0, Loop(animated))
    {
        ZhqModel::ModelDrawItem item;
        item.hStateBlock = 10;
        item.hHandleSet = 1;
        item.nPassBit = 3;
        drawn.m_Draws.PushBack(item);
        mill.Entry().m_pDrawData = &drawn;
        prop.m_pDrawData = &drawn;
        prop.m_nModelCount = 1;
    }
    ~MillModel() { drawn.m_Draws.Release(); }
    // An attachment of the prop at a point placed as the asset reader places it.
    LandmarkAttachment At(const char* point, float x, float y, float z, uint32_t modelIndex = 0)
    {
        LandmarkAttachment attachment;
        ZhqMatrixRow::Translation(attachment.transform, x, y, z);
        attachment.asset = &prop;
        attachment.cull = LandmarkAttachmentCullMode::Permanent;
        attachment.resourceType = N("DON'T CARE");
        // The point is found again by the hash of its name together with the index of the model it
        // belongs to. Index 0, the default, is the main model.
        attachment.nameHash = N(point);
        attachment.modelIndex = modelIndex;
        return attachment;
    }

    LandmarkModelBuilder::TestLandmark mill;
    ZhqModel::ModelDrawData drawn;
    LandmarkEntry prop;
};

// The vis's poses at a time, each instance placed by the vis type as the update job does; the
// position of the instance with the id.
std::array<float, 3> PosedAt(const Graphics::ModelVis& shown, uint32_t id, float time)
{
    auto& vis = const_cast<Graphics::ModelVis&>(shown);
    // The order matters: the vis takes in its changes, the kit moves to the time, then the poses
    // are evaluated at it. The transform read at the end is the result of that evaluation.
    vis.BringUpToDate();
    vis.kit.AdvanceTo(time);
    vis.kit.EvaluatePoses(
        nullptr, nullptr, time, time,
        [](void* user, const Graphics::ModelPlacementRequest& request) {
            // The kit knows its instances by index and carries the part word as a tag. The tag is
            // what the vis type needs to find the entry that places the part.
            auto& v = *static_cast<Graphics::ModelVis*>(user);
            v.definition.transform(0, v, v.kit.GetTag(request.instanceIndex), 0, request.worldMatrix);
        },
        &vis);
    float m[16] = {};
    // An EXPECT because this function returns a value and a fatal assertion cannot be used in it.
    // The matrix starts as zeros, so a failed lookup gives the origin and not random numbers.
    EXPECT_TRUE(vis.kit.GetTransform(static_cast<uint32_t>(vis.FindInstanceIndex(id)), time, m)) << id;
    return {m[12], m[13], m[14]};
}

// Where the vis type places a part by its entry: today's placement of every attachment.
std::array<float, 3> PlacedAt(const Graphics::ModelVis& shown, uint32_t id)
{
    // Asks the callback alone, without the kit and its poses. The difference between this result
    // and PosedAt is exactly what hanging from a bone adds.
    float m[16];
    shown.definition.transform(0, const_cast<Graphics::ModelVis&>(shown), id, 0, m);
    return {m[12], m[13], m[14]};
}

// Attachments whose points are bones of the main model hang from it there and follow its
// animation; at rest, and on a model that never moves, each stands exactly where its entry
// places it; a point of another model of the entry stays a root at its placement.
TEST(LandmarkFrameUpdate, AttachmentsOnTheMainModelsBonesFollowItsAnimation)
{
    for (const bool animated : {true, false})
    {
        SCOPED_TRACE(animated ? "animated" : "still");
        VisFixture f;
        f.system.SetAttachmentModelReader(&AttachmentModel);
        MillModel model(animated);
        model.mill.Entry().m_pFOWDrawData = &f.fogData;
        f.asset.model = &model.mill.Entry();
        // Four attachments for three situations: two on bones of the main model, one on the same
        // point name but of model 1, and one whose name is no point at all. The first and third
        // share name and place, so the model index alone must tell them apart.
        f.asset.attachments = {model.At("Sails", 0, 1, 4), model.At("Door", 2, 0, 0), model.At("Sails", 0, 1, 4, 1),
                               model.At("Chimney", 1, 1, 3)};
        LandmarkRecord& farm = f.VisibleFarm();
        const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(farm.visuals.modelVis);
        ASSERT_NE(vis, nullptr);
        // The main model and its four attachments. The index in the part word therefore runs from
        // 1 to 4 for the attachments.
        ASSERT_EQ(vis->instances.size(), 5u);
        // Part words: the follow mode over the part index.
        const auto part = [](uint32_t index) { return (uint32_t(TerrainFollowMode::None) & 7u) << 28 | index; };
        const uint32_t sails = part(1), door = part(2), otherModel = part(3), chimney = part(4);
        // An instance that hangs from the main model is not a root; one placed by itself is. This
        // holds for the still mill too, since having a bone decides it and not having an
        // animation.
        EXPECT_FALSE(Graphics::ModelVis::IsRootInstance(*vis, sails));
        EXPECT_FALSE(Graphics::ModelVis::IsRootInstance(*vis, door));
        EXPECT_TRUE(Graphics::ModelVis::IsRootInstance(*vis, otherModel)) << "its point is on model 1";
        EXPECT_TRUE(Graphics::ModelVis::IsRootInstance(*vis, chimney)) << "no bone of the main model";
        // Compared as exact floats: moving a part from a root to a bone must not shift it even by
        // rounding while the model is at rest.
        for (const uint32_t id : {sails, door, otherModel, chimney})
            EXPECT_EQ(PosedAt(*vis, id, 0.0f), PlacedAt(*vis, id)) << id << " at rest";
        const std::array<float, 3> placed = PlacedAt(*vis, sails);
        // At 1 s the sail bone is at 6 instead of 4, so the sails stand 2 higher. At 0.5 s it is
        // at 5 and they stand 1 higher. The still mill must give 0 for both.
        const std::array<float, 3> lifted = PosedAt(*vis, sails, 1.0f);
        EXPECT_FLOAT_EQ(lifted[0], placed[0]);
        EXPECT_FLOAT_EQ(lifted[1], placed[1]);
        EXPECT_NEAR(lifted[2], placed[2] + (animated ? 2.0f : 0.0f), 1e-4f) << "the sails ride their bone";
        EXPECT_NEAR(PosedAt(*vis, sails, 0.5f)[2], placed[2] + (animated ? 1.0f : 0.0f), 1e-4f);
        // The door hangs from the root bone, which has no keys, and the other two are roots. None
        // of them may pick up the movement of the sail.
        for (const uint32_t id : {door, otherModel, chimney})
            EXPECT_EQ(PosedAt(*vis, id, 1.0f), PlacedAt(*vis, id)) << id << " does not move";
        if (!animated)
        {
            EXPECT_EQ(PosedAt(*vis, sails, 1.0f), placed) << "a still model: exactly today's placement";
        }
    }
}

// A main model without draw data is refused by the vis, and its attachment still stands at
// its own place (its entry is found by its part index, not by its position in the vis).
TEST(LandmarkFrameUpdate, AnAttachmentStandsInPlaceWhenTheMainModelIsRefused)
{
    // The fixture's own entry gets no draw data here, the attachment's does. The vis then holds
    // one instance at position 0 whose part index is 1.
    VisFixture f;
    f.system.SetAttachmentModelReader(&AttachmentModel);
    ZhqModel::ModelDrawData drawn;
    ZhqModel::ModelDrawItem item;
    item.hStateBlock = 10;
    item.hHandleSet = 1;
    item.nPassBit = 3;
    drawn.m_Draws.PushBack(item);
    struct Release
    {
        ZhqModel::ModelDrawData& data;
        ~Release() { data.m_Draws.Release(); }
    } release{drawn};
    LandmarkEntry prop;
    prop.m_pDrawData = &drawn;
    prop.m_nModelCount = 1;
    LandmarkAttachment attachment;
    ZhqMatrixRow::Translation(attachment.transform, 3.0f, 0.0f, 0.0f);
    attachment.asset = &prop;
    attachment.cull = LandmarkAttachmentCullMode::Permanent;
    attachment.resourceType = N("DON'T CARE");
    f.asset.attachments.push_back(attachment);
    LandmarkRecord& farm = f.VisibleFarm();
    const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(farm.visuals.modelVis);
    ASSERT_NE(vis, nullptr);
    ASSERT_EQ(vis->instances.size(), 1u) << "the main model has nothing to draw";
    float world[16];
    vis->definition.transform(0, *const_cast<Graphics::ModelVis*>(vis), vis->instances[0].id, 0, world);
    // Looking the entry up by position would find the main model and lose the offset of 3. The
    // part index in the id leads to the right entry.
    EXPECT_EQ(world[12], farm.visuals.transform[12] + 3.0f);
}

TEST(LandmarkFrameUpdate, DistrictPartsNearAPillagedBuildingLookPillaged)
{
    VisFixture f;
    f.system.SetAttachmentModelReader(&AttachmentModel);
    LandmarkEntry prop;
    FOWMeshVisSystem::FOWMeshDrawData propFog;
    propFog.nDrawRecords = 1;
    prop.m_pFOWDrawData = &propFog;
    // Two equal attachments at 2 and at 50 along x, so the distance to the granary is the one
    // difference between them.
    for (float x : {2.0f, 50.0f})
    {
        LandmarkAttachment attachment;
        ZhqMatrixRow::Translation(attachment.transform, x, 0.0f, 0.0f);
        attachment.asset = &prop;
        attachment.cull = LandmarkAttachmentCullMode::Permanent;
        attachment.resourceType = N("DON'T CARE");
        f.asset.attachments.push_back(attachment);
    }
    // The granary is known by its 2 x 2 bounds round its model's origin.
    const ZhqBoundBox box = {{-1, -1, 0}, {1, 1, 2}};
    LandmarkEntry granaryModel;
    // One box goes with a model count of 1. The bounds reach from -1 to 1, and the building has
    // nothing to draw itself; it takes part through its bounds and its state.
    granaryModel.m_pBoundingBoxes = &box;
    granaryModel.m_nModelCount = 1;
    LandmarkAsset granary;
    granary.model = &granaryModel;

    f.system.AddCity(1, P(2, 2), 0);
    f.system.AddDistrict(1, P(3, 2), kHarbour);
    f.system.AddBuilding(1, P(3, 2), kGranary);
    f.system.SetDistrictVisibility(1, P(3, 2), 1, 0.0f, 0.0f);
    f.system.SetBuildingVisibility(1, kGranary, 1, 0.0f, 0.0f);
    f.system.SetBuildingState(1, kGranary, kStatePillaged);
    f.District(P(3, 2)).mainVisuals.variant = &f.asset;
    f.Building(1, kGranary).visuals.variant = &granary;
    // The building's state and bounds must be known when the district's parts are built. Three
    // frames leave time for both records to be laid out before the district's visuals are read.
    for (int i = 0; i < 3; ++i)
        f.Frame();
    const Graphics::FOWMeshVis* vis = Graphics::FOWMeshVisSystem::FindVis(f.District(P(3, 2)).mainVisuals.fogVis);
    ASSERT_NE(vis, nullptr);
    // The instances come in part order: the district's main model, then the attachments as they
    // were added. The three checks below rely on that order.
    ASSERT_EQ(vis->instances.size(), 3u);
    EXPECT_EQ(vis->instances[0].batchMask, uint32_t{kStateWorked}) << "the district itself";
    EXPECT_EQ(vis->instances[1].batchMask, uint32_t{kStatePillaged}) << "2 units from the granary";
    EXPECT_EQ(vis->instances[2].batchMask, uint32_t{kStateWorked}) << "out of the influence range";
}

// Twenty blocks in a row are built as fog meshes, and each instance tells by its batch mask
// whether its block is intact. Damage changes how many are intact, a wall changes how many are
// shown, and the cases keep the two apart. For damage 0.5 the sum is 0.525 x 20 = 10.5, cut to 10.
TEST(LandmarkFrameUpdate, CityBlocksShowDamageAndGiveWayToWalls)
{
    struct Case
    {
        const char* name;
        int32_t damage, maximum;
        uint8_t state;
        bool wallOnBlock3, block3Core;
        float forcedDamage; // written straight into the record when not 0
        uint32_t intact, shown;
    } cases[] = {
        {"half damage: (1 - 0.475) x 20 truncated", 50, 100, kStateWorked, false, false, 0.0f, 10, 20},
        {"undamaged", 0, 100, kStateWorked, false, false, 0.0f, 20, 20},
        {"pillaged: every block", 0, 100, kStatePillaged, false, false, 0.0f, 0, 20},
        {"a block on a wall gives way", 0, 100, kStateWorked, true, false, 0.0f, 19, 19},
        {"a core block stays on a wall", 0, 100, kStateWorked, true, true, 0.0f, 20, 20},
        {"negative damage: no more intact than there are", 0, 100, kStateWorked, false, false, -3.0f, 20, 20},
        {"not-a-number damage: none intact", 0, 100, kStateWorked, false, false, std::nanf(""), 0, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VisFixture f;
        f.system.AddCity(1, P(2, 2), 0);
        f.system.AddDistrict(1, P(3, 2), kHarbour);
        f.system.SetDistrictVisibility(1, P(3, 2), 1, 0.0f, 0.0f);
        f.system.SetDistrictDamage(1, P(3, 2), c.damage, c.maximum);
        f.system.SetDistrictState(1, P(3, 2), c.state);
        DistrictRecord& district = f.District(P(3, 2));
        // A NaN is unequal to 0, so it passes this test as the negative value does. Both are
        // written directly because the setter's whole numbers cannot express a NaN. In C++
        // converting a NaN to an integer is undefined, so the count must deal with it before the
        // conversion.
        if (c.forcedDamage != 0.0f)
            district.wanted.damage = c.forcedDamage;
        for (int i = 0; i < 20; ++i)
        {
            DistrictBlock block;
            block.model = &f.entry;
            block.x = 100.0f + 10.0f * float(i);
            block.y = 50.0f;
            // An angle above a full turn marks a mirrored block, as the transform test at the end
            // also shows. Block 5 is mirrored to prove that this does not change its state or drop
            // it from the count.
            block.angle = i == 5 ? 7.0f : 0.5f;
            block.core = i == 3 && c.block3Core;
            district.blocks.push_back(block);
        }
        if (c.wallOnBlock3)
        {
            // Block 3 stands at x = 100 + 3 x 10 = 130 and y = 50, the middle of this square of
            // side 4. Its neighbours at 120 and 140 are expected to stay, so the hidden count is
            // 1.
            static const ZhqVector2 wall[4] = {{128, 48}, {132, 48}, {132, 52}, {128, 52}};
            static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
            f.blockers.AddTriangleBlocker(wall, 4, indices, 2, 64, nullptr);
            f.blockers.Update();
        }
        for (int i = 0; i < 3; ++i)
            f.Frame();
        const Graphics::FOWMeshVis* vis = Graphics::FOWMeshVisSystem::FindVis(district.blockVisuals.fogVis);
        ASSERT_NE(vis, nullptr);
        ASSERT_EQ(vis->instances.size(), c.shown);
        uint32_t intact = 0;
        for (const Graphics::FOWMeshVisInstance& instance : vis->instances)
            intact += instance.batchMask == kStateWorked ? 1 : 0;
        EXPECT_EQ(intact, c.intact);
        // The record remembers that a blocker hid the block. A core block is never marked, even
        // when the same wall lies across it.
        EXPECT_EQ(district.blocks[3].hiddenByBlockers, c.wallOnBlock3 && !c.block3Core ? 1 : 0);
    }
}

// A visible district's blocks are one model vis, an instance a block placed at its block, and
// every draw carries that placement as its record (the software device's model path draws
// each block where its record puts it, not at the world's origin).
TEST(LandmarkFrameUpdate, VisibleCityBlocksDrawEachAtItsOwnPlace)
{
    VisFixture f;
    ZhqModel::ModelDrawData drawn;
    ZhqModel::ModelDrawItem item;
    item.hStateBlock = 10;
    item.hHandleSet = 1;
    item.nPassBit = 3;
    drawn.m_Draws.PushBack(item);
    struct Release
    {
        ZhqModel::ModelDrawData& data;
        ~Release() { data.m_Draws.Release(); }
    } release{drawn};
    f.entry.m_pDrawData = &drawn;
    f.entry.m_nModelCount = 1;
    f.system.AddCity(1, P(2, 2), 0);
    f.system.AddDistrict(1, P(3, 2), kHarbour);
    f.system.SetDistrictVisibility(1, P(3, 2), 2, 0.0f, 0.0f);
    DistrictRecord& district = f.District(P(3, 2));
    // Both coordinates change with the index, so an instance placed at another block's position
    // would be noticed, and so would one left at the origin.
    for (int i = 0; i < 3; ++i)
    {
        DistrictBlock block;
        block.model = &f.entry;
        block.x = 100.0f + 10.0f * float(i);
        block.y = 50.0f + float(i);
        block.angle = 0.0f;
        district.blocks.push_back(block);
    }
    for (int i = 0; i < 3; ++i)
        f.Frame();
    const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(district.blockVisuals.modelVis);
    ASSERT_NE(vis, nullptr);
    ASSERT_EQ(vis->instances.size(), 3u);
    for (size_t kind = 0; kind < vis->definition.drawSetups.size(); ++kind)
        EXPECT_EQ(vis->definition.drawSetups[kind], &Graphics::ModelVisDrawSetup::WriteObjectToWorld) << kind;
    auto& placed = *const_cast<Graphics::ModelVis*>(vis);
    // The instance ids of a block vis are the indices of the blocks, without the follow mode that
    // the parts of a main model carry.
    for (uint32_t id = 0; id < 3; ++id)
    {
        float world[16];
        vis->definition.transform(0, placed, id, 0, world);
        EXPECT_EQ(world[12], district.blocks[id].x) << id;
        EXPECT_EQ(world[13], district.blocks[id].y) << id;
    }
}

// Each shown block lays the decals of its model that show in its own state; a mirrored block
// lays them flipped.
TEST(LandmarkFrameUpdate, CityBlocksLayTheDecalsOfTheirState)
{
    for (const bool hidden : {false, true})
    {
        SCOPED_TRACE(hidden ? "combat-hidden: none" : "shown");
        VisFixture f(true);
        LandmarkDecal decals[2];
        decals[0].kAABB = {{-1, -1}, {1, 1}};
        decals[0].nStateVisibilityMask = kStateWorked;
        decals[1].kAABB = {{-2, -2}, {2, 2}};
        decals[1].nStateVisibilityMask = kStatePillaged;
        decals[0].nIndices = decals[1].nIndices = 6;
        f.entry.m_pDecals = decals;
        f.entry.m_nDecals = 2;
        f.system.AddCity(1, P(2, 2), 0);
        f.system.AddDistrict(1, P(3, 2), kHarbour);
        f.system.SetDistrictVisibility(1, P(3, 2), 2, 0.0f, 0.0f);
        // With four blocks the damage of 0.5 gives 0.525 x 4 = 2.1, cut to 2. The intact ones are
        // the first two, and the last two take the pillaged decal.
        f.system.SetDistrictDamage(1, P(3, 2), 50, 100); // 2 of 4 intact
        DistrictRecord& district = f.District(P(3, 2));
        // Turns the decals off for the block visuals alone. The blocks are still laid out and
        // built, so the missing set comes from this flag and not from a lack of work.
        district.blockVisuals.noDecals = hidden ? 1 : 0;
        for (int i = 0; i < 4; ++i)
        {
            DistrictBlock block;
            block.model = &f.entry;
            block.x = 100.0f + 10.0f * float(i);
            block.y = 50.0f;
            // 7.0 is more than a full turn, so the last block is mirrored and its decal must be
            // flipped.
            block.angle = i == 3 ? 7.0f : 0.0f;
            district.blocks.push_back(block);
        }
        for (int i = 0; i < 3; ++i)
            f.Frame();
        const DecalSet* set = district.blockVisuals.decalSet;
        if (hidden)
        {
            EXPECT_EQ(set, nullptr);
            continue;
        }
        ASSERT_NE(set, nullptr);
        // Each block's model has two decals and one of them fits its state. Four blocks give four
        // decals; laying both for each would give eight.
        ASSERT_EQ(set->used, 4u) << "one decal of each block's state";
        for (uint32_t d = 0; d < 4; ++d)
        {
            EXPECT_EQ(set->decals[d].decalTemplate->mask & 0xFFu,
                      d < 2 ? uint32_t{kStateWorked} : uint32_t{kStatePillaged});
            // The middle of the decal's rectangle in x must be the x of its block. This ties decal
            // d to block d, which the state check above needs as well.
            EXPECT_NEAR(0.5f * (set->decals[d].rect[0] + set->decals[d].rect[2]), 100.0f + 10.0f * float(d), 1e-4f);
            EXPECT_EQ(set->decals[d].flipBits, d == 3 ? 1 : 0) << "the mirrored block";
        }
    }
}

// One kind-8 blocker covers the blocks of all the city's districts, and goes with the city.
TEST(LandmarkFrameUpdate, ACityGetsOneBlockerOverItsDistrictsBlocks)
{
    VisFixture f;
    CityBlockEntry square;
    square.m_eShape = 1;
    f.system.AddCity(1, P(2, 2), 0);
    f.system.AddDistrict(1, P(3, 2), kHarbour);
    f.system.AddDistrict(1, P(3, 3), kHarbour);
    float x = 100.0f;
    for (uint64_t plot : {P(3, 2), P(3, 3)})
    {
        f.system.SetDistrictVisibility(1, plot, 2, 0.0f, 0.0f);
        DistrictBlock block;
        block.model = &square;
        block.x = x;
        block.y = 50.0f;
        f.District(plot).blocks.push_back(block);
        // The second block is placed 200 further along, at 300, far enough for the two squares not
        // to touch.
        x += 200.0f;
    }
    for (int i = 0; i < 3; ++i)
        f.Frame();
    const CityRecord* city = f.system.FindCity(1);
    ASSERT_NE(city, nullptr);
    // The city keeps its blocker as an untyped pointer, so it has to be cast back before its shape
    // can be read.
    const auto* blocker = static_cast<const Blocker*>(city->blocker);
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->flags & kBlockerKindMask, 8u);
    EXPECT_EQ(blocker->shape.triangles.indexCount, 12u) << "two squares of two triangles";
    // The bounds reach more than 10.5 beyond both block positions, so they take in whole squares
    // and not just the block centres.
    EXPECT_LT(blocker->bounds.minX, 100.0f - 10.5f);
    EXPECT_GT(blocker->bounds.maxX, 300.0f + 10.5f);
    // Walks the large and the small list, since the size of a blocker decides nothing here.
    // Inactive ones are left out: a replaced blocker may still be linked, and counting it would
    // make one city look as if it had two.
    const auto cityBlockers = [&] {
        uint32_t n = 0;
        for (const Blocker* list : {f.blockers.GetLargeList(), f.blockers.GetSmallList()})
            for (const Blocker* b = list; b; b = b->next)
                n += (b->flags & kBlockerActive) && (b->flags & kBlockerKindMask) == 8u ? 1 : 0;
        return n;
    };
    EXPECT_EQ(cityBlockers(), 1u);
    f.system.RemoveDistrict(1, P(3, 2));
    for (int i = 0; i < 3; ++i)
        f.Frame();
    ASSERT_EQ(cityBlockers(), 1u);
    // The old pointer is compared as an address and not read, because its blocker has been
    // released by now. The new one holds a single square, two triangles with 6 indices.
    EXPECT_NE(city->blocker, blocker) << "made again over the district that is left";
    EXPECT_EQ(static_cast<const Blocker*>(city->blocker)->shape.triangles.indexCount, 6u);
    // The last district goes before its city. The blocker must disappear with them rather than
    // stay behind as an empty shape.
    f.system.RemoveDistrict(1, P(3, 3));
    f.system.RemoveCity(1);
    for (int i = 0; i < 3; ++i)
        f.Frame();
    EXPECT_EQ(cityBlockers(), 0u) << "it goes with its city";
}

// A walled district's part of the city blocker follows its outline instead of its core
// blocks; a district of the same city without an outline keeps its blocks' squares.
TEST(LandmarkFrameUpdate, AWalledDistrictsBlockerFollowsItsOutline)
{
    VisFixture f;
    CityBlockEntry square;
    square.m_eShape = 1;
    f.system.AddCity(1, P(2, 2), 0);
    f.system.AddDistrict(1, P(3, 2), kHarbour);
    f.system.AddDistrict(1, P(3, 3), kHarbour);
    float x = 100.0f;
    for (uint64_t plot : {P(3, 2), P(3, 3)})
    {
        f.system.SetDistrictVisibility(1, plot, 2, 0.0f, 0.0f);
        DistrictBlock block;
        block.model = &square;
        block.x = x;
        block.y = 50.0f;
        // Marked as core, because the core blocks are the ones the outline replaces. The second
        // district's block is core too and must still be kept, since that district has no outline.
        block.core = 1;
        f.District(plot).blocks.push_back(block);
        x += 200.0f;
    }
    // A square ring of 4 corners (8 points) well outside the first district's core block.
    WorldView::DistrictOutline& outline = f.District(P(3, 2)).outline;
    // Each corner is pushed twice because an outline holds two points for a corner. The two
    // coincide here, so the ring is a plain square from (60, 10) to (140, 90).
    for (ZhqVector2 corner : {ZhqVector2{60, 10}, ZhqVector2{140, 10}, ZhqVector2{140, 90}, ZhqVector2{60, 90}})
    {
        outline.points.push_back({corner.x, corner.y, 0.0f});
        outline.points.push_back({corner.x, corner.y, 0.0f});
    }
    for (int i = 0; i < 3; ++i)
        f.Frame();
    const CityRecord* city = f.system.FindCity(1);
    ASSERT_NE(city, nullptr);
    const auto* blocker = static_cast<const Blocker*>(city->blocker);
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->flags & kBlockerKindMask, 8u);
    // A fan over 4 corners has 4 - 2 = 2 triangles, so 6 indices, and the other district's square
    // adds 6. The first block's own square would bring the count to 18.
    EXPECT_EQ(blocker->shape.triangles.indexCount, 12u) << "the ring's two fan triangles and the other square";
    EXPECT_NEAR(blocker->bounds.minY, 10.0f, 1e-3f) << "the ring reaches lower than any square";
    EXPECT_NEAR(blocker->bounds.minX, 60.0f, 1e-3f);
    EXPECT_GT(blocker->bounds.maxX, 300.0f + 10.5f) << "the district without an outline keeps its square";
}

// A walled city with a road, through its three passes: the layout pass builds the district's
// outline and offers the route build its six attachments on it; the route build (its connection
// points, kind-4 items naming the entries a road reached) connects entry 0; the road-fit pass
// then walls the outline with the gate at that entry. Without a road the gate stands at the entry
// lowest in y, and no district without a wall set gets walls.
TEST(LandmarkFrameUpdate, AWalledCityWithARoadGetsItsGateWhereTheRoadArrives)
{
    // The city walls of the dynamic-geometry fixture's art, whose ancient era has a gate model.
    DynamicGeometryFixture::DynGeoFixture walls;
    // Declared after the wall art, so it is destroyed before it. The dynamic manager inside keeps
    // using the wall system it is created with below.
    VisFixture f;
    f.dynamic.Create(&walls.system, {12, 8, false});
    // A footprint of 6 by 6 for the base model gives the outline something to go round. The
    // district has no block art, so without it there would be nothing to enclose.
    const ZhqVector2 footprint[4] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    f.entry.m_Obstruction.pPolygonVertices = footprint;
    f.entry.m_Obstruction.nPolygonVertices = 4;
    // From here on the real layout pass runs, whereas most other tests set its results on the
    // records by hand.
    f.system.SetLayoutGeneration(true);
    f.system.AddCity(1, P(2, 2), 0);
    for (uint64_t plot : {P(3, 2), P(3, 3)})
    {
        f.system.AddDistrict(1, plot, kHarbour);
        f.District(plot).mainVisuals.variant = &f.asset;
        f.system.SetDistrictVisibility(1, plot, 2, 0.0f, 0.0f);
    }
    // One of the two districts gets walls. The other is built the same way, so it shows at the end
    // that walls do not spread within the city.
    f.system.AddWallBuilding(1, P(3, 2), N("BUILDING_WALLS"));
    f.dynamic.SetPlotEra(P(3, 2), N("ERA_ANCIENT"));
    for (int i = 0; i < 3; ++i)
        f.Frame();
    const DistrictRecord& walled = f.District(P(3, 2));
    // Six corners of two points each are the least that a ring with an entry towards each of the
    // six neighbours can have.
    ASSERT_GE(walled.outline.points.size(), 12u);
    // An entry stores an index into the ring of points. The remainder wraps it, so an entry at the
    // closing end of the ring leads back to the first point.
    const auto entryPoint = [&](uint32_t entry) {
        return walled.outline.points[walled.outline.entries[entry].index % walled.outline.points.size()];
    };
    // The layout pass's attachments (kind-0 items) sit on the outline's entries.
    PlotSmallItem items[kPlotSmallListSlots];
    ASSERT_EQ(f.plotGrid.GetSmallItems({kPlotSmallListSlots, items}, P(3, 2), PlotKindBit(0)), 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        float at[2];
        // The payload is read as two floats, the position relative to the district. Adding the
        // district's position brings it back to the map, where the outline's points are given.
        std::memcpy(at, items[i].payload, sizeof at);
        EXPECT_NEAR(at[0] + walled.position[0], entryPoint(items[i].value).x, 1e-3f);
        EXPECT_NEAR(at[1] + walled.position[1], entryPoint(items[i].value).y, 1e-3f);
    }

    // The gates are the towers of the gate kind. They are collected anew at each call, because the
    // road-fit pass replaces the towers.
    const auto gates = [&] {
        std::vector<ZhqVector3> at;
        for (const WorldView::Tower* tower : f.dynamic.TowersOf(P(3, 2)))
            if (tower->kind == WorldView::kTowerKindGate)
                at.push_back(tower->position);
        return at;
    };
    // Clears the dirty marks after the pass, as the end of a frame would. A second call then works
    // on what has been marked since and not on the leftovers of the first.
    const auto roadFit = [&] {
        f.system.RunRoadFitPass(0);
        f.plotGrid.ClearDirtyKinds(0xFFFFFFFFu, 0xFFFFFFFFu);
    };
    // No road yet: one gate, at the entry lowest in y. (The route build marks the plots whose
    // route polygons, kind-3 large items, it rebuilt.)
    f.plotGrid.MarkLargeDirty(P(3, 2), PlotKindBit(3));
    roadFit();
    // The comparison is strict, so of several entries with the same lowest y the first one wins.
    uint32_t lowest = 0;
    for (uint32_t e = 1; e < 6; ++e)
        if (entryPoint(e).y < entryPoint(lowest).y)
            lowest = e;
    ASSERT_EQ(gates().size(), 1u);
    EXPECT_EQ(gates()[0].x, entryPoint(lowest).x);
    EXPECT_EQ(gates()[0].y, entryPoint(lowest).y);
    // Picks an entry other than the lowest. The gate then has to move when the road arrives, and a
    // pass that ignored the road would fail.
    const uint32_t road = lowest == 0 ? 1u : 0u;

    // The road arrives at entry `road`: the route build's connection point, then the road fit.
    PlotSmallItem point = {{0, 0}, road, 4};
    f.plotGrid.AddSmallItems(P(3, 2), {1, &point});
    f.plotGrid.MarkLargeDirty(P(3, 2), PlotKindBit(3));
    roadFit();
    ASSERT_EQ(gates().size(), 1u) << "one road, one gate";
    EXPECT_EQ(gates()[0].x, entryPoint(road).x);
    EXPECT_EQ(gates()[0].y, entryPoint(road).y);
    EXPECT_FALSE(f.dynamic.WallRunsOf(P(3, 2)).empty());
    EXPECT_TRUE(f.dynamic.WallRunsOf(P(3, 3)).empty()) << "no wall set on its plot";
    EXPECT_TRUE(f.dynamic.TowersOf(P(3, 3)).empty());

    // The records go first and get three frames to take their visuals down. Then the landmark
    // system is shut down, and the dynamic manager it uses comes last.
    f.system.RemoveDistrict(1, P(3, 2));
    f.system.RemoveDistrict(1, P(3, 3));
    f.system.RemoveCity(1);
    for (int i = 0; i < 3; ++i)
        f.Frame();
    f.system.Shutdown(0);
    f.dynamic.Shutdown();
}

namespace FrameUpdateTests
{
// The block fixture's hexes (radius 60) as the world's 12 x 8 map.
WorldView::WorldInfo CityBlockWorld()
{
    WorldView::WorldInfo world;
    world.mapWidth = 12;
    world.mapHeight = 8;
    // Takes over the fixture's three axes, two components each. Blocks made for those hexes then
    // fit the plots of this world.
    const LandmarkMapDescription hexes = CityBlockFixture::Map();
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 2; ++i)
            world.hexToWorld[axis][i] = hexes.axes[axis][i];
    return world;
}

// City 1 at (2, 2) and its visible district on (3, 2) filled by the block art's generator,
// inside walls when asked, laid out by the real pass over three frames.
DistrictRecord& LayOutBlockDistrict(VisFixture& f, const DistrictArt& art, uint32_t population, bool walled)
{
    // The generator's blocks name their models themselves.
    f.system.SetAttachmentModelReader([](const void* entry) { return static_cast<const LandmarkEntry*>(entry); });
    f.system.SetLayoutGeneration(true);
    f.system.AddCity(1, P(2, 2), 0);
    // The population is set before the first frame, so the first layout already has its final size
    // and the blocks are not generated twice.
    f.system.SetCityPopulation(1, population);
    f.system.AddDistrict(1, P(3, 2), kHarbour);
    DistrictRecord& district = f.District(P(3, 2));
    district.mainVisuals.variant = &f.asset;
    // The record keeps a pointer to the caller's art, so the art has to live until the district
    // has been removed.
    district.art = &art;
    f.system.SetDistrictVisibility(1, P(3, 2), 2, 0.0f, 0.0f);
    if (walled)
        f.system.AddWallBuilding(1, P(3, 2), N("BUILDING_WALLS"));
    // The era is set whether there are walls or not. A walled and an open run of the same district
    // then differ in nothing but the wall building.
    f.dynamic.SetPlotEra(P(3, 2), N("ERA_ANCIENT"));
    for (int i = 0; i < 3; ++i)
        f.Frame();
    return district;
}

// Removes what LayOutBlockDistrict added, fades it out and shuts the systems down.
void ClearBlockDistrict(VisFixture& f)
{
    // Must run before the caller's art and walls go out of scope, because the records still point
    // to them. References to the district are not to be used after it.
    f.system.RemoveDistrict(1, P(3, 2));
    f.system.RemoveCity(1);
    for (int i = 0; i < 3; ++i)
        f.Frame();
    f.system.Shutdown(0);
    f.dynamic.Shutdown();
}
} // namespace FrameUpdateTests

// A walled district without an outline (no footprint, core blocks without bounds) offers the
// route build its core blocks nearest each neighbour through the layout pass, but never one of a
// large model (layout class 8 and up): those roads go to the nearest small block.
TEST(LandmarkFrameUpdate, AWalledDistrictWithoutOutlineOffersOnlyItsSmallBlocksToTheRoads)
{
    // The walls and the blocks are declared before the fixture, so they are destroyed after it and
    // its pointers to them stay valid.
    DynamicGeometryFixture::DynGeoFixture walls;
    CityBlockFixture::CityFixture blocks(CityGeneratorMode::HexSpined);
    // The squares alternate between a large and a small model, the rectangles are large: the
    // blocks nearest the neighbours are large ones.
    CityBlockEntry large, small, largeRectangle;
    // The values differ by layout class: 9 and 8 are on the large side of the limit and 1 is below
    // it. The entries have no bounds, so the core blocks cannot give the district an outline
    // either.
    large.m_eShape = 9;
    small.m_eShape = 1;
    largeRectangle.m_eShape = 8;
    blocks.refs[0] = {&large, 0};
    blocks.refs[1] = {&small, 0};
    blocks.refs[2] = {&largeRectangle, 1};
    const WorldView::WorldInfo world = CityBlockWorld();
    VisFixture f(false, &world);
    f.dynamic.Create(&walls.system, {12, 8, false});
    const DistrictRecord& district = LayOutBlockDistrict(f, blocks.art, 150, true);
    // The rest of the test depends on this: with an outline, the road points would come from its
    // entries and the blocks would not be asked.
    ASSERT_TRUE(district.outline.points.empty());
    // Sorts the core blocks by model, the large rectangles going in with the large squares.
    // Positions are made relative to the district, because the road points are stored that way.
    std::vector<ZhqVector2> smallAt, largeAt;
    for (const DistrictBlock& block : district.blocks)
        if (block.core)
            (block.model == &small ? smallAt : largeAt)
                .push_back({block.x - district.position[0], block.y - district.position[1]});
    // Both lists must have members. Without large blocks the test would prove nothing, and without
    // small ones there would be no place for the roads to go.
    ASSERT_FALSE(largeAt.empty()) << district.blocks.size() << " blocks";
    ASSERT_FALSE(smallAt.empty());
    PlotSmallItem items[kPlotSmallListSlots];
    ASSERT_EQ(f.plotGrid.GetSmallItems({kPlotSmallListSlots, items}, P(3, 2), PlotKindBit(0)), 6u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        float at[2];
        std::memcpy(at, items[i].payload, sizeof at);
        // A point belongs to a list if it lies within a thousandth of one of its blocks in both x
        // and y.
        const auto on = [&](const std::vector<ZhqVector2>& list) {
            return std::any_of(list.begin(), list.end(), [&](ZhqVector2 p) {
                return std::fabs(p.x - at[0]) < 1e-3f && std::fabs(p.y - at[1]) < 1e-3f;
            });
        };
        EXPECT_TRUE(on(smallAt)) << "entry " << items[i].value << " at " << at[0] << ", " << at[1];
        // Checked as well as the line above, so a point that matched both lists would be noticed.
        EXPECT_FALSE(on(largeAt)) << "entry " << items[i].value;
    }
    ClearBlockDistrict(f);
}

// A walled district's outline adds its six road points only where the base variant registered
// none: a variant with a "ROAD" point keeps it (and only it), one without gets the outline's six,
// and a layout pass again replaces the outline's own six rather than keeping them.
TEST(LandmarkFrameUpdate, AWalledDistrictKeepsItsVariantsRoadPoints)
{
    for (const bool variantRoad : {false, true})
    {
        SCOPED_TRACE(variantRoad ? "the variant's road point" : "no road point of its own");
        DynamicGeometryFixture::DynGeoFixture walls;
        VisFixture f;
        f.dynamic.Create(&walls.system, {12, 8, false});
        const ZhqVector2 footprint[4] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
        f.entry.m_Obstruction.pPolygonVertices = footprint;
        f.entry.m_Obstruction.nPolygonVertices = 4;
        if (variantRoad)
        {
            // This attachment has a connection type and no model. It adds a place for a road to
            // join and nothing to draw.
            LandmarkAttachment road;
            ZhqMatrixRow::Translation(road.transform, 2.0f, 1.0f, 0.0f);
            road.connectionType = Platform::HashString("ROAD");
            road.nameHash = N("RoadPoint");
            f.asset.attachments.push_back(road);
        }
        f.system.SetLayoutGeneration(true);
        f.system.AddCity(1, P(2, 2), 0);
        f.system.AddDistrict(1, P(3, 2), kHarbour);
        f.District(P(3, 2)).mainVisuals.variant = &f.asset;
        f.system.SetDistrictVisibility(1, P(3, 2), 2, 0.0f, 0.0f);
        f.system.AddWallBuilding(1, P(3, 2), N("BUILDING_WALLS"));
        f.dynamic.SetPlotEra(P(3, 2), N("ERA_ANCIENT"));
        for (int i = 0; i < 3; ++i)
            f.Frame();
        ASSERT_GE(f.District(P(3, 2)).outline.points.size(), 12u);
        // The buffer lies outside the lambda, so the item found by the call can be read after it.
        PlotSmallItem items[kPlotSmallListSlots];
        const auto roadPoints = [&] {
            return f.plotGrid.GetSmallItems({kPlotSmallListSlots, items}, P(3, 2), PlotKindBit(0));
        };
        ASSERT_EQ(roadPoints(), variantRoad ? 1u : 6u);
        // The two sources are told apart by the value: the variant's point carries the hash of its
        // name, an outline's point the number of its entry, which is 0 for the first.
        EXPECT_EQ(items[0].value, variantRoad ? N("RoadPoint") : 0u) << "an outline's point names its entry";
        // The city grows: its blocks and outline are made again, the road points with them.
        f.system.SetCityPopulation(1, 5);
        for (int i = 0; i < 3; ++i)
            f.Frame();
        EXPECT_EQ(roadPoints(), variantRoad ? 1u : 6u);
    }
}

// Through the layout pass: a walled spined district's outline stands before its spined fill,
// which loses every block across it and keeps those outside. The same district unwalled lays out
// spined blocks across that ring, so the walled one's were culled, not never placed.
TEST(LandmarkFrameUpdate, AWalledSpinedDistrictsBlocksKeepOffItsOutline)
{
    // Holds copies, because the fixture and its records are gone when the walled and the open run
    // are compared.
    struct Laid
    {
        WorldView::DistrictOutline outline;
        std::vector<std::array<ZhqVector2, 4>> spined; // the corners of each non-core block
    };
    // Each run has its own walls, blocks and fixture, so the open run cannot find anything left by
    // the walled one. The population of 200 and the map are the same for both.
    const auto layOut = [](bool walled) {
        DynamicGeometryFixture::DynGeoFixture walls;
        CityBlockFixture::CityFixture blocks(CityGeneratorMode::HexSpined);
        const WorldView::WorldInfo world = CityBlockWorld();
        VisFixture f(false, &world);
        f.dynamic.Create(&walls.system, {12, 8, false});
        const DistrictRecord& district = LayOutBlockDistrict(f, blocks.art, 200, walled);
        Laid laid;
        laid.outline = district.outline;
        for (const DistrictBlock& block : district.blocks)
            if (!block.core)
            {
                // Adds an entry of four corners and has it filled in place. Core blocks are
                // skipped: the outline is built round them, so they say nothing about what was
                // culled.
                EXPECT_TRUE(CityBlockGeneration::BlockCorners(block.model, block.x, block.y, block.angle,
                                                              laid.spined.emplace_back().data()));
            }
        ClearBlockDistrict(f);
        return laid;
    };
    // Takes the outline apart from the blocks, because the open district has none. Its blocks are
    // tested against the ring of the walled run.
    const auto crossing = [](const Laid& laid, const WorldView::DistrictOutline& outline) {
        return std::count_if(laid.spined.begin(), laid.spined.end(), [&](const std::array<ZhqVector2, 4>& corners) {
            return CityBlockGeneration::PolygonOverlapsOutline(corners.data(), 4, outline);
        });
    };
    const Laid walled = layOut(true);
    ASSERT_GE(walled.outline.points.size(), 12u) << "the core blocks give the outline its points";
    // Without this check, a layout that dropped the whole fill would pass the next line with a
    // count of zero.
    EXPECT_FALSE(walled.spined.empty()) << "the spined blocks outside the outline stay";
    EXPECT_EQ(crossing(walled, walled.outline), 0);
    const Laid open = layOut(false);
    EXPECT_TRUE(open.outline.points.empty());
    // The counterpart of the zero above: the same fill without walls does cross the ring, so the
    // walled run really had blocks to lose.
    EXPECT_GT(crossing(open, walled.outline), 0) << open.spined.size() << " spined blocks unwalled";
}

// Through the layout pass: only the district inside the walls gets an outline, and the city
// blocker covers it by the outline; the district outside keeps its footprint-free blocker part.
TEST(LandmarkFrameUpdate, OnlyAWalledDistrictIsLaidOutWithAnOutlineForItsBlocker)
{
    using namespace ArtFixtures;
    // A wall set with an era entry for the default and no models. That is enough for a plot to
    // count as walled and get an outline, which is what this test needs.
    LandmarkArtFixture::Art wallArt({Document(
        "DynamicGeometry",
        Collection("WallSet", Element("CityWalls", Text("Gameplay Name", "Landmark_Walls"),
                                      Collection("Era Art Set", Element("Default", Ref("Era", "Eras", "DEFAULT"))))))});
    ASSERT_TRUE(wallArt.Read());
    WorldView::DynamicGeometryConsumer consumer;
    // The documents must be read before the consumer is configured from them, and the consumer
    // configured before the wall system loads with it.
    consumer.Configure(wallArt.Set());
    WorldView::DynamicSystem walls;
    walls.Load({nullptr, nullptr, nullptr, nullptr, &consumer});
    VisFixture f;
    f.dynamic.Create(&walls, {12, 8, false});
    // The base model's footprint: a square of 6 around the district's centre.
    const ZhqVector2 footprint[4] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    f.entry.m_Obstruction.pPolygonVertices = footprint;
    f.entry.m_Obstruction.nPolygonVertices = 4;
    f.system.SetLayoutGeneration(true);
    f.system.AddCity(1, P(2, 2), 0);
    for (uint64_t plot : {P(3, 2), P(3, 3)})
    {
        f.system.AddDistrict(1, plot, kHarbour);
        f.District(plot).mainVisuals.variant = &f.asset;
        f.system.SetDistrictVisibility(1, plot, 2, 0.0f, 0.0f);
    }
    // Puts the wall set on the plot directly, without a wall building. The call can refuse, and
    // without the walls nothing below would make sense, hence the ASSERT.
    ASSERT_TRUE(f.dynamic.AddWallPlot(P(3, 2), N("Landmark_Walls")));
    for (int i = 0; i < 3; ++i)
        f.Frame();
    const DistrictRecord& walled = f.District(P(3, 2));
    ASSERT_EQ(walled.mainVisuals.variant, &f.asset) << "the fixture's harbour keeps the hand-set base";
    EXPECT_TRUE(f.District(P(3, 3)).outline.points.empty()) << "no wall set on its plot";
    ASSERT_GE(walled.outline.points.size(), 12u);
    // Two points make a corner. A ring of n corners is covered by n - 2 triangles, so 12 points
    // are 6 corners, 4 triangles and 12 indices.
    const uint32_t corners = static_cast<uint32_t>(walled.outline.points.size() / 2);
    const CityRecord* city = f.system.FindCity(1);
    ASSERT_NE(city, nullptr);
    const auto* blocker = static_cast<const Blocker*>(city->blocker);
    ASSERT_NE(blocker, nullptr);
    // Nothing but the walled district's outline: the other has neither outline nor blocks.
    EXPECT_EQ(blocker->shape.triangles.indexCount, 3 * (corners - 2));
    for (const ZhqVector3& p : walled.outline.points)
    {
        EXPECT_GE(p.x, blocker->bounds.minX - 1e-3f);
        EXPECT_LE(p.x, blocker->bounds.maxX + 1e-3f);
    }
    // The footprint ends 3 units from the district's centre. Bounds that reach further on both
    // sides can come from the ring and not from the footprint.
    EXPECT_LT(blocker->bounds.minX, walled.position[0] - 3.0f) << "the ring lies outside the footprint";
    EXPECT_GT(blocker->bounds.maxX, walled.position[0] + 3.0f);
    f.system.RemoveDistrict(1, P(3, 2));
    f.system.RemoveDistrict(1, P(3, 3));
    f.system.RemoveCity(1);
    for (int i = 0; i < 3; ++i)
        f.Frame();
    f.system.Shutdown(0);
    f.dynamic.Shutdown();
    // The wall system is shut down last, because the dynamic manager was created on it and has to
    // let go of it first.
    walls.Shutdown(0);
}

TEST(LandmarkFrameUpdate, BlockTransformsTurnThenMirrorThenMove)
{
    DistrictBlock block;
    block.x = 10;
    block.y = 20;
    block.z = 3;
    // A quarter turn. Vectors are rows here, so row 0 is where x ends up, row 1 where y ends up,
    // and row 3 holds the move.
    block.angle = 1.5707964f;
    ZhqMatrixRow m = LandmarkVisuals::BlockTransform(block);
    EXPECT_NEAR(m.mRow0.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.mRow0.y, 1.0f, 1e-6f) << "x turns to +y";
    EXPECT_NEAR(m.mRow1.x, -1.0f, 1e-6f) << "y turns to -x";
    EXPECT_EQ(m.mRow3.x, 10.0f);
    EXPECT_EQ(m.mRow3.z, 3.0f);
    // About 7.854, more than a full turn, which asks for the mirror; the quarter turn is what
    // remains. The mirror acts on x after the turn, so row 1 changes from -1 to 1 in x, while row
    // 0 points along y and keeps its direction.
    block.angle = 6.28318f + 1.5707964f; // mirrored
    m = LandmarkVisuals::BlockTransform(block);
    // The tolerance is wider than above because 6.28318 falls short of a full turn by about
    // 0.000005, and taking a full turn off the sum loses some float precision as well.
    EXPECT_NEAR(m.mRow0.y, 1.0f, 1e-4f) << "x still turns to +y";
    EXPECT_NEAR(m.mRow1.x, 1.0f, 1e-4f) << "y turned to -x, then mirrored in x";
    EXPECT_EQ(m.mRow3.y, 20.0f) << "moved after both";
}
