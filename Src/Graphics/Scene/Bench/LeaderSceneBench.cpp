// Recording one leader frame (a leader of twelve nodes and two wig passes before a
// background, a three-light rig, bloom) against recording as many empty command sets, in the
// same run: the frame should cost at most three times the empty sets, so its work is binding
// and drawing, not building.
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/Scene/LeaderScreen/Tests/LeaderFixture.h"
#include "Graphics/SubmissionList.h"
#include "Window/Window.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

// The renderer, stage and fixtures that both benchmarks share. Any setup step that fails returns
// early with ready still false, and the benchmarks then skip with an error instead of recording.
struct Scene : LeaderTest::LeaderStage
{
    bool ready = false;
    std::unique_ptr<LeaderTest::FixtureLeader> leader;
    std::unique_ptr<LeaderTest::FixtureLeader> background;
    std::unique_ptr<LeaderTest::FixtureRig> rig;
    LeaderCamera camera;
    BloomMipChain bloom;
    // Command sets in one recorded frame, measured once at setup; it sets how many empty sets the
    // other benchmark records per round.
    uint32_t setsPerFrame = 0;

    Scene()
    {
        Window::ResetForTests();
        if (!Window::RegisterClass("LeaderSceneBench", &Window::DefWindowProc))
            return;
        Graphics::Renderer::StartupParams params;
        params.windowed = 1;
        params.window =
            Window::CreateWindowEx(0, "LeaderSceneBench", u"t", Window::WS_POPUP, 0, 0, int(kWidth), int(kHeight));
        params.width = kWidth;
        params.height = kHeight;
        if (Graphics::Renderer::Startup(params) != 0)
            return;
        if (!CreateStage(kWidth, kHeight, 1024, {"LeaderBench", "LeaderBench", "LeaderBench"}, 28))
            return;
        std::vector<LeaderTest::FixtureNode> opaque;
        // Twelve opaque nodes of mixed kinds, with 0, 2, 4 and 6 used twice, so the frame does not
        // draw one kind throughout.
        for (uint16_t kind : {0, 1, 2, 3, 4, 6, 8, 32, 0, 2, 4, 6})
            opaque.push_back({kind});
        leader = std::make_unique<LeaderTest::FixtureLeader>(opaque, std::vector<LeaderTest::FixtureNode>{{8}, {2}},
                                                             std::vector<LeaderTest::FixtureNode>{{26}, {26}},
                                                             std::vector<LeaderTest::FixtureNode>{{20}, {20}}, 2);
        background = std::make_unique<LeaderTest::FixtureLeader>(
            std::vector<LeaderTest::FixtureNode>{{6}, {6}}, std::vector<LeaderTest::FixtureNode>{},
            std::vector<LeaderTest::FixtureNode>{}, std::vector<LeaderTest::FixtureNode>{}, 0);
        rig = std::make_unique<LeaderTest::FixtureRig>(3);
        // The rig and both actors are handed over as pointers to entries inside the fixtures,
        // which is why the scene owns those fixtures for its whole life.
        LeaderScene_SetLightRig(renderer, &rig->entry);
        LeaderScene_SetActor(renderer, &leader->entry, 0, 7);
        LeaderScene_SetActor(renderer, &background->entry, 1, 7);
        camera.aspect = float(kWidth) / float(kHeight);
        bloom.Create(kWidth, kHeight);
        // One frame is recorded outside any timing to learn its set count, read before EndFrame as
        // in the timed loop. Record runs with its default here, so the count is that of a frame
        // with bloom, and the empty sets match the Arg(1) run rather than Arg(0).
        Record();
        setsPerFrame = Graphics::SubmissionList::GetCount();
        EndFrame();
        // A frame with no sets counts as a failed setup, since there would be nothing to compare
        // against.
        ready = setsPerFrame > 0;
    }
    ~Scene()
    {
        // The stage and the bloom chain are released while the renderer is still up; its shutdown
        // has to come after them.
        ReleaseStage();
        bloom.Release();
        Graphics::Renderer::Shutdown();
        Window::ResetForTests();
    }
    // Records one whole frame without ending it; the caller reads the submission count and then
    // calls EndFrame. The animation is requested again on every call, so its cost is part of each
    // frame.
    void Record(bool bloomDisabled = false)
    {
        ZhqModelFramework::AnimationRequest request = {};
        request.Init(1, 2);
        LeaderScene_RequestAnimation(renderer, 0, request);
        const float clear[4] = {1.3f, 0.3f, 0.3f, 1.0f};
        LeaderScene_Render(renderer, clear, frame, camera, &bloom, false, true, true, bloomDisabled);
    }
};

Scene& GetScene()
{
    // Built on the first call and kept until the process exits, so the window and renderer start
    // once however often the library calls the benchmarks.
    static Scene s_Scene;
    return s_Scene;
}

// range(0): 1 with the bloom chain (the leader screen's default), 0 with colour keys only.
void RecordOneLeaderFrame(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no renderer");
        return;
    }
    const bool bloomDisabled = state.range(0) == 0;
    uint32_t sets = 0;
    for (auto _ : state)
    {
        scene.Record(bloomDisabled);
        sets = Graphics::SubmissionList::GetCount();
        scene.EndFrame();
    }
    state.counters["sets"] = double(sets);
}
BENCHMARK(RecordOneLeaderFrame)->Arg(1)->Arg(0);

void RecordAsManyEmptyCommandSets(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no renderer");
        return;
    }
    Graphics::CommandStreamDesc desc = {};
    // Room for one round of empty sets; the stream is reused by every round, each closed by
    // EndFrame.
    desc.nodeDraws = 16;
    desc.commandSets = scene.setsPerFrame;
    desc.stateRecords = 1;
    Graphics::CommandStream* stream = Graphics::CommandStream::Create(desc, 0);
    const uint16_t target = scene.frame.mainColor;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < scene.setsPerFrame; ++i)
        {
            stream->BeginCommandSet(31, 1, &target, 0, nullptr, 0, "Empty", 0);
            const uint32_t set = stream->EndCommandSet();
            // EndCommandSet can return kNoRecord, in which case there is no set to submit.
            if (set != Graphics::kNoRecord)
                stream->Submit(set);
        }
        benchmark::DoNotOptimize(Graphics::SubmissionList::GetCount());
        // Ending the frame is inside the timed loop here as well, so both benchmarks pay for it.
        LeaderTest::EndFrame({stream});
    }
    Graphics::CommandStream::Destroy(stream);
    state.counters["sets"] = double(scene.setsPerFrame);
}
BENCHMARK(RecordAsManyEmptyCommandSets);
} // namespace
