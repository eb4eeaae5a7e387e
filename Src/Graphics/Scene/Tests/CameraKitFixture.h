/*
 * Builds a small kit file in memory and gives tests the parsed result. The constructor fills local
 * descriptors that point at one another, Write turns that tree into bytes through a builder and a
 * memory writer, and the reader parses the bytes into the file this fixture owns until it is
 * destroyed. If the writing or the reading fails the file stays null and both accessors return
 * null, so a test should check the pointer before following it.
 */
#pragma once
// A camera kit file for the tests: a three-bone skeleton (Root, Arm 5 above it, Camera) whose
// Camera bone circles the origin at radius 10 over 2 s (a key every eighth of a turn, its
// first axis along the radius), written with the kit's writer and read back. Options: which
// bones carry "CameraInfo" (FOV 0.7), whether the animation has a "FOV" curve (0.6 to 1.0), and
// a zero scale on the Arm, which makes the camera's matrix singular.
#include "ModelKit/ModelKit.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace CameraKitFixture
{
struct Options
{
    // Bit i marks bone i: the default 1u << 2 marks the Camera alone, 0b101 would mark Root and
    // Camera, and 0 marks none.
    uint32_t cameraInfoBones = 1u << 2;
    bool fovCurve = true;
    bool singular = false;
};

struct File
{
    ModelKit::File* file = nullptr;
    explicit File(const Options& options = Options()) { Build(options); }
    ~File() { ModelKit::FreeFile(file); }
    // The destructor frees the file, so a copy would free it a second time.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const ModelKit::Model* Model() const { return file ? file->Info->Models[0] : nullptr; }
    const ModelKit::Animation* Animation() const { return file ? file->Info->Animations[0] : nullptr; }

private:
    // The descriptors are locals linked by pointers, so they must all stay in scope until Write
    // returns at the end.
    void Build(const Options& options)
    {
        ModelKit::Bone bones[3] = {};
        const char* names[3] = {"Root", "Arm", "Camera"};
        ModelKit::ExtendedMember member{"FOV", 0.7f};
        ModelKit::ExtendedRecord record{"CameraInfo", 1, &member};
        ModelKit::ExtendedRecords records{1, &record};
        for (int32_t i = 0; i < 3; ++i)
        {
            bones[i].Name = names[i];
            // Chains the bones: Root gets -1, for no parent, Arm gets 0 and Camera 1.
            bones[i].ParentIndex = i - 1;
            // The bones start zeroed, and a zero quaternion is no rotation: w must be 1 for the
            // identity.
            bones[i].LocalTransform.Orientation[3] = 1.0f;
            const float scale = options.singular && i == 1 ? 0.0f : 1.0f;
            for (int32_t d = 0; d < 3; ++d)
                bones[i].LocalTransform.ScaleShear[d][d] = scale;
            for (int32_t d = 0; d < 4; ++d)
                bones[i].InverseWorld4x4[d][d] = 1.0f;
            if (options.cameraInfoBones & (1u << i))
                bones[i].ExtendedData = {ModelKit::ExtendedRecordsType(), &records};
        }
        bones[1].LocalTransform.Position[2] = 5.0f;
        ModelKit::Skeleton skeleton{"CameraRig", 3, bones, 0, {}};
        ModelKit::Skeleton* skeletons[1] = {&skeleton};
        ModelKit::Model model{};
        model.Name = "Camera";
        model.Skeleton = &skeleton;
        model.InitialPlacement.Orientation[3] = 1.0f;
        ModelKit::Model* models[1] = {&model};

        std::vector<ModelKit::Keyframe> keys;
        // Nine keys, since k = 8 closes the circle at 2 s. Its quaternion is about (0, 0, 0, -1),
        // the same rotation as the first key's with the sign flipped, so neighbouring keys never
        // jump in sign.
        for (int32_t k = 0; k <= 8; ++k)
        {
            const float theta = 2.0f * float(M_PI) * float(k) / 8.0f;
            // The quaternion takes half the angle: k = 2 gives theta = pi / 2, time 0.5, position
            // (0, 10, 0) and z = w = 0.7071.
            keys.push_back(ModelKit::Keyframe{0.25f * float(k),
                                              {10.0f * std::cos(theta), 10.0f * std::sin(theta), 0.0f},
                                              {0.0f, 0.0f, std::sin(theta / 2.0f), std::cos(theta / 2.0f)}});
        }
        ModelKit::TransformTrack track{"Camera", int32_t(keys.size()), keys.data()};
        const ModelKit::CurveKey fovKeys[2] = {{0.0f, 0.6f}, {2.0f, 1.0f}};
        ModelKit::CurveTrack fov{"Camera", "FOV", 2, fovKeys};
        // Without the option the curve is still pointed at, but its count of 0 keeps it out of the
        // group.
        ModelKit::TrackGroup group{"Camera", 0, 0, nullptr, 1, &track, options.fovCurve ? 1 : 0, &fov};
        ModelKit::TrackGroup* groups[1] = {&group};
        ModelKit::Animation animation{"Circle", 2.0f, 1.0f / 30.0f, 1, groups};
        ModelKit::Animation* animations[1] = {&animation};

        ModelKit::FileInfo info{};
        info.SkeletonCount = 1;
        info.Skeletons = skeletons;
        info.ModelCount = 1;
        info.Models = models;
        info.AnimationCount = 1;
        info.Animations = animations;
        file = Write(info);
    }

    static ModelKit::File* Write(const ModelKit::FileInfo& info)
    {
        ModelKit::FileBuilder* builder = ModelKit::BeginFile(1, 0, ModelKit::GetPlatformMagic(), 0x10000);
        ModelKit::TreeWriter* tree = ModelKit::BeginFileDataTreeWriting(ModelKit::FileInfoType(), &info, 0, 0);
        ModelKit::File* result = nullptr;
        if (builder && tree && ModelKit::WriteDataTreeToFileBuilder(tree, builder))
        {
            ModelKit::FileWriter* writer = ModelKit::CreateMemoryFileWriter(0x10000);
            uint8_t* data = nullptr;
            int32_t size = 0;
            // The buffer can be taken only once the builder has been written out; if either step
            // fails, nothing is parsed and the result stays null.
            if (ModelKit::EndFileToWriter(builder, writer) && ModelKit::StealMemoryWriterBuffer(writer, &data, &size))
                result = ModelKit::ReadFileFromBytes(data, uint64_t(size));
            ModelKit::FreeMemoryWriterBuffer(data);
            writer->DeleteCallback(writer);
        }
        else
            ModelKit::AbortFile(builder);
        ModelKit::EndFileDataTreeWriting(tree);
        return result;
    }
};
} // namespace CameraKitFixture
