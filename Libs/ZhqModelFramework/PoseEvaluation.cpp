// Pose evaluation: per instance its root matrix and root motion, per qualifying part its
// animations sampled through the state tree, its world pose, special-bone matrices and
// skinning rows; and the track lookups.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ModelKit/KitPose.h"
#include "ZhqModelFramework/ModelInstanceTable.h"
#include "ZhqModelFramework/ModelTracks.h"

namespace ZhqModelFramework
{
namespace
{
using DDT::AnimationGraph::SelectorType;

// Passed as the fill when a pose is prepared: the main and second poses share the first value, the
// additive pose gets the second.
constexpr float kMainFill = 0.2f;
constexpr float kAdditiveFill = 1.0f;

// ToFloats and FromFloats copy the matrix as raw bytes, so a row type with padding or extra
// members would break both.
static_assert(sizeof(ZhqMatrixRow) == 16 * sizeof(float), "matrices are 16 floats");

void ToFloats(const ZhqMatrixRow& m, float* out)
{
    std::memcpy(out, &m, sizeof(m));
}

ZhqMatrixRow FromFloats(const float* m)
{
    ZhqMatrixRow out;
    std::memcpy(static_cast<void*>(&out), m, sizeof(out));
    return out;
}

// A record whose mesh span is zero never counts as hidden, and kAlwaysEvaluate overrides the test.
// With a span of 4, four hidden meshes hide the instance and three do not.
bool FullyHidden(const ModelInstanceRecord& r)
{
    return r.nMeshBitSpan != 0 && r.nHiddenMeshCount >= r.nMeshBitSpan &&
           !(r.nFlags & ModelInstanceTable::kAlwaysEvaluate);
}

// Needs a mask bit in common and at least one mesh left unhidden, so a part without meshes is
// never shown (0 < 0 fails).
bool PartShown(const ModelInstanceRecord& r, const ModelPartRecord& p)
{
    return (p.nPartMask & r.nCombinedMask) != 0 && p.nHiddenMeshCount < p.nMeshCount;
}

// One part's sampling: the main pose is the caller's workspace, the second (weighted and
// composite selectors) and third (additive ones) come from the pose cache.
struct Sampler
{
    ModelKit::LocalPose* main;
    ModelKit::PoseCache* cache;
    float time;
    const ModelPartRecord& part;
    const ModelKit::Skeleton& skeleton;
    int32_t bones;
    ModelKit::LocalPose* second = nullptr;
    ModelKit::LocalPose* third = nullptr;
    // These two flags are cleared after each side, while mainUsed lasts for the whole part because
    // both sides write into main.
    bool secondUsed = false;
    bool thirdUsed = false;
    bool mainUsed = false;

