// The minimap's sizes, art, camera fit, camera outline and frame order, and the cached
// picture drawn again only after the map changed.
#include "MinimapTestSupport.h"

#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "Texture/Texture.h"

#include <cmath>
#include <limits>

namespace MinimapTest
{
namespace
{
using MinimapInternal::MinimapArt;

std::vector<std::string> SetNames(const GraphicsTest::RecordedFrame& frame)
{
    std::vector<std::string> names;
    for (const GraphicsTest::RecordedSet& set : frame.sets)
        names.push_back(set.name);
    return names;
}

// A grid whose world rectangle is exactly width x height (the hexes do not matter here).
WorldGrid Rectangle(float width, float height, uint32_t columns = 16, uint32_t rows = 8)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {int32_t(columns), int32_t(rows)}, false, 64);
    grid.boundsMin = {0.0f, 0.0f, 0.0f};
    grid.boundsMax = {width, height, 0.0f};
    return grid;
}

class MinimapFrameTest : public MinimapFixture
{
};

TEST_F(MinimapFrameTest, ATwoToOneMapGetsTexturesOf1024By512)
{
    KilnUI::ImageControl image;
    image.SetSizeVal(300.0f, 10.0f);
    Minimap_SetImageControl(&image);
    ASSERT_TRUE(Minimap_CreateTextures(Rectangle(2000.0f, 1000.0f), colours, 4));
    EXPECT_EQ(Minimap_GetStats().textureHeight, 128u);
    for (const uint16_t texture : {State().cachedMap, State().renderTarget})
    {
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(Graphics::TextureHandle(texture), record));
        EXPECT_EQ(record.width, 1024u);
        EXPECT_EQ(record.height, 512u);
    }
    // The image shows the target, keeps its width and takes the map's aspect.
    EXPECT_TRUE(image.HasTexture());
    EXPECT_FLOAT_EQ(image.GetSizeX(), 300.0f);
    EXPECT_FLOAT_EQ(image.GetSizeY(), 150.0f);
    EXPECT_EQ(State().blipColourCount, 4u);
    EXPECT_TRUE(State().mapDirty);
    Minimap_Shutdown();
    EXPECT_EQ(Minimap_GetImageControl(), nullptr) << "the UI's image is forgotten with the rest";
}

// A map without width or height has no aspect: no texture, nothing drawn, one log line; a
// UI image of no size or of a huge one is held to 1 .. 4,096 pixels.
TEST_F(MinimapFrameTest, SizesFromTheMapAndTheUIAreKeptInRange)
{
    RendererLogCapture log;
    for (const WorldGrid& flat : {Rectangle(0.0f, 100.0f), Rectangle(100.0f, 0.0f), Rectangle(5000.0f, 1.0f),
                                  Rectangle(std::numeric_limits<float>::quiet_NaN(), 10.0f)})
    {
        EXPECT_FALSE(Minimap_CreateTextures(flat, colours, 4));
        EXPECT_FALSE(Minimap_GetStats().hasMapPicture);
        EXPECT_FALSE(Minimap_GetStats().hasTarget);
        gameView.grid = &flat;
        EXPECT_TRUE(Frame(MainView(0.0f, 400.0f)).sets.empty());
        MinimapFrame frame;
        EXPECT_FALSE(Minimap_BuildFrameData(frame, {0, 0, 10, 10}, {flat.boundsMin.x, flat.boundsMin.y},
                                            {flat.boundsMax.x, flat.boundsMax.y}));
    }
    EXPECT_EQ(log.Count("Minimap: the map's world bounds"), 4u);

    const struct
    {
        float width;
        float expectedWidth;
        float expectedHeight;
    } images[] = {
        {0.0f, 1.0f, 1.0f},
        {-5.0f, 1.0f, 1.0f},
        {100000.0f, 4096.0f, 2048.0f},
        {std::numeric_limits<float>::infinity(), 1.0f, 1.0f},
        {200.0f, 200.0f, 100.0f},
    };
    const WorldGrid map = Rectangle(2000.0f, 1000.0f);
    for (const auto& c : images)
    {
        KilnUI::ImageControl image;
        image.SetSizeVal(c.width, 50.0f);
        Minimap_SetImageControl(&image);
        ASSERT_TRUE(Minimap_CreateTextures(map, colours, 4));
        EXPECT_FLOAT_EQ(image.GetSizeX(), c.expectedWidth) << c.width;
        EXPECT_FLOAT_EQ(image.GetSizeY(), c.expectedHeight) << c.width;
        Minimap_SetImageControl(nullptr);
    }
}

