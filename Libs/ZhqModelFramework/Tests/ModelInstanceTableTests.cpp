// The instance table: ranges of a new instance, attach slots, masks, mesh visibility and bone
// enable, removal compared field by field with a table built from the survivors, the command
// pool's free list, and additions that would pass the table's 16-bit indices.
#include <vector>

#include <gtest/gtest.h>

#include "ZhqModelFramework/Tests/ModelInstanceTesting.h"

namespace ModelInstanceTableTests
{
using InstanceTesting::PartShape;
using InstanceTesting::StateGraphStore;
using InstanceTesting::TestModel;
using ZhqModelFramework::BehaviorStateNode;
using ZhqModelFramework::ModelInstanceRecord;
using ZhqModelFramework::ModelInstanceTable;
using ZhqModelFramework::ModelPartRecord;

// This is the index an addition returns when it is refused. ModelInstanceTable::kNone is a
// different marker: it stands inside a record for a missing attach matrix or command record, so
// the two must not be swapped in a check.
constexpr uint32_t kNone = ModelInstanceTable::kNoInstance;

// Three models: two parts with a state graph, one part with a state graph, one part without.
struct Models
{
    // The graphs must come before the models. Each TestModel constructor writes the tree size into
    // the graph root it is given, so the root has to exist by then, and members are built in
    // declaration order.
    StateGraphStore graphA, graphB;
    TestModel twoParts{{PartShape{3, 5, 0x1}, PartShape{1, 2, 0x2}}, &graphA.root, 7};
    TestModel onePart{{PartShape{2, 3, 0x1}}, &graphB.root, 3};
    // Nine meshes do not fit into one byte of visibility bits, so a plan that uses this model also
    // covers a mesh range longer than a byte.
    TestModel plain{{PartShape{9, 1, 0x4}}};

