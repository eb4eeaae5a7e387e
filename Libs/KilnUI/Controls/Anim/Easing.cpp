/*
 * Finds an easing function by code or by name in one table and applies it to a progress. The code
 * is the row index, so the table order and the AnimFunction values must stay in step.
 */
#include "KilnUI/Controls/Anim/Easing.h"

#include <cmath>
#include <strings.h>

namespace KilnUI
{
namespace
{
float Linear(float t, float)
{
    // NaN fails the comparison and gives 0 as well.
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}
float Square(float t, float power)
{
    return powf(t, power);
}
float Root(float t, float power)
{
    // Undoes Square for the same power: 0.25 with power 2 gives 0.5.
    return powf(t, 1.0f / power);
}
float OutSine(float t, float)
{
    return sinf(t * 1.5707964f);
}
float OutQuad(float t, float)
{
    return (2.0f - t) * t;
}
float OutQuint(float t, float)
{
    // At t = 0.5, u is -0.5 and its fifth power -0.03125, which gives 0.96875: fast at first, slow
    // at the end.
    const float u = t - 1.0f;
    return u * u * u * u * u + 1.0f;
}

constexpr EasingRow kRows[] = {
    {"Linear", &Linear},   {"Square", &Square},   {"Root", &Root},
    {"OutSine", &OutSine}, {"OutQuad", &OutQuad}, {"OutQuint", &OutQuint},
};
constexpr int32_t kRowCount = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));
// Checks the number of rows only; their order has to be kept by hand.
static_assert(kRowCount == ANIM_OUT_QUINT + 1, "one row per function, in code order");
} // namespace

const EasingRow* GetEasingRows(uint32_t& count)
{
    count = static_cast<uint32_t>(kRowCount);
    return kRows;
}

float Ease(int32_t function, float t, float power)
{
    const EasingRow& row = function > 0 && function < kRowCount ? kRows[function] : kRows[ANIM_LINEAR];
    return row.ease(t, power);
}

int32_t FindEasing(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < kRowCount; ++i)
        if (strcasecmp(name, kRows[i].name) == 0)
            return i;
    return -1;
}
} // namespace KilnUI
