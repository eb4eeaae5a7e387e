// Quads and their draw records, and rendering passed down the control tree.
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"
#include "RenderTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace QuadRenderTests
{
using KilnUI::QuadWord::kBytes;
namespace W = KilnUI::QuadWord;

class QuadTest : public KilnUITest::RenderFixture
{
protected:
    // Makes a texture record without going through the manager's table. With extra at 0 both
    // handles are the same texture; otherwise drawHandle is a second texture of half the size, so
    // Record(64, 32, 1) has a 64 x 32 ownHandle and a 32 x 16 drawHandle. The different sizes let
    // a test tell which handle a recorded word came from. Width and height always describe the
    // full-sized one.
    KilnUI::UITextureInfo Record(uint32_t width, uint32_t height, uint32_t extra = 0)
    {
        KilnUI::UITextureInfo record;
        record.width = width;
        record.height = height;
        record.ownHandle = Texture(width, height);
        record.drawHandle = extra ? Texture(width / 2, height / 2) : record.ownHandle;
        record.extra = extra;
        return record;
    }
};

// An image with opacity 0.5 in a container with opacity 0.5, over a 256 x 128 texture.
TEST_F(QuadTest, ImageInAContainerWritesTheWholeRecord)
{
    // The offsets add up down the tree: the image is expected at 10 + 5 = 15 and 20 + 6 = 26.
    KilnUI::ControlBase* root = Build("<Container ID='Box' Offset='10,20' Size='400,300'>"
                                      "<Image ID='Pic' Offset='5,6' Size='64,64' Texture='Fixture.dds' "
                                      "TextureOffset='32,0' TextureSize='64,64'/>"
                                      "</Container>");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetNumChildren(), 1);
    auto* image = static_cast<KilnUI::ImageControl*>(root->GetChildAt(0));
    // The type code is what justifies the static_cast above, so it is checked before the image is
    // used.
    ASSERT_EQ(image->GetType(), KilnUI::ImageControl::kTypeCode);
    // Opacity multiplies from parent to child, so the draw must carry 0.5 x 0.5 = 0.25.
    root->SetAlpha(0.5f);
    image->SetAlpha(0.5f);

    Graphics::CommandStream* stream = Layer(1);
    const float one = 1.0f, zero = 0.0f;
    root->Render(stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
    std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    // The container adds no draw of its own; the single one belongs to the image.
    ASSERT_EQ(draws.size(), 1u);
    const KilnUITest::SeenDraw& draw = draws[0];
    ASSERT_EQ(draw.constants.size(), kBytes);
    EXPECT_FLOAT_EQ(draw.F(W::kSize), 64.0f);
    EXPECT_FLOAT_EQ(draw.F(W::kPosition), 15.0f);
    EXPECT_FLOAT_EQ(draw.F(W::kPosition + 1), 26.0f);
    // Normalized values are pixels divided by the texture's size: 64 / 256 = 0.25 and 64 / 128 =
    // 0.5 here, then 32 / 256 = 0.125 for the offset.
    EXPECT_FLOAT_EQ(draw.F(W::kUVSize), 0.25f);
    EXPECT_FLOAT_EQ(draw.F(W::kUVSize + 1), 0.5f);
    EXPECT_FLOAT_EQ(draw.F(W::kUVOffset), 0.125f);
    EXPECT_FLOAT_EQ(draw.F(W::kUVOffset + 1), 0.0f);
    EXPECT_EQ(draw.F(W::kRotation), 1.0f);
    // An unrotated quad stores negative zero in this word. EXPECT_EQ treats both zeros as equal,
    // so the sign bit has to be read to tell them apart.
    EXPECT_TRUE(std::signbit(draw.F(W::kRotation + 1)));
    EXPECT_EQ(draw.F(W::kRotation + 3), 1.0f);
    // Compared exactly with the product instead of with 1.0, so a change in how a byte channel
    // becomes a float shows up even in the last bit.
    for (uint32_t channel = 0; channel < 4; ++channel)
        EXPECT_EQ(draw.F(W::kColor + channel), 255.0f * 0.003921569f);
    EXPECT_FLOAT_EQ(draw.F(W::kOpacity), 0.25f);
    EXPECT_EQ(draw.F(W::kValueA), 1.0f);
    EXPECT_EQ(draw.F(W::kValueB), 0.0f);
    EXPECT_EQ(draw.U(W::kTextureSize1), 256u);
    EXPECT_EQ(draw.U(W::kTextureSize1 + 1), 128u);
    // This word is 1 for a plain draw and 0 for a clipped one, as the second half of the test
    // shows.
    EXPECT_EQ(draw.U(W::kShading3), 1u);
    EXPECT_EQ(draw.U(W::kTwoHandles), 0u);
    EXPECT_EQ(draw.record.shaderSet, Graphics::ShaderSet::Find("MenuShader")->instance);
    EXPECT_EQ(draw.record.method, 1); // mode 0 remapped for a single-handle record
    EXPECT_EQ(draw.state.shaderPackage, 73);
    EXPECT_EQ(draw.state.primitiveType, 0);
    EXPECT_EQ(draw.state.primitiveCount, 2u);
    for (uint32_t word = W::kClip; word < W::kClip + 4; ++word)
        EXPECT_EQ(draw.U(word), 0u) << "a plain draw's clip words are written, all 0: word " << word;
    EXPECT_EQ(draw.state.indexBuffer, m_Manager->GetQuadIndexBuffer());
    EXPECT_EQ(draw.state.vertexBuffer, m_Manager->GetQuadVertexBuffer());
    // Four slots are declared although only the first holds a texture here; the variant table
    // below counts declared and bound slots apart.
    EXPECT_EQ(draw.state.textureCount, 4u);
    EXPECT_EQ(draw.state.textures[0], image->GetQuad()->GetTexture()->ownHandle);

    // The same record read by an independent reader, with its float32 arithmetic.
    if (std::system("python3 -c pass >/dev/null 2>&1") == 0)
    {
        // The script is looked up beside this source file through __FILE__, so the check needs the
        // source tree at the path it was compiled from.
        std::string script = __FILE__;
        script = script.substr(0, script.find_last_of('/')) + "/Fixtures/check_quad_record.py";
        // The process id keeps test processes that run at the same time from writing over each
        // other's dump.
        const std::string dump = testing::TempDir() + "quad-record-" + std::to_string(::getpid()) + ".bin";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the script opens the dump.
        std::ofstream(dump, std::ios::binary)
            .write(reinterpret_cast<const char*>(draw.constants.data()), std::streamsize(draw.constants.size()));
        // The script reports a mismatch through its exit status; 0 means the record was accepted.
        EXPECT_EQ(std::system(("python3 " + script + " " + dump).c_str()), 0);
        std::remove(dump.c_str());
    }

    // Clipped, at pixel scale 2: the clip words are scaled and word 39 drops to 0.
    m_Manager->SetPixelScale(2.0f);
    // At scale 2 the right edge 100 becomes 200 and the bottom edge 50 becomes 100. The words hold
    // the x pair first and then the y pair, unlike the box, which lists its corners.
    const KilnUI::AABB clip{0, 0, 100, 50};
    root->ClipRender(stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero, clip);
    // The same stream is used again, so it now holds both draws and index 1 is the clipped one.
    draws = Draws(stream);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].F(W::kClip), 0.0f);
    EXPECT_EQ(draws[1].F(W::kClip + 1), 200.0f);
    EXPECT_EQ(draws[1].F(W::kClip + 2), 0.0f);
    EXPECT_EQ(draws[1].F(W::kClip + 3), 100.0f);
    EXPECT_EQ(draws[1].U(W::kShading3), 0u);
}

