// The lenses: toggles and switching post layer records, hex lists are split into records of
// 64 and remembered per layer, and the catalogue comes from an in-memory art tree. Records
// are captured when the serial queue is published.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/LensManager.h"
#include "App/Vlq6App.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using App::HexListData;
using App::HexListEntry;
using App::LensManager;
using App::PlotKey;
using GameCoreTest::GameCoreFixture;

struct LensRecord
{
    uint32_t id;
    std::vector<uint8_t> payload;

    uint8_t Layer() const { return payload[0]; }
    const HexListData& HexList() const { return *reinterpret_cast<const HexListData*>(payload.data()); }
    const SerialEvent::LensClearData& Clear() const
    {
        return *reinterpret_cast<const SerialEvent::LensClearData*>(payload.data());
    }
};

std::vector<LensRecord>& SeenLensRecords()
{
    static std::vector<LensRecord> seen;
    return seen;
}

template <typename E> void RecordLens(void*, const void* payload)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    SeenLensRecords().push_back(LensRecord{E::kNumber, std::vector<uint8_t>(bytes, bytes + E::kRecordSize - 16)});
}

template <typename E> void ListenToLens()
{
    Events::Subscribe<E>(Events::ListenerDelegate(nullptr, &RecordLens<E>));
}

constexpr uint32_t kOn = SerialEvent::LensLayerOn::kNumber;
constexpr uint32_t kOff = SerialEvent::LensLayerOff::kNumber;
constexpr uint32_t kClear = SerialEvent::LensClear::kNumber;
constexpr uint32_t kArea = SerialEvent::LensUpdateArea::kNumber;

class LensManagerTest : public GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        GameCore::GameContext* context = LoadSample();
        ASSERT_NE(context, nullptr);
        GameCore::SetGameInterfaces(context);
        ASSERT_EQ(GameCore::GetMapWidth(), 80);
        EventSystem_Serial::Discard();
        ListenToLens<SerialEvent::LensBonusDistict>();
        ListenToLens<SerialEvent::LensAdjacentBonusDistict>();
        ListenToLens<SerialEvent::LensClear>();
        ListenToLens<SerialEvent::LensFocusHex>();
        ListenToLens<SerialEvent::LensLayerOn>();
        ListenToLens<SerialEvent::LensLayerOff>();
        ListenToLens<SerialEvent::LensUnFocusHex>();
        ListenToLens<SerialEvent::LensUpdatePath>();
        ListenToLens<SerialEvent::LensUpdateArea>();
        SeenLensRecords().clear();
    }
    void TearDown() override
    {
        EventSystem_Serial::Discard();
        GameCore::ClearGameInterfaces();
        GameCoreFixture::TearDown();
    }
    // The records posted since the last call, as the next publish delivers them.
    static std::vector<LensRecord> Published()
    {
        SeenLensRecords().clear();
        EventSystem_Serial::Publish();
        std::vector<LensRecord> seen;
        seen.swap(SeenLensRecords());
        return seen;
    }
    static std::vector<std::pair<uint32_t, uint8_t>> Kinds(const std::vector<LensRecord>& records)
    {
        std::vector<std::pair<uint32_t, uint8_t>> kinds;
        for (const LensRecord& record : records)
            kinds.emplace_back(record.id, record.Layer());
        return kinds;
    }
    static std::vector<int32_t> Indices(int32_t first, int32_t count)
    {
        std::vector<int32_t> indices;
        for (int32_t i = 0; i < count; ++i)
            indices.push_back(first + i);
        return indices;
    }
    void Area(uint8_t layer, const std::vector<int32_t>& plots, const std::vector<HexListEntry>& entries = {},
              uint32_t style = 0)
    {
        m_Lenses.SetLayerHexesArea(layer, 2, plots.data(), plots.size(), entries.data(), entries.size(), style, -1);
    }
    size_t Stored(uint8_t layer) const
    {
        const App::LensLayerState* state = m_Lenses.FindLayerState(layer);
        return state ? state->storedPlots.size() : 0;
    }

    // Layer elements, lenses referring to mask elements; the mask elements live in a
    // collection of their own.
    // The "Lenses" art: layers, masks naming layers (each with one reference to no layer), and
    // lenses naming masks. Without layers: the "LensLayers" collection is left out.
    static std::string LensArt(bool withLayers = true)
    {
        using namespace ArtTest;
        const auto reference = [](const char* name, const char* collection, const std::string& element) {
            return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
                   "\"/><m_RootCollectionName text=\"" + collection + "\"/><m_ParamName text=\"" + name +
                   "\"/></Element>";
        };
        std::string layers;
        for (int32_t number : {4, 7, 30, 70})
            layers += ElementXml("Layer" + std::to_string(number),
                                 "<Element class=\"AssetObjects::IntValue\"><m_nValue>" + std::to_string(number) +
                                     "</m_nValue><m_ParamName text=\"LayerNumber\"/></Element>");
        std::string masks;
        const auto mask = [&](const char* name, std::vector<int> of) {
            std::string entries;
            for (int number : of)
                entries += ElementXml("Entry", reference("LayerRef", "LensLayers", "Layer" + std::to_string(number)));
            entries += ElementXml("Dangling", reference("LayerRef", "LensLayers", "Nowhere"));
            const std::string element = ElementXml(name, "");
            // The mask's entries are a child collection of its element.
            masks += "<Element><m_ChildCollections>" + CollectionXml("LayerMask", entries) + "</m_ChildCollections>" +
                     element.substr(std::string("<Element><m_ChildCollections/>").size());
        };
        mask("FourSeven", {4, 7});
        mask("Broad", {4, 7, 30, 70});
        mask("Thirty", {30});
        mask("None", {});
        mask("Seventy", {70});
        std::string lenses;
        const auto lens = [&](const char* name, const char* active, const char* permitted) {
            std::string values = reference("ActiveLayers", "Masks", active);
            if (permitted != nullptr)
                values += reference("PermissionMask", "Masks", permitted);
            lenses += ElementXml(name, values);
        };
        lens("Alpha", "FourSeven", "Broad");
        lens("Beta", "None", "Thirty");
        lens("Alpha", "Seventy", "None");  // merges into the first Alpha
        lens("Gamma", "Seventy", nullptr); // without a permission mask: both masks stay zero
        return ArtDefDocument("Lenses", (withLayers ? CollectionXml("LensLayers", layers) : std::string()) +
                                            CollectionXml("Masks", masks) + CollectionXml("Lens", lenses));
    }
    static std::string OneLensArt()
    {
        using namespace ArtTest;
        return ArtDefDocument(
            "Lenses",
            CollectionXml("LensLayers",
                          ElementXml("Only", "<Element class=\"AssetObjects::IntValue\"><m_nValue>1</m_nValue>"
                                             "<m_ParamName text=\"LayerNumber\"/></Element>")) +
                CollectionXml("Lens", ElementXml("Delta", "")));
    }
    void ConfigureFrom(const std::string& document)
    {
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments({document}, set));
        m_Lenses.Configure(set);
    }

    LensManager m_Lenses;
};

