/*
 * Holds the process-wide set of strategic-view art consumers and the table that pairs each
 * registered name with its member of the set. Registration walks the table, and other code can
 * walk the same rows to reach the consumers of any set it owns.
 */
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"

#include "Graphics/ArtDefs/ArtDefManager.h"

#include <iterator>

namespace StrategicView
{
namespace
{
using Set = StrategicViewArtConsumers;

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. Each picks its member from the set passed in, so no row is tied to one instance.
constexpr StrategicViewConsumerRow kRows[] = {
    {"StrategicView_Properties", [](Set& s) -> IArtDefConsumer& { return s.properties; }},
    {"StrategicView_Sprite", [](Set& s) -> IArtDefConsumer& { return s.sprites; }},
    {"StrategicView_Route", [](Set& s) -> IArtDefConsumer& { return s.routes; }},
    {"StrategicView_TerrainType", [](Set& s) -> IArtDefConsumer& { return s.terrainTypes; }},
    {"StrategicView_TerrainBlendCorners", [](Set& s) -> IArtDefConsumer& { return s.blendCorners; }},
    {"StrategicView_TerrainBlend", [](Set& s) -> IArtDefConsumer& { return s.blends; }},
    {"StrategicView_Translate", [](Set& s) -> IArtDefConsumer& { return s.translate; }},
    {"Overlay", [](Set& s) -> IArtDefConsumer& { return s.overlay; }},
};

// Art the strategic view needs only once a game view exists.
constexpr uint32_t kGameArtGroup = 1;
} // namespace

StrategicViewArtConsumers& GetArtConsumers()
{
    // Constructed on the first call; C++ guarantees that concurrent first calls construct it once.
    static StrategicViewArtConsumers s_Consumers;
    return s_Consumers;
}

std::span<const StrategicViewConsumerRow> ConsumerRows()
{
    return kRows;
}

void RegisterArtConsumers(ArtDefManager& manager, StrategicViewArtConsumers& consumers)
{
    // The manager receives addresses inside `consumers`, so that object must stay in place for as
    // long as the manager may use them.
    for (const StrategicViewConsumerRow& row : kRows)
        manager.RegisterConsumer(row.name, &row.consumer(consumers), kGameArtGroup);
}
} // namespace StrategicView