// Checks, for each way of binding textures and a choice of draw modes, whether a quad draws at
// all, which shader method it records and how many texture slots it declares and fills.
TEST_F(QuadTest, BindingAndVariantTable)
{
    KilnUI::UITextureInfo single = Record(64, 32);
    KilnUI::UITextureInfo twoHandles = Record(64, 32, 1);
    KilnUI::UITextureInfo twoHandlesMissing = Record(64, 32, 1);
    // The record still says it has two handles, but one of them is 0. Such a quad must cancel its
    // draw instead of drawing with half its textures.
    twoHandlesMissing.drawHandle = 0;
    KilnUI::UITextureInfo maskWithoutHandle = Record(16, 16);
    // This mask has a valid size and no handle, so only the handle can be what cancels the draw.
    maskWithoutHandle.ownHandle = maskWithoutHandle.drawHandle = 0;
    // A bare handle without a record: it declares two slots where the quads with a record declare
    // four.
    const uint16_t raw = Texture(8, 8);

    // Selects how the quad is set up in the switch below. Perspective binds the same as Single and
    // differs only in the render call that is used.
    enum class Kind
    {
        None,
        Raw,
        Single,
        TwoHandles,
        TwoMissing,
        Masked,
        MaskedMissing,
        Perspective,
        SweepMask
    };
    // What one row expects. The variant is compared with the recorded method; textureCount is the
    // number of declared slots and boundTextures the number of filled ones. When draws is false
    // the last three are not looked at.
    struct Case
    {
        Kind kind;
        uint16_t mode;
        bool draws;
        uint16_t variant;
        uint32_t textureCount;
        uint32_t boundTextures;
    };
    // The number of handles changes the method: mode 0 gives method 1 for a single-handle record
    // and stays 0 for one with two handles, and likewise mode 2 gives 3 or 2.
    const Case cases[] = {
        {Kind::None, 0, false, 0, 0, 0},          {Kind::Raw, 0, true, 0, 2, 1},
        {Kind::Single, 0, true, 1, 4, 1},         {Kind::Single, 2, true, 3, 4, 1},
        {Kind::Single, 5, true, 4, 4, 1},         {Kind::Single, 7, true, 8, 4, 1},
        {Kind::Single, 9, true, 10, 4, 1},        {Kind::Single, 3, true, 3, 4, 1},
        {Kind::TwoHandles, 0, true, 0, 4, 2},     {Kind::TwoHandles, 2, true, 2, 4, 2},
        {Kind::TwoMissing, 0, false, 0, 0, 0},    {Kind::Masked, 0, true, 8, 4, 2},
        {Kind::MaskedMissing, 0, false, 0, 0, 0}, {Kind::Perspective, 0, true, 22, 4, 1},
        {Kind::SweepMask, 9, true, 10, 4, 1},
    };
    for (const Case& test : cases)
    {
        // Packs kind and mode into one number for the failure message: Single (2) with mode 7
        // shows as 207.
        SCOPED_TRACE(int(test.kind) * 100 + test.mode);
        // A new stream for each row, so the draw count below belongs to this row alone.
        Graphics::CommandStream* stream = MakeStream();
        KilnUI::UIQuad quad;
        quad.SetSizeVal(10, 10);
        // Set before the textures, because binding a mask texture replaces the mode: the Masked
        // row passes mode 0 and still records method 8, not the 1 of an unmasked quad.
        quad.SetDrawMode(test.mode);
        switch (test.kind)
        {
        case Kind::None:
            break;
        case Kind::Raw:
            quad.SetTextureHandle(raw);
            break;
        case Kind::Single:
            quad.SetTexture(&single, false);
            break;
        case Kind::TwoHandles:
            quad.SetTexture(&twoHandles, false);
            break;
        case Kind::TwoMissing:
            quad.SetTexture(&twoHandlesMissing, false);
            break;
        case Kind::Masked:
            quad.SetTexture(&single, false);
            quad.SetMaskTexture(&single, false);
            break;
        case Kind::MaskedMissing:
            quad.SetTexture(&single, false);
            quad.SetMaskTexture(&maskWithoutHandle, false);
            break;
        case Kind::Perspective:
            quad.SetTexture(&single, false);
            break;
        case Kind::SweepMask: // a mask of rotation values only binds no mask texture
            quad.SetTexture(&single, false);
            quad.CreateEmptyMaskInfo();
            break;
        }
        if (test.kind == Kind::Perspective)
            quad.PerspectiveRender(stream, ZhqVector2{1, 2}, 1.0f, ZhqVector3{3, 4, 5}, 0.5f);
        else
            quad.Render(stream, ZhqVector2{1, 2}, 1.0f, 1.0f, 0.0f);
        // Checked before the rows that draw nothing are skipped, so it holds for cancelled draws
        // too. Code that compares upload sizes has to count their records.
        EXPECT_EQ(stream->GetLastConstantSize(), kBytes) << "a record is written even when nothing draws";
        const std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
        ASSERT_EQ(draws.size(), test.draws ? 1u : 0u);
        if (!test.draws)
            continue;
        EXPECT_EQ(draws[0].record.method, test.variant);
        EXPECT_EQ(draws[0].state.textureCount, test.textureCount);
        // Counts filled slots up to the first empty one, which relies on textures being bound from
        // slot 0 without gaps. The limit of 31 ends the scan if no empty slot is found.
        uint32_t bound = 0;
        while (bound < 31 && draws[0].state.textures[bound] != 0)
            ++bound;
        EXPECT_EQ(bound, test.boundTextures);
        if (test.kind == Kind::TwoHandles)
        {
            // The draw handle takes slot 0 and the own handle slot 1, and the two size words
            // follow the same order: 64 / 2 = 32 first, then 64.
            EXPECT_EQ(draws[0].state.textures[0], twoHandles.drawHandle);
            EXPECT_EQ(draws[0].state.textures[1], twoHandles.ownHandle);
            EXPECT_EQ(draws[0].U(W::kTwoHandles), 1u);
            EXPECT_EQ(draws[0].U(W::kTextureSize1), 32u);
            EXPECT_EQ(draws[0].U(W::kTextureSize2), 64u);
        }
        if (test.kind == Kind::Perspective)
        {
            // The z of the vector lands in the third perspective word, and the last argument, 0.5,
            // in kValueB.
            EXPECT_EQ(draws[0].F(W::kPerspective + 2), 5.0f);
            EXPECT_EQ(draws[0].F(W::kValueB), 0.5f);
            EXPECT_EQ(draws[0].F(W::kValueA), 1.0f);
        }
    }
}