TEST_F(LensManagerTest, DefaultLensTogglesAndDisabledQueries)
{
    // Disabled: nothing answers true and nothing is posted.
    m_Lenses.ToggleLayerOn(5);
    m_Lenses.SetActive("Alpha");
    m_Lenses.ClearLayerHexes(30);
    m_Lenses.FocusHex(3, PlotKey{1, 2}, 9);
    EXPECT_FALSE(m_Lenses.IsLensActive(nullptr));
    EXPECT_FALSE(m_Lenses.IsLayerOn(5));
    EXPECT_FALSE(m_Lenses.IsLayerTogglable(5));
    EXPECT_FALSE(m_Lenses.IsPlayerLensSetToActive());
    EXPECT_TRUE(Published().empty());

    m_Lenses.Enable();
    EXPECT_TRUE(m_Lenses.IsLensActive(nullptr)); // the default lens has id 0
    EXPECT_FALSE(m_Lenses.IsLensActive("Alpha"));
    EXPECT_TRUE(m_Lenses.IsPlayerLensSetToActive());

    m_Lenses.ToggleLayerOn(5);
    EXPECT_TRUE(m_Lenses.IsLayerOn(5));
    EXPECT_EQ(Kinds(Published()), (std::vector<std::pair<uint32_t, uint8_t>>{{kOn, 5}}));
    m_Lenses.ToggleLayerOff(5); // visible through the default lens's own (shared) bit: no off
    EXPECT_FALSE(m_Lenses.IsLayerOn(5));
    EXPECT_EQ(m_Lenses.GetToggledLayers(), 0u);
    EXPECT_TRUE(Published().empty());

    // Only layers 0 to 31 are permitted under the default lens.
    m_Lenses.ToggleLayerOn(40);
    EXPECT_FALSE(m_Lenses.IsLayerOn(40));
    EXPECT_FALSE(m_Lenses.IsLayerTogglable(40));
    EXPECT_TRUE(m_Lenses.IsPlayerLensSetToActive());
    EXPECT_TRUE(Published().empty());

    // Enabling twice keeps one listener; disabling removes it.
    m_Lenses.Enable();
    EXPECT_TRUE(m_Lenses.IsListening());
    m_Lenses.Disable();
    EXPECT_FALSE(m_Lenses.IsListening());
    EXPECT_FALSE(m_Lenses.IsLensActive(nullptr));
}

