#pragma once
// The time-of-day clock as the world view's core drives it: the core reaches the clock only
// through this face (MakeWorldViewTimeOfDayClock), in its load, create, frame, console, wonder
// movie and shutdown steps and the frame's lighting.
#include <cstdint>
#include <memory>

namespace Lighting
{
class CubeMapBlender;
class GameLighting;
struct EnvironmentCubeArray;
struct LightEnvironment;
} // namespace Lighting

namespace WorldView
{
class TimeOfDayClock;

// Mode 1: value is a speed in hours per second; any other mode: value is a duration in
// seconds. ease: cubic ease-out.
struct TimeOfDayTransition
{
    uint32_t mode = 0;
    float value = 0.0f;
    uint8_t ease = 0;
};

// The graphics options the clock reads at load ("AmbientTimeOfDay", "DefaultTimeOfDay").
struct TimeOfDayOptions
{
    bool ambientTimeOfDay = false;
    double defaultTimeOfDay = 12.0;
};

class WorldViewTimeOfDayClock
{
public:
    virtual ~WorldViewTimeOfDayClock() = default;
    virtual void Init() = 0;
    virtual void Load(const Lighting::GameLighting* lighting, const TimeOfDayOptions& options) = 0;
    virtual void Create(uint32_t lightingSet) = 0;

    virtual void SetConfiguredTime(float hours) = 0;
    virtual void SetAmbientTime(float hours) = 0;
    virtual void SetSpeed(float hoursPerMinute) = 0;
    virtual void SetAnimating(bool animating) = 0;
    virtual void SetCurrentSet(uint32_t lightingSet) = 0;
    virtual void StartTransition(uint32_t toSet, float toTime, const TimeOfDayTransition& parameters) = 0;
    virtual void ReturnToAmbient(const TimeOfDayTransition& parameters) = 0;
    virtual void Advance(float dt) = 0;

    virtual float GetTime() const = 0;
    virtual void EvaluateLighting(Lighting::LightEnvironment& out) const = 0;
    virtual void BlendCubes(const Lighting::EnvironmentCubeArray& destination,
                            const Lighting::LightEnvironment& environment, uint32_t worker) = 0;

    virtual bool IsAnimating() const = 0;
    virtual float GetSpeed() const = 0;
    virtual float GetConfiguredTime() const = 0;
    virtual float GetAmbientTime() const = 0;
    virtual uint32_t GetCurrentSet() const = 0;
    virtual uint32_t GetTargetSet() const = 0;
    virtual const Lighting::CubeMapBlender& GetBlender() const = 0;
    virtual const Lighting::GameLighting* GetLighting() const = 0;
};

std::unique_ptr<WorldViewTimeOfDayClock> MakeWorldViewTimeOfDayClock();
} // namespace WorldView
