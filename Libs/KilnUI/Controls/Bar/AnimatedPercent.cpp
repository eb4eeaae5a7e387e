/*
 * Moves a percent in a straight line from Start to Target: Retarget sets up the move, Update
 * drives the animation, and the owner turns its records into percents with At.
 */
#include "KilnUI/Controls/Bar/AnimatedPercent.h"

#include "KilnUI/Controls/Bar/BarAnim.h"

namespace KilnUI
{
void AnimatedPercent::Attach(CacheId cache, void* owner, AnimControl::ProgressCallbackFn callback)
{
    Anim = BarAnim::Create(cache, owner, callback);
}

void AnimatedPercent::Release()
{
    if (Anim)
        Anim->DestroyControl();
    Anim = nullptr;
}

void AnimatedPercent::Update(float dt)
{
    if (Anim)
        Anim->Update(dt);
}

bool AnimatedPercent::Retarget(float percent, float& show)
{
    Target = percent;
    if (!Anim)
        return false;
    if (Speed > 0.0f)
    {
        // Starting from the shown percent lets a move be redirected halfway without a jump.
        Start = Shown;
        Anim->SetSpeed(Speed);
        Anim->BranchResetAnimation();
        Anim->Play();
        show = Start;
    }
    else
    {
        Anim->Stop();
        show = percent;
    }
    return true;
}

float AnimatedPercent::At(const AnimProgressRecord* record) const
{
    const float t = record ? record->Progress : 1.0f;
    // From 0.2 to 1.0, progress 0.25 gives 0.15 + 0.25 = 0.4.
    return (1.0f - t) * Start + t * Target;
}
} // namespace KilnUI
