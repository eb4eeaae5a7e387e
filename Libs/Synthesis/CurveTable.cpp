/*
 * Blends three neighbouring control values per sample into a table whose memory the caller owns
 * and must keep alive while the table is read.
 */
#include "Synthesis/CurveTable.h"

#include <algorithm>
#include <cmath>

namespace Synthesis
{
void BuildCurveTable(CurveTable& table, const float* values, uint32_t valueCount, uint32_t sampleCount, float* out)
{
    table.samples = out;
    table.count = sampleCount;
    if (out == nullptr || sampleCount == 0)
        return;
    if (values == nullptr || valueCount < 2)
    {
        const float only = values != nullptr && valueCount == 1 ? values[0] : 0.0f;
        std::fill(out, out + sampleCount, only);
        return;
    }
    const uint32_t last = valueCount - 1;
    const double range = static_cast<double>(valueCount - 2);
    for (uint32_t i = 0; i < sampleCount; ++i)
    {
        // Five values and four samples give range 3 and p = 0, 1, 2, 3. At p = 3, t is 0, so the
        // sample is half of values[3] plus half of values[4].
        const double p = sampleCount > 1 ? range * i / (sampleCount - 1) : 0.0;
        const uint32_t k = std::min(static_cast<uint32_t>(std::floor(p)), last);
        const double t = p - k;
        const double a = values[k];
        const double b = values[std::min(k + 1, last)];
        const double c = values[std::min(k + 2, last)];
        out[i] = static_cast<float>((1.0 - t) * (1.0 - t) * 0.5 * a + (0.5 + t - t * t) * b + t * t * 0.5 * c);
    }
}
} // namespace Synthesis
