#pragma once
// The private animation a bar or meter owns to move its shown percent: it is not in the control
// tree, shows nothing itself and hands each progress to its owner's callback.
#include "KilnUI/Controls/Anim/AnimControl.h"
#include "KilnUI/Core/ClassStatics.h"

namespace KilnUI
{
class BarAnim : public AnimControl
{
public:
    // From `cache`, playing once at speed 1, reporting to `callback` with `target`; null when the
    // cache has no memory left.
    static BarAnim* Create(CacheId cache, void* target, ProgressCallbackFn callback);
    explicit BarAnim(CacheId cache);

    void DestroyControl() override;
    void ApplyProgress(float) override {}

private:
    CacheId m_eCache;
};
} // namespace KilnUI