// The fit: the area widened or heightened to the texture's aspect, its centre kept in x and
// moved in y so that the rectangle stays on the map.
TEST_F(MinimapFrameTest, TheCameraFitsTheAreaAtTheTexturesAspect)
{
    const ZhqVector2 a{0.0f, 0.0f};
    const ZhqVector2 b{2000.0f, 1000.0f}; // aspect 2
    const struct
    {
        ZhqVector4 area;
        float rect[4];
    } cases[] = {
        {{0, 0, 2000, 1000}, {0, 0, 2000, 1000}},
        {{100, 400, 500, 500}, {100, 350, 500, 550}},   // wide: the height follows
        {{100, 400, 200, 600}, {-50, 400, 350, 600}},   // tall: the width follows
        {{100, 900, 500, 1000}, {100, 800, 500, 1000}}, // held below the top
        {{100, -50, 500, 0}, {100, 0, 500, 200}},       // held above the bottom
    };
    for (const auto& c : cases)
    {
        MinimapFrame frame;
        ASSERT_TRUE(Minimap_BuildFrameData(frame, c.area, a, b));
        float view[4];
        Minimap_GetViewRect(view);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(frame.rect[i], c.rect[i], 1e-3f) << c.area.x << "," << c.area.y << " " << i;
            EXPECT_EQ(view[i], frame.rect[i]);
        }
        // The camera maps the rectangle's corners to the clip square's.
        const ZhqMatrixRow viewProjection = frame.camera * frame.projection;
        const ZhqVector4 low = ZhqMatrixRow::Transform4(ZhqVector4(frame.rect[0], frame.rect[1], 0, 1), viewProjection);
        const ZhqVector4 high =
            ZhqMatrixRow::Transform4(ZhqVector4(frame.rect[2], frame.rect[3], 0, 1), viewProjection);
        EXPECT_NEAR(low.x, -1.0f, 1e-4f);
        EXPECT_NEAR(low.y, -1.0f, 1e-4f);
        EXPECT_NEAR(high.x, 1.0f, 1e-4f);
        EXPECT_NEAR(high.y, 1.0f, 1e-4f);
    }
}

// The outline of what the main camera sees: drawn for a view from above, hidden for a camera
// tilted so that its footprint reaches deeper than the minimap shows, or one with a broken
// view (non-finite corners).
TEST_F(MinimapFrameTest, TheCameraOutlineIsHiddenWhenTooDeepOrBroken)
{
    const float rect[4] = {0.0f, 0.0f, 1000.0f, 500.0f};
    const struct
    {
        const char* name;
        float tilt;
        float span;
        bool hidden;
    } cases[] = {
        {"from above", 0.0f, 200.0f, false},
        {"tilted a little", 0.4f, 200.0f, false},
        {"tilted towards the horizon", 1.45f, 200.0f, true},
        {"from far above", 0.0f, 5000.0f, true},
    };
    for (const auto& c : cases)
    {
        const RenderView view = MainView(c.tilt, c.span);
        const MinimapInternal::MinimapFrustum frustum = MinimapInternal::ComputeFrustum(view, 1.0f, rect);
        EXPECT_EQ(frustum.hidden, c.hidden) << c.name << " depth " << frustum.depth;
    }
    // From above, the footprint is the rectangle under the camera and the inner corners lie
    // inside it, the outline's width (0.0075 of the view's width per unit) away from each side.
    const MinimapInternal::MinimapFrustum above = MinimapInternal::ComputeFrustum(MainView(0.0f, 200.0f), 2.0f, rect);
    const float inset = 2.0f * 0.0075f * 1000.0f;
    EXPECT_LT(above.corners[0].x, above.corners[1].x);
    EXPECT_LT(above.corners[1].y, above.corners[2].y);
    EXPECT_NEAR(above.inner[0].x, above.corners[0].x + inset, 1e-2f);
    EXPECT_NEAR(above.inner[0].y, above.corners[0].y + inset, 1e-2f);
    EXPECT_NEAR(above.inner[2].x, above.corners[2].x - inset, 1e-2f);
    EXPECT_NEAR(above.inner[2].y, above.corners[2].y - inset, 1e-2f);

    RenderView broken = MainView(0.0f, 200.0f);
    broken.inverseViewProjection.mRow3.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(MinimapInternal::ComputeFrustum(broken, 1.0f, rect).hidden);
    broken = MainView(0.0f, 200.0f);
    broken.inverseViewProjection.mRow0.x = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(MinimapInternal::ComputeFrustum(broken, 1.0f, rect).hidden);

    // A hidden outline is not drawn; the frame's other draws still are.
    State().selectionMode = MinimapInternal::kSelectionNone;
    AddCity(1, 1, 2, 2);
    Publish();
    auto outlineDraws = [](const GraphicsTest::RecordedFrame& frame) {
        uint32_t count = 0;
        for (const GraphicsTest::RecordedSet& set : frame.sets)
            for (const GraphicsTest::RecordedRange& range : set.ranges)
                for (const GraphicsTest::RecordedDraw& draw : range.draws)
                    count += draw.record.method == 0 ? 1u : 0u;
        return count;
    };
    EXPECT_EQ(outlineDraws(Frame(MainView(0.0f, 200.0f))), 1u);
    RenderView nan = MainView(0.0f, 200.0f);
    nan.inverseViewProjection.mRow3.y = std::numeric_limits<float>::quiet_NaN();
    const GraphicsTest::RecordedFrame hidden = Frame(nan);
    EXPECT_EQ(outlineDraws(hidden), 0u);
    EXPECT_FALSE(hidden.sets.empty());
}

