// Fog-of-war mesh vises change only through their workers' queues: what one update applies,
// what it logs, and what it leaves of bad handles and hostile records.
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"

#include "Graphics/Scene/VisManager/VisManager.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace FOWMeshVisSystemTests
{
using namespace Graphics;

// Log events can arrive from job threads as well as the test's own thread, so Capture takes this
// lock before it appends to g_Lines.
std::mutex g_Mutex;
std::vector<std::string> g_Lines;
void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name) != u"VisManagerErrors.log")
        return;
    std::string line(static_cast<const char*>(text), length);
    // Whatever precedes the first tab is cut off, and the tab with it, so expected lines hold just
    // the message text. That text begins with a space, which is why the expected strings do too. A
    // line without a tab is kept whole, and an event that is a single space is dropped.
    const size_t tab = line.find('\t');
    std::lock_guard lock(g_Mutex);
    if (line != " ")
        g_Lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
}

// A mesh of two runtime batches over one package batch whose box is the unit cube.
struct Mesh
{
    // The data points at this object's own arrays, so the mesh must not be copied or moved once
    // built and must outlive the vises that use it. Batch 0 is opaque and batch 1 translucent, and
    // both refer to the same package batch and so share its box.
    Mesh()
    {
        records[0] = {11, 0, 5, 0, kPassOpaque, 2};
        records[1] = {12, 0, 5, 0, kPassTranslucent, 16};
        batch.nStateMask = 1;
        batch.nGeoIndex = 0;
        data.nDrawRecords = 2;
        data.pDrawRecords = records;
        data.nGeoAABBs = 1;
        data.pGeoAABBs = &box;
        data.nBatches = 1;
        data.pFirstBatch = &batch;
    }
    static constexpr uint8_t kPassOpaque = 1, kPassTranslucent = 2;
    ::FOWMeshVisSystem::FOWMeshDrawRecord records[2];
    ::FOWMeshVisSystem::PackageAABB box{{0, 0, 0}, {1, 1, 1}};
    ::FOWMeshVisSystem::PackageBatch batch;
    FOWMeshDrawData data;
};

// Builds an unrotated, unscaled record whose translation is in the matrix's last row, so the
// mesh's unit box lands at [x, x + 1] and likewise in y and z. A null mesh and a batch count of 0
// are both accepted on purpose: tests use them as edge cases.
FOWMeshInstance At(const Mesh* mesh, float x, float y, float z, uint32_t batches = 2, uint32_t tag = 0)
{
    FOWMeshInstance record{};
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    std::memcpy(record.matrix, matrix, sizeof matrix);
    record.mesh = mesh ? &mesh->data : nullptr;
    record.batchCount = batches;
    record.batchMask = 0xFFFF;
    record.tag = tag;
    return record;
}

// Hooks the log before the system loads and puts the earlier callback back last, so lines from
// loading and releasing are caught as well. The job manager has to exist first, as it sets how
// many worker queues there are, and it is shut down after the system.
class FOWMeshVisTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        g_Lines.clear();
        m_Previous = EXP_SetLogEventCallback(&Capture);
        Platform::JobManager::Init(2); // two queues
        m_System.Load();
    }
    void TearDown() override
    {
        m_System.Release();
        Platform::JobManager::Shutdown();
        EXP_SetLogEventCallback(m_Previous);
    }
    void Add(uint32_t worker, VisRef vis, std::vector<FOWMeshInstance> records,
             const VisSourceLocation& source = VIS_SOURCE_LOCATION)
    {
        // The returned room is part of the queued message. It has to be filled before the next
        // UpdateVises, which is when the records are read.
        FOWMeshInstance* room = m_System.SetInstances(worker, vis, static_cast<uint32_t>(records.size()), source);
        ASSERT_NE(room, nullptr);
        std::memcpy(room, records.data(), records.size() * sizeof(FOWMeshInstance));
    }
    // Returns null once the handle no longer names a vis of the system. The class is written with
    // its namespace because a global FOWMeshVisSystem also exists, and the bare name would be
    // ambiguous here.
    const FOWMeshVis* Vis(const VisHandle* handle) const { return Graphics::FOWMeshVisSystem::FindVis(handle); }

    Graphics::FOWMeshVisSystem m_System;
    Mesh m_Mesh;
    Platform::LogEventCallback m_Previous = nullptr;
};

