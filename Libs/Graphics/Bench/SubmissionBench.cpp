// Frame submission of 2,000 draw sets (20,000 draws): one set per recording job on four
// workers (thread mode 2) against every set recorded inline on one thread (thread mode 1).
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Platform/Jobs/JobManager.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
using namespace Graphics;

// Records the same 20,000 draws for every frame, lets SubmitFrame turn them into device work in a
// chosen thread mode, and times that call alone. A round is a fixed cycle: Record fills the nodes
// and the stream, SubmitFrame consumes them, the draw log is taken to count what was drawn, and
// IncFrame empties everything for the next Record. The first benchmark compares the modes and
// checks both draw counts and speed-up; the second runs a single mode.
constexpr uint32_t kSets = 2000;
constexpr uint32_t kDrawsPerSet = 10;
constexpr uint32_t kSubmissionNodes = 5; // a node holds at most 4,096 draws
// 20,000 / 5 = 4,000 draws, below the node limit. It is also a multiple of kDrawsPerSet, so 400
// whole sets fit a node and none spans two; Record relies on this.
constexpr uint32_t kDrawsPerNode = kSets * kDrawsPerSet / kSubmissionNodes;
constexpr uint16_t kSubmissionPackages[3] = {69, 73, 74};

struct SubmissionScene
{
    bool ready = false;
    TextureHandle target = 0;
    DepthTargetHandle depth = 0;
    uint16_t shaderSets[3] = {};
    uint32_t states[3] = {};
    CommandStreamNode* nodes[kSubmissionNodes] = {};
    CommandStream* stream = nullptr;

    SubmissionScene()
    {
        Window::ResetForTests();
        if (!Window::RegisterClass("SubmissionBench", &Window::DefWindowProc))
            return;
        // Raised before Startup, and put back to 0 only after the renderer has shut down.
        SetFrameDescriptorCount(1000000);
        Renderer::StartupParams description;
        description.windowed = 1;
        description.window = Window::CreateWindowEx(0, "SubmissionBench", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        if (Renderer::Startup(description) != 0 || !Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR))
            return;
        target = Renderer::CreateRenderTexture({.width = 64, .height = 64}, "Target", 0);
        depth = Renderer::CreateDepthTarget({.width = 64, .height = 64}, 0);
        for (uint32_t p = 0; p < 3; ++p)
        {
            shaderSets[p] = Renderer::CreateShaderPackageInstance(nullptr, 0, kSubmissionPackages[p]);
            DrawState state{};
            state.shaderPackage = kSubmissionPackages[p];
            state.primitiveType = 4;
            // One, two and three primitives, so the state blocks differ in more than their
            // package.
            state.primitiveCount = 1 + p;
            states[p] = Renderer::CreateStateBlock(state);
        }
        for (CommandStreamNode*& node : nodes)
            node = Renderer::CreateCommandStreamNode({4096, 4096, 0});
        stream = CommandStream::Create({0, 16, 4096, 0, kSets, 8, 4, 2, 0}, 0);
        // Reached only when everything before it worked; an early return leaves ready false and
        // the callers skip.
        ready = stream != nullptr;
    }
    ~SubmissionScene()
    {
        // The stream and the nodes are given back while the renderer is still running; Shutdown
        // comes after them.
        CommandStream::Destroy(stream);
        for (CommandStreamNode* node : nodes)
            Renderer::ReleaseCommandStreamNode(node);
        Renderer::IncFrame();
        Renderer::Shutdown();
        SetFrameDescriptorCount(0);
        Window::ResetForTests();
    }
    // The frame's draws and sets, recorded again (the frame step resets them).
    bool Record()
    {
        // Neighbouring draws use different states and shader sets (d % 3), so every set of ten
        // contains all three. AddDraw fails on a full node: with 4,000 draws already in it, a
        // second Record without the frame step would run past 4,096.
        for (uint32_t n = 0; n < kSubmissionNodes; ++n)
            for (uint32_t d = 0; d < kDrawsPerNode; ++d)
                if (!nodes[n]->AddDraw(states[d % 3], shaderSets[d % 3], 0, 1, 1, 0))
                    return false;
        // The set description only points to this array, so it has to stay alive through the loop
        // below.
        const uint16_t targets[] = {target};
        CommandSetDesc set{};
        set.targetCount = 1;
        set.targets = targets;
        set.depthTarget = depth;
        for (uint32_t s = 0; s < kSets; ++s)
        {
            // Position of the set's first draw over all nodes. Set 437 starts at draw 4,370, which
            // is node 1 at offset 370, and covers 370 to 379. Set 399 ends exactly at the last
            // draw of node 0.
            const uint32_t draw = s * kDrawsPerSet;
            const uint32_t index = stream->BeginCommandSet(set, "Draws");
            stream->AddNodeDrawRange(nodes[draw / kDrawsPerNode]->GetSlot(), 1, draw % kDrawsPerNode, kDrawsPerSet);
            stream->EndCommandSet();
            stream->Submit(index);
        }
        return true;
    }
    // Best time of SubmitFrame alone over the rounds, in microseconds; the draws executed.
    double Submit(int32_t mode, int rounds, size_t& draws)
    {
        // Chosen before the first frame of the rounds, and left in place on return.
        GetRendererSettings().threadMode = mode;
        double fastest = 1e30;
        for (int i = 0; i < rounds; ++i)
        {
            // A return of 0 marks a failed recording, since a completed series returns a measured
            // time; draws then keeps its earlier value.
            if (!Record())
                return 0;
            const auto start = std::chrono::steady_clock::now();
            Renderer::SubmitFrame();
            const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
            fastest = std::min(fastest, elapsed.count());
            // Read outside the timed span. Taking the log in every round keeps the count to one
            // frame, so draws ends up with the last round's number, not a sum.
            draws = D3D12Test::TakeDrawLog().size();
            // Needed before the next Record, and not timed.
            Renderer::IncFrame();
        }
        return fastest;
    }
};