    const ZhqModelFramework::ModelLibraryModel* Get(int i) const
    {
        // Any index other than 0 or 1 gives the plain model, so a wrong number in a plan is not
        // reported here.
        return i == 0 ? &twoParts.model : i == 1 ? &onePart.model : &plain.model;
    }
};

// One instance to add. The parent is a position in the plan and not a table index, and it must
// stand earlier in the plan. For a root the slot is not used.
struct Plan
{
    int model;
    int parent; // -1: a root
    uint32_t slot;
};

// Adds the planned instances whose indices `keep` lists (parents renumbered to the kept
// ones); each gets owner handle and a first state played at the planned index, so moved
// state nodes can be told apart.
void Build(ModelInstanceTable& table, const Models& models, const std::vector<Plan>& plan, const std::vector<int>& keep)
{
    // Maps a planned index to the index the table gave out, with -1 for instances that are not
    // built. A kept child therefore needs its parent in `keep` before it: otherwise -1 would be
    // passed on as a huge parent index and the addition would be refused.
    std::vector<int> newIndex(plan.size(), -1);
    for (int old : keep)
    {
        const Plan& p = plan[size_t(old)];
        // Each instance has a mask bit of its own, so a combined mask shows exactly which
        // descendants went into it. Planned instance 4 gets 0x10, whatever index it has in the
        // table. The shift limits a plan to 32 entries.
        const uint32_t mask = 1u << old;
        const uint32_t index =
            p.parent < 0
                ? table.AddRootInstance(models.Get(p.model), mask, 0)
                : table.AddChildInstance(models.Get(p.model), uint32_t(newIndex[size_t(p.parent)]), p.slot, mask, 0);
        // A failed ASSERT leaves only Build. The calling test runs on with a partly filled table,
        // but it is already marked as failed.
        ASSERT_NE(index, kNone) << old;
        newIndex[size_t(old)] = int(index);
        // The handle follows the planned index: planned 4 is 104 in the full table and also in a
        // table where it sits at index 2, so a record that removal moved to the wrong place shows
        // up.
        table.SetOwnerHandle(index, 100u + uint32_t(old));
        if (BehaviorStateNode* root = table.GetRootNode(index))
            root->Play(nullptr, {1.0f, 0.0f, 0.0f}, float(old), 0.5f);
        // Odd planned indices hide their first mesh, and planned 0 and 3 switch off bone 1.
        // Neighbouring instances thus differ in their bits, and bits moved to the wrong range
        // during a removal are noticed.
        table.SetMeshVisible(index, 0, old % 2 == 0);
        table.SetBoneEnabled(index, 1, old % 3 != 0);
    }
}

// Needs two objects named a and b in scope. The argument may also be a call such as
// GetInstanceCount(), since it is simply pasted after the dot, and its text becomes the failure
// message.
#define EXPECT_FIELD(field) EXPECT_EQ(a.field, b.field) << #field
void ExpectSameInstance(const ModelInstanceRecord& a, const ModelInstanceRecord& b)
{
    EXPECT_FIELD(pStateGraph);
    EXPECT_FIELD(pTimelines);
    EXPECT_FIELD(pDurations);
    EXPECT_FIELD(pModel);
    EXPECT_FIELD(nFirstSkinningRow);
    EXPECT_FIELD(nFirstStateNode);
    EXPECT_FIELD(nStateNodesPerTree);
    EXPECT_FIELD(nAttachMatrix);
    EXPECT_FIELD(nOrdinal);
    EXPECT_FIELD(nHiddenMeshCount);
    EXPECT_FIELD(nFirstPart);
    EXPECT_FIELD(nFirstPartMatrix);
    EXPECT_FIELD(nFirstMeshBit);
    EXPECT_FIELD(nMeshBitSpan);
    EXPECT_FIELD(nFirstBoneBit);
    EXPECT_FIELD(nBoneBitSpan);
    EXPECT_FIELD(nParent);
    EXPECT_FIELD(nPartCount);
    EXPECT_FIELD(nPartMatrixCount);
    // Only the presence of a command record is compared. A record keeps its number when instances
    // before it are removed, while a table built from the survivors numbers its records from the
    // start, so the numbers may rightly differ.
    EXPECT_EQ(a.nCommandRecord == ModelInstanceTable::kNone, b.nCommandRecord == ModelInstanceTable::kNone);
    EXPECT_FIELD(nOwnMask);
    EXPECT_FIELD(nCombinedMask);
    EXPECT_FIELD(nOwnerHandle);
    EXPECT_FIELD(nFlags);
}

void ExpectSamePart(const ModelPartRecord& a, const ModelPartRecord& b)
{
    EXPECT_FIELD(pKitModel);
    EXPECT_FIELD(pSlots);
    EXPECT_FIELD(nSlotCount);
    EXPECT_FIELD(pSpecialBoneIDs);
    EXPECT_FIELD(pSpecialBoneOffsets);
    EXPECT_FIELD(pBoneLabels);
    EXPECT_FIELD(nBoneLabelCount);
    // Addresses can be compared because Build adds with flags 0, which leaves each part pointing
    // at its model's own bindings. Both tables must therefore be built from the same Models
    // object.
    EXPECT_FIELD(pMeshBindings);
    EXPECT_FIELD(nMeshCount);
    EXPECT_FIELD(nInstance);
    EXPECT_FIELD(nSpecialBoneCount);
    EXPECT_FIELD(nHiddenMeshCount);
    EXPECT_FIELD(nFirstMatrix);
    EXPECT_FIELD(nPartMask);
    EXPECT_FIELD(nFirstMeshBit);
    EXPECT_FIELD(nFirstBoneBit);
    EXPECT_FIELD(nSkinningRowOffset);
}

void ExpectSameNode(const BehaviorStateNode& a, const BehaviorStateNode& b)
{
    EXPECT_FIELD(pGraphA);
    EXPECT_FIELD(nIndexA);
    EXPECT_FIELD(nIndexB);
    EXPECT_FIELD(nSubtreeA);
    EXPECT_FIELD(nSubtreeB);
    // Exact comparison is right for these floats: both tables were given the same values, and a
    // removal has to move them without computing them again.
    EXPECT_FIELD(fWeightA);
    EXPECT_FIELD(fStartA);
    EXPECT_FIELD(fStartB);
}

// Compares totals first, then records, then single bits. The bit loops run to the totals and so
// include the filler bits between instances, which must agree as well.
void ExpectSameTable(const ModelInstanceTable& a, const ModelInstanceTable& b)
{
    EXPECT_FIELD(GetInstanceCount());
    EXPECT_FIELD(GetPartCount());
    EXPECT_FIELD(GetStateNodeCount());
    EXPECT_FIELD(GetRootCount());
    EXPECT_FIELD(GetPartMatrixTotal());
    EXPECT_FIELD(GetSkinningRowTotal());
    EXPECT_FIELD(GetMeshBitTotal());
    EXPECT_FIELD(GetBoneBitTotal());
    EXPECT_FIELD(GetLiveCommandCount());
    EXPECT_FIELD(GetMeshVisibleBits().nBitCount);
    EXPECT_FIELD(GetBoneEnabledBits().nBitCount);
    // The loops below run to the counts of `a` and index `b` with them, so they may only start
    // when the counts agree. HasFailure looks at the whole running test, so a failure in Build
    // also stops the comparison here.
    if (::testing::Test::HasFailure())
        return;
    for (uint32_t i = 0; i < a.GetInstanceCount(); ++i)
    {
        SCOPED_TRACE(::testing::Message() << "instance " << i);
        ExpectSameInstance(a.GetInstance(i), b.GetInstance(i));
    }
    for (uint32_t p = 0; p < a.GetPartCount(); ++p)
    {
        SCOPED_TRACE(::testing::Message() << "part " << p);
        ExpectSamePart(a.GetPart(p), b.GetPart(p));
    }
    for (uint32_t n = 0; n < a.GetStateNodeCount(); ++n)
    {
        SCOPED_TRACE(::testing::Message() << "node " << n);
        ExpectSameNode(a.GetStateNodes()[n], b.GetStateNodes()[n]);
    }
    for (uint32_t bit = 0; bit < a.GetMeshBitTotal(); ++bit)
        EXPECT_EQ(a.GetMeshVisibleBits().Get(bit), b.GetMeshVisibleBits().Get(bit)) << "mesh bit " << bit;
    for (uint32_t bit = 0; bit < a.GetBoneBitTotal(); ++bit)
        EXPECT_EQ(a.GetBoneEnabledBits().Get(bit), b.GetBoneEnabledBits().Get(bit)) << "bone bit " << bit;
}
#undef EXPECT_FIELD

// The first instance (two meshes, three special bones, a 3-node tree) exists only to push every
// range of the second away from zero, so that starts and sizes cannot be confused.
TEST(ModelInstanceTable, ANewInstanceGetsByteAlignedRangesWithHiddenFiller)
{
    Models models;
    ModelInstanceTable table;
    const uint32_t first = table.AddRootInstance(&models.onePart.model, 0x1, 0);
    const uint32_t second = table.AddRootInstance(&models.twoParts.model, 0x1, 0);
    ASSERT_EQ(first, 0u);
    ASSERT_EQ(second, 1u);
    const ModelInstanceRecord& r = table.GetInstance(second);
    // Four meshes over two parts: one byte, four filler bits; seven special bones.
    EXPECT_EQ(r.nFirstMeshBit, 8u);
    EXPECT_EQ(r.nMeshBitSpan, 8u);
    EXPECT_EQ(r.nHiddenMeshCount, 4u);
    EXPECT_EQ(r.nFirstBoneBit, 8u);
    EXPECT_EQ(r.nBoneBitSpan, 8u);
    // Matrices are packed without filler, unlike the bits: the first instance's three special
    // bones take 0 to 2, so the second starts at 3 although its bone bits start at 8.
    EXPECT_EQ(r.nFirstPartMatrix, 3u);
    EXPECT_EQ(r.nPartMatrixCount, 7u);
    EXPECT_EQ(r.nFirstPart, 1u);
    EXPECT_EQ(r.nFirstStateNode, 3u); // after the first model's 3-node tree
    EXPECT_EQ(r.nStateNodesPerTree, 7u);
    // Each part has a tree of its own: two parts with 7 nodes each make 14.
    EXPECT_EQ(table.GetStateNodeCount(), 3u + 14u);
    EXPECT_EQ(r.nFirstSkinningRow, 12u); // two meshes of 2 bones x 3 rows before it
    // Four meshes with 2 bones of 3 rows each add 24 rows.
    EXPECT_EQ(table.GetSkinningRowTotal(), 12u + 24u);
    // Part 2 is the second part of the second instance. Its row offset counts from the instance's
    // first row: three meshes of 6 rows before it give 18. The mesh bit and the matrix below count
    // from the start of the table: 8 + 3 = 11 and 3 + 5 = 8.
    EXPECT_EQ(table.GetPart(2).nSkinningRowOffset, 18u);
    EXPECT_EQ(table.GetPart(2).nFirstMeshBit, 11u);
    EXPECT_EQ(table.GetPart(2).nFirstMatrix, 8u);
    EXPECT_EQ(table.GetMeshBitTotal(), 16u);
    // Bits 8 to 11 belong to the four meshes and start visible. Bits 12 to 15 are filler and stay
    // hidden.
    for (uint32_t bit = 8; bit < 16; ++bit)
        EXPECT_EQ(table.GetMeshVisibleBits().Get(bit), bit < 12) << bit;
    EXPECT_EQ(table.GetPartModel(2), &models.twoParts.kits[1].m_Model);
    // The table has parts 0 to 2, so 3 is the first index past the end and gives null.
    EXPECT_EQ(table.GetPartModel(3), nullptr);
    EXPECT_NE(r.nCommandRecord, ModelInstanceTable::kNone);
    // This counts the bones of the skeletons, three in both models, and not the special bones, of
    // which one part has five.
    EXPECT_EQ(table.GetLargestBoneCount(), 3u);
}

TEST(ModelInstanceTable, HidingEveryMeshCountsTheFillerAsHidden)
{
    TestModel three({PartShape{3, 0}});
    ModelInstanceTable table;
    ASSERT_EQ(table.AddRootInstance(&three.model, 1, 0), 0u);
    // The reference stays usable because nothing is added to or removed from the table after this
    // point.
    const ModelInstanceRecord& r = table.GetInstance(0);
    EXPECT_EQ(r.nMeshBitSpan, 8u);
    EXPECT_EQ(r.nHiddenMeshCount, 5u);
    for (uint32_t mesh = 0; mesh < 3; ++mesh)
        table.SetMeshVisible(0, mesh, false);
    // With the five filler bits counted, a fully hidden instance has a hidden count equal to its
    // bit span, 8 of 8. The part's own count leaves the filler out and stops at 3.
    EXPECT_EQ(r.nHiddenMeshCount, 8u);
    EXPECT_EQ(table.GetPart(0).nHiddenMeshCount, 3u);
    // None of these three calls may change the count. The upper 16 bits of the mesh argument
    // select the part, so 1 << 16 means mesh 0 of part 1.
    table.SetMeshVisible(0, 1, false);       // already hidden: no change
    table.SetMeshVisible(0, 3, true);        // filler is not a mesh
    table.SetMeshVisible(0, 1u << 16, true); // no second part
    EXPECT_EQ(r.nHiddenMeshCount, 8u);
    table.SetMeshVisible(0, 2, true);
    EXPECT_TRUE(table.IsMeshVisible(0, 2));
    EXPECT_FALSE(table.IsMeshVisible(0, 1));
    EXPECT_EQ(r.nHiddenMeshCount, 7u);
    // Showing everything reaches the real meshes only: the count returns to the 5 filler bits and
    // not to 0.
    table.SetAllMeshesVisible(0, true);
    EXPECT_EQ(r.nHiddenMeshCount, 5u);
    EXPECT_EQ(table.GetPart(0).nHiddenMeshCount, 0u);
}

TEST(ModelInstanceTable, ChildrenAttachToSlotsBelowTheParentsMatrixCount)
{
    TestModel parent({PartShape{1, 5}});
    TestModel child({PartShape{1, 0}});
    ModelInstanceTable table;
    // This model has no special bones, so the parent added next still has its matrices at 0 and
    // the attach matrix expected below equals the slot number.
    ASSERT_EQ(table.AddRootInstance(&child.model, 1, 0), 0u);
    ASSERT_EQ(table.AddRootInstance(&parent.model, 1, 0), 1u);
    struct Case
    {
        uint32_t slot;
        uint16_t attach;
    } const cases[] = {{0, 0}, {4, 4}, {5, 0xffff}, {7, 0xffff}};
    // The parent has five matrices, so slots 0 to 4 are valid. A slot of 5 or more does not refuse
    // the child: it is added with no attach matrix, marked 0xffff.
    for (const Case& c : cases)
    {
        const uint32_t index = table.AddChildInstance(&child.model, 1, c.slot, 2, 0);
        ASSERT_NE(index, kNone);
        EXPECT_EQ(table.GetInstance(index).nAttachMatrix, c.attach) << c.slot;
        EXPECT_EQ(table.GetInstance(index).nParent, 1u);
        EXPECT_EQ(table.GetInstance(index).nOrdinal, index - 2u); // among the children
    }
    // An unknown parent and a null model, in contrast, refuse the addition.
    EXPECT_EQ(table.AddChildInstance(&child.model, 99, 0, 2, 0), kNone);
    EXPECT_EQ(table.AddRootInstance(nullptr, 1, 0), kNone);
    // Ordinals count roots and children separately, so the children added above leave the second
    // root at 1.
    EXPECT_EQ(table.GetInstance(1).nOrdinal, 1u);
}

TEST(ModelInstanceTable, ChildrenMayTakeTheirMeshBindingsFromTheParentsSkeleton)
{
    // The parent's chain has five bones and the child's three. Both take their names from the same
    // list, so every bone of the child is found by name in the parent.
    TestModel parent({PartShape{1, 2, 0x1, 5}});
    TestModel child({PartShape{2, 0, 0x1, 3}});
    ModelInstanceTable table;
    ASSERT_EQ(table.AddRootInstance(&parent.model, 1, 0), 0u);
    ASSERT_EQ(table.AddChildInstance(&child.model, 0, 0, 1, 0), 1u);
    ASSERT_EQ(table.AddChildInstance(&child.model, 0, 0, 1, ModelInstanceTable::kParentMeshBindings), 2u);
    const ModelPartRecord& own = table.GetPart(1);
    const ModelPartRecord& remapped = table.GetPart(2);
    EXPECT_EQ(own.pMeshBindings, child.model.GetMeshBindingViews()[0].pFirst);
    // The remapped child gets bindings of its own and leaves those of the model alone, which the
    // other child still uses.
    EXPECT_NE(remapped.pMeshBindings, own.pMeshBindings);
    ASSERT_EQ(remapped.nMeshCount, 2u);
    for (uint32_t m = 0; m < 2; ++m)
    {
        const auto a = own.MeshBindingAt(m);
        const auto b = remapped.MeshBindingAt(m);
        EXPECT_EQ(b.nBoneCount, a.nBoneCount);
        EXPECT_EQ(b.nTransformElementsPerBone, a.nTransformElementsPerBone);
        EXPECT_EQ(b.pBones[1], 1); // "Spine" is bone 1 of the parent too
    }
    // The rows of instance 1 lie between the two starts: 2 meshes with 2 bones of 3 rows make 12.
    EXPECT_EQ(table.GetInstance(2).nFirstSkinningRow - table.GetInstance(1).nFirstSkinningRow, 12u);
}

TEST(ModelInstanceTable, CombinedMasksReachEveryAncestor)
{
    TestModel m({PartShape{1, 2}});
    ModelInstanceTable table;
    ASSERT_EQ(table.AddRootInstance(&m.model, 0x1, 0), 0u);
    ASSERT_EQ(table.AddChildInstance(&m.model, 0, 0, 0x2, 0), 1u);
    ASSERT_EQ(table.AddChildInstance(&m.model, 1, 1, 0x4, 0), 2u);
    ASSERT_EQ(table.AddRootInstance(&m.model, 0x10, 0), 3u);
    // Instances 0, 1 and 2 form a chain, so the root combines 0x1, 0x2 and 0x4 into 0x7. The
    // separate root 3 takes no part in it.
    EXPECT_EQ(table.GetInstance(0).nCombinedMask, 0x7u);
    EXPECT_EQ(table.GetInstance(1).nCombinedMask, 0x6u);
    EXPECT_EQ(table.GetInstance(2).nCombinedMask, 0x4u);
    // Afterwards instance 2 has 0x8, instance 1 has 0x0 | 0x8 = 0x8 and the root 0x1 | 0x8 = 0x9.
    // The old 0x2 and 0x4 must be gone, so combined masks have to be worked out anew and not
    // merely added to. Index 77 does not exist and is skipped.
    const ModelInstanceTable::MaskUpdate updates[] = {{2, 0x8}, {1, 0x0}, {77, 0x40}};
    table.SetInstanceMasks(updates, 3);
    EXPECT_EQ(table.GetInstance(0).nCombinedMask, 0x9u);
    EXPECT_EQ(table.GetInstance(1).nCombinedMask, 0x8u);
    EXPECT_EQ(table.GetInstance(3).nCombinedMask, 0x10u);

    table.SetBoneEnabled(1, 1, false);
    table.SetBoneEnabled(1, 2, false); // past the instance's two special bones
    // Two special bones take one byte per instance, so instance 1 owns bits 8 to 15 and its bone 1
    // is bit 9. Bit 16 is the first bone of instance 2 and must stay enabled.
    EXPECT_TRUE(table.GetBoneEnabledBits().Get(8));
    EXPECT_FALSE(table.GetBoneEnabledBits().Get(9));
    EXPECT_FALSE(table.GetBoneEnabledBits().Get(10)); // filler
    EXPECT_TRUE(table.GetBoneEnabledBits().Get(16));
}

// Roots 0, 1, 3, 4; child 2 on slot 6 of root 0; child 5 on slot 1 of root 4.
const std::vector<Plan> kPlan = {{0, -1, 0}, {1, -1, 0}, {1, 0, 6}, {0, -1, 0}, {1, -1, 0}, {2, 4, 1}};

TEST(ModelInstanceTable, RemovalLeavesTheTableOfTheSurvivors)
{
    struct Case
    {
        // These are table indices. In the full table they equal the planned indices, because Build
        // adds all six in order. In every case here a survivor keeps its parent: children that
        // lose theirs are the subject of the next test.
        std::vector<uint32_t> removed;
        std::vector<int> survivors;
    } const cases[] = {
        {{1, 3}, {0, 2, 4, 5}},           // child 5 keeps root 4, now at index 2
        {{3, 1, 3, 99, 1}, {0, 2, 4, 5}}, // unsorted, twice, and past the table
        {{5}, {0, 1, 2, 3, 4}},           {{2, 3}, {0, 1, 4, 5}},   {{4, 5}, {0, 1, 2, 3}},
        {{0, 1, 2, 3, 4, 5}, {}},         {{}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.removed));
        // Both tables share one set of models, since the comparison checks model and graph
        // pointers by address.
        Models models;
        ModelInstanceTable table, survivors;
        Build(table, models, kPlan, {0, 1, 2, 3, 4, 5});
        Build(survivors, models, kPlan, c.survivors);
        table.RemoveInstances(c.removed.data(), uint32_t(c.removed.size()));
        ExpectSameTable(table, survivors);
    }
}

