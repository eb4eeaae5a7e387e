// Building the world map's view for a camera tilted 35 degrees over an 84 x 54 wrapping map,
// against one plain 4 x 4 matrix product measured in the same run: the view is built once a
// frame, and should cost at most 200 products (about 140 with the rows solved in closed form).
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
RenderViewCamera TiltedCamera()
{
    constexpr float kTilt = 35.0f * 3.14159265f / 180.0f;
    constexpr float kDistance = 2500.0f;
    RenderViewCamera camera;
    ZhqMatrixRow::LookAt(camera.view, {0.0f, -kDistance * std::sin(kTilt), kDistance * std::cos(kTilt)},
                         {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ZhqMatrixRow::PerspectiveFov(camera.projection, 0.7853982f, 16.0f / 9.0f, 10.0f, 10000.0f);
    camera.nearValue = 10.0f;
    camera.farValue = 10000.0f;
    return camera;
}

void BuildTiltedWorldView(benchmark::State& state)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {84, 54}, true, 64);
    const RenderViewCamera camera = TiltedCamera();
    ViewTargetDesc target;
    target.width = 1920;
    target.height = 1080;
    RenderView view;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            RenderView::InitWorldView(view, nullptr, target, camera, 0.0, 0.016f, grid, {0.3f, 0.2f, 0.9f}, 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BuildTiltedWorldView);

void MatrixProduct(benchmark::State& state)
{
    ZhqMatrixRow a = TiltedCamera().view;
    const ZhqMatrixRow b = TiltedCamera().projection;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        ZhqMatrixRow out;
        ZhqMatrixRow::Multiply(out, a, b);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(MatrixProduct);
} // namespace