// Pixel and normalized texture coordinates are two views of the same setting. Pixel values need a
// texture to be converted, while normalized ones can be set directly; this checks which value each
// setter changes and which it leaves.
TEST_F(QuadTest, PixelAndNormalizedSettersKeepEachOther)
{
    KilnUI::UITextureInfo texture = Record(256, 128);
    KilnUI::UIQuad quad;
    // Set while no texture is bound, so there is no size to divide by yet. The quad must keep the
    // pixel values and convert them once SetTexture supplies 256 x 128.
    quad.SetTextureSizeVal(64, 64);
    quad.SetTextureOffsetVal(32, 0);
    quad.SetTexture(&texture, false);
    EXPECT_FLOAT_EQ(quad.GetUVSize().x, 0.25f);
    EXPECT_FLOAT_EQ(quad.GetUVSize().y, 0.5f);
    EXPECT_FLOAT_EQ(quad.GetUVOffset().x, 0.125f);
    // Writes the normalized size only: 0.5 of 256 would be 128 pixels, yet the pixel size remains
    // 64.
    quad.SetTextureSizeUVVal(0.5f, 0.5f);
    EXPECT_EQ(quad.GetTextureSize().x, 64.0f) << "the pixel size stays";
    EXPECT_EQ(quad.GetUVSize().x, 0.5f);
    // With a texture bound the conversion happens at once: 64 / 256 = 0.25.
    quad.SetTextureOffsetX(64);
    EXPECT_FLOAT_EQ(quad.GetUVOffset().x, 0.25f);

    // A mask from the cache, with its pixel setters dividing by the mask's size.
    quad.SetMaskTexture(&texture, false);
    // Asserted, not just expected, because the lines below use the mask info's pointer.
    ASSERT_TRUE(quad.HasMaskInfo());
    EXPECT_EQ(quad.GetDrawMode(), KilnUI::UIQuad::kMaskedDrawMode);
    // Divided by the mask's own size: 128 / 256 and 64 / 128, both 0.5.
    quad.GetMaskInfo()->SetMaskOffsetVal(128, 64);
    EXPECT_FLOAT_EQ(quad.GetMaskInfo()->uvOffset.x, 0.5f);
    EXPECT_FLOAT_EQ(quad.GetMaskInfo()->uvOffset.y, 0.5f);
    // A quad that already has mask info gets the same object back, so pointers to it stay valid,
    // but its texture is cleared.
    EXPECT_EQ(quad.CreateEmptyMaskInfo(), quad.GetMaskInfo());
    EXPECT_EQ(quad.GetMaskInfo()->texture, nullptr);
}

