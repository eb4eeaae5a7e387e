/*
 * Drives the unit previewer through its public calls and compares slot state, recorded command
 * streams, constant buffers and finally rendered texels with expected values. Controls register
 * views, units are set on those views, a captured frame supplies the time step, targets and
 * lighting, and Render then draws the requested slots. The tests share one global renderer, so the
 * fixture resets it around each of them. Most tests inspect recorded data only; the last one
 * starts a software device and reads the picture back.
 */
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Platform/Utf.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/UnitPreview/UnitPreview.h"
#include "Graphics/UnitPreview/UnitPreviewRenderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/RendererTextures.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "Graphics/WorldView/Units/Tests/UnitContextTestArt.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/UIQuad.h"
#include "Texture/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Graphics::PreviewCamera;
using Graphics::UnitPreviewRenderer;

// Works on the single renderer behind Get(), so units, slots or an enabled flag left by one test
// would leak into the next. Resetting on both sides also protects tests outside this fixture.
class UnitPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override { Renderer().Reset(); }
    void TearDown() override { Renderer().Reset(); }
    static UnitPreviewRenderer& Renderer() { return UnitPreviewRenderer::Get(); }
};

// Takes arrays of exactly three floats by const reference, which lets callers pass braced lists
// such as {1, 2, 3} directly. EXPECT_FLOAT_EQ allows rounding of a few units in the last place,
// and the streamed axis tells which component failed.
void ExpectPreviewCamera(const PreviewCamera& camera, const float (&eye)[3], const float (&at)[3], float fov)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(camera.eye[axis], eye[axis]) << axis;
        EXPECT_FLOAT_EQ(camera.at[axis], at[axis]) << axis;
    }
    EXPECT_FLOAT_EQ(camera.fieldOfView, fov);
}

TEST_F(UnitPreviewTest, FourSlotsLowestFreeFirstAndViewsAreSlotPlusOne)
{
    // A view number is the slot index plus one, which leaves 0 free to mean that no slot was
    // available.
    UnitPreviewRenderer& renderer = Renderer();
    // Five controls: slots 0 to 3, the fifth refused.
    for (uint64_t expected : {1u, 2u, 3u, 4u, 0u})
        EXPECT_EQ(renderer.RegisterView(), expected);

    // View 2 addresses slot 1. The id has bits above the low 32, so code that cut it to 32 bits
    // would return 7 in the check below.
    renderer.SetUnit(2, 0x0000000500000007ull);
    EXPECT_EQ(renderer.GetUnitState(1), 1u);
    // Slot 1's control goes: its unit stays, the next control gets slot 1 again.
    renderer.ReleaseView(2);
    // Use and unit are separate: releasing a view clears the used mark but keeps the id, so the
    // next control that gets the slot finds unit 0x0000000500000007 in it.
    EXPECT_FALSE(renderer.IsSlotUsed(1));
    EXPECT_EQ(renderer.GetUnit(1), 0x0000000500000007ull);
    EXPECT_EQ(renderer.RegisterView(), 2u);
    EXPECT_EQ(renderer.RegisterView(), 0u);

    // Views never handed out change nothing.
    for (uint64_t view : {0ull, 5ull, 99ull, ~0ull})
    {
        // View 0 is the interesting case, because subtracting one from it wraps round to a huge
        // slot index. The range check must therefore refuse it as it refuses 5 and ~0.
        renderer.ReleaseView(view);
        renderer.SetUnit(view, 42);
    }
    // Had one of the bad releases reached a real slot, that slot would now be unused.
    for (uint32_t slot = 0; slot < Graphics::kUnitPreviewSlotCount; ++slot)
        EXPECT_TRUE(renderer.IsSlotUsed(slot)) << slot;
    // Slot 0 was never given a unit, so a 42 here would mean that a bad view number had landed on
    // it.
    EXPECT_EQ(renderer.GetUnit(0), 0u);
}

