// The edit box's parts: caret and mark colours from the layout, what draws in which state and
// order, clipping, vertical centring, and the number pad placed under a number box.
#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "RenderTestSupport.h"
#include "UITestFiles.h"

#include <cmath>
#include <string>

namespace EditBoxDrawTests
{
using KilnUI::EditBoxControl;
namespace W = KilnUI::QuadWord;

constexpr const char* kBoxFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class EditBoxDrawTest : public KilnUITest::RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_SavedFont = KilnUI::TextControl::GetDefaultFont();
        KilnUI::TextControl::SetDefaultFont(kBoxFont);
    }
    void TearDown() override
    {
        KilnUI::TextControl::SetDefaultFont(m_SavedFont.c_str());
        RenderFixture::TearDown();
    }
    EditBoxControl* Box(const std::string& xml)
    {
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == EditBoxControl::kTypeCode ? static_cast<EditBoxControl*>(control)
                                                                          : nullptr;
    }
    // The box draws (caret and mark) among the stream's draws, as "caret"/"mark" in order.
    static std::vector<std::string> Parts(const std::vector<KilnUITest::SeenDraw>& draws, float height)
    {
        std::vector<std::string> parts;
        for (const auto& draw : draws)
        {
            if (draw.constants.size() != W::kBytes || draw.F(W::kSize + 1) != height)
                continue;
            parts.push_back(draw.F(W::kSize) == 1.0f ? "caret" : "mark");
        }
        return parts;
    }
    std::string m_SavedFont;
};

TEST_F(EditBoxDrawTest, CaretAndMarkColoursFromTheLayout)
{
    struct Case
    {
        std::string attributes;
        uint32_t caret;
        uint32_t mark;
    };
    const Case cases[] = {
        {"", EditBoxControl::kDefaultCaretColor, EditBoxControl::kDefaultHighlightColor},
        {"CursorColor='255,0,0,255' HighlightColor='0,0,255,128'", 0xFF0000FFu, 0x80FF0000u},
        // A colour nobody knows leaves the part's own plain white, not the box's default.
        {"CursorColor='NoSuchColourAnywhere'", 0xFFFFFFFFu, EditBoxControl::kDefaultHighlightColor},
        {"HighlightColor='" + std::string(300, '1') + "'", EditBoxControl::kDefaultCaretColor,
         EditBoxControl::kDefaultHighlightColor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        EditBoxControl* box = Box("<EditBox Size='100,20' " + c.attributes + "/>");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetCaret().GetBoxColor(), c.caret);
        EXPECT_EQ(box->GetHighlight().GetBoxColor(), c.mark);
    }
    EditBoxControl* box = Box("<EditBox Size='100,20'/>");
    ASSERT_NE(box, nullptr);
    box->SetColor(0xFF00FF00u);
    EXPECT_EQ(box->GetTextDisplay().GetColors().primary, 0xFF00FF00u) << "SetColor colours the text";
    EXPECT_GE(box->GetMemSize(), sizeof(EditBoxControl));
}

TEST_F(EditBoxDrawTest, PartsDrawInOrderClippedToTheBox)
{
    EditBoxControl* box = Box("<EditBox Size='100,20'/>");
    ASSERT_NE(box, nullptr);
    box->SetText("abc");
    const float one = 1.0f;
    const ZhqVector2 at(10.0f, 5.0f);
    struct Step
    {
        const char* name;
        void (*act)(EditBoxControl&);
        std::vector<std::string> parts;
    };
    const Step steps[] = {
        {"unfocused", [](EditBoxControl&) {}, {}},
        {"focused", [](EditBoxControl& b) { b.TakeFocus(); }, {"caret"}},
        {"marked", [](EditBoxControl& b) { b.ToggleAllSelected(); }, {"mark", "caret"}},
        {"blinked off", [](EditBoxControl& b) { b.Update(0.5f); }, {"mark"}},
        {"unmarked, blinked on",
         [](EditBoxControl& b) {
             b.ToggleAllSelected();
             b.Update(0.5f);
         },
         {"caret"}},
    };
    uint32_t layer = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.act(*box);
        Graphics::CommandStream* stream = Layer(layer++ % kLayerCount);
        const size_t before = Draws(stream).size();
        box->Render(stream, at, one, one, one);
        const auto all = Draws(stream);
        const std::vector<KilnUITest::SeenDraw> drawn(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(Parts(drawn, 20.0f), step.parts);
        for (const auto& draw : drawn)
        {
            if (draw.constants.size() != W::kBytes || draw.F(W::kSize + 1) != 20.0f)
                continue;
            // Drawn at the box's place, clipped to its own rectangle.
            EXPECT_FLOAT_EQ(draw.F(W::kPosition + 1), 5.0f);
            EXPECT_FLOAT_EQ(draw.F(W::kClip), 10.0f);
            EXPECT_FLOAT_EQ(draw.F(W::kClip + 1), 110.0f);
            EXPECT_FLOAT_EQ(draw.F(W::kClip + 2), 5.0f);
            EXPECT_FLOAT_EQ(draw.F(W::kClip + 3), 25.0f);
            if (draw.F(W::kSize) == 1.0f)
                EXPECT_FLOAT_EQ(draw.F(W::kPosition), 10.0f + std::trunc(box->GetCaretX() + box->GetScrollX()));
            else
                EXPECT_GT(draw.F(W::kSize), 0.0f) << "the mark spans the text";
        }
    }

    // Given a clip box, the caret takes it as it stands.
    Graphics::CommandStream* stream = Layer(0);
    const size_t before = Draws(stream).size();
    const KilnUI::AABB clip{0.0f, 0.0f, 50.0f, 12.0f};
    box->ClipRender(stream, at, one, one, one, clip);
    const auto all = Draws(stream);
    bool sawCaret = false;
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].constants.size() == W::kBytes && all[i].F(W::kSize) == 1.0f && all[i].F(W::kSize + 1) == 20.0f)
        {
            sawCaret = true;
            EXPECT_FLOAT_EQ(all[i].F(W::kClip + 1), 50.0f);
            EXPECT_FLOAT_EQ(all[i].F(W::kClip + 3), 12.0f);
        }
    EXPECT_TRUE(sawCaret);
}

