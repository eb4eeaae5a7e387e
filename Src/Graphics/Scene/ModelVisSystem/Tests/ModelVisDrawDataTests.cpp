/*
 * Builds small draw data by hand, converts it into a model of submeshes and templates, and
 * compares every converted draw and batch with its source. The first test calls the conversion
 * directly. The second goes through the store that looks models up by the address of their draw
 * data. The last hands a converted model to a vis, runs a frame to sort its items, then records
 * visual and shadow passes into a stream of its own. That stream is attached to the system only
 * for the recording and is detached before it is destroyed.
 */
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"
#include "ZhqModelFramework/ModelDrawData.h"

#include <vector>

namespace ModelVisDrawDataTests
{
using namespace ModelVisTesting;

struct Batch
{
    uint32_t first;
    uint32_t end;
    uint16_t mesh;
};

// Draw data of count draws (state i + 10, handle set i + 1, pass bit 3, technique i) and the
// batches; released by the destructor.
struct TestDrawData
{
    ZhqModel::ModelDrawData data;
    // Each field gets a value that depends on the draw or differs from its neighbours, so a
    // conversion that swaps two fields shows up: draw 1 has state block 11, handle set 2 and
    // technique 1.
    TestDrawData(uint32_t count, std::initializer_list<Batch> batches)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            ZhqModel::ModelDrawItem item;
            item.hStateBlock = i + 10;
            item.hHandleSet = static_cast<uint16_t>(i + 1);
            item.nPassBit = 3;
            item.nTechnique = i;
            data.m_Draws.PushBack(item);
        }
        for (const Batch& b : batches)
        {
            ZhqModel::ModelDrawBatch batch;
            batch.nFirstDraw = b.first;
            batch.nEndDraw = b.end;
            batch.nMesh = b.mesh;
            data.m_Batches.PushBack(batch);
        }
    }
    ~TestDrawData()
    {
        data.m_Draws.Release();
        data.m_Batches.Release();
    }
};

struct Submesh
{
    uint32_t meshMask;
    uint32_t offset;
    uint32_t count;
    // The defaulted comparison lets a whole vector of submeshes be checked with one EXPECT_EQ.
    bool operator==(const Submesh&) const = default;
};