TEST(ModelInstanceTable, ChildrenOfARemovedParentGoToTheNearestKeptAncestor)
{
    Models models;
    {
        // Child 5 loses root 4 and has no other ancestor: it becomes a root.
        ModelInstanceTable table;
        Build(table, models, kPlan, {0, 1, 2, 3, 4, 5});
        const uint32_t removed[] = {4};
        table.RemoveInstances(removed, 1);
        ASSERT_EQ(table.GetInstanceCount(), 5u);
        EXPECT_EQ(table.GetRootCount(), 4u);
        // A root is its own parent. Planned instance 5 has moved from index 5 to 4, so its parent
        // is 4 too.
        EXPECT_EQ(table.GetInstance(4).nParent, 4u);
        // The roots are now the planned 0, 1, 3 and 5, which makes the last one number 3.
        EXPECT_EQ(table.GetInstance(4).nOrdinal, 3u);
        EXPECT_EQ(table.GetInstance(4).nAttachMatrix, 3u);
        EXPECT_EQ(table.GetInstance(3).nOrdinal, 2u);
        EXPECT_EQ(table.GetInstance(2).nOrdinal, 0u); // the one child left
    }
    {
        // A grandchild whose parent goes hangs from its grandparent, without a slot.
        ModelInstanceTable table;
        ASSERT_EQ(table.AddRootInstance(&models.twoParts.model, 0x1, 0), 0u);
        ASSERT_EQ(table.AddChildInstance(&models.onePart.model, 0, 2, 0x2, 0), 1u);
        ASSERT_EQ(table.AddChildInstance(&models.plain.model, 1, 1, 0x4, 0), 2u);
        // The attach matrix is a table-wide index: the root's 7 matrices come first, then slot 1
        // of the child, so 7 + 1 = 8.
        EXPECT_EQ(table.GetInstance(2).nAttachMatrix, 8u);
        const uint32_t removed[] = {1};
        table.RemoveInstances(removed, 1);
        ASSERT_EQ(table.GetInstanceCount(), 2u);
        EXPECT_EQ(table.GetInstance(1).nParent, 0u);
        // Slot 1 named a matrix of the removed parent and means nothing on the grandparent, so it
        // is not carried over.
        EXPECT_EQ(table.GetInstance(1).nAttachMatrix, ModelInstanceTable::kNone);
        EXPECT_EQ(table.GetInstance(1).nOrdinal, 0u);
        // The removed instance's 0x2 leaves the root's mask, while the grandchild's 0x4 stays: 0x1
        // | 0x4 = 0x5.
        EXPECT_EQ(table.GetInstance(0).nCombinedMask, 0x5u);
    }
}

