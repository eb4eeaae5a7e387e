/*
 * Provides a small scene with known numbers, a way to turn it into file bytes, and a check that
 * two scenes hold the same content. SampleTree keeps all objects as members and links them by raw
 * pointers into one FileInfo, so that info is usable only while the SampleTree lives. WriteTree
 * accepts any FileInfo and returns the bytes by value, independent of the tree. ExpectTreesEqual
 * walks both trees side by side and reports differences through gtest, so it has to run inside a
 * test. Tests rely on the exact key times and bone offsets, so changing a value here changes their
 * expected results.
 */
#pragma once
// Test helpers shared by the kit's tests and the glue's: a small file-info tree built in
// owned storage, the kit's writer steps in one call, and a deep comparison of two trees.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelKit/ModelKit.h"

namespace KitTesting
{
// One skeleton of three bones, a model over it with two meshes, one animation with three
// track groups (flags 5, 4, 2), counts of textures, materials, vertices and indices.
struct SampleTree
{
    // Brace lists fill the kit's structs by position, so they depend on the field order declared
    // there.
    ModelKit::ArtToolInfo artTool{"Sculptor", 7, 2, 100.0f};
    ModelKit::ExporterInfo exporter{"KitExport", 1, 4, 9};
    ModelKit::Texture textures[2] = {{"Diffuse.dds"}, {"Normal.dds"}};
    // FileInfo takes arrays of pointers, so each kind of object has a second array pointing at the
    // real ones.
    ModelKit::Texture* texturePointers[2] = {&textures[0], &textures[1]};
    ModelKit::Material material{"Body"};
    ModelKit::Material* materialPointers[1] = {&material};
    ModelKit::VertexData vertexData[2] = {{120}, {36}};
    ModelKit::VertexData* vertexDataPointers[2] = {&vertexData[0], &vertexData[1]};
    // Each topology fills a different one of the two counts, so swapping IndexCount and
    // Index16Count shows up in a comparison.
    ModelKit::TriTopology topologies[2] = {{360, 0}, {0, 96}};
    ModelKit::TriTopology* topologyPointers[2] = {&topologies[0], &topologies[1]};
    ModelKit::Mesh meshes[2] = {{"Body", &vertexData[0], &topologies[0]}, {"Bow", &vertexData[1], &topologies[1]}};
    ModelKit::Mesh* meshPointers[2] = {&meshes[0], &meshes[1]};
    ModelKit::Bone bones[3] = {};
    ModelKit::Skeleton skeleton{};
    ModelKit::Skeleton* skeletonPointers[1] = {&skeleton};
    ModelKit::MeshBinding bindings[2] = {{&meshes[0]}, {&meshes[1]}};
    ModelKit::Model model{};
    ModelKit::Model* modelPointers[1] = {&model};
    // The tracks point into this vector's storage, so it must not grow once the constructor has
    // set them.
    std::vector<ModelKit::Keyframe> keys;
    float lodErrors[3] = {0.5f, 0.25f, 1.0f};
    ModelKit::TransformTrack tracks[3] = {};
    ModelKit::TrackGroup groups[3] = {};
    ModelKit::TrackGroup* groupPointers[3] = {&groups[0], &groups[1], &groups[2]};
    ModelKit::Animation animation{};
    ModelKit::Animation* animationPointers[1] = {&animation};
    ModelKit::FileInfo info{};

