/*
 * Hands the UI's world-view state each visible map copy's sideways offset with the cascades'
 * matrices and projection, or empties that state.
 */
#include "App/GameViewState/GameViewWorldAnchors.h"

#include "Graphics/Common/RenderGlobals.h"
#include "KilnUI/Manager/WorldViewState.h"

#include <algorithm>

namespace App
{
void PublishWorldAnchorState(const RenderGlobalsShadowCascades& cascades)
{
    constexpr uint32_t kMax = KilnUI::WorldViewState::kMaxCopies;
    static_assert(kMax == RenderGlobalsShadowCascades::kMaxCascades, "one anchor copy per cascade");
    // The offsets array has kMax slots, so a larger cascade count is cut to fit.
    const uint32_t count = std::min(cascades.count, kMax);
    ZhqVector3 offsets[kMax] = {};
    for (uint32_t i = 0; i < count; ++i)
        offsets[i] = {cascades.splits[i].distance, 0.0f, 0.0f};
    KilnUI::GetWorldViewState().Publish(count, offsets, cascades.matrices, cascades.projection);
}

void ClearWorldAnchorState()
{
    KilnUI::GetWorldViewState().Clear();
}
} // namespace App
