// One update of a playing 200-mesh wonder whose visibility does not change, against walking
// the same 200 visibility tracks in a plain loop, in the same run. Goal: the update at most
// 3x the plain walk (evaluating the tracks is the work; the push only compares bits).
#include "Graphics/WorldView/WonderMovieSystem/WonderMovie.h"
#include "Platform/TextHash.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace WonderMovies;
constexpr uint32_t kMeshes = 200;

// Takes every message and does nothing with it.
class QuietVis final : public WonderMovieVisPort
{
public:
    WonderVisId CreateModelVis(uint32_t, const WonderMovieVisCreate&) override { return 1; }
    void DestroyModelVis(uint32_t, WonderVisId) override {}
    void AddModelInstance(uint32_t, WonderVisId, const WonderMovieAsset&, uint32_t, uint32_t, uint32_t) override {}
    void AddAttachmentInstance(uint32_t, WonderVisId, const WonderMovieAttachmentAsset&, uint32_t, uint32_t, uint32_t,
                               uint32_t) override
    {
    }
    // Only the three visibility calls are counted, so the count shows changes of visibility and
    // ignores fades, times and states.
    void SetSubmeshVisible(uint32_t, WonderVisId, uint32_t, uint32_t, bool) override { ++messages; }
    void SetAttachmentVisible(uint32_t, WonderVisId, uint32_t, bool) override { ++messages; }
    void SetBindingVisible(uint32_t, WonderVisId, uint32_t, uint32_t, bool) override { ++messages; }
    void SetFade(uint32_t, WonderVisId, float) override {}
    void SetTint(uint32_t, WonderVisId, const float*) override {}
    void SetGameTime(uint32_t, WonderVisId, double) override {}
    void SetInstanceParam(uint32_t, WonderVisId, float, float) override {}
    void SetStateValue(uint32_t, WonderVisId, uint32_t) override {}
    void RequestState(uint32_t, WonderVisId, uint32_t, uint32_t) override {}
    uint64_t messages = 0;
};

// The tracks, groups and asset point into this object's own members, so a copy would still refer
// to the original. Both benchmarks build it in place.
struct BenchWonder
{
    std::vector<std::string> names;
    std::vector<ModelKit::CurveKey> keys;
    std::vector<ModelKit::CurveTrack> tracks;
    std::vector<ModelKit::TrackGroup> groups;
    std::vector<ModelKit::TrackGroup*> groupPointers;
    ModelKit::Animation reveal{};
    WonderMovieAsset asset;

    BenchWonder()
    {
        // The room must be reserved before the loop: groups keep pointers into names and tracks,
        // and tracks into keys, and a vector that grew would leave them dangling.
        names.reserve(kMeshes);
        keys.reserve(kMeshes * 4);
        tracks.reserve(kMeshes);
        groups.reserve(kMeshes);
        WonderMovieModel& model = asset.models.emplace_back();
        for (uint32_t i = 0; i < kMeshes; ++i)
        {
            names.push_back("Mesh" + std::to_string(i));
            // Every mesh shows from 0 s to the end: four keys, as an authored step has.
            for (float t : {0.0f, 20.0f, 40.0f, 60.0f})
                keys.push_back({t, 1.0f});
            // Each track owns four consecutive keys, so mesh 3 reads keys 12 to 15.
            tracks.push_back({"Bone", "visibility", 4, &keys[i * 4]});
            groups.push_back(ModelKit::TrackGroup{names[i].c_str(), 0, 0, nullptr, 0, nullptr, 1, &tracks[i]});
            model.meshes.push_back({names[i], Platform::HashString(names[i].c_str()), {"Bone"}, {{{0}}}, {}});
            model.bindings.push_back({i, 0, i});
        }
        // Addresses are taken only after every group has been added.
        for (ModelKit::TrackGroup& group : groups)
            groupPointers.push_back(&group);
        reveal = ModelKit::Animation{"Reveal", 60.0f, 1.0f / 30.0f, int32_t(kMeshes), groupPointers.data()};
        asset.revealAnimation = &reveal;
    }
};

void BM_WonderMovieUpdateNoChange(benchmark::State& state)
{
    BenchWonder wonder;
    QuietVis vis;
    WonderMovie movie;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    movie.Init(0, &wonder.asset, 1, identity, WonderMovieSystems{&vis, nullptr, nullptr, nullptr}, {});
    movie.StartReveal(0);
    // Taken after StartReveal, so messages posted while setting up do not count as changes.
    const uint64_t first = vis.messages;
    float time = 1.0f;
    for (auto _ : state)
    {
        movie.Update(0, 1.0f / 60.0f, time, false);
        // Time runs from 1 to about 50 seconds and starts over, staying inside the 0 to 60 second
        // keys. Their value is 1 throughout, so no mesh changes at the jump back either.
        time = time < 50.0f ? time + 1.0f / 60.0f : 1.0f;
    }
    // Checked after the loop to keep it out of the timing; a message would mean the benchmark
    // measured something other than an unchanged frame.
    if (vis.messages != first)
        state.SkipWithError("a frame without change posted messages");
}
BENCHMARK(BM_WonderMovieUpdateNoChange);

// The baseline: the same tracks at the same sequence of times, with only the comparison against
// zero and a byte store added.
void BM_VisibilityTracksPlainWalk(benchmark::State& state)
{
    BenchWonder wonder;
    std::vector<uint8_t> visible(kMeshes);
    float time = 1.0f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kMeshes; ++i)
            visible[i] = ModelKit::EvaluateCurveTrack(wonder.tracks[i], time, 1.0f) > 0.0f;
        // Without this the compiler could drop the evaluations, as nothing else reads the results.
        benchmark::DoNotOptimize(visible.data());
        time = time < 50.0f ? time + 1.0f / 60.0f : 1.0f;
    }
}
BENCHMARK(BM_VisibilityTracksPlainWalk);
} // namespace
