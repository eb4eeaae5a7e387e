#pragma once
// The feature grid's build-time line lists: which stored river ribbons and coastline runs
// pass each plot.
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FeatureGrid;
class FeatureLineStore;
namespace Engine
{
class SplineSet;
}

namespace FeatureGridLines
{
struct PlotLineLists
{
    static constexpr uint32_t kPerPlot = 12;
    struct List
    {
        uint32_t handles[kPerPlot];
        uint32_t count;
    };
    std::vector<List> lists;
    uint32_t dropped = 0; // handles past a plot's twelfth

    void Init(size_t plots);
    // Not appended twice in a row; past twelve the handle is dropped and counted.
    void Add(size_t plot, uint32_t handle);
};

// Adaptive sampling of equally spaced samples: the indices' parameters (0 ... 1) kept, where
// the summed chord deviation passes limit or the chords turn by more than the cosine allows.
std::vector<float> SampleParameters(const std::vector<ZhqVector2>& samples, float limit, float cosine);

void Collect(const Engine::SplineSet& splines, const FeatureGrid& grid, FeatureLineStore& store, PlotLineLists& lists);
} // namespace FeatureGridLines
