/*
 * Drives a ModelVisSystem through whole frames and checks which builds go to job threads, which
 * command sets the render passes record, and what constants the draws carry. Messages are posted
 * first, UpdateVises applies them, a build fills the draw lists of each slot, and the Render calls
 * then record into the slot's stream, so these steps can't be swapped. Sets and Draws flatten the
 * results into plain values for comparison. The view-mask and log callbacks are plain functions,
 * so what they share with a test sits in file statics that the test sets or clears itself.
 */
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"

#include "Platform/Log.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ModelVisSystemTests
{
using namespace ModelVisTesting;

uint32_t s_mask = 0;
uint32_t FixedMask(const ModelVis&, const RenderView&)
{
    return s_mask;
}
// Visible only while it has no pending state: the build must still give it its job.
uint32_t MaskOfFirstId(const ModelVis& vis, const RenderView&)
{
    // A root with id 0 therefore hides its vis, as does having no instance at all; a root with id
    // 1 would show it in view bit 0.
    return vis.instances.empty() ? 0 : vis.instances[0].id;
}

ModelVisDefinition MaskDefinition(ModelVisViewMaskFn mask)
{
    ModelVisDefinition definition = ModelVisDefinition::Default();
    definition.viewMask = mask;
    return definition;
}

struct RecordedSet
{
    std::string name;
    uint16_t pipeline;
    uint32_t filter;
    uint32_t view;
    uint16_t colour;
    uint8_t stateByte;
    bool operator==(const RecordedSet&) const = default;
};

// Copies the sets of one slot's stream in recording order. The filter and view columns come from
// maskA and maskB of a set's first draw range.
std::vector<RecordedSet> Sets(const ModelVisSystem& system, uint32_t slot = 0)
{
    std::vector<RecordedSet> sets;
    const CommandStream& stream = *system.GetSort()->GetSlot(slot).stream;
    for (uint32_t i = 0; i < stream.GetSetCount(); ++i)
    {
        const CommandSet& set = stream.GetSets()[i];
        // A set whose range is empty has no range entry to read, so its filter and view are
        // reported as 0.
        const bool ranged = set.surface.endRange > set.surface.firstRange;
        const DrawRange* range = ranged ? &stream.GetRanges()[set.surface.firstRange] : nullptr;
        sets.push_back({set.name, set.surface.pipelineTemplate, range ? range->maskA : 0, range ? range->maskB : 0,
                        set.surface.targetCount ? set.surface.targets[0] : uint16_t(0), set.surface.reserved});
    }
    return sets;
}

TEST_F(ModelVisTest, ScratchBuffersHoldTheKitsPoses)
{
    // Replaces the fixture's one-slot system, so that the buffers of a slot past the first are
    // checked too.
    Start(2);
    for (uint32_t slot = 0; slot < 2; ++slot)
    {
        const ThreadScratchBuffer& scratch = system.GetScratch(slot);
        ASSERT_NE(scratch.localPose, nullptr);
        EXPECT_NE(scratch.worldPose, nullptr);
        EXPECT_NE(scratch.poseCache, nullptr);
        EXPECT_GE(scratch.capacity, 16384u);
    }
}

// The fixture starts one slot and no job threads, so both vises build inside Frame and the job
// count stays 0.
TEST_F(ModelVisTest, OneSlotBuildsEveryVisOnTheCallingThread)
{
    s_mask = 0;
    const ModelVisDefinition hidden = MaskDefinition(&FixedMask);
    VisHandle* a = Make(&hidden);
    VisHandle* b = Make();
    AddRoots(a, {Root(one, 1)});
    AddRoots(b, {Root(one, 1)});
    Frame(2.0);
    Frame(4.0);
    EXPECT_DOUBLE_EQ(Vis(a).lastTime, 4.0) << "a hidden vis runs its job too";
    EXPECT_DOUBLE_EQ(Vis(b).lastTime, 4.0);
    EXPECT_EQ(system.GetLastJobCount(), 0u);
    EXPECT_FALSE(Draws().empty());
}

// Frame 1 has new instances to register (one job), frame 2 has nothing to do (no job, though the
// clock moves), and frame 3 has a changed mesh mask (one job again).
TEST_F(ModelVisTest, PendingStateGetsAJobWhateverTheViewMask)
{
    Start(4, 4);
    const ModelVisDefinition definition = MaskDefinition(&MaskOfFirstId);
    VisHandle* pending = Make(&definition);
    VisHandle* idle = Make(&definition);
    // Id 0 makes MaskOfFirstId return 0, so the pending registration is the only reason left for a
    // job.
    AddRoots(pending, {Root(one, 0)});
    Frame(1.0);
    EXPECT_EQ(system.GetLastJobCount(), 1u) << "instances to register, though hidden";
    EXPECT_EQ(Vis(pending).groups.size(), 1u);
    EXPECT_DOUBLE_EQ(Vis(idle).lastTime, 1.0) << "nothing pending, nothing visible: no job, but its clock runs";
    Frame(2.0);
    EXPECT_EQ(system.GetLastJobCount(), 0u);
    EXPECT_DOUBLE_EQ(Vis(pending).lastTime, 2.0);
    system.SetInstanceMeshMask(0, pending, 0, 0x1, VIS_SOURCE_LOCATION);
    Frame(3.0);
    EXPECT_EQ(system.GetLastJobCount(), 1u);
    EXPECT_DOUBLE_EQ(Vis(pending).lastTime, 3.0);

    // Fewer slots than job threads: two workers would share a slot, so it builds here.
    Start(2, 4);
    AddRoots(Make(), {Root(one, 1)});
    Frame(1.0);
    EXPECT_EQ(system.GetLastJobCount(), 0u);
    // Submesh 0 gives the item with key 11 and submesh 2 the one with key 13. Submesh 0's other
    // template has key 0, and submesh 1 is translucent only.
    EXPECT_EQ(Draws().size(), 2u) << "the opaque instance's two items, in slot 0";
}

TEST_F(ModelVisTest, PassesRecordTheirRowsPerView)
{
    VisHandle* vis = Make();
    AddRoots(vis, {Root(one, 1)});
    Frame();
    const uint16_t constants[2] = {21, 22};
    const float viewport[6] = {1, 2, 30, 40, 0, 1};
    system.RenderVisual(0, {7, 8}, 2, constants, viewport, 5);
    system.RenderShadow(0, {7, 8}, 1, constants);
    system.RenderBlend(0, {7, 8}, 1, constants, viewport, 5);
    system.RenderOSM(0, {7, 8}, 0, constants);
    // Passes record an ordinary row and a mirrored one, whose filter is the ordinary one shifted
    // left by 9: 3 becomes 1536, 12 becomes 6144, 16 becomes 8192. ZPrime puts the mirrored row
    // first. View 0 is bit 0 and view 1 is bit 4, while the shadow view sits two bits higher, at
    // 0x4. The final argument 5 comes back as the state byte of the visual and ZPrime rows, but
    // not of the blend rows.
    const std::vector<RecordedSet> expected = {
        {"Models Visual", 43, 3, 0x1, 7, 5},           {"Models Visual", 44, 1536, 0x1, 7, 5},
        {"Models Visual", 43, 3, 0x10, 7, 5},          {"Models Visual", 44, 1536, 0x10, 7, 5},
        {"Models Shadow", 69, 12, 0x4, 0, 0},          {"Models Shadow", 70, 6144, 0x4, 0, 0},
        {"Models Blend ZPrime", 70, 16384, 0x1, 0, 5}, {"Models Blend ZPrime", 69, 32, 0x1, 0, 5},
        {"Models Blend", 41, 16, 0x1, 7, 0},           {"Models Blend Mirrored", 42, 8192, 0x1, 7, 0},
    };
    EXPECT_EQ(Sets(system), expected) << "a view count of 0 records nothing";
    // Index 2 is the first row of the second view, after the two rows of the first.
    const CommandSet& visual = system.GetSort()->GetSlot(0).stream->GetSets()[2];
    ASSERT_EQ(visual.bindingCount, 1u);
    EXPECT_EQ(visual.bindingHandles[0], 22u) << "the second view's constants";
    EXPECT_FLOAT_EQ(visual.surface.viewport[2], 30.0f);
    SubmissionList::EndFrame();
}

std::vector<std::string> s_rendererLines;
// The text comes with a length, so it is copied by count and needs no terminator.
void CaptureRendererLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name && std::u16string(name) == u"Renderer.log")
        s_rendererLines.emplace_back(static_cast<const char*>(text), length);
}