TEST_F(EditBoxDrawTest, TextAndMarkCentreVertically)
{
    EditBoxControl* box = Box("<EditBox Size='100,40'/>");
    ASSERT_NE(box, nullptr);
    box->SetText("abc");
    const KilnUI::TextControl& text = box->GetTextDisplay();
    ASSERT_GT(text.GetSize().y, 0.0f);
    EXPECT_FLOAT_EQ(text.GetAnchoredOffset().y, std::trunc((40.0f - text.GetSize().y) * 0.5f));
    // Scrolling moves the text sideways only; the caret follows the scroll and spans the box.
    for (int i = 0; i < 40; ++i)
        box->HandleCharacter('w');
    EXPECT_LT(box->GetScrollX(), 0.0f);
    box->Update(0.0f); // the display takes the edits before the frame's update and drawing
    EXPECT_FLOAT_EQ(text.GetAnchoredOffset().x, std::trunc(box->GetScrollX()));
    EXPECT_FLOAT_EQ(text.GetAnchoredOffset().y, std::trunc((40.0f - text.GetSize().y) * 0.5f));
    EXPECT_FLOAT_EQ(box->GetCaret().GetSize().y, 40.0f);
    EXPECT_FLOAT_EQ(box->GetCaret().GetAnchoredOffset().x, std::trunc(box->GetScrollX() + box->GetCaretX()));
    box->ToggleAllSelected();
    EXPECT_FLOAT_EQ(box->GetHighlight().GetAnchoredOffset().y, 0.0f);
    EXPECT_FLOAT_EQ(box->GetHighlight().GetSize().y, 40.0f);
}

TEST_F(EditBoxDrawTest, NumberPadShowsBesideANumberBoxAndKeepsItsFocus)
{
    ASSERT_TRUE(m_Manager->BuildNumpadControl());
    KilnUI::ContextBase* pad = m_Manager->GetNumpadContext();
    ASSERT_NE(pad, nullptr);
    // No layout file behind it here: shown as it stands.
    pad->ClearFlags(KilnUI::ContextBase::DEFERRED);
    pad->SetSizeVal(200.0f, 150.0f);
    pad->SetHide(true);

    struct Case
    {
        float x, y;       // where the box is (its parent offset; the box itself at 0,0)
        float padX, padY; // where the pad goes on a 1280 x 720 screen
    };
    const Case cases[] = {
        {10, 10, 10, 33},     // under the box, left edges met
        {1200, 10, 1100, 33}, // at the right edge the right edges meet
        {10, 690, 10, 537},   // at the bottom it goes above
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EditBoxControl* box = Box("<EditBox Size='100,20' NumberInput='1'/>");
        ASSERT_NE(box, nullptr);
        const ZhqVector2 origin(c.x, c.y);
        m_Manager->SetMousePos(c.x + 5.0f, c.y + 5.0f);
        EXPECT_TRUE(box->ProcessInput(KilnUI::InputStruct::Pointer(13, int(c.x) + 5, int(c.y) + 5), origin));
        ASSERT_TRUE(box->HasFocus());
        EXPECT_FALSE(pad->IsHidden());
        EXPECT_FLOAT_EQ(pad->GetAnchoredOffset().x, c.padX);
        EXPECT_FLOAT_EQ(pad->GetAnchoredOffset().y, c.padY);
        // A press on the pad keeps the focus; one elsewhere drops it and hides the pad.
        m_Manager->SetMousePos(c.padX + 100.0f, c.padY + 75.0f);
        box->TestDropFocus();
        EXPECT_TRUE(box->HasFocus());
        m_Manager->SetMousePos(640.0f, 300.0f);
        box->TestDropFocus();
        EXPECT_FALSE(box->HasFocus());
        EXPECT_TRUE(pad->IsHidden());
    }

    // A box without number input leaves the pad alone, and a press on the pad drops its focus.
    EditBoxControl* text = Box("<EditBox Size='100,20'/>");
    ASSERT_NE(text, nullptr);
    text->TakeFocus();
    EXPECT_TRUE(pad->IsHidden());
    m_Manager->SetMousePos(110.0f, 110.0f);
    pad->SetHide(false);
    pad->SetOffsetVal(100.0f, 100.0f);
    text->TestDropFocus();
    EXPECT_FALSE(text->HasFocus());
    pad->SetHide(true);
}

