// Camera animation: finding the camera bone, sampling bones 0 to it, and turning its world
// matrix into an orthonormal frame that keeps the exact direction of its second row.
#include "Graphics/Scene/CameraAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
constexpr float kRestFillWeight = 0.2f;

// Header and bone entries together; Sample compares this total with kStackPoseBytes.
int32_t LocalPoseBytes(int32_t bones)
{
    return int32_t(sizeof(ModelKit::LocalPose)) + bones * int32_t(sizeof(ModelKit::LocalPoseBone));
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// False for a vector too short to have a direction.
bool Normalise(const float in[3], float out[4])
{
    // The negated comparison also rejects a NaN length, and isfinite an infinite one. On failure
    // the output is left unwritten.
    const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    if (!(length > 1e-12f) || !std::isfinite(length))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] / length;
    // A fourth component of 0 marks the row as a direction, to which a translation does not apply.
    out[3] = 0.0f;
    return true;
}

// Checks the index at both ends before using it, so a binding without a matching track group gives
// null.
const ModelKit::TrackGroup* BoundGroup(const granny_animation_binding* binding)
{
    if (binding == nullptr || binding->Animation == nullptr || binding->SourceTrackGroupIndex < 0 ||
        binding->SourceTrackGroupIndex >= binding->Animation->TrackGroupCount)
        return nullptr;
    return binding->Animation->TrackGroups[binding->SourceTrackGroupIndex];
}
} // namespace

CameraAnimation CameraAnimation::CreateFromModel(const granny_animation* animation, const granny_model* model)
{
    CameraAnimation result;
    if (animation == nullptr || model == nullptr || model->Skeleton == nullptr || model->Skeleton->Bones == nullptr)
        return result;
    const ModelKit::Skeleton& skeleton = *model->Skeleton;
    const ModelKit::ExtendedRecord* info = nullptr;
    int32_t bone = 0;
    // The increment runs once more after the record is found: found at bone 3, the loop ends with
    // 4, and the decrement below restores 3.
    for (; bone < skeleton.BoneCount && info == nullptr; ++bone)
        info = ModelKit::FindExtendedRecord(skeleton.Bones[bone].ExtendedData, "CameraInfo");
    if (info == nullptr)
        return result;
    --bone;
    if (Granny::BindAnimationToModel(animation, model, &result.m_Binding) == nullptr)
    {
        result.m_Binding = granny_controlled_animation{};
        return result;
    }
    // Model and binding are set together, after every check has passed. Sample relies on this when
    // it tests only IsValid and then follows m_pModel.
    result.m_pModel = model;
    result.m_iBone = bone;
    // Bone indices start at 0, so a camera at bone 4 needs 5 entries.
    result.m_iPoseBytes = LocalPoseBytes(bone + 1);
    // The record's value stands for as long as there is no "FOV" track to replace it during
    // sampling.
    ModelKit::GetExtendedFloat(*info, "FOV", &result.m_fFieldOfView);
    result.m_pFovTrack = ModelKit::FindCurveTrack(BoundGroup(result.m_Binding.Binding), nullptr, "FOV");
    result.m_bSampleFieldOfView = true;
    return result;
}

void CameraAnimation::ResetFrame()
{
    std::memset(m_Frame, 0, sizeof(m_Frame));
    for (int i = 0; i < 4; ++i)
        m_Frame[i][i] = 1.0f;
}