    // Borrows the pose on first need and prepares it once per side. The pointer survives
    // FinishSide, so the second side reuses the same pose but prepares it afresh. Returns null
    // when the cache gives no pose, and OnSequence then drops the sample.
    ModelKit::LocalPose* Use(ModelKit::LocalPose*& pose, bool& used, float fill)
    {
        if (pose == nullptr)
            pose = ModelKit::TakeLocalPose(cache, bones);
        if (pose != nullptr && !used)
        {
            ModelKit::PrepareLocalPose(pose, bones, fill);
            used = true;
        }
        return pose;
    }
    // Prepares main only once per part; doing it again for the second side would discard what the
    // first side wrote.
    void UseMain()
    {
        if (!mainUsed)
        {
            ModelKit::PrepareLocalPose(main, bones, kMainFill);
            mainUsed = true;
        }
    }
    void OnSequence(const DDT::AnimationGraph::Sequence& sequence, const BehaviorStateFrame& frame)
    {
        // The cast turns a negative id into a large number, so the one range test below rejects it
        // too.
        const uint32_t slot = uint32_t(sequence.DataID);
        if (slot >= part.nSlotCount || part.pSlots == nullptr || part.pSlots[slot].pBinding == nullptr)
            return;
        ModelKit::ControlledAnimation animation;
        ModelKit::SampleContext context;
        // The fourth argument is true unless fLimit is above zero. GetRootMotion makes the same
        // test, and the two must agree or the root would move differently from the sampled bones.
        if (!ModelKit::SetUpControlledAnimation(&animation, part.pSlots[slot].pBinding, frame.LocalTime(time),
                                                !(frame.fLimit > 0.0f), &context))
            return;
        ModelKit::LocalPose* pose;
        float weight = frame.fSlotWeight;
        // The selector decides the target pose and the weight. Additive, weighted and composite
        // samples carry only their slot weight, because FinishSide applies the side's weight
        // later; everything else goes straight into main and so uses the frame's blend weight.
        switch (frame.pSelector->Type)
        {
        case SelectorType::Additive:
            pose = Use(third, thirdUsed, kAdditiveFill);
            break;
        case SelectorType::Weighted:
        case SelectorType::Composite:
            pose = Use(second, secondUsed, kMainFill);
            break;
        default:
            UseMain();
            pose = main;
            weight = frame.fBlendWeight;
            break;
        }
        if (pose != nullptr)
            ModelKit::AccumulateControlledAnimation(animation, context, skeleton, pose, weight);
    }
    // Folds the side's borrowed poses into main. The second pose is normalized before the additive
    // one is added on top, and the sum is then blended into main by the side's weight. The
    // additive pose reaches main only by way of the second.
    void FinishSide(float weight)
    {
        if (secondUsed)
        {
            ModelKit::NormalizeLocalPose(*second, skeleton, second);
            if (thirdUsed)
            {
                ModelKit::NormalizeLocalPose(*third, skeleton, third);
                ModelKit::AddLocalPose(second, *third, skeleton, 1.0f);
            }
            // Main may be untouched when the side had only weighted or composite samples, so it is
            // prepared before the blend reads it.
            UseMain();
            ModelKit::BlendLocalPose(main, *second, weight);
        }
        secondUsed = thirdUsed = false;
    }
    void Side(const DDT::AnimationGraph::Root& graph, const BehaviorStateNode& q, float blendWeight)
    {
        auto action = [this](const DDT::AnimationGraph::Sequence& s, const BehaviorStateFrame& f) { OnSequence(s, f); };
        Detail::WalkStateFrame(Detail::SideFrame(graph, 0, q, blendWeight), action, 0);
        FinishSide(blendWeight);
    }
};

// Samples the part's animations into `main`; false when nothing was sampled.
bool SampleAnimations(const BehaviorStateNode* root, const ModelPartRecord& part, ModelKit::LocalPose* main,
                      ModelKit::PoseCache* cache, float time)
{
    // All of these tests come before any pose is borrowed, so the early return has nothing to give
    // back.
    if (root == nullptr || root->pGraphA == nullptr || part.pKitModel == nullptr ||
        part.pKitModel->Skeleton == nullptr || root->nIndexA == kNoStateItem || root->pGraphA->Layers[0].ItemCount == 0)
        return false;
    const ModelKit::Skeleton& skeleton = *part.pKitModel->Skeleton;
    Sampler s{main, cache, time, part, skeleton, skeleton.BoneCount};
    // The fade is side A's weight and side B gets the rest: a fade of 0.25 samples A at 0.25 and B
    // at 0.75. The subtree indices are offsets from the root node.
    const float a = root->Fade(time);
    s.Side(*root->pGraphA, *(root + root->nSubtreeA), a);
    if (root->pGraphB != nullptr)
        s.Side(*root->pGraphB, *(root + root->nSubtreeB), 1.0f - a);
    // Returned only after both sides, since the second side reuses the poses the first one
    // borrowed.
    if (s.second != nullptr)
        ModelKit::ReturnLocalPose(cache, s.second);
    if (s.third != nullptr)
        ModelKit::ReturnLocalPose(cache, s.third);
    // Main is normalized last, once both sides have accumulated or blended into it.
    if (s.mainUsed)
        ModelKit::NormalizeLocalPose(*main, skeleton, main);
    return s.mainUsed;
}
} // namespace

// Gives the weighted average motion between two times, taken from one part only: the first that is
// shown, or simply the first when kAlwaysEvaluate is set. The result is zero for a bad index, a
// hidden instance, a missing state graph or an instance without kRootMotion.
ModelRootMotion ModelInstanceTable::GetRootMotion(uint32_t instance, float before, float now) const
{
    ModelRootMotion motion{};
    if (instance >= m_Instances.nCount)
        return motion;
    const ModelInstanceRecord& r = m_Instances.pData[instance];
    const BehaviorStateNode* root = GetRootNode(instance);
    if (!(r.nFlags & kRootMotion) || FullyHidden(r) || root == nullptr || root->pGraphA == nullptr)
        return motion;
    for (uint32_t k = 0; k < r.nPartCount; ++k)
    {
        const ModelPartRecord& p = m_Parts.pData[r.nFirstPart + k];
        if (!(r.nFlags & kAlwaysEvaluate) && !PartShown(r, p))
            continue;
        ModelKit::MotionAccumulator accumulator{};
        WalkStateLayer(*root, 0, now, [&](const DDT::AnimationGraph::Sequence& s, const BehaviorStateFrame& frame) {
            const uint32_t slot = uint32_t(s.DataID);
            if (slot >= p.nSlotCount || p.pSlots == nullptr || p.pSlots[slot].pBinding == nullptr)
                return;
            ModelKit::AccumulateRootMotion(p.pSlots[slot].pBinding, frame.LocalTime(before), frame.LocalTime(now),
                                           !(frame.fLimit > 0.0f), frame.fSlotWeight, &accumulator);
        });
        // Dividing by the total weight turns the sums into an average: an accumulated 6 at a total
        // weight of 0.5 gives 12. Totals of 0.001 or less leave the motion at zero rather than
        // divide by almost nothing.
        if (accumulator.TotalWeight > 0.001f)
            for (int i = 0; i < 3; ++i)
            {
                motion.Translation[i] = accumulator.Translation[i] / accumulator.TotalWeight;
                motion.Rotation[i] = accumulator.Rotation[i] / accumulator.TotalWeight;
            }
        // Stops at the first eligible part even when it gave no motion; later parts are not asked.
        break;
    }
    return motion;
}

// Fills `matrices` with one root matrix per instance, followed by the special-bone matrices of all
// parts, so it needs room for the instance count plus m_nPartMatrixTotal. Each instance gets its
// root matrix, then its motion and the callback, then its parts. Without `skinningRows` the
// matrices are still written.
void ModelInstanceTable::EvaluatePoses(ModelKit::LocalPose* localPose, ModelKit::WorldPose* worldPose,
                                       ModelKit::PoseCache* cache, ZhqMatrixRow* matrices, float (*skinningRows)[4],
                                       float previousTime, float currentTime, ModelPlacementCallback callback,
                                       void* user)
{
    if (matrices == nullptr)
        return;
    // A non-finite previous time continues from the last evaluation, and a non-finite current time
    // repeats the previous one. With 2.0 stored, a NaN previous time and a current time of 2.5
    // give motion from 2.0 to 2.5.
    if (!std::isfinite(previousTime))
        previousTime = m_fPoseTime;
    if (!std::isfinite(currentTime))
        currentTime = previousTime;
    m_fPoseTime = currentTime;
    const uint32_t count = m_Instances.nCount;
    ZhqMatrixRow* special = matrices + count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ModelInstanceRecord& r = m_Instances.pData[i];
        // Roots occupy the first slots by ordinal and children follow them: with three roots, the
        // child of ordinal 1 gets slot 4.
        const auto slotOf = [this](uint32_t index) {
            const ModelInstanceRecord& x = m_Instances.pData[index];
            return x.IsRoot(index) ? uint32_t(x.nOrdinal) : m_nRootCount + x.nOrdinal;
        };
        const uint32_t slot = slotOf(i);
        if (slot >= count)
            continue; // only a table damaged by removing a parent before its child
        // A child reads matrices that its parent's turn in this loop writes, so a parent has to
        // come before its children in the table.
        ZhqMatrixRow& rootMatrix = matrices[slot];
        if (r.IsRoot(i))
            ZhqMatrixRow::SetIdentity(rootMatrix);
        else if (!(r.nFlags & kFollowParentRoot) && r.nAttachMatrix < m_nPartMatrixTotal)
            rootMatrix = special[r.nAttachMatrix];
        else if (slotOf(r.nParent) < count)
            rootMatrix = matrices[slotOf(r.nParent)]; // following the parent, or its slot is gone
        else
            ZhqMatrixRow::SetIdentity(rootMatrix);

        // An instance following its parent's root gets zero motion, as the matrix it copies
        // already holds the parent's placement. One with kParentMeshBindings takes its parent's
        // motion instead of its own.
        ModelRootMotion motion{};
        if (!(r.nFlags & kFollowParentRoot))
            motion = GetRootMotion((r.nFlags & kParentMeshBindings) ? r.nParent : i, previousTime, currentTime);
        // Called before the matrix is copied for the parts, so a change made to it here carries
        // through to bones and skinning. Hidden instances are reported as well, because the hidden
        // test comes after.
        if (callback != nullptr)
            callback(user, ModelPlacement{&rootMatrix, &motion, i});

        if (FullyHidden(r))
            continue;
        float root[16];
        ToFloats(rootMatrix, root);
        const BehaviorStateNode* rootNode = GetRootNode(i);
        for (uint32_t k = 0; k < r.nPartCount; ++k)
        {
            const ModelPartRecord& p = m_Parts.pData[r.nFirstPart + k];
            // With kAlwaysEvaluate, visibility is ignored and only parts with special bones are
            // worked out, since others would yield no attachment matrices.
            const bool evaluate = (r.nFlags & kAlwaysEvaluate) ? p.nSpecialBoneCount != 0 : PartShown(r, p);
            if (!evaluate)
                continue;
            const ModelKit::Skeleton* skeleton = p.pKitModel != nullptr ? p.pKitModel->Skeleton : nullptr;
            const int32_t bones = p.BoneCount();
            // Workspaces smaller than the part (the caller sizes them from GetLargestBoneCount)
            // leave its matrices at the root.
            const bool fits = skeleton != nullptr && localPose != nullptr && worldPose != nullptr &&
                              bones <= localPose->Capacity && bones <= worldPose->BoneCount;
            if (fits)
            {
                const bool sampled = SampleAnimations(rootNode, p, localPose, cache, currentTime);
                // When nothing was sampled, a null local pose is passed and the skeleton takes its
                // rest pose under the root matrix.
                ModelKit::BuildWorldPose(*skeleton, sampled ? localPose : nullptr, root, worldPose);
            }
            for (uint32_t b = 0; b < p.nSpecialBoneCount; ++b)
            {
                ZhqMatrixRow& out = special[p.nFirstMatrix + b];
                const int32_t bone = p.pSpecialBoneIDs[b];
                // A bone index past the skeleton, or a part that does not fit the workspaces,
                // falls back to the instance's root matrix so that the slot is still written.
                const float* world = fits && bone < bones ? ModelKit::GetWorldPose4x4(*worldPose, bone) : nullptr;
                out =
                    world != nullptr ? ZhqMatrixRow::Multiply(p.pSpecialBoneOffsets[b], FromFloats(world)) : rootMatrix;
            }
            if (!fits || skinningRows == nullptr)
                continue;
            for (uint32_t m = 0; m < p.nMeshCount; ++m)
            {
                const BehaviorBinding::MeshBindingEntry binding = p.MeshBindingAt(m);
                const uint32_t perBone = binding.nTransformElementsPerBone;
                // Skips bindings that are not 3 or 4 rows per bone, meshes switched off in the
                // visibility bits, and meshes whose state mask shares no bit with the instance's
                // own mask. Their rows keep whatever the buffer held.
                if ((perBone != 3 && perBone != 4) || !m_MeshVisible.Get(uint32_t(p.nFirstMeshBit) + m) ||
                    (binding.nStateMask & r.nOwnMask) == 0)
                    continue;
                // Three offsets add up, for instance, part and mesh: 100, 20 and 12 give row 132.
                // The first is widened so that the sum cannot wrap at 32 bits.
                float(*rows)[4] = skinningRows + uint64_t(r.nFirstSkinningRow) + p.nSkinningRowOffset +
                                  binding.nFirstTransformElement;
                ModelKit::BuildSkinningMatrices(*skeleton, *worldPose, binding.pBones, binding.nBoneCount,
                                                int32_t(perBone), rows);
            }
        }
    }
}