// The picture is drawn once after the textures are made and again only after an event
// dirtied it; the copy, the blips, the outline and the mips come every frame.
TEST_F(MinimapFrameTest, ThePictureIsDrawnAgainOnlyAfterTheMapChanged)
{
    uint32_t painted = 0;
    static uint32_t* s_Painted = nullptr;
    s_Painted = &painted;
    Minimap_SetMapPainter([](StrategicView::StrategicViewRenderContext& context, const RenderView& view) {
        EXPECT_EQ(context.m_nMode, 1u) << "the minimap's own context";
        EXPECT_EQ(view.target.colorTarget, MinimapInternal::State().cachedMap);
        ++*s_Painted;
    });
    const RenderView main = MainView(0.0f, 200.0f);
    const uint32_t rendersBefore = Minimap_GetStats().mapRenders;
    const uint32_t framesBefore = Minimap_GetStats().frames;
    const GraphicsTest::RecordedFrame first = Frame(main);
    ASSERT_EQ(first.sets.size(), 6u);
    EXPECT_EQ(first.sets[0].kind, Graphics::CommandKind::ClearRT);
    EXPECT_EQ(first.sets[1].kind, Graphics::CommandKind::CopyRenderTexture);
    EXPECT_EQ(first.sets[3].kind, Graphics::CommandKind::GenerateMips);
    EXPECT_EQ(first.sets[5].kind, Graphics::CommandKind::GenerateMips);
    EXPECT_EQ(painted, 1u);
    const GraphicsTest::RecordedFrame clean = Frame(main);
    ASSERT_EQ(clean.sets.size(), 4u) << "no clear, no first mip pass";
    EXPECT_EQ(clean.sets[0].kind, Graphics::CommandKind::CopyRenderTexture);
    EXPECT_EQ(SetNames(clean)[1], "Minimap Frustum");
    Frame(main);
    EXPECT_EQ(painted, 1u);
    EXPECT_EQ(Minimap_GetStats().mapRenders, rendersBefore + 1);
    // A selection changes only what is drawn over the picture.
    SerialEvent::SelectionData city{};
    city.m_bSelected = 1;
    city.m_iX = 3;
    city.m_iY = 3;
    PostSerial<SerialEvent::CitySelectionChanged>(city);
    Publish();
    Frame(main);
    EXPECT_EQ(painted, 1u);
    PostGameCore<GameCoreEvent::RouteAddedToMap>({});
    Publish();
    EXPECT_EQ(Frame(main).sets.size(), 6u);
    EXPECT_EQ(painted, 2u);
    EXPECT_EQ(Minimap_GetStats().mapRenders, rendersBefore + 2);
    EXPECT_EQ(Minimap_GetStats().frames, framesBefore + 5);
    s_Painted = nullptr;
}

