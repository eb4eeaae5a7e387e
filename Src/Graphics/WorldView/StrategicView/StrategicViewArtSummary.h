#pragma once
// What the last load pass left in the strategic view's eight art consumers, as one line of
// "Renderer.log" a game: how many the art manager configured and what their lists hold, so a
// run shows at once when a consumer missed its art.
#include <string>

class ArtDefManager;

namespace StrategicView
{
struct StrategicViewArtConsumers;

// " Strategic view art: C of 8 consumers configured (...)"; the consumers the manager has not
// configured are named after the counts. Without a manager none is configured.
std::string StrategicView_DescribeArt(const ArtDefManager* manager, StrategicViewArtConsumers& art);
} // namespace StrategicView
