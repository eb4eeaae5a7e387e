/*
 * Works out which multiples of an interval fall on an axis and how their numbers are written.
 * Labels counts upwards from the low end and Ticks downwards from the high end, both up to the
 * shared cap.
 */
#include "KilnUI/Controls/Graph/GraphAxes.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace KilnUI::GraphAxes
{
void ScaleInterval(float& min, float& max)
{
    if (min == max)
    {
        // For example, 5 and 5 become 4.5 and 5.5.
        min -= 0.5f;
        max += 0.5f;
    }
}

LabelRun Labels(float min, float max, float interval)
{
    LabelRun run;
    if (!(interval > 0.0f))
        return run;
    // The products in single precision, as the labels were always placed.
    const float step = 1.0f / interval;
    // With min 1, max 9 and interval 2, step is 0.5, first is 1 and last is 4, giving labels 2, 4,
    // 6 and 8.
    const double first = std::ceil(double(min * step));
    const double last = std::floor(double(max * step));
    if (!std::isfinite(first) || !std::isfinite(last) || last < first)
        return run;
    const double count = last - first + 1.0;
    run.first = first;
    run.cut = count > double(kMaxMarksPerAxis);
    run.count = run.cut ? kMaxMarksPerAxis : uint32_t(count);
    return run;
}

TickRun Ticks(float min, float max, float interval)
{
    TickRun run;
    if (!(interval > 0.0f))
        return run;
    const double first = std::floor(double(max / interval));
    if (!std::isfinite(first) || !std::isfinite(min))
        return run;
    run.first = first;
    // Walk down as drawing does, comparing each value in single precision.
    uint32_t count = 0;
    // With min 1, max 9 and interval 2, the walk takes 8, 6, 4 and 2 and stops at 0.
    while (count < kMaxMarksPerAxis && run.Value(interval, count) >= min)
        ++count;
    run.count = count;
    run.cut = count == kMaxMarksPerAxis && run.Value(interval, count) >= min;
    return run;
}

void FormatLabel(float value, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text) - 1, double(value), std::chars_format::fixed, 6);
    size_t length = result.ec == std::errc() ? size_t(result.ptr - text) : 0;
    text[length] = 0;
    if (std::memchr(text, '.', length))
    {
        // "2.500000" becomes "2.5", and "3.000000" loses its zeros and then the point.
        while (length > 0 && text[length - 1] == '0')
            --length;
        if (length > 0 && text[length - 1] == '.')
            --length;
    }
    if (length >= size)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = 0;
}
} // namespace KilnUI::GraphAxes
