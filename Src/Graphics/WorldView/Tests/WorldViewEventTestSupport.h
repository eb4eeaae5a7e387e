#pragma once
// A world view created for a game with the event systems registered, the small catalogue and
// its art configured, and a host that answers what the event handlers ask. Records are sent
// through the events' own dispatch, so the subscription is part of every test.
#include "Graphics/WorldView/Landmarks/Tests/FarmArtFixture.h"
#include "Graphics/WorldView/Tests/EffectArtFixture.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
#include "Graphics/WorldView/Tests/WonderMovieArtFixture.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/WorldViewEventRules.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The trace lines that start with one of the prefixes.
inline std::vector<std::string> TraceLinesWith(const std::vector<std::string>& lines,
                                               std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
            {
                kept.push_back(line);
                break;
            }
    return kept;
}

class EventWorldViewHost : public FakeWorldViewHost
{
public:
    int32_t GetPlotVisibility(int32_t x, int32_t y) const override
    {
        const auto found = visibleAt.find({x, y});
        return found != visibleAt.end() ? found->second : plotVisibility;
    }
    bool IsQuickMovement() const override { return quickMovement; }
    bool IsAnyMultiplayer() const override { return anyMultiplayer; }
    bool IsNetworkMultiplayer() const override { return networkMultiplayer; }
    int32_t GetGameViewStateValue() const override { return gameViewState; }
    bool GetUnitPlot(uint64_t unit, int32_t& x, int32_t& y) const override
    {
        const auto found = unitPlots.find(unit);
        if (found == unitPlots.end())
            return false;
        x = found->second.first;
        y = found->second.second;
        return true;
    }
    bool GetPlotSuppressesDistrictEffect(int32_t, int32_t, bool& suppresses) const override
    {
        suppresses = suppressDistrictEffect;
        return plotExists;
    }
    bool GetDistrictBuildings(uint64_t, uint64_t, std::vector<int16_t>& outBuilt, std::vector<int16_t>& outInProgress,
                              bool& outPillaged) const override
    {
        outBuilt = built;
        outInProgress = inProgress;
        outPillaged = districtPillaged;
        return districtExists;
    }
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        return std::make_unique<TranslateFixture::FakeCatalog>(catalog);
    }
    void AddUnitAudio(uint64_t unit, int64_t artType, const void*) const override
    {
        audioUnits.push_back({unit, artType});
    }

    TranslateFixture::FakeCatalog catalog = TranslateFixture::SmallCatalog();
    std::map<std::pair<int32_t, int32_t>, int32_t> visibleAt;
    bool quickMovement = false;
    bool anyMultiplayer = false;
    bool networkMultiplayer = false;
    int32_t gameViewState = 0;
    std::map<uint64_t, std::pair<int32_t, int32_t>> unitPlots;
    bool plotExists = true;
    bool suppressDistrictEffect = false;
    bool districtExists = true;
    bool districtPillaged = false;
    std::vector<int16_t> built;
    std::vector<int16_t> inProgress;
    mutable std::vector<std::pair<uint64_t, int64_t>> audioUnits;
};

class WorldViewEventTest : public WorldViewCoreTest
{
protected:
    void SetUp() override
    {
        WorldViewCoreTest::SetUp();
        RegisterEventSystems();
        WorldView_SetHost(&m_Events);
        WorldViewTranslate::Get().Configure(TranslateFixture::SmallArt(),
                                            TranslateFixture::ReadTypes(m_Events.catalog));
        // The landmark system finds its districts and landmarks in the fixture art.
        ASSERT_TRUE(LandmarkArtFixture::Configure(State().landmarkArt));
        LoadAndCreate(MakeCreateInfo(8, 6));
        // Each impact the world view plays has its own record, so a queued request names it.
        ASSERT_TRUE(EffectArtFixture::ImpactArt::Get().Install(State().effectArt));
        // The stand-ins' scripted art lives as long as the program: each test starts without.
        WorldViewInternal::WorldViewState& state = State();
        m_Wonders = std::make_unique<WonderMovieArtFixture::Wonders>();
        ASSERT_TRUE(m_Wonders->Install(state.wonderMovies, {}));
        state.dynamicGeometry.ArtConsumer().Release();
        EXPECT_TRUE(FarmArtFixture::Configure(state.farms.ArtDefinitions(), {FarmArtFixture::BasicArt({})}));
        state.lensModels.System().layersOn = 0;
        for (uint32_t layer = 0; layer < 64; ++layer)
            state.hexHighlight.SetLayerEnabled(layer, false);
    }

