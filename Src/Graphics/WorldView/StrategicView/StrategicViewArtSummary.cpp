/*
 * Builds the summary line by asking the art manager about each consumer in the table, then
 * printing the sizes of the lists those consumers hold.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewArtSummary.h"

#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"

#include <cstdio>

namespace StrategicView
{
std::string StrategicView_DescribeArt(const ArtDefManager* manager, StrategicViewArtConsumers& art)
{
    uint32_t configured = 0;
    std::string missing;
    for (const StrategicViewConsumerRow& row : ConsumerRows())
    {
        // A null manager puts every consumer on the missing list. The first name is introduced by
        // "; not configured: " and later ones by a comma, so two missing consumers read "; not
        // configured: A, B".
        if (manager && manager->IsConsumerLoaded(&row.consumer(art)))
            ++configured;
        else
            missing += std::string(missing.empty() ? "; not configured: " : ", ") + row.name;
    }
    // The buffer takes only the fixed text and the numbers, and snprintf cuts at its size. The
    // missing names are joined on afterwards as a string, so their length is not limited by it.
    char text[512];
    std::snprintf(text, sizeof text,
                  " Strategic view art: %u of %zu consumers configured (%zu terrain types, %u sprite definitions, "
                  "%zu position sets, %zu routes, %zu terrain blends, %zu blend corners, %zu overlay fills, %zu "
                  "terrains translated)",
                  configured, ConsumerRows().size(), art.terrainTypes.Types().size(), art.sprites.DefinitionCount(),
                  art.sprites.PositionSets().size(), art.routes.Routes().size(), art.blends.Blends().size(),
                  art.blendCorners.Corners().size(), art.overlay.Fills().size(), art.translate.TerrainCount());
    return text + missing;
}
} // namespace StrategicView
