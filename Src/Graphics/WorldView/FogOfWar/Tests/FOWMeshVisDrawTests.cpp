// What the fog-of-war mesh passes record of the vises: culling against the view copies, pass
// classes by opacity, mirrored kinds, batch masks and the passes per copy and sub-view.
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"

#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"

#include "Graphics/Common/Tests/StartedRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace FOWMeshVisDrawTests
{
using namespace Graphics;

// One package batch (mask 0x1, the box [0, 1]^3) with a runtime batch of each kind.
struct KindsMesh
{
    // The draw data points into this object's own records, box and batch, so a KindsMesh must stay
    // where it was built: a copy would still point at the first one. It also has to outlive each
    // vis that names its data.
    KindsMesh()
    {
        // draw key, package batch, 16-bit value, 8-bit value, pass classes, kind
        records[0] = {101, 0, 7, 1, 2, 1};  // blend depth pre-pass, translucent
        records[1] = {102, 0, 7, 1, 1, 2};  // base, opaque
        records[2] = {103, 0, 7, 1, 2, 16}; // blend, translucent
        records[3] = {104, 0, 7, 1, 3, 4};  // wings, both
        records[4] = {105, 0, 7, 1, 3, 8};  // fins, both
        // The package batch has bit 0 alone. An instance mask of 0xFFFF shares that bit and draws,
        // while a mask of 0x2 shares none and drops all five runtime batches.
        batch.nStateMask = 0x1;
        data.nDrawRecords = 5;
        data.pDrawRecords = records;
        data.nGeoAABBs = 1;
        data.pGeoAABBs = &box;
        data.nBatches = 1;
        data.pFirstBatch = &batch;
    }
    ::FOWMeshVisSystem::FOWMeshDrawRecord records[5];
    ::FOWMeshVisSystem::PackageAABB box{{0, 0, 0}, {1, 1, 1}};
    ::FOWMeshVisSystem::PackageBatch batch;
    FOWMeshDrawData data;
};

// The cube [-10, 10]^3 as the only view copy.
CullingVolumeSet Cube()
{
    // Each plane is an inward normal and a distance, and a point is inside where dot(normal,
    // point) + distance is not negative. At x = 50 the plane {-1, 0, 0, 10} gives -50 + 10 = -40,
    // so a box moved there is culled.
    const ZhqPlane planes[6] = {{1, 0, 0, 10},  {-1, 0, 0, 10}, {0, 1, 0, 10},
                                {0, -1, 0, 10}, {0, 0, 1, 10},  {0, 0, -1, 10}};
    CullingVolumeSet set;
    set.Reset();
    set.SetPlanes(0, planes, 6);
    return set;
}

// One sorted draw cut down to what the tests compare: the record's state, maskA and maskB. The
// defaulted comparison lets whole vectors of entries be checked with one EXPECT_EQ.
struct Entry
{
    uint32_t key;
    uint32_t kind;
    uint32_t view;
    bool operator==(const Entry&) const = default;
};

// Set-up goes renderer, job manager, vis system, and tear-down runs in the reverse order, so the
// system is released while the workers and the renderer it was loaded with still exist.
class FOWMeshDrawTest : public WorldViewRendererTest
{
public:
    static constexpr uint16_t kSlot = 3;
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        Platform::JobManager::Init(2);
        ASSERT_TRUE(m_System.Load());
        m_System.SetResourceSlot(kSlot);
    }
    void TearDown() override
    {
        m_System.Release();
        Platform::JobManager::Shutdown();
        WorldViewRendererTest::TearDown();
    }
    VisHandle* Add(const FOWMeshInstance& record)
    {
        // Creating the vis and asking for room only queue work. The record written into the
        // returned room takes effect at the next UpdateVises, so a test has to call that before it
        // runs the draw jobs.
        VisHandle* vis = m_System.CreateVis(0);
        *m_System.SetInstances(0, vis, 1, VIS_SOURCE_LOCATION) = record;
        return vis;
    }
    FOWMeshInstance Record(float x, float scaleX = 1.0f, uint32_t mask = 0xFFFF) const
    {
        FOWMeshInstance record{};
        // The translation sits in the last row, elements 12 to 14. A scaleX of -1 makes the
        // determinant negative, which is what turns an instance into a mirrored one; its unit box
        // at x = 0 then covers [-1, 0].
        const float matrix[16] = {scaleX, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        std::memcpy(record.matrix, matrix, sizeof matrix);
        record.mesh = &m_Mesh.data;
        // All five runtime batches of KindsMesh, starting at batch 0 because the record is zeroed
        // first.
        record.batchCount = 5;
        record.batchMask = mask;
        return record;
    }
    // The entries every slot of the sort holds after the draw jobs.
    std::vector<Entry> Entries() const
    {
        std::vector<Entry> out;
        const StateSort& sort = *m_System.GetStateSort();
        for (uint32_t s = 0; s < sort.GetSlotCount(); ++s)
            for (const DrawList* list = sort.GetSlot(s).head; list; list = list->m_next)
                for (uint32_t d = 0; d < list->GetDrawCount(); ++d)
                    out.push_back({list->GetDraws()[d].state, list->GetDraws()[d].maskA, list->GetDraws()[d].maskB});
        // Sorting by key, kind and view makes the result independent of which slot or list a draw
        // landed in, so the expected lists can be written in plain key order.
        std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.key, a.kind, a.view) < std::tie(b.key, b.kind, b.view);
        });
        return out;
    }

    Graphics::FOWMeshVisSystem m_System;
    KindsMesh m_Mesh;
};
} // namespace FOWMeshVisDrawTests

