// Model accessors and mesh-binding remaps between the skeletons of kit files written by our
// Python writer: the archer of unit.mkit (Root, Spine, Head) onto the horse (Saddle, Head,
// Root, Spine) and the bird (Tail, Wing) of mounts.mkit.
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "ZhqModelFramework/DDT/DDT_StateGraph.h"
#include "ZhqModelFramework/ModelLibraryModel.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace
{
using ZhqModelFramework::BehaviorDesc;
using ZhqModelFramework::BindingRemap;
using ZhqModelFramework::BindingRemapCache;
using ZhqModelFramework::ModelLibraryModel;

// The bytes are gone when this returns, while callers go on using the file, so the file must not
// refer to them. A missing fixture gives no bytes and therefore null.
granny_file* ReadKit(const char* name)
{
    std::ifstream in(std::string(AUREVANT_KIT_FIXTURES) + "/" + name, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    return Granny::ReadFileFromMemory(bytes.data(), bytes.size());
}

// A binding covers toCount entries of the behaviour's bone list from toStart on. Nothing is
// checked here, so a test can also add a run that leaves the list.
void AddBinding(BehaviorDesc& d, uint8_t perBone, uint32_t toStart, uint16_t toCount, uint32_t mask,
                uint8_t toSkeleton = 0)
{
    BehaviorDesc::MeshBinding& binding = *d.m_MeshBindings.PushBack();
    binding.nTransformElementsPerBone = perBone;
    binding.nToStart = toStart;
    binding.nToCount = toCount;
    binding.nStateMask = mask;
    binding.nToSkeleton = toSkeleton;
}

// Model A: the archer with three bindings (2 bones of 3 elements, 3 bones of 4, and one whose
// bone run leaves the bone list). Model B: the horse and the bird, with a state graph and
// two attachment points on the horse.
struct RemapWorld
{
    // Both files are read by the member initialisers, before the constructor body runs.
    granny_file* unit = ReadKit("unit.mkit");
    granny_file* mounts = ReadKit("mounts.mkit");
    // The behaviours point at these members, so a RemapWorld must stay where it was built.
    Granny::PackageModel archer, horse, bird;
    BehaviorDesc a, b;
    DDT::StateGraph::Root graph;
    ModelLibraryModel modelA, modelB;

    RemapWorld()
    {
        // EXPECT is used because gtest's fatal assertions cannot be used in a constructor. On a
        // missing file the models stay unbuilt, which is why tests check w.mounts first.
        EXPECT_NE(unit, nullptr);
        EXPECT_NE(mounts, nullptr);
        if (unit == nullptr || mounts == nullptr)
            return;
        // Copies the struct only; its skeleton pointer still leads into the kit file.
        archer.m_Model = *ModelKit::GetModFileInfo(unit)->Models[0];
        horse.m_Model = *ModelKit::GetModFileInfo(mounts)->Models[0];
        bird.m_Model = *ModelKit::GetModFileInfo(mounts)->Models[1];

        a.m_GrannyModels.PushBack()->m_Storage.ptr = &archer;
        *a.m_ModelInfo.PushBack() = {0, 0, 0, 0, 0, 3, 0x5u};
        // Indices into the archer's skeleton, so the list reads Head, Spine, Root, Head, Spine.
        // The first binding takes entries 0 and 1, the second entries 2 to 4.
        for (int32_t bone : {2, 1, 0, 2, 1})
            a.m_MeshBindingBoneIDs.PushBack(bone);
        AddBinding(a, 3, 0, 2, 0x11);
        AddBinding(a, 4, 2, 3, 0x22);
        AddBinding(a, 2, 4, 3, 0x33); // bones 4..6 of 5

        // The order fixes the kit model indices used by the tests: 0 is the horse, 1 the bird.
        b.m_GrannyModels.PushBack()->m_Storage.ptr = &horse;
        b.m_GrannyModels.PushBack()->m_Storage.ptr = &bird;
        *b.m_ModelInfo.PushBack() = {0, 2, 0, 0, 0, 0, 0x40u};
        *b.m_ModelInfo.PushBack() = {2, 0, 0, 0, 0, 0, 0x80u};
        // The second number is the bone that GetAttachmentBone returns: 3 for point 0 and 1 for
        // point 1.
        b.m_BoneLabels.PushBack({0xA1u, 3u});
        b.m_BoneLabels.PushBack({0xA2u, 1u});
        graph.MaxDecisionCount = 7;
        b.m_pDSG.m_p.m_Storage.ptr = reinterpret_cast<Types::Ptr64Support::VoidType*>(&graph);

        EXPECT_TRUE(modelA.Build(nullptr, a));
        EXPECT_TRUE(modelB.Build(nullptr, b));
    }
    ~RemapWorld()
    {
        // The models go first, as they refer to data inside the files freed below.
        modelA.Release();
        modelB.Release();
        Granny::FreeFile(unit);
        Granny::FreeFile(mounts);
    }
};

// Releases the remaps even when an ASSERT leaves a test early. The tests declare it after the
// RemapWorld, so it is destroyed while the models still exist.
struct Cache
{
    ~Cache() { ZhqModelFramework::ReleaseBindingRemaps(cache); }
    BindingRemapCache cache{};
};

std::vector<uint32_t> BonesOf(const ZhqModelFramework::RemappedBinding& binding)
{
    return std::vector<uint32_t>(binding.pBones, binding.pBones + binding.nBoneCount);
}

TEST(ModelAccessors, ReadTheDescription)
{
    RemapWorld w;
    ASSERT_NE(w.mounts, nullptr);
    EXPECT_EQ(w.modelB.GetStateGraph(), &w.graph);
    EXPECT_EQ(w.modelB.GetMaxDecisionCount(), 7u);
    EXPECT_EQ(w.modelA.GetMaxDecisionCount(), 0u); // behaviour without a state graph
    EXPECT_EQ(w.modelB.GetTimelineSet(), &w.b.m_Timelines);
    EXPECT_EQ(w.modelB.GetModelStateMask(1), 0x80u);
    // Compares addresses: the accessor hands out the model inside the package record, not a copy.
    EXPECT_EQ(w.modelB.GetGrannyModel(1), &w.bird.m_Model);
    ASSERT_NE(w.modelB.GetSkeleton(0), nullptr);
    EXPECT_STREQ(w.modelB.GetSkeleton(0)->Name, "HorseSkeleton");
    EXPECT_EQ(w.modelB.GetAttachmentBone(0, 0), 3u);
    EXPECT_EQ(w.modelB.GetAttachmentBone(0, 1), 1u);
}

TEST(ModelAccessors, AModelWithoutBehaviourYieldsNull)
{
    RemapWorld w;
    ModelLibraryModel none;
    Cache c;
    EXPECT_EQ(none.GetStateGraph(), nullptr);
    EXPECT_EQ(none.GetMaxDecisionCount(), 0u);
    EXPECT_EQ(none.GetTimelineSet(), nullptr);
    EXPECT_EQ(none.GetGrannyModel(0), nullptr);
    EXPECT_EQ(none.GetSkeleton(0), nullptr);
    // Behaviour is needed on both sides, so the empty model is tried as the source here and as the
    // target on the next line.
    EXPECT_EQ(none.FindBindingRemap(0, w.modelB, 0, c.cache), nullptr);
    EXPECT_EQ(w.modelA.FindBindingRemap(0, none, 0, c.cache), nullptr);
    // Kit models past the description are refused the same way.
    EXPECT_EQ(w.modelA.FindBindingRemap(1, w.modelB, 0, c.cache), nullptr);
    // Model B has kit models 0 and 1, so index 2 is the first one past the end.
    EXPECT_EQ(w.modelA.FindBindingRemap(0, w.modelB, 2, c.cache), nullptr);
    // Refused look-ups must not leave an entry behind.
    EXPECT_EQ(c.cache.Size(), 0u);
}

TEST(BindingRemap, BonesMatchByNameWithRunningElements)
{
    RemapWorld w;
    ASSERT_NE(w.mounts, nullptr);
    Cache c;
    const BindingRemap* horse = w.modelA.FindBindingRemap(0, w.modelB, 0, c.cache);
    ASSERT_NE(horse, nullptr);
    EXPECT_EQ(horse->pSourceSkeleton, w.modelA.GetSkeleton(0));
    EXPECT_EQ(horse->pTargetSkeleton, w.modelB.GetSkeleton(0));
    ASSERT_EQ(horse->Bindings.Size(), 3u);
    EXPECT_EQ(horse->Spare.Size(), 0u);
    struct Expected
    {
        // first counts transform elements over all earlier bindings: 0, then 2 bones * 3 = 6, then
        // 6 + 3 * 4 = 18. runStart counts bones in the same way: 0, 2, 5.
        uint32_t mask, perBone, first, runStart;
        std::vector<uint32_t> bones;
    };
    // The archer's bones are looked up by name in the horse, where Head is 1, Root is 2 and Spine
    // is 3. List entries 2, 1 (Head, Spine) so become 1, 3. The third binding still gets a run of
    // its full length, which keeps the running counts intact.
    const Expected expected[] = {
        {0x11, 3, 0, 0, {1, 3}},     // Head, Spine
        {0x22, 4, 6, 2, {2, 1, 3}},  // Root, Head, Spine
        {0x33, 2, 18, 5, {0, 0, 0}}, // its run leaves the bone list: zeros
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const ZhqModelFramework::RemappedBinding& r = horse->Bindings[i];
        EXPECT_EQ(r.nStateMask, expected[i].mask);
        EXPECT_EQ(r.nTransformElementsPerBone, expected[i].perBone);
        EXPECT_EQ(r.nFirstTransformElement, expected[i].first);
        // Every run must point into the entry's own bone list, at the place where its binding
        // begins.
        EXPECT_EQ(r.pBones, horse->BoneIndices.Data() + expected[i].runStart);
        EXPECT_EQ(BonesOf(r), expected[i].bones);
    }
}

TEST(BindingRemap, UnmatchedNamesAndBadSkeletonsGiveZeros)
{
    RemapWorld w;
    ASSERT_NE(w.mounts, nullptr);
    // Changed after Build and still effective, because the bindings are read from the description
    // when a remap is made.
    w.a.m_MeshBindings[0].nToSkeleton = 9; // no such kit model
    Cache c;
    const BindingRemap* bird = w.modelA.FindBindingRemap(0, w.modelB, 1, c.cache);
    ASSERT_NE(bird, nullptr);
    ASSERT_EQ(bird->Bindings.Size(), 3u);
    // The bird has only Tail and Wing, so no archer name matches. Zero is also a valid bone index,
    // so the result does not tell a miss from a match with bone 0.
    EXPECT_EQ(BonesOf(bird->Bindings[0]), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(BonesOf(bird->Bindings[1]), (std::vector<uint32_t>{0, 0, 0}));
    const BindingRemap* horse = w.modelA.FindBindingRemap(0, w.modelB, 0, c.cache);
    ASSERT_NE(horse, nullptr);
    // Head and Spine exist in the horse, so these zeros come from the bad skeleton index alone;
    // the next binding still maps normally.
    EXPECT_EQ(BonesOf(horse->Bindings[0]), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(BonesOf(horse->Bindings[1]), (std::vector<uint32_t>{2, 1, 3}));
}

TEST(BindingRemap, OneEntryPerPairSurvivingCacheGrowth)
{
    RemapWorld w;
    ASSERT_NE(w.mounts, nullptr);
    Cache c;
    BindingRemap* horse = w.modelA.FindBindingRemap(0, w.modelB, 0, c.cache);
    ASSERT_NE(horse, nullptr);
    // The same pair gives the same entry, and the size below confirms that none was added.
    EXPECT_EQ(w.modelA.FindBindingRemap(0, w.modelB, 0, c.cache), horse);
    EXPECT_EQ(c.cache.Size(), 1u);
    // Two more pairs move the entries twice; their runs still point into their own lists.
    ASSERT_NE(w.modelA.FindBindingRemap(0, w.modelB, 1, c.cache), nullptr);
    // From here on the horse pointer is no longer used, since growth may have moved its entry; the
    // entry is read again by index.
    ASSERT_NE(w.modelA.FindBindingRemap(0, w.modelA, 0, c.cache), nullptr);
    ASSERT_EQ(c.cache.Size(), 3u);
    const BindingRemap& moved = c.cache[0];
    EXPECT_EQ(moved.pTargetSkeleton, w.modelB.GetSkeleton(0));
    // Binding 1 starts after the two bones of binding 0. A pointer into the entry's former storage
    // would fail here.
    EXPECT_EQ(moved.Bindings[1].pBones, moved.BoneIndices.Data() + 2);
    EXPECT_EQ(BonesOf(moved.Bindings[1]), (std::vector<uint32_t>{2, 1, 3}));
    // The look-up still finds the moved entry by its pair of skeletons.
    EXPECT_EQ(w.modelA.FindBindingRemap(0, w.modelB, 0, c.cache), &c.cache[0]);
    // The archer onto itself keeps every bone.
    EXPECT_EQ(BonesOf(c.cache[2].Bindings[1]), (std::vector<uint32_t>{0, 2, 1}));
}
} // namespace