TEST_F(LensManagerTest, ConfigureAndSwitchClearsBeforeTurningOff)
{
    ConfigureFrom(LensArt());
    const std::vector<App::LensDefinition>& catalogue = m_Lenses.GetCatalogue();
    ASSERT_EQ(catalogue.size(), 3u);
    EXPECT_EQ(catalogue[0].id, Platform::HashString("Alpha"));
    // Layer 70 acts as bit 6; the second Alpha adds its active layers to the first.
    EXPECT_EQ(catalogue[0].activeLayers, App::LayerBit(4) | App::LayerBit(7) | App::LayerBit(6));
    EXPECT_EQ(catalogue[0].permittedLayers, App::LayerBit(4) | App::LayerBit(7) | App::LayerBit(30) | App::LayerBit(6));
    EXPECT_EQ(catalogue[1].permittedLayers, App::LayerBit(30));
    EXPECT_EQ(catalogue[2].activeLayers, 0u);
    EXPECT_EQ(catalogue[2].permittedLayers, 0u);

    m_Lenses.Enable();
    m_Lenses.SetActive("Alpha");
    EXPECT_TRUE(m_Lenses.IsLensActive("Alpha"));
    EXPECT_TRUE(m_Lenses.IsLayerOn(70));
    EXPECT_EQ(Kinds(Published()), (std::vector<std::pair<uint32_t, uint8_t>>{{kOn, 4}, {kOn, 6}, {kOn, 7}}));
    Area(4, {1, 2});
    Area(7, {81, 82});
    Published();

    // Layer 4 keeps its plots; layer 7 sends them back as a clear first.
    m_Lenses.SetActive("Beta");
    const std::vector<LensRecord> records = Published();
    EXPECT_EQ(Kinds(records),
              (std::vector<std::pair<uint32_t, uint8_t>>{{kOff, 4}, {kOff, 6}, {kClear, 7}, {kOff, 7}}));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].Clear().m_uCount, 2);
    EXPECT_EQ(records[2].Clear().m_aHexes[0].m_iX, 1);
    EXPECT_EQ(records[2].Clear().m_aHexes[0].m_iY, 1);
    EXPECT_EQ(records[2].Clear().m_bWholeLayer, 0);
    EXPECT_EQ(Stored(4), 2u);
    EXPECT_EQ(Stored(7), 0u);
    m_Lenses.ToggleLayerOn(30);
    EXPECT_FALSE(m_Lenses.IsPlayerLensSetToActive());
    m_Lenses.ToggleLayerOff(30);

    // An unknown name and an art without layers change nothing.
    m_Lenses.SetActive("Nothing");
    EXPECT_TRUE(m_Lenses.IsLensActive("Beta"));
    ConfigureFrom(LensArt(false));
    EXPECT_EQ(m_Lenses.GetCatalogue().size(), 3u);

    // A reconfigure to one lens leaves the current position (Beta, 1) past the catalogue:
    // a missing lens, never a dangling one.
    ConfigureFrom(OneLensArt());
    ASSERT_EQ(m_Lenses.GetCatalogue().size(), 1u);
    EXPECT_TRUE(m_Lenses.IsPlayerLensSetToActive());
    EXPECT_FALSE(m_Lenses.IsLayerOn(30));
    EXPECT_FALSE(m_Lenses.IsLensActive("Beta"));
    m_Lenses.ToggleLayerOn(30);
    m_Lenses.SetActive("Delta");
    EXPECT_TRUE(m_Lenses.IsLensActive("Delta"));
}

