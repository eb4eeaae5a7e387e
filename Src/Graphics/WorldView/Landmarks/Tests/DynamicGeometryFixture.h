/*
 * Builds a whole wall-and-tower scene in memory, so that a test can place runs and towers on plots
 * and read back what they became. The constructor of DynGeoFixture reads the XML from Art(), ties
 * the entry names to hand-made assets, configures the consumer with them and then starts the
 * system and its manager on top. A test changes plots through the manager and calls Frame, which
 * updates the system and then lets the blocker, model and fog-mesh systems take in what it queued.
 * LogCapture and Device are reached by callbacks through a static pointer, so the last one made is
 * the one in use.
 */
#pragma once
// Walls and towers for the tests: "DynamicGeometry" art written as XML and read through the
// landmark art fixture, models behind its entry names, real model, fog-mesh and blocker
// systems, a recording typed-buffer device and a capture of "DynGeoLog.log".
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"
#include "ZhqModelFramework/ModelDrawData.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace DynamicGeometryFixture
{
using namespace ArtFixtures;

inline uint32_t N(const char* name)
{
    return Platform::HashString(name);
}

inline uint64_t P(int32_t x, int32_t y)
{
    // x goes to the low 32 bits and y to the high ones: P(2, 3) is 0x0000000300000002. The casts
    // to 32 bits unsigned come first because a negative x widened directly would fill the high
    // half with ones and overwrite y.
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

inline std::string Piece(const std::string& name, const std::string& entry, int units)
{
    return Element(name, Entry("Asset", entry) + Int("Unit Length", units));
}

// An empty gate string leaves the "Gate" collection out altogether instead of adding an empty one,
// so a set can be written that has no gate in its art.
inline std::string EraArt(const std::string& name, const std::string& era, const std::string& towers, float unit,
                          const std::string& pieces, const std::string& gate = "")
{
    return Element(name, Ref("Era", "Eras", era) + Ref("Tower Set", "TowerSet", towers) + Float("Unit Length", unit),
                   Collection("Wall Pieces", pieces) + (gate.empty() ? "" : Collection("Gate", gate)));
}

// Tower sets "Towers" (a tower at 2, a building tower at 0.5, no coastal tower) and "Odd";
// wall sets for the city walls and the castle in two eras with a default, a higher-ordered
// fortress, a set with a broken unit length and one skipped for having no era art.
inline std::string Art()
{
    // Baths and BuildingTower land in the same slot, so their scales 3 and 0.5 show which entry
    // was kept. Spire is a type the reader does not know, and the wheel has a known type but no
    // asset.
    const std::string towers = Element(
        "Towers", "",
        Collection(
            "Pieces",
            Element("T", Entry("Asset", "TowerModel") + Text("Type", "Tower") + Float("Scale", 2.0f)) +
                Element("B", Entry("Asset", "TowerModel") + Text("Type", "Baths") + Float("Scale", 3.0f)) +
                Element("B2", Entry("Asset", "TowerModel") + Text("Type", "BuildingTower") + Float("Scale", 0.5f)) +
                Element("X", Entry("Asset", "TowerModel") + Text("Type", "Spire") + Float("Scale", 1.0f)) +
                Element("W", Text("Type", "WheelCCW") + Float("Scale", 1.0f))));
    // The lengths stand out of order so that the reader's sorting shows, and the entry without an
    // asset would be the longest if it were kept.
    const std::string pieces = Piece("P1", "Wall1", 1) + Piece("P3", "Wall3", 3) + Piece("P2", "Wall2", 2) +
                               Element("NoAsset", Int("Unit Length", 5));
    // Three different widths tell the gate entries apart: the 0.5 of G1 must come out, since G0
    // has no asset and G2 comes later.
    const std::string gate = Element("G0", Float("Opening Width", 9.0f)) +
                             Element("G1", Entry("Asset", "GateModel") + Float("Opening Width", 0.5f)) +
                             Element("G2", Entry("Asset", "Wall1") + Float("Opening Width", 4.0f));
    const std::string walls =
        Element("CityWalls", Text("Gameplay Name", "BUILDING_WALLS") + Int("Ordering", 1),
                Collection("Era Art Set", EraArt("Ancient", "ERA_ANCIENT", "Towers", 1.0f, pieces, gate) +
                                              EraArt("Default", "DEFAULT", "Towers", 2.0f, Piece("P", "Wall2", 1)))) +
        Element("Broken", Text("Gameplay Name", "BUILDING_BROKEN")) +
        Element("Fortress", Text("Gameplay Name", "BUILDING_FORTRESS") + Int("Ordering", 5),
                Collection("Era Art Set", EraArt("Default", "DEFAULT", "Missing", 1.0f, Piece("P", "Wall1", 1)))) +
        Element("Castle", Text("Gameplay Name", "BUILDING_CASTLE") + Int("Ordering", 1),
                Collection("Era Art Set", EraArt("Default", "DEFAULT", "Towers", 1.0f, Piece("P", "Wall3", 1)))) +
        Element("ZeroUnits", Text("Gameplay Name", "BUILDING_ZERO"),
                Collection("Era Art Set", EraArt("Default", "DEFAULT", "Towers", 0.0f, Piece("P", "Wall1", 1)) +
                                              EraArt("Negative", "ERA_X", "Towers", -1.0f, Piece("P", "Wall1", 1)) +
                                              EraArt("NoUnits", "ERA_Y", "Towers", 1.0f, Piece("P", "Wall1", 0)))) +
        Element("Bare", "");
    return Document("DynamicGeometry", Collection("TowerSet", towers) + Collection("WallSet", walls));
}

// The log lines of "DynGeoLog.log" since the last Take.
struct LogCapture
{
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    LogCapture()
    {
        // The pointer is set before the callback goes in, as a line may arrive at once; the
        // destructor undoes the two in reverse.
        Current() = this;
        previous = EXP_SetLogEventCallback(&Sink);
    }
    ~LogCapture()
    {
        EXP_SetLogEventCallback(previous);
        Current() = nullptr;
    }
    static void Sink(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        const std::u16string file(name);
        // While a capture lives, lines of other logs are dropped here and not passed on to the
        // previous callback.
        if (file != u"DynGeoLog.log" || !Current())
            return;
        std::lock_guard<std::mutex> guard(Current()->lock);
        Current()->lines.emplace_back(static_cast<const char*>(text), length);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(lines, {});
    }
    std::mutex lock;
    std::vector<std::string> lines;
    Platform::LogEventCallback previous = nullptr;
};

struct Device
{
    static Device*& Current()
    {
        static Device* current = nullptr;
        return current;
    }
    static WorldView::TBufferDevice Make()
    {
        WorldView::TBufferDevice device;
        // Handles start at 1: the first buffer is memory[0] with handle 1, and renew takes the 1
        // off again. When memory grows the inner vectors are moved, so a pointer given out by
        // renew stays good.
        device.create = [](uint32_t, uint32_t, uint32_t count, const char*) -> uint16_t {
            Device& self = *Current();
            self.memory.emplace_back(count, 0.0f);
            return static_cast<uint16_t>(self.memory.size());
        };
        device.renew = [](uint16_t handle, uint32_t) -> uint8_t* {
            Device& self = *Current();
            ++self.uploads;
            return reinterpret_cast<uint8_t*>(self.memory[handle - 1u].data());
        };
        // A release is just counted; the floats stay in memory for a test to read afterwards.
        device.release = [](uint16_t) { ++Current()->released; };
        return device;
    }
    std::vector<std::vector<float>> memory;
    uint32_t uploads = 0;
    uint32_t released = 0;
};

struct DynGeoFixture
{
    DynGeoFixture()
    {
        Device::Current() = &device;
        EXPECT_TRUE(art.Read());
        for (const char* name : {"Wall1", "Wall2", "Wall3", "TowerModel", "GateModel"})
        {
            // The address is kept in entries and in the consumer's tables. A std::map does not
            // move its nodes, so it holds while further names are added.
            WorldView::DynGeoAsset& asset = assets[name];
            asset.packageHash = N(name);
            asset.drawData = &drawData;
            asset.fogMesh = &fogData;
            asset.modelCount = 1;
            const float bounds[6] = {-0.5f, 0.0f, 0.0f, 0.5f, 1.0f, 2.0f};
            std::copy(bounds, bounds + 6, asset.bounds);
            // A strip a unit long and one wide: x across, y along.
            asset.outline = {{-0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {-0.5f, 1.0f}};
            asset.outlineIndices = {0, 1, 2, 0, 2, 3};
            entries[art.EntryOf(name)] = &asset;
        }
        ZhqModel::ModelDrawItem item;
        item.hStateBlock = 10;
        item.hHandleSet = 1;
        item.nPassBit = 3;
        drawData.m_Draws.PushBack(item);
        fogData.nDrawRecords = 1;
        // The reader goes in before Configure, which fills the slots and pieces with the assets it
        // returns.
        consumer.SetAssetReader({&ReadAsset, this});
        consumer.Configure(art.Set());
        const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
        EXPECT_TRUE(models.Init(nullptr, nullptr, &desc));
        meshes.Load();
        blockers.Init({{-100, -100, 1000, 1000}, 50});
        WorldView::DynamicServices services;
        services.models = &models;
        services.fogMeshes = &meshes;
        services.blockers = &blockers;
        services.art = &consumer;
        system.Init();
        system.Load(services);
        system.Create(Device::Make());
        // Twelve columns and eight rows with x wrapping: x = 12 is column 0, while y = 9 is off
        // the map.
        manager.Create(&system, {12, 8, true});
    }
    ~DynGeoFixture()
    {
        manager.Shutdown();
        system.Shutdown(0);
        // Shutting the system down leaves the visuals and blockers to be taken out at the next
        // update, so the three systems run once more before they are released.
        Apply();
        meshes.Release();
        models.Destruct();
        blockers.Shutdown();
        drawData.m_Draws.Release();
        Device::Current() = nullptr;
    }
    static const WorldView::DynGeoAsset* ReadAsset(const void* entry, void* context)
    {
        auto& self = *static_cast<DynGeoFixture*>(context);
        const auto found = self.entries.find(entry);
        return found == self.entries.end() ? nullptr : found->second;
    }
    void Apply()
    {
        blockers.Update();
        models.UpdateVises();
        meshes.UpdateVises(0);
    }
    void Frame(float seconds = 0.1f)
    {
        system.Update(0, seconds);
        Apply();
    }
    // A wall plot of the building, in that era, visible.
    void WallPlot(uint64_t plot, const char* building, const char* era = "ERA_ANCIENT")
    {
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(manager.AddWallPlot(plot, N(building)));
        manager.SetPlotEra(plot, N(era));
        manager.SetPlotState(plot, WorldView::kDynGeoWorked);
        // Both times are 0, so the plot is visible without a fade; 2 stands for visible, 1 for
        // revealed and 0 for hidden.
        manager.SetPlotVisibility(plot, 2, 0.0f, 0.0f);
    }
    static WorldView::WallCurve Line(float x0, float y0, float x1, float y1, uint32_t flags = 0)
    {
        WorldView::WallCurve curve;
        curve.flags = flags;
        curve.points = {{x0, y0, 0}, {(x0 + x1) / 2, (y0 + y1) / 2, 0}, {x1, y1, 0}};
        return curve;
    }

    LandmarkArtFixture::Art art{{Art()}};
    std::map<std::string, WorldView::DynGeoAsset> assets;
    std::map<const void*, const WorldView::DynGeoAsset*> entries;
    ZhqModel::ModelDrawData drawData;
    FOWMeshVisSystem::FOWMeshDrawData fogData{};
    WorldView::DynamicGeometryConsumer consumer;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem meshes;
    BlockerDatabase blockers;
    // Declared ahead of the system and the manager, so that it is destroyed after them.
    Device device;
    WorldView::DynamicSystem system;
    WorldView::DynamicManager manager;
};
} // namespace DynamicGeometryFixture
