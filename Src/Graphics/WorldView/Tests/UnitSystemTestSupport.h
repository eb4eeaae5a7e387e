#pragma once
// The unit context's test fixture: a small art of its own, fixed serials, a 20 x 10 map, the
// messages of a frame read from the vis journal; member models of the test's own; listeners of
// the triggers and a host that hears sound-object queries.
#include "Events/Core/EventTemplate.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Terrain/Tests/VisJournal.h"
#include "Graphics/WorldView/Units/Tests/UnitContextTestArt.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitModelMessages.h"
#include "Graphics/WorldView/Units/UnitModelPosts.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace UnitSystemTesting
{
using Graphics::UnitContext;
using WorldViewTest::PythonWith;
using WorldViewTest::RunCapturingOutput;

inline uint32_t H(const char* name)
{
    return Platform::HashString(name);
}

inline uint64_t PlotKey(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

// Serials from a fixed start, so that seeds repeat run after run.
class FixedSerials final : public UnitSimulationAccess
{
public:
    bool QueryMovementParameters(uint64_t, const UnitMovementType*, UnitMovementParameters&) const override
    {
        return false;
    }
    uint32_t NextSerial() const override { return ++serial; }
    mutable uint32_t serial = 1000;
};

inline UnitMapTransforms TestMap()
{
    WorldGrid grid;
    WorldGrid::Init(grid, {20, 10}, false, 64);
    return UnitMapTransforms::FromGrid(grid, 20, 10, false);
}

class UnitSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(models.Init(nullptr, nullptr, nullptr));
        ConfigureArt();
        SetUnitSimulationAccess(&serials);
        units.Init();
        units.Load(&art, &models);
        units.Create(TestMap(), {}, EraOrder());
    }
    void TearDown() override
    {
        units.Shutdown();
        models.UpdateVises();
        SetUnitSimulationAccess(nullptr);
    }
    void ConfigureArt(const std::string& document = ::UnitContextTest::Document())
    {
        ::UnitContextTest::Configure(art, document);
    }
    static std::vector<uint32_t> EraOrder() { return ::UnitContextTest::EraOrder(); }

    int64_t Add(uint64_t id, const char* type, uint32_t era = 0, uint32_t culture = 0, uint32_t formationClass = 0,
                uint64_t plot = PlotKey(2, 3))
    {
        return units.AddUnit(0, id, plot, H(type), 0, 0, culture, era, 0, formationClass);
    }
    // One update; the unit messages it queued, as "kind values" lines.
    std::vector<std::string> Frame(float dt = 0.1f)
    {
        units.Update(0, dt);
        return Applied();
    }
    // The queued unit messages (instance updates, tints), then applied.
    std::vector<std::string> Applied()
    {
        VisJournal::Journal journal;
        journal.Drain("Units", models.GetManager(), &UnitModelMessages::DescribeMessage);
        models.UpdateVises();
        std::vector<std::string> lines;
        for (const VisJournal::Entry& e : journal.Entries())
        {
            if (e.kind.rfind("Unit", 0) != 0 && e.kind != "Delete")
                continue;
            std::ostringstream line;
            line << e.kind;
            for (double v : e.values)
                line << ' ' << v;
            lines.push_back(line.str());
        }
        return lines;
    }

    Graphics::ModelVisSystem models;
    UnitArtDefinitions art;
    FixedSerials serials;
    UnitContext units;
};

using Lines = std::vector<std::string>;

// A number as the journal lines print it.
inline std::string Num(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

struct TriggerListener
{
    std::vector<UnitSimTriggerData> heard;
    void OnEvent(const void* payload) { heard.push_back(*static_cast<const UnitSimTriggerData*>(payload)); }
};

struct SoundHost final : WorldViewHost
{
    mutable std::vector<std::pair<int32_t, int32_t>> asked;
    int64_t GetUnitSoundObject(int32_t player, int32_t unitNumber, float, float) const override
    {
        asked.emplace_back(player, unitNumber);
        return -1; // no emitter: nothing is posted
    }
};

// Member models of the test's own: every art asset gets a drawable model whose binding names
// the points "Head", "Back" and "Cape"; one asset can be left undrawable.
class FakeModels
{
public:
    explicit FakeModels(UnitArtDefinitions& art)
    {
        binding[0] = {H("Head"), 1};
        binding[1] = {H("Back"), 2};
        binding[2] = {H("Cape"), 3};
        for (const UnitAttachmentBin& bin : art.AttachmentBins())
            for (const UnitAttachmentGroup& group : bin.groups)
                for (const UnitAttachmentCulture& culture : group.cultures)
                    for (const UnitAttachmentAsset& asset : culture.assets)
                    {
                        auto model = std::make_unique<Graphics::ModelVisDrawDataModel>();
                        model->model.boneCount = 4;
                        model->binding = {&model->model, binding, 3};
                        // The art's record takes a key of ours in place of a library entry.
                        const auto* key = reinterpret_cast<const BLP::PackageEntryRef*>(model.get());
                        const_cast<UnitAttachmentAsset&>(asset).asset = key;
                        byName[asset.name] = key;
                        models[key] = std::move(model);
                    }
    }
    UnitModelReader Reader()
    {
        UnitModelReader reader;
        reader.user = this;
        reader.drawn = [](void* user, const void* model) -> const Graphics::ModelVisDrawDataModel* {
            auto& self = *static_cast<FakeModels*>(user);
            const auto found = self.models.find(model);
            return found == self.models.end() || model == self.undrawable ? nullptr : found->second.get();
        };
        reader.hitMeshes = [](void* user, const void*, std::vector<UnitHitMesh>& out) {
            auto& self = *static_cast<FakeModels*>(user);
            ++self.hitMeshCalls;
            out = self.meshes;
        };
        return reader;
    }
    const Graphics::ModelVisModel* ModelOf(const void* asset) const
    {
        const auto found = models.find(asset);
        return found == models.end() ? nullptr : &found->second->model;
    }

    Graphics::ModelBindingEntry binding[3];
    std::map<const void*, std::unique_ptr<Graphics::ModelVisDrawDataModel>> models;
    std::map<std::string, const void*> byName;
    const void* undrawable = nullptr;
    std::vector<UnitHitMesh> meshes;
    int hitMeshCalls = 0;
};
} // namespace UnitSystemTesting