void BM_SubmitFrameJobsAgainstInline(benchmark::State& state)
{
    Platform::JobManager::Init(5); // four workers beside the waiting thread
    {
        // The inner block destroys the scene, and the renderer with it, before the job manager is
        // shut down below.
        SubmissionScene scene;
        if (!scene.ready)
        {
            state.SkipWithError("the renderer or the scene could not be set up");
            Platform::JobManager::Shutdown();
            return;
        }
        double inlineUs = 0, jobsUs = 0, aggregateUs = 0;
        size_t inlineDraws = 0, jobDraws = 0, aggregateDraws = 0;
        // Best of 20 frames each: on a shared machine the recording workers of some frames
        // are descheduled, which the fastest frame shows least.
        for (auto _ : state)
        {
            inlineUs = scene.Submit(kThreadModeNoCommandLists, 20, inlineDraws);
            jobsUs = scene.Submit(kThreadModeCommandLists, 20, jobDraws);
            aggregateUs = scene.Submit(kThreadModeAggregate, 20, aggregateDraws);
        }
        // For comparison: aggregate ranges (about a hundred sets per job).
        state.counters["aggregate_us"] = aggregateUs;
        // Printed as well as counted, because a run that ends in an error shows no counters.
        std::printf("aggregate ranges on 4 recording workers: %.0f us (%zu draws)\n", aggregateUs, aggregateDraws);
        // May be 0 when the number is not known. The speed-up limit then does not apply, just as
        // with fewer than four cores, where four workers cannot all run at once.
        const unsigned cores = std::thread::hardware_concurrency();
        // Inline 3,000 us against 1,000 us with jobs gives 3.0. A failed recording has a time of
        // 0, and the test avoids dividing by it.
        const double ratio = jobsUs > 0 ? inlineUs / jobsUs : 0;
        state.counters["inline_us"] = inlineUs;
        state.counters["jobs_us"] = jobsUs;
        state.counters["speedup"] = ratio;
        state.counters["cores"] = cores;
        std::printf("SubmitFrame %u sets: inline %.0f us (%zu draws), 4 recording workers %.0f us (%zu draws), "
                    "speed-up %.2f on %u cores\n",
                    kSets, inlineUs, inlineDraws, jobsUs, jobDraws, ratio, cores);
        // Every mode draws every draw: the recording workers carry their frame-heap chunks
        // from list to list, so a list per set does not run the heap out.
        state.counters["inline_draws"] = double(inlineDraws);
        state.counters["job_draws"] = double(jobDraws);
        // Draw counts come before speed, because a mode that loses draws would look faster than it
        // is. Each mode has to reach 2,000 * 10 = 20,000.
        if (inlineDraws != kSets * kDrawsPerSet || jobDraws != kSets * kDrawsPerSet ||
            aggregateDraws != kSets * kDrawsPerSet)
            state.SkipWithError("a thread mode did not draw every draw");
        else if (cores >= 4 && ratio < 2.5)
            state.SkipWithError("recording jobs are less than 2.5 times faster than inline recording");
        D3D12Test::TakeDeviceErrors();
    }
    Platform::JobManager::Shutdown();
}
BENCHMARK(BM_SubmitFrameJobsAgainstInline)->Iterations(1)->Unit(benchmark::kMicrosecond);

// One thread mode alone, for profiling: 50 frames of the same scene.
void BM_SubmitFrameInMode(benchmark::State& state)
{
    Platform::JobManager::Init(5);
    {
        SubmissionScene scene;
        if (!scene.ready)
        {
            state.SkipWithError("the renderer or the scene could not be set up");
            Platform::JobManager::Shutdown();
            return;
        }
        double us = 0;
        size_t draws = 0;
        // The thread mode comes from the registered argument. The warm-up frames are among the 50,
        // but the minimum hides them.
        for (auto _ : state)
            us = scene.Submit(int32_t(state.range(0)), 50, draws);
        state.counters["best_us"] = us;
        state.counters["draws"] = double(draws);
        D3D12Test::TakeDeviceErrors();
    }
    Platform::JobManager::Shutdown();
}
// Registers two separate runs, one for each thread mode listed, each with its own scene and job
// manager.
BENCHMARK(BM_SubmitFrameInMode)
    ->Arg(kThreadModeNoCommandLists)
    ->Arg(kThreadModeCommandLists)
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);
} // namespace
