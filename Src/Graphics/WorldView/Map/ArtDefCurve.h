#pragma once
// Small keyed curves that art definitions describe as a collection of elements with a "Time"
// and one value field, as (time, value) pairs sorted by time.
#include <cstdint>

namespace AssetObjects
{
class ArtDefCollection;
}
namespace Platform
{
class Allocator;
}

struct ArtDefCurvePoint
{
    float time;
    float value;
};

// The storage comes from the caller's allocator and belongs to the caller.
struct ArtDefCurve
{
    uint32_t count = 0;
    ArtDefCurvePoint* points = nullptr;
};

// One pair per element, in collection order, then a stable sort by time (equal times keep
// their order). A missing "Time" or value reads 0.0. A null or empty collection, or an
// allocator that gives nothing, leaves count 0 and no storage.
void ArtDefCurve_Read(ArtDefCurve& curve, const char* valueName, const AssetObjects::ArtDefCollection* collection,
                      Platform::Allocator& allocator);
void ArtDefCurve_DegreesToRadians(ArtDefCurve& curve);
