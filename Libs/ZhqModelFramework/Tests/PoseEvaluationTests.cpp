// Pose evaluation through the instance table: world, special-bone and skinning matrices of 2-
// and 3-bone chains against the Python reference in Data/pose_oracle.py, the kit calls of a
// cross-fade as the kit's recorder sees them, rest poses where nothing samples, root matrices
// of children, root motion across a loop, and times that are not finite. Two tables also run
// on two job workers at once.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "BLP/Package/Package.h"
#include "ModelKit/KitPose.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/MemoryBuffer.h"
#include "ZhqModelFramework/ModelTracks.h"
#include "ZhqModelFramework/Tests/ModelInstanceTesting.h"

namespace PoseEvaluationTests
{
using DDT::AnimationGraph::SelectorType;
using InstanceTesting::GraphStore;
using InstanceTesting::PartShape;
using InstanceTesting::Sel;
using InstanceTesting::Seq;
using InstanceTesting::StateGraphStore;
using InstanceTesting::TestModel;
using ModelKit::KitCall;
using ZhqModelFramework::ModelInstanceTable;
using ZhqModelFramework::ModelPlacement;

// Has the nine significant digits a float needs, so it rounds to the float nearest to pi.
constexpr float kPi = 3.14159265358979f;

std::array<float, 4> AboutZ(float degrees)
{
    const float half = degrees * kPi / 360.0f;
    return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}

// Keys stay in the z = 0 plane and turn about z alone, so the values a test expects can be worked
// out by hand.
ModelKit::Keyframe Key(float time, float x, float y, float degrees)
{
    const std::array<float, 4> q = AboutZ(degrees);
    return ModelKit::Keyframe{time, {x, y, 0.0f}, {q[0], q[1], q[2], q[3]}};
}

// One animation of the "Chain" model in a kit file of its own (a package animation entry
// plays the first animation of its file).
struct AnimationFile
{
    // Owns the keyframes that the entries of `tracks` point to, one list per track and in the same
    // order. KeysOf relies on that shared index, so the two vectors must grow together.
    std::vector<std::vector<ModelKit::Keyframe>> keys;
    std::vector<ModelKit::TransformTrack> tracks;
    ModelKit::TrackGroup group{};
    // This array and `animations` hold addresses of members of the same object, and the track
    // group points into `tracks`. An AnimationFile therefore has to stay where it was built; a
    // copy would still refer to the members of its source.
    ModelKit::TrackGroup* groups[1] = {&group};
    ModelKit::Animation animation{};
    ModelKit::Animation* animations[1] = {&animation};
    granny_file* file = nullptr;

    AnimationFile(const char* name, float duration,
                  std::vector<std::pair<const char*, std::vector<ModelKit::Keyframe>>> bones)
    {
        // The number of lists is known up front, so the outer vector does not reallocate while the
        // tracks collect pointers into its elements.
        keys.reserve(bones.size());
        for (auto& [bone, k] : bones)
        {
            keys.push_back(k);
            // Points to the stored copy in `keys.back()`, not to `k`, which belongs to the
            // constructor's argument and is gone when the constructor ends.
            tracks.push_back(ModelKit::TransformTrack{bone, int32_t(k.size()), keys.back().data()});
        }
        // Filled only after the loop, because `tracks` may move its storage while it grows and an
        // address taken earlier would dangle.
        group = ModelKit::TrackGroup{"Chain", 0, 0, nullptr, int32_t(tracks.size()), tracks.data()};
        animation = ModelKit::Animation{name, duration, 0.25f, 1, groups};
        ModelKit::FileInfo info{};
        info.AnimationCount = 1;
        info.Animations = animations;
        // The animation goes through the file writer and reader, so what the package plays is the
        // loaded form. The members above stay as the source data that KeysOf hands to the
        // reference and that the track tests search directly.
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        Granny::WriteFileInfoToBuffer(buffer, &info);
        file = Granny::ReadFileFromMemory(buffer.Data(), buffer.Size());
        EXPECT_NE(file, nullptr) << name;
    }
    ~AnimationFile() { Granny::FreeFile(file); }
    // The keys of the track of `bone`, or none.
    const std::vector<ModelKit::Keyframe>* KeysOf(const char* bone) const
    {
        // A linear search by exact name. The result points into this object and lives as long as
        // it does. A bone without a track gives null, which a Contribution takes to mean the rest
        // transform.
        for (size_t t = 0; t < tracks.size(); ++t)
            if (std::string(tracks[t].BoneName) == bone)
                return &keys[t];
        return nullptr;
    }
};

// PoseWorld indexes this by bone number, so a chain can have at most three bones. The animation
// tracks use the same names; "Head" has no track in either animation and so keeps its rest
// transform.
const char* const kBoneNames[] = {"Root", "Spine", "Head"};

// Slot 0 "Swing" (2 s: the root moves 2 along x and turns 90 degrees, the spine turns 45),
// slot 1 "Lift" (1 s: the spine rises 1 along y). A model of one part with `bones` bones,
// two special bones and three meshes (3, 4 and 5 elements per bone), over a state graph.
struct PoseWorld
{
    AnimationFile swing{
        "Swing", 2.0f, {{"Root", {Key(0, 0, 0, 0), Key(2, 2, 0, 90)}}, {"Spine", {Key(0, 1, 0, 0), Key(2, 1, 0, 45)}}}};
    // Has no track for the root, so in a mix with Swing the root is driven by Swing alone while
    // the spine gets both.
    AnimationFile lift{"Lift", 1.0f, {{"Spine", {Key(0, 1, 0, 30), Key(1, 1, 1, 30)}}}};
    BLP::Package package;
    StateGraphStore states;
    GraphStore store;
    DDT::AnimationGraph::Root swingGraph, liftGraph, weightedGraph, additiveGraph;
    TestModel model;
    ModelInstanceTable table;
    ModelKit::LocalPose* local = nullptr;
    // Backing storage for `world`, which is built in place inside it. It must not be resized
    // without building the world pose again, as Size does.
    std::vector<uint64_t> worldMemory;
    ModelKit::WorldPose* world = nullptr;
    ModelKit::PoseCache* cache = ModelKit::NewPoseCache();
    std::vector<ZhqMatrixRow> matrices;
    // Skinning output, four floats per row, laid out mesh after mesh.
    std::vector<std::array<float, 4>> rows;
    ZhqMatrixRow placement = ZhqMatrixRow::Identity();

