// The UI manager's drawing pass: layer sets, clear values, frame constants, the unit quad,
// external renderers and direct rendering.
#include "Graphics/SubmissionList.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "RenderTestSupport.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cmath>

namespace RenderPassTests
{
// A root context that draws nothing and only counts and records its Render calls, so a test can
// tell whether the manager called it and with which stream and alpha.
class CountingContext : public KilnUI::ContextBase
{
public:
    void Render(Graphics::CommandStream* stream, const ZhqVector2&, const float& alpha, const float&,
                const float&) override
    {
        ++renders;
        lastStream = stream;
        lastAlpha = alpha;
    }
    int renders = 0;
    // Starts at a non-null address that is never dereferenced. A later nullptr can then only come
    // from a Render call that was handed one, not from a call that never happened.
    Graphics::CommandStream* lastStream = reinterpret_cast<Graphics::CommandStream*>(1);
    float lastAlpha = 0.0f;
};

// Adds one reader to the shared fixture. The submission list is global to all streams, so tests
// that look at a single layer or a private stream have to filter it first.
class PassTest : public KilnUITest::RenderFixture
{
protected:
    // The frame's submitted sets of one stream.
    static std::vector<const Graphics::CommandSet*> Submitted(const Graphics::CommandStream* stream)
    {
        // Keeps submission order, and holds pointers to the sets rather than copies, so the result
        // is to be read before the frame is ended.
        std::vector<const Graphics::CommandSet*> sets;
        const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
        for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
        {
            if (entries[i].stream == stream)
                sets.push_back(entries[i].set);
        }
        return sets;
    }
};

TEST_F(PassTest, OneUISetPerLayerInLayerOrderWithItsView)
{
    // Eight distinct values for seven layers: layer 3 must target 14, so a shifted or swapped
    // index shows up at once, and 18 is matched to no layer.
    const uint16_t views[8] = {11, 12, 13, 14, 15, 16, 17, 18};
    m_Manager->Render(views);
    m_Manager->SubmitCommandSets();
    // Fatal on purpose, because the loop below indexes the entries by layer and relies on there
    // being exactly that many.
    ASSERT_EQ(Graphics::SubmissionList::GetCount(), kLayerCount);
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    for (uint32_t layer = 0; layer < kLayerCount; ++layer)
    {
        SCOPED_TRACE(layer);
        EXPECT_EQ(entries[layer].stream, Layer(layer));
        const Graphics::CommandSet& set = *entries[layer].set;
        EXPECT_STREQ(set.name, "UI");
        EXPECT_EQ(set.surface.pipelineTemplate, 73);
        EXPECT_EQ(set.surface.targetCount, 1);
        EXPECT_EQ(set.surface.targets[0], views[layer]);
        EXPECT_EQ(set.Flags() & Graphics::kSetClearTargets, 0u);
    }
    // The summary groups sets by name, so seven sets that share one name come back as a single
    // name with a count of seven.
    const char* names[8] = {};
    uint32_t counts[8] = {};
    EXPECT_EQ(Graphics::Renderer::CountSubmittedSetNames(names, counts, 8), 1u);
    EXPECT_STREQ(names[0], "UI");
    EXPECT_EQ(counts[0], kLayerCount);
}

// Runs the same frame twice, first normally and then with everything hidden. The flag is set
// inside the loop and not taken back, so the order false, true matters.
TEST_F(PassTest, ClearValuesHideAllAndRootContexts)
{
    CountingContext context;
    CountingContext hidden;
    hidden.SetHide(true);
    m_Manager->AddRootContext(&context);
    m_Manager->AddRootContext(&hidden);
    const float color[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    m_Manager->SetClearColor(color);
    m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagClearPrimaryTarget;
    for (bool hideAll : {false, true})
    {
        SCOPED_TRACE(hideAll);
        // Drops the sets of the previous pass. Without it the second pass would find two sets per
        // layer and fail the size check.
        Graphics::EndCommandFrame();
        if (hideAll)
            m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagHideAll;
        // The counter runs on across both passes, so the check compares the difference, 1 and then
        // 0, rather than the total.
        const int before = context.renders;
        m_Manager->Render(uint16_t(5));
        m_Manager->SubmitCommandSets();
        EXPECT_EQ(context.renders - before, hideAll ? 0 : 1);
        EXPECT_EQ(hidden.renders, 0);
        // In the second pass this value and the alpha are still those of the first, since a hidden
        // pass makes no Render call to overwrite them.
        EXPECT_EQ(context.lastStream, nullptr) << "a root context picks its own layer";
        EXPECT_EQ(context.lastAlpha, 1.0f);
        // Hiding all stops the contexts but not the sets: in both passes each layer still submits
        // one, and the clear still happens. Only layer 1 clears, the index the fixture gives as
        // the default layer.
        for (uint32_t layer = 0; layer < kLayerCount; ++layer)
        {
            const std::vector<const Graphics::CommandSet*> sets = Submitted(Layer(layer));
            ASSERT_EQ(sets.size(), 1u) << "layer " << layer;
            const bool cleared = (sets[0]->Flags() & Graphics::kSetClearTargets) != 0;
            EXPECT_EQ(cleared, layer == 1) << "layer " << layer;
            if (layer == 1)
            {
                EXPECT_EQ(sets[0]->surface.clearColor[2], 0.3f);
            }
        }
    }
    // The contexts are locals while the manager lives until TearDown, so it must let go of them
    // here.
    m_Manager->RemoveRootContext(&context);
    m_Manager->RemoveRootContext(&hidden);
}

// Builds its own manager instead of using the fixture, because the fixture gives every layer a
// stream.
TEST(PassWithoutStreamsTest, LayersWithoutAStreamGetNoSet)
{
    Graphics::EndCommandFrame();
    KilnUI::ResetClassCachesForTests();
    Graphics::CommandStreamDesc streamDesc{};
    streamDesc.nodeDraws = 64;
    streamDesc.nodeConstantBudget = 64 * 1024;
    streamDesc.commandSets = 4;
    // Created outside the inner block and destroyed after it, so the stream outlives the manager
    // that holds its pointer.
    Graphics::CommandStream* stream = Graphics::CommandStream::Create(streamDesc, 0);
    {
        KilnUI::KilnUI_UIManager manager;
        KilnUI::StartupDesc desc;
        // Layer 0 has a name but no stream, layer 2 has both, and the rest stay as the descriptor
        // starts them. Only layer 2 can therefore yield a set.
        desc.layers[0].name = "Named only";
        desc.layers[2].name = "Drawn";
        desc.layers[2].stream = stream;
        desc.defaultLayer = 2;
        ASSERT_TRUE(manager.Initialize(desc));
        manager.Render(uint16_t(1));
        manager.SubmitCommandSets();
        // Neither a named layer without a stream nor index 9, which this setup never describes,
        // may add an entry: the count stays at the one set from the call above.
        manager.SubmitCommandSetToStream(0);
        manager.SubmitCommandSetToStream(9);
        EXPECT_EQ(Graphics::SubmissionList::GetCount(), 1u);
        EXPECT_EQ(Graphics::SubmissionList::GetEntries()[0].stream, stream);
        manager.Shutdown();
    }
    // The submission list still names this stream, so the frame is ended before the stream is
    // destroyed.
    Graphics::EndCommandFrame();
    Graphics::CommandStream::Destroy(stream);
    Graphics::EndCommandFrame();
    KilnUI::ResetClassCachesForTests();
}

// Hands out whatever its two fields hold at the time of the call, so a test can change the camera
// between frames without registering it again.
class FixedCamera : public KilnUI::ICameraMatrixSource
{
public:
    void GetCameraMatrices(ZhqMatrixRow& a, ZhqMatrixRow& b) override
    {
        a = matrixA;
        b = matrixB;
    }
    ZhqMatrixRow matrixA = ZhqMatrixRow::Identity();
    ZhqMatrixRow matrixB = ZhqMatrixRow::Identity();
};

// Checks the layout of the frame constants, counted in 4-byte words: 0 to 15 the screen matrix, 16
// to 31 matrixB, 32 to 47 matrixA, 48 to 50 the first axis, 52 to 54 the second, and 56 a fixed
// number. Words 51 and 55 are not checked.
TEST_F(PassTest, FrameConstantsCarryTheMatricesAndScreenAxes)
{
    FixedCamera camera;
    m_Manager->SetCameraMatrixSource(&camera);
    struct Case
    {
        const char* name;
        float angle;
        float scale;
    };
    const Case cases[] = {{"identity", 0.0f, 1.0f}, {"rotated", 0.7f, 1.0f}, {"rotated and scaled", -1.2f, 3.0f}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ZhqMatrixRow::RotationZ(camera.matrixA, test.angle);
        ZhqMatrixRow::Scaling(camera.matrixB, test.scale, test.scale, test.scale);
        m_Manager->Render(uint16_t(1));
        const uint8_t* constants = Graphics::Renderer::MapBuffer(m_Manager->GetFrameConstantsBuffer());
        ASSERT_NE(constants, nullptr);
        float words[60];
        // Copied into floats rather than read through a cast pointer, which keeps clear of
        // alignment and aliasing trouble.
        std::memcpy(words, constants, sizeof(words));
        const ZhqMatrixRow& screen = m_Manager->GetScreen().GetScreenMatrix();
        EXPECT_EQ(std::memcmp(constants, &screen, 64), 0);
        // The two camera matrices lie in the opposite order to the one GetCameraMatrices returns
        // them in: b at byte 64, a at byte 128.
        EXPECT_EQ(std::memcmp(constants + 64, &camera.matrixB, 64), 0);
        EXPECT_EQ(std::memcmp(constants + 128, &camera.matrixA, 64), 0);
        // A rotation's inverse is its transpose; a uniform scale goes away in the normalize.
        const ZhqMatrixRow& a = camera.matrixA;
        // Reads the first column of matrixA, which is the first row of its transpose. For the
        // identity case this is (1, 0, 0). In the scaled case the expected axes still have length
        // 1, although matrixB scales by 3.
        const float expectedX[3] = {a.mRow0.x, a.mRow1.x, a.mRow2.x};
        const float expectedY[3] = {a.mRow0.y, a.mRow1.y, a.mRow2.y};
        for (int i = 0; i < 3; ++i)
        {
            // Compared with a tolerance because inverting and normalizing round, while the copied
            // matrices above must match byte for byte.
            EXPECT_NEAR(words[48 + i], expectedX[i], 1e-5);
            EXPECT_NEAR(words[52 + i], expectedY[i], 1e-5);
        }
        EXPECT_EQ(words[56], 0.15f);
        const uint8_t* matrix = Graphics::Renderer::MapBuffer(m_Manager->GetScreenMatrixBuffer());
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(std::memcmp(matrix, &screen, 64), 0);
        // The diagonal maps 1280 x 720 pixels onto a clip space two units wide and high, 2 / 1280
        // = 0.0015625 across. The vertical factor is negative because pixel y grows downwards and
        // clip y upwards.
        EXPECT_FLOAT_EQ(words[0], 2.0f / 1280.0f);
        EXPECT_FLOAT_EQ(words[5], -2.0f / 720.0f);
        Graphics::EndCommandFrame();
    }
    // The camera is a local, so the manager has to drop the pointer before this function returns.
    m_Manager->SetCameraMatrixSource(nullptr);
}

// Reads the quad back as raw bytes: four vertices of 32 bytes, each seven floats followed by a
// 4-byte color at byte 28. The floats are x, y, z and then the x, y pair twice more, so vertex 1
// reads 0, 1, 0, 0, 1, 0, 1.
TEST_F(PassTest, UnitQuadBuffers)
{
    const std::vector<uint8_t> vertexBytes = Graphics::Renderer::ReadVertexBufferData(m_Manager->GetQuadVertexBuffer());
    ASSERT_EQ(vertexBytes.size(), 128u);
    const uint8_t* vertices = vertexBytes.data();
    const float positions[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    for (int v = 0; v < 4; ++v)
    {
        float fields[7];
        uint32_t color = 0;
        std::memcpy(fields, vertices + v * 32, 28);
        std::memcpy(&color, vertices + v * 32 + 28, 4);
        EXPECT_EQ(fields[0], positions[v][0]);
        EXPECT_EQ(fields[1], positions[v][1]);
        EXPECT_EQ(fields[2], 0.0f);
        EXPECT_EQ(fields[3], positions[v][0]);
        EXPECT_EQ(fields[4], positions[v][1]);
        EXPECT_EQ(fields[5], positions[v][0]);
        EXPECT_EQ(fields[6], positions[v][1]);
        EXPECT_EQ(color, 0xFFFFFFFFu);
    }
    const std::vector<uint8_t> indexBytes = Graphics::Renderer::ReadIndexBufferData(m_Manager->GetQuadIndexBuffer());
    ASSERT_EQ(indexBytes.size(), 12u);
    const uint8_t* indices = indexBytes.data();
    uint16_t values[6];
    std::memcpy(values, indices, 12);
    // Two triangles that share the edge between corners 1 and 2. Both wind the same way, (1,0)
    // (0,1) (1,1) and (0,0) (0,1) (1,0), so face culling treats them alike.
    const uint16_t expected[6] = {2, 1, 0, 3, 1, 2};
    EXPECT_EQ(std::memcmp(values, expected, 12), 0);
}

TEST_F(PassTest, DirectRenderControlOpensBindsAndSubmits)
{
    KilnUI::ControlBase* panel = Build("<Container Size='100,100'><Image Size='10,10' Texture='A.dds'/></Container>");
    ASSERT_NE(panel, nullptr);
    // A stream that belongs to no layer, so whatever is submitted to it comes from the direct call
    // alone.
    Graphics::CommandStream* target = MakeStream();
    KilnUI::DirectRenderData data;
    data.stream = target;
    // Consecutive handles let the loop below check slot and handle together: slot 2 must hold 23.
    // They are compared as plain numbers.
    data.resources[0] = 21;
    data.resources[1] = 22;
    data.resources[2] = 23;
    data.resources[3] = 24;
    data.views[0] = 9;
    // Opens the set, records the control and submits in one call, which is why no
    // SubmitCommandSets follows.
    m_Manager->DirectRenderControl(panel, data);
    const std::vector<const Graphics::CommandSet*> sets = Submitted(target);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_STREQ(sets[0]->name, "UI Direct Render");
    EXPECT_EQ(sets[0]->surface.targets[0], 9);
    ASSERT_EQ(sets[0]->bindingCount, 4u);
    for (uint16_t slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(sets[0]->bindingSlots[slot], slot);
        EXPECT_EQ(sets[0]->bindingHandles[slot], 21 + slot);
    }
    // The image gives the one draw; the container around it adds none.
    EXPECT_EQ(Draws(target).size(), 1u);
}

TEST_F(PassTest, AnAnimatedCursorEntryGivesTheWorldCursorAFlipAnim)
{
    // The manager outlives this local and, when it goes, writes to the textures its cursor entries
    // point to. The entry is emptied at the end for that reason.
    KilnUI::UITextureInfo image;
    KilnUI::KilnUI_UIManager::CursorEntry* entry = m_Manager->GetCursorEntry(2);
    ASSERT_NE(entry, nullptr);
    // Indices run from 0 to 63; one past the end gives null instead of an entry.
    EXPECT_EQ(m_Manager->GetCursorEntry(64), nullptr);
    *entry = KilnUI::KilnUI_UIManager::CursorEntry{32, 24, 4.0f, 6.0f, 8, 0.1f, &image, true};
    // The index is chosen first because StartupGame builds the cursor from the entry that is
    // current when it runs.
    m_Manager->SetCurrentCursorIndex(2);
    m_Manager->StartupGame();
    EXPECT_EQ(m_Manager->GetWorldCursor(), nullptr) << "no world cursor without flag 0x4";
    m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagWorldCursor;
    // The flag is read by StartupGame, so setting it has no effect until this second call.
    m_Manager->StartupGame();
    ASSERT_NE(m_Manager->GetWorldCursor(), nullptr);
    auto* anim = static_cast<KilnUI::FlipAnim*>(m_Manager->GetWorldCursorAnim());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetType(), KilnUI::FlipAnim::kTypeCode);
    EXPECT_EQ(anim->GetParent(), m_Manager->GetWorldCursor());
    ASSERT_NE(anim->GetQuad(), nullptr);
    EXPECT_EQ(anim->GetQuad()->GetTexture(), &image);
    // The values follow from the entry: size 32 x 24, the point 4, 6 negated into the offset, 8
    // frames ending at index 7, and 0.1 seconds a frame giving 10 frames per second.
    EXPECT_EQ(anim->GetSize().x, 32.0f);
    EXPECT_EQ(anim->GetSize().y, 24.0f);
    EXPECT_EQ(anim->GetOffset().x, -4.0f);
    EXPECT_EQ(anim->GetOffset().y, -6.0f);
    EXPECT_EQ(anim->GetLastFrame(), 7);
    EXPECT_EQ(anim->GetColumns(), 8) << "the frames lie in one row";
    EXPECT_FLOAT_EQ(anim->GetFramesPerSecond(), 10.0f);

    // Nothing is checked about this frame; drawing with the animated cursor shown just has to get
    // through.
    m_Manager->SetWorldCursorShown(true);
    m_Manager->Render(uint16_t(1));

    // A still cursor entry: the animation child goes.
    m_Manager->SetCurrentCursorIndex(0);
    // Calling it again updates the existing cursor: the control stays and loses its child. Only
    // ShutdownGame removes the control itself.
    m_Manager->StartupGame();
    EXPECT_EQ(m_Manager->GetWorldCursorAnim(), nullptr);
    EXPECT_EQ(m_Manager->GetWorldCursor()->GetNumChildren(), 0);
    m_Manager->ShutdownGame();
    EXPECT_EQ(m_Manager->GetWorldCursor(), nullptr);
    m_Manager->flags &= ~KilnUI::KilnUI_UIManager::kFlagWorldCursor;
    *entry = {}; // the image goes with this test
}

// Covers release by the destructor alone: the manager is never initialized or shut down here, yet
// the textures it points to must be given back.
TEST(CursorImageRelease, TheManagerReleasesCursorTexturesWhenItGoes)
{
    KilnUI::ResetClassCachesForTests();
    // Taken before the manager exists, so handles it might create itself would show up in the
    // counts as well.
    const uint32_t base = Graphics::Renderer::GetLiveHandleCount();
    // One shared handle, separate draw and data handles, and an image without handles.
    KilnUI::UITextureInfo shared;
    KilnUI::UITextureInfo pair;
    KilnUI::UITextureInfo empty;
    {
        KilnUI::KilnUI_UIManager manager;
        shared.ownHandle = shared.drawHandle = KilnUITest::MakeRendererTexture(8, 8);
        pair.ownHandle = KilnUITest::MakeRendererTexture(8, 8);
        pair.drawHandle = KilnUITest::MakeRendererTexture(4, 4);
        ASSERT_NE(shared.ownHandle, 0);
        ASSERT_NE(pair.drawHandle, 0);
        manager.GetCursorEntry(0)->texture = &shared;
        manager.GetCursorEntry(5)->texture = &pair;
        manager.GetCursorEntry(63)->texture = &empty;
        // One handle for the shared image, two for the pair and none for the empty one. The shared
        // handle sits in two fields but must be released as one.
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), base + 3);
    }
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), base);
    // The records belong to the test and outlive the manager, which gives back their handles and
    // zeroes the fields so that nobody releases them again.
    for (const KilnUI::UITextureInfo* image : {&shared, &pair, &empty})
    {
        EXPECT_EQ(image->ownHandle, 0);
        EXPECT_EQ(image->drawHandle, 0);
    }
    KilnUI::ResetClassCachesForTests();
}

TEST_F(PassTest, VisibleHierarchyFollowsEveryParent)
{
    KilnUI::ControlBase* panel = Build("<Container Size='100,100'><Image Size='10,10' Texture='A.dds'/></Container>");
    ASSERT_NE(panel, nullptr);
    // The panel was built without a parent and hangs under no root context, yet its child counts
    // as visible: the walk just ends at the top.
    EXPECT_TRUE(m_Manager->IsInVisibleHierarchy(panel->GetChildAt(0)));
    panel->SetHide(true);
    // The child's own flag is untouched; hiding its parent is enough.
    EXPECT_FALSE(m_Manager->IsInVisibleHierarchy(panel->GetChildAt(0)));
    EXPECT_FALSE(m_Manager->IsInVisibleHierarchy(nullptr));
}
} // namespace RenderPassTests
