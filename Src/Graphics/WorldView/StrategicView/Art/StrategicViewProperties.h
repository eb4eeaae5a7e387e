/*
 * Holds one block of plain colour and tiling values, which the consumer owns and refills on each
 * Configure.
 */
#pragma once
// The strategic view's colours and terrain tiling ("StrategicView": "Properties").
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

namespace StrategicView
{
// The initialisers are also the reset state: Configure assigns a fresh object and then puts only
// the old tiling back, so a field added here falls back to its initialiser on each load.
struct StrategicViewProperties
{
    float hexGridColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fogOfWarLineColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float movementRangeBorderColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float attackRangeBorderColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float nationalParkBorderColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float greatPeopleBorderColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // (1 / T, 0) and (0, -1 / T); all zero until a properties element is read.
    float terrainTiling[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float coastlineBankVisible[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float coastlineBankRevealed[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float coastlineWaterVisible[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float coastlineWaterRevealed[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class StrategicViewPropertiesConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    // Refers to the member itself, so a kept reference shows the new values after the next
    // Configure.
    const StrategicViewProperties& Get() const { return m_Properties; }

private:
    StrategicViewProperties m_Properties;
};
} // namespace StrategicView