TEST_F(QuadTest, OwnedTexturesGoBackToTheTable)
{
    KilnUI::UIQuad* quad = KilnUI::UIQuad::Create();
    ASSERT_NE(quad, nullptr);
    KilnUI::UITextureInfo* texture = m_Manager->GetTexture("Owned.dds", nullptr);
    ASSERT_NE(texture, nullptr);
    // The true hands the quad the reference taken by GetTexture, without adding another: the count
    // stays 1 and Destroy brings it to 0. The other tests pass false because their records are
    // locals that do not belong to the table.
    quad->SetTexture(texture, true);
    EXPECT_EQ(texture->references, 1);
    quad->Destroy();
    EXPECT_EQ(texture->references, 0);
}

// ---- Control rendering.

class ControlRenderTest : public KilnUITest::RenderFixture
{
protected:
    // A panel at the origin holding one image of the given offset and size.
    KilnUI::ControlBase* Panel(const char* offset, const char* size, const char* extra = "")
    {
        // The extra text goes into the image's tag as further attributes. The panel is returned,
        // so the image is its child 0.
        return Build(std::string("<Container Size='1000,1000'><Image Offset='") + offset + "' Size='" + size +
                     "' Texture='A.dds' " + extra + "/></Container>");
    }
    static constexpr float kOne = 1.0f;
    static constexpr float kZero = 0.0f;
};