// City blips in their owner's colour (each channel to the power 0.45, times the opacity) at
// their plot, scaled by the art's width; the selection pulses with the art's flash rate.
TEST_F(MinimapFrameTest, BlipsCarryTheOwnersColourAndThePulse)
{
    MinimapArt art;
    art.cityBlipWidth = 3.0f;
    art.cityBlipOpacity = 0.5f;
    art.selectedBlipColour[0] = 1.0f;
    art.selectedBlipColour[1] = 0.5f;
    art.selectedBlipColour[2] = 0.0f;
    art.flashRate = 1.0f;
    {
        AssetObjects::ArtDefSet set;
        const std::string blip = ArtTest::CollectionXml(
            "Blip",
            ArtTest::ElementXml("CityBlip", ArtTest::FloatXml("Width", 3.0f) + ArtTest::FloatXml("Opacity", 0.5f)) +
                ArtTest::ElementXml("SelectedBlip",
                                    "<Element class=\"AssetObjects::RGBValue\"><m_r>255</m_r><m_g>127.5</m_g>"
                                    "<m_b>0</m_b><m_ParamName text=\"Color\"/></Element>" +
                                        ArtTest::FloatXml("FlashRate", 1.0f)));
        ASSERT_TRUE(ArtTest::MergeDocuments({ArtTest::ArtDefDocument("Minimap", blip)}, set));
        Minimap_ConfigureArt(set);
    }
    AddCity(2, 9, 4, 3);
    Publish();
    SerialEvent::SelectionData city{};
    city.m_bSelected = 1;
    city.m_iX = 5;
    city.m_iY = 6;
    PostSerial<SerialEvent::CitySelectionChanged>(city);
    Publish();
    time = 0.5; // half a cycle at one a second: the pulse is at its low
    const GraphicsTest::RecordedFrame frame = Frame(MainView(0.0f, 200.0f));
    std::vector<const GraphicsTest::RecordedDraw*> blips;
    for (const GraphicsTest::RecordedSet& set : frame.sets)
        for (const GraphicsTest::RecordedRange& range : set.ranges)
            for (const GraphicsTest::RecordedDraw& draw : range.draws)
                if (draw.record.method == 1)
                    blips.push_back(&draw);
    ASSERT_EQ(blips.size(), 2u);
    float constants[20];
    ASSERT_EQ(blips[0]->constants.size(), sizeof constants);
    std::memcpy(constants, blips[0]->constants.data(), sizeof constants);
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, 4, 3);
    EXPECT_FLOAT_EQ(constants[0], 3.0f);
    EXPECT_FLOAT_EQ(constants[10], 0.0f) << "flat";
    EXPECT_FLOAT_EQ(constants[12], centre.x);
    EXPECT_FLOAT_EQ(constants[13], centre.y);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(constants[16 + c], std::pow(colours[2][c], 0.45f) * 0.5f, 1e-5f) << c;
    EXPECT_FLOAT_EQ(constants[19], 0.5f);
    std::memcpy(constants, blips[1]->constants.data(), sizeof constants);
    const ZhqVector2 selected = WorldGrid::GetPlotCentre(grid, 5, 6);
    EXPECT_FLOAT_EQ(constants[12], selected.x);
    EXPECT_FLOAT_EQ(constants[13], selected.y);
    EXPECT_NEAR(constants[19], 0.0f, 1e-6f);
    time = 1.0;
    const GraphicsTest::RecordedFrame peak = Frame(MainView(0.0f, 200.0f));
    const GraphicsTest::RecordedDraw* last = nullptr;
    for (const GraphicsTest::RecordedSet& set : peak.sets)
        for (const GraphicsTest::RecordedRange& range : set.ranges)
            for (const GraphicsTest::RecordedDraw& draw : range.draws)
                if (draw.record.method == 1)
                    last = &draw;
    ASSERT_NE(last, nullptr);
    std::memcpy(constants, last->constants.data(), sizeof constants);
    EXPECT_NEAR(constants[19], 1.0f, 1e-5f);
    EXPECT_NEAR(constants[16], 1.0f, 1e-5f);
    EXPECT_NEAR(constants[17], 0.5f, 1e-5f);
}

