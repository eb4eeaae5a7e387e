// The member-model posts over a model vis system, and the converted models of the "Unit"
// library's entries.
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Units/UnitModelPosts.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/ModelDrawData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
// Draw data of one draw in one batch; released by the destructor.
struct OneDraw
{
    ZhqModel::ModelDrawData data;
    OneDraw()
    {
        ZhqModel::ModelDrawItem item;
        item.hStateBlock = 10;
        item.hHandleSet = 1;
        item.nPassBit = 3;
        data.m_Draws.PushBack(item);
        ZhqModel::ModelDrawBatch batch;
        batch.nEndDraw = 1;
        data.m_Batches.PushBack(batch);
    }
    ~OneDraw()
    {
        data.m_Draws.Release();
        data.m_Batches.Release();
    }
};

// A library entry's draw data is converted once; a reload retires the set, which lives until
// the next reload, so vises still naming its models stay sound.
TEST(UnitModelCache, LibraryEntriesConvertOnceAndRetiredSetsOutliveOneReload)
{
    OneDraw draws;
    ModelEntry entry, empty;
    entry.m_pDrawData = &draws.data;
    UnitModelCache cache;
    const Graphics::ModelVisDrawDataModel* first = cache.Find(&entry.m_Header);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->binding.model, &first->model);
    EXPECT_EQ(first->model.submeshCount, 1u);
    EXPECT_EQ(cache.Find(&entry.m_Header), first) << "converted once";
    EXPECT_EQ(cache.Find(&empty.m_Header), nullptr) << "no draw data";
    EXPECT_EQ(cache.Find(nullptr), nullptr);
    cache.Retire();
    const Graphics::ModelVisDrawDataModel* second = cache.Find(&entry.m_Header);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "converted again from the reloaded library";
    EXPECT_EQ(first->model.submeshCount, 1u) << "the retired set is still there";
    cache.Retire();
    EXPECT_EQ(second->model.submeshCount, 1u);
}

// Models of the test's own, by key; a key outside the map draws nothing.
struct Models
{
    std::map<const void*, std::unique_ptr<Graphics::ModelVisDrawDataModel>> byKey;
    Graphics::ModelBindingEntry points[1] = {{Platform::HashString("Head"), 1}};
    const void* Add(int key)
    {
        auto model = std::make_unique<Graphics::ModelVisDrawDataModel>();
        model->model.boneCount = 2;
        model->binding = {&model->model, points, 1};
        const void* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(key));
        byKey[at] = std::move(model);
        return at;
    }
    UnitModelReader Reader()
    {
        UnitModelReader reader;
        reader.user = this;
        reader.drawn = [](void* user, const void* model) -> const Graphics::ModelVisDrawDataModel* {
            auto& self = *static_cast<Models*>(user);
            const auto found = self.byKey.find(model);
            return found == self.byKey.end() ? nullptr : found->second.get();
        };
        return reader;
    }
};

class UnitModelPostsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.Init(nullptr, nullptr, nullptr));
        vis = system.CreateVis(0, 0, nullptr, {}, nullptr);
        ASSERT_NE(vis, nullptr);
    }
    void TearDown() override
    {
        system.DestroyAll();
        system.Reset();
    }
    // The vis's instances after the messages are applied, as "id<-parent" (roots: "id").
    std::vector<std::string> Instances()
    {
        system.UpdateVises();
        std::vector<std::string> out;
        for (const Graphics::ModelVisInstance& instance : Graphics::ModelVisSystem::FindVis(vis)->instances)
            out.push_back(std::to_string(instance.id) +
                          (instance.IsRoot() ? "" : "<-" + std::to_string(instance.parentId)));
        return out;
    }
    UnitMemberModelPosts::Attachment Hung(uint32_t member, uint32_t ordinal, const void* model, uint32_t parentGroup)
    {
        UnitMemberModelPosts::Attachment record;
        record.id = member | ordinal << 16;
        record.model = record.modelData = model;
        record.parentGroup = parentGroup;
        record.pointHash = Platform::HashString("Head");
        return record;
    }

    Graphics::ModelVisSystem system;
    Graphics::VisHandle* vis = nullptr;
    Models models;
};

using Lines = std::vector<std::string>;

// Bodies are roots by member index; an attachment hangs on the posted parent its record names,
// on the body when that parent drew nothing, and on nothing without a body.
TEST_F(UnitModelPostsTest, AttachmentsHangOnWhatWasPosted)
{
    const void* body = models.Add(1);
    const void* helm = models.Add(2);
    const void* nothing = reinterpret_cast<const void*>(uintptr_t{99});
    UnitModelPosts posts(system, models.Reader());
    posts.SetInstanceModel(0, vis, body, 3, -1, "F", 1);
    UnitMemberModelPosts::Attachment* records = posts.AddAttachments(0, vis, 3, "F", 2);
    ASSERT_NE(records, nullptr);
    records[0] = Hung(3, 1, nothing, 3);            // draws nothing
    records[1] = Hung(3, 2, helm, 3 | 1u << 16);    // its parent drew nothing: on the body
    records[2] = Hung(3, 3, helm, 3 | 2u << 16);    // on the one before
    posts.Flush();
    EXPECT_EQ(Instances(), (Lines{"3", std::to_string(3 | 2u << 16) + "<-3",
                                  std::to_string(3 | 3u << 16) + "<-" + std::to_string(3 | 2u << 16)}));

    // Member 4's body draws nothing: its attachments are not posted either.
    posts.SetInstanceModel(0, vis, nothing, 4, -1, "F", 1);
    records = posts.AddAttachments(0, vis, 1, "F", 2);
    ASSERT_NE(records, nullptr);
    records[0] = Hung(4, 1, helm, 4);
    posts.Flush();
    EXPECT_EQ(Instances().size(), 3u);
    EXPECT_EQ(posts.AddAttachments(0, vis, 0, "F", 2), nullptr) << "no room for nothing";
}
} // namespace
