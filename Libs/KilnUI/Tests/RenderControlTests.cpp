// The render control: its render texture at the pixel size, registration with the UI
// manager and its renderer, what it draws, and the manager's per-frame hand-over.
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Render/RenderTypes.h"
#include "RenderTestSupport.h"

#include <string>
#include <vector>

namespace RenderControlTests
{
// Hands out views 1, 2, ... (or refuses them) and records every call.
class ViewRenderer : public KilnUI::IExternalRenderer
{
public:
    // Views count up from 1 because 0 stands for a refused registration. A refusal does not use up
    // a number.
    uint64_t RegisterView() override { return refuse ? 0 : ++lastView; }
    void ReleaseView(uint64_t view) override { released.push_back(view); }
    void Render(const KilnUI::ExternalRenderRequest* requests, uint32_t count) override
    {
        // Copies the requests, since the array belongs to the caller. There is one entry for each
        // call, so tests can tell the number of calls from the number of requests.
        calls.emplace_back(requests, requests + count);
    }
    bool refuse = false;
    uint64_t lastView = 0;
    std::vector<uint64_t> released;
    std::vector<std::vector<KilnUI::ExternalRenderRequest>> calls;
};

// Render textures as the renderer would keep them: handle -> (width, height, format, name).
struct RecordedTarget
{
    // An entry stays in the list after its release, with live set to false, so the positions
    // behind later handles do not shift.
    uint32_t width, height, format;
    std::string name;
    bool live;
};
// The recording functions are plain function pointers without a context argument, so their list
// has to be reachable globally. SetUp empties it for each test.
std::vector<RecordedTarget>& Targets()
{
    static std::vector<RecordedTarget> s_targets;
    return s_targets;
}
uint16_t RecordCreate(const KilnUI::RenderControl::TextureDesc& desc, const char* name, uint32_t)
{
    Targets().push_back(RecordedTarget{desc.width, desc.height, desc.format, name, true});
    // The size is read after the push, so the first handle is 101 and a handle's entry is at
    // handle - 101. Handle 0 stays free to mean no texture.
    return uint16_t(Targets().size() + 100);
}
bool RecordRecreate(uint16_t texture, const KilnUI::RenderControl::TextureDesc& desc, const char* name, uint32_t)
{
    RecordedTarget& target = Targets().at(texture - 101u);
    // Everything is replaced except live, so recreating a released texture does not make it count
    // as live again.
    target = RecordedTarget{desc.width, desc.height, desc.format, name, target.live};
    return true;
}
void RecordRelease(uint16_t texture)
{
    // Handle 0 or one that was not given out falls outside the list, and at() throws instead of
    // changing another entry.
    Targets().at(texture - 101u).live = false;
}
constexpr KilnUI::RenderControl::TargetCalls kRecordingTargets{&RecordCreate, &RecordRecreate, &RecordRelease};

// Fixture that swaps texture creation for the recording functions and registers two renderers, so
// tests can see both the textures and the requests a control causes.
class RenderControlTest : public KilnUITest::RenderFixture
{
protected:
    void SetUp() override
    {
        // Cleared first so handles start at 101 again, and the calls are installed before the base
        // fixture starts, so no texture can be created around them.
        Targets().clear();
        KilnUI::RenderControl::SetTargetCalls(&kRecordingTargets);
        RenderFixture::SetUp();
        m_Manager->RegisterExternalRenderer("Scene", &m_Scene);
        m_Manager->RegisterExternalRenderer("Portrait", &m_Portrait);
    }
    void TearDown() override
    {
        // The base goes first because it destroys the controls that are left, and that is what
        // releases their textures. The recording calls must stay installed until the check below
        // is done.
        RenderFixture::TearDown();
        for (const RecordedTarget& target : Targets())
            EXPECT_FALSE(target.live) << "every render texture is released";
        KilnUI::RenderControl::SetTargetCalls(nullptr);
    }
    KilnUI::RenderControl* BuildRender(const std::string& xml)
    {
        // Gives null both when nothing was built and when the result is another type, so callers
        // assert on it.
        return dynamic_cast<KilnUI::RenderControl*>(Build(xml));
    }
    static std::pair<uint32_t, uint32_t> TextureSize(uint16_t handle)
    {
        // The handle must not be 0 here. Format and name are checked on each lookup, so they are
        // covered after a resize too.
        const RecordedTarget& target = Targets().at(handle - 101u);
        EXPECT_EQ(target.format, 28u);
        EXPECT_EQ(target.name, "UIRenderTexture");
        return {target.width, target.height};
    }
    void DrawOnce(KilnUI::ControlBase* control, Graphics::CommandStream* stream)
    {
        static const float kOne = 1.0f;
        static const float kZero = 0.0f;
        control->Render(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    }

    // Members of the fixture, so they are still alive when TearDown destroys the controls and
    // their views are released.
    ViewRenderer m_Scene;
    ViewRenderer m_Portrait;
};

TEST_F(RenderControlTest, RenderTextureFollowsThePixelSize)
{
    struct Case
    {
        float scale;
        const char* size;
        float resizeX, resizeY;
        uint32_t width, height, resizedWidth, resizedHeight;
    };
    // The texture size is the control's size times the scale, with the fraction dropped: 300 x 1.5
    // = 450, and 10.9 x 1 gives 10.
    const Case cases[] = {
        {1.5f, "300,200", 301, 200, 450, 300, 451, 300}, // 451.5 truncated
        {1.0f, "64,32", 10.9f, 5.2f, 64, 32, 10, 5},
    };
    for (const Case& c : cases)
    {
        // Set before building, because the texture is created at the pixel size while the control
        // is built.
        m_Manager->SetPixelScale(c.scale);
        KilnUI::RenderControl* control = BuildRender(std::string("<Render Renderer='Scene' Size='") + c.size + "'/>");
        ASSERT_NE(control, nullptr);
        const uint16_t handle = control->GetTextureHandle();
        ASSERT_NE(handle, 0);
        EXPECT_EQ(TextureSize(handle), std::make_pair(c.width, c.height)) << c.size;
        EXPECT_EQ(control->GetTextureDesc().format, 28u);
        EXPECT_EQ(control->GetDisplayQuad().GetTextureSize(), ZhqVector2(float(c.width), float(c.height)));

        control->SetSizeVal(c.resizeX, c.resizeY);
        // The handle must survive a resize, so anything that stored it keeps pointing at the right
        // texture.
        EXPECT_EQ(control->GetTextureHandle(), handle) << "recreated under the same handle";
        EXPECT_EQ(TextureSize(handle), std::make_pair(c.resizedWidth, c.resizedHeight)) << c.size;
        EXPECT_EQ(control->GetRenderTextureInfo().width, c.resizedWidth);
        EXPECT_EQ(control->GetDisplayQuad().GetUVSize(), ZhqVector2(1.0f, 1.0f)) << "samples the whole texture";
    }
}

TEST_F(RenderControlTest, ControlsThatGetNoTextureDrawOnlyTheirChildren)
{
    // Built but not initialised: no texture yet.
    XMLSerialization::Document document;
    std::string text = "<Render Renderer='Scene' Size='8,8'/>";
    ASSERT_TRUE(document.Parse(text.data()));
    XML::Element root;
    ASSERT_TRUE(document.GetRootElement(root));
    // BuildControl alone does not initialise the control, unlike the fixture's Build, so the
    // texture handle is still 0.
    KilnUI::ControlBase* pending = m_Manager->BuildControl(root, nullptr);
    ASSERT_NE(pending, nullptr);
    // Added to the fixture's list so that it is destroyed with the controls made by Build.
    m_Built.push_back(pending);
    EXPECT_EQ(static_cast<KilnUI::RenderControl*>(pending)->GetTextureHandle(), 0);

    m_Portrait.refuse = true;
    const char* const layouts[] = {
        "<Render Size='40,40' Offset='5,5'><Image Size='4,4' Texture='A.dds'/></Render>", // no renderer
        "<Render Renderer='Missing' Size='40,40'><Image Size='4,4' Texture='A.dds'/></Render>",
        "<Render Renderer='Portrait' Size='40,40'><Image Size='4,4' Texture='A.dds'/></Render>", // refused
        "<Render Renderer='Scene' Size='0,0'><Image Size='4,4' Texture='A.dds'/></Render>",      // no pixels
    };
    for (const char* layout : layouts)
    {
        KilnUI::RenderControl* control = BuildRender(layout);
        ASSERT_NE(control, nullptr) << layout;
        EXPECT_EQ(control->GetTextureHandle(), 0) << layout;
        // Getting no texture is not a failed initialisation: the control still becomes usable as a
        // parent for its children.
        EXPECT_TRUE(control->GetFlags() & KilnUI::ControlBase::INITIALIZED) << layout;
        Graphics::CommandStream* stream = MakeStream();
        DrawOnce(control, stream);
        EXPECT_EQ(Draws(stream).size(), 1u) << "the image child alone: " << layout;
    }
    m_Manager->SubmitCommandSets();
    // A renderer without requests is not called at all, not even with a count of 0.
    EXPECT_TRUE(m_Scene.calls.empty());
    EXPECT_TRUE(m_Portrait.calls.empty()) << "a refused view is never submitted";

    KilnUI::RenderControl* shown = BuildRender("<Render Renderer='Scene' Size='40,40'/>");
    ASSERT_NE(shown, nullptr);
    Graphics::CommandStream* stream = MakeStream();
    DrawOnce(shown, stream);
    const std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    // The counterpart to the layouts above: with a texture and no children, the one draw is the
    // control's own.
    ASSERT_EQ(draws.size(), 1u);
    shown->SetColor(0x80FF0000u);
    EXPECT_EQ(shown->GetDisplayQuad().GetDrawMode(), 1) << "unmasked views draw in mode 1";
}

TEST_F(RenderControlTest, EightControlsAreHandedToTheirRenderersEachFrame)
{
    std::vector<KilnUI::RenderControl*> controls;
    // Even numbers go to Scene and odd ones to Portrait. Number 3 alone also has a source texture.
    for (int i = 0; i < 9; ++i)
    {
        const std::string xml = std::string("<Render Renderer='") + (i % 2 ? "Portrait" : "Scene") + "' Size='16,16'" +
                                (i == 3 ? " Texture='Source.dds' TextureOffset='4,2'" : "") + "/>";
        controls.push_back(BuildRender(xml));
        ASSERT_NE(controls.back(), nullptr);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(controls[i]->GetTextureHandle(), 0) << i;
    // The limit of eight is shared by both renderers: by then Scene has four controls and Portrait
    // four.
    EXPECT_EQ(controls[8]->GetTextureHandle(), 0) << "the ninth stays empty";
    EXPECT_EQ(controls[8]->GetViewHandle(), 0u);

    controls[5]->SetHide(true);
    m_Manager->SubmitCommandSets();
    // Requests are batched, so each renderer gets one call for the frame with all of its visible
    // controls.
    ASSERT_EQ(m_Scene.calls.size(), 1u);
    ASSERT_EQ(m_Portrait.calls.size(), 1u);
    EXPECT_EQ(m_Scene.calls[0].size(), 4u);    // 0, 2, 4, 6
    EXPECT_EQ(m_Portrait.calls[0].size(), 3u); // 1, 3, 7 (5 is hidden)
    for (const KilnUI::ExternalRenderRequest& request : m_Portrait.calls[0])
    {
        EXPECT_EQ(request.renderer, &m_Portrait);
        EXPECT_NE(request.view, 0u);
        // Only control 3 was given a texture, so only its request may carry a source quad; the
        // others must leave it null.
        const bool isSource = request.texture == controls[3]->GetTextureHandle();
        EXPECT_EQ(request.sourceQuad != nullptr, isSource);
        if (request.sourceQuad)
        {
            EXPECT_EQ(request.sourceQuad->GetTextureOffset(), ZhqVector2(4, 2));
        }
    }

    // Destroying a control releases its view and frees its place.
    const uint64_t view = controls[0]->GetViewHandle();
    const uint16_t texture = controls[0]->GetTextureHandle();
    // Taken off the fixture's list first, since TearDown would otherwise destroy the control a
    // second time.
    m_Built.erase(std::find(m_Built.begin(), m_Built.end(), controls[0]));
    controls[0]->DestroyControl();
    ASSERT_EQ(m_Scene.released.size(), 1u);
    EXPECT_EQ(m_Scene.released[0], view);
    EXPECT_FALSE(Targets().at(texture - 101u).live) << "the render texture is released";
    // Succeeds only if the place of control 0 was given back: the hidden control 5 keeps its own,
    // so seven of the eight are still taken.
    KilnUI::RenderControl* late = BuildRender("<Render Renderer='Scene' Size='16,16'/>");
    ASSERT_NE(late, nullptr);
    EXPECT_NE(late->GetTextureHandle(), 0);
}
} // namespace RenderControlTests
