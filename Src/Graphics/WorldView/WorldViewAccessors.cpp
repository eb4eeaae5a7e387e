// What the application, the Lua libraries and the debug overlays read of the world view.
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/WorldViewTimeOfDay.h"

using namespace WorldViewInternal;

// This getter and the next two read the state directly and don't ask whether a job holds it, so
// they are for the main thread while the view is not lent.
float WorldView_GetAmbientTimeOfDay()
{
    return GetWorldViewState().timeOfDay.GetAmbientTime();
}

float WorldView_GetAmbientTimeOfDaySpeed()
{
    return GetWorldViewState().timeOfDay.GetSpeed();
}

int32_t WorldView_IsAmbientTimeOfDayAnimating()
{
    // Reduced to exactly 1 or 0, as the return type is an integer.
    return GetWorldViewState().timeOfDay.IsAnimating() ? 1 : 0;
}

void WorldView_SetAmbientTimeOfDay(float value)
{
    // The debug panel's slider may move while a job of the application holds the view.
    WorldViewState* state = PublishedWorldViewState();
    // A null state means that a job holds the view. It must be tested before disabled is read, and
    // in both cases the new time is dropped, not kept for later.
    if (state && !state->disabled)
        state->timeOfDay.SetAmbientTime(value);
}

void WorldView_SetAmbientTimeOfDaySpeed(float speed)
{
    // Unlike the time's setter, this one and the next take the state without asking whether it is
    // lent, so they must not be called while a job has it.
    WorldViewState& state = GetWorldViewState();
    if (!state.disabled)
        state.timeOfDay.SetSpeed(speed);
}

void WorldView_SetAmbientTimeOfDayAnimating(uint8_t animating)
{
    WorldViewState& state = GetWorldViewState();
    if (!state.disabled)
        state.timeOfDay.SetAnimating(animating != 0);
}

void WorldView_GetSunDirection(ZhqVector3& out)
{
    const WorldViewState& state = GetWorldViewState();
    // A disabled view gives straight up, so callers get a usable unit vector and need no test of
    // their own.
    out = state.disabled ? ZhqVector3{0.0f, 0.0f, 1.0f} : GetSunDirection(state.timeOfDay);
}

ZhqVector3 WorldView_GetSunDirection()
{
    ZhqVector3 sun;
    // Goes through the other form, so both give the same answer for a disabled view.
    WorldView_GetSunDirection(sun);
    return sun;
}

// The debug overlays read these every frame, also while a job of the application holds the view.
float WorldView_GetRenderedTimeOfDay()
{
    // Null while a job holds the view; the overlay then shows 0 instead of reading a clock that
    // the job may be changing.
    const WorldViewState* state = PublishedWorldViewState();
    return state ? state->timeOfDay.GetTime() : 0.0f;
}

void WorldView_GetTerrainBakeCopyCounts(uint32_t* bakes, uint32_t* copies)
{
    const WorldViewState* state = PublishedWorldViewState();
    // Each pointer is tested by itself, so a caller can ask for one count and pass null for the
    // other.
    if (bakes)
        *bakes = state ? state->terrain.GetBakeCount() : 0u;
    if (copies)
        *copies = state ? state->terrain.GetCopyCount() : 0u;
}

int32_t WorldView_GetTerrainState()
{
    // A yes or no about the current frame, not a list of states: 1 when the terrain baked in it,
    // else 0.
    return GetWorldViewState().terrain.BakedThisFrame() ? 1 : 0;
}

bool WorldView_GetUnitVisPosition(ZhqVector3& out, uint64_t unitId)
{
    const Graphics::UnitContext& units = GetWorldViewState().units;
    // The position is written before it is known whether the visual exists, so `out` is
    // overwritten on failure too. Callers must go by the returned bool, since (0, 0) can also be a
    // real position.
    const ZhqVector2 position = units.GetVisPosition(unitId);
    out = {position.x, position.y, 0.0f};
    return units.Find(unitId) != nullptr;
}

Graphics::VisualEffectSystem& WorldView_GetVisualEffectSystem()
{
    return GetWorldViewState().effects;
}

void WorldView_GetVFXStats(Graphics::VisualEffectStats& out)
{
    const WorldViewState* state = PublishedWorldViewState();
    // The && binds before the ?:, so a null state is never followed and both the lent and the
    // disabled case give fresh zero statistics.
    out = state && !state->disabled ? state->effects.GetStats() : Graphics::VisualEffectStats{};
}
