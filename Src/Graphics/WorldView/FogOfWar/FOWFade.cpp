/*
 * Finds the plots a view covers and moves each plot's fog weights along its fade. FOWFade_Update
 * walks the map's state grid and hands each plot's primary record to FOWFade_Step, which takes its
 * targets from FOWFade_Ends and mixes them with Blend. The record itself carries the fade from
 * frame to frame, and its two weights are what FOWMask_Entry reads. FOWContext_GetViewPlotRect
 * turns the view's corners into a plot rectangle.
 */
#include "Graphics/WorldView/FogOfWar/FOWFade.h"

#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>

namespace
{
void RoundToHex(const ZhqMatrixRow& worldToHex, float x, float y, int32_t& q, int32_t& r)
{
    const ZhqVector2 hex = ZhqMatrixRow::TransformCoord2(ZhqVector2{x, y}, worldToHex);
    // A corner that is not a number or lies far off any map rounds to the origin's hex.
    constexpr float kFar = 1.0e7f;
    ZhqVector4 cube = {0.0f, 0.0f, 0.0f, 1.0f};
    if (std::fabs(hex.x) < kFar && std::fabs(hex.y) < kFar)
        cube = {hex.x, hex.y, -hex.x - hex.y, 1.0f};
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    q = static_cast<int32_t>(cube.x);
    r = static_cast<int32_t>(cube.y);
}

bool Usable(float seconds)
{
    return std::isfinite(seconds) && seconds >= 0.0f;
}
} // namespace

FOWPlotRect FOWContext_GetViewPlotRect(const ZhqMatrixRow& worldToHex, const float worldMin[2], const float worldMax[2],
                                       bool wrapsX, bool clamp, int32_t width, int32_t height)
{
    int32_t q0, r0, q1, r1;
    RoundToHex(worldToHex, worldMin[0], worldMin[1], q0, r0);
    RoundToHex(worldToHex, worldMax[0], worldMax[1], q1, r1);
    FOWPlotRect rect;
    // Axial to offset: the column is q plus half the row, rounded down. A low corner in hex (3, 5)
    // is column 5, so x0 and y0 are both 4; as the high corner it gives x1 = 7 and y1 = 7.
    rect.x0 = q0 + (r0 >> 1) - 1;
    rect.y0 = r0 - 1;
    rect.x1 = q1 + (r1 >> 1) + 2;
    rect.y1 = r1 + 2;
    if (clamp)
    {
        rect.y0 = std::clamp(rect.y0, 0, std::max(height, 0));
        rect.y1 = std::clamp(rect.y1, 0, std::max(height, 0));
        // Columns of a wrapping map stay unclamped, below 0 or past the width, and FOWMask_Entry
        // folds them back onto the map.
        if (!wrapsX)
        {
            rect.x0 = std::clamp(rect.x0, 0, std::max(width, 0));
            rect.x1 = std::clamp(rect.x1, 0, std::max(width, 0));
        }
    }
    return rect;
}

FOWFadeEnds FOWFade_Ends(uint8_t previous, uint8_t visibility)
{
    if (visibility == 0)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    if (visibility == 1)
    {
        if (previous == 0)
            return {1.0f, 1.0f, 1.0f, 0.0f};
        if (previous == 2)
            return {0.0f, 1.0f, 0.0f, 0.0f};
        return {1.0f, 1.0f, 0.0f, 0.0f};
    }
    if (previous == 0)
        return {1.0f, 0.0f, 1.0f, 0.0f};
    if (previous == 1)
        return {1.0f, 0.0f, 0.0f, 0.0f};
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

namespace
{
float Blend(float start, float end, float p)
{
    // p is itself the value, since FOWFade_Ends gives only 0 or 1: at p = 0.25 a rising weight is
    // 0.25 and a falling one 0.75.
    if (end > start)
        return std::min(p, 1.0f);
    if (end < start)
        return std::max(1.0f - p, 0.0f);
    return end;
}
} // namespace

void FOWFade_Step(PlotFadeRecord& record, uint8_t visibility, bool inView, float seconds)
{
    if (!record.active)
    {
        if (visibility == 0)
            record.fogWeight = record.fullFogWeight = 1.0f;
        else if (visibility == 1)
        {
            record.fogWeight = 1.0f;
            record.fullFogWeight = 0.0f;
        }
        return; // visible: the ending fade left both at 0
    }
    const FOWFadeEnds ends = FOWFade_Ends(record.previousState & PlotVisibilityMap::kStateMask, visibility);
    // Times from outside (negative, infinite, not a number) end the fade at once.
    const bool usable = Usable(record.delay) && Usable(record.duration) && Usable(record.elapsed);
    // The test uses the time before this frame's is added. With delay 0.5, duration 1 and elapsed
    // 1.4, a step of 0.2 gives p = 1.1, which Blend caps; the next step finds 1.6 past 1.5 and
    // closes the record. A zero duration never reaches the division.
    if (usable && inView && record.duration > 0.0f && record.elapsed <= record.delay + record.duration)
    {
        // A bad frame time counts as 0, so the fade pauses instead of jumping.
        record.elapsed += std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
        if (record.elapsed < record.delay)
        {
            record.fogWeight = ends.fogStart;
            record.fullFogWeight = ends.fullFogStart;
            return;
        }
        const float p = (record.elapsed - record.delay) / record.duration;
        record.fogWeight = Blend(ends.fogStart, ends.fogEnd, p);
        record.fullFogWeight = Blend(ends.fullFogStart, ends.fullFogEnd, p);
        return;
    }
    record.elapsed = 0.0f;
    record.active = 0;
    record.fogWeight = ends.fogEnd;
    record.fullFogWeight = ends.fullFogEnd;
}

void FOWFade_Update(PlotVisibilityMap& map, const FOWPlotRect& view, float seconds)
{
    const uint8_t* states = map.GetStates();
    if (!states)
        return;
    const int32_t width = map.GetWidth(), height = map.GetHeight();
    for (int32_t y = 0; y < height; ++y)
    {
        // Both upper bounds count as in view here, whereas FOWMask_Build stops before them.
        const bool rowInView = y >= view.y0 && y <= view.y1;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t visibility =
                states[static_cast<size_t>(x) + static_cast<size_t>(y) * width] & PlotVisibilityMap::kStateMask;
            if (visibility > 2)
                continue;
            const bool inView = rowInView && x >= view.x0 && x <= view.x1;
            FOWFade_Step(map.GetFade(0, x, y), visibility, inView, seconds);
        }
    }
}