    // `bones` is 2 or 3 in these tests. `flags` goes to the root instance, which is how the root
    // motion test switches its feature on.
    explicit PoseWorld(int32_t bones, uint32_t flags = 0) : model({PartShape{3, 2, 0x1, bones}}, &states.root, 7)
    {
        package.m_Animations.PushBack()->m_pAnimationFile = swing.file;
        package.m_Animations.PushBack()->m_pAnimationFile = lift.file;
        ZhqModelFramework::BehaviorDesc& d = model.desc;
        d.m_Animations.PushBack({0, 0});
        d.m_Animations.PushBack({0, 1});
        *d.m_SlotBindings.PushBack() = {0, 0};
        *d.m_SlotBindings.PushBack() = {1, 1};
        d.m_nSlotBindingCount = 2;
        d.m_nSlotCount = 2;
        d.m_MeshBindings[1].nTransformElementsPerBone = 4;
        d.m_MeshBindings[2].nTransformElementsPerBone = 5;
        // Every mesh has two entries in this list, so mesh m starts at index 2 * m and index 1 is
        // the second bone of mesh 0.
        d.m_MeshBindingBoneIDs[1] = bones - 1; // mesh 0 skins bones 0 and the last
        d.m_SpecialBoneIDs[1] = bones - 1;
        // One offset only moves and the other only turns, so an offset applied to the wrong
        // special bone, or left out, changes the matrices.
        ZhqMatrixRow::Translation(d.m_SpecialBoneOffsets[0], 0.0f, 0.25f, 0.0f);
        ZhqMatrixRow::RotationZ(d.m_SpecialBoneOffsets[1], 0.5f);
        // Rest: each bone 1 along x from its parent, turned 30 degrees more, the last one scaled.
        std::vector<ModelKit::Bone>& chain = model.bones[0];
        for (int32_t b = 0; b < bones; ++b)
        {
            ModelKit::Transform& t = chain[size_t(b)].LocalTransform;
            chain[size_t(b)].Name = kBoneNames[b];
            t.Position[0] = b == 0 ? 0.0f : 1.0f;
            const std::array<float, 4> q = AboutZ(30.0f * float(b));
            std::copy(q.begin(), q.end(), t.Orientation);
            // Scaling one axis of the last bone makes the order of scale and rotation visible in
            // the results. No bone has it as a parent, so the scale is not passed down the chain.
            if (b == bones - 1)
                t.ScaleShear[0][0] = 2.0f;
            // Not the true inverse of the rest pose: bone 0 rests at the origin, yet its matrix
            // moves by 0.25 in y. The test only needs known numbers that differ per bone, and
            // CaseJson gives the same ones to the reference. For bone 2 the off-diagonal term is
            // 0.25 and the x translation -1.
            float(&inverse)[4][4] = chain[size_t(b)].InverseWorld4x4;
            for (int d = 0; d < 4; ++d)
                inverse[d][d] = 1.0f;
            inverse[0][1] = 0.125f * float(b);
            inverse[3][0] = -0.5f * float(b);
            inverse[3][1] = 0.25f;
        }
        // Comes after the descriptor and the bones are complete, since both are its input. A test
        // that changes the descriptor later has to build again.
        EXPECT_TRUE(model.model.Build(&package, d));
        store.Fill(swingGraph.Layers[0], SelectorType::Normal, {Seq(0)});
        store.Fill(liftGraph.Layers[0], SelectorType::Normal, {Seq(1)});
        store.Fill(weightedGraph.Layers[0], SelectorType::Normal, {Sel(SelectorType::Weighted, {Seq(0), Seq(1)})});
        weightedGraph.ActivateMask = 0x8;
        // A graph with nothing but an additive selector has no base pose to add to, which one of
        // the rest pose cases uses.
        store.Fill(additiveGraph.Layers[0], SelectorType::Normal, {Sel(SelectorType::Additive, {Seq(0)})});
        // The root instance must get index 0, because Play, Place and the root motion calls
        // address it by that number.
        EXPECT_EQ(table.AddRootInstance(&model.model, 0x1, flags), 0u);
        // Needs the instance in place, as the buffer sizes come from the totals of the table.
        Size();
    }
    ~PoseWorld()
    {
        // The body of the destructor runs before any member is destroyed, so the poses, the cache
        // and the bindings go while the animation files still exist.
        ModelKit::FreeLocalPose(local);
        ModelKit::FreePoseCache(cache);
        model.model.Release();
        // The two AnimationFile members free these files themselves. Clearing the entries leaves
        // them as the only owners by the time the package is destroyed.
        for (BLP::AnimationEntry& entry : package.m_Animations)
            entry.m_pAnimationFile = nullptr;
        ModelKit::FlushIdleBindings();
    }
    // Fits all evaluation buffers to the current content of the table and resets their values.
    // Call it again after adding instances and before the next Evaluate, or the output no longer
    // fits.
    void Size()
    {
        const int32_t bones = int32_t(table.GetLargestBoneCount());
        ModelKit::FreeLocalPose(local);
        local = ModelKit::NewLocalPose(bones);
        // The size is in bytes and the vector counts 8-byte words. The division rounds down, so
        // the two extra words cover the remainder and leave some room: 100 bytes give 12 + 2 = 14
        // words, or 112 bytes.
        worldMemory.assign(size_t(ModelKit::GetWorldPoseSize(bones, false)) / 8 + 2, 0);
        world = ModelKit::NewWorldPoseInPlace(bones, false, worldMemory.data());
        // One root matrix per instance comes first, followed by the matrices of the special bones.
        // With a single instance, the two special bones are therefore at 1 and 2.
        matrices.assign(table.GetInstanceCount() + table.GetPartMatrixTotal(), ZhqMatrixRow::Identity());
        // The 7s mark rows that nobody has written, which lets a test tell an untouched row from a
        // computed one.
        rows.assign(table.GetSkinningRowTotal(), {7, 7, 7, 7});
    }
    void Play(const DDT::AnimationGraph::Root& graph, float start, float fade)
    {
        table.GetRootNode(0)->Play(&graph, {}, start, fade);
    }
    // Called back by EvaluatePoses with the PoseWorld as `user`. Only instance 0 is placed here;
    // the matrix of any other instance is left as the table set it, and the test of child
    // instances depends on that.
    static void Place(void* user, const ModelPlacement& p)
    {
        if (p.nInstance == 0)
            *p.pRootMatrix = static_cast<PoseWorld*>(user)->placement;
    }
    void Evaluate(float previous, float current)
    {
        // The cast works because std::array<float, 4> has the layout of float[4], so the vector
        // can be handed over as a plain array of rows.
        table.EvaluatePoses(local, world, cache, matrices.data(), reinterpret_cast<float(*)[4]>(rows.data()), previous,
                            current, Place, this);
    }
};

// ---- the Python reference ----

struct Contribution
{
    // The share of this animation in the bone after cross-fading, for example 0.4 and 0.6 for the
    // two sides.
    float weight;
    const std::vector<ModelKit::Keyframe>* keys; // null: the rest transform
    float duration;
    // Local time in the animation, that is the evaluation time minus the start of the state, not
    // the table's clock.
    float time;
};

// Writes a JSON array; n = 0 gives "[]". Nine significant digits are enough to read back exactly
// the same float, so the text adds no error of its own to the comparison.
std::string Floats(const float* v, size_t n)
{
    std::string out = "[";
    char number[32];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(number, sizeof(number), "%s%.9g", i ? ", " : "", double(v[i]));
        out += number;
    }
    return out + "]";
}

