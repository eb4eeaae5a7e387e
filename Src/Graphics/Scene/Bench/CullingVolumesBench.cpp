// Filling a culling set from a render view of four map copies with shadow casters against
// SetFromMatrix of the same eight slots, in the same run: the view adds the silhouette
// extrusion of each copy's caster volume to the same plane work.
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/RenderView.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <benchmark/benchmark.h>

namespace
{
RenderView FourCopyView()
{
    RenderView view;
    view.flags = RenderView::kFlagShadows;
    view.firstCopy = -1;
    view.lastCopy = 2;
    view.wrapWidth = 160.0f;
    ZhqMatrixRow camera, projection;
    ZhqMatrixRow::LookAt(camera, {0.0f, -60.0f, 80.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ZhqMatrixRow::PerspectiveFov(projection, 0.8f, 16.0f / 9.0f, 1.0f, 300.0f);
    view.viewProjection = ZhqMatrixRow::Multiply(camera, projection);
    view.lightDirection = ZhqVector3{0.3f, 0.2f, 0.9f}.Normalized();
    ZhqMatrixRow lightView, lightProjection;
    ZhqMatrixRow::LookAt(lightView, view.lightDirection * 200.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::OrthoOffCenter(lightProjection, -120.0f, 120.0f, -120.0f, 120.0f, 1.0f, 400.0f);
    view.lightMatrix = ZhqMatrixRow::Multiply(lightView, lightProjection);
    view.sceneMin = {-80.0f, -80.0f, -2.0f};
    return view;
}

void BuildCullingVolumesFourCopiesWithCasters(benchmark::State& state)
{
    const RenderView view = FourCopyView();
    CullingVolumeSet volumes;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(view.BuildCullingVolumes(volumes, true, 0.0f, false));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BuildCullingVolumesFourCopiesWithCasters);

void SetFromMatrixOfTheSameEightSlots(benchmark::State& state)
{
    const RenderView view = FourCopyView();
    CullingVolumeSet volumes;
    for (auto _ : state)
    {
        volumes.Reset();
        for (uint32_t i = 0; i < 4; ++i)
        {
            ZhqMatrixRow translation;
            view.GetWrapTranslation(translation, i);
            volumes.SetFromMatrix(4 * i, ZhqMatrixRow::Multiply(translation, view.viewProjection));
            volumes.SetFromMatrix(4 * i + 2, ZhqMatrixRow::Multiply(translation, view.lightMatrix));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(SetFromMatrixOfTheSameEightSlots);
} // namespace
