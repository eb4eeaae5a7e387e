// The image control: stretch modes over sizes, attributes checked on the drawn record, icons,
// atlas cells and images without a texture.
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Image/ImageStretch.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Tests/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ImageControlTests
{
using KilnUI::ImageStretchMode;
namespace W = KilnUI::QuadWord;

// Checks the stretch arithmetic alone, without a control or a renderer, and the parsing of mode
// names.
TEST(ImageStretchTest, ModesOverSizes)
{
    // The textureSize field only counts when setsTexture is true; rows that expect no texture size
    // leave it empty.
    struct Case
    {
        ImageStretchMode mode;
        ZhqVector2 control;
        ZhqVector2 texture;
        ZhqVector2 quad;
        bool setsTexture;
        ZhqVector2 textureSize;
    };
    // Uniform takes the smaller of the two axis ratios: 200x100 over 100x100 has ratios 2 and 1,
    // so the quad is 100x100. UniformToFill takes the larger, 2, and shows only the part of the
    // texture that fits: 200/2 by 100/2 is 100x50. None takes the smaller size on each axis.
    const Case cases[] = {
        {ImageStretchMode::NotSet, {200, 100}, {100, 100}, {200, 100}, false, {}},
        {ImageStretchMode::None, {400, 200}, {256, 128}, {256, 128}, true, {256, 128}},    // never grows
        {ImageStretchMode::None, {100, 50}, {256, 128}, {100, 50}, true, {100, 50}},       // cut to the control
        {ImageStretchMode::Uniform, {200, 100}, {100, 100}, {100, 100}, true, {100, 100}}, // top-left, no centring
        {ImageStretchMode::Uniform, {100, 200}, {100, 50}, {100, 50}, true, {100, 50}},
        {ImageStretchMode::Fill, {200, 100}, {100, 100}, {200, 100}, true, {100, 100}},
        {ImageStretchMode::UniformToFill, {200, 100}, {100, 100}, {200, 100}, true, {100, 50}},
        {ImageStretchMode::UniformToFill, {100, 200}, {100, 100}, {100, 200}, true, {50, 100}},
        {ImageStretchMode::Tile, {256, 64}, {64, 64}, {256, 64}, false, {}},
        {ImageStretchMode::Auto, {10, 10}, {64, 32}, {64, 32}, true, {64, 32}},
        // No region yet: nothing to divide by, the quad keeps the control's size.
        {ImageStretchMode::Uniform, {200, 100}, {0, 0}, {200, 100}, false, {}},
        {ImageStretchMode::UniformToFill, {200, 100}, {0, 50}, {200, 100}, false, {}},
        {ImageStretchMode::UniformToFill, {0, 0}, {100, 100}, {0, 0}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.control.x << "x" << c.control.y << " over "
                                        << c.texture.x << "x" << c.texture.y);
        const KilnUI::ImageStretchResult r = KilnUI::ImageStretch(c.mode, c.control, c.texture);
        EXPECT_EQ(r.quadSize, c.quad);
        EXPECT_EQ(r.setTextureSize, c.setsTexture);
        if (c.setsTexture)
        {
            EXPECT_EQ(r.textureSize, c.textureSize);
        }
        // The tile and resize flags belong to one mode each, so every row also checks that the
        // other modes leave them off.
        EXPECT_EQ(r.tile, c.mode == ImageStretchMode::Tile);
        EXPECT_EQ(r.resizeControl, c.mode == ImageStretchMode::Auto);
        // A division by zero shows up here as NaN. textureSize is included because rows that set
        // none skip the comparison above.
        EXPECT_FALSE(std::isnan(r.quadSize.x) || std::isnan(r.quadSize.y) || std::isnan(r.textureSize.x) ||
                     std::isnan(r.textureSize.y));
    }
    ImageStretchMode mode = ImageStretchMode::NotSet;
    EXPECT_TRUE(KilnUI::ParseImageStretchMode("uniformtofill", mode));
    EXPECT_EQ(mode, ImageStretchMode::UniformToFill);
    // An unknown name returns false and leaves the variable alone, so the mode parsed before it
    // must still be there.
    EXPECT_FALSE(KilnUI::ParseImageStretchMode("Stretch", mode));
    EXPECT_EQ(mode, ImageStretchMode::UniformToFill);
}

// Adds textures of known size to the render fixture and a way to draw one control and read back
// its record.
class ImageTest : public KilnUITest::RenderFixture
{
protected:
    void SetUp() override
    {
        // The sizes are registered before the base set-up runs, so they are in place for anything
        // it or the test loads.
        m_Loader.sizes[u"Square.dds"] = {100, 100};
        m_Loader.sizes[u"Small.dds"] = {64, 64};
        RenderRecordFixtureSetUp();
    }
    void RenderRecordFixtureSetUp() { KilnUITest::RenderFixture::SetUp(); }

    // The one image of the layout drawn on its own; its record.
    KilnUITest::SeenDraw DrawOne(KilnUI::ControlBase* image)
    {
        Graphics::CommandStream* stream = Layer(1);
        const float one = 1.0f, zero = 0.0f;
        image->Render(stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
        // The draws are read before the frame is ended. If several were recorded the last one is
        // returned; if none were, the result is an empty record, which callers recognise by its
        // empty constants.
        std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
        Graphics::EndCommandFrame();
        return draws.empty() ? KilnUITest::SeenDraw{} : draws.back();
    }
};

// Builds an image from each attribute string, draws it and compares the words of the record, which
// covers parsing, layout and drawing together.
TEST_F(ImageTest, AttributesReachTheDrawnRecord)
{
    // In float arithmetic this cosine is a tiny number and not exactly 0. Using the same
    // expression lets the rotation words be compared for exact equality.
    const float c90 = std::cos(-90.0f * (3.14159265358979323846f / 180.0f));
    // The leading zeros keep the value at 90 and change only the length. The 128-character text is
    // expected to be ignored, leaving no rotation, while the same text one character shorter turns
    // the image.
    const std::string longRotate = std::string(125, '0') + "090"; // 128 characters
    // The rotation words are cosine, minus sine, sine and cosine of the negated angle, so 90 gives
    // {c90, 1, -1, c90}. FlipX negates the first word and FlipY the last. The -0.0f entries
    // compare equal to 0, so the sign of zero is not tested.
    struct Case
    {
        std::string attributes;
        ZhqVector2 size;   // the control's
        ZhqVector2 quad;   // words 0-1
        ZhqVector2 uvSize; // words 4-5
        float rotation[4]; // words 8-11
        uint32_t tile, linearColor, pointSampling;
    };
    // A zero in Size takes that side from the texture, so '300,0' becomes 300x128. The UV size is
    // the shown size over the texture size: 300/256 without a mode, 256/64 = 4 when tiled. Flags
    // accept 'True' and '1' but not 'yes', and a colour space other than the full word leaves the
    // flag off.
    const Case cases[] = {
        {"Texture='T.dds'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 0, 1},
        {"Texture='T.dds' Size='300,0'", {300, 128}, {300, 128}, {300.0f / 256, 1}, {1, -0.0f, 0, 1}, 0, 0, 1},
        {"Texture='T.dds' Size='400,200' StretchMode='None'",
         {400, 200},
         {256, 128},
         {1, 1},
         {1, -0.0f, 0, 1},
         0,
         0,
         1},
        {"Texture='T.dds' Size='100,50' StretchMode='none'",
         {100, 50},
         {100, 50},
         {100.0f / 256, 50.0f / 128},
         {1, -0.0f, 0, 1},
         0,
         0,
         1},
        {"Texture='Square.dds' Size='200,100' StretchMode='Uniform'",
         {200, 100},
         {100, 100},
         {1, 1},
         {1, -0.0f, 0, 1},
         0,
         0,
         1},
        {"Texture='Square.dds' Size='200,100' StretchMode='UniformToFill'",
         {200, 100},
         {200, 100},
         {1, 0.5f},
         {1, -0.0f, 0, 1},
         0,
         0,
         1},
        {"Texture='Small.dds' Size='256,64' StretchMode='Tile'",
         {256, 64},
         {256, 64},
         {4, 1},
         {1, -0.0f, 0, 1},
         1,
         0,
         1},
        {"Texture='Square.dds' StretchMode='Auto' Size='10,10'",
         {100, 100},
         {100, 100},
         {1, 1},
         {1, -0.0f, 0, 1},
         0,
         0,
         1},
        {"Texture='T.dds' Rotate='90'", {256, 128}, {256, 128}, {1, 1}, {c90, 1, -1, c90}, 0, 0, 1},
        {"Texture='T.dds' Rotate='90' FlipX='True'", {256, 128}, {256, 128}, {1, 1}, {-c90, 1, -1, c90}, 0, 0, 1},
        {"Texture='T.dds' FlipX='1' FlipY='1'", {256, 128}, {256, 128}, {1, 1}, {-1, -0.0f, 0, -1}, 0, 0, 1},
        {"Texture='T.dds' FlipX='yes'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 0, 1},
        {"Texture='T.dds' FlipX='0'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 0, 1},
        {"Texture='T.dds' Sampler='lumpy'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 0, 0},
        {"Texture='T.dds' Sampler='Point'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 0, 1},
        {"Texture='T.dds' ColorSpace='LINEAR'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 1, 1},
        {"Texture='T.dds' ColorSpace='Lin'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 0, 1},
        {"Texture='T.dds' Rotate='" + longRotate + "'", {256, 128}, {256, 128}, {1, 1}, {1, -0.0f, 0, 1}, 0, 0, 1},
        {"Texture='T.dds' Rotate='" + longRotate.substr(1) + "'",
         {256, 128},
         {256, 128},
         {1, 1},
         {c90, 1, -1, c90},
         0,
         0,
         1},
        {"Texture='T.dds' Size='64,64' TextureSizeUV='0.5,0.25'",
         {64, 64},
         {64, 64},
         {0.5f, 0.25f},
         {1, -0.0f, 0, 1},
         0,
         0,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        KilnUI::ControlBase* built = Build("<Image " + c.attributes + "/>");
        ASSERT_NE(built, nullptr);
        // The cast-free type check comes first, so a wrong element type is reported as such and
        // not as a set of odd sizes.
        ASSERT_EQ(built->GetType(), KilnUI::ImageControl::kTypeCode);
        EXPECT_EQ(built->GetSize(), c.size);
        const KilnUITest::SeenDraw draw = DrawOne(built);
        // Stops the case when nothing was drawn, because the reads below index into the constants.
        ASSERT_EQ(draw.constants.size(), W::kBytes);
        EXPECT_EQ(draw.F(W::kSize), c.quad.x);
        EXPECT_EQ(draw.F(W::kSize + 1), c.quad.y);
        // The UV sizes come from a division and are compared with a tolerance; sizes and rotation
        // words must match exactly.
        EXPECT_FLOAT_EQ(draw.F(W::kUVSize), c.uvSize.x);
        EXPECT_FLOAT_EQ(draw.F(W::kUVSize + 1), c.uvSize.y);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(draw.F(W::kRotation + i), c.rotation[i]) << i;
        EXPECT_EQ(draw.U(W::kShading1), c.tile);
        EXPECT_EQ(draw.U(W::kShading2), c.linearColor);
        EXPECT_EQ(draw.U(W::kShading3), c.pointSampling);
    }
}

// Stands in for the icon manager: it knows one name, returns a fixed place with an adjustable cell
// size, and remembers the size it was asked for.
class FixedIcons : public KilnUI::IconManager
{
public:
    // The size is stored before the name is checked, so a miss also updates it. On a hit the
    // output is written without a test, so callers must pass one.
    bool FindIconAtlasNearestSize(const char* name, int32_t size, KilnUI::IconPlacement* out, bool) override
    {
        asked = size;
        if (std::string(name) != "Star")
            return false;
        *out = KilnUI::IconPlacement{};
        out->x = 64;
        out->y = 0;
        out->size = cell;
        const char16_t atlas[] = u"Icons64.dds";
        // The range runs to the end of the array and so includes the terminating zero that readers
        // of fileName need.
        std::copy(std::begin(atlas), std::end(atlas), out->fileName);
        return true;
    }
    // Starts at -1, a size no test here asks for, so a lookup that never happened cannot pass as a
    // real request.
    int32_t asked = -1;
    int32_t cell = 64;
};

// Goes through the calls a control receives after it is built: icons by name, atlas cells, missing
// textures and masks.
TEST_F(ImageTest, IconsAtlasCellsAndImagesWithoutTexture)
{
    auto* icons = new FixedIcons();
    KilnUI::IconManager::SetInstance(icons); // the manager's shutdown deletes it

    auto* image = static_cast<KilnUI::ImageControl*>(Build("<Image Size='32,32'/>"));
    ASSERT_NE(image, nullptr);
    // Both the unknown and the empty name must fail while the image still has no texture, so that
    // the check after them shows nothing was set.
    EXPECT_FALSE(image->SetIcon("Missing", 0));
    EXPECT_FALSE(image->SetIcon("", 0));
    EXPECT_FALSE(image->HasTexture()) << "an unknown icon changes nothing";
    ASSERT_TRUE(image->SetIcon("Star", 0));
    EXPECT_EQ(icons->asked, 32) << "size 0 asks for the control's width";
    EXPECT_FALSE(image->GetQuad()->IsPointSampling()) << "a rescaled icon is filtered";
    // The 64-pixel cell is drawn on a 32-pixel control, so the icon is scaled: the mode switches
    // to Uniform and point sampling goes off.
    EXPECT_EQ(image->GetStretchMode(), ImageStretchMode::Uniform);
    EXPECT_TRUE(image->HasTexture());
    EXPECT_EQ(image->HasTexture(), image->IsTextureLoaded());
    EXPECT_EQ(image->GetQuad()->GetTextureOffset(), ZhqVector2(64, 0));
    EXPECT_EQ(image->GetQuad()->GetSize(), ZhqVector2(32, 32));
    // Only one cell is shown: 64 of the 256 texels across the atlas.
    EXPECT_FLOAT_EQ(image->GetQuad()->GetUVSize().x, 64.0f / 256);

    icons->cell = 48;
    auto* exact = static_cast<KilnUI::ImageControl*>(Build("<Image Size='48,48' Icon='Star' IconSize='48'/>"));
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(icons->asked, 48);
    EXPECT_TRUE(exact->GetQuad()->IsPointSampling()) << "an icon at its own size stays pixel-exact";
    EXPECT_EQ(exact->GetStretchMode(), ImageStretchMode::NotSet);

    // Atlas cells of the control's size; a texture narrower than a cell still has one column.
    auto* cells = static_cast<KilnUI::ImageControl*>(Build("<Image Size='64,32' Texture='T.dds'/>"));
    ASSERT_NE(cells, nullptr);
    // Index 5 with 4 columns is column 1, row 1, and cells have the control's size of 64x32, so
    // the offset is (64, 32).
    cells->SetAtlasIndex(5); // 4 columns of 64 in 256
    EXPECT_EQ(cells->GetQuad()->GetTextureOffset(), ZhqVector2(64, 32));
    // 256 / 300 is 0 in whole columns, which would make the next division fail. With the count
    // held at one column, index 3 is row 3 and the offset is (0, 3 * 32).
    cells->SetSizeVal(300, 32);
    cells->SetAtlasIndex(3);
    EXPECT_EQ(cells->GetQuad()->GetTextureOffset(), ZhqVector2(0, 96));

    // No texture: Uniform, UniformToFill and atlas cells stay finite; nothing is drawn.
    for (const char* mode : {"Uniform", "UniformToFill", "Tile", "None"})
    {
        SCOPED_TRACE(mode);
        auto* bare =
            static_cast<KilnUI::ImageControl*>(Build(std::string("<Image Size='50,40' StretchMode='") + mode + "'/>"));
        ASSERT_NE(bare, nullptr);
        // Without a texture the width to divide into columns is missing, so this call and the
        // modes above are where infinities or NaN could arise.
        bare->SetAtlasIndex(7);
        bare->Rotate(45);
        const ZhqVector2 quad = bare->GetQuad()->GetSize();
        EXPECT_FALSE(std::isnan(quad.x) || std::isnan(quad.y) || std::isinf(quad.x) || std::isinf(quad.y));
        EXPECT_FALSE(std::isnan(bare->GetQuad()->GetUVSize().x));
        EXPECT_TRUE(DrawOne(bare).constants.empty());
        bare->SetMaskOffsetVal(3, 4); // no mask: nothing happens
        EXPECT_EQ(bare->GetQuad()->GetMaskInfo(), nullptr);
    }

    // A name the manager does not know keeps the texture.
    auto* kept = static_cast<KilnUI::ImageControl*>(Build("<Image Texture='T.dds' MaskTexture='M.dds'/>"));
    ASSERT_NE(kept, nullptr);
    KilnUI::UITextureInfo* before = kept->GetQuad()->GetTexture();
    // The cast picks the overload that takes a name; a bare nullptr could also match other pointer
    // overloads.
    EXPECT_FALSE(kept->SetTexture(static_cast<const char*>(nullptr)));
    EXPECT_EQ(kept->GetQuad()->GetTexture(), before);
    ASSERT_NE(kept->GetQuad()->GetMaskInfo(), nullptr);
    EXPECT_EQ(kept->GetQuad()->GetDrawMode(), 7) << "masked";
    // Changing the colour space also changes the draw mode from 7 to 5, so code that reads the
    // mode must not keep a value from before this call.
    kept->SetLinearColor(true); // re-derives the render mode: a mask without the variant flag
    EXPECT_EQ(kept->GetQuad()->GetDrawMode(), 5);
    EXPECT_TRUE(kept->GetQuad()->IsLinearColor());
    // The mask offset is given in texels and stored as a fraction of the mask's size: 128/256 and
    // 64/128 are both 0.5.
    kept->SetMaskOffsetVal(128, 64);
    EXPECT_FLOAT_EQ(kept->GetQuad()->GetMaskInfo()->uvOffset.x, 0.5f);
    EXPECT_FLOAT_EQ(kept->GetQuad()->GetMaskInfo()->uvOffset.y, 0.5f);
    kept->SetMaskAtlasIndex(1); // one 256-wide column of 256 x 128 cells
    EXPECT_FLOAT_EQ(kept->GetQuad()->GetMaskInfo()->uvOffset.x, 0.0f);
    // Index 1 in a single column is row 1, so v is 128/128 = 1 and the offset set before it is
    // replaced.
    EXPECT_FLOAT_EQ(kept->GetQuad()->GetMaskInfo()->uvOffset.y, 1.0f);
    kept->UnloadTexture();
    EXPECT_FALSE(kept->HasTexture());
}
} // namespace ImageControlTests
