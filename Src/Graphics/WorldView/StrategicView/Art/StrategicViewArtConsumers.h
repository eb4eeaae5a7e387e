#pragma once
// The strategic view's eight art consumers, process-lifetime objects that every load and hot
// reload of their art configures on the art manager's load job. The readers (cell grid,
// builders, event handlers) use them on the main thread once the pass has finished.
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewProperties.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTranslateConsumer.h"

#include <cstdint>
#include <span>

class ArtDefManager;

namespace StrategicView
{
struct StrategicViewArtConsumers
{
    StrategicViewPropertiesConsumer properties;
    StrategicViewSpriteConsumer sprites;
    StrategicViewRouteConsumer routes;
    StrategicViewTerrainTypeConsumer terrainTypes;
    StrategicViewTerrainBlendCornersConsumer blendCorners;
    StrategicViewTerrainBlendConsumer blends;
    StrategicViewTranslateConsumer translate;
    StrategicViewOverlayConsumer overlay;
};

// The process-wide set.
StrategicViewArtConsumers& GetArtConsumers();

struct StrategicViewConsumerRow
{
    const char* name;
    IArtDefConsumer& (*consumer)(StrategicViewArtConsumers& set);
};
// The registration table, "Overlay" last.
std::span<const StrategicViewConsumerRow> ConsumerRows();

// Registers each consumer of `consumers` under its name (once per manager).
void RegisterArtConsumers(ArtDefManager& manager, StrategicViewArtConsumers& consumers);
} // namespace StrategicView