// The clipped amount is the share of the control's size that lies outside the clip box, one value
// for each axis, from 0 for fully inside to 1 for fully outside.
TEST_F(ControlRenderTest, ClippedAmountTable)
{
    struct Case
    {
        const char* offset;
        const char* size;
        float clippedX;
        float clippedY;
    };
    // The clip box is (100, 100) - (500, 500).
    const Case cases[] = {
        {"200,70", "50,100", 0.0f, 0.3f},         // 30 of 100 above the top
        {"200,200", "50,100", 0.0f, 0.0f},        // inside
        {"200,450", "50,100", 0.0f, 0.5f},        // half below the bottom
        {"600,600", "50,100", 1.0f, 1.0f},        // outside (NoClip below keeps it drawn)
        {"200,200", "50,0", 0.0f, 0.0f},          // no height, edge inside
        {"200,700", "50,0", 0.0f, 1.0f},          // no height, edge outside
        {"50,200", "0,10", 50.0f / 256.0f, 0.0f}, // no width: the texture's 256, 50 left of the box
    };
    const KilnUI::AABB clip{100, 100, 500, 500};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.offset) + " " + test.size);
        KilnUI::ControlBase* panel = Panel(test.offset, test.size, "NoClip='1'");
        ASSERT_NE(panel, nullptr);
        KilnUI::ControlBase* image = panel->GetChildAt(0);
        // Called on the image itself, so the panel's own culling plays no part in the result.
        image->ClipRender(Layer(1), KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero, clip);
        EXPECT_NEAR(image->GetClippedAmount()[0], test.clippedX, 1e-6);
        EXPECT_NEAR(image->GetClippedAmount()[1], test.clippedY, 1e-6);
        // With a size of 0 the share cannot be found by dividing by that size. The rows above
        // expect 0 or 1 from the position of the edge, or a share of the texture's width, but not
        // NaN.
        EXPECT_FALSE(std::isnan(image->GetClippedAmount()[0]) || std::isnan(image->GetClippedAmount()[1]));
    }
}

