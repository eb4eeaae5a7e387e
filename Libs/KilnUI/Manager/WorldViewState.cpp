/*
 * Stores the frame's world copies and multiplies each view by the projection once, so readers do
 * no matrix work.
 */
#include "KilnUI/Manager/WorldViewState.h"

namespace KilnUI
{
void WorldViewState::Publish(uint32_t count, const ZhqVector3* offsets, const ZhqMatrixRow* views,
                             const ZhqMatrixRow& projectionMatrix)
{
    copyCount = count < kMaxCopies ? count : kMaxCopies;
    if (!offsets || !views)
        copyCount = 0;
    projection = projectionMatrix;
    for (uint32_t i = 0; i < copyCount; ++i)
    {
        copyOffsets[i] = offsets[i];
        copyViews[i] = views[i];
        copyViewProjections[i] = ZhqMatrixRow::Multiply(views[i], projectionMatrix);
    }
}

void WorldViewState::Clear()
{
    // Old entries stay in the arrays, so readers must stop at copyCount.
    copyCount = 0;
}
} // namespace KilnUI
