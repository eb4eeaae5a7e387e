#pragma once
// Keeps clutter and other placed objects out of rivers and the sea: every river line and
// coastline of the terrain's feature lines becomes a triangle-strip blocker in the world
// view's blocker database, rivers with kind mask 1 and coastlines with kind mask 2. On a map
// that wraps in x, lines near the seam get copies shifted by the world width so both sides
// are blocked. Built once at world-view creation; the blockers live until the database shuts
// down, after which Release drops the list and frees the shared points.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

class BlockerDatabase;
struct Blocker;

namespace Engine
{
class SplineSet;
}

// The map's x range; its width is the wrap period.
struct FeaturelineMapRange
{
    float minX = 0.0f;
    float maxX = 0.0f;
    bool wraps = false;
};

class FeaturelineBlockerManager
{
public:
    static constexpr uint32_t kRiverKinds = 1;
    static constexpr uint32_t kCoastKinds = 2;
    static constexpr float kSeamMargin = 10.0f;
    static constexpr float kRiverExtraHalfWidth = 2.0f;
    static constexpr float kCoastHalfWidth = 10.0f;

    // Replaces any earlier build; returns the number of blockers made (nulls included).
    uint32_t Build(const Engine::SplineSet& splines, BlockerDatabase& blockers, const FeaturelineMapRange& range);
    void Release();

    // One entry per strip, in build order; null where the database refused the strip.
    const std::vector<Blocker*>& GetBlockers() const { return m_Blockers; }
    const std::vector<ZhqVector2>& GetPoints() const { return m_Points; }
    uint32_t GetRefusedCount() const { return m_uRefused; }

private:
    std::vector<Blocker*> m_Blockers;
    std::vector<ZhqVector2> m_Points; // sized once per build, so strips may point into it
    uint32_t m_uRefused = 0;
};