// A batch becomes an offset, a count and a single mesh bit. Batch {2, 3, 4} starts at draw 2 and
// ends before 3, giving offset 2, count 1 and mask 1 << 4 = 0x10. Mesh 33 wraps round the 32 bits
// of the mask, 33 - 32 = 1, giving 0x2. An end of 5 with two draws drops the whole batch; it is
// not cut down to fit.
TEST(ModelVisDrawData, EachBatchIsASubmeshOfItsDraws)
{
    const struct
    {
        const char* name;
        uint32_t draws;
        std::initializer_list<Batch> batches;
        bool converted;
        std::vector<Submesh> submeshes;
    } cases[] = {
        {"two batches", 3, {{0, 2, 0}, {2, 3, 4}}, true, {{0x1, 0, 2}, {0x10, 2, 1}}},
        {"no batches: every draw, every mesh", 2, {}, true, {{~0u, 0, 2}}},
        {"a batch past the draws or empty is left out", 2, {{1, 5, 0}, {1, 1, 0}, {0, 1, 33}}, true, {{0x2, 0, 1}}},
        {"no draws", 0, {{0, 1, 0}}, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDrawData data(c.draws, c.batches);
        Graphics::ModelVisDrawDataModel model;
        ASSERT_EQ(Graphics::ModelVisDrawDataModels::Convert(data.data, model), c.converted);
        std::vector<Submesh> submeshes;
        for (const Graphics::ModelSubmeshDesc& s : model.submeshes)
            submeshes.push_back({s.meshMask, s.templateOffset, s.templateCount});
        EXPECT_EQ(submeshes, c.submeshes);
        // The size must match before the loop indexes the templates. Draws that belong to no
        // accepted batch are still converted, so the count is that of the draws, not of the
        // batches.
        ASSERT_EQ(model.templates.size(), c.draws);
        for (uint32_t i = 0; i < c.draws; ++i)
        {
            const Graphics::ModelDrawTemplate& t = model.templates[i];
            EXPECT_EQ(t.drawKey, i + 10);
            EXPECT_EQ(t.secondKey, i + 1);
            EXPECT_EQ(t.passFlags, 3u);
            EXPECT_EQ(t.firstKey, i);
        }
        // The counts inside the model are checked only after a successful conversion; a refused
        // one promises nothing about them here.
        if (c.converted)
        {
            EXPECT_EQ(model.model.submeshCount, model.submeshes.size());
            EXPECT_EQ(model.model.templateCount, c.draws);
        }
    }
}

TEST(ModelVisDrawData, EachDrawDataIsConvertedOnceUntilCleared)
{
    TestDrawData data(2, {{0, 2, 0}});
    TestDrawData empty(0, {});
    Graphics::ModelVisDrawDataModels models;
    const Graphics::ModelVisDrawDataModel* first = models.Find(&data.data);
    ASSERT_NE(first, nullptr);
    // The model and its binding point into the object that holds them, so a caller may keep these
    // pointers only while the store keeps that object.
    EXPECT_EQ(first->binding.model, &first->model) << "the binding belongs to its model";
    EXPECT_EQ(first->model.templates, first->templates.data());
    EXPECT_EQ(models.Find(&data.data), first);
    EXPECT_EQ(models.Find(&empty.data), nullptr);
    EXPECT_EQ(models.Find(nullptr), nullptr);
    // Three different pointers were asked for, but null takes no entry: the two are the converted
    // draw data and the refused empty one.
    EXPECT_EQ(models.GetCount(), 2u) << "a refused draw data is remembered too";
    // Clearing drops the converted models, so the pointer in first is not read after this.
    models.Clear();
    EXPECT_EQ(models.GetCount(), 0u);
}

// A converted model's items reach the passes, and a system given a pass stream records each
// row there as one set, items or not, in the order the caller records the passes.
TEST_F(ModelVisTest, AConvertedModelDrawsIntoThePassStream)
{
    TestDrawData data(2, {{0, 2, 0}});
    Graphics::ModelVisDrawDataModels models;
    const Graphics::ModelVisDrawDataModel* model = models.Find(&data.data);
    ASSERT_NE(model, nullptr);
    VisHandle* vis = Make();
    AddRoots(vis, {{&model->model, &model->binding, 1, ~0u, 0, 0}});
    Frame();
    // The items are taken after the frame and before any pass is recorded, to be compared with the
    // row filters at the end.
    const std::vector<DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "one item per draw of the batch";

    CommandStream* stream = CommandStream::Create({0, 0, 0, 0, 16, 0, 0, 0, 0}, 0);
    ASSERT_NE(stream, nullptr);
    // From here the passes go to this stream. The two calls below leave two sets each, visual
    // before shadow, which makes the four counted.
    system.SetPassStream(stream);
    const uint16_t constants[1] = {21};
    system.RenderVisual(0, {7, 8}, 1, constants, nullptr, 0);
    system.RenderShadow(0, {0, 8}, 1, constants);
    ASSERT_EQ(stream->GetSetCount(), 4u);
    // Each set carries the sorted lists with the row's item filter.
    std::vector<std::string> names;
    std::vector<uint32_t> filters;
    for (uint32_t i = 0; i < stream->GetSetCount(); ++i)
    {
        const CommandSet& set = stream->GetSets()[i];
        names.push_back(set.name);
        // A set without ranges has no first range to read; it reports 0, which matches none of the
        // expected filters.
        const bool ranged = set.surface.endRange > set.surface.firstRange;
        filters.push_back(ranged ? stream->GetRanges()[set.surface.firstRange].maskA : 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Models Visual", "Models Visual", "Models Shadow", "Models Shadow"}));
    // The four filters share no bits: 3, 1536 = 3 << 9, 12 = 3 << 2 and 6144 = 3 << 11. An item
    // with mask 3 therefore meets the first row alone.
    EXPECT_EQ(filters, (std::vector<uint32_t>{3, 1536, 12, 6144}));
    for (const DrawRecord& draw : draws)
        EXPECT_EQ(draw.maskA, 3u) << "the draws' pass bits: drawn by the plain visual row only";
    EXPECT_EQ(system.GetSort()->GetSlot(0).stream->GetSetCount(), 0u) << "nothing in the slot's own stream";
    // The system holds a plain pointer to the stream, so it is detached before the stream is
    // destroyed.
    system.SetPassStream(nullptr);
    CommandStream::Destroy(stream);
    SubmissionList::EndFrame();
}
} // namespace ModelVisDrawDataTests