// One case: the chain, who contributes to each bone, and what the program computed.
std::string CaseJson(const PoseWorld& w, const std::vector<std::vector<Contribution>>& contributions)
{
    // `contributions` needs one entry per bone, in bone order, since it is indexed by b. An empty
    // entry stands for a bone that no animation drives.
    const std::vector<ModelKit::Bone>& chain = w.model.bones[0];
    std::string json = "{\"bones\": [";
    for (size_t b = 0; b < chain.size(); ++b)
    {
        const ModelKit::Transform& t = chain[b].LocalTransform;
        // Ten numbers per bone: position, orientation and the diagonal of the scale matrix. Shear
        // terms are not passed on, so the rest transforms in these tests must not have any.
        const float rest[10] = {t.Position[0],      t.Position[1],     t.Position[2],    t.Orientation[0],
                                t.Orientation[1],   t.Orientation[2],  t.Orientation[3], t.ScaleShear[0][0],
                                t.ScaleShear[1][1], t.ScaleShear[2][2]};
        json += std::string(b ? ", " : "") + "{\"parent\": " + std::to_string(chain[b].ParentIndex) +
                ", \"rest\": " + Floats(rest, 10) + ", \"inverse\": " + Floats(&chain[b].InverseWorld4x4[0][0], 16) +
                ", \"contributions\": [";
        for (size_t c = 0; c < contributions[b].size(); ++c)
        {
            const Contribution& k = contributions[b][c];
            std::string keys = "null";
            if (k.keys != nullptr)
            {
                keys = "[";
                for (size_t i = 0; i < k.keys->size(); ++i)
                {
                    const ModelKit::Keyframe& f = (*k.keys)[i];
                    const float v[8] = {f.Time,           f.Position[0],    f.Position[1],    f.Position[2],
                                        f.Orientation[0], f.Orientation[1], f.Orientation[2], f.Orientation[3]};
                    keys += (i ? ", " : "") + Floats(v, 8);
                }
                keys += "]";
            }
            const float values[3] = {k.weight, k.duration, k.time};
            json += std::string(c ? ", " : "") + "{\"values\": " + Floats(values, 3) + ", \"keys\": " + keys + "}";
        }
        json += "]}";
    }
    // Reads 16 floats from the first one on, which relies on the four rows lying directly behind
    // each other.
    const auto matrix = [](const ZhqMatrixRow& m) { return Floats(&m.mRow0.x, 16); };
    const ZhqModelFramework::BehaviorDesc& d = w.model.desc;
    json += "], \"root\": " + matrix(w.placement) + ", \"special\": [";
    for (uint32_t s = 0; s < 2; ++s)
        json += std::string(s ? ", " : "") + "[" + std::to_string(d.m_SpecialBoneIDs[s]) + ", " +
                matrix(d.m_SpecialBoneOffsets[s]) + "]";
    json += "], \"skin\": [";
    // Stops after the meshes with 3 and 4 elements per bone. The third mesh gets no rows, so there
    // is nothing of it to compare.
    for (uint32_t m = 0; m < 2; ++m)
        json += std::string(m ? ", " : "") + "[" + std::to_string(d.m_MeshBindings[m].nTransformElementsPerBone) +
                ", [" + std::to_string(d.m_MeshBindingBoneIDs[2 * m]) + ", " +
                std::to_string(d.m_MeshBindingBoneIDs[2 * m + 1]) + "]]";
    json += "], \"got\": {\"world\": [";
    for (int32_t b = 0; b < int32_t(chain.size()); ++b)
        json += std::string(b ? ", " : "") + Floats(ModelKit::GetWorldPose4x4(*w.world, b), 16);
    // The fixed indices 1 and 2 hold only for a table with one instance, where the special bones
    // follow a single root matrix.
    json += "], \"special\": [" + matrix(w.matrices[1]) + ", " + matrix(w.matrices[2]) + "], \"rows\": [";
    // Mesh 0: 2 bones x 3 rows, mesh 1: 2 bones x 4 rows.
    for (size_t r = 0; r < 14; ++r)
        json += std::string(r ? ", " : "") + Floats(w.rows[r].data(), 4);
    // Each case is one line of text, so cases can simply be appended to each other in one input
    // file.
    return json + "]}}\n";
}

