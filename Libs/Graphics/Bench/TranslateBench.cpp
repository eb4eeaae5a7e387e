// Translating sorted draws into a software-device list: the translation against a memcpy of
// the same draw records, and how many calls the bound-state cache saves.
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/Residency.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace Graphics;

constexpr uint32_t kDraws = 10000;
constexpr uint32_t kStates = 100;
constexpr uint32_t kNodes = 3; // a node holds at most 4,096 draws
// The staged package's shader sets without vertex input.
constexpr uint16_t kPackages[3] = {69, 73, 74};

struct TranslateScene
{
    bool ready = false;
    TextureHandle target = 0;
    DepthTargetHandle depth = 0;
    uint16_t shaderSets[3] = {};
    uint32_t states[kStates] = {};
    CommandStreamNode* nodes[kNodes] = {};
    CommandStream* stream = nullptr;
    // 300 of the draws (three states) in one range: without the cache every draw writes its
    // tables again, which the frame heap only holds for a few hundred draws.
    CommandStream* subset = nullptr;
    std::vector<DrawRecord> records;

    TranslateScene()
    {
        Window::ResetForTests();
        if (!Window::RegisterClass("TranslateBench", &Window::DefWindowProc))
            return;
        Renderer::StartupParams description;
        description.windowed = 1;
        description.window = Window::CreateWindowEx(0, "TranslateBench", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        if (Renderer::Startup(description) != 0 || !Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR))
            return;
        target = Renderer::CreateRenderTexture({.width = 64, .height = 64}, "Target", 0);
        depth = Renderer::CreateDepthTarget({.width = 64, .height = 64}, 0);
        for (uint32_t p = 0; p < 3; ++p)
            shaderSets[p] = Renderer::CreateShaderPackageInstance(nullptr, 0, kPackages[p]);
        for (uint32_t s = 0; s < kStates; ++s)
        {
            DrawState state{};
            state.shaderPackage = kPackages[s * 3 / kStates];
            state.primitiveType = 4;
            state.primitiveCount = 1 + s;
            states[s] = Renderer::CreateStateBlock(state);
        }
        // Sorted as the recorders sort them: by package, then state.
        for (uint32_t n = 0; n < kNodes; ++n)
            nodes[n] = Renderer::CreateCommandStreamNode({4096, 4096, 0});
        for (uint32_t i = 0; i < kDraws; ++i)
        {
            const uint32_t s = i * kStates / kDraws;
            nodes[i * kNodes / kDraws]->AddDraw(states[s], shaderSets[s * 3 / kStates], 0, 1, 1, 0);
        }
        for (CommandStreamNode* node : nodes)
            records.insert(records.end(), node->GetDraws(), node->GetDraws() + node->GetDrawCount());
        stream = CommandStream::Create({0, 16, 4096, 0, 4, 8, 4, 2, 0}, 0);
        const uint16_t targets[] = {target};
        CommandSetDesc set{};
        set.targetCount = 1;
        set.targets = targets;
        set.depthTarget = depth;
        stream->BeginCommandSet(set, "Draws");
        for (CommandStreamNode* node : nodes)
            stream->AddNodeDraws(node->GetSlot(), 1, 1);
        stream->EndCommandSet();
        subset = CommandStream::Create({0, 16, 4096, 0, 4, 8, 4, 2, 0}, 0);
        subset->BeginCommandSet(set, "Subset");
        subset->AddNodeDrawRange(nodes[0]->GetSlot(), 1, 0, 300);
        subset->EndCommandSet();
        ready = records.size() == kDraws;
    }
    ~TranslateScene()
    {
        CommandStream::Destroy(stream);
        CommandStream::Destroy(subset);
        for (CommandStreamNode* node : nodes)
            Renderer::ReleaseCommandStreamNode(node);
        EndCommandFrame();
        Renderer::Shutdown();
        Window::ResetForTests();
    }
    // One translation of the set into a fresh list (not executed); with countCalls the calls it
    // recorded (counting walks every list of the device, so timed rounds leave it out).
    uint64_t Translate(CommandTranslator& translator) { return Translate(translator, stream, false); }
    uint64_t Translate(CommandTranslator& translator, CommandStream* from, bool countCalls)
    {
        GetNodeDescriptorHeaps(0).frameHeaps[GetRenderContext().frameSlot % kFrameSlots].Reset();
        CmdList* list = CmdListPool::Acquire(0, D3D12_COMMAND_LIST_TYPE_DIRECT);
        if (!list)
            return 0;
        ID3D12RootSignature* root = Internal::GetSharedRootSignature();
        list->Begin(D3D12_COMMAND_LIST_TYPE_DIRECT, root, 16);
        const SubmissionEntry entry{&from->GetSets()[0], from};
        if (countCalls)
            D3D12Test::TakeRecordedCallCount();
        translator.TranslateRange(*list, root, &entry, 0, 0);
        const uint64_t calls = countCalls ? D3D12Test::TakeRecordedCallCount() : 1;
        // Resolved and gathered as submission would (not executed), so the list starts over.
        list->ResolveStates();
        ID3D12CommandList* lists[CmdList::kMaxGathered];
        ResidencySet* sets[CmdList::kMaxGathered];
        list->Gather(lists, sets);
        CmdListPool::Release(list);
        return calls;
    }
};

