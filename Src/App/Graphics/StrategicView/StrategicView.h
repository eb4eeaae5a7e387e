#pragma once
// The strategic view's entry points the application calls. So far: the reference image a script
// lays over the flat map. The image object lives for the whole run; main thread only.
#include <cstdint>

namespace StrategicView
{
struct StrategicViewReferenceMap;
}

// The run's reference-map object.
StrategicView::StrategicViewReferenceMap& StrategicView_GetReferenceMap();
// The map's world rectangle (x0, y0, x1, y1) a newly set image is stretched over; a load sets it.
void StrategicView_SetReferenceMapBounds(const float bounds[4]);
// Releases the image; alpha and rectangle stay.
void StrategicView_ReferenceMapClear();
float StrategicView_ReferenceMapGetAlpha();
// Stored as given (not clamped).
void StrategicView_ReferenceMapSetAlpha(float alpha);
// Loads the PNG; on success the rectangle becomes the map's world rectangle. A failed load keeps
// the previous image, rectangle and alpha.
bool StrategicView_ReferenceMapSet(const char16_t* path);