// A headless run shows what the sort held for each model pass, once.
TEST_F(ModelVisTest, EachPassIsNamedOnceInTheRendererLog)
{
    VisHandle* vis = Make();
    AddRoots(vis, {Root(one, 1)});
    Frame();
    // Cleared after the build and before the callback goes in, so lines logged while building are
    // left out.
    s_rendererLines.clear();
    EXP_SetLogEventCallback(&CaptureRendererLog);
    const uint16_t constants[1] = {21};
    system.RenderVisual(0, {7, 8}, 1, constants, nullptr, 0);
    system.RenderVisual(0, {7, 8}, 1, constants, nullptr, 0);
    system.RenderShadow(0, {0, 8}, 1, constants);
    EXP_SetLogEventCallback(nullptr);
    std::vector<std::string> named;
    for (const std::string& line : s_rendererLines)
        if (line.find("ModelVisSystem") != std::string::npos)
            named.push_back(line.substr(line.find("ModelVisSystem")));
    // Two lines for three calls: the repeated RenderVisual adds none.
    ASSERT_EQ(named.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // line has this prefix; whatever follows it is not compared.
    EXPECT_EQ(named[0].rfind("ModelVisSystem RenderVisual \"Models Visual\": 1 views, state sort of 1 slots, 1 lists, "
                             "2 sorted items",
                             0),
              0u)
        << named[0];
    EXPECT_EQ(named[1].rfind("ModelVisSystem RenderShadow \"Models Shadow\"", 0), 0u) << named[1];
    SubmissionList::EndFrame();
}

// In a two-part build a view takes two neighbouring bits. View v starts at bit 4v, and OSM sits
// two higher: two AO depth views give bits 0, 1, 4 and 5, and one OSM view gives bits 2 and 3.
// With two pipelines per bit that makes 8 + 4 = 12 rows.
TEST_F(ModelVisTest, TwoPartFramesRecordEachViewTwice)
{
    VisHandle* vis = Make();
    AddRoots(vis, {Root(one, 1)});
    system.UpdateVises();
    // The last argument is 1 here where Frame passes 0, so the two steps are called directly.
    system.BuildCommandStreams(0, 1.0, view, 1);
    const uint16_t constants[2] = {21, 22};
    system.RenderAODepth(0, {0, 8}, 2, constants);
    system.RenderOSM(0, {7, 8}, 1, constants);
    std::vector<std::pair<uint16_t, uint32_t>> rows;
    for (const RecordedSet& set : Sets(system))
        rows.push_back({set.pipeline, set.view});
    const std::vector<std::pair<uint16_t, uint32_t>> expected = {
        {69, 1u << 0}, {70, 1u << 0}, {69, 1u << 1}, {70, 1u << 1}, {69, 1u << 4}, {70, 1u << 4},
        {69, 1u << 5}, {70, 1u << 5}, {71, 1u << 2}, {72, 1u << 2}, {71, 1u << 3}, {72, 1u << 3}};
    EXPECT_EQ(rows, expected);
    SubmissionList::EndFrame();
}

// Each draw's constants hold the id of the instance it draws.
void WriteId(const ModelVisDrawContext& context)
{
    // The constants go into the worker's current tail list. With no list, or when the allocation
    // returns null, nothing is written. The id fills the first 4 of the 16 bytes.
    if (DrawList* list = context.sort->GetThreadList(context.worker).tail)
        if (uint8_t* block = list->AllocateConstantData(16))
            std::memcpy(block, &context.instanceId, sizeof(uint32_t));
}

TEST_F(ModelVisTest, TheOrderedBuildKeepsTheGivenOrder)
{
    ModelVisDefinition definition = ModelVisDefinition::Default();
    // Filling the whole table runs WriteId whichever entry a draw selects. Mesh mask 0x1 then
    // leaves one draw per vis.
    definition.drawSetups.fill(&WriteId);
    for (uint32_t id : {3u, 1u, 2u})
        AddRoots(Make(&definition), {Root(one, id, 0x1)});
    system.UpdateVises();
    // Reads instances[0] without a check, so every vis needs an instance, and UpdateVises has to
    // run before the build. The vises are made as 3, 1, 2, so the expected 3, 2, 1 differs from
    // both creation order and ascending order.
    auto descending = [](const ModelVis& a, const ModelVis& b) { return a.instances[0].id > b.instances[0].id; };
    system.BuildCommandStreamsOrdered(0, 1.0, view, 0, +descending);
    std::vector<uint32_t> order;
    for (const DrawRecord& draw : Draws())
    {
        uint32_t id = 0;
        std::memcpy(&id, draw.constants, sizeof(id));
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 2, 1})) << "built in the given order and not sorted";
}

