#pragma once
// The world view's ambient time-of-day clock: hours in [0, 24) that advance while animating,
// and a transition that carries the clock and the lighting set to a target (a wonder reveal)
// and back. The lighting of the current time comes from the game lighting's keyframes, named
// by the current, source and target keyframe hashes.
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/Lighting/TimeOfDay.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"

#include <atomic>
#include <cstdint>

namespace WorldView
{
class TimeOfDayClock
{
public:
    static constexpr uint32_t kTransitionActive = 0x1;
    static constexpr uint32_t kReturnWhenDone = 0x2;
    static constexpr float kLoadSpeed = 1.2f;

    // Releases the evaluator and forgets the lighting.
    void Init();
    // A null lighting is allowed: every keyframe is then missing.
    void Load(const Lighting::GameLighting* lighting, const TimeOfDayOptions& options);
    void Create(uint32_t lightingSet);

    // Non-finite inputs leave the clock as it is (they come from options and the console).
    void SetConfiguredTime(float hours);
    void SetAmbientTime(float hours);
    void SetSpeed(float hoursPerMinute);
    void SetAnimating(bool animating) { m_bAnimating = animating; }

    void StartTransition(uint32_t toSet, float toTime, const TimeOfDayTransition& parameters);
    void ReturnToAmbient(const TimeOfDayTransition& parameters);
    // dt in seconds of real time.
    void Advance(float dt);

    float GetTime() const;
    void EvaluateLighting(Lighting::LightEnvironment& out) const;
    // The sun's direction and colour; left as they are without keyframes.
    void GetSun(ZhqVector3& direction, ZhqVector3& colour) const;
    void BlendCubes(const Lighting::EnvironmentCubeArray& destination, const Lighting::LightEnvironment& environment,
                    uint32_t worker)
    {
        m_Evaluator.BlendCubes(destination, environment, worker);
    }

    bool IsAnimating() const { return m_bAnimating; }
    float GetSpeed() const { return m_fSpeed; }
    float GetConfiguredTime() const { return m_fConfiguredTime; }
    float GetAmbientTime() const { return m_fAmbientTime.load(std::memory_order_relaxed); }
    uint32_t GetCurrentSet() const { return m_uCurrentSet; }
    // The keyframe the clock lights with from now on (the console's "tod config").
    void SetCurrentSet(uint32_t lightingSet) { m_uCurrentSet = lightingSet; }
    uint32_t GetFlags() const { return m_uFlags; }
    // The set a running transition moves to, else the current set.
    uint32_t GetTargetSet() const { return IsTransitioning() ? m_uToSet : m_uCurrentSet; }
    bool IsTransitioning() const { return (m_uFlags & kTransitionActive) != 0; }
    float GetDuration() const { return m_fDuration; }
    uint32_t GetShadowMapSize() const { return m_Evaluator.GetShadowMapSize(); }
    const Lighting::CubeMapBlender& GetBlender() const { return m_Evaluator.GetBlender(); }
    const Lighting::GameLighting* GetLighting() const { return m_pLighting; }

private:
    float DurationFor(float value, uint32_t mode) const;
    // Looks the from, to and current keyframes up and says whether to blend and by how much.
    struct Sets
    {
        const Lighting::TimeOfDayKeyframe* from;
        const Lighting::TimeOfDayKeyframe* to;
        bool blend;
        float factor;
    };
    Sets ResolveSets() const;

    bool m_bAnimating = false;
    float m_fSpeed = kLoadSpeed;
    float m_fConfiguredTime = 0.0f;
    // Set on the main thread; the audio update's job reads it while the frame runs.
    std::atomic<float> m_fAmbientTime{0.0f};
    uint32_t m_uCurrentSet = 0;
    uint32_t m_uFlags = 0;
    float m_fProgress = 0.0f;
    float m_fElapsed = 0.0f;
    float m_fDuration = 0.0f;
    uint8_t m_uEase = 0;
    uint32_t m_uFromSet = 0;
    uint32_t m_uToSet = 0;
    float m_fFromTime = 0.0f;
    float m_fToTime = 0.0f;
    Lighting::LightEnvironmentEvaluator m_Evaluator;
    const Lighting::GameLighting* m_pLighting = nullptr;
};

// Into [0, 24): also for negative hours and for more than one day.
float WrapHours(float hours);
} // namespace WorldView
