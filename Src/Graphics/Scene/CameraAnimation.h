#pragma once
// A camera path taken from a model: the first bone whose extended data carries a "CameraInfo"
// record is the camera. Sampling the bound animation gives that bone's world placement as a
// camera frame (three unit axes and a position) and a field of view (the animation's "FOV"
// curve, else the record's own). Copies share the binding by reference count, never a pose.
#include "ModelKit/KitPose.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <cstdint>

namespace Graphics
{
class CameraAnimation
{
public:
    static constexpr float kDefaultFieldOfView = 1.0466667f;
    // Local poses up to this size are built on the stack for one sample.
    static constexpr int32_t kStackPoseBytes = 1024;

    CameraAnimation() = default;
    CameraAnimation(const CameraAnimation& other) { *this = other; }
    CameraAnimation& operator=(const CameraAnimation& other);
    ~CameraAnimation() { Release(); }

    // Invalid (empty) when no bone has "CameraInfo" or the animation does not bind to the model.
    static CameraAnimation CreateFromModel(const granny_animation* animation, const granny_model* model);

    // The animation at the clock, placed in the world by `offset` (row-major 4 x 4). An invalid
    // animation changes nothing; a camera bone whose matrix is not finite or not invertible
    // gives the identity frame and the default field of view.
    void Sample(const granny_sample_context& clock, const float offset[16]);
    // Frees the kept pose and releases the binding; the result is the empty animation.
    void Release();

    bool IsValid() const { return m_Binding.Binding != nullptr; }
    const float (&GetFrame() const)[4][4] { return m_Frame; }
    float GetFieldOfView() const { return m_fFieldOfView; }
    // The owner's own field of view: sampling then leaves it alone.
    void SetFieldOfView(float radians) { m_fFieldOfView = radians; }
    void SetSampleFieldOfView(bool sample) { m_bSampleFieldOfView = sample; }
    bool SamplesFieldOfView() const { return m_bSampleFieldOfView; }
    bool HasFieldOfViewTrack() const { return m_pFovTrack != nullptr; }
    int32_t GetBoneIndex() const { return m_iBone; }
    const granny_animation* GetAnimation() const { return m_Binding.Binding ? m_Binding.Binding->Animation : nullptr; }
    bool KeepsPose() const { return m_pPose != nullptr; }

private:
    void ResetFrame();

    granny_controlled_animation m_Binding{};
    const granny_model* m_pModel = nullptr;
    const ModelKit::CurveTrack* m_pFovTrack = nullptr;
    float m_fFieldOfView = kDefaultFieldOfView;
    bool m_bSampleFieldOfView = true;
    float m_Frame[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ModelKit::LocalPose* m_pPose = nullptr;
    int32_t m_iBone = 0;
    int32_t m_iPoseBytes = 0;
};
} // namespace Graphics
