/*
 * Checks the sky's frame geometry and the commands and texture state that the Sky singleton keeps.
 * The SkyFrame tests call BuildFrame directly with a camera matrix and a map rectangle, and need
 * no renderer. The SkyTest fixture starts one, and its tests run Setup, then Render or
 * OnArtLoaded, then Shutdown on the shared Sky. Render is judged by reading back the command
 * stream and comparing its constants with a BuildFrame call on the rectangle worked out by hand.
 * Texture loading goes through a replaceable loader, so a test picks the handle the sky receives.
 */
#include "Graphics/Scene/Sky.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"
#include "BLP/AssetObjects/Values.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/RenderView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace SkyTests
{
namespace
{
// A camera at height above (x, y) looking down, tilted by pitch radians towards +y.
ZhqMatrixRow ViewProjection(float x, float y, float height, float tilt, ZhqMatrixRow* viewOut = nullptr,
                            ZhqMatrixRow* projectionOut = nullptr)
{
    ZhqMatrixRow view, projection;
    // The eye moves back along y so that the view centre stays on (x, y, 0) at any tilt. At height
    // 100 and tilt 0.6, tan is about 0.684, so the eye sits about 68.4 units towards -y. With tilt
    // 0 it is straight above, which is why the up vector is +y: +z would be parallel to the view
    // direction.
    const ZhqVector3 eye{x, y - height * std::tan(tilt), height};
    ZhqMatrixRow::LookAt(view, eye, ZhqVector3{x, y, 0.0f}, ZhqVector3{0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::PerspectiveFov(projection, 1.0f, 1.6f, 1.0f, 100000.0f);
    if (viewOut)
        *viewOut = view;
    if (projectionOut)
        *projectionOut = projection;
    return view * projection;
}

// Needs both coordinates past the edge, which puts the vertex diagonally outside a screen corner.
// A vertex beside the screen, such as (2, 0), does not count.
bool Beyond(const SkyFrame& frame, int vertex)
{
    return std::fabs(frame.vertices[vertex][0]) > 1.0f && std::fabs(frame.vertices[vertex][1]) > 1.0f;
}
} // namespace

TEST(SkyFrame, CoverageDecidesBetweenTheFrameAndTheFullScreenQuad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float cameraX, tilt, centreX, width, height;
        bool fullScreen;
    };
    // The last three cases share one outcome for different reasons: a rectangle outside the view,
    // one too thin to frame, and a size for which ordered comparisons are false. Each must end in
    // the full-screen quad and not in unusable vertices.
    const Case cases[] = {
        {"straight down over a large map", 0.0f, 0.0f, 0.0f, 100000.0f, 100000.0f, false},
        {"tilted over a small map", 0.0f, 0.6f, 0.0f, 60.0f, 40.0f, false},
        {"the map wholly off screen", 0.0f, 0.0f, 5000.0f, 10.0f, 10.0f, true},
        {"a sliver of a map", 0.0f, 0.0f, 0.0f, 0.0001f, 40.0f, true},
        {"a not-a-number size", 0.0f, 0.0f, 0.0f, nan, 40.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SkyFrame frame = SkyRenderer::BuildFrame(ViewProjection(c.cameraX, 0.0f, 100.0f, c.tilt), c.centreX, 0.0f,
                                                       c.width, c.height);
        EXPECT_EQ(frame.fullScreen, c.fullScreen);
    }

    // Straight down over the large map: the map rectangle covers the screen, so the eight
    // quads around it lie wholly off screen.
    const SkyFrame covered = SkyRenderer::BuildFrame(ViewProjection(0, 0, 100, 0), 0, 0, 100000, 100000);
    // The vertices form a 4 x 4 grid numbered by row, so 5, 6, 9 and 10 are the inner four, which
    // are the projected corners of the map.
    for (int corner : {5, 6, 9, 10})
        EXPECT_TRUE(Beyond(covered, corner)) << corner;

    // The small map: its projected corners are the centre quad, the outer rows 4 clip units out.
    ZhqMatrixRow vp = ViewProjection(0, 0, 100, 0);
    const SkyFrame small = SkyRenderer::BuildFrame(vp, 0, 0, 20, 10);
    ASSERT_FALSE(small.fullScreen);
    // The 20 x 10 map is centred on the origin, so this corner is (10, -5). Dividing by the
    // absolute value of w keeps the signs of x and y even for a point behind the camera, where w
    // is negative.
    const ZhqVector4 br = ZhqMatrixRow::TransformVector4(ZhqVector3{10, -5, 0}, vp);
    EXPECT_NEAR(small.vertices[5][0], br.x / std::fabs(br.w), 1e-5f);
    EXPECT_NEAR(small.vertices[5][1], br.y / std::fabs(br.w), 1e-5f);
    // Row 0's second vertex is BR' pushed 4 units down the right edge.
    EXPECT_NEAR(small.vertices[1][1], small.vertices[5][1] - 4.0f, 1e-4f);
}

TEST(SkyFrame, IndicesDrawEightQuadsAroundTheCentre)
{
    // Every triangle touches an outer vertex: the centre quad (5, 6, 10, 9) is never drawn.
    int used[16] = {};
    // Eight quads of two triangles give 16 triangles and 48 indices.
    for (int t = 0; t < 16; ++t)
    {
        bool outer = false;
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t v = SkyRenderer::kFrameIndices[3 * t + k];
            // Must stop the test before the next line, which uses v to index a 16-entry array.
            ASSERT_LT(v, 16);
            ++used[v];
            outer = outer || (v != 5 && v != 6 && v != 9 && v != 10);
        }
        EXPECT_TRUE(outer) << t;
    }
    for (int v = 0; v < 16; ++v)
        EXPECT_GT(used[v], 0) << v;
}

class SkyTest : public WorldViewRendererTest
{
protected:
    // Sky is a singleton that outlives each test, so it is shut down here while the renderer still
    // runs, and the fake loader is removed so that later tests do not inherit it. Tests that
    // already called Shutdown reach it a second time, so it has to be repeatable.
    void TearDown() override
    {
        Sky::Get().Shutdown();
        Sky::SetTextureLoader(nullptr);
        WorldViewRendererTest::TearDown();
    }

    // A view of a 200 x 100 map seen from above its middle with the visible region given.
    static RenderView MapView(const ViewRegion& visible, uint32_t flags)
    {
        RenderView view;
        // Only the two separate matrices are wanted here; the returned product is dropped and
        // formed again below from the view's own fields, in the same view-times-projection order.
        ViewProjection(0, 0, 150, 0.5f, &view.view, &view.projection);
        view.viewProjection = view.view * view.projection;
        view.visibleRegion = visible;
        view.sceneMin = ZhqVector3{-100, -50, 0};
        view.sceneMax = ZhqVector3{100, 50, 0};
        view.flags = flags;
        view.viewId = RenderView::kWorldViewId;
        view.target.colorTarget = 3;
        view.target.depthTarget = 4;
        return view;
    }

    // Views the last recorded constants as floats. In the layout the tests read, element 16 is the
    // full-screen flag and the vertices start at element 20 with four floats each, so vertex 15
    // ends at element 83. Call it only after a draw has been recorded.
    static const float* Constants(const Graphics::CommandStream& stream)
    {
        return reinterpret_cast<const float*>(stream.GetLastConstants());
    }
};

TEST_F(SkyTest, RenderRecordsOneSkyPlaneSetOverTheClampedRectangle)
{
    Sky& sky = Sky::Get();
    sky.Setup();
    ASSERT_TRUE(sky.IsEnabled());
    Graphics::CommandStream& stream = *sky.GetRenderer().GetStream();
    const uint16_t viewResource = 77;

    struct Case
    {
        const char* what;
        uint32_t flags;
        float minX, maxX; // the rectangle expected
    };
    // Visible x from -300 to 300: a wrapping map keeps that range, a fixed one clamps it.
    const Case cases[] = {{"wrapping", 0, -300, 300}, {"not wrapping", RenderView::kFlagNoWrap, -100, 100}};
    // Counts up across the cases because the stream is not reset between them; each Render must
    // add exactly one set.
    uint32_t sets = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const RenderView view = MapView({-300, -80, 300, 30}, c.flags);
        sky.Render(view, &viewResource);
        ASSERT_EQ(stream.GetSetCount(), ++sets);
        const Graphics::CommandSet& set = stream.GetSets()[sets - 1];
        EXPECT_STREQ(set.name, "SkyPlane");
        EXPECT_EQ(set.multiGpu, Sky::kDrawKeyBase);
        ASSERT_EQ(set.bindingCount, 1u);
        EXPECT_EQ(set.bindingSlots[0], Sky::kViewResourceSlot);
        EXPECT_EQ(set.bindingHandles[0], viewResource);
        ASSERT_EQ(stream.GetLastConstantSize(), SkyRenderer::kConstantBytes);

        // Visible y runs from -80 to 30 and the map from -50 to 50. Both cases expect -50 to 30,
        // so y is clamped even when the map wraps: centre -10, height 80. In x the wrapping case
        // is 600 wide and the fixed one 200, both centred on 0.
        const SkyFrame expected =
            SkyRenderer::BuildFrame(view.viewProjection, (c.minX + c.maxX) / 2, (-50 + 30) / 2.0f, c.maxX - c.minX, 80);
        ASSERT_FALSE(expected.fullScreen);
        const float* f = Constants(stream);
        EXPECT_EQ(f[16], 0.0f);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(f[20 + 4 * i], expected.vertices[i][0], 1e-5f) << i;
            EXPECT_NEAR(f[21 + 4 * i], expected.vertices[i][1], 1e-5f) << i;
            EXPECT_EQ(f[22 + 4 * i], 1.0f);
            EXPECT_EQ(f[23 + 4 * i], 1.0f);
        }
    }

    // A camera that sees the map nowhere: the full-screen quad, no vertices written.
    RenderView away = MapView({4000, 4000, 4100, 4100}, RenderView::kFlagNoWrap);
    // The scene moves along with the visible region, otherwise clamping would pull the rectangle
    // back to the map under the camera. Here it clamps to one unit square around (4000.5, 4000.5).
    away.sceneMin = ZhqVector3{4000, 4000, 0};
    away.sceneMax = ZhqVector3{4001, 4001, 0};
    // Room for two sets a frame: a new frame starts empty.
    stream.Reset();
    sky.Render(away, &viewResource);
    ASSERT_EQ(stream.GetSetCount(), 1u);
    EXPECT_STREQ(stream.GetSets()[0].name, "SkyPlane");

    // The stream goes away with the shutdown, so the reference taken above must not be used from
    // here on.
    sky.Shutdown();
    EXPECT_FALSE(sky.IsEnabled());
    EXPECT_EQ(sky.GetRenderer().GetStream(), nullptr);
    sky.Render(away, &viewResource); // disabled: nothing, no crash
}