// Minor and major page faults of the process so far: a measured round that faults is
// measuring the kernel, not the code.
uint64_t PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_minflt) + uint64_t(usage.ru_majflt);
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n == 0 ? 0.0 : (n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2);
}

template <class Work> double Microseconds(Work& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is one translation and one memcpy, timed back to back (their order swapped
// every other round) so a loaded machine slows both alike. Both sides work on memory made and
// touched before the first measured round: the memcpy's destination is written once before,
// and the translation reuses the same pooled list, whose recording storage keeps its capacity.
// The reported time is the translation's; the limit is on the ratio of the medians.
void BM_TranslateSortedDrawsAgainstMemcpy(benchmark::State& state)
{
    TranslateScene scene;
    if (!scene.ready)
    {
        state.SkipWithError("the renderer or the draws could not be set up");
        return;
    }
    CommandTranslator& translator = CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, 1);
    const size_t bytes = scene.records.size() * sizeof(DrawRecord);
    std::vector<DrawRecord> copy(scene.records.size());
    std::memset(static_cast<void*>(copy.data()), 0xFF, bytes); // pre-faulted
    const auto translate = [&] { benchmark::DoNotOptimize(scene.Translate(translator)); };
    const auto memcopy = [&] {
        std::memcpy(copy.data(), scene.records.data(), bytes);
        benchmark::ClobberMemory();
    };
    for (int i = 0; i < 10; ++i) // warm-up: caches, branch predictors, every buffer at its size
    {
        translate();
        memcopy();
    }
    std::vector<double> translated, copied;
    const uint64_t faultsBefore = PageFaults();
    bool swap = false;
    for (auto _ : state)
    {
        double t = 0, m = 0;
        if (swap)
        {
            m = Microseconds(memcopy);
            t = Microseconds(translate);
        }
        else
        {
            t = Microseconds(translate);
            m = Microseconds(memcopy);
        }
        swap = !swap;
        translated.push_back(t);
        copied.push_back(m);
        state.SetIterationTime(t * 1e-6);
    }
    const uint64_t faults = PageFaults() - faultsBefore;
    const double translateUs = Median(translated), memcpyUs = Median(copied);
    const double ratio = memcpyUs > 0 ? translateUs / memcpyUs : 0.0;
    state.counters["translate_us"] = translateUs;
    state.counters["memcpy_us"] = memcpyUs;
    state.counters["ratio"] = ratio;
    state.counters["translate_best_us"] = *std::min_element(translated.begin(), translated.end());
    state.counters["memcpy_best_us"] = *std::min_element(copied.begin(), copied.end());
    state.counters["faults_per_round"] = double(faults) / double(translated.size());

    // The subset with the cache off: every bind issued again.
    const uint64_t cached = scene.Translate(translator, scene.subset, true);
    translator.bindCache = false;
    const uint64_t uncached = scene.Translate(translator, scene.subset, true);
    translator.bindCache = true;
    state.counters["calls_cached"] = double(cached);
    state.counters["calls_uncached"] = double(uncached);
    state.counters["call_ratio"] = cached ? double(uncached) / double(cached) : 0.0;
    // Printed as well: a run that misses a limit shows no counters.
    std::printf("translate %.1f us, memcpy %.1f us (medians of %zu rounds), ratio %.2f, page faults per round %.2f; "
                "calls cached %llu, uncached %llu\n",
                translateUs, memcpyUs, translated.size(), ratio, double(faults) / double(translated.size()),
                static_cast<unsigned long long>(cached), static_cast<unsigned long long>(uncached));
    D3D12Test::TakeDrawLog();
    D3D12Test::TakeDeviceErrors();
    // Limits: eight times copying the draw records; the cache saves at least five times the calls.
    if (ratio > 8.0)
        state.SkipWithError("translation costs more than eight copies of the draw records");
    else if (cached == 0 || uncached < 5 * cached)
        state.SkipWithError("the bound-state cache saves less than five times the calls");
}
BENCHMARK(BM_TranslateSortedDrawsAgainstMemcpy)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
