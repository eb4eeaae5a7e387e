// The textured button: the face region follows the visual state, mirroring, the label.
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Render/UIQuad.h"
#include "RenderTestSupport.h"

#include <algorithm>

namespace ButtonFaceTests
{
using KilnUI::ButtonControl;

class ButtonFaceTest : public KilnUITest::RenderFixture
{
protected:
    // ButtonControl::Cast gives the base type and the static_cast goes down without a check, so
    // the XML must describe a Button and not another control built on the same base. A null result
    // stays null, which is why callers assert on it.
    ButtonControl* BuildButton(const std::string& xml)
    {
        return static_cast<ButtonControl*>(ButtonControl::Cast(Build(xml)));
    }
};

TEST_F(ButtonFaceTest, FaceRegionFollowsTheVisualState)
{
    struct Case
    {
        const char* xml;
        float rows[4]; // texture y for the normal, over, down and disabled states
        float x;       // texture x in every state
    };
    // Each row is offset plus state times step. With TextureOffset "8,4" and a height of 32 the
    // down state is 4 + 2 * 32 = 68; with a given step of 40 the disabled state is 3 * 40 = 120.
    // NoStateChange keeps the offset in every state.
    const Case cases[] = {
        {R"(<Button Size="64,32" Texture="face.dds"/>)", {0, 32, 64, 96}, 0},
        {R"(<Button Size="64,32" Texture="face.dds" TextureOffset="8,4"/>)", {4, 36, 68, 100}, 8},
        {R"(<Button Size="64,32" Texture="face.dds" StateOffsetIncrement="0,40"/>)", {0, 40, 80, 120}, 0},
        {R"(<Button Size="64,32" Texture="face.dds" NoStateChange="1" TextureOffset="2,3"/>)", {3, 3, 3, 3}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        ButtonControl* button = BuildButton(c.xml);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetFace(), nullptr);
        EXPECT_FALSE(button->GetFaceFlags() & ButtonControl::NO_FACE_TEXTURE);
        for (int32_t state = 0; state < 4; ++state)
        {
            // The state is set directly, so no pointer input or selection is needed to reach all
            // four rows.
            button->SetVisState(state);
            EXPECT_FLOAT_EQ(button->GetFace()->GetTextureOffset().y, c.rows[state]) << state;
            EXPECT_FLOAT_EQ(button->GetFace()->GetTextureOffset().x, c.x) << state;
        }
        // State changes move the region but never resize it, even where the step is 40 and the
        // height 32.
        EXPECT_FLOAT_EQ(button->GetFace()->GetTextureSize().y, 32.0f);
    }
}

TEST_F(ButtonFaceTest, OffsetsSizesAndTextures)
{
    // Without NoStateChange a new offset shows at the next state change; with it, at once.
    ButtonControl* moving = BuildButton(R"(<Button Size="64,32" Texture="face.dds"/>)");
    ButtonControl* fixed = BuildButton(R"(<Button Size="64,32" Texture="face.dds" NoStateChange="true"/>)");
    ASSERT_TRUE(moving && fixed);
    // Both buttons get the same call, so the differing results below come from NoStateChange
    // alone.
    moving->SetTextureOffsetVal(10, 0);
    fixed->SetTextureOffsetVal(10, 0);
    EXPECT_FLOAT_EQ(moving->GetFace()->GetTextureOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(fixed->GetFace()->GetTextureOffset().x, 10.0f);
    // The pending offset and the step are applied together: x becomes 10 and y becomes 0 + 1 * 32.
    moving->SetVisState(1);
    EXPECT_FLOAT_EQ(moving->GetFace()->GetTextureOffset().x, 10.0f);
    EXPECT_FLOAT_EQ(moving->GetFace()->GetTextureOffset().y, 32.0f);

    // A new size stretches the same region; SetTexture samples the current size again.
    moving->SetSizeVal(128, 64);
    // The quad is now 128 wide but still samples 64 texels, so the image is stretched to twice its
    // width until a texture is set again.
    EXPECT_FLOAT_EQ(moving->GetFace()->GetSize().x, 128.0f);
    EXPECT_FLOAT_EQ(moving->GetFace()->GetTextureSize().x, 64.0f);
    EXPECT_TRUE(moving->SetTexture("other.dds"));
    EXPECT_FLOAT_EQ(moving->GetFace()->GetTextureSize().x, 128.0f);
    EXPECT_FLOAT_EQ(moving->GetFace()->GetTextureSize().y, 64.0f);

    // No texture: nothing drawn, and the state changes touch no face.
    ButtonControl* bare = BuildButton(R"(<Button Size="10,10" TextAnchor="R,B" TextOffset="3,3"/>)");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->GetFaceFlags() & ButtonControl::NO_FACE_TEXTURE);
    // TextAnchor and TextOffset are ignored when there is no String, so no label is made for them.
    EXPECT_FALSE(bare->GetFaceFlags() & ButtonControl::TEXT_ANCHOR_GIVEN) << "TextAnchor without String";
    // FindTextControl only looks and returns null when there is no label, unlike GetTextControl,
    // which creates one.
    EXPECT_EQ(bare->FindTextControl(), nullptr);
    // A button with no texture must still keep its state index, since the state is stored apart
    // from the face.
    bare->SetVisState(2);
    EXPECT_EQ(bare->GetVisState(), 2);

    // A parent-sized button steps by its final height.
    KilnUI::ControlBase* frame =
        Build(R"(<Container Size="200,100"><Button Size="parent-20,parent-60" Texture="face.dds"/></Container>)");
    ASSERT_NE(frame, nullptr);
    auto* sized = static_cast<ButtonControl*>(ButtonControl::Cast(frame->GetChildAt(0)));
    ASSERT_NE(sized, nullptr);
    // The size comes from the parent: 200 - 20 = 180 and 100 - 60 = 40. The step must be taken
    // from this result, so it is 40 and not a value from before the parent's size was known.
    EXPECT_EQ(sized->GetSize(), ZhqVector2(180, 40));
    EXPECT_FLOAT_EQ(sized->GetStateOffsetIncrement().y, 40.0f);
}

TEST_F(ButtonFaceTest, FlipsApplyOnceAndLabelsAreCreatedOnDemand)
{
    ButtonControl* flipped = BuildButton(R"(<Button Size="64,32" Texture="face.dds" FlipX="1"/>)");
    ASSERT_NE(flipped, nullptr);
    EXPECT_TRUE(flipped->GetFaceFlags() & ButtonControl::FLIP_X);
    EXPECT_FALSE(flipped->GetFaceFlags() & ButtonControl::FLIP_Y);
    // The argument is the wanted state and not a toggle, so false removes the flip that the XML
    // asked for.
    flipped->FlipHorizontal(false);
    EXPECT_FALSE(flipped->GetFaceFlags() & ButtonControl::FLIP_X);

    ButtonControl* plain = BuildButton(R"(<Button Size="64,32"/>)");
    ASSERT_NE(plain, nullptr);
    // Asking for the text does not create a label; null here means there is none.
    EXPECT_EQ(plain->GetText(), nullptr);
    // The first call creates the label and sets HAS_TEXT. Later calls return the same control, so
    // the pointer can be kept.
    KilnUI::TextControl* label = plain->GetTextControl();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(plain->GetFaceFlags() & ButtonControl::HAS_TEXT);
    EXPECT_EQ(plain->GetText(), nullptr) << "an empty label";
    EXPECT_EQ(plain->GetTextControl(), label);
    plain->SetText("Go");
    EXPECT_STREQ(plain->GetText(), "Go");

    ButtonControl* labelled = BuildButton(R"(<Button Size="64,32" String="Start" TextOffset="1,2"/>)");
    ASSERT_NE(labelled, nullptr);
    ASSERT_NE(labelled->FindTextControl(), nullptr);
    EXPECT_STREQ(labelled->GetText(), "Start");
    EXPECT_TRUE(labelled->GetFaceFlags() & ButtonControl::HAS_TEXT);
}
// Answers "STAR" at any size with a cell of its own, and remembers the size asked for.
class FaceIcons : public KilnUI::IconManager
{
public:
    bool FindIconAtlas(const char* name, int32_t size, KilnUI::IconPlacement* out) override
    {
        // The size is recorded before the name is checked, so failed lookups appear in the list as
        // well.
        asked.push_back(size);
        if (std::string(name) != "STAR")
            return false;
        *out = {};
        out->x = 96;
        out->y = 48;
        out->size = 32;
        const std::u16string file = u"icons32.dds";
        // The copy adds no terminator. The end of the name comes from the zeros that the reset of
        // *out left behind, so that reset has to stay ahead of it.
        std::copy(file.begin(), file.end(), out->fileName);
        return true;
    }
    std::vector<int32_t> asked;
};

TEST_F(ButtonFaceTest, IconsSamplerAndMemorySize)
{
    auto* icons = new FaceIcons;
    KilnUI::IconManager::SetInstance(icons); // owned from here, deleted with the UI manager
    ButtonControl* star = BuildButton(R"(<Button Size="32,32" Icon="STAR" IconSize="32"/>)");
    ASSERT_NE(star, nullptr);
    ASSERT_NE(star->GetFace()->GetTexture(), nullptr);
    EXPECT_FALSE(star->GetFaceFlags() & ButtonControl::NO_FACE_TEXTURE);
    // The cell stays the face's origin through Initialize and the state changes.
    EXPECT_FLOAT_EQ(star->GetFace()->GetTextureOffset().x, 96.0f);
    EXPECT_FLOAT_EQ(star->GetFace()->GetTextureOffset().y, 48.0f);
    // The icon's cell takes the place of the texture offset, and the step is still the height: 48
    // + 1 * 32 = 80.
    star->SetVisState(1);
    EXPECT_FLOAT_EQ(star->GetFace()->GetTextureOffset().y, 80.0f);

    const std::string longSize(130, '7');
    // The null entry marks the case whose text is put together in the loop, because it contains
    // the 130-digit size.
    const char* const unknown[] = {R"(<Button Size="32,32" Icon="NONE" IconSize="64"/>)",
                                   R"(<Button Size="32,32" Icon="NONE"/>)", nullptr};
    for (const char* xml : unknown)
    {
        const std::string text = xml ? xml : "<Button Size='32,32' Icon='NONE' IconSize='" + longSize + "'/>";
        ButtonControl* none = BuildButton(text);
        ASSERT_NE(none, nullptr);
        EXPECT_TRUE(none->GetFaceFlags() & ButtonControl::NO_FACE_TEXTURE) << text;
    }
    // The list holds one lookup for each button in the order they were built: STAR with 32, then
    // NONE with 64, with no size and with the overlong one.
    EXPECT_EQ(icons->asked, (std::vector<int32_t>{32, 64, 0, 0})) << "missing and too long sizes count as 0";

    ButtonControl* linear = BuildButton(R"(<Button Size="32,32" Texture="face.dds" Sampler="linear"/>)");
    ButtonControl* point = BuildButton(R"(<Button Size="32,32" Texture="face.dds" Sampler="Point"/>)");
    ASSERT_TRUE(linear && point);
    EXPECT_FALSE(linear->GetFace()->IsPointSampling());
    EXPECT_TRUE(point->GetFace()->IsPointSampling()) << "the face's default";

    ButtonControl* labelled = BuildButton(R"(<Button Size="32,32" String="Go"/>)");
    ASSERT_NE(labelled, nullptr);
    ASSERT_NE(labelled->FindTextControl(), nullptr);
    // A button without a label reports just its own object, and one with a label adds what the
    // label reports for itself.
    EXPECT_EQ(point->GetMemSize(), sizeof(ButtonControl));
    EXPECT_EQ(labelled->GetMemSize(), sizeof(ButtonControl) + labelled->FindTextControl()->GetMemSize());
}
} // namespace ButtonFaceTests