TEST_F(LensManagerTest, HexListsSplitIntoRunsAndClearAsThePartsSay)
{
    m_Lenses.Enable();
    std::vector<HexListEntry> entries;
    for (int32_t i = 0; i < 3; ++i)
        entries.push_back(HexListEntry{Platform::HashString("Road"), i, 10 + i, i + 1, 11 + i, -1});
    Area(48, Indices(0, 130), entries, 0x1234);
    std::vector<LensRecord> records = Published();
    ASSERT_EQ(records.size(), 4u);
    const uint8_t plotCounts[] = {64, 64, 2, 0};
    for (size_t r = 0; r < records.size(); ++r)
    {
        EXPECT_EQ(records[r].id, kArea);
        EXPECT_EQ(records[r].HexList().plotCount, plotCounts[r]) << r;
        EXPECT_EQ(records[r].HexList().entryCount, r == 3 ? 3 : 0) << r;
        EXPECT_EQ(records[r].HexList().styleHash, Platform::HashString("Placement_Valid")) << r;
        EXPECT_EQ(records[r].HexList().owner, 2);
        EXPECT_EQ(records[r].HexList().colour, -1);
    }
    EXPECT_EQ(records[2].HexList().plots[1].m_iX, 49); // index 129 on a width of 80
    EXPECT_EQ(records[2].HexList().plots[1].m_iY, 1);
    EXPECT_EQ(Stored(48), 133u);

    // The record's layout and the fixed style, read back by Python: FNV-1a of the name.
    const std::string dump = m_Home + "/area.bin";
    std::ofstream(dump, std::ios::binary)
        .write(reinterpret_cast<const char*>(records[3].payload.data()), std::streamsize(records[3].payload.size()));
    const std::string out = m_Home + "/area.txt";
    const std::string script = m_Home + "/area.py";
    std::ofstream(script) << "import struct, sys\n"
                             "data = open(sys.argv[1], 'rb').read()\n"
                             "h = 0x811c9dc5\n"
                             "for c in b'Placement_Valid':\n"
                             "    h = ((h ^ c) * 0x01000193) & 0xFFFFFFFF\n"
                             "style, layer, owner, plots, entries = struct.unpack_from('<IB3xiBB', data, 0)\n"
                             "name, fx, fy, tx, ty, colour = struct.unpack_from('<I5i', data, 528 + 24 * 2)\n"
                             "tail, = struct.unpack_from('<i', data, 2064)\n"
                             "print(style == h, layer, owner, plots, entries, fx, fy, tx, ty, colour, tail)\n";
    ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(script) + " " + GameCoreTest::Quote(dump) + " > " +
                                      GameCoreTest::Quote(out)),
              0);
    std::string fields;
    std::getline(std::ifstream(out), fields);
    EXPECT_EQ(fields, "True 48 2 0 3 2 12 3 13 -1 -1");

    // The caller's style on a free layer, the lens id when it gives none; no owner, no post.
    Area(9, {5}, {}, 0x77);
    Area(10, {5});
    m_Lenses.SetLayerHexesPath(11, -1, nullptr, 0, nullptr, 0, 0, 0);
    records = Published();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].HexList().styleHash, 0x77u);
    EXPECT_EQ(records[1].HexList().styleHash, 0u);

    // A clear-whole layer (30) clears with one record; another sends its stored plots in 64s.
    Area(30, Indices(0, 70));
    Area(12, Indices(0, 70));
    Published();
    m_Lenses.ClearLayerHexes(30);
    m_Lenses.ClearLayerHexes(12);
    records = Published();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Clear().m_uCount, 0);
    EXPECT_EQ(records[0].Clear().m_bWholeLayer, 1);
    EXPECT_EQ(records[1].Clear().m_uCount, 64);
    EXPECT_EQ(records[2].Clear().m_uCount, 6);
    EXPECT_EQ(Stored(12), 0u);

    // ClearHexes leaves the stored plots; ClearHex removes the first equal one.
    Area(12, {3, 4, 3});
    const std::vector<int32_t> some = Indices(0, 65);
    m_Lenses.ClearHexes(12, some.data(), some.size());
    m_Lenses.ClearHex(12, PlotKey{3, 0});
    records = Published();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].Clear().m_uCount, 64);
    EXPECT_EQ(records[2].Clear().m_uCount, 1);
    EXPECT_EQ(records[3].Clear().m_uCount, 1);
    const App::LensLayerState* state = m_Lenses.FindLayerState(12);
    ASSERT_EQ(state->storedPlots.size(), 2u);
    EXPECT_EQ(state->storedPlots[0].m_iX, 4);
    EXPECT_EQ(state->storedPlots[1].m_iX, 3);
}

TEST_F(LensManagerTest, AFullQueueStopsAHexListAndKeepsTheOldPlots)
{
    m_Lenses.Enable();
    Area(20, {1, 2, 3});
    Published();
    // Fill the current half with small records until exactly three hex lists fit.
    const Events::LockFreeEventQueue& queue = g_EventSystemSerial.m_Queue;
    const uint32_t listBytes = SerialEvent::LensUpdateArea::kRecordSize;
    while (Events::LockFreeHalf::kAreaSize - queue.m_aHalves[queue.m_uSelector & 1].m_uUsed >= 3 * listBytes + 128)
        ASSERT_TRUE(Events::Queue<SerialEvent::LensLayerOn>());
    SeenLensRecords().clear();

    Area(20, Indices(0, 130), {HexListEntry{1, 2, 3, 4, 5, 6}});
    std::vector<LensRecord> records = Published();
    size_t lists = 0;
    for (const LensRecord& record : records)
        lists += record.id == kArea;
    EXPECT_EQ(lists, 3u);
    EXPECT_EQ(Stored(20), 3u);

    // With no room at all: single records are lost, the layer's plots are still dropped.
    while (Events::Queue<SerialEvent::LensLayerOn>())
    {
    }
    m_Lenses.ClearLayerHexes(20);
    m_Lenses.SetDistrictBonus(PlotKey{1, 1}, 5);
    EXPECT_EQ(Stored(20), 0u);
    records = Published();
    for (const LensRecord& record : records)
        EXPECT_EQ(record.id, kOn);
}