const ModelKit::TransformTrack* FindModelTrack(const ModelKit::TrackGroup* group, const char* name)
{
    return ModelKit::FindTrack(group, name);
}

// Looks up the chosen name joined to the suffix by an underscore, so "arm" and "L" search for
// "arm_L". A bad index, null name or null suffix finds nothing.
const ModelKit::TransformTrack* FindModelTrack(const ModelKit::TrackGroup* group, const char* const* names,
                                               uint32_t nameCount, uint32_t index, const char* suffix)
{
    if (names == nullptr || index >= nameCount || names[index] == nullptr || suffix == nullptr)
        return nullptr;
    char name[256];
    const int length = std::snprintf(name, sizeof(name), "%s_%s", names[index], suffix);
    // A name of 256 characters or more would be cut short and could match the wrong track, so it
    // is refused.
    if (length < 0 || size_t(length) >= sizeof(name))
        return nullptr;
    return ModelKit::FindTrack(group, name);
}

void EvaluateModelTrack(const ModelKit::TransformTrack& track, float time, ModelKit::Transform* out)
{
    if (out == nullptr)
        return;
    // Starts from zeros with an identity scale-shear, because the track supplies only position and
    // orientation.
    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    for (int i = 0; i < 3; ++i)
        out->ScaleShear[i][i] = 1.0f;
    out->Flags = 3; // position and orientation
    if (ModelKit::TrackIsConstant(track) && track.Keyframes != nullptr)
    {
        // One key: taken as it stands.
        std::memcpy(out->Position, track.Keyframes[0].Position, sizeof(out->Position));
        std::memcpy(out->Orientation, track.Keyframes[0].Orientation, sizeof(out->Orientation));
        return;
    }
    ModelKit::EvaluateTrack(track, time, out->Position, out->Orientation);
}
} // namespace ZhqModelFramework
