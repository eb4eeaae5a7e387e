#pragma once
// The plot visibility states (0 hidden, 1 revealed, 2 visible) as the scene reads them. The fog
// of war's visibility grid fills it; the scene does not know the fog.
#include <cstdint>

class PlotVisibilityQuery
{
public:
    virtual ~PlotVisibilityQuery() = default;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // No wrap: 0 outside the grid.
    virtual uint8_t GetPlotState(int32_t x, int32_t y) const = 0;
};