// Decides which children a clipped parent still draws. Lying outside the box culls a child unless
// it has NoClip or is the control being dragged; Hidden suppresses it even inside.
TEST_F(ControlRenderTest, CullingHiddenNoClipAndDragFocus)
{
    const KilnUI::AABB clip{0, 0, 100, 100};
    struct Case
    {
        const char* name;
        const char* offset;
        const char* extra;
        bool dragFocus;
        size_t draws;
    };
    // A control whose corner just meets the box at 100, 100 counts as inside, so the culling test
    // must not reject equal edges.
    const Case cases[] = {
        {"inside", "10,10", "", false, 1},
        {"touching the edge", "100,100", "", false, 1},
        {"outside", "300,300", "", false, 0},
        {"hidden", "10,10", "Hidden='1'", false, 0},
        {"no clip outside", "300,300", "NoClip='1'", false, 1},
        {"drag focus outside", "300,300", "", true, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Graphics::CommandStream* stream = MakeStream();
        KilnUI::ControlBase* panel = Panel(test.offset, "20,20", test.extra);
        ASSERT_NE(panel, nullptr);
        // Set on every row, to null where it is not wanted, so one row's focus cannot carry over
        // to the next.
        m_Manager->SetDragFocus(test.dragFocus ? panel->GetChildAt(0) : nullptr);
        panel->ClipRender(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero, clip);
        EXPECT_EQ(Draws(stream).size(), test.draws);
    }
    // The last row leaves its image as the drag focus; clearing it keeps the manager from holding
    // a pointer to that control after the test.
    m_Manager->SetDragFocus(nullptr);
}

TEST_F(ControlRenderTest, DebugFramesFollowTheBoundsFlagAndTheSuppressBit)
{
    // Debug 33 is 0x21: the frame bit 1 together with the suppress bit 0x20. The third image has
    // the frame bit alone.
    KilnUI::ControlBase* panel = Build("<Container Size='100,100'><Image Size='10,10' Texture='A.dds'/>"
                                       "<Image Size='10,10' Texture='B.dds' debug='33'/>"
                                       "<Image Size='10,10' Texture='C.dds' debug='1'/></Container>");
    ASSERT_NE(panel, nullptr);
    Graphics::CommandStream* stream = MakeStream();
    const uint32_t before = m_Manager->GetRenderDebugCount();
    panel->Render(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    // Only the third image counts here: the panel and the first image have no debug flags, and the
    // second is suppressed.
    EXPECT_EQ(m_Manager->GetRenderDebugCount(), before + 1) << "the control with its own debug flags";
    m_Manager->SetDrawControlBounds(true);
    panel->Render(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    // With the flag on, the panel, the first and the third image add 3 to the earlier 1, which
    // makes 4.
    EXPECT_EQ(m_Manager->GetRenderDebugCount(), before + 4) << "all but the one with 0x20 (suppress)";
    m_Manager->SetDrawControlBounds(false);
}

TEST_F(ControlRenderTest, HiddenChildStillWidensTheBox)
{
    KilnUI::ControlBase* panel = Build("<Container Size='100,100'>"
                                       "<Image Offset='150,0' Size='50,50' Hidden='1' Texture='A.dds'/></Container>");
    ASSERT_NE(panel, nullptr);
    panel->CalculateVisibilityBox();
    // Index 2 is the right edge: 150 + 50 = 200, well past the panel's own 100. Hiding a child
    // therefore affects drawing but not the measured box.
    EXPECT_EQ(panel->GetVisibilityBox()[2], 200.0f);
    Graphics::CommandStream* stream = MakeStream();
    panel->Render(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    EXPECT_TRUE(Draws(stream).empty());
}

TEST_F(ControlRenderTest, TutorialHighlightedChildrenDrawIntoTheTutorialLayer)
{
    KilnUI::ControlBase* panel = Build("<Container Size='100,100'>"
                                       "<Image Size='10,10' Texture='A.dds'/>"
                                       "<Image Size='10,10' Texture='B.dds' TutorialActive='1'/></Container>");
    ASSERT_NE(panel, nullptr);
    for (bool tutorial : {false, true})
    {
        SCOPED_TRACE(tutorial);
        Graphics::CommandStream* given = MakeStream();
        // This layer is shared by both passes and keeps its draws, so the count is taken before
        // rendering and only the difference is checked. The given stream is new each time.
        Graphics::CommandStream* tutorialLayer = Layer(3);
        const size_t before = Draws(tutorialLayer).size();
        if (tutorial)
            m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagTutorialMode;
        panel->Render(given, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
        // The highlighted image moves from one stream to the other and is not drawn twice: 2 + 0
        // without tutorial mode, 1 + 1 with it.
        EXPECT_EQ(Draws(given).size(), tutorial ? 1u : 2u);
        EXPECT_EQ(Draws(tutorialLayer).size() - before, tutorial ? 1u : 0u);
    }
    m_Manager->flags &= ~KilnUI::KilnUI_UIManager::kFlagTutorialMode;
}

// A run of quads records what their own draws record one by one: the same constants, the
// same bindings (a repeated one shared as the stream shares it), the same cancelled draws.
TEST_F(QuadTest, RunRecordsWhatSingleDrawsRecord)
{
    KilnUI::UITextureInfo single = Record(64, 32);
    KilnUI::UITextureInfo other = Record(16, 8);
    KilnUI::UITextureInfo twoHandles = Record(64, 32, 1);
    KilnUI::UITextureInfo twoHandlesMissing = Record(64, 32, 1);
    twoHandlesMissing.drawHandle = 0;
    KilnUI::UITextureInfo maskWithoutHandle = Record(16, 16);
    maskWithoutHandle.ownHandle = maskWithoutHandle.drawHandle = 0;
    const uint16_t raw = Texture(8, 8);

    // Repeats, changes of colour and texture, cancelled draws between equal bindings.
    KilnUI::UIQuad quads[14];
    // The order matters. Quads 0 and 1 share a binding, 3 returns to it after 2 changed it, and
    // the pairs 5 and 7, 8 and 10 are equal with a cancelled quad between them, where a run could
    // wrongly carry state over.
    quads[0].SetTexture(&single, false);
    quads[1].SetTexture(&single, false);
    // Only the colour differs from quad 0, so the constants change while the binding can still be
    // shared.
    quads[1].SetColor(0x80FF2040u);
    quads[2].SetTexture(&other, false);
    quads[3].SetTexture(&single, false);
    quads[4].SetTextureHandle(raw);
    quads[5].SetTexture(&twoHandles, false);
    quads[6].SetTexture(&twoHandlesMissing, false);
    quads[7].SetTexture(&twoHandles, false);
    quads[8].SetTexture(&single, false);
    quads[8].SetMaskTexture(&other, false);
    quads[9].SetTexture(&single, false);
    quads[9].SetMaskTexture(&maskWithoutHandle, false);
    quads[10].SetTexture(&single, false);
    quads[10].SetMaskTexture(&other, false);
    quads[11].SetTexture(&single, false); // a sweep: rotation-only mask, mode 9
    quads[11].CreateEmptyMaskInfo()->SetMaskAtlasScaleVal(0.5f, -0.25f);
    quads[11].SetDrawMode(9);
    quads[11].SetRotation(0.0f, -1.0f, 1.0f, 0.0f);
    // The same mode as the sweep before it but without mask info, so mask values left over from
    // quad 11 would show.
    quads[12].SetTexture(&single, false);
    quads[12].SetDrawMode(9);
    // nothing bound: no draw
    for (uint32_t i = 0; i < 14; ++i)
    {
        // Each quad gets its own width, 10 to 23, so a record stored for the wrong quad cannot
        // compare equal.
        quads[i].SetSizeVal(10.0f + float(i), 20.0f);
        quads[i].SetTextureOffsetU(0.5f);
    }

    // The words a draw writes: record memory is not cleared, so words a draw leaves alone
    // (perspective, the clip of an unclipped draw, the mask fields without a mask, the word
    // after the mask's handle count) are skipped.
    auto written = [](const KilnUI::UIQuad& quad, const KilnUI::AABB* clip, const KilnUITest::SeenDraw& draw) {
        std::vector<uint32_t> words;
        for (uint32_t word = 0; word < W::kWordCount; ++word)
        {
            const bool perspective = word >= W::kPerspective && word < W::kOpacity;
            const bool unclipped = !clip && word >= W::kClip && word < W::kValueB;
            // Without mask info three separate stretches are left unwritten: the mask's
            // coordinates, its atlas scale and its handle flag. The words between them are written
            // and stay in the comparison.
            const bool maskless =
                !quad.HasMaskInfo() && ((word >= W::kMaskUVSize && word < W::kAtlasScale) ||
                                        (word >= W::kMaskAtlasScale && word < W::kColor) || word == W::kMaskTwoHandles);
            const bool gap = word == W::kMaskTwoHandles + 1;
            // A skipped word becomes 0 instead of being left out, so an index in a failure message
            // is still the word's number in the record.
            words.push_back(perspective || unclipped || maskless || gap ? 0u : draw.U(word));
        }
        return words;
    };
    // Maps a draw to its quad, since cancelled quads leave no draw: 6, 9 and 13 are missing, so
    // draw 6 comes from quad 7. It must be updated along with the quads above.
    const uint32_t drawn[] = {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 12};

    KilnUI::UIQuadRunItem items[14];
    for (uint32_t i = 0; i < 14; ++i)
        items[i] = {&quads[i], ZhqVector2{float(i) * 3.0f, 7.0f - float(i)}};
    const KilnUI::AABB clip{1.0f, 2.0f, 300.0f, 400.0f};
    // The cast gives both list elements the same type; a bare nullptr beside a pointer would not
    // let the list's type be deduced.
    for (const KilnUI::AABB* bounds : {static_cast<const KilnUI::AABB*>(nullptr), &clip})
    {
        SCOPED_TRACE(bounds ? "clipped" : "plain");
        // Both streams start empty in each pass, which makes state indices and upload sizes
        // directly comparable.
        Graphics::CommandStream* one = MakeStream();
        Graphics::CommandStream* run = MakeStream();
        for (const KilnUI::UIQuadRunItem& item : items)
        {
            if (bounds)
                item.quad->ClipRender(one, item.position, 0.75f, 1.0f, 0.0f, *bounds);
            else
                item.quad->Render(one, item.position, 0.75f, 1.0f, 0.0f);
        }
        KilnUI::UIQuad::RenderRun(run, items, 14, 0.75f, 1.0f, 0.0f, bounds);

        const std::vector<KilnUITest::SeenDraw> expected = Draws(one);
        const std::vector<KilnUITest::SeenDraw> seen = Draws(run);
        ASSERT_EQ(expected.size(), std::size(drawn)) << "the missing handles and the empty quad cancel";
        ASSERT_EQ(seen.size(), expected.size());
        // Equal state counts show that the run shares repeated bindings just as single draws do.
        // Equal upload sizes show that it also writes the records of cancelled quads.
        EXPECT_EQ(run->GetStateCount(), one->GetStateCount());
        EXPECT_EQ(run->GetUploadUsed(), one->GetUploadUsed());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].record.state, expected[i].record.state);
            EXPECT_EQ(seen[i].record.method, expected[i].record.method);
            EXPECT_EQ(seen[i].record.shaderSet, expected[i].record.shaderSet);
            EXPECT_EQ(seen[i].record.constantSize, expected[i].record.constantSize);
            EXPECT_EQ(seen[i].constants.size(), expected[i].constants.size());
            EXPECT_EQ(written(quads[drawn[i]], bounds, seen[i]), written(quads[drawn[i]], bounds, expected[i]));
            // Compared byte for byte, so texture slots beyond the used ones must match as well.
            EXPECT_EQ(std::memcmp(&seen[i].state, &expected[i].state, sizeof(Graphics::DrawState)), 0);
        }
    }
}
} // namespace QuadRenderTests