    void TearDown() override
    {
        WorldViewCoreTest::TearDown();
        m_Wonders.reset();
        Events::DestroySystems();
        KilnUI::UIEventSystem::ResetForTests();
    }

    static void RegisterEventSystems()
    {
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::RegisterEvents();
    }

    // A fresh record of E with its table defaults.
    template <typename E> static typename E::Data Record() { return typename E::Data(); }
    template <typename T, typename R> static void Put(R& record, size_t offset, T value)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
    }
    template <typename R> static void PutPlot(R& record, size_t offset, int32_t x, int32_t y)
    {
        Put<int32_t>(record, offset, x);
        Put<int32_t>(record, offset + 4, y);
    }
    template <typename E> static void Send(typename E::Data& record) { Events::Raise<E>(record); }

    // A route of the type on the plot, with its connections and its district, pillaged and
    // bridge bytes, committed by the route system's next synchronous step.
    static void AddRoute(int32_t x, int32_t y, int32_t type, uint64_t connections = 0, uint8_t district = 0,
                         uint8_t pillaged = 0, uint8_t bridge = 0)
    {
        auto r = Record<GameCoreEvent::RouteAddedToMap>();
        PutPlot(r, 8, x, y);
        Put<int32_t>(r, 16, type);
        Put<uint64_t>(r, 24, connections);
        Put<uint8_t>(r, 40, district);
        Put<uint8_t>(r, 42, pillaged);
        Put<uint8_t>(r, 43, bridge);
        Send<GameCoreEvent::RouteAddedToMap>(r);
    }
    static void CommitRoutes() { WorldViewInternal::GetWorldViewState().routes.System().RunSyncStep(0.0f); }

    static std::string Key(int32_t x, int32_t y) { return std::to_string(MakePlotKey(x, y)); }
    static uint32_t BuildingHash(int32_t type) { return WorldViewTranslate::Get().GetBuildingNameHash(type); }

    // The fixture's building types 0, 1 and 2 by name, for the wonder-movie art.
    static std::string BuildingName(int32_t type)
    {
        static const char* const kNames[] = {"BUILDING_HALL", "BUILDING_GATE", "BUILDING_TOWER"};
        return kNames[type];
    }
    // These building types are wonders with a movie.
    void SetWonderArt(std::initializer_list<int32_t> types)
    {
        std::vector<std::string> names;
        for (int32_t type : types)
            names.push_back(BuildingName(type));
        ASSERT_TRUE(m_Wonders->Install(State().wonderMovies, names));
    }
    static const WonderMovies::WonderMovie* Movie(int32_t x, int32_t y)
    {
        return State().wonderMovies.system.FindMovie(MakePlotKey(x, y));
    }

    // The effect requests ("<owner> <id> <impact>", with position, scale and fog when placed)
    // and the stops posted since the last call. A frame step empties the queues, so a test
    // reads them between frames, not across one.
    std::vector<std::string> NewEffects(bool placed = false)
    {
        std::vector<std::string> all = EffectArtFixture::QueuedEffects(State().effects, placed);
        return Unseen(std::move(all), m_SeenEffects);
    }
    std::vector<std::string> NewStops() { return Unseen(EffectArtFixture::QueuedStops(State().effects), m_SeenStops); }
    static std::vector<std::string> Unseen(std::vector<std::string> all, size_t& seen)
    {
        if (all.size() < seen)
            seen = 0;
        all.erase(all.begin(), all.begin() + std::ptrdiff_t(seen));
        seen += all.size();
        return all;
    }

    EventWorldViewHost m_Events;
    size_t m_SeenEffects = 0;
    size_t m_SeenStops = 0;
    std::unique_ptr<WonderMovieArtFixture::Wonders> m_Wonders;
};