// Copies the minimum corner and then the maximum corner into a vector, so that a mismatch compares
// by value and prints all six numbers.
std::vector<float> Box(const float box[6])
{
    return std::vector<float>(box, box + 6);
}
} // namespace FOWMeshVisSystemTests

using namespace FOWMeshVisSystemTests;

TEST_F(FOWMeshVisTest, MessagesDeletesAndTheirLogLines)
{
    // The empty box is inside out, with its minimum at FLT_MAX and its maximum at -FLT_MAX.
    // Growing it by a first real box therefore gives exactly that box.
    const std::vector<float> empty = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    struct Case
    {
        const char* name;
        std::function<void(FOWMeshVisTest&, VisHandle*)> script; // on one live vis, then one update
        bool survives;
        size_t instances;
        std::vector<float> localBox;
        std::vector<float> worldBox; // the identity transform copies the local box
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"destroy and a message in one cycle: the message is skipped silently, the vis freed",
         [](FOWMeshVisTest& t, VisHandle* v) {
             // The destroy is itself queued, so the handle still names a live vis when the add is
             // posted: Add gets its room, and the message is not discarded until the update.
             t.m_System.DestroyVis(v, 0, VIS_SOURCE_LOCATION);
             t.Add(0, v, {At(&t.m_Mesh, 0, 0, 0)});
         },
         false,
         0,
         {},
         {},
         {}},
        {"a double destroy logs once and frees once",
         [](FOWMeshVisTest& t, VisHandle* v) {
             // Made-up source locations let the expected line show which caller is blamed: the
             // second destroy, not the first.
             t.m_System.DestroyVis(v, 0, {"First.cpp", 10, 0});
             t.m_System.DestroyVis(v, 0, {"Second.cpp", 20, 0});
         },
         false,
         0,
         {},
         {},
         {" Double-delete of vis in same update cycle. Extra delete at: Second.cpp(20)\r\n"}},
        {"an add whose batch counts are all 0 leaves the vis unchanged",
         [](FOWMeshVisTest& t, VisHandle* v) {
             // Records with no batches are filtered out, and with none left the world box is not
             // recomputed. It keeps its initial zeros, while the local box is the empty one.
             // Compare the last case, where a kept record without a mesh turns the world box into
             // the empty box too.
             t.Add(0, v, {At(&t.m_Mesh, 5, 5, 5, 0), At(&t.m_Mesh, 6, 6, 6, 0)});
         },
         true,
         0,
         empty,
         {0, 0, 0, 0, 0, 0},
         {}},
        {"two adds keep both sets, the box over both",
         [](FOWMeshVisTest& t, VisHandle* v) {
             t.Add(0, v, {At(&t.m_Mesh, 0, 0, 0)});
             // The first record of this add covers x 10 to 11, y -4 to -3 and z 2 to 3. Joined
             // with the unit cube at the origin that gives {0, -4, 0, 11, 1, 3}. The record at 3,
             // 3, 3 has no batches and is dropped; had it counted, the y and z maxima would be 4.
             t.Add(0, v, {At(&t.m_Mesh, 10, -4, 2), At(&t.m_Mesh, 3, 3, 3, 0)});
         },
         true,
         2,
         {0, -4, 0, 11, 1, 3},
         {0, -4, 0, 11, 1, 3},
         {}},
        {"an overwritten trailing marker stops only that worker's queue",
         [](FOWMeshVisTest& t, VisHandle* v) {
             t.Add(0, v, {At(&t.m_Mesh, 0, 0, 0)});
             FOWMeshInstance* room = t.m_System.SetInstances(0, v, 1, {"Bad.cpp", 33, 0});
             *room = At(&t.m_Mesh, 1, 1, 1);
             // The marker is the four bytes right after the message's single record. Zeroing it
             // makes the update stop at this message, so of the three adds on this queue just the
             // first is applied, leaving one instance and the box of the origin cube.
             std::memset(reinterpret_cast<char*>(room) + sizeof(FOWMeshInstance), 0, 4);
             t.Add(0, v, {At(&t.m_Mesh, 2, 2, 2)});
             // The other worker's queue still applies (the worker that is not running now).
             VisHandle* other = t.m_System.CreateVis(0);
             t.Add(1, other, {At(&t.m_Mesh, 7, 7, 7)});
         },
         true,
         1,
         {0, 0, 0, 1, 1, 1},
         {0, 0, 0, 1, 1, 1},
         {" CORRUPT MESSAGE FOOTER. Vis: 0x%x Message sent from: 'Bad.cpp':33\r\n."}},
        {"a record without a mesh is kept but adds nothing to the box",
         [](FOWMeshVisTest& t, VisHandle* v) { t.Add(0, v, {At(nullptr, 4, 4, 4, 1)}); },
         true,
         1,
         empty,
         empty,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty log and a new vis, and ends by destroying what survived,
        // so no case depends on the one before it.
        g_Lines.clear();
        VisHandle* vis = m_System.CreateVis(0);
        ASSERT_NE(vis, nullptr);
        c.script(*this, vis);
        m_System.UpdateVises(0);
        // The corrupt-message lines name the handle by the low 32 bits of its address.
        std::vector<std::string> lines = c.lines;
        // The "0x%x" in the expected text is a placeholder, since the handle's address is not
        // known until the case runs. Sixteen characters are enough for "0x", eight hex digits and
        // the terminator.
        char address[16];
        std::snprintf(address, sizeof address, "0x%x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vis)));
        for (std::string& line : lines)
            if (const size_t at = line.find("0x%x"); at != std::string::npos)
                line.replace(at, 4, address);
        EXPECT_EQ(g_Lines, lines);
        const FOWMeshVis* record = Vis(vis);
        ASSERT_EQ(record != nullptr, c.survives);
        if (!record)
        {
            // The handle can still be read after its vis is freed; what changes is that its vis
            // pointer becomes null.
            EXPECT_EQ(vis->vis, nullptr) << "the handle no longer names a vis";
            continue;
        }
        EXPECT_EQ(record->instances.size(), c.instances);
        EXPECT_EQ(Box(record->localBox), c.localBox);
        EXPECT_EQ(Box(record->worldBox), c.worldBox);
        m_System.DestroyVis(vis, 0, VIS_SOURCE_LOCATION);
        m_System.UpdateVises(0);
    }
    // A later destroy of a freed vis names its caller.
    VisHandle* vis = m_System.CreateVis(0);
    m_System.DestroyVis(vis, 0, VIS_SOURCE_LOCATION);
    m_System.UpdateVises(0);
    g_Lines.clear();
    // No update follows before the check: destroying through a handle whose vis is already gone is
    // reported at the call itself, not when the queues are applied.
    m_System.DestroyVis(vis, 0, {"Late.cpp", 7, 0});
    EXPECT_EQ(g_Lines, (std::vector<std::string>{" Delete of invalid Vis handle at: Late.cpp(7)\r\n"}));
    m_System.DestroyVis(nullptr, 0, VIS_SOURCE_LOCATION);
    EXPECT_EQ(g_Lines.size(), 1u) << "a null handle is ignored";
}

// A VisRef holds more than the handle pointer. Both references here share one handle, yet messages
// sent through the first must be told apart from those meant for the second.
TEST_F(FOWMeshVisTest, AStaleReferenceNeverReachesTheVisThatTookItsHandle)
{
    const VisRef first = m_System.CreateVis(0);
    ASSERT_TRUE(first);
    m_System.DestroyVis(first, 0, VIS_SOURCE_LOCATION);
    m_System.UpdateVises(0);
    const VisRef second = m_System.CreateVis(0);
    ASSERT_EQ(second.handle, first.handle) << "the freed handle is taken again, so the old reference names it";
    // Tag 7 is also the tag used by the old reference's message below, so a message that got
    // through would find an instance to change.
    Add(0, second, {At(&m_Mesh, 0, 0, 0, 2, 7)});
    m_System.UpdateVises(0);
    g_Lines.clear();

    // The first vis's owner, not knowing it is gone, changes and destroys it.
    if (FOWMeshInstance* room = m_System.SetInstances(0, first, 1, VIS_SOURCE_LOCATION))
        *room = At(&m_Mesh, 9, 9, 9);
    // Each stale call carries a value that differs from what the new instance holds, so one that
    // slipped through would show up in the opacity, the mask or the instance count checked below.
    m_System.SetInstanceScalar(0, first, 0.25f, VIS_SOURCE_LOCATION);
    m_System.SetInstanceScalarByBatch(0, first, 0, 0.5f, VIS_SOURCE_LOCATION);
    m_System.SetInstanceBatchMask(0, first, 0x2, VIS_SOURCE_LOCATION);
    m_System.SetInstanceValueByTag(0, first, 7, std::bit_cast<uint32_t>(0.75f), VIS_SOURCE_LOCATION);
    m_System.DestroyVis(first, 0, VIS_SOURCE_LOCATION);
    m_System.UpdateVises(0);

    const FOWMeshVis* vis = Vis(second);
    ASSERT_NE(vis, nullptr) << "the stale delete left the handle's new vis alone";
    ASSERT_EQ(vis->instances.size(), 1u);
    EXPECT_EQ(vis->instances[0].opacity, 1.0f);
    EXPECT_EQ(vis->instances[0].batchMask, 0xFFFFu);
    EXPECT_EQ(vis->instances[0].rows[0][3], 0.0f);
    // Each dropped post names its sender; the stale delete is dropped without a word.
    ASSERT_EQ(g_Lines.size(), 5u);
    for (const std::string& line : g_Lines)
        EXPECT_EQ(line.rfind(" Message dispatched to invalid vis handle.", 0), 0u) << line;
    m_System.DestroyVis(second, 0, VIS_SOURCE_LOCATION);
    m_System.UpdateVises(0);
    EXPECT_EQ(Vis(second), nullptr);
}

TEST_F(FOWMeshVisTest, OpacityMaskAndTagMessagesChangeTheirInstances)
{
    VisHandle* vis = m_System.CreateVis(0);
    // This instance covers batch 1 alone, unlike its neighbours, which start at batch 0 and cover
    // two. It shares tag 7 with the first instance, so the batch and tag messages each pick a
    // different set.
    FOWMeshInstance second = At(&m_Mesh, 1, 0, 0, 2, 7);
    second.firstBatch = 1;
    second.batchCount = 1;
    Add(0, vis, {At(&m_Mesh, 0, 0, 0, 2, 7), second, At(&m_Mesh, 2, 0, 0, 2, 9)});
    m_System.UpdateVises(0);
    // Looks the vis up afresh on each call, so it reports the state after the latest update.
    const auto opacities = [&] {
        std::vector<float> out;
        for (const FOWMeshVisInstance& instance : Vis(vis)->instances)
            out.push_back(instance.opacity);
        return out;
    };
    EXPECT_EQ(opacities(), (std::vector<float>{1, 1, 1})) << "added opaque";
    // 2 + 1 + 2 batches over the three instances.
    EXPECT_EQ(Vis(vis)->batchTotal, 5u);
    m_System.SetInstanceScalar(0, vis, 0.5f, VIS_SOURCE_LOCATION);
    // Posted after the scalar for all instances, so it wins where both apply. It reaches the
    // instance whose firstBatch is 1; the other two also span batch 1 but start at 0 and keep 0.5.
    m_System.SetInstanceScalarByBatch(0, vis, 1, 0.25f, VIS_SOURCE_LOCATION);
    m_System.UpdateVises(0);
    EXPECT_EQ(opacities(), (std::vector<float>{0.5f, 0.25f, 0.5f}));
    // The value travels as raw 32 bits, hence the bit_cast. Tag 7 matches the first two instances,
    // and the third, with tag 9, stays at 0.5.
    m_System.SetInstanceValueByTag(0, vis, 7, std::bit_cast<uint32_t>(0.75f), VIS_SOURCE_LOCATION);
    m_System.SetInstanceBatchMask(0, vis, 0x4, VIS_SOURCE_LOCATION);
    m_System.UpdateVises(0);
    EXPECT_EQ(opacities(), (std::vector<float>{0.75f, 0.75f, 0.5f})) << "by tag";
    for (const FOWMeshVisInstance& instance : Vis(vis)->instances)
        EXPECT_EQ(instance.batchMask, 0x4u);
    const FOWMeshVisInstance& stored = Vis(vis)->instances[1];
    EXPECT_EQ((std::vector<float>{stored.rows[0][3], stored.rows[1][3], stored.rows[2][3]}),
              (std::vector<float>{1, 0, 0}))
        << "the translation lands in the fourth column of the stored rows";
}

TEST_F(FOWMeshVisTest, HostileRecordsAndHandlesAreLoggedOrKeptOutNeverCrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VisHandle* vis = m_System.CreateVis(0);
    FOWMeshInstance bad = At(&m_Mesh, 0, 0, 0);
    bad.matrix[0] = nan;
    FOWMeshInstance huge = At(&m_Mesh, 0, 0, 0);
    // Every element is finite, but the transform overflows: for the box corner (1, 0, 0), x is
    // FLT_MAX + FLT_MAX, which is infinity. This shows that testing the matrix alone for NaN or
    // infinity would not be enough.
    huge.matrix[0] = FLT_MAX;
    huge.matrix[4] = -FLT_MAX;
    huge.matrix[12] = FLT_MAX;
    FOWMeshInstance pastMesh = At(&m_Mesh, 50, 0, 0);
    // The range starts at a real batch and then runs past the mesh's two. Batch 1 still counts, so
    // the box reaches x = 51.
    pastMesh.firstBatch = 1;
    pastMesh.batchCount = 1000; // more batches than the mesh has
    Add(0, vis, {bad, huge, pastMesh, At(&m_Mesh, 3, 0, 0)});
    m_System.UpdateVises(0);
    const FOWMeshVis* record = Vis(vis);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->instances.size(), 4u) << "kept, but the non-finite ones outside the box";
    // Only the last two records shape the box: x runs from 3, the last record, to 50 + 1, the one
    // past the mesh.
    EXPECT_EQ(Box(record->localBox), (std::vector<float>{3, 0, 0, 51, 1, 1}));

    // 100,000 instances on one vis.
    VisHandle* many = m_System.CreateVis(0);
    std::vector<FOWMeshInstance> records(100000, At(&m_Mesh, 0, 0, 0));
    for (size_t i = 0; i < records.size(); ++i)
        records[i].matrix[12] = static_cast<float>(i % 1000);
    Add(0, many, records);
    m_System.UpdateVises(0);
    ASSERT_NE(Vis(many), nullptr);
    EXPECT_EQ(Vis(many)->instances.size(), 100000u);
    // The offsets repeat from 0 to 999, and the unit box adds 1.
    EXPECT_EQ(Vis(many)->localBox[3], 1000.0f);

    // A handle of another system's vis and a freed vis's handle.
    VisManager other;
    other.Init(1);
    struct Foreign : VisRecord
    {
        int untouched = 42;
    } foreign;
    VisHandle* stranger = other.RegisterVis(foreign);
    g_Lines.clear();
    m_System.SetInstanceScalar(0, stranger, 0.5f, {"Stranger.cpp", 3, 0});
    m_System.DestroyVis(stranger, 0, {"Stranger.cpp", 4, 0});
    m_System.DestroyVis(many, 0, VIS_SOURCE_LOCATION);
    m_System.UpdateVises(0);
    // The vis was freed by the update just before, so this message needs a second update to be
    // looked at and reported.
    m_System.SetInstanceScalar(0, many, 0.5f, {"Freed.cpp", 5, 0});
    m_System.UpdateVises(0);
    EXPECT_EQ(foreign.untouched, 42);
    EXPECT_EQ(g_Lines, (std::vector<std::string>{
                           " Delete of invalid Vis handle at: Stranger.cpp(4)\r\n",
                           " Message dispatched to invalid vis handle.  Sent from: 'Stranger.cpp':3\r\n",
                           " Message dispatched to invalid vis handle.  Sent from: 'Freed.cpp':5\r\n",
                       }));
    // The foreign record is a local of this test, so the other manager lets go of it while it
    // still exists.
    other.Clear();
}