// WriteId, slow enough that the job threads take their share of the builds.
void WriteIdSlowly(const ModelVisDrawContext& context)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WriteId(context);
}

// Built on the calling thread, the draws of every vis land in its slot in handle order, with
// job threads to spare: which worker would have taken a vis no longer decides where they go.
TEST_F(ModelVisTest, BuildsOnTheCallingThreadPutEveryDrawInItsSlotInHandleOrder)
{
    Start(8, 4); // a slot for every job thread, so the jobs would build
    ModelVisDefinition definition = ModelVisDefinition::Default();
    definition.drawSetups.fill(&WriteIdSlowly);
    std::vector<uint32_t> made;
    for (uint32_t id = 1; id <= 48; ++id)
    {
        AddRoots(Make(&definition), {Root(one, id, 0x1)});
        made.push_back(id);
    }
    system.UpdateVises();
    // The switch is static and not tied to this system, so it is turned off right after the build;
    // left on, it would carry over into later tests that count jobs.
    ModelVisSystem::SetBuildsOnCallingThread(true);
    system.BuildCommandStreams(0, 1.0, view, 0);
    ModelVisSystem::SetBuildsOnCallingThread(false);
    std::vector<uint32_t> order;
    for (const DrawRecord& draw : Draws(0))
    {
        uint32_t id = 0;
        std::memcpy(&id, draw.constants, sizeof(id));
        order.push_back(id);
    }
    EXPECT_EQ(order, made);
    for (uint32_t slot = 1; slot < 8; ++slot)
        EXPECT_TRUE(Draws(slot).empty()) << "slot " << slot;
}