void CameraAnimation::Sample(const granny_sample_context& clock, const float offset[16])
{
    if (!IsValid())
        return;
    const ModelKit::Skeleton& skeleton = *m_pModel->Skeleton;
    const int32_t bones = m_iBone + 1;
    alignas(16) uint8_t stack[kStackPoseBytes];
    ModelKit::LocalPose* pose = m_pPose;
    ModelKit::LocalPose temporary{};
    // A pose too large for the stack is allocated once and kept in m_pPose for later samples. The
    // smaller one below lives in this call only and must never be stored in the member.
    if (pose == nullptr && m_iPoseBytes > kStackPoseBytes)
        pose = m_pPose = ModelKit::NewLocalPose(bones);
    else if (pose == nullptr)
    {
        temporary = ModelKit::LocalPose{bones, bones, 0.0f, 0, reinterpret_cast<ModelKit::LocalPoseBone*>(stack)};
        pose = &temporary;
    }
    if (pose == nullptr)
        return;

    // Only bones 0 to the camera bone: the pose's count limits every step below.
    // Bones without a track take their rest transform.
    ModelKit::PrepareLocalPose(pose, bones, kRestFillWeight);
    ModelKit::SampleContext context{};
    // Set-up works on a copy, so m_Binding itself is not altered by sampling.
    granny_controlled_animation controlled = m_Binding;
    ModelKit::SetUpControlledAnimation(&controlled, m_Binding.Binding, clock.LocalClock, false, &context);
    ModelKit::AccumulateControlledAnimation(controlled, context, skeleton, pose, 1.0f);
    ModelKit::NormalizeLocalPose(*pose, skeleton, pose);

    float matrix[16];
    bool usable = false;
    if (granny_world_pose* world = Granny::NewTempWorldPose(bones))
    {
        ModelKit::BuildWorldPose(skeleton, pose, offset, world);
        if (const float* m = ModelKit::GetWorldPose4x4(*world, m_iBone))
        {
            // Copied out because the world pose goes back before the matrix is used.
            std::memcpy(matrix, m, sizeof(matrix));
            usable = true;
        }
        Granny::FreeTempWorldPose(world);
    }
    // Testing usable first matters: without a world matrix the array was never filled.
    for (int i = 0; usable && i < 16; ++i)
        usable = std::isfinite(matrix[i]);
    const float* r0 = matrix;
    const float* r1 = matrix + 4;
    const float* r2 = matrix + 8;
    if (usable)
    {
        float r1xr2[3];
        Cross(r1, r2, r1xr2);
        // The triple product of the three rows is the determinant. A uniform scale of 0.001 gives
        // about 1e-9 and passes; 0.00001 gives about 1e-15 and counts as flat.
        const float determinant = r0[0] * r1xr2[0] + r0[1] * r1xr2[1] + r0[2] * r1xr2[2];
        usable = std::isfinite(determinant) && std::fabs(determinant) > 1e-12f;
    }
    float axes[3][4];
    if (usable)
    {
        // Row 1 keeps its direction, row 2 becomes r0 x r1, and row 0 is rebuilt as r1 x back,
        // which is r0 without its part along r1. For r0 = (1, 1, 0) and r1 = (0, 2, 0), back is
        // (0, 0, 2) and up is (4, 0, 0), so the axes come out as x, y and z. The third axis
        // ignores r2, so a mirrored matrix still yields a right-handed frame.
        float back[3], up[3];
        Cross(r0, r1, back);
        usable = Normalise(r1, axes[1]) && Normalise(back, axes[2]);
        if (usable)
        {
            Cross(r1, back, up);
            usable = Normalise(up, axes[0]);
        }
    }
    if (!usable)
    {
        // A degenerate bone would hand NaN axes to the game camera.
        ResetFrame();
        m_fFieldOfView = kDefaultFieldOfView;
        return;
    }
    // The member frame is written only now, once all three axes have succeeded, so it never holds
    // a mix of old and new rows.
    for (int i = 0; i < 3; ++i)
        std::memcpy(m_Frame[i], axes[i], sizeof(axes[i]));
    std::memcpy(m_Frame[3], matrix + 12, 4 * sizeof(float));

    if (m_bSampleFieldOfView && m_pFovTrack != nullptr)
        m_fFieldOfView = ModelKit::EvaluateCurveTrack(*m_pFovTrack, clock.LocalClock, kDefaultFieldOfView);
}

CameraAnimation& CameraAnimation::operator=(const CameraAnimation& other)
{
    if (this == &other)
        return *this;
    // Releasing first cannot end a binding that both objects share, because the other still holds
    // its own reference.
    Granny::ReleaseControlledAnimation(&m_Binding);
    if (m_iPoseBytes < other.m_iPoseBytes)
    {
        ModelKit::FreeLocalPose(m_pPose);
        m_pPose = nullptr;
        m_iPoseBytes = other.m_iPoseBytes;
    }
    m_iBone = other.m_iBone;
    m_Binding = other.m_Binding;
    m_pModel = other.m_pModel;
    m_pFovTrack = other.m_pFovTrack;
    m_fFieldOfView = other.m_fFieldOfView;
    m_bSampleFieldOfView = other.m_bSampleFieldOfView;
    std::memcpy(m_Frame, other.m_Frame, sizeof(m_Frame));
    // The structure copy above duplicated the pointer without counting it. This takes the
    // reference that this object's Release will later give back.
    m_Binding.Binding = Granny::AddBindingReference(other.m_Binding.Binding);
    return *this;
}

void CameraAnimation::Release()
{
    ModelKit::FreeLocalPose(m_pPose);
    m_pPose = nullptr;
    Granny::ReleaseControlledAnimation(&m_Binding);
    // Cleared so that the destructor's Release, after an explicit one, finds an empty binding.
    m_Binding = granny_controlled_animation{};
    m_pModel = nullptr;
    m_pFovTrack = nullptr;
    m_fFieldOfView = kDefaultFieldOfView;
    m_bSampleFieldOfView = true;
    ResetFrame();
    m_iBone = 0;
    m_iPoseBytes = 0;
}
} // namespace Graphics