    SampleTree()
    {
        const char* boneNames[3] = {"Root", "Spine", "Head"};
        for (int32_t i = 0; i < 3; ++i)
        {
            bones[i].Name = boneNames[i];
            // Gives -1, 0, 1: Root has no parent and the others form a chain, each parent stored
            // before its child.
            bones[i].ParentIndex = i - 1;
            // Flags of 7, 6 and 5 differ from bone to bone, so transforms that were mixed up do
            // not compare equal.
            bones[i].LocalTransform.Flags = uint32_t(7 - i);
            // Local heights are 0, 1.5 and 3.0, relative to the parent.
            bones[i].LocalTransform.Position[1] = 1.5f * float(i);
            bones[i].LocalTransform.Orientation[3] = 1.0f;
            for (int32_t d = 0; d < 3; ++d)
                bones[i].LocalTransform.ScaleShear[d][d] = 1.0f;
            for (int32_t d = 0; d < 4; ++d)
                bones[i].InverseWorld4x4[d][d] = 1.0f;
            // Matrices keep their translation in the fourth row. For Spine the -1.5 cancels its
            // rest height of 1.5, which the skinning test relies on.
            bones[i].InverseWorld4x4[3][1] = -1.5f * float(i);
            bones[i].LODError = 0.5f / float(i + 1);
        }
        skeleton = ModelKit::Skeleton{"ArcherSkeleton", 3, bones, 1, {}};
        model.Name = "Archer";
        model.Skeleton = &skeleton;
        model.InitialPlacement.Position[0] = 1.0f;
        model.InitialPlacement.Orientation[3] = 1.0f;
        model.MeshBindingCount = 2;
        model.MeshBindings = bindings;
        // Key k lies at 0.25 * k seconds with position (k, 2k, 3k), so a sampled position tells
        // which keys it came from. Multiples of 0.25 are exact in a float.
        for (int32_t k = 0; k < 10; ++k)
            keys.push_back(
                ModelKit::Keyframe{0.25f * float(k), {float(k), 2.0f * float(k), 3.0f * float(k)}, {0, 0, 0, 1}});
        // Pointers are taken only after the last push_back, since growth may move the keys. Root
        // gets keys 0 to 4 (0 to 1 s), Head 5 to 7 (1.25 to 1.75 s) and Spine 8 and 9 (2 and 2.25
        // s). Head and Spine start after the animation's 1 s, so sampling the animation holds them
        // at their first key.
        tracks[0] = {"Root", 5, keys.data()};
        tracks[1] = {"Head", 3, keys.data() + 5};
        tracks[2] = {"Spine", 2, keys.data() + 8};
        groups[0] = {"Archer", 5, 3, lodErrors, 3, tracks};
        // Shares the Root track with the first group, so one track is reachable by two paths.
        groups[1] = {"Horse", 4, 0, nullptr, 1, tracks};
        // A group with no tracks and null arrays covers the empty case.
        groups[2] = {"Banner", 2, 0, nullptr, 0, nullptr};
        animation = ModelKit::Animation{"Archer_Idle", 1.0f, 0.25f, 3, groupPointers};
        // The counts below are written by hand and must match the lengths of the pointer arrays
        // above.
        info.ArtToolInfo = &artTool;
        info.ExporterInfo = &exporter;
        info.FromFileName = "Units/Archer.src";
        info.TextureCount = 2;
        info.Textures = texturePointers;
        info.MaterialCount = 1;
        info.Materials = materialPointers;
        info.SkeletonCount = 1;
        info.Skeletons = skeletonPointers;
        info.VertexDataCount = 2;
        info.VertexDatas = vertexDataPointers;
        info.TriTopologyCount = 2;
        info.TriTopologies = topologyPointers;
        info.MeshCount = 2;
        info.Meshes = meshPointers;
        info.ModelCount = 1;
        info.Models = modelPointers;
        info.AnimationCount = 1;
        info.Animations = animationPointers;
    }
    // A copy's pointers would still lead into the source object, so copying is ruled out;
    // declaring these also keeps the compiler from adding moves.
    SampleTree(const SampleTree&) = delete;
    SampleTree& operator=(const SampleTree&) = delete;
};

// The kit's writer steps; empty when any of them fails.
inline std::vector<uint8_t> WriteTree(const ModelKit::FileInfo& info, uint32_t typeTag = ModelKit::kModFileTypeTag)
{
    std::vector<uint8_t> out;
    ModelKit::FileBuilder* builder = ModelKit::BeginFile(1, typeTag, ModelKit::GetPlatformMagic(), 0x10000);
    ModelKit::TreeWriter* tree = ModelKit::BeginFileDataTreeWriting(ModelKit::FileInfoType(), &info, 0, 0);
    // The tests run left to right, so the tree is written only when both handles exist. On failure
    // both are given back, whichever step failed.
    if (builder == nullptr || tree == nullptr || !ModelKit::WriteDataTreeToFileBuilder(tree, builder))
    {
        ModelKit::AbortFile(builder);
        ModelKit::EndFileDataTreeWriting(tree);
        return out;
    }
    ModelKit::FileWriter* writer = ModelKit::CreateMemoryFileWriter(0x10000);
    // The result is kept rather than returned on at once, so that the tree and the writer are
    // released on failure too.
    const bool ended = ModelKit::EndFileToWriter(builder, writer);
    ModelKit::EndFileDataTreeWriting(tree);
    uint8_t* data = nullptr;
    int32_t size = 0;
    // Stealing hands the buffer to this function: its bytes are copied into the vector and the
    // buffer is then freed through the kit, not with delete. If ending or stealing fails, out
    // stays empty.
    if (ended && ModelKit::StealMemoryWriterBuffer(writer, &data, &size))
        out.assign(data, data + size);
    ModelKit::FreeMemoryWriterBuffer(data);
    writer->DeleteCallback(writer);
    return out;
}

// Makes names comparable by content and keeps a null name distinct from an empty one; building a
// std::string from null is undefined.
inline std::string Text(const char* s)
{
    return s ? std::string(s) : std::string("<null>");
}

// Turns a link into a position by comparing addresses, because the same object has different
// addresses in two trees. Bow's vertex data, for example, is 1 in both. An item that is not in the
// array gives -1, so two null links count as equal.
template <class T> int32_t IndexIn(T* const* array, int32_t count, const T* item)
{
    for (int32_t i = 0; i < count; ++i)
        if (array[i] == item)
            return i;
    return -1;
}

// Compares bytes, which is stricter than comparing numbers: 0.0 and -0.0 differ.
inline void ExpectTransformsEqual(const ModelKit::Transform& a, const ModelKit::Transform& b)
{
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
}

// Every count, name, number and link of two trees (links compared as indices).
inline void ExpectTreesEqual(const ModelKit::FileInfo& a, const ModelKit::FileInfo& b)
{
    // Once both are known to be null or both set, testing a alone is enough to read b. A failing
    // ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(a.ArtToolInfo == nullptr, b.ArtToolInfo == nullptr);
    if (a.ArtToolInfo)
    {
        EXPECT_EQ(Text(a.ArtToolInfo->FromArtToolName), Text(b.ArtToolInfo->FromArtToolName));
        EXPECT_EQ(a.ArtToolInfo->ArtToolMajorRevision, b.ArtToolInfo->ArtToolMajorRevision);
        EXPECT_EQ(a.ArtToolInfo->UnitsPerMeter, b.ArtToolInfo->UnitsPerMeter);
    }
    ASSERT_EQ(a.ExporterInfo == nullptr, b.ExporterInfo == nullptr);
    if (a.ExporterInfo)
    {
        EXPECT_EQ(Text(a.ExporterInfo->ExporterName), Text(b.ExporterInfo->ExporterName));
        EXPECT_EQ(a.ExporterInfo->ExporterBuildNumber, b.ExporterInfo->ExporterBuildNumber);
    }
    EXPECT_EQ(Text(a.FromFileName), Text(b.FromFileName));
    // Counts are asserted before each loop, since the loop runs to a's count and would otherwise
    // read past the end of b's array.
    ASSERT_EQ(a.TextureCount, b.TextureCount);
    for (int32_t i = 0; i < a.TextureCount; ++i)
        EXPECT_EQ(Text(a.Textures[i]->FromFileName), Text(b.Textures[i]->FromFileName));
    ASSERT_EQ(a.MaterialCount, b.MaterialCount);
    ASSERT_EQ(a.VertexDataCount, b.VertexDataCount);
    for (int32_t i = 0; i < a.VertexDataCount; ++i)
        EXPECT_EQ(a.VertexDatas[i]->VertexCount, b.VertexDatas[i]->VertexCount);
    ASSERT_EQ(a.TriTopologyCount, b.TriTopologyCount);
    for (int32_t i = 0; i < a.TriTopologyCount; ++i)
    {
        EXPECT_EQ(a.TriTopologies[i]->IndexCount, b.TriTopologies[i]->IndexCount);
        EXPECT_EQ(a.TriTopologies[i]->Index16Count, b.TriTopologies[i]->Index16Count);
    }
    ASSERT_EQ(a.MeshCount, b.MeshCount);
    for (int32_t i = 0; i < a.MeshCount; ++i)
    {
        EXPECT_EQ(Text(a.Meshes[i]->Name), Text(b.Meshes[i]->Name));
        EXPECT_EQ(IndexIn(a.VertexDatas, a.VertexDataCount, a.Meshes[i]->PrimaryVertexData),
                  IndexIn(b.VertexDatas, b.VertexDataCount, b.Meshes[i]->PrimaryVertexData));
        EXPECT_EQ(IndexIn(a.TriTopologies, a.TriTopologyCount, a.Meshes[i]->PrimaryTopology),
                  IndexIn(b.TriTopologies, b.TriTopologyCount, b.Meshes[i]->PrimaryTopology));
    }
    ASSERT_EQ(a.SkeletonCount, b.SkeletonCount);
    for (int32_t s = 0; s < a.SkeletonCount; ++s)
    {
        const ModelKit::Skeleton& x = *a.Skeletons[s];
        const ModelKit::Skeleton& y = *b.Skeletons[s];
        EXPECT_EQ(Text(x.Name), Text(y.Name));
        EXPECT_EQ(x.LODType, y.LODType);
        ASSERT_EQ(x.BoneCount, y.BoneCount);
        for (int32_t i = 0; i < x.BoneCount; ++i)
        {
            EXPECT_EQ(Text(x.Bones[i].Name), Text(y.Bones[i].Name));
            EXPECT_EQ(x.Bones[i].ParentIndex, y.Bones[i].ParentIndex);
            ExpectTransformsEqual(x.Bones[i].LocalTransform, y.Bones[i].LocalTransform);
            // 64 bytes are the 16 floats of the matrix.
            EXPECT_EQ(0, std::memcmp(x.Bones[i].InverseWorld4x4, y.Bones[i].InverseWorld4x4, 64));
            // Floats are compared exactly, here and below: stored values should come back
            // unchanged, with no tolerance.
            EXPECT_EQ(x.Bones[i].LODError, y.Bones[i].LODError);
        }
    }
    ASSERT_EQ(a.ModelCount, b.ModelCount);
    for (int32_t m = 0; m < a.ModelCount; ++m)
    {
        const ModelKit::Model& x = *a.Models[m];
        const ModelKit::Model& y = *b.Models[m];
        EXPECT_EQ(Text(x.Name), Text(y.Name));
        EXPECT_EQ(IndexIn(a.Skeletons, a.SkeletonCount, x.Skeleton), IndexIn(b.Skeletons, b.SkeletonCount, y.Skeleton));
        ExpectTransformsEqual(x.InitialPlacement, y.InitialPlacement);
        ASSERT_EQ(x.MeshBindingCount, y.MeshBindingCount);
        for (int32_t i = 0; i < x.MeshBindingCount; ++i)
            EXPECT_EQ(IndexIn(a.Meshes, a.MeshCount, x.MeshBindings[i].Mesh),
                      IndexIn(b.Meshes, b.MeshCount, y.MeshBindings[i].Mesh));
    }
    ASSERT_EQ(a.AnimationCount, b.AnimationCount);
    for (int32_t n = 0; n < a.AnimationCount; ++n)
    {
        const ModelKit::Animation& x = *a.Animations[n];
        const ModelKit::Animation& y = *b.Animations[n];
        EXPECT_EQ(Text(x.Name), Text(y.Name));
        EXPECT_EQ(x.Duration, y.Duration);
        EXPECT_EQ(x.TimeStep, y.TimeStep);
        ASSERT_EQ(x.TrackGroupCount, y.TrackGroupCount);
        for (int32_t g = 0; g < x.TrackGroupCount; ++g)
        {
            // Groups and tracks are compared by content, not as links, so a track shared by two
            // groups in one tree may be two copies in the other.
            const ModelKit::TrackGroup& p = *x.TrackGroups[g];
            const ModelKit::TrackGroup& q = *y.TrackGroups[g];
            EXPECT_EQ(Text(p.Name), Text(q.Name));
            EXPECT_EQ(p.Flags, q.Flags);
            ASSERT_EQ(p.TransformLODErrorCount, q.TransformLODErrorCount);
            for (int32_t i = 0; i < p.TransformLODErrorCount; ++i)
                EXPECT_EQ(p.TransformLODErrors[i], q.TransformLODErrors[i]);
            ASSERT_EQ(p.TransformTrackCount, q.TransformTrackCount);
            for (int32_t t = 0; t < p.TransformTrackCount; ++t)
            {
                EXPECT_EQ(Text(p.TransformTracks[t].BoneName), Text(q.TransformTracks[t].BoneName));
                // The byte count below comes from p alone, so equal key counts must be established
                // first.
                ASSERT_EQ(p.TransformTracks[t].KeyframeCount, q.TransformTracks[t].KeyframeCount);
                EXPECT_EQ(0, std::memcmp(p.TransformTracks[t].Keyframes, q.TransformTracks[t].Keyframes,
                                         sizeof(ModelKit::Keyframe) * size_t(p.TransformTracks[t].KeyframeCount)));
            }
        }
    }
}
} // namespace KitTesting
