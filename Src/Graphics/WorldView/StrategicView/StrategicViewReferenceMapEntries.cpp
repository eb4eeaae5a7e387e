/*
 * Holds the one reference map and the bounds it is loaded with, behind free functions.
 */
#include "Graphics/WorldView/StrategicView/StrategicView.h"

#include "Graphics/WorldView/StrategicView/ReferenceMap/StrategicViewReferenceMap.h"

#include <cstring>

namespace
{
constinit StrategicView::StrategicViewReferenceMap g_referenceMap;
constinit float g_mapBounds[4] = {0.0f, 0.0f, 100.0f, 100.0f};
} // namespace

StrategicView::StrategicViewReferenceMap& StrategicView_GetReferenceMap()
{
    return g_referenceMap;
}

// The bounds are handed over on loading, so set them before StrategicView_ReferenceMapSet, which
// otherwise uses 0, 0, 100, 100.
void StrategicView_SetReferenceMapBounds(const float bounds[4])
{
    std::memcpy(g_mapBounds, bounds, sizeof g_mapBounds);
}

void StrategicView_ReferenceMapClear()
{
    // Without a texture, Clear is not called and the map's other values stay as they are.
    if (g_referenceMap.m_hTexture != 0)
        g_referenceMap.Clear();
}

float StrategicView_ReferenceMapGetAlpha()
{
    return g_referenceMap.m_fAlpha;
}

void StrategicView_ReferenceMapSetAlpha(float alpha)
{
    g_referenceMap.m_fAlpha = alpha;
}

bool StrategicView_ReferenceMapSet(const char16_t* path)
{
    return g_referenceMap.Load(path, g_mapBounds);
}