// The art's defaults: a missing element takes 1, 1 and 2 and keeps the colour; a missing
// collection keeps every setting it would give.
TEST_F(MinimapFrameTest, MissingArtTakesTheDefaults)
{
    auto configure = [](const std::string& collections) {
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments({ArtTest::ArtDefDocument("Minimap", collections)}, set));
        Minimap_ConfigureArt(set);
    };
    configure(ArtTest::CollectionXml(
                  "Blip", ArtTest::ElementXml("SelectedBlip",
                                              ArtTest::FloatXml("Width", 4.0f) + ArtTest::FloatXml("Opacity", 0.25f) +
                                                  ArtTest::FloatXml("FlashRate", 7.0f) +
                                                  "<Element class=\"AssetObjects::RGBValue\"><m_r>51</m_r>"
                                                  "<m_g>102</m_g><m_b>255</m_b><m_ParamName "
                                                  "text=\"Color\"/></Element>")) +
              ArtTest::CollectionXml("Frustum", ArtTest::ElementXml("Default", ArtTest::FloatXml("Width", 3.0f))));
    MinimapArt art = MinimapInternal::CurrentArt();
    EXPECT_FLOAT_EQ(art.selectedBlipWidth, 4.0f);
    EXPECT_FLOAT_EQ(art.flashRate, 7.0f);
    EXPECT_FLOAT_EQ(art.selectedBlipColour[0], 0.2f);
    EXPECT_FLOAT_EQ(art.frustumWidth, 3.0f);
    EXPECT_FLOAT_EQ(art.frustumColour[0], 1.0f) << "the element's own default";

    configure(ArtTest::CollectionXml("Blip", ArtTest::ElementXml("CityBlip", ArtTest::FloatXml("Width", 2.0f))));
    art = MinimapInternal::CurrentArt();
    EXPECT_FLOAT_EQ(art.selectedBlipWidth, 1.0f);
    EXPECT_FLOAT_EQ(art.selectedBlipOpacity, 1.0f);
    EXPECT_FLOAT_EQ(art.flashRate, 2.0f);
    EXPECT_FLOAT_EQ(art.selectedBlipColour[0], 0.2f) << "the colour stays";
    EXPECT_FLOAT_EQ(art.selectedBlipColour[2], 1.0f);
    EXPECT_FLOAT_EQ(art.cityBlipWidth, 2.0f);
    EXPECT_FLOAT_EQ(art.frustumWidth, 3.0f) << "no Frustum collection: kept";

    configure(ArtTest::CollectionXml("Frustum", ArtTest::ElementXml("Other", ArtTest::FloatXml("Width", 9.0f))));
    art = MinimapInternal::CurrentArt();
    EXPECT_FLOAT_EQ(art.frustumWidth, 1.0f);
    EXPECT_FLOAT_EQ(art.frustumOpacity, 1.0f);
    EXPECT_FLOAT_EQ(art.cityBlipWidth, 2.0f) << "no Blip collection: kept";
    configure(ArtTest::CollectionXml("Blip", "") + ArtTest::CollectionXml("Frustum", ""));
}

// Off (the game view's option 1): nothing is made or drawn, no handler listens, no thumbnail.
TEST_F(MinimapFrameTest, TheOffOptionMakesNothing)
{
    Minimap_Shutdown();
    const uint32_t live = Graphics::Renderer::GetLiveHandleCount();
    Minimap_Setup(kMinimapOptionOff);
    EXPECT_TRUE(Minimap_GetStats().disabled);
    KilnUI::ImageControl image;
    image.SetSizeVal(100.0f, 10.0f);
    Minimap_SetImageControl(&image);
    EXPECT_TRUE(Minimap_CreateTextures(Rectangle(2000.0f, 1000.0f), colours, 4));
    EXPECT_FLOAT_EQ(image.GetSizeY(), 50.0f) << "the image is still sized";
    EXPECT_FALSE(image.HasTexture());
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live);
    AddCity(1, 1, 2, 2);
    Publish();
    EXPECT_EQ(Minimap_GetStats().blips, 0u);
    EXPECT_TRUE(Frame(MainView(0.0f, 200.0f)).sets.empty());
    Texture::ImageDesc picture{};
    EXPECT_EQ(Minimap_CreateThumbnailTexture(picture), 0u);
    Minimap_ReleaseThumbnailTexture(1);
    Minimap_SetImageControl(nullptr);
}
} // namespace
} // namespace MinimapTest