TEST_F(UnitPreviewTest, UnitsArtChangeRebuildsOnlyUsedSlotsWithAUnitAtTheNextFrame)
{
    UnitPreviewRenderer& renderer = Renderer();
    // On a freshly reset renderer this hands out views 1 to 4 in order, which the literal view
    // numbers below depend on.
    for (int i = 0; i < 4; ++i)
        renderer.RegisterView();
    renderer.SetUnit(1, 10); // slot 0: unit
    renderer.SetUnit(2, 11); // slot 1: unit, then cleared
    renderer.ClearUnit(2);
    renderer.SetUnit(3, 12); // slot 2: unit
    renderer.SetUnit(4, 13); // slot 3: unit, control released
    renderer.ReleaseView(4);
    // Each slot was built once, by its SetUnit. Clearing the unit of slot 1 and releasing slot 3
    // do not count as builds.
    const uint32_t before[] = {1, 1, 1, 1};
    for (uint32_t slot = 0; slot < 4; ++slot)
        ASSERT_EQ(renderer.GetSlot(slot)->builds, before[slot]) << slot;

    // The notification only sets a mark; the rebuild happens inside the next CaptureFrame. Calling
    // that twice shows that one notification causes one rebuild, not one per frame.
    renderer.NotifyUnitsArtChanged();
    renderer.CaptureFrame(0.1f);
    renderer.CaptureFrame(0.1f); // the flag is cleared after one refresh
    // Slots 0 and 2 go from 1 to 2. Slot 1 stays at 1 because it is used but has no unit, and slot
    // 3 because it has a unit but is not used: both conditions must hold.
    const uint32_t after[] = {2, 1, 2, 1};
    for (uint32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(renderer.GetSlot(slot)->builds, after[slot]) << slot;
    // The rebuild keeps the id it was built from, and it does not bring back the unit that was
    // cleared from slot 1.
    EXPECT_EQ(renderer.GetUnit(2), 12u);
    EXPECT_EQ(renderer.GetUnitState(1), 0u);
}

TEST_F(UnitPreviewTest, RenderAdvancesSlotTimeOnlyWhileEnabled)
{
    UnitPreviewRenderer& renderer = Renderer();
    const uint64_t view = renderer.RegisterView();
    KilnUI::ExternalRenderRequest requests[2];
    requests[0].view = view;
    requests[1].view = 0; // a control without a slot is skipped
    // The captured step of 0.25 is what each later Render adds to the time of a slot it draws.
    // Capturing alone does not advance a slot.
    renderer.CaptureFrame(0.25f);

    renderer.Render(requests, 2);
    // Rendering while disabled must leave the time at exactly 0, hence the exact comparison.
    EXPECT_EQ(renderer.GetSlot(0)->time, 0.0);
    renderer.Enable();
    renderer.Render(requests, 2);
    // A count of 0 draws no slot, so no time passes for it. The enabled calls add 0.25 + 0 + 0.25,
    // which gives the 0.5 checked below.
    renderer.Render(requests, 0);
    renderer.Render(requests, 2);
    EXPECT_DOUBLE_EQ(renderer.GetSlot(0)->time, 0.5);
    renderer.Disable();
    // Disabling freezes the time where it was instead of setting it back to 0.
    renderer.Render(requests, 2);
    EXPECT_DOUBLE_EQ(renderer.GetSlot(0)->time, 0.5);
}

TEST_F(UnitPreviewTest, CamerasFromPreviewCamsFallBackToDefaultThenBuiltIn)
{
    Graphics::UnitPreviewCameras& cameras = Renderer().Cameras();
    const float builtInEye[3] = {50, -50, 50};
    const float origin[3] = {0, 0, 0};

    // An empty set, or no "PreviewCams": the built-in camera.
    const auto configure = [&cameras](const std::string& collections) {
        // The set lives only for this call, while Select runs after it, so the checks below also
        // need the cameras to hold their own values. ASSERT_TRUE requires a function that returns
        // void, which this lambda is.
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments({ArtTest::ArtDefDocument("UIPreview", collections)}, set));
        cameras.Configure(set);
    };
    AssetObjects::ArtDefSet empty;
    cameras.Configure(empty);
    // Hash 0 stands for a slot without a camera name; here it matches no element and falls through
    // to the built-in values.
    ExpectPreviewCamera(cameras.Select(0), builtInEye, origin, 45);
    // This document does have an element called "Default", but in another collection. If the
    // collection name were ignored, the count would be 1 and the field of view 10.
    const std::string other =
        ArtTest::CollectionXml("Other", ArtTest::ElementXml("Default", ArtTest::FloatXml("FOV", 10)));
    configure(other);
    EXPECT_EQ(cameras.GetCount(), 0u);

    const std::string rider =
        ArtTest::ElementXml("Rider", ArtTest::Coord3DXml("Eye", 1, 2, 3) + ArtTest::Coord3DXml("At", 4, 5, 6) +
                                         ArtTest::FloatXml("FOV", 30));
    // Missing values keep the default camera's.
    const std::string boat = ArtTest::ElementXml("Boat", ArtTest::FloatXml("FOV", 60));
    configure(other + ArtTest::CollectionXml("PreviewCams", rider + boat));
    ASSERT_EQ(cameras.GetCount(), 2u);
    ExpectPreviewCamera(cameras.Select(Platform::HashString("Rider")), {1, 2, 3}, {4, 5, 6}, 30);
    // Boat gives only a field of view, and there is no "Default" element in this set, so its eye
    // and target come from the built-in camera.
    ExpectPreviewCamera(cameras.Select(Platform::HashString("Boat")), builtInEye, origin, 60);
    // No match and no "Default": built-in.
    ExpectPreviewCamera(cameras.Select(Platform::HashString("Walker")), builtInEye, origin, 45);

    // Only the eye is given, so this fallback takes its target and its field of view of 45 from
    // the built-in camera. The three levels are the named element, then "Default", then the
    // built-in values.
    const std::string fallback = ArtTest::ElementXml("Default", ArtTest::Coord3DXml("Eye", 7, 8, 9));
    configure(ArtTest::CollectionXml("PreviewCams", rider + boat + fallback));
    ExpectPreviewCamera(cameras.Select(Platform::HashString("Walker")), {7, 8, 9}, origin, 45);
    // A "Default" element must not override a camera that was found by name.
    ExpectPreviewCamera(cameras.Select(Platform::HashString("Rider")), {1, 2, 3}, {4, 5, 6}, 30);
}

TEST_F(UnitPreviewTest, LoadRegistersOnceAndArtLoadsReachCamerasAndUnits)
{
    // Configures and listeners run on workers, as in the program; frames stay on this thread.
    Platform::JobManager::Init(2);
    // Load registers the renderer with the global UI manager, so the manager has to be in place
    // before it is called.
    auto* manager = new KilnUI::KilnUI_UIManager();
    KilnUI::KilnUI_UIManager::SetGlobal(manager);
    ArtTest::TempFolder folder;
    ArtTest::MemoryProvider provider;
    provider.Consumer("UIPreview", {"Preview.artdef"}, {});
    // The fallback's field of view of 20 differs from the built-in 45, so the later check can tell
    // a configured camera from an unconfigured one.
    const std::string art = folder.Write(
        "Preview.artdef",
        ArtTest::ArtDefDocument(
            "UIPreview",
            ArtTest::CollectionXml("PreviewCams", ArtTest::ElementXml("Default", ArtTest::FloatXml("FOV", 20)))));
    provider.ArtDefFiles("Preview.artdef", {Platform::Utf8ToUtf16(art)});
    // The world view owns "Units"; the previewer only listens to it.
    provider.Consumer("Units", {"Units.artdef"}, {});
    // An empty document is enough here: the load has to configure the "Units" consumer, and the
    // previewer reacts to that event, not to the contents.
    const std::string units = folder.Write("Units.artdef", ArtTest::ArtDefDocument("Units", ""));
    provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(units)});
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    // Has to come before IssueAllLoads, so that the previewer's camera consumer and its "Units"
    // listener are known when the load pass runs.
    Graphics::UnitPreview_RegisterArtDefConsumers(*ArtDefManager::Get());
    // Plays the part of the world view as the owner of "Units" and counts how often it is
    // configured.
    ArtTest::RecordingConsumer unitArt;
    ArtDefManager::Get()->RegisterConsumer("Units", &unitArt, 1);

    UnitPreviewRenderer& renderer = Renderer();
    const uint64_t view = renderer.RegisterView();
    // A unit and the enabled flag are set before Load on purpose: the checks after it show that
    // Load puts both back to their starting state.
    Graphics::UnitPreview_SetUnit(view, 42);
    Graphics::UnitPreview_Enable();
    Graphics::UnitPreviewSetup setup;
    setup.shadowDepthTarget = 7;
    setup.shadowsOn = true;
    Graphics::UnitPreview_Load(setup);
    EXPECT_EQ(manager->FindExternalRendererByName("UnitPreview"), &renderer);
    EXPECT_FALSE(renderer.IsEnabled());
    // Load drops the unit but keeps the slot registered: the same view number is used again below,
    // and the art change rebuilds it, which happens only for used slots.
    EXPECT_EQ(renderer.GetUnitState(0), 0u);
    EXPECT_EQ(Graphics::UnitPreview_GetSetup().shadowDepthTarget, 7);
    Graphics::UnitPreview_Load(setup); // the manager keeps the first registration
    EXPECT_EQ(manager->FindExternalRendererByName("UnitPreview"), &renderer);

    // Art loads configure the cameras and mark the units for the next captured frame.
    Graphics::UnitPreview_SetUnit(view, 42);
    // The earlier SetUnit calls have already counted as builds, so the checks below are relative
    // to this value.
    const uint32_t builds = renderer.GetSlot(0)->builds;
    ArtDefManager::Get()->IssueAllLoads();
    // The loads run on worker threads; the cameras may be read only after this wait.
    ArtDefManager::Get()->WaitForLoads();
    EXPECT_EQ(renderer.Cameras().GetCount(), 1u);
    EXPECT_FLOAT_EQ(renderer.Cameras().Select(0).fieldOfView, 20);
    // The "Units" load has reached its listener by now but must not have rebuilt anything: that
    // work waits for CaptureFrame on the frame thread, where the slots are used.
    EXPECT_EQ(renderer.GetSlot(0)->builds, builds);
    Graphics::UnitPreview_CaptureFrame(0.25f);
    EXPECT_EQ(renderer.GetSlot(0)->builds, builds + 1);
    // A pass that configures nothing tells nobody; "Units" loaded again does.
    ArtDefManager::Get()->IssueAllLoads();
    ArtDefManager::Get()->WaitForLoads();
    Graphics::UnitPreview_CaptureFrame(0.25f);
    // The files have not changed since the first pass, so nothing is configured, no listener is
    // told and the build count stays at builds + 1.
    EXPECT_EQ(renderer.GetSlot(0)->builds, builds + 1);
    // Asks for one consumer by name, which configures it again even though its files are
    // unchanged. No wait follows, so the frame below relies on the load being finished on return.
    ArtDefManager::Get()->IssueLoadByConsumer("Units");
    Graphics::UnitPreview_CaptureFrame(0.25f);
    EXPECT_EQ(renderer.GetSlot(0)->builds, builds + 2);
    // One configure came from the first full pass and one from the load by name; the second full
    // pass added none.
    EXPECT_EQ(unitArt.Configures(), 2u);
    Graphics::UnitPreview_ClearUnit(view);
    EXPECT_EQ(renderer.GetUnit(0), 0u);

    Graphics::UnitPreview_Enable();
    // Reset also drops the stored setup, so the shadow depth target goes from 7 back to 0.
    Graphics::UnitPreview_Reset();
    EXPECT_FALSE(renderer.IsEnabled());
    EXPECT_EQ(Graphics::UnitPreview_GetSetup().shadowDepthTarget, 0);

    // The order matters: the art manager goes before the job manager whose workers run its loads,
    // and the global UI pointer is cleared before the object it points to is deleted.
    ArtDefManager::Shutdown();
    Platform::JobManager::Shutdown();
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    delete manager;
}