namespace FOWMeshVisSystemTests
{
// One job per worker: creates vises, fills, fades and destroys some, in its own queue.
struct ScriptJob final : Platform::Job
{
    void Execute(int32_t worker) override
    {
        // The worker index chooses the queue, so jobs running at the same time post to different
        // queues and the script itself takes no lock.
        const uint32_t slot = static_cast<uint32_t>(worker);
        for (uint32_t i = 0; i < count; ++i)
        {
            VisHandle* vis = system->CreateVis(slot);
            handles.push_back(vis);
            FOWMeshInstance* room = system->SetInstances(slot, vis, 2, VIS_SOURCE_LOCATION);
            // The two instances carry tags i and i + 1, so the tag message below changes the first
            // to 0.25 and leaves the second at the 0.5 set just before it.
            room[0] = At(mesh, float(seed + i), 0, 0, 2, i);
            room[1] = At(mesh, 0, float(seed + i), 0, 2, i + 1);
            system->SetInstanceScalar(slot, vis, 0.5f, VIS_SOURCE_LOCATION);
            system->SetInstanceValueByTag(slot, vis, i, std::bit_cast<uint32_t>(0.25f), VIS_SOURCE_LOCATION);
            // Destroys i = 0, 3, ..., 498, which is 167 of 500 vises, after their other messages
            // have been queued in the same cycle.
            if (i % 3 == 0)
                system->DestroyVis(vis, slot, VIS_SOURCE_LOCATION);
        }
    }
    Graphics::FOWMeshVisSystem* system = nullptr;
    const Mesh* mesh = nullptr;
    uint32_t count = 0;
    uint32_t seed = 0;
    // Filled by the job and read by the main thread once the job set has been waited for.
    std::vector<VisHandle*> handles;
};

// Every live vis as a line: its instances' translation, opacity and tag, and its box.
std::string Journal(const std::vector<std::vector<VisHandle*>>& byScript)
{
    // Vises are named by script and position, not by handle address, because addresses can differ
    // between runs. A destroyed vis writes no line, but its index is still used up, so a wrong vis
    // surviving would change the text.
    std::ostringstream out;
    for (size_t s = 0; s < byScript.size(); ++s)
        for (size_t i = 0; i < byScript[s].size(); ++i)
        {
            const FOWMeshVis* vis = Graphics::FOWMeshVisSystem::FindVis(byScript[s][i]);
            if (!vis)
                continue;
            out << "{\"script\":" << s << ",\"vis\":" << i << ",\"instances\":[";
            for (const FOWMeshVisInstance& instance : vis->instances)
                out << "[" << instance.rows[0][3] << "," << instance.rows[1][3] << "," << instance.opacity << ","
                    << instance.tag << "],";
            out << "],\"box\":[";
            for (float v : vis->localBox)
                out << v << ",";
            out << "]}\n";
        }
    return out.str();
}
} // namespace FOWMeshVisSystemTests

