// Behaviour bindings over a package whose animation entries hold kit files written by our
// Python writer: per-model views and transform layout, animations resolved and bound per
// model, slot tables, labels, the wonder-movie context, and descriptions whose ranges and
// indices lie.
#include <fstream>
#include <functional>
#include <iterator>

#include "BLP/Package/Package.h"
#include "ZhqModelFramework/BehaviorBinding.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace BehaviorBindingTests
{
using ZhqModelFramework::BehaviorBinding;
using ZhqModelFramework::BehaviorDesc;

// Reads the whole fixture into memory and parses it. The byte vector dies on return, so this
// relies on the kit file keeping no pointers into it. The caller owns the result and frees it with
// Granny::FreeFile.
granny_file* ReadKitFixture(const char* name)
{
    std::ifstream in(std::string(AUREVANT_KIT_FIXTURES) + "/" + name, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    return Granny::ReadFileFromMemory(bytes.data(), bytes.size());
}

// Animation entries 0 "unit.mkit" (first animation Archer_Idle, 1.0 s in steps of 0.25),
// 1 without a file, 2 "walk.mkit" (Archer_Walk, 2.0 s in steps of 0.5). Kit models: the
// archer of unit.mkit, and a copy named "Nobody" that no track group names.
struct BindingWorld
{
    granny_file* unit = ReadKitFixture("unit.mkit");
    granny_file* walk = ReadKitFixture("walk.mkit");
    BLP::Package package;
    Granny::PackageModel archer;
    Granny::PackageModel nobody;

    // Fills the package in index order and copies the archer's model out of the kit file. The
    // expectations only record a failure, so the null test below is still needed for a missing
    // fixture.
    BindingWorld()
    {
        EXPECT_NE(unit, nullptr);
        EXPECT_NE(walk, nullptr);
        // The null in the middle makes entry 1 the one without a file; tests refer to these
        // entries by index.
        for (granny_file* file : {unit, static_cast<granny_file*>(nullptr), walk})
            package.m_Animations.PushBack()->m_pAnimationFile = file;
        // A shallow copy: the name and skeleton still point into the kit file, so `unit` has to
        // outlive both models.
        if (unit != nullptr)
            archer.m_Model = *ModelKit::GetModFileInfo(unit)->Models[0];
        // Shares the archer's skeleton and differs only by name, so a missing binding for this
        // model comes from the name and not from its bones.
        nobody.m_Model = archer.m_Model;
        nobody.m_Model.Name = "Nobody";
    }
    ~BindingWorld()
    {
        // The package member is destroyed after this body, when the files are already freed, so
        // its pointers to them are cleared first.
        for (BLP::AnimationEntry& entry : package.m_Animations)
            entry.m_pAnimationFile = nullptr;
        // Released bindings stay in the cache and were made from these files' animations, so they
        // are flushed before the files go. Tests declare their binding after the world, which
        // means it is destroyed, and its bindings released, before this runs.
        ModelKit::FlushIdleBindings();
        Granny::FreeFile(unit);
        Granny::FreeFile(walk);
    }
};

// Pushes one model and one info record together so that both arrays keep the same index. Only the
// pointer is stored; the model must outlive the description.
void AddModel(BehaviorDesc& d, Granny::PackageModel* model, BehaviorDesc::ModelInfo info)
{
    d.m_GrannyModels.PushBack()->m_Storage.ptr = model;
    *d.m_ModelInfo.PushBack() = info;
}

void AddMeshBinding(BehaviorDesc& d, uint8_t perBone, uint32_t toStart, uint16_t toCount, uint32_t stateMask = 0)
{
    BehaviorDesc::MeshBinding& binding = *d.m_MeshBindings.PushBack();
    binding.nTransformElementsPerBone = perBone;
    binding.nToStart = toStart;
    binding.nToCount = toCount;
    binding.nStateMask = stateMask;
}

// Keeps the applied count equal to the stored one. A test that wants them to differ must set the
// count after its last call to this.
void AddSlot(BehaviorDesc& d, uint16_t slot, uint16_t item)
{
    *d.m_SlotBindings.PushBack() = {slot, item};
    d.m_nSlotBindingCount = uint16_t(d.m_SlotBindings.Size());
}

// Without models there is nothing to view per model, but the block is still allocated for the
// animation. Releasing twice must be harmless.
TEST(BehaviorBindingTest, NoModelsGivesNullViewsAndReleaseFreesTheBlock)
{
    BindingWorld world;
    BehaviorDesc d;
    d.m_Animations.PushBack({0, 0});
    d.m_nSlotCount = 2;
    BehaviorBinding binding;
    ASSERT_TRUE(binding.Build(&world.package, d));
    EXPECT_EQ(binding.GetMeshBindingViews(), nullptr);
    EXPECT_EQ(binding.GetSpecialBoneViews(), nullptr);
    EXPECT_EQ(binding.GetBoneLabelViews(), nullptr);
    EXPECT_EQ(binding.GetSlotTables(), nullptr);
    EXPECT_NE(binding.GetBlock(), nullptr); // the animations and durations still have their place
    EXPECT_NE(binding.GetAnimation(0), nullptr);
    binding.Release();
    EXPECT_EQ(binding.GetBlock(), nullptr);
    EXPECT_EQ(binding.GetAnimationCount(), 0u);
    binding.Release(); // a cleared binding releases nothing
}

// Checks that each binding's first transform element is the sum of rows per bone times bones over
// the bindings before it in the same model, starting again at zero for the next model.
TEST(BehaviorBindingTest, MeshBindingsRunTheirTransformElementsPerModel)
{
    BindingWorld world;
    BehaviorDesc d;
    for (int32_t bone = 0; bone < 12; ++bone)
        d.m_MeshBindingBoneIDs.PushBack(bone);
    AddMeshBinding(d, 3, 0, 4, 0x10);
    AddMeshBinding(d, 2, 4, 5, 0x20);
    AddMeshBinding(d, 1, 9, 2, 0x30);
    // The fifth and sixth values are the model's first mesh binding and their number: the archer
    // takes bindings 0 and 1, the other model takes binding 2.
    AddModel(d, &world.archer, {0, 0, 0, 0, 0, 2, 0});
    AddModel(d, &world.nobody, {0, 0, 0, 0, 2, 1, 0});
    BehaviorBinding binding;
    ASSERT_TRUE(binding.Build(&world.package, d));
    const BehaviorBinding::MeshBindingView* views = binding.GetMeshBindingViews();
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(static_cast<const void*>(views), binding.GetBlock()); // the block begins with them
    ASSERT_EQ(views[0].nCount, 2u);
    ASSERT_EQ(views[1].nCount, 1u);
    struct Expected
    {
        const BehaviorBinding::MeshBindingEntry& entry;
        uint32_t stateMask, perBone, bones, first, boneStart;
    };
    // The first binding takes 3 * 4 = 12 elements, so the second starts at 12. The third belongs
    // to the next model and starts at 0. Bone starts index the shared id array and do not restart.
    const Expected rows[] = {{views[0].pFirst[0], 0x10, 3, 4, 0, 0},
                             {views[0].pFirst[1], 0x20, 2, 5, 12, 4},
                             {views[1].pFirst[0], 0x30, 1, 2, 0, 9}};
    for (const Expected& row : rows)
    {
        EXPECT_EQ(row.entry.nStateMask, row.stateMask);
        EXPECT_EQ(row.entry.nTransformElementsPerBone, row.perBone);
        EXPECT_EQ(row.entry.nBoneCount, row.bones);
        EXPECT_EQ(row.entry.nFirstTransformElement, row.first);
        EXPECT_EQ(row.entry.pBones, d.m_MeshBindingBoneIDs.Data() + row.boneStart);
    }
    EXPECT_EQ(views[1].pFirst, views[0].pFirst + 2); // model after model
    EXPECT_EQ(binding.GetTransformElementCount(), 12u + 10u + 2u);
}

// Follows animations from package entry to slot: resolved once for all models, bound for each
// model, then placed in slots by the applied slot bindings.
TEST(BehaviorBindingTest, AnimationsResolveBindPerModelAndFillTheSlots)
{
    BindingWorld world;
    BehaviorDesc d;
    for (uint32_t source : {0u, 1u, 2u, 3u}) // 1 has no file, 3 is the package's count
        d.m_Animations.PushBack({7, source});
    AddModel(d, &world.archer, {});
    AddModel(d, &world.nobody, {});
    d.m_nSlotCount = 3;
    AddSlot(d, 0, 1); // unresolved: duration 0
    AddSlot(d, 1, 0);
    AddSlot(d, 1, 2); // the later binding of slot 1 wins
    AddSlot(d, 2, 0);
    AddSlot(d, 0, 2);
    // The fifth would have put the walk into slot 0, giving it a duration of 2.0; the zero
    // expected below shows that it was left out.
    d.m_nSlotBindingCount = 4; // the fifth is not applied

    BehaviorBinding binding;
    ASSERT_TRUE(binding.Build(&world.package, d));
    ASSERT_NE(binding.GetAnimation(0), nullptr);
    EXPECT_STREQ(binding.GetAnimation(0)->Name, "Archer_Idle");
    EXPECT_EQ(binding.GetAnimation(1), nullptr);
    EXPECT_STREQ(binding.GetAnimation(2)->Name, "Archer_Walk");
    EXPECT_EQ(binding.GetAnimation(3), nullptr);
    EXPECT_EQ(BehaviorBinding::FindPackageAnimation(world.package, 0, 3), nullptr);

    // The archer's track group is bound; nobody has one.
    granny_animation_binding* idle = binding.GetAnimationBinding(0, 0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->ID.OnModel, &world.archer.m_Model);
    EXPECT_EQ(binding.GetAnimationBinding(0, 1), nullptr);
    // The walk binds to the archer too, while animation 1 has no file and so cannot bind to any
    // model.
    EXPECT_NE(binding.GetAnimationBinding(2, 0), nullptr);
    EXPECT_EQ(binding.GetAnimationBinding(1, 0), nullptr);

    // Durations are held per slot and not per model: slot 1 ends with the walk at 2.0 s, slot 2
    // with the idle at 1.0 s.
    const float* durations = binding.GetSlotDurations();
    ASSERT_NE(durations, nullptr);
    EXPECT_EQ(durations[0], 0.0f);
    EXPECT_EQ(durations[1], 2.0f);
    EXPECT_EQ(durations[2], 1.0f);
    const BehaviorBinding::SlotTable* tables = binding.GetSlotTables();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables[0].pSkeleton, world.archer.m_Model.Skeleton);
    EXPECT_EQ(tables[1].nSlotCount, 3u);
    // The models' slot entries lie one after another, three for each model.
    EXPECT_EQ(tables[1].pSlots, tables[0].pSlots + 3);
    const BehaviorBinding::SlotEntry& archerSlot2 = tables[0].pSlots[2];
    EXPECT_EQ(archerSlot2.fDuration, 1.0f);
    EXPECT_EQ(archerSlot2.fTimeStep, 0.25f);
    EXPECT_EQ(archerSlot2.pBinding, idle);
    EXPECT_EQ(tables[0].pSlots[1].fTimeStep, 0.5f);
    EXPECT_EQ(tables[0].pSlots[0].pBinding, nullptr);
    // The other model has the slot but no binding, since no track group carries its name.
    EXPECT_EQ(tables[1].pSlots[2].pBinding, nullptr);

    EXPECT_GE(idle->UsedBy, 1);
    binding.Release();
    EXPECT_EQ(idle->UsedBy, 0); // idle in the cache until flushed
}

// Label 10 occurs twice, with bones 3 and 7, to tell a search over all pairs from one over the
// model's range.
TEST(BehaviorBindingTest, LabelsAreFoundOverAllPairsUntilRelease)
{
    BindingWorld world;
    BehaviorDesc d;
    for (const BehaviorDesc::BoneLabel label : {BehaviorDesc::BoneLabel{10, 3}, {20, 5}, {10, 7}})
        d.m_BoneLabels.PushBack(label);
    // The label range starts at pair 1 and holds two, so a search limited to it would find bone 7
    // for label 10.
    AddModel(d, &world.archer, {1, 2, 0, 0, 0, 0, 0});
    BehaviorBinding binding;
    ASSERT_TRUE(binding.Build(&world.package, d));
    uint32_t bone = 99;
    EXPECT_TRUE(binding.FindBoneByLabel(10, bone));
    EXPECT_EQ(bone, 3u); // the first pair in order, not the model's range
    // A label that is not found must leave the output as it was.
    EXPECT_FALSE(binding.FindBoneByLabel(30, bone));
    EXPECT_EQ(bone, 3u);
    ASSERT_NE(binding.GetBoneLabelViews(), nullptr);
    EXPECT_EQ(binding.GetBoneLabelViews()[0].nCount, 2u);
    EXPECT_EQ(binding.GetBoneLabelViews()[0].pFirst, d.m_BoneLabels.Data() + 1);
    binding.Release();
    EXPECT_FALSE(binding.FindBoneByLabel(10, bone));
}

// Building with a null package still succeeds, but it resolves no animation, binds nothing and
// leaves the slot duration at zero.
TEST(BehaviorBindingTest, TheWonderMovieContextAcquiresNothing)
{
    BindingWorld world;
    BehaviorDesc d;
    d.m_Animations.PushBack({0, 0});
    AddModel(d, &world.archer, {});
    d.m_nSlotCount = 1;
    AddSlot(d, 0, 0);
    // Flushed before counting, because an idle binding left in the cache could be taken up again
    // without changing the count.
    ModelKit::FlushIdleBindings();
    const int32_t cached = ModelKit::GetCachedBindingCount();
    BehaviorBinding binding;
    ASSERT_TRUE(binding.Build(nullptr, d));
    EXPECT_EQ(ModelKit::GetCachedBindingCount(), cached);
    EXPECT_EQ(binding.GetAnimation(0), nullptr);
    EXPECT_EQ(binding.GetAnimationBinding(0, 0), nullptr);
    EXPECT_EQ(binding.GetSlotDurations()[0], 0.0f);
}

// Descriptions whose ranges and indices lie build without writing past the block; the
// element that names the bad range is skipped, the rest is kept.
TEST(BehaviorBindingTest, LyingDescriptionsSkipTheirBadElements)
{
    // One way to spoil a valid description, with the check of what must be left after the build.
    struct Case
    {
        const char* name;
        std::function<void(BehaviorDesc&)> spoil;
        std::function<void(const BehaviorBinding&, const BehaviorDesc&)> check;
    };
    // Every case starts from the description built in the loop below: three mesh bindings of 6, 2
    // and 2 elements, the first two for the archer and the last for the other model.
    const Case cases[] = {
        {"mesh range past the array", [](BehaviorDesc& d) { d.m_ModelInfo[0].nMeshBindingCount = 5; },
         [](const BehaviorBinding& b, const BehaviorDesc&) { EXPECT_EQ(b.GetMeshBindingViews()[0].nCount, 0u); }},
        {"bone range past the bone ids", [](BehaviorDesc& d) { d.m_MeshBindings[1].nToStart = 60000; },
         [](const BehaviorBinding& b, const BehaviorDesc&) {
             // Only the spoiled binding drops out: the archer keeps its 6 elements and the other
             // model its 2.
             EXPECT_EQ(b.GetMeshBindingViews()[0].nCount, 1u);
             EXPECT_EQ(b.GetTransformElementCount(), 6u + 2u);
         }},
        {"models overlapping past the entries",
         [](BehaviorDesc& d) { d.m_ModelInfo[1].nMeshBindingStart = 0, d.m_ModelInfo[1].nMeshBindingCount = 3; },
         [](const BehaviorBinding& b, const BehaviorDesc&) {
             // Three mesh bindings are stored and the first model takes two of them, although the
             // second now asks for all three.
             EXPECT_EQ(b.GetMeshBindingViews()[0].nCount, 2u);
             EXPECT_EQ(b.GetMeshBindingViews()[1].nCount, 1u); // only one entry was left in the block
         }},
        {"slot index 255", [](BehaviorDesc& d) { d.m_SlotBindings[0].nSlotIndex = 255; },
         [](const BehaviorBinding& b, const BehaviorDesc&) {
             // The spoiled record was the only slot binding, so slot 0 stays empty.
             EXPECT_EQ(b.GetSlotTables()[0].pSlots[0].pBinding, nullptr);
         }},
        {"item index past the animations", [](BehaviorDesc& d) { d.m_SlotBindings[0].nItemIndex = 9; },
         [](const BehaviorBinding& b, const BehaviorDesc&) { EXPECT_EQ(b.GetSlotDurations()[0], 0.0f); }},
        {"more applied slot bindings than stored", [](BehaviorDesc& d) { d.m_nSlotBindingCount = 40; },
         [](const BehaviorBinding& b, const BehaviorDesc&) { EXPECT_EQ(b.GetSlotDurations()[0], 1.0f); }},
        {"fewer model records than models", [](BehaviorDesc& d) { d.m_ModelInfo.m_nCurrSize = 1; },
         [](const BehaviorBinding& b, const BehaviorDesc&) { EXPECT_EQ(b.GetMeshBindingViews()[1].nCount, 0u); }},
        {"label range past the labels", [](BehaviorDesc& d) { d.m_ModelInfo[0].nBoneLabelStart = 2; },
         [](const BehaviorBinding& b, const BehaviorDesc&) { EXPECT_EQ(b.GetBoneLabelViews()[0].nCount, 0u); }},
        {"offsets shorter than the special bones", [](BehaviorDesc& d) { d.m_SpecialBoneOffsets.m_nCurrSize = 1; },
         [](const BehaviorBinding& b, const BehaviorDesc&) { EXPECT_EQ(b.GetSpecialBoneViews()[0].nCount, 0u); }},
    };
    BindingWorld world;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case so that one spoiled description cannot affect the next; the
        // world is shared because only the description is spoiled.
        BehaviorDesc d;
        for (int32_t bone = 0; bone < 4; ++bone)
            d.m_MeshBindingBoneIDs.PushBack(bone);
        AddMeshBinding(d, 3, 0, 2);
        AddMeshBinding(d, 1, 2, 2);
        AddMeshBinding(d, 1, 0, 2);
        d.m_BoneLabels.PushBack({1, 2});
        d.m_BoneLabels.PushBack({3, 4});
        d.m_SpecialBoneIDs.PushBack(1);
        d.m_SpecialBoneIDs.PushBack(2);
        // One offset for each special bone id; the last case shortens this array alone.
        d.m_SpecialBoneOffsets.PushBack();
        d.m_SpecialBoneOffsets.PushBack();
        d.m_Animations.PushBack({0, 0});
        AddModel(d, &world.archer, {0, 2, 0, 2, 0, 2, 0});
        AddModel(d, &world.nobody, {0, 0, 0, 0, 2, 1, 0});
        d.m_nSlotCount = 2;
        AddSlot(d, 0, 0);
        // Has to come after AddSlot, which would set a spoiled slot-binding count back to the
        // stored number.
        c.spoil(d);
        BehaviorBinding binding;
        // Bad ranges must not fail the build as a whole.
        ASSERT_TRUE(binding.Build(&world.package, d));
        c.check(binding, d);
    }
}
} // namespace BehaviorBindingTests
