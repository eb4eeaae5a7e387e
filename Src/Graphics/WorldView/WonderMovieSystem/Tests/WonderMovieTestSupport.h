#pragma once
// The tests' fixture wonder and the recording systems it posts to.
//
// The wonder: one model with three meshes. "Base" has two bone bindings (B0 shows from 0 s,
// B1 from 5 s), a submesh per binding and the attachment point "Statue" on B1; "Tower" one
// binding (T0 from 8 s); "Plain" has no track group, so it always shows. Mesh bindings: Base's
// B1 (id 100) and Plain's (id 101). One decal model, "Ground" (G0 from 2 s) with one decal.
// The reveal lasts 10 s; the camera path (optional) is the circling camera kit of 2 s.
#include "Graphics/Scene/Tests/CameraKitFixture.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovie.h"
#include "Platform/TextHash.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace WonderMovieTest
{
using namespace WonderMovies;

// Every call as one line, in order.
struct Journal
{
    std::vector<std::string> lines;
    // The attribute lets the compiler check the arguments against the format; the numbers are 2
    // and 3 because the hidden this pointer counts as argument 1.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[256];
        va_list args;
        va_start(args, format);
        // vsnprintf stops at the buffer's size, so a line longer than 255 characters is cut rather
        // than overflowing.
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        lines.emplace_back(text);
    }
    // Hands over the lines and leaves the journal empty, so whatever is read next stems from calls
    // made after this one. Count, in contrast, leaves the lines in place.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        // rfind with position 0 can match at the start of the line and nowhere else, which makes
        // it a prefix test. A prefix ending in a number also matches longer numbers: "destroy vis
        // 2" would count "destroy vis 20" too.
        for (const std::string& line : lines)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

class RecordingVis final : public WonderMovieVisPort
{
public:
    explicit RecordingVis(Journal& journal) : m_Journal(journal) {}
    WonderVisId CreateModelVis(uint32_t, const WonderMovieVisCreate& create) override
    {
        lastCreate = create;
        // The records are copied because the caller's array need not live past this call; tests
        // read lastRecords, not the pointer kept in lastCreate.
        lastRecords.assign(create.records, create.records + create.count);
        m_Journal.Add("create vis %llu records %u radius %.2f", (unsigned long long)(next), create.count,
                      create.boundingRadius);
        live.push_back(next);
        return next++;
    }
    void DestroyModelVis(uint32_t, WonderVisId vis) override
    {
        m_Journal.Add("destroy vis %llu", (unsigned long long)vis);
        // Removes the handle by value, so live holds exactly the vis created and not yet
        // destroyed. An unknown handle still leaves its line in the journal but changes nothing
        // here.
        std::erase(live, vis);
    }
    void AddModelInstance(uint32_t, WonderVisId vis, const WonderMovieAsset&, uint32_t model, uint32_t instance,
                          uint32_t state) override
    {
        m_Journal.Add("model %llu %u at %u state %u", (unsigned long long)vis, model, instance, state);
    }
    void AddAttachmentInstance(uint32_t, WonderVisId vis, const WonderMovieAttachmentAsset&, uint32_t attachment,
                               uint32_t instance, uint32_t parent, uint32_t state) override
    {
        m_Journal.Add("attachment %llu %u at %u on %u state %u", (unsigned long long)vis, attachment, instance, parent,
                      state);
    }
    void SetSubmeshVisible(uint32_t, WonderVisId vis, uint32_t model, uint32_t submesh, bool visible) override
    {
        // The submesh id packs the mesh index in the upper 16 bits and the submesh within that
        // mesh in the lower 16. Id 0x00010000 prints as "1.0", Tower's submesh, and 0x00000001 as
        // "0.1", Base's second one.
        m_Journal.Add("submesh %llu %u %u.%u %d", (unsigned long long)vis, model, submesh >> 16, submesh & 0xFFFF,
                      visible);
    }
    void SetAttachmentVisible(uint32_t, WonderVisId vis, uint32_t attachment, bool visible) override
    {
        m_Journal.Add("attached %llu %u %d", (unsigned long long)vis, attachment, visible);
    }
    void SetBindingVisible(uint32_t, WonderVisId vis, uint32_t model, uint32_t id, bool visible) override
    {
        m_Journal.Add("binding %llu %u %u %d", (unsigned long long)vis, model, id, visible);
    }
    void SetFade(uint32_t, WonderVisId vis, float value) override
    {
        m_Journal.Add("fade %llu %.3f", (unsigned long long)vis, value);
    }
    void SetTint(uint32_t, WonderVisId vis, const float rgb[3]) override
    {
        m_Journal.Add("tint %llu %.2f %.2f %.2f", (unsigned long long)vis, rgb[0], rgb[1], rgb[2]);
    }
    void SetGameTime(uint32_t, WonderVisId vis, double time) override
    {
        m_Journal.Add("time %llu %.2f", (unsigned long long)vis, time);
    }
    void SetInstanceParam(uint32_t, WonderVisId vis, float a, float b) override
    {
        m_Journal.Add("param %llu %.1f %.1f", (unsigned long long)vis, a, b);
    }
    void SetStateValue(uint32_t, WonderVisId vis, uint32_t state) override
    {
        m_Journal.Add("state %llu %u", (unsigned long long)vis, state);
    }
    void RequestState(uint32_t, WonderVisId vis, uint32_t model, uint32_t attachment) override
    {
        m_Journal.Add("animate %llu %s %s", (unsigned long long)vis, Name(model), Name(attachment));
    }

    // Turns a state hash back into text by hashing the known names and comparing, since a hash
    // can't be reversed. A state that is not in the list prints as "?", so a new one has to be
    // added here before tests can match it by name.
    static const char* Name(uint32_t hash)
    {
        for (const char* name : {"ANY", "REVEAL", "WORKED", "CONSTRUCTION", "RUINED", "PILLAGED"})
            if (Platform::HashString(name) == hash)
                return name;
        return "?";
    }

    WonderMovieVisCreate lastCreate;
    std::vector<WonderMovieInstanceRecord> lastRecords;
    std::vector<WonderVisId> live;

private:
    Journal& m_Journal;
    // Starts at 1 because 0 is what a movie reports when it has no vis.
    WonderVisId next = 1;
};

class RecordingFog final : public WonderMovieFogPort
{
public:
    explicit RecordingFog(Journal& journal) : m_Journal(journal) {}
    WonderVisId CreateFogVis(uint32_t) override
    {
        m_Journal.Add("fog create %llu", (unsigned long long)next);
        return next++;
    }
    void SetFogInstances(uint32_t, WonderVisId vis, const WonderMovieFogInstance* instances, uint32_t count) override
    {
        std::string runs;
        // Writes the runs as first+count: "0+2 3+1" means meshes 0 and 1 together, then mesh 3
        // alone. With no instances the line ends after the handle.
        for (uint32_t i = 0; i < count; ++i)
            runs += " " + std::to_string(instances[i].firstMesh) + "+" + std::to_string(instances[i].meshCount);
        m_Journal.Add("fog instances %llu%s", (unsigned long long)vis, runs.c_str());
    }
    void SetFogFade(uint32_t, WonderVisId vis, float value) override
    {
        m_Journal.Add("fog fade %llu %.3f", (unsigned long long)vis, value);
    }
    void DestroyFogVis(uint32_t, WonderVisId vis) override
    {
        m_Journal.Add("fog destroy %llu", (unsigned long long)vis);
    }

private:
    Journal& m_Journal;
    WonderVisId next = 1000;
};

class RecordingDecals final : public WonderMovieDecalService
{
public:
    explicit RecordingDecals(Journal& journal) : m_Journal(journal) {}
    uint32_t AddDecals(uint32_t, const WonderMovieAsset&, const float*) override
    {
        m_Journal.Add("decals add %u", next);
        return next++;
    }
    void SetDecalState(uint32_t, uint32_t handle, uint32_t decal, uint32_t state) override
    {
        m_Journal.Add("decal %u %u state %u", handle, decal, state);
    }
    void RemoveDecals(uint32_t, uint32_t handle) override { m_Journal.Add("decals remove %u", handle); }

private:
    Journal& m_Journal;
    uint32_t next = 50;
};

class RecordingTerrain final : public WonderMovieTerrainService
{
public:
    explicit RecordingTerrain(Journal& journal) : m_Journal(journal) {}
    // The ground is flat at the same height everywhere, and the query leaves no line in the
    // journal.
    float GetHeight(float, float) override { return height; }
    void CullAttachments(const WonderMovieCullPoint*, uint32_t count, uint8_t* keep) override
    {
        // The count is the number of points asked about, not the number kept; one answer then
        // applies to all of them.
        m_Journal.Add("cull %u", count);
        for (uint32_t i = 0; i < count; ++i)
            keep[i] = keepAttachments ? 1 : 0;
    }
    void AddRoadPoints(uint64_t plotKey, const WonderMovieRoadPoint* points, uint32_t count) override
    {
        // Road points go to the public fields and not to the journal, so an empty journal says
        // nothing about roads. Points pile up over calls, while roadPlot holds just the latest
        // plot.
        roadPlot = plotKey;
        for (uint32_t i = 0; i < count; ++i)
            roads.push_back(points[i]);
    }
    void RemoveRoadPoints(uint64_t plotKey) override
    {
        m_Journal.Add("roads remove %llu", (unsigned long long)plotKey);
    }
    uint64_t AddBlocker(const WonderMovieAsset&, const float*) override
    {
        m_Journal.Add("blocker add %llu", (unsigned long long)next);
        return next++;
    }
    void RemoveBlocker(uint64_t handle) override { m_Journal.Add("blocker remove %llu", (unsigned long long)handle); }

    float height = 3.0f;
    bool keepAttachments = true;
    std::vector<WonderMovieRoadPoint> roads;
    uint64_t roadPlot = 0;

private:
    Journal& m_Journal;
    uint64_t next = 700;
};

// Recording systems over one journal.
struct Systems
{
    // Must stay the first member: the recorders below bind a reference to it while they are
    // constructed, and members are initialised in declaration order. For the same reason a copy of
    // this struct would still write to the source's journal.
    Journal journal;
    RecordingVis vis{journal};
    RecordingFog fog{journal};
    RecordingDecals decals{journal};
    RecordingTerrain terrain{journal};
    WonderMovieSystems All() { return {&vis, &fog, &decals, &terrain}; }
};

// A curve that is 0 before `from` and 1 from it on.
struct Step
{
    ModelKit::CurveKey keys[3];
    // For 5 s the keys are 0 at 0 s, 0 at 4.999 s and 1 at 5 s, so the change is squeezed into the
    // last millisecond before the step.
    explicit Step(float from) : keys{{0.0f, 0.0f}, {from - 0.001f, 0.0f}, {from, 1.0f}}
    {
        // A step at 0 would put the second key at -0.001 s, ahead of the first. Three keys of
        // value 1 keep the times ascending and the curve at 1 throughout.
        if (from <= 0.0f)
            keys[0] = {0.0f, 1.0f}, keys[1] = {1.0f, 1.0f}, keys[2] = {2.0f, 1.0f};
    }
};

// Declared outside FixtureWonder because its constructor uses Options() as a default argument, and
// default member initialisers of a nested class are not usable there until the enclosing class is
// complete.
struct FixtureOptions
{
    bool camera = true;
    float revealSeconds = 10.0f;
};

struct FixtureWonder
{
    using Options = FixtureOptions;

    explicit FixtureWonder(const Options& options = Options())
    {
        asset.revealAnimation = &reveal;
        if (options.camera)
        {
            camera = std::make_unique<CameraKitFixture::File>();
            asset.cameraModel = camera->Model();
            asset.cameraAnimation = camera->Animation();
        }
        // The order matters: the track groups below pick their curves by index, Base taking 0 and
        // 1, Tower 2 and Ground 3.
        const std::pair<const char*, float> steps[] = {{"B0", 0.0f}, {"B1", 5.0f}, {"T0", 8.0f}, {"G0", 2.0f}};
        for (size_t i = 0; i < 4; ++i)
        {
            stepCurves.emplace_back(steps[i].second);
        }
        // A second loop, since stepCurves may reallocate while it grows. Taking the key pointers
        // before the last insertion could leave earlier tracks pointing at freed memory.
        for (size_t i = 0; i < 4; ++i)
            curves[i] = ModelKit::CurveTrack{steps[i].first, "visibility", 3, stepCurves[i].keys};
        groups[0] = ModelKit::TrackGroup{"Base", 0, 0, nullptr, 0, nullptr, 2, &curves[0]};
        groups[1] = ModelKit::TrackGroup{"Tower", 0, 0, nullptr, 0, nullptr, 1, &curves[2]};
        groups[2] = ModelKit::TrackGroup{"Ground", 0, 0, nullptr, 0, nullptr, 1, &curves[3]};
        reveal = ModelKit::Animation{"Reveal", options.revealSeconds, 1.0f / 30.0f, 3, groupPointers};

        WonderMovieModel& model = asset.models.emplace_back();
        // Together with the maxima this makes a box of 40 by 30, whose diagonal is 50.
        model.boundsMin[0] = -10.0f;
        model.boundsMax[0] = 30.0f;
        model.boundsMax[1] = 30.0f;
        WonderMovieMesh base{"Base", Platform::HashString("Base"), {"B0", "B1"}, {{{0}}, {{1}}}, {}};
        WonderMovieAttachPoint statue;
        statue.name = "Statue";
        // Index into the mesh's own binding names, so 1 is B1 and the statue appears with it at 5
        // s.
        statue.binding = 1;
        // Elements 12 to 14 hold the translation: 4 along x here and 2 up in the next line but
        // one.
        statue.transform[12] = 4.0f;
        statue.transform[14] = 2.0f;
        base.points.push_back(statue);
        model.meshes.push_back(base);
        model.meshes.push_back({"Tower", Platform::HashString("Tower"), {"T0"}, {{{0}}}, {}});
        model.meshes.push_back({"Plain", Platform::HashString("Plain"), {"P0"}, {{{0}}}, {}});
        // Each entry is mesh index, binding index within that mesh, and the id under which its
        // visibility is posted.
        model.bindings = {{0, 1, 100}, {2, 0, 101}};
        WonderMovieModel& decal = asset.decalModels.emplace_back();
        decal.meshes.push_back({"Ground", Platform::HashString("Ground"), {"G0"}, {{{0}}}, {}});
        asset.decals.push_back({0, 0, 0});
        // Each mesh carries a mask of states it belongs to. In construction, entries 0, 1 and 3
        // match and entry 2 does not, which splits the fog into two runs. The order of the entries
        // therefore decides the expected text.
        asset.fogMeshes = {{Platform::HashString("Base"), kConstruction | kWorked},
                           {Platform::HashString("Tower"), kConstruction},
                           {Platform::HashString("Plain"), kRuined},
                           {Platform::HashString("Plain"), kConstruction}};
        // The asset pointer is ignored, so an attachment may carry any address as its asset and
        // still count as drawable.
        asset.describeAttachment = [](const void*) {
            WonderMovieAttachmentAsset own;
            own.drawable = true;
            return own;
        };
    }
    // A copy's asset, tracks and groups would go on pointing into the source object, so copying is
    // ruled out.
    FixtureWonder(const FixtureWonder&) = delete;
    FixtureWonder& operator=(const FixtureWonder&) = delete;

    std::unique_ptr<CameraKitFixture::File> camera;
    std::vector<Step> stepCurves;
    ModelKit::CurveTrack curves[4] = {};
    ModelKit::TrackGroup groups[3] = {};
    ModelKit::TrackGroup* groupPointers[3] = {&groups[0], &groups[1], &groups[2]};
    ModelKit::Animation reveal{};
    WonderMovieAsset asset;
};

inline std::vector<WonderMovieAttachment> StatueAttachment()
{
    // Static so the address stays valid after the function returns; the value itself is never read
    // here.
    static int statueAsset = 0;
    WonderMovieAttachment statue;
    statue.name = "Statue";
    statue.asset = &statueAsset;
    return {statue};
}

inline const float* Placement()
{
    // No rotation, and a translation to (40, 20, 0). The height of 0 lets the terrain's height
    // show up unmixed in the instance records.
    static const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 20, 0, 1};
    return m;
}
} // namespace WonderMovieTest