// Returns an empty string when the reference agrees, otherwise a text that says what went wrong,
// so the caller needs to check just one thing.
std::string RunOracle(const std::string& cases)
{
    const std::string file = __FILE__;
    // The script is found relative to this source file, so the source tree has to be present, at
    // the path the compiler saw, when the test runs.
    const std::string oracle = file.substr(0, file.rfind('/')) + "/Data/pose_oracle.py";
    char path[] = "/tmp/pose-cases-XXXXXX";
    // mkstemp replaces the six X characters in `path` itself, so the array has to be writable and
    // is used as the real name from here on.
    const int fd = mkstemp(path);
    if (fd < 0)
        return "no temporary file";
    const bool written = write(fd, cases.data(), cases.size()) == ssize_t(cases.size());
    close(fd);
    std::string output = written ? "" : "short write";
    if (written)
    {
        // Error output is merged into the pipe so that a Python traceback ends up in the test's
        // failure message.
        FILE* pipe = popen(("python3 '" + oracle + "' '" + path + "' 2>&1").c_str(), "r");
        char line[512];
        while (pipe != nullptr && std::fgets(line, sizeof(line), pipe) != nullptr)
            output += line;
        // The exit status alone decides. pclose is reached only with an open pipe and also waits
        // for the script, so the temporary file is no longer in use when it is removed below. On
        // success the collected output is dropped.
        if (pipe == nullptr || pclose(pipe) != 0)
            output += "\noracle failed";
        else
            output.clear();
    }
    std::remove(path);
    return output;
}