// Four jobs post while the main thread waits; the update after applies all of it, and the
// result is the same whatever the number of workers.
TEST(FOWMeshVisConcurrency, FourScriptsGiveOneJournalOnOneAndEightWorkers)
{
    std::string journals[2];
    const int32_t workers[2] = {1, 8};
    for (int run = 0; run < 2; ++run)
    {
        // The worker count is fixed before the system loads. The inner block then ends the
        // system's life before Shutdown, and the mesh, declared first, outlives the system.
        Platform::JobManager::Init(workers[run]);
        {
            Mesh mesh;
            Graphics::FOWMeshVisSystem system;
            system.Load();
            // 4 scripts x 500 vises x 5 messages: 10,000 messages.
            ScriptJob jobs[4];
            Platform::JobSet set;
            for (uint32_t j = 0; j < 4; ++j)
            {
                jobs[j].system = &system;
                jobs[j].mesh = &mesh;
                jobs[j].count = 500;
                // Starting 1000 apart with 500 vises each, the scripts use separate ranges of
                // positions, so a translation in the journal tells which script made it.
                jobs[j].seed = 1000 * j;
                Platform::JobManager::AddJob(&jobs[j], &set, {"FOWMeshScript", 0});
                // One worker runs the scripts one after the other: their queue order is fixed.
                if (workers[run] == 1)
                    Platform::JobManager::Wait(&set);
            }
            // All posting has to end before UpdateVises drains the queues, so the main thread
            // waits for the whole set first.
            Platform::JobManager::Wait(&set);
            Platform::JobManager::DestroyJobSet(&set);
            system.UpdateVises(0);
            std::vector<std::vector<VisHandle*>> handles;
            for (const ScriptJob& job : jobs)
                handles.push_back(job.handles);
            // Each script keeps 500 - 167 = 333 vises, 1,332 over the four.
            EXPECT_EQ(system.GetVisCount(), 4u * (500 - 167));
            journals[run] = Journal(handles);
            system.Release();
        }
        Platform::JobManager::Shutdown();
    }
    // Two empty journals would also be equal, so this keeps the comparison below from passing on
    // nothing.
    EXPECT_FALSE(journals[0].empty());
    EXPECT_EQ(journals[0], journals[1]);
    // Script 1, vis 1: x is 1000 + 1, the tag is 1, and 1 is not a multiple of 3, so the vis
    // survives. Had the scalar been applied after the tag value, the opacity would read 0.5.
    EXPECT_NE(journals[0].find("[1001,0,0.25,1]"), std::string::npos) << "the tag fade after the scalar";
}
