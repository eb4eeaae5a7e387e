#pragma once
// The animated percent that bars and meters share: the percent shown, the one moved to, where
// the move began, its speed, and the private animation that drives it. The owner shows a
// percent through its own ApplyPercent, which writes `Shown`.
#include "KilnUI/Controls/Anim/AnimControl.h"
#include "KilnUI/Core/ClassStatics.h"

namespace KilnUI
{
class BarAnim;

struct AnimatedPercent
{
    BarAnim* Anim = nullptr;
    float Start = 0.0f;
    float Shown = 0.0f;
    float Target = 0.0f;
    float Speed = 0.0f;

    // Takes the animation from `cache`, reporting to `callback` with `owner`.
    void Attach(CacheId cache, void* owner, AnimControl::ProgressCallbackFn callback);
    // Returns the animation to its cache.
    void Release();
    void Update(float dt);
    // All three percents become `percent` (what a built control starts from).
    void Reset(float percent) { Start = Shown = Target = percent; }
    // Aims at `percent` (kept raw) and tells what to show now: with a speed the move restarts
    // from the shown percent, otherwise it stops and jumps. False, showing nothing, without an
    // animation.
    bool Retarget(float percent, float& show);
    // The percent a progress record stands for; a missing record counts as the end.
    float At(const AnimProgressRecord* record) const;
};
} // namespace KilnUI