TEST(PoseEvaluation, ChainsMatchThePythonReference)
{
    std::string cases;
    const float time = 1.2f;
    {
        // Two bones at rest: nothing plays.
        PoseWorld w(2);
        // A turned and shifted root, so that the placement has to be applied in the right order
        // for the world matrices to match.
        ZhqMatrixRow::RotationZ(w.placement, 0.5f);
        w.placement.mRow3 = ZhqVector4{5.0f, -1.0f, 0.5f, 1.0f};
        w.Evaluate(0.0f, time);
        cases += CaseJson(w, {{}, {}});
    }
    {
        // Three bones, one state: Swing at its local time 0.7.
        PoseWorld w(3);
        // The state starts at 0.5, so evaluating at 1.2 samples it at 0.7. Its fade of 0.25 is
        // over by then, and it has no earlier state to fade from, so both tracks count fully.
        w.Play(w.swingGraph, 0.5f, 0.25f);
        w.Evaluate(0.0f, time);
        const Contribution root{1, w.swing.KeysOf("Root"), 2, 0.7f}, spine{1, w.swing.KeysOf("Spine"), 2, 0.7f};
        cases += CaseJson(w, {{root}, {spine}, {}});
    }
    {
        // Three bones cross-fading from Swing (started at 0, looping at 1.2) to Lift (started
        // at 1.0, 0.2 in): fade 0.5, so 0.4 Lift and 0.6 Swing.
        PoseWorld w(3);
        ZhqMatrixRow::Translation(w.placement, 1.0f, 2.0f, 3.0f);
        w.Play(w.swingGraph, 0.0f, 0.5f);
        w.Play(w.liftGraph, 1.0f, 0.5f);
        w.Evaluate(1.0f, time);
        const Contribution liftSpine{0.4f, w.lift.KeysOf("Spine"), 1, 0.2f};
        const Contribution swingRoot{0.6f, w.swing.KeysOf("Root"), 2, 1.2f},
            swingSpine{0.6f, w.swing.KeysOf("Spine"), 2, 1.2f};
        // The root has one contribution because Lift has no track for it, the spine has one from
        // each side, and the head has none.
        cases += CaseJson(w, {{swingRoot}, {liftSpine, swingSpine}, {}});
        // The 5-element mesh wrote nothing.
        for (size_t r = 14; r < w.rows.size(); ++r)
            EXPECT_EQ(w.rows[r], (std::array<float, 4>{7, 7, 7, 7})) << r;
    }
    // All cases go through one start of Python; the failure message prints them too, so a mismatch
    // can be replayed by hand.
    const std::string failure = RunOracle(cases);
    EXPECT_TRUE(failure.empty()) << failure << "\n" << cases;
}

struct Recorded
{
    // What `value` means depends on the call: a local time for SetUpControlledAnimation, a weight
    // for Accumulate and BlendPose, a bone count for TakePose and the skinning calls.
    KitCall call;
    float value;
    // Compares floats exactly. That works here because times such as 0.25 and 1.25 have exact
    // binary forms, and so do their differences.
    bool operator==(const Recorded&) const = default;
};
void RecordCall(void* user, KitCall call, const void*, float value)
{
    static_cast<std::vector<Recorded>*>(user)->push_back({call, value});
}

