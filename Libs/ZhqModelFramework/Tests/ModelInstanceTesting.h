/*
 * Builds small graphs and models in memory, so that instance tests need no files. GraphStore packs
 * selector trees into byte blocks, StateGraphStore links graph nodes into sibling lists, and
 * TestModel turns part shapes into a description and builds a library model from it. All three
 * link their pieces by raw pointers and keep them in deques, whose elements do not move when more
 * are added at the end. A state graph is only borrowed by a TestModel, so its store has to outlive
 * the model.
 */
#pragma once
// Helpers of the instance-table tests: animation graphs and state graphs built in owned
// memory, and models made of in-memory kit models with chosen meshes, special bones, labels
// and state graphs.
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "ZhqModelFramework/DDT/DDT_StateGraph.h"
#include "ZhqModelFramework/ModelInstanceTable.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace InstanceTesting
{
using DDT::AnimationGraph::Selector;
using DDT::AnimationGraph::SelectorType;
using DDT::AnimationGraph::Sequence;

// One child of a selector: a sequence playing `dataId`, or a selector of `type` over children.
struct Child
{
    // Decides which other fields count: false uses only dataId, true only type and children.
    bool selector = false;
    int32_t dataId = 0;
    SelectorType type = SelectorType::Normal;
    std::vector<Child> children;
};
inline Child Seq(int32_t dataId)
{
    return Child{false, dataId, SelectorType::Unknown, {}};
}
inline Child Sel(SelectorType type, std::vector<Child> children)
{
    return Child{true, 0, type, std::move(children)};
}

// Owns the child blocks of the selectors it fills.
class GraphStore
{
public:
    // Lays the children out one after another in a zeroed block and records where each begins. A
    // nested selector has only its own 48-byte record in this block, and the recursion gives its
    // children another. The selector points into memory of this store and must not be used after
    // the store is gone.
    void Fill(Selector& selector, SelectorType type, const std::vector<Child>& children)
    {
        selector.Type = type;
        selector.ItemCount = uint32_t(children.size());
        uint32_t size = 0;
        for (const Child& c : children)
            size += c.selector ? 48u : 40u;
        // Words of 8 bytes keep the records aligned, and the extra word gives even an empty
        // selector a block. One sequence and one selector need 88 bytes and get 12 words, or 96.
        m_Blocks.emplace_back(new uint64_t[size / 8 + 1]());
        m_Items.emplace_back(children.size());
        auto* data = reinterpret_cast<uint8_t*>(m_Blocks.back().get());
        // This reference is used again after the recursive Fill has added to m_Items, which a
        // deque allows and a vector would not.
        std::vector<Selector::Item>& items = m_Items.back();
        selector.Data = data;
        selector.Items = items.data();
        uint32_t offset = 0;
        for (size_t i = 0; i < children.size(); ++i)
        {
            const Child& c = children[i];
            items[i].Offset = offset;
            if (c.selector)
            {
                items[i].Type = int32_t(DDT::AnimationGraph::SelectorItemType::Selector);
                Fill(*::new (data + offset) Selector(), c.type, c.children);
                // The steps of 48 and 40 must match the sizes summed up above, or the last records
                // would run past the block.
                offset += 48;
            }
            else
            {
                items[i].Type = int32_t(DDT::AnimationGraph::SelectorItemType::Sequence);
                Sequence* sequence = ::new (data + offset) Sequence();
                sequence->DataID = c.dataId;
                offset += 40;
            }
        }
    }

private:
    std::deque<std::unique_ptr<uint64_t[]>> m_Blocks;
    std::deque<std::vector<Selector::Item>> m_Items;
};

// A state graph of sources, their destinations and the destinations' alternatives.
class StateGraphStore
{
public:
    DDT::StateGraph::Root root;

    // The returned reference stays valid while more nodes are added, so a test can keep it and
    // hang destinations on it later.
    DDT::StateGraph::SourceNode& AddSource(uint32_t hash)
    {
        auto& source = m_Sources.emplace_back();
        source.Type = int32_t(DDT::StateGraph::NodeType::Source);
        source.StateNameHash = hash;
        Link(reinterpret_cast<DDT::StateGraph::Node**>(&root.FirstChild), &source);
        return source;
    }
    DDT::StateGraph::DestinationNode& AddDestination(DDT::StateGraph::SourceNode& source, uint32_t hash)
    {
        auto& destination = m_Destinations.emplace_back();
        destination.Type = int32_t(DDT::StateGraph::NodeType::Destination);
        destination.StateNameHash = hash;
        Link(&source.FirstChild, &destination);
        return destination;
    }
    DDT::StateGraph::AnimationGraphNode& AddAlternative(DDT::StateGraph::DestinationNode& destination,
                                                        float chance = 1.0f)
    {
        auto& node = m_Alternatives.emplace_back();
        node.Type = int32_t(DDT::StateGraph::NodeType::AnimationGraph);
        node.PercentChance = chance;
        Link(&destination.FirstChild, &node);
        return node;
    }

private:
    // Appends at the end, so siblings keep the order in which they were added. Working on the
    // address of the link lets an empty list take the same path: the loop stops at once and the
    // head itself is set.
    static void Link(DDT::StateGraph::Node** head, DDT::StateGraph::Node* node)
    {
        while (*head != nullptr)
            head = &(*head)->NextSibling;
        *head = node;
    }
    std::deque<DDT::StateGraph::SourceNode> m_Sources;
    std::deque<DDT::StateGraph::DestinationNode> m_Destinations;
    std::deque<DDT::StateGraph::AnimationGraphNode> m_Alternatives;
};

// What one kit model of a test model has.
struct PartShape
{
    uint16_t meshes = 0;
    // Also sets the number of bone labels, one for each special bone.
    uint16_t specialBones = 0;
    uint32_t mask = 0x1;
    int32_t bones = 3;
    uint8_t elementsPerBone = 3;
};

// A model of in-memory kit models (bone chains) built from specs; with a state graph, whose
// decision count becomes `treeSize`.
struct TestModel
{
    std::deque<std::vector<ModelKit::Bone>> bones;
    std::deque<ModelKit::Skeleton> skeletons;
    std::deque<Granny::PackageModel> kits;
    ZhqModelFramework::BehaviorDesc desc;
    DDT::StateGraph::Root* graph = nullptr;
    ZhqModelFramework::ModelLibraryModel model;

    explicit TestModel(const std::vector<PartShape>& parts, DDT::StateGraph::Root* stateGraph = nullptr,
                       uint32_t treeSize = 7)
    {
        static const char* const kNames[] = {"Root", "Spine", "Head", "Hand", "Tip"};
        for (const PartShape& shape : parts)
        {
            // The array is never smaller than empty, but BoneCount below takes the shape's number
            // as it is.
            std::vector<ModelKit::Bone>& chain = bones.emplace_back(size_t(shape.bones > 0 ? shape.bones : 0));
            for (int32_t b = 0; b < shape.bones; ++b)
            {
                chain[size_t(b)].Name = kNames[b % 5];
                // Each bone hangs from the one before it, and bone 0 gets -1, which marks the
                // root.
                chain[size_t(b)].ParentIndex = b - 1;
                chain[size_t(b)].LocalTransform.Orientation[3] = 1.0f;
                for (int d = 0; d < 3; ++d)
                    chain[size_t(b)].LocalTransform.ScaleShear[d][d] = 1.0f;
            }
            ModelKit::Skeleton& skeleton = skeletons.emplace_back();
            skeleton.Name = "Chain";
            skeleton.BoneCount = shape.bones;
            skeleton.Bones = chain.data();
            Granny::PackageModel& kit = kits.emplace_back();
            kit.m_Model.Name = "Chain";
            kit.m_Model.Skeleton = &skeleton;
            desc.m_GrannyModels.PushBack()->m_Storage.ptr = &kit;

            ZhqModelFramework::BehaviorDesc::ModelInfo info{};
            // The starts are the array sizes before this part adds anything, so this must run
            // ahead of the loops below. For shapes {3, 5} and {1, 2} the second part starts at
            // special bone 5 and mesh binding 3.
            info.nSpecialBoneStart = uint16_t(desc.m_SpecialBoneIDs.Size());
            info.nSpecialBoneCount = shape.specialBones;
            info.nMeshBindingStart = uint16_t(desc.m_MeshBindings.Size());
            info.nMeshBindingCount = shape.meshes;
            info.nBoneLabelStart = uint16_t(desc.m_BoneLabels.Size());
            info.nBoneLabelCount = shape.specialBones;
            info.nStateMask = shape.mask;
            *desc.m_ModelInfo.PushBack() = info;
            for (uint32_t s = 0; s < shape.specialBones; ++s)
            {
                // Special bones go round the skeleton: five on three bones are 0, 1, 2, 0, 1. A
                // skeleton without bones divides by 1 and names bone 0.
                desc.m_SpecialBoneIDs.PushBack(int32_t(s % uint32_t(shape.bones > 0 ? shape.bones : 1)));
                ZhqMatrixRow offset;
                ZhqMatrixRow::SetIdentity(offset);
                desc.m_SpecialBoneOffsets.PushBack(offset);
                desc.m_BoneLabels.PushBack({0xA0u + s, s});
            }
            for (uint32_t m = 0; m < shape.meshes; ++m)
            {
                ZhqModelFramework::BehaviorDesc::MeshBinding& binding = *desc.m_MeshBindings.PushBack();
                binding.nTransformElementsPerBone = shape.elementsPerBone;
                // Taken before the two bone IDs are pushed. Each mesh uses bones 0 and 1, or bone
                // 0 twice in a one-bone skeleton, and so needs 2 x elementsPerBone skinning rows,
                // 6 by default.
                binding.nToStart = desc.m_MeshBindingBoneIDs.Size();
                binding.nToCount = 2;
                binding.nStateMask = 0x1;
                desc.m_MeshBindingBoneIDs.PushBack(0);
                desc.m_MeshBindingBoneIDs.PushBack(shape.bones > 1 ? 1 : 0);
            }
        }
        graph = stateGraph;
        if (graph != nullptr)
        {
            // Writes into the caller's graph, so models sharing one graph would all see the size
            // set last. Without a graph, treeSize has no effect.
            graph->MaxDecisionCount = treeSize;
            desc.m_pDSG.m_p.m_Storage.ptr = reinterpret_cast<Types::Ptr64Support::VoidType*>(graph);
        }
        // Comes last, when the description holds every part and the graph.
        model.Build(nullptr, desc);
    }
    ~TestModel() { model.Release(); }
    TestModel(const TestModel&) = delete;
    TestModel& operator=(const TestModel&) = delete;
};
} // namespace InstanceTesting