// The number pad as the manager builds it (deferred, its layout loaded at the first show) and
// draws it: its "NumberPad" control goes into the number-pad layer where the pad stands.
class NumberPadDrawTest : public EditBoxDrawTest
{
protected:
    void SetUp() override
    {
        static const bool s_registered = [] {
            KilnUI::RegisterContextLuaTypes();
            return true;
        }();
        (void)s_registered;
        m_System = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
        m_System->SetLogLevel(0);
        EditBoxDrawTest::SetUp();
        m_Manager->AddContentRoot(KilnUITest::ToU16(m_Files.Path()).c_str());
    }
    void TearDown() override
    {
        EditBoxDrawTest::TearDown();
        m_System.reset();
    }
    void WritePad(const std::string& size)
    {
        m_Files.Write("Pad.xml", "<Context Name='Pad'><Image ID='NumberPad' Offset='5,6' Size='" + size +
                                     "' Texture='Keys.dds'/></Context>");
        m_Files.Write("Pad.lua", "-- no script");
    }
    // The (x, y, width) of each quad one frame draws into the layer.
    std::vector<std::vector<float>> Frame(uint32_t layer)
    {
        Graphics::EndCommandFrame();
        {
            KilnUI::ScopedUILock ui;
            m_Manager->Render(uint16_t(1));
        }
        std::vector<std::vector<float>> quads;
        for (const KilnUITest::SeenDraw& draw : Draws(Layer(layer)))
            if (draw.constants.size() == W::kBytes)
                quads.push_back({draw.F(W::kPosition), draw.F(W::kPosition + 1), draw.F(W::kSize)});
        m_Manager->SubmitCommandSets();
        return quads;
    }

    KilnUITest::TempFolder m_Files;
    std::unique_ptr<LuaSystem::LuaScriptSystem> m_System;
};

TEST_F(NumberPadDrawTest, AShownPadDrawsItsControlIntoTheNumberPadLayer)
{
    constexpr uint32_t kPadLayer = 5; // the fixture's number-pad layer
    using Quads = std::vector<std::vector<float>>;
    WritePad("60,40");
    ASSERT_TRUE(m_Manager->BuildNumpadControl());
    KilnUI::ContextBase* pad = m_Manager->GetNumpadContext();
    ASSERT_NE(pad, nullptr);
    pad->SetBaseFileName(KilnUITest::ToU16(m_Files.Path() + "/Pad").c_str());
    EXPECT_FALSE(pad->IsInitialized()) << "deferred until shown";
    EXPECT_EQ(Frame(kPadLayer), Quads{});

    // A number box taking focus places and shows the pad, which loads its layout then.
    EditBoxControl* box = Box("<EditBox Size='100,20' NumberInput='1'/>");
    ASSERT_NE(box, nullptr);
    m_Manager->SetMousePos(45.0f, 55.0f);
    ASSERT_TRUE(box->ProcessInput(KilnUI::InputStruct::Pointer(13, 45, 55), ZhqVector2(40.0f, 50.0f)));
    ASSERT_TRUE(pad->IsInitialized());
    ASSERT_FALSE(pad->IsHidden());
    const ZhqVector2 at = pad->GetAnchoredOffset();
    EXPECT_EQ(Frame(kPadLayer), (Quads{{at.x + 5.0f, at.y + 6.0f, 60.0f}}));
    EXPECT_EQ(Frame(1), Quads{}) << "only in the number-pad layer";

    // A hidden control or a hidden pad draws nothing.
    KilnUI::ControlBase* control = pad->InternalLookUpControl("NumberPad");
    ASSERT_NE(control, nullptr);
    control->SetHide(true);
    EXPECT_EQ(Frame(kPadLayer), Quads{});
    control->SetHide(false);
    pad->SetHide(true);
    EXPECT_EQ(Frame(kPadLayer), Quads{});

    // A reload frees the old control: the new one draws (ASan would catch a kept pointer).
    pad->SetHide(false);
    WritePad("70,40");
    {
        KilnUI::ScopedUILock ui;
        pad->Reload();
    }
    ASSERT_NE(pad->InternalLookUpControl("NumberPad"), nullptr);
    const ZhqVector2 again = pad->GetAnchoredOffset();
    EXPECT_EQ(Frame(kPadLayer), (Quads{{again.x + 5.0f, again.y + 6.0f, 70.0f}}));
    box->DropFocus();
    EXPECT_TRUE(pad->IsHidden());
    EXPECT_EQ(Frame(kPadLayer), Quads{});
}
} // namespace EditBoxDrawTests