TEST(ModelInstanceTable, FreedCommandRecordsAreReusedLowestNearTheHeadFirst)
{
    StateGraphStore graph;
    TestModel m({PartShape{1, 0}}, &graph.root, 3);
    ModelInstanceTable table;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(table.AddRootInstance(&m.model, 1, 0), uint32_t(i));
    EXPECT_EQ(table.GetLiveCommandCount(), 4u);
    EXPECT_EQ(table.GetFreeCommandHead(), ModelInstanceTable::kEmptyFreeList);

    const uint32_t third[] = {2};
    table.RemoveInstances(third, 1); // record 2
    EXPECT_EQ(table.GetFreeCommandHead(), 2u);
    // The free list now holds only record 2. A freed record below the head goes in front of it,
    // giving 0, 2.
    const uint32_t first[] = {0};
    table.RemoveInstances(first, 1); // record 0, below the head: the new head
    EXPECT_EQ(table.GetFreeCommandHead(), 0u);
    // Two removals have moved the last root from index 3 to index 1, but it still has record 3.
    // Placed right after the head, it makes the list 0, 3, 2.
    const uint32_t last[] = {1};
    table.RemoveInstances(last, 1); // record 3, above the head: right after it
    EXPECT_EQ(table.GetFreeCommandHead(), 0u);
    EXPECT_EQ(table.GetLiveCommandCount(), 1u);
    EXPECT_TRUE(table.GetCommandRecord(3).nFlags & ZhqModelFramework::InstanceCommandRecord::kFree);

    std::vector<uint16_t> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(table.GetInstance(table.AddRootInstance(&m.model, 1, 0)).nCommandRecord);
    // The additions take records from the head of the list, and the fourth finds it empty and gets
    // the new record 4. Record 1 was in use throughout, hence five live records.
    EXPECT_EQ(taken, (std::vector<uint16_t>{0, 3, 2, 4}));
    EXPECT_EQ(table.GetLiveCommandCount(), 5u);
    EXPECT_FALSE(table.GetCommandRecord(3).nFlags & ZhqModelFramework::InstanceCommandRecord::kFree);
}