struct Recording
{
    std::vector<Recorded> calls;
    // The recorder keeps the address of `calls`, so a Recording must not move. The destructor
    // clears the recorder instead of restoring an earlier one, so recordings cannot be nested.
    Recording() { ModelKit::SetThreadCallRecorder(RecordCall, &calls); }
    ~Recording() { ModelKit::SetThreadCallRecorder(nullptr, nullptr); }
};

TEST(PoseEvaluation, KitCallsOfAWeightedCrossFade)
{
    PoseWorld w(2);
    w.Play(w.weightedGraph, 0.0f, 1.0f);
    {
        // Without a previous state: fade 1.0, one side.
        Recording r;
        w.Evaluate(0.0f, 0.5f);
        // The order matters as well as the values. The weighted selector accumulates both
        // animations into a borrowed second pose, normalizes it and blends the result into the
        // main pose. The final pair of skinning calls covers two bones each; the 5-element mesh
        // adds none.
        const std::vector<Recorded> expected = {{KitCall::SetUpControlledAnimation, 0.5f},
                                                {KitCall::TakePose, 2},
                                                {KitCall::PreparePose, 0.2f},
                                                {KitCall::Accumulate, 1.0f},
                                                {KitCall::SetUpControlledAnimation, 0.5f},
                                                {KitCall::Accumulate, 1.0f},
                                                {KitCall::NormalizePose, 0.2f},
                                                {KitCall::PreparePose, 0.2f},
                                                {KitCall::BlendPose, 1.0f},
                                                {KitCall::ReturnPose, 0},
                                                {KitCall::NormalizePose, 0.2f},
                                                {KitCall::WorldPoseFromLocal, 0},
                                                {KitCall::Skinning3, 2},
                                                {KitCall::Skinning4, 2}};
        EXPECT_EQ(r.calls, expected);
    }
    // The same graph again, so the first state becomes the previous side. At 1.25 the new state is
    // 0.25 into a fade of 1.0 and gets weight 0.25, while the old one is at local time 1.25 and
    // keeps 0.75.
    w.Play(w.weightedGraph, 1.0f, 1.0f);
    {
        Recording r;
        w.Evaluate(1.0f, 1.25f);
        const std::vector<Recorded> expected = {{KitCall::SetUpControlledAnimation, 0.25f},
                                                {KitCall::TakePose, 2},
                                                {KitCall::PreparePose, 0.2f},
                                                {KitCall::Accumulate, 1.0f},
                                                {KitCall::SetUpControlledAnimation, 0.25f},
                                                {KitCall::Accumulate, 1.0f},
                                                {KitCall::NormalizePose, 0.2f},
                                                {KitCall::PreparePose, 0.2f},
                                                {KitCall::BlendPose, 0.25f},
                                                // The previous side reuses the second pose, prepared afresh.
                                                {KitCall::SetUpControlledAnimation, 1.25f},
                                                {KitCall::PreparePose, 0.2f},
                                                {KitCall::Accumulate, 1.0f},
                                                {KitCall::SetUpControlledAnimation, 1.25f},
                                                {KitCall::Accumulate, 1.0f},
                                                {KitCall::NormalizePose, 0.2f},
                                                {KitCall::BlendPose, 0.75f},
                                                {KitCall::ReturnPose, 0},
                                                {KitCall::NormalizePose, 0.2f},
                                                {KitCall::WorldPoseFromLocal, 0},
                                                {KitCall::Skinning3, 2},
                                                {KitCall::Skinning4, 2}};
        EXPECT_EQ(r.calls, expected);
    }
}

