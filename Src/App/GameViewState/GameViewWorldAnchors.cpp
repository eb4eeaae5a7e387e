#include "App/GameViewState/GameViewWorldAnchors.h"

#include "Graphics/Scene/RenderView.h"
#include "KilnUI/Manager/WorldViewState.h"

#include <algorithm>

namespace App
{
void PublishWorldAnchorState(const RenderView& view)
{
    constexpr uint32_t kMax = KilnUI::WorldViewState::kMaxCopies;
    const uint32_t count = std::min(view.GetWrapCopyCount(), kMax);
    ZhqVector3 offsets[kMax] = {};
    ZhqMatrixRow views[kMax] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        float offset[2];
        view.GetWrapCopyOffset(offset, i);
        offsets[i] = {offset[0], 0.0f, 0.0f};
        ZhqMatrixRow translation;
        view.GetWrapTranslation(translation, i);
        views[i] = ZhqMatrixRow::Multiply(translation, view.view);
    }
    KilnUI::GetWorldViewState().Publish(count, offsets, views, view.projection);
}

void ClearWorldAnchorState()
{
    KilnUI::GetWorldViewState().Clear();
}
} // namespace App
