/*
 * Squares the map's longer side and resets a generator run's counts.
 */
#include "Graphics/WorldView/Clutter/ClutterGenerator.h"

float ClutterMapSpan2(int32_t mapWidth, int32_t mapHeight)
{
    const float span = static_cast<float>(mapWidth > mapHeight ? mapWidth : mapHeight);
    // Multiplied as floats, so no integer can overflow: 106 by 66 gives 11,236.
    return span * span;
}

namespace ClutterGenerator
{
void Generate(const ClutterGeneratorContext&, ClutterGeneratorRun& run)
{
    run.count = 0;
    run.candidateCount = 0;
}

float HexKernel(float, float, float)
{
    return 0.0f;
}
} // namespace ClutterGenerator