TEST(PoseEvaluation, NothingSampledBuildsTheRestPose)
{
    struct Case
    {
        const char* what;
        int graph; // 0 none, 1 additive only, 2 swing with its slot unbound
    } const cases[] = {{"no state", 0}, {"additive only", 1}, {"unbound animation", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PoseWorld w(2);
        if (c.graph == 1)
            w.Play(w.additiveGraph, 0.0f, 0.0f);
        if (c.graph == 2)
        {
            // Changing the descriptor has no effect on an instance that already exists. The table
            // is cleared, the model built and the instance added again, in that order, and Play
            // comes last because it acts on the new instance.
            w.model.desc.m_nSlotBindingCount = 0; // no slot gets an animation
            w.table.Clear();                      // the instance points into the binding about to be rebuilt
            ASSERT_TRUE(w.model.model.Build(&w.package, w.model.desc));
            ASSERT_EQ(w.table.AddRootInstance(&w.model.model, 0x1, 0), 0u);
            w.Play(w.swingGraph, 0.0f, 0.0f);
        }
        // Starts after the setup, so it sees only the calls of the evaluation.
        Recording r;
        w.Evaluate(0.0f, 0.5f);
        bool rest = false, local = false;
        for (const Recorded& call : r.calls)
        {
            rest |= call.call == KitCall::WorldPoseFromRest;
            local |= call.call == KitCall::WorldPoseFromLocal;
        }
        EXPECT_TRUE(rest);
        EXPECT_FALSE(local);
        // The rest pose: bone 1 lies 1 along x from the root, turned 30 degrees, scaled 2 in x.
        const float* bone = ModelKit::GetWorldPose4x4(*w.world, 1);
        EXPECT_NEAR(bone[12], 1.0f, 1e-5f);
        // The x scale of 2 times cos 30 degrees, about 1.732. The placement is the identity here,
        // so the world matrix shows the bone's own values.
        EXPECT_NEAR(bone[0], 2.0f * std::cos(kPi / 6), 1e-5f);
    }
}

TEST(PoseEvaluation, ChildrenTakeTheirSlotOrTheParentsRoot)
{
    PoseWorld w(2);
    TestModel childModel({PartShape{1, 0}});
    const uint32_t attached = w.table.AddChildInstance(&childModel.model, 0, 1, 0x1, 0);
    const uint32_t following =
        w.table.AddChildInstance(&childModel.model, 0, 1, 0x1, ModelInstanceTable::kFollowParentRoot);
    // The parent has two special bones, so slot 9 matches none of them.
    const uint32_t unslotted = w.table.AddChildInstance(&childModel.model, 0, 9, 0x1, 0);
    ASSERT_EQ(unslotted, 3u);
    // Three instances were added since the constructor sized the buffers.
    w.Size();
    ZhqMatrixRow::Translation(w.placement, 3.0f, 0.0f, 0.0f);
    w.Evaluate(0.0f, 0.1f);
    // Matrices: roots first (one), then children by ordinal, then the special bones.
    const ZhqMatrixRow& parentSpecial = w.matrices[w.table.GetInstanceCount() + 1];
    EXPECT_EQ(w.table.GetInstance(attached).nAttachMatrix, 1u);
    EXPECT_EQ(w.matrices[1], parentSpecial);
    EXPECT_EQ(w.matrices[2], w.placement);
    EXPECT_EQ(w.matrices[3], w.placement); // no slot: the parent's root
    // Without this difference the checks above could not tell a child on its slot from one that
    // follows the root.
    EXPECT_NE(parentSpecial, w.placement);
    (void)following;
}

TEST(PoseEvaluation, RootMotionAcrossALoopIsTheSumOfBothParts)
{
    PoseWorld w(2, ModelInstanceTable::kRootMotion);
    w.Play(w.swingGraph, 0.0f, 0.0f);
    // Swing lasts 2 seconds, so this interval runs over its end: 0.2 seconds up to the loop and
    // 0.3 after it. Simply subtracting the sampled positions would give 0.3 - 1.8 = -1.5 instead
    // of 0.5.
    const ZhqModelFramework::ModelRootMotion across = w.table.GetRootMotion(0, 1.8f, 2.3f);
    const ZhqModelFramework::ModelRootMotion before = w.table.GetRootMotion(0, 1.8f, 2.0f);
    const ZhqModelFramework::ModelRootMotion after = w.table.GetRootMotion(0, 2.0f, 2.3f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(across.Translation[i], before.Translation[i] + after.Translation[i], 1e-5f) << i;
        EXPECT_NEAR(across.Rotation[i], before.Rotation[i] + after.Rotation[i], 1e-5f) << i;
    }
    EXPECT_NEAR(across.Translation[0], 0.5f, 1e-5f); // 1 per second along x
    EXPECT_GT(across.Rotation[2], 0.0f);             // turning about z
    EXPECT_NEAR(across.Rotation[0], 0.0f, 1e-6f);
    // Two whole repetitions and the rest.
    EXPECT_NEAR(w.table.GetRootMotion(0, 0.5f, 4.75f).Translation[0], 4.25f, 1e-4f);
    // Without the flag, nothing.
    PoseWorld still(2);
    still.Play(still.swingGraph, 0.0f, 0.0f);
    EXPECT_EQ(still.table.GetRootMotion(0, 1.8f, 2.3f).Translation[0], 0.0f);
}

TEST(PoseEvaluation, TimesThatAreNotFiniteCountAsThePreviousOne)
{
    PoseWorld w(3);
    w.Play(w.swingGraph, 0.0f, 0.0f);
    w.Evaluate(0.0f, 0.75f);
    const std::vector<ZhqMatrixRow> atTime = w.matrices;
    const std::vector<std::array<float, 4>> rowsAtTime = w.rows;
    for (float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        // Clears the earlier result, so matching matrices must have been written by this
        // evaluation.
        w.matrices.assign(w.matrices.size(), ZhqMatrixRow::Identity());
        w.Evaluate(0.75f, bad);
        EXPECT_EQ(w.matrices, atTime);
        EXPECT_EQ(w.rows, rowsAtTime);
    }
}

TEST(ModelTracks, FindByNameAndBuiltNamesAndEvaluate)
{
    AnimationFile file("Camera", 1.0f,
                       {{"Cam_Pos", {Key(0, 0, 0, 0), Key(1, 2, 0, 90)}}, {"Fixed", {Key(0, 4, 5, 0)}}});
    const ModelKit::TrackGroup* group = &file.group;
    // The built name joins an entry of this list and the suffix with an underscore, "Cam" and
    // "Pos" to "Cam_Pos". A null entry, an index equal to the count and a null suffix each find
    // nothing.
    const char* const names[] = {"Cam", nullptr};
    EXPECT_EQ(ZhqModelFramework::FindModelTrack(group, "Fixed"), &file.tracks[1]);
    EXPECT_EQ(ZhqModelFramework::FindModelTrack(group, names, 2, 0, "Pos"), &file.tracks[0]);
    EXPECT_EQ(ZhqModelFramework::FindModelTrack(group, names, 2, 1, "Pos"), nullptr);
    EXPECT_EQ(ZhqModelFramework::FindModelTrack(group, names, 2, 2, "Pos"), nullptr);
    EXPECT_EQ(ZhqModelFramework::FindModelTrack(group, names, 2, 0, nullptr), nullptr);
    ModelKit::Transform out;
    ZhqModelFramework::EvaluateModelTrack(file.tracks[0], 0.5f, &out);
    EXPECT_NEAR(out.Position[0], 1.0f, 1e-6f);
    // Halfway between 0 and 90 degrees is 45, and the quaternion holds the sine of half of that,
    // 22.5 degrees or pi / 8.
    EXPECT_NEAR(out.Orientation[2], std::sin(kPi / 8), 1e-5f);
    // A track with a single key gives that key at any time. Keyframes carry no scale, so the scale
    // comes out as 1.
    ZhqModelFramework::EvaluateModelTrack(file.tracks[1], 0.5f, &out);
    EXPECT_EQ(out.Position[1], 5.0f);
    EXPECT_EQ(out.ScaleShear[1][1], 1.0f);
}

// Two tables, each driven by its own job: the passes share nothing but the read-only models.
struct TableJob : Platform::Job
{
    // Not owned; it must be set before the job runs and outlive it.
    PoseWorld* world = nullptr;
    void Execute(int32_t) override
    {
        for (int frame = 0; frame < 20; ++frame)
        {
            const float t = 0.05f * float(frame);
            // One frame in its fixed order: commands first, then the poses, then the triggers,
            // which read the matrices that Evaluate has just written. Each frame ends where the
            // next begins, from 0 up to about 1.0.
            world->table.UpdateCommands(t);
            world->Evaluate(t, t + 0.05f);
            world->table.ReportTimelineTriggers(world->matrices.data(), t, t + 0.05f, nullptr, nullptr);
        }
    }
};

TEST(PoseEvaluation, TwoTablesOnTwoWorkers)
{
    PoseWorld a(3), b(3);
    a.Play(a.weightedGraph, 0.0f, 0.5f);
    b.Play(b.swingGraph, 0.0f, 0.5f);
    // Plays the same graph as `a` but runs alone afterwards. `b` plays another graph and serves as
    // the concurrent load.
    PoseWorld reference(3);
    reference.Play(reference.weightedGraph, 0.0f, 0.5f);
    Platform::JobManager::Init(3);
    TableJob jobs[2];
    jobs[0].world = &a;
    jobs[1].world = &b;
    Platform::JobSet set;
    Platform::Job* list[2] = {&jobs[0], &jobs[1]};
    Platform::JobManager::AddJobs(list, 2, &set, Platform::JobDescriptor{"pose tables", 0});
    // The jobs, the list and the set live on this stack, so the test has to wait here before it
    // tears down the set and the manager.
    Platform::JobManager::Wait(&set);
    Platform::JobManager::DestroyJobSet(&set);
    Platform::JobManager::Shutdown();
    TableJob alone;
    alone.world = &reference;
    alone.Execute(0);
    // Exact equality, without a tolerance: the same steps on the same input must give the same
    // bits, whichever thread runs them.
    EXPECT_EQ(a.matrices, reference.matrices);
    EXPECT_EQ(a.rows, reference.rows);
}
} // namespace PoseEvaluationTests
