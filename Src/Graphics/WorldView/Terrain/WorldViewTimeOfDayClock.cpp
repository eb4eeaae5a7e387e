/*
 * Puts a concrete TimeOfDayClock behind the abstract interface that the world view drives, so code
 * that holds the interface needs no definition of the clock. Each override passes its arguments
 * unchanged to the clock's method of the same name and returns its result as is. The adapter adds
 * no checks and no state beyond the clock, so the rules on order and ranges are the clock's own.
 * The factory at the end is the way to get one.
 */
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"

#include "Graphics/WorldView/Terrain/TimeOfDayClock.h"

namespace WorldView
{
namespace
{
class TimeOfDayClockFace final : public WorldViewTimeOfDayClock
{
public:
    void Init() override { m_Clock.Init(); }
    void Load(const Lighting::GameLighting* lighting, const TimeOfDayOptions& options) override
    {
        m_Clock.Load(lighting, options);
    }
    void Create(uint32_t lightingSet) override { m_Clock.Create(lightingSet); }

    void SetConfiguredTime(float hours) override { m_Clock.SetConfiguredTime(hours); }
    void SetAmbientTime(float hours) override { m_Clock.SetAmbientTime(hours); }
    // The rate is in hours per minute, while a mode 1 transition takes hours per second: 60 here
    // is the same rate as 1 there.
    void SetSpeed(float hoursPerMinute) override { m_Clock.SetSpeed(hoursPerMinute); }
    void SetAnimating(bool animating) override { m_Clock.SetAnimating(animating); }
    void SetCurrentSet(uint32_t lightingSet) override { m_Clock.SetCurrentSet(lightingSet); }
    void StartTransition(uint32_t toSet, float toTime, const TimeOfDayTransition& parameters) override
    {
        m_Clock.StartTransition(toSet, toTime, parameters);
    }
    void ReturnToAmbient(const TimeOfDayTransition& parameters) override { m_Clock.ReturnToAmbient(parameters); }
    void Advance(float dt) override { m_Clock.Advance(dt); }

    float GetTime() const override { return m_Clock.GetTime(); }
    void EvaluateLighting(Lighting::LightEnvironment& out) const override { m_Clock.EvaluateLighting(out); }
    void BlendCubes(const Lighting::EnvironmentCubeArray& destination, const Lighting::LightEnvironment& environment,
                    uint32_t worker) override
    {
        m_Clock.BlendCubes(destination, environment, worker);
    }

    bool IsAnimating() const override { return m_Clock.IsAnimating(); }
    float GetSpeed() const override { return m_Clock.GetSpeed(); }
    float GetConfiguredTime() const override { return m_Clock.GetConfiguredTime(); }
    float GetAmbientTime() const override { return m_Clock.GetAmbientTime(); }
    uint32_t GetCurrentSet() const override { return m_Clock.GetCurrentSet(); }
    uint32_t GetTargetSet() const override { return m_Clock.GetTargetSet(); }
    const Lighting::CubeMapBlender& GetBlender() const override { return m_Clock.GetBlender(); }
    const Lighting::GameLighting* GetLighting() const override { return m_Clock.GetLighting(); }

private:
    // Held by value, so the clock lives exactly as long as this adapter.
    TimeOfDayClock m_Clock;
};
} // namespace

// Runs neither Init nor Load on the new clock; the caller does both through the interface.
std::unique_ptr<WorldViewTimeOfDayClock> MakeWorldViewTimeOfDayClock()
{
    return std::make_unique<TimeOfDayClockFace>();
}
} // namespace WorldView