// A vis placed by its definition: the object-to-world setup gives each draw its instance's
// matrix as its record, the two instances each their own.
void PlaceById(uint32_t, ModelVis&, uint32_t id, uint32_t, float world[16])
{
    // Only the translation is written. The rest keeps what the caller put there, and the test
    // below expects 1s on the diagonal.
    world[12] = float(id);
    world[13] = 2.0f * float(id);
    world[14] = -1.0f;
}

TEST_F(ModelVisTest, TheObjectToWorldSetupGivesEachDrawItsInstancesMatrix)
{
    ModelVisDefinition definition = ModelVisDefinition::Default();
    definition.transform = &PlaceById;
    definition.drawSetups.fill(&ModelVisDrawSetup::WriteObjectToWorld);
    AddRoots(Make(&definition), {Root(one, 3, 0x1), Root(one, 5, 0x1)});
    system.UpdateVises();
    system.BuildCommandStreams(0, 1.0, view, 0);
    std::vector<std::vector<float>> translations;
    for (const DrawRecord& draw : Draws())
    {
        ASSERT_NE(draw.constants, nullptr);
        float matrix[16];
        std::memcpy(matrix, draw.constants, sizeof(matrix));
        EXPECT_EQ(matrix[0], 1.0f);
        EXPECT_EQ(matrix[5], 1.0f);
        EXPECT_EQ(matrix[10], 1.0f);
        translations.push_back({matrix[12], matrix[13], matrix[14]});
    }
    // Sorting makes the check independent of draw order. x equals the id, so instance 3 comes
    // first with (3, 6, -1) and instance 5 last with (5, 10, -1).
    std::sort(translations.begin(), translations.end());
    ASSERT_FALSE(translations.empty());
    EXPECT_EQ(translations.front(), (std::vector<float>{3.0f, 6.0f, -1.0f}));
    EXPECT_EQ(translations.back(), (std::vector<float>{5.0f, 10.0f, -1.0f}));
}
} // namespace ModelVisSystemTests
