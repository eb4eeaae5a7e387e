#pragma once
// The arithmetic of a graph's axes: the interval a scale divides by, the multiples of a number
// interval that get labels, the multiples of a tick interval that get ticks, and label texts.
// Both runs are capped so that a tiny interval over a wide axis stays bounded.
#include <cstddef>
#include <cstdint>

namespace KilnUI::GraphAxes
{
inline constexpr uint32_t kMaxMarksPerAxis = 1000;

// An empty interval (min == max) becomes one of width 1 centred on it.
void ScaleInterval(float& min, float& max);

// The labels of an axis: values (first + i) * interval for i < count, ascending, with first
// = ceil(min * (1 / interval)). `cut` tells that the run was longer than the cap.
struct LabelRun
{
    double first = 0.0;
    uint32_t count = 0;
    bool cut = false;
    float Value(float interval, uint32_t i) const { return float(first + double(i)) * interval; }
};
LabelRun Labels(float min, float max, float interval);

// The ticks of an axis: values (first - i) * interval for i < count, from the highest
// multiple at or below max downwards while the value is at least min.
struct TickRun
{
    double first = 0.0;
    uint32_t count = 0;
    bool cut = false;
    float Value(float interval, uint32_t i) const { return float(first - double(i)) * interval; }
};
TickRun Ticks(float min, float max, float interval);

// "%f" without trailing zeros and then without a trailing point, in the C number format.
void FormatLabel(float value, char* out, size_t size);
} // namespace KilnUI::GraphAxes