TEST_F(UnitPreviewTest, SlotsAreDrawnAtTwiceTheTextureSizeWithTheirCamerasMatrices)
{
    // Four bytes for each of the 200 x 100 texels. The contents do not matter, because only the
    // size of the texture decides the viewport.
    std::vector<uint8_t> pixels(200 * 100 * 4);
    Texture::ImageDesc image{};
    image.Init(pixels.data(), 0, 28, 200, 100, 1, 1);
    const Graphics::TextureHandle texture = Graphics::Renderer::CreateTextureFromImage(image, "Preview Target");
    ASSERT_NE(texture, 0);

    UnitPreviewRenderer& renderer = Renderer();
    KilnUI::ExternalRenderRequest request;
    request.view = renderer.RegisterView();
    request.texture = texture;
    renderer.Enable();
    renderer.Render(&request, 1);
    const Graphics::UnitPreviewSlot& slot = *renderer.GetSlot(0);
    // Twice 200 x 100. Drawing at double size and reducing afterwards smooths the edges of the
    // picture.
    const float viewport[4] = {0, 0, 400, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(slot.renderView.viewport[i], viewport[i]) << i;
    // The built-in camera, aspect 2, planes 10 and 1000, z up (computed in Python).
    const float projection[4][4] = {
        {1.207107f, 0, 0, 0}, {0, 2.414214f, 0, 0}, {0, 0, -1.010101f, -1}, {0, 0, -10.10101f, 0}};
    // Rows are meant for row vectors, so the translation sits in the last row. The eye (50, -50,
    // 50) is sqrt(7500) = 86.60254 from the origin, which is the -86.60254 there, and the third
    // column is the unit vector from the target to the eye.
    const float view[4][4] = {{0.7071068f, -0.4082483f, 0.5773503f, 0},
                              {0.7071068f, 0.4082483f, -0.5773503f, 0},
                              {0, 0.8164966f, 0.5773503f, 0},
                              {0, 0, -86.60254f, 1}};
    for (int r = 0; r < 4; ++r)
    {
        const ZhqVector4& p = slot.renderView.scene.projection.Row(r);
        const ZhqVector4& v = slot.renderView.scene.view.Row(r);
        const float gotP[4] = {p.x, p.y, p.z, p.w};
        const float gotV[4] = {v.x, v.y, v.z, v.w};
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(gotP[c], projection[r][c], 1e-4f) << r << "," << c;
            EXPECT_NEAR(gotV[c], view[r][c], 1e-4f) << r << "," << c;
        }
    }
    // A UI model view over the slot's bounds, for the doubled target.
    const RenderView& scene = slot.renderView.scene;
    // View comes first in the product because points are row vectors multiplied from the left. The
    // comparison is exact, so the stored product must stem from these same two matrices.
    EXPECT_EQ(scene.viewProjection, scene.view * scene.projection);
    EXPECT_EQ(static_cast<float>(scene.target.width), viewport[2]);
    EXPECT_EQ(scene.sceneMax.z, 128.0f);
    EXPECT_EQ(scene.GetWrapCopyCount(), 1u);

    // A texture the renderer does not know leaves the last drawing as it was.
    request.texture = 0xFFFF;
    renderer.Render(&request, 1);
    EXPECT_FLOAT_EQ(renderer.GetSlot(0)->renderView.viewport[2], 400.0f);
    Graphics::Renderer::ReleaseTexture(texture);
}

// "ClearDS 4" style texts of a stream's sets.
std::vector<std::string> PreviewSets(const Graphics::CommandStream* stream)
{
    std::vector<std::string> sets;
    // A null stream fails the loop condition at once and gives an empty list, so callers need not
    // check for a stream first.
    for (uint32_t i = 0; stream && i < stream->GetSetCount(); ++i)
    {
        const Graphics::CommandSet& set = stream->GetSets()[i];
        switch (set.Kind())
        {
        case Graphics::CommandKind::ClearDS:
            // std::to_string prints floats with six decimals, so a depth of 1 reads "1.000000";
            // the expected texts in the test must be spelled the same way.
            sets.push_back("ClearDS " + std::to_string(set.clearDS.target) + " " + std::to_string(set.clearDS.depth));
            break;
        case Graphics::CommandKind::ClearRT:
            sets.push_back("ClearRT " + std::to_string(set.clearRT.target) + " " +
                           std::to_string(set.clearRT.color[0]) + "," + std::to_string(set.clearRT.color[1]) + "," +
                           std::to_string(set.clearRT.color[2]) + "," + std::to_string(set.clearRT.color[3]));
            break;
        default:
            // Draw sets are identified by their name alone; one without a name becomes "?" because
            // a std::string must not be built from a null pointer.
            sets.push_back(set.name ? set.name : "?");
            break;
        }
    }
    return sets;
}