TEST_F(LensManagerTest, SingleRecordsCarryTheirValues)
{
    m_Lenses.Enable();
    m_Lenses.FocusHex(3, PlotKey{4, 5}, 0xABCDu);
    m_Lenses.UnFocusHex(6, PlotKey{-1, 2}, 7);
    m_Lenses.SetDistrictBonus(PlotKey{8, 9}, 0x55u);
    m_Lenses.SetAdjacencyBonus(PlotKey{1, 2}, 0x66u, 4, 2);
    const std::vector<LensRecord> records = Published();
    ASSERT_EQ(records.size(), 4u);
    const auto& focus = *reinterpret_cast<const SerialEvent::LensFocusHexData*>(records[0].payload.data());
    EXPECT_EQ(records[0].id, SerialEvent::LensFocusHex::kNumber);
    EXPECT_EQ(focus.m_uLayer, 3);
    EXPECT_EQ(focus.m_iX, 4);
    EXPECT_EQ(focus.m_iY, 5);
    EXPECT_EQ(static_cast<uint32_t>(focus.m_iValue), 0xABCDu);
    EXPECT_EQ(records[1].id, SerialEvent::LensUnFocusHex::kNumber);
    const auto& bonus = *reinterpret_cast<const SerialEvent::LensBonusData*>(records[2].payload.data());
    EXPECT_EQ(bonus.m_uLayer, 48);
    EXPECT_EQ(bonus.m_iValue, 0x55);
    const auto& adjacent = *reinterpret_cast<const SerialEvent::LensAdjacentBonusData*>(records[3].payload.data());
    EXPECT_EQ(adjacent.m_uLayer, 49);
    EXPECT_EQ(adjacent.m_iValueA, 0x66);
    EXPECT_EQ(adjacent.m_iValueB, 4);
    EXPECT_EQ(adjacent.m_iValueC, 2);
}
} // namespace

// "Lenses" loads issued on a loading thread only mark the catalogue stale; the main thread's
// next Enable or frame applies them, so a script never sees the catalogue change under it.
TEST_F(LensManagerTest, ALoadOffTheMainThreadWaitsForTheMainThread)
{
    App::Vlq6App app; // the constructing thread is the application's main thread
    ArtTest::TempFolder folder;
    const std::string art = folder.Write("Lenses.artdef", LensArt());
    ArtTest::MemoryProvider provider;
    provider.Consumer("Lenses", {"Lenses.artdef"}, {});
    provider.ArtDefFiles("Lenses.artdef", {Platform::Utf8ToUtf16(art)});
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    m_Lenses.RegisterArtDefConsumer(*ArtDefManager::Get());
    // Without a running job manager the consumer job runs on the thread that issues the pass.
    const auto loadOnAnotherThread = [] {
        std::thread([] { ArtDefManager::Get()->IssueLoadByConsumer("Lenses"); }).join();
    };

    loadOnAnotherThread();
    EXPECT_TRUE(m_Lenses.GetCatalogue().empty());
    m_Lenses.Enable();
    EXPECT_EQ(m_Lenses.GetCatalogue().size(), 3u);

    folder.Write("Lenses.artdef", OneLensArt());
    loadOnAnotherThread();
    EXPECT_EQ(m_Lenses.GetCatalogue().size(), 3u);
    m_Lenses.ApplyPendingConfigure(); // what the frame update calls
    EXPECT_EQ(m_Lenses.GetCatalogue().size(), 1u);
    m_Lenses.ApplyPendingConfigure(); // applied once
    EXPECT_EQ(m_Lenses.GetCatalogue().size(), 1u);

    // On the main thread a load applies at once.
    folder.Write("Lenses.artdef", LensArt());
    ArtDefManager::Get()->IssueLoadByConsumer("Lenses");
    EXPECT_EQ(m_Lenses.GetCatalogue().size(), 3u);

    m_Lenses.Disable();
    ArtDefManager::Shutdown();
}