namespace
{
// The handle FakeLoader returns next. Tests set it before OnArtLoaded; 0 plays the part of an
// entry that does not resolve.
uint16_t g_NextTexture = 0;
uint16_t FakeLoader(const BLP::PackageEntryRef*)
{
    return g_NextTexture;
}

// Adds the texture field in code to an element that the XML left empty. The ASSERT macros return
// from this helper only, so a failure is recorded but the calling test carries on.
void AddEntry(AssetObjects::ArtDefSet& set, const char* collection, const char* element, const void* entry)
{
    const AssetObjects::ArtDefCollection* root = FindRootCollection(set, collection);
    ASSERT_NE(root, nullptr);
    AssetObjects::ArtDefElement* target = root->FindElement(element);
    ASSERT_NE(target, nullptr);
    AssetObjects::BLPEntryValue value;
    value.m_pEntry = entry;
    ASSERT_NE(target->m_Fields.AddCopy("SkyBoxTexture", value), nullptr);
}
} // namespace

TEST_F(SkyTest, ArtReloadsReplaceTheTextureOnlyWhenTheSkyPlaneNamesOne)
{
    Sky& sky = Sky::Get();
    sky.Setup();
    Sky::SetTextureLoader(&FakeLoader);
    // Only the address matters, since FakeLoader never looks at its argument. It is declared ahead
    // of withPlane, which refers to it and is loaded a second time at the end.
    const int marker = 0;
    using ArtTest::CollectionXml;
    using ArtTest::ElementXml;

    AssetObjects::ArtDefSet withPlane;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("SkyBox", CollectionXml("SkyBox", ElementXml("SkyPlane", "")))}, withPlane));
    AddEntry(withPlane, "SkyBox", "SkyPlane", &marker);
    // A real renderer texture and not a made-up number, because the sky takes the handle over and
    // lets it go when a later load replaces it.
    g_NextTexture = Graphics::Renderer::CreateRenderTextureCube(8, 1, 28, "Sky", 1, 0);
    ASSERT_NE(g_NextTexture, 0);
    sky.OnArtLoaded(withPlane);
    const uint16_t first = sky.GetTexture();
    EXPECT_EQ(first, g_NextTexture);

    AssetObjects::ArtDefSet withoutPlane;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("SkyBox", CollectionXml("SkyBox", ElementXml("Other", "")))}, withoutPlane));
    // The collection exists but has no SkyPlane element; the empty set below lacks even the
    // collection. Neither may disturb the texture already loaded.
    sky.OnArtLoaded(withoutPlane);
    EXPECT_EQ(sky.GetTexture(), first);
    AssetObjects::ArtDefSet empty;
    sky.OnArtLoaded(empty);
    EXPECT_EQ(sky.GetTexture(), first);

    // An entry that does not resolve: the old texture goes and the sky is left without one.
    g_NextTexture = 0;
    sky.OnArtLoaded(withPlane);
    EXPECT_EQ(sky.GetTexture(), 0);
    sky.Shutdown();
}
} // namespace SkyTests