TEST(ModelInstanceTable, AdditionsPastTheIndexLimitsAreRefused)
{
    // The bone count alone, 70000, is more than 16 bits can hold, although the part has just two
    // special bones. The next model stays below the limit once but not twice.
    TestModel huge({PartShape{1, 2, 0x1, 70000}});
    TestModel manyBones({PartShape{1, 40000}});
    TestModel fine({PartShape{2, 1}});
    ModelInstanceTable table;
    ASSERT_EQ(table.AddRootInstance(&fine.model, 1, 0), 0u);
    EXPECT_EQ(table.AddRootInstance(&huge.model, 1, 0), kNone);
    ASSERT_EQ(table.AddRootInstance(&manyBones.model, 1, 0), 1u);
    EXPECT_EQ(table.AddRootInstance(&manyBones.model, 1, 0), kNone); // 80,001 special bones
    EXPECT_EQ(table.AddChildInstance(&manyBones.model, 1, 0, 1, 0), kNone);
    // A refused addition must leave no trace: no instance, part, matrix or root is counted, and
    // the largest bone count is still 3 and not 70000.
    EXPECT_EQ(table.GetInstanceCount(), 2u);
    EXPECT_EQ(table.GetPartCount(), 2u);
    EXPECT_EQ(table.GetPartMatrixTotal(), 40001u);
    EXPECT_EQ(table.GetRootCount(), 2u);
    EXPECT_EQ(table.GetLargestBoneCount(), 3u);
    // The table remains usable after refusals, and the next range follows directly on the last
    // accepted one: 1 + 40000.
    ASSERT_EQ(table.AddRootInstance(&fine.model, 1, 0), 2u);
    EXPECT_EQ(table.GetInstance(2).nFirstPartMatrix, 40001u);
}

TEST(ModelInstanceTable, ClearEmptiesTheTableForReuse)
{
    Models models;
    ModelInstanceTable table;
    Build(table, models, kPlan, {0, 1, 2, 3, 4, 5});
    table.Clear();
    EXPECT_EQ(table.GetInstanceCount(), 0u);
    EXPECT_EQ(table.GetPartCount(), 0u);
    EXPECT_EQ(table.GetMeshBitTotal(), 0u);
    EXPECT_EQ(table.GetLiveCommandCount(), 0u);
    ModelInstanceTable fresh;
    // Rebuilding with fewer instances than before lets bits, nodes or counts left over from the
    // first filling show up against the fresh table.
    Build(table, models, kPlan, {0, 1, 2});
    Build(fresh, models, kPlan, {0, 1, 2});
    ExpectSameTable(table, fresh);
}
} // namespace ModelInstanceTableTests