using namespace FOWMeshVisDrawTests;

TEST_F(FOWMeshDrawTest, DrawJobsCullAndSortEachInstancesBatches)
{
    struct Case
    {
        const char* name;
        FOWMeshInstance record;
        float opacity; // set by message when below 1
        std::vector<Entry> entries;
    };
    // Opacity picks the pass class: 1.0 takes records whose class has bit 0 (102, 104, 105), 0.5
    // those with bit 1 (101, 103, 104, 105). Mirroring shifts the kind left by nine bits: 2
    // becomes 1024, 4 becomes 2048, 8 becomes 4096. The view value 1 is the bit of the single
    // frustum set.
    const Case cases[] = {
        {"outside every frustum: nothing", Record(50.0f), 1.0f, {}},
        {"opaque: the batches of pass class bit 0", Record(0.0f), 1.0f, {{102, 2, 1}, {104, 4, 1}, {105, 8, 1}}},
        {"translucent: those of bit 1", Record(0.0f), 0.5f, {{101, 1, 1}, {103, 16, 1}, {104, 4, 1}, {105, 8, 1}}},
        {"a mirroring matrix: the kinds shifted to the mirrored ones",
         Record(0.0f, -1.0f),
         1.0f,
         {{102, 1024, 1}, {104, 2048, 1}, {105, 4096, 1}}},
        {"a batch mask with no bit of the package batch's: nothing", Record(0.0f, 1.0f, 0x2), 1.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh sort: lists no pass recorded keep their entries until a frame end resets them.
        m_System.Release();
        ASSERT_TRUE(m_System.Load());
        VisHandle* vis = Add(c.record);
        if (c.opacity < 1.0f)
            m_System.SetInstanceScalar(0, vis, c.opacity, VIS_SOURCE_LOCATION);
        // The order matters from here on: the queued messages must be applied before the draw jobs
        // can see the instance, and the frustums must be set before the jobs cull against them.
        m_System.UpdateVises(0);
        m_System.GetStateSort()->MergeThreadLists();
        m_System.SetFrustums(Cube(), false);
        m_System.RunDrawJobs();
        // Entries() walks the sort's lists directly, so the sort has to be finished before the
        // lists are read.
        m_System.GetStateSort()->Wait();
        EXPECT_EQ(Entries(), c.entries);
        // The 64 constant bytes are three rows of four floats (48 bytes), the opacity at byte 48
        // and 12 zero bytes. The rows are the matrix transposed, so matrix[12], the x translation,
        // becomes the fourth value of row 0.
        const std::vector<uint8_t> expectRecord = [&] {
            std::vector<uint8_t> bytes(64, 0);
            const float rows[3][4] = {{c.record.matrix[0], 0, 0, c.record.matrix[12]}, {0, 1, 0, 0}, {0, 0, 1, 0}};
            std::memcpy(bytes.data(), rows, sizeof rows);
            std::memcpy(bytes.data() + 48, &c.opacity, 4);
            return bytes;
        }();
        const StateSort& sort = *m_System.GetStateSort();
        for (uint32_t s = 0; s < sort.GetSlotCount(); ++s)
            for (const DrawList* list = sort.GetSlot(s).head; list; list = list->m_next)
                for (uint32_t d = 0; d < list->GetDrawCount(); ++d)
                {
                    const DrawRecord& draw = list->GetDraws()[d];
                    // Checked with ASSERT because the next comparison reads 64 bytes from
                    // draw.constants and must not run on a shorter block.
                    ASSERT_EQ(draw.constantSize, 64u);
                    EXPECT_EQ(std::vector<uint8_t>(draw.constants, draw.constants + 64), expectRecord)
                        << "the composed rows and the opacity";
                }
    }
}

// Draws one plain and one mirrored vis, both opaque and inside the cube, through two sub-views,
// then checks the exact order in which the three render calls open their passes.
TEST_F(FOWMeshDrawTest, PassesRecordEachKindPerCopyAndSubView)
{
    Add(Record(0.0f));
    FOWMeshInstance mirrored = Record(2.0f, -1.0f);
    // These four floats add 16 bytes to the mirrored instance's 64 bytes of constants, which gives
    // the 80 checked below.
    const float extra[4] = {1, 2, 3, 4};
    mirrored.extraConstants = extra;
    Add(mirrored);
    m_System.UpdateVises(0);
    RenderView view; // one map copy
    ASSERT_EQ(view.GetWrapCopyCount(), 1u);
    m_System.GetStateSort()->MergeThreadLists();
    CullingVolumeSet frustums = Cube();
    // A zero normal with distance 1 yields 1 for any point, so the second sub-view culls nothing
    // and both sub-views should emit the same draws.
    const ZhqPlane all[1] = {{0, 0, 0, 1}};
    frustums.SetPlanes(1, all, 1); // the second sub-view of copy 0
    m_System.SetFrustums(frustums, true);
    m_System.RunDrawJobs();
    const uint16_t cascades[4] = {41, 42, 43, 44};
    // Ending the frame before the first pass keeps earlier submissions out of the recording that
    // is read back below.
    SubmissionList::EndFrame();
    m_System.RenderBase(0, view, cascades);
    m_System.RenderBlend(0, view, cascades);
    m_System.RenderFinsAndWings(0, view, cascades);

    // Per pass as recorded: number, name, flag byte, kind, view mask, the draws it emits.
    using Row = std::tuple<uint16_t, std::string, uint8_t, uint32_t, uint32_t, std::vector<uint32_t>>;
    std::vector<Row> rows;
    for (const GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
    {
        if (set.kind != CommandKind::SurfaceSet)
            continue;
        // Of the four cascade values passed in, each set binds the first one, 41, at the slot
        // given in SetUp.
        EXPECT_EQ(set.bindings, (std::vector<std::pair<uint16_t, uint16_t>>{{kSlot, 41}}));
        std::vector<uint32_t> keys;
        // Kind and view mask are read from the ranges, not the draws, because a pass with no draws
        // still records a range. That is how the empty blend rows below keep their values.
        uint32_t kind = 0, viewMask = 0;
        for (const GraphicsTest::RecordedRange& range : set.ranges)
        {
            kind = range.range.maskA;
            viewMask = range.range.maskB;
            for (const GraphicsTest::RecordedDraw& draw : range.draws)
            {
                keys.push_back(draw.record.state);
                EXPECT_EQ(draw.constants.size(), draw.record.maskA >= 512 ? 80u : 64u)
                    << "the mirrored one has extra constants";
            }
        }
        // Slots with nothing for the pass still open it; join the slots of one pass.
        if (!rows.empty() && std::get<0>(rows.back()) == set.record.surface.pipelineTemplate &&
            std::get<4>(rows.back()) == viewMask)
            std::get<5>(rows.back()).insert(std::get<5>(rows.back()).end(), keys.begin(), keys.end());
        else
            rows.emplace_back(set.record.surface.pipelineTemplate, set.name, set.record.surface.reserved, kind,
                              viewMask, keys);
    }
    // Each render call finishes sub-view 1 before it starts sub-view 2. Both instances have
    // opacity 1, so the four blend passes open but emit nothing. Key 105 appears once per
    // sub-view, from the plain vis, since the fins pass here takes kind 8 and the mirrored vis has
    // kind 4096.
    const std::vector<Row> expected = {
        {59, "FOWMesh Base", 1, 2, 1, {102}},
        {60, "FOWMesh Base", 1, 1024, 1, {102}},
        {59, "FOWMesh Base", 1, 2, 2, {102}},
        {60, "FOWMesh Base", 1, 1024, 2, {102}},
        {57, "FOWMesh Blend ZPrime", 1, 1, 1, {}},
        {58, "FOWMesh Blend ZPrime Mirrored", 1, 512, 1, {}},
        {61, "FOWMesh Blend", 0, 16, 1, {}},
        {62, "FOWMesh Blend Mirrored", 0, 8192, 1, {}},
        {57, "FOWMesh Blend ZPrime", 1, 1, 2, {}},
        {58, "FOWMesh Blend ZPrime Mirrored", 1, 512, 2, {}},
        {61, "FOWMesh Blend", 0, 16, 2, {}},
        {62, "FOWMesh Blend Mirrored", 0, 8192, 2, {}},
        {65, "FOWMeshFins", 1, 8, 1, {105}},
        {63, "FOWMeshWings", 1, 4, 1, {104}},
        {64, "FOWMeshWingsMirrored", 1, 2048, 1, {104}},
        {65, "FOWMeshFins", 1, 8, 2, {105}},
        {63, "FOWMeshWings", 1, 4, 2, {104}},
        {64, "FOWMeshWingsMirrored", 1, 2048, 2, {104}},
    };
    EXPECT_EQ(rows, expected);
}

namespace FOWMeshVisDrawTests
{
// The log callback is a plain function pointer and cannot capture a test's locals, so the lines it
// collects live at namespace scope and are cleared by the test that uses them.
std::vector<std::string> s_rendererLines;
void CaptureRendererLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Other logs and unnamed events are ignored. The text is taken with its given length instead
    // of being read up to a terminator.
    if (name && std::u16string(name) == u"Renderer.log")
        s_rendererLines.emplace_back(static_cast<const char*>(text), length);
}
} // namespace FOWMeshVisDrawTests

// A shader package without the slot leaves nothing to bind the cascades to: no pass records,
// and the log says so once.
TEST_F(FOWMeshDrawTest, WithoutAResourceSlotThePassesAreSkippedWithOneLine)
{
    // Overrides the slot set in SetUp; everything before the render calls then runs as in a normal
    // frame, with a visible instance ready to draw.
    m_System.SetResourceSlot(Graphics::FOWMeshVisSystem::kNoResourceSlot);
    Add(Record(0.0f));
    m_System.UpdateVises(0);
    RenderView view;
    m_System.GetStateSort()->MergeThreadLists();
    m_System.SetFrustums(Cube(), false);
    m_System.RunDrawJobs();
    const uint16_t cascades[4] = {41, 42, 43, 44};
    SubmissionList::EndFrame();
    // Cleared and hooked just before the passes, so lines logged while updating or sorting do not
    // count.
    s_rendererLines.clear();
    EXP_SetLogEventCallback(&CaptureRendererLog);
    m_System.RenderBase(0, view, cascades);
    m_System.RenderBlend(0, view, cascades);
    m_System.RenderFinsAndWings(0, view, cascades);
    EXP_SetLogEventCallback(nullptr);
    size_t sets = 0;
    for (const GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
        sets += set.kind == CommandKind::SurfaceSet ? 1 : 0;
    EXPECT_EQ(sets, 0u);
    size_t skipped = 0;
    for (const std::string& line : s_rendererLines)
        skipped += line.find("no FOWMeshResourceSlot") != std::string::npos ? 1 : 0;
    // Three render calls were skipped, yet the message is expected once in total, not once per
    // call.
    EXPECT_EQ(skipped, 1u);
}