TEST_F(UnitPreviewTest, FramesStartWithADepthClearAndSlotsClearTheirBackgroundAndShadows)
{
    std::vector<uint8_t> pixels(16 * 8 * 4);
    Texture::ImageDesc image{};
    image.Init(pixels.data(), 0, 28, 16, 8, 1, 1);
    const Graphics::TextureHandle texture = Graphics::Renderer::CreateTextureFromImage(image, "Preview Target");
    ASSERT_NE(texture, 0);
    KilnUI::UIQuad quad;
    // Starts untiled so that the later IsTiling check can only pass if the previewer switched
    // tiling on.
    quad.SetTiling(false);
    // Target 3 is the first of the three frame targets {3, 4, 5} captured below; the four numbers
    // are red, green, blue and alpha.
    const std::string yellow = "ClearRT 3 1.000000,1.000000,0.000000,1.000000";
    // The model passes record a set per row (plain and mirrored), in their places on the slot's
    // stream after its clears; the blit follows on the slot blitter's stream.
    // Without an effect the slot's effects record no set.
    const std::vector<std::string> kScene = {"Models Visual",       "Models Visual", "Models Blend ZPrime",
                                             "Models Blend ZPrime", "Models Blend",  "Models Blend Mirrored"};
    // The first list is taken by value because it is extended and returned, while the shared scene
    // list stays unchanged for the other cases.
    const auto with = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const struct
    {
        bool shadows;
        bool background;
        std::vector<std::string> slotSets;
    } cases[] = {
        {false, false, with({yellow}, kScene)},
        {true, false,
         with({"ClearDS 7 1.000000", "Models Shadow", "Models Shadow", "ClearRT 8 0.000000,0.000000,0.000000,0.000000",
               "Models OSM", "Models OSM", yellow},
              kScene)},
        {false, true, with({"Previewer UIQuad"}, kScene)},
    };
    for (const auto& c : cases)
    {
        // Labels the cases 0, 2 and 1 in failure messages: shadows count 2 and the background
        // counts 1.
        SCOPED_TRACE(c.shadows * 2 + c.background);
        UnitPreviewRenderer& renderer = Renderer();
        renderer.Reset();
        // The setup holds only a pointer to this system, and it is created anew for each case. The
        // slot that uses it is therefore released at the end of the loop body, before the system
        // goes out of scope.
        Graphics::VisualEffectSystem effects;
        Graphics::UnitPreviewSetup setup;
        setup.effectSystem = &effects;
        setup.shadowsOn = c.shadows;
        setup.shadowDepthTarget = 7;
        setup.shadowOsmTarget = 8;
        setup.shadowMap = 9;
        Graphics::UnitPreview_Load(setup);
        Graphics::UnitPreviewLighting lighting;
        // Two distinct values far apart in the block show that the lighting is carried over as a
        // whole and not just its first vector.
        lighting.vectors[16][3] = 2.5f;
        lighting.vectors[1][0] = -1.0f;
        Graphics::UnitPreview_CaptureFrame(0.1f, {3, 4, 5}, lighting);
        EXPECT_EQ(renderer.GetLighting().vectors[16][3], 2.5f);
        EXPECT_EQ(renderer.GetLighting().vectors[1][0], -1.0f);
        KilnUI::ExternalRenderRequest request;
        request.view = renderer.RegisterView();
        request.texture = texture;
        request.sourceQuad = c.background ? &quad : nullptr;
        // The stream is created by RegisterView, before the first drawing, so later calls can rely
        // on it while the slot is in use.
        ASSERT_NE(renderer.GetSlot(0)->stream, nullptr);
        // Nothing is recorded while disabled.
        renderer.Render(&request, 1);
        EXPECT_TRUE(PreviewSets(renderer.GetCommandStream()).empty());
        EXPECT_TRUE(PreviewSets(renderer.GetSlot(0)->stream).empty());
        Graphics::UnitPreview_Enable();
        renderer.Render(&request, 1);
        // The depth clear of target 4 is shared by the frame and goes on the renderer's own
        // stream; what belongs to a single slot goes on that slot's stream.
        EXPECT_EQ(PreviewSets(renderer.GetCommandStream()), std::vector<std::string>{"ClearDS 4 1.000000"});
        EXPECT_EQ(PreviewSets(renderer.GetSlot(0)->stream), c.slotSets);
        if (c.background)
        {
            // The control's quad was sized to the doubled region and drawn tiled.
            EXPECT_EQ(quad.GetSize(), ZhqVector2(32, 16));
            EXPECT_TRUE(quad.IsTiling());
        }
        // The effects drew with the frame's third target and the setup's shadow map; the models'
        // build started at the slot's time.
        EXPECT_EQ(renderer.GetSlot(0)->effects.GetFrame().thirdTarget, 5);
        EXPECT_EQ(renderer.GetSlot(0)->effects.GetFrame().shadowMap, 9);
        // Compared with the slot's own time and not with a number, because models and slot have to
        // run on the same clock.
        EXPECT_DOUBLE_EQ(renderer.GetSlot(0)->models->GetTime(), renderer.GetSlot(0)->time);
        // The 32 x 16 region of the frame colour target is reduced onto the 16 x 8 texture.
        const Graphics::CommandStream* blits = renderer.GetSlot(0)->blitter.GetStream();
        ASSERT_NE(blits, nullptr);
        EXPECT_EQ(PreviewSets(blits), std::vector<std::string>{"Subrect Blit"});
        const Graphics::CommandSet& blit = blits->GetSets()[0];
        // Handles 3, 4 and 5 are where the slot was drawn; the blit must write to the control's
        // texture instead.
        EXPECT_EQ(blit.surface.targets[0], texture);
        // The flag shares one word with the command kind, so it is picked out with a mask and not
        // compared as a whole.
        EXPECT_NE(blit.flagsAndKind & ::Blitter::kWholeTargetFlag, 0u) << "the whole texture";
        const Graphics::DrawRecord& draw = blits->GetNode()->GetDraws()[0];
        EXPECT_EQ(draw.method, 2) << "with exposure 1";
        ASSERT_EQ(draw.constantSize, ::Blitter::kConstantBytes);
        // The constant block is read as floats in groups of four: 6 and 7 hold the source scale, 8
        // to 11 the destination rectangle and 14 the exposure.
        const float* constants = reinterpret_cast<const float*>(draw.constants);
        // The destination is the whole texture; exposure 1.
        const float destinationRect[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(constants[8 + i], destinationRect[i]) << i;
        EXPECT_EQ(constants[14], 1.0f);
        // The frame's colour here is a bare handle with no record: its size counts as 1.
        EXPECT_FLOAT_EQ(constants[6], 32.0f);
        EXPECT_FLOAT_EQ(constants[7], 16.0f);
        // Freeing the slot frees its stream.
        renderer.ReleaseView(request.view);
        EXPECT_EQ(renderer.GetSlot(0)->stream, nullptr);
    }
    Graphics::Renderer::ReleaseTexture(texture);
}

// A slot's sets are made with the slot, bound to each other, given the held unit by the unit
// context, reset on every change, and released with the slot.
TEST_F(UnitPreviewTest, SlotSetsFollowTheUnitContextAndLiveWithTheSlot)
{
    Graphics::VisualEffectSystem effects;
    UnitArtDefinitions art;
    // Sets up the definitions that AddUnit looks "UNIT_WARRIOR" up in, so it has to run before the
    // unit is added.
    UnitContextTest::Configure(art);
    Graphics::UnitContext units;
    units.Load(&art, nullptr);
    units.Create({}, {}, {});
    // Unit 42 is the only one this context holds. The steps below use 7 as an id it does not know.
    ASSERT_NE(units.AddUnit(0, 42, 0, Platform::HashString("UNIT_WARRIOR"), 0, 0, 0, 0, 0, 0), -1);
    Graphics::UnitPreviewSetup setup;
    setup.effectSystem = &effects;
    setup.unitContext = &units;
    // The previewer uses this set as the pattern for the two it makes per slot, so it must exist
    // before RegisterView.
    setup.viewConstants = Graphics::Renderer::CreateConstantSet(3, 300);
    ASSERT_NE(setup.viewConstants, 0);
    UnitPreviewRenderer& renderer = Renderer();
    renderer.Load(setup);
    const uint64_t view = renderer.RegisterView();
    // The reference stays valid after ReleaseView: releasing empties the slot but does not destroy
    // it, and the last checks read it again.
    const Graphics::UnitPreviewSlot& slot = *renderer.GetSlot(0);
    EXPECT_EQ(effects.GetLiveContexts(), 1u);
    // Two constant sets of the view constants' kind and size, the slot's own.
    Graphics::BufferRecord shared, a, b;
    ASSERT_TRUE(Graphics::Renderer::GetConstantSetInfo(setup.viewConstants, shared));
    ASSERT_TRUE(Graphics::Renderer::GetConstantSetInfo(slot.constantsA, a));
    ASSERT_TRUE(Graphics::Renderer::GetConstantSetInfo(slot.constantsB, b));
    // A and B must differ because one drawing fills both, A with the camera's view and B with the
    // light's. With a shared set the second write would replace the first.
    EXPECT_NE(slot.constantsA, slot.constantsB);
    EXPECT_NE(slot.constantsA, setup.viewConstants);
    EXPECT_EQ(a.words[1], shared.words[1]);
    EXPECT_EQ(b.words[1], shared.words[1]);
    EXPECT_EQ(a.type, shared.type);
    // The handles are copied here because the slot's fields read 0 after the release, yet the test
    // must still ask whether those two sets are gone.
    const uint16_t constants[2] = {slot.constantsA, slot.constantsB};
    EXPECT_EQ(slot.effects.GetModels(), slot.models.get());
    ASSERT_TRUE(slot.models->IsInitialized());
    EXPECT_EQ(slot.models->GetSlotCount(), 1u) << "a preview's models build on the calling thread";
    // The models record into the slot's own stream, which is what places their passes between the
    // slot's clears and its blit.
    EXPECT_EQ(slot.models->GetPassStream(), slot.stream);
    const uint32_t capacities[4] = {32, 64, 1500, 64};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(slot.effects.GetConfig().capacities[i], capacities[i]) << i;
    EXPECT_FALSE(slot.effects.GetConfig().flag);

    const struct
    {
        const char* step;
        uint64_t unit; // 0: ClearUnit
        std::vector<uint64_t> instances;
        uint32_t state;
    } kSteps[] = {
        {"held unit", 42, {42}, 1},
        {"unit not held", 7, {}, 1},
        {"held again", 42, {42}, 1},
        {"cleared", 0, {}, 0},
    };
    // Registering the view may already have reset the effects, so only the increase per step is
    // checked.
    uint32_t resets = slot.effects.GetResets();
    for (const auto& step : kSteps)
    {
        if (step.unit)
            renderer.SetUnit(view, step.unit);
        else
            renderer.ClearUnit(view);
        EXPECT_EQ(Graphics::UnitContext::PreviewUnits(*slot.models), step.instances) << step.step;
        EXPECT_EQ(renderer.GetUnitState(0), step.state) << step.step;
        // Each step resets the effects exactly once, also when the unit is unknown or cleared;
        // otherwise effects of the previous unit would stay in the picture.
        EXPECT_EQ(slot.effects.GetResets(), ++resets) << step.step;
    }
    // The last step cleared the unit, so this also shows that ClearUnit leaves the camera chosen
    // for unit 42 in place.
    EXPECT_EQ(slot.cameraNameHash, Platform::HashString("UNIT_WARRIOR")) << "the camera of the unit's art type";

    // An art change rebuilds the held unit into emptied sets at the next frame.
    renderer.SetUnit(view, 42);
    renderer.NotifyUnitsArtChanged();
    renderer.CaptureFrame(0.1f);
    EXPECT_EQ(Graphics::UnitContext::PreviewUnits(*slot.models), std::vector<uint64_t>{42});
    // SetUnit gives one reset and the rebuild after the art change the other.
    EXPECT_EQ(slot.effects.GetResets(), resets + 2);

    renderer.ReleaseView(view);
    EXPECT_EQ(effects.GetLiveContexts(), 0u);
    // The variable a only receives the output here; what counts is that the lookup of each freed
    // handle fails.
    for (uint16_t set : constants)
        EXPECT_FALSE(Graphics::Renderer::GetConstantSetInfo(set, a)) << set;
    EXPECT_EQ(slot.constantsA, 0);
    // The pattern set belongs to the test, not to the slot, so releasing the view does not free
    // it.
    Graphics::Renderer::ReleaseConstantSet(setup.viewConstants);
    // The model set object is kept, only shut down, so the slot can be handed out again and its
    // pointer may still be followed here.
    EXPECT_FALSE(slot.models->IsInitialized());
    EXPECT_TRUE(Graphics::UnitContext::PreviewUnits(*slot.models).empty());
    EXPECT_EQ(renderer.GetUnit(0), 42u); // the unit stays with the freed slot
}

// Rows of four floats of a mapped constant set.
std::vector<float> PreviewConstantRows(uint16_t set, uint32_t firstRow, uint32_t rows)
{
    const uint8_t* bytes = Graphics::Renderer::MapBuffer(set);
    std::vector<float> values(rows * 4);
    if (bytes)
        std::memcpy(values.data(), bytes + firstRow * 16, values.size() * sizeof(float));
    return values;
}

// Flattens row by row, so the element in row r and column c is found at r * 4 + c.
std::vector<float> PreviewMatrixRows(const ZhqMatrixRow& m)
{
    std::vector<float> values;
    for (int r = 0; r < 4; ++r)
        values.insert(values.end(), {m.Row(r).x, m.Row(r).y, m.Row(r).z, m.Row(r).w});
    return values;
}

// Each drawing writes the camera's view into set A and, for the shadow passes, the same view
// with the light's two matrices into set B; a set smaller than the block takes what fits.
TEST_F(UnitPreviewTest, DrawingWritesTheViewConstantsOfBothSets)
{
    std::vector<uint8_t> pixels(16 * 8 * 4);
    Texture::ImageDesc image{};
    image.Init(pixels.data(), 0, 28, 16, 8, 1, 1);
    const Graphics::TextureHandle texture = Graphics::Renderer::CreateTextureFromImage(image, "Preview Constants");
    ASSERT_NE(texture, 0);
    ZhqMatrixRow projection, view, viewProjection;
    // The expected matrices are built here from the built-in camera's numbers, not read from the
    // slot, so a wrong camera shows up. Aspect 2 is the texture's 16 / 8.
    ZhqMatrixRow::PerspectiveFov(projection, 45.0f * static_cast<float>(M_PI / 180.0), 2.0f, 10.0f, 1000.0f);
    ZhqMatrixRow::LookAt(view, ZhqVector3(50, -50, 50), ZhqVector3(0, 0, 0), ZhqVector3(0, 0, 1));
    ZhqMatrixRow::Multiply(viewProjection, view, projection);

    const struct
    {
        uint32_t setBytes;
        uint32_t rowsWritten;
    } cases[] = {{Graphics::kUnitPreviewConstantBytes, Graphics::kPreviewRowCount}, {64, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setBytes);
        UnitPreviewRenderer& renderer = Renderer();
        renderer.Reset();
        Graphics::UnitPreviewSetup setup;
        setup.viewConstants = Graphics::Renderer::CreateConstantSet(3, c.setBytes);
        ASSERT_NE(setup.viewConstants, 0);
        Graphics::UnitPreview_Load(setup);
        Graphics::UnitPreviewLighting lighting;
        // The sun crosses a vector boundary: it is the last float of vector 0 and the first two of
        // vector 1, here (0, 0, 2).
        lighting.vectors[0][3] = 0.0f; // the sun: the fourth to sixth floats
        lighting.vectors[1][0] = 0.0f;
        lighting.vectors[1][1] = 2.0f;
        lighting.vectors[16][2] = 7.5f;
        Graphics::UnitPreview_CaptureFrame(0.25f, {3, 4, 5}, lighting);
        Graphics::UnitPreview_Enable();
        KilnUI::ExternalRenderRequest request;
        request.view = renderer.RegisterView();
        request.texture = texture;
        // The slot's scene is lit through a grid of 48 x 40 cells from (-1000, -600).
        DynLightGridRecord grid;
        grid.originX = -1000.0f;
        grid.originY = -600.0f;
        grid.cellWidth = 48.0f;
        grid.cellHeight = 40.0f;
        // The lights are stored with the view and have to be set before Render, which writes them
        // into the constants.
        renderer.SetLights(request.view, grid);
        renderer.Render(&request, 1);
        const Graphics::UnitPreviewSlot& slot = *renderer.GetSlot(0);
        const Graphics::UnitPreviewView& drawn = slot.renderView;

        // Builds the expected block in order: view-projection in rows 0 to 3, view in 4 to 7,
        // projection in 8 to 11 and the light's view-projection in 12 to 15. The light's matrix is
        // taken from the slot, as the shadow test checks its geometry separately.
        std::vector<float> mainRows = PreviewMatrixRows(viewProjection);
        for (const ZhqMatrixRow* m :
             std::initializer_list<const ZhqMatrixRow*>{&view, &projection, &drawn.shadowViewProjection})
        {
            const std::vector<float> rows = PreviewMatrixRows(*m);
            mainRows.insert(mainRows.end(), rows.begin(), rows.end());
        }
        // Row 16. One frame of 0.25 has been drawn, so time and step are equal, and the
        // reciprocals are those of the doubled 32 x 16 region, not of the 16 x 8 texture.
        mainRows.insert(mainRows.end(), {0.25f, 0.25f, 1.0f / 32.0f, 1.0f / 16.0f}); // time, step, 1/W, 1/H
        mainRows.insert(mainRows.end(), {0.0f, 0.0f, 2.0f, 0.0f});                   // the sun
        mainRows.insert(mainRows.end(), {-64.0f, -64.0f, 64.0f, 64.0f});             // bounds
        // Rows 19 to 31 stay zero; row 32 the grid constants (Python's reciprocals), then the
        // captured lighting.
        mainRows.resize(Graphics::kPreviewRowLightGrid * 4, 0.0f);
        int status = 0;
        const std::string reciprocals = WorldViewTest::RunCapturingOutput(
            WorldViewTest::PythonWith("struct") +
                " -c \"import struct; f=lambda v: struct.unpack('f', struct.pack('f', v))[0]; "
                "print(repr(f(1/48.0)), repr(f(1/40.0)))\"",
            status);
        ASSERT_EQ(status, 0) << reciprocals;
        float inverseWidth = 0.0f, inverseHeight = 0.0f;
        ASSERT_EQ(std::sscanf(reciprocals.c_str(), "%f %f", &inverseWidth, &inverseHeight), 2) << reciprocals;
        mainRows.insert(mainRows.end(), {-1000.0f, -600.0f, inverseWidth, inverseHeight});
        for (const auto& vector : lighting.vectors)
            mainRows.insert(mainRows.end(), vector, vector + 4);
        ASSERT_EQ(mainRows.size(), Graphics::kPreviewRowCount * 4u);
        // The grid row exists only in the full block; the 64-byte set ends long before it.
        if (c.rowsWritten == Graphics::kPreviewRowCount)
        {
            const std::vector<float> gridRow = PreviewConstantRows(slot.constantsA, Graphics::kPreviewRowLightGrid, 1);
            EXPECT_EQ(gridRow, (std::vector<float>{-1000.0f, -600.0f, inverseWidth, inverseHeight}));
        }
        // Set B equals set A except for two matrices: rows 0 to 3 become the light's
        // view-projection, and rows 12 to 15, from float 48 on, the light's view. The camera's own
        // view and projection stay in both.
        std::vector<float> shadowRows = mainRows;
        const std::vector<float> lightVP = PreviewMatrixRows(drawn.shadowViewProjection);
        const std::vector<float> lightView = PreviewMatrixRows(drawn.shadowView);
        std::copy(lightVP.begin(), lightVP.end(), shadowRows.begin());
        std::copy(lightView.begin(), lightView.end(), shadowRows.begin() + 48);
        // Cuts both expectations to what fits the set: the full row count in the first case, 16
        // floats in the second.
        mainRows.resize(c.rowsWritten * 4);
        shadowRows.resize(c.rowsWritten * 4);

        const std::vector<float> a = PreviewConstantRows(slot.constantsA, 0, c.rowsWritten);
        const std::vector<float> b = PreviewConstantRows(slot.constantsB, 0, c.rowsWritten);
        ASSERT_EQ(a.size(), mainRows.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_NEAR(a[i], mainRows[i], 1e-4f) << "A " << i;
            EXPECT_NEAR(b[i], shadowRows[i], 1e-4f) << "B " << i;
        }
        // Past the asked size nothing is written.
        if (c.rowsWritten < Graphics::kPreviewRowCount)
        {
            EXPECT_EQ(PreviewConstantRows(slot.constantsA, c.rowsWritten, 1), std::vector<float>(4, 0.0f));
        }
        renderer.ReleaseView(request.view);
        Graphics::Renderer::ReleaseConstantSet(setup.viewConstants);
    }
    Graphics::Renderer::ReleaseTexture(texture);
}

// The light's box holds the slot's bounds, whatever the sun, and a sun of length 0 looks down.
TEST_F(UnitPreviewTest, ShadowSetUpHoldsTheBoundsForEverySun)
{
    // Covers a zero vector, a sun straight overhead, slanted ones, one exactly on the horizon and
    // one with a NaN. Overhead and zero are the hard cases for a look-at matrix, since the
    // direction can be parallel to the up vector or have no length.
    const float suns[][3] = {{0, 0, 0}, {0, 0, 5}, {1, 0, 1}, {0.3f, -0.5f, 0.8f}, {0, 1, 0}, {NAN, 0, 1}};
    for (const auto& sun : suns)
    {
        SCOPED_TRACE(testing::Message() << sun[0] << "," << sun[1] << "," << sun[2]);
        Graphics::UnitPreviewView view;
        std::copy(sun, sun + 3, view.sun);
        const float bounds[4] = {-64, -64, 64, 64};
        std::copy(bounds, bounds + 4, view.bounds);
        Graphics::UnitPreviewView_DeriveShadows(view);
        const ZhqMatrixRow& m = view.shadowViewProjection;
        // Tests the eight corners of the box over the bounds, from the ground to a height of 20.
        // The projection is linear, so if the corners are inside, everything between them is too.
        for (float x : {-64.0f, 64.0f})
            for (float y : {-64.0f, 64.0f})
                for (float z : {0.0f, 20.0f})
                {
                    float clip[4];
                    for (int col = 0; col < 4; ++col)
                    {
                        // Picks one column of the matrix: a row vector times the matrix gives
                        // clip[col] = x * m0 + y * m1 + z * m2 + m3, with the translation in the
                        // last row.
                        const auto at = [&](int r) { return PreviewMatrixRows(m)[r * 4 + col]; };
                        clip[col] = x * at(0) + y * at(1) + z * at(2) + at(3);
                    }
                    // A w of 1 at each corner means the light's projection is parallel, so x, y
                    // and z can be compared with the limits without a division.
                    EXPECT_FLOAT_EQ(clip[3], 1.0f);
                    EXPECT_LE(std::fabs(clip[0]), 1.0f) << x << "," << y << "," << z;
                    EXPECT_LE(std::fabs(clip[1]), 1.0f) << x << "," << y << "," << z;
                    // Depth runs from 0 to 1 in Direct3D, unlike x and y, which run from -1 to 1.
                    EXPECT_GE(clip[2], 0.0f) << x << "," << y << "," << z;
                    EXPECT_LE(clip[2], 1.0f) << x << "," << y << "," << z;
                }
    }
    // No sun, or one that is not a number: the light looks straight down.
    Graphics::UnitPreviewView down;
    Graphics::UnitPreviewView_DeriveShadows(down);
    for (const float noSun : {0.0f, NAN})
    {
        Graphics::UnitPreviewView none;
        std::fill(none.sun, none.sun + 3, noSun);
        Graphics::UnitPreviewView_DeriveShadows(none);
        // The exact comparison also rules out NaNs in the result, since a NaN does not equal even
        // itself.
        EXPECT_EQ(PreviewMatrixRows(none.shadowView), PreviewMatrixRows(down.shadowView)) << noSun;
    }
}

// The world view hands over its lighting with every frame it renders.
TEST_F(UnitPreviewTest, WorldViewFramesHandOverTheirSun)
{
    RenderView view;
    view.frameTime = 0.5f;
    // The previewer has not been enabled here, so this also shows that the lighting arrives
    // without it.
    WorldView_Render(0, view, WorldGrid{});
    const ZhqVector3 sun = WorldView_GetSunDirection();
    // Read through a flat pointer because the sun's three floats, 3 to 5, lie across the first two
    // vectors.
    const float* floats = &Renderer().GetLighting().vectors[0][0];
    EXPECT_EQ(floats[3], sun.x);
    EXPECT_EQ(floats[4], sun.y);
    EXPECT_EQ(floats[5], sun.z);
}

// A slot's grid constants: the origin and the cells' reciprocal sizes; a grid without cells
// gives reciprocals of 0 rather than infinities.
TEST_F(UnitPreviewTest, GridConstantsSitInSlot32)
{
    float rows[Graphics::kPreviewRowCount][4];
    // Bytes of 0xFF make each float a NaN, which compares unequal to itself. The check on row 31
    // below therefore holds only as long as that row has not been written.
    std::memset(rows, 0xFF, sizeof(rows));
    DynLightGridRecord grid;
    grid.originX = 32.0f;
    grid.originY = -8.0f;
    grid.cellWidth = 4.0f;
    grid.cellHeight = 0.5f;
    DynLightContext::GetGridConstants(grid, rows);
    // The cell sizes 4 and 0.5 become 0.25 and 2, which single precision represents exactly.
    EXPECT_EQ(std::vector<float>(rows[32], rows[32] + 4), (std::vector<float>{32.0f, -8.0f, 0.25f, 2.0f}));
    EXPECT_NE(rows[31][0], rows[31][0]); // untouched (NaN bits)
    // Row 32 still holds the values from the call above, so the zeros also prove that an empty
    // grid overwrites the row instead of skipping it.
    DynLightContext::GetGridConstants(DynLightGridRecord{}, rows);
    EXPECT_EQ(std::vector<float>(rows[32], rows[32] + 4), std::vector<float>(4, 0.0f));
}

// The preview's effects over the software device: the world's system lends a slot its particle
// definitions, and an effect played into the slot's model set (as its models' triggers play
// them) draws its particles in the slot's passes, reduced onto the control's texture.
namespace PreviewParticles
{
// Ties three places together: the prepared blob, the definition list and the effect's blob name
// have to carry the same key for the effect to find its particles.
constexpr uint64_t kPreviewKey = 11;
BlobFixture::Blob g_PreviewBlob; // read in place while the slot's particles run
// A plain function that ignores its argument, which is why the blob has to be a global. The entry
// points at the blob's bytes without copying them, so the blob must not change while particles use
// it.
std::vector<Graphics::VFXDefinitionBlob> PreviewDefinitions(void*)
{
    return {{"PreviewEffect", g_PreviewBlob.Data(), g_PreviewBlob.Size(), kPreviewKey, nullptr}};
}

class UnitPreviewPictureTest : public UnitPreviewTest
{
protected:
    void SetUp() override
    {
        UnitPreviewTest::SetUp();
        m_Device.Start();
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(WORLD_VIEW_SHADER_PACKAGE_DIR));
    }
    void TearDown() override
    {
        // The renderer is reset while the device is still running, because slots own streams and
        // constant sets that have to be given back to it.
        UnitPreviewTest::TearDown();
        m_Device.Stop();
    }
    WorldViewTestRenderer m_Device;
};

// The texel at (x, y) of a texture of that width, as 0xAABBGGRR.
uint32_t PreviewTexel(uint16_t texture, uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    ID3D12Resource* resource = Graphics::Internal::AcquireTextureResource(texture);
    if (!resource)
        return 0;
    std::vector<uint32_t> texels(size_t{width} * height);
    const bool read = D3D12Test::ReadResourceBytes(resource, 0, texels.data(), texels.size() * 4);
    // Gives back the reference taken by the acquire, before the result is looked at, so that a
    // failed read releases it too.
    resource->Release();
    // Texels lie row after row: in a texture 16 wide, (8, 4) is texel 4 * 16 + 8 = 72.
    return read ? texels[size_t{y} * width + x] : 0;
}

TEST_F(UnitPreviewPictureTest, AnEffectOfTheSlotsModelsShowsItsParticlesColour)
{
    // Four large quads of one colour, long-lived, burst at the unit's feet.
    g_PreviewBlob = BlobFixture::Write(
        R"({"chunks": [{"type": 0, "name": "E0", "emitter": {"burst": 4, "renderType": 1, "extents": [12, 12, 0, 0],)"
        R"( "colour": [1, 1, 1, 1], "parameter0": [0.2, 0.4, 1, 1], "parameter1": [0.2, 0.4, 1, 1],)"
        R"( "parameter2": [0.2, 0.4, 1, 1], "parameter3": [0.2, 0.4, 1, 1], "floats": {"108": 100}}}]})");
    ASSERT_FALSE(g_PreviewBlob.bytes.empty());
    // The blob has to be prepared in place before a particle system reads it, under the key that
    // is used to look it up later.
    ASSERT_TRUE(Particle::PrepareDefinitionBlob(g_PreviewBlob.Data(), g_PreviewBlob.Size(), kPreviewKey));
    Particle::ParticleSystem worldParticles;
    Graphics::ParticleSystemEffects worldEffects(worldParticles);
    // Gives the world's effects the function that lists the definitions; the slot's own system
    // gets its definitions through the world's.
    worldEffects.SetStartSource(nullptr, &PreviewDefinitions);
    const uint16_t viewConstants = Graphics::Renderer::CreateConstantSet(3, 300);
    worldEffects.SetViewConstants(viewConstants);
    Graphics::VisualEffectSystem world;
    world.SetParticles(&worldEffects);
    world.Configure(Graphics::VFXSettings{});

    // The control's render texture and the frame targets the slot draws into at twice its size.
    constexpr uint32_t kW = 16, kH = 8;
    Graphics::RenderTextureDesc textureDesc;
    textureDesc.width = kW;
    textureDesc.height = kH;
    const uint16_t texture = Graphics::Renderer::CreateRenderTexture(textureDesc, "Preview Texture", 0);
    Graphics::RenderTextureDesc colourDesc;
    colourDesc.width = 2 * kW;
    colourDesc.height = 2 * kH;
    const uint16_t colour = Graphics::Renderer::CreateRenderTexture(colourDesc, "Preview Frame", 0);
    Graphics::DepthTargetDesc depthDesc;
    depthDesc.width = 2 * kW;
    depthDesc.height = 2 * kH;
    const uint16_t depth = Graphics::Renderer::CreateDepthTarget(depthDesc, 0);
    ASSERT_TRUE(texture != 0 && colour != 0 && depth != 0 && viewConstants != 0);

    UnitPreviewRenderer& renderer = Renderer();
    Graphics::UnitPreviewSetup setup;
    setup.effectSystem = &world;
    setup.viewConstants = viewConstants;
    renderer.Load(setup);
    KilnUI::ExternalRenderRequest request;
    request.view = renderer.RegisterView();
    request.texture = texture;
    const Graphics::UnitPreviewSlot& slot = *renderer.GetSlot(0);
    // The models' owner and the system held by the slot's effects must be the same object,
    // otherwise an effect posted for a model would end up where the slot does not draw.
    Graphics::VisualEffectSystem* played = slot.models->GetOwner();
    ASSERT_NE(played, nullptr);
    EXPECT_NE(played, &world) << "the slot's effects are its own, not drawn in the world";
    ASSERT_EQ(played, slot.effects.GetSystem());
    ASSERT_NE(played->GetFlags() & Graphics::VisualEffectSystem::kParticlesReady, 0) << "the slot's particles run";

    // There is no name here, only the key, so the definition has to be found by its key.
    VFXBlobName definition{nullptr, kPreviewKey};
    VFXEffectRecord effect;
    effect.nTimeOfDayHash = Graphics::VisualEffectSystem::AllTag();
    // The record points at a local variable that it does not own; the pointer is taken out again
    // at the end of the test.
    effect.pBlobNames = &definition;
    effect.nBlobNames = 1;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::VFXRequest played0 =
        Graphics::VFXRequest::Build(Graphics::VFXKey(1, 1, 0, 0), &effect, 1.0f, identity, true, false, false);
    played0.flags |= Graphics::VFXRequestFlags::kEffect;
    played->Post(played0);

    renderer.Enable();
    uint32_t centre = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Targets are given anew with each captured frame. They are 32 x 16, twice the control's
        // texture, to hold the doubled region.
        renderer.CaptureFrame(0.1f, {colour, depth, 0});
        renderer.Render(&request, 1);
        played->Post(played0); // kept alive as a model's effect is
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        // The queues have to be finished before the texels are read back after the loop.
        D3D12Test::FlushQueues();
    }
    // The request was posted four times, once before the loop and once per frame, yet one effect
    // is alive: posting the same request again renews it instead of adding another.
    EXPECT_EQ(played->GetLiveCount(), 1u);
    EXPECT_EQ(world.GetLiveCount(), 0u);
    centre = PreviewTexel(texture, kW, kH, kW / 2, kH / 2);
    const uint32_t corner = PreviewTexel(texture, kW, kH, 0, 0);
    // The particles' colour (0.2, 0.4, 1) over the yellow background the slot clears to.
    const int expected[4] = {0x33, 0x66, 0xFF, 0xFF};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(int(centre >> (8 * c) & 0xFF), expected[c], 2) << std::hex << centre;
    // Red and green 0xFF, blue 0 and alpha 0xFF is the yellow of the clear. The quads reach the
    // centre but not the corner, so this shows the picture is not simply filled with one colour.
    EXPECT_EQ(corner, 0xFF00FFFFu) << std::hex << corner << ": the corner keeps the background";
    for (const std::string& error : D3D12Test::TakeDeviceErrors())
        ADD_FAILURE() << error;

    // New art: the slot's effects go with the world's (their records may be gone) and its
    // particles start again over the new definitions.
    world.OnArtDefinitionsChanged(0);
    EXPECT_EQ(played->GetLiveCount(), 0u);
    EXPECT_NE(played->GetFlags() & Graphics::VisualEffectSystem::kParticlesReady, 0);
    // Restarting keeps the previewer's own particle limit and does not take over the world's.
    EXPECT_EQ(slot.effects.GetConfig().capacities[2], 1500u);

    // The slot and then the renderer let go first, since they draw with the textures and constants
    // released below.
    renderer.ReleaseView(request.view);
    renderer.Unload();
    effect.pBlobNames = nullptr; // the record would free the name as its own
    Graphics::Renderer::ReleaseTexture(texture);
    Graphics::Renderer::ReleaseTexture(colour);
    Graphics::Renderer::ReleaseDepthTarget(depth);
    Graphics::Renderer::ReleaseConstantSet(viewConstants);
}
} // namespace PreviewParticles
} // namespace
