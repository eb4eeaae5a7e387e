// The yield lens in a game: the UI's lens manager posts a city's plots and switches the lens
// on, and the world view's frame draws the lens models once per map copy.
#include "../GameCoreSupport/SampleGameFixture.h"

#include "App/AppUIManager.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameViewState/GameViewState.h"
#include "AppHost/Config.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelInstanceData.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ArtTest;

std::string Reference(const char* param, const char* collection, const std::string& element)
{
    return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
           "\"/><m_RootCollectionName text=\"" + collection + "\"/><m_ParamName text=\"" + param + "\"/></Element>";
}

// The lens catalogue: layer 4 (the yield icons) and a "Yields" lens that shows it.
std::string YieldLensArt()
{
    const std::string layer =
        ElementXml("YIELD_ICONS", "<Element class=\"AssetObjects::IntValue\"><m_nValue>4</m_nValue>"
                                  "<m_ParamName text=\"LayerNumber\"/></Element>");
    const std::string entry = ElementXml("Entry", Reference("LayerRef", "LensLayers", "YIELD_ICONS"));
    const std::string mask =
        "<Element><m_ChildCollections>" + CollectionXml("LayerMask", entry) +
        "</m_ChildCollections><m_Name text=\"YieldMask\"/><m_Fields><m_Values/></m_Fields></Element>";
    const std::string lens = ElementXml("Yields", Reference("ActiveLayers", "Masks", "YieldMask") +
                                                      Reference("PermissionMask", "Masks", "YieldMask"));
    return ArtDefDocument("Lenses", CollectionXml("LensLayers", layer) + CollectionXml("Masks", mask) +
                                        CollectionXml("Lens", lens));
}

// The lens models' art: one model for the food yield, named in the embedded library.
std::string FoodModelArt()
{
    const std::string model =
        "<Element><m_ChildCollections/><m_Name text=\"Icon\"/><m_Fields><m_Values>"
        "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"FoodIcon\"/><m_XLPClass "
        "text=\"UILensAsset\"/><m_XLPPath text=\"lens.xlp\"/><m_BLPPackage text=\"lens\"/><m_LibraryName "
        "text=\"UILensAsset\"/><m_ParamName text=\"HexModel\"/></Element></m_Values></m_Fields></Element>";
    const std::string overlay =
        "<Element><m_ChildCollections>" + CollectionXml("Model", model) +
        "</m_ChildCollections><m_Name text=\"YIELD_FOOD\"/><m_Fields><m_Values/></m_Fields></Element>";
    return ArtDefDocument("Overlay", CollectionXml("Overlays", overlay));
}

// The model entry stands in for a loaded package entry; each model has one draw of this geometry.
constexpr uint32_t kIconGeometry = 7;
int s_IconEntry = 0;

LensModels::LensModelEntry IconEntry(const AssetObjects::ValueSet& fields, const char* name, void*)
{
    return fields.FindValue(name) ? LensModels::LensModelEntry{&s_IconEntry, Platform::HashString("FoodIcon")}
                                  : LensModels::LensModelEntry{};
}

LensModels::LensModelDrawParts IconParts(const LensModels::LensModelEntry& model, void*)
{
    return model.entry == &s_IconEntry ? LensModels::LensModelDrawParts{1, kIconGeometry}
                                       : LensModels::LensModelDrawParts{};
}

class LensModelsInGameTest : public GameCoreTest::GameViewFixture
{
protected:
    void SetUp() override
    {
        GameCoreTest::GameViewFixture::SetUp();
        ASSERT_NE(LoadSample(), nullptr);
        GameCoreController::Get()->BeginGame();
        LoadUserOptions([](AppHost::Config& store) {
            store.SetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("StartInStrategicView"), 0);
        });
        App::AppUIManager::SetCursorPosition(0.5f, 0.5f);
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
        App::GameCoreUIManager::GetInstance()->EnableLenses();
        EventSystem_Serial::Discard();
        // A frame an earlier test left open may name streams that are gone: dropped unread.
        Graphics::SubmissionList::EndFrame();
    }
    void TearDown() override
    {
        WorldViewInternal::GetWorldViewState().lensModels.System().SetEntryResolver(nullptr, nullptr);
        CloseGameView();
        App::GameCoreUIManager::SetInstance(nullptr);
        GameCoreTest::GameViewFixture::TearDown();
    }

    // One frame of the game view; the lens-model pass sets it recorded (the scene pass of the
    // same name is left out), each as the geometry of its draws. The frame ends here, while its
    // streams live.
    std::vector<std::vector<uint32_t>> Frame()
    {
        EventSystem_Serial::Publish();
        App::GameViewFrameInfo frame{};
        frame.frameTime = 0.1f;
        // A target of a real size, so the camera sees ground.
        frame.targets.width = 1280;
        frame.targets.height = 720;
        frame.aspectRatio = 1280.0f / 720.0f;
        m_pView->PreAsyncSetup(frame);
        m_pView->Tick(frame);
        std::vector<std::vector<uint32_t>> sets;
        for (const GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
            if (set.name == "WorldView LensModels" && set.record.surface.pipelineTemplate == LensModels::kLensModelPass)
            {
                std::vector<uint32_t>& geometry = sets.emplace_back();
                for (const auto& range : set.ranges)
                    for (const GraphicsTest::RecordedDraw& draw : range.draws)
                    {
                        EXPECT_EQ(draw.constants.size(), sizeof(LensModels::LensModelInstanceData));
                        geometry.push_back(draw.record.state);
                    }
            }
        Graphics::EndCommandFrame();
        return sets;
    }
};
} // namespace

TEST_F(LensModelsInGameTest, TheYieldLensDrawsTheCitysYieldIconsOncePerMapCopy)
{
    Platform::StandInTrace::Enable();
    OpenGameView();
    m_pView->CreateUIRoots();
    ASSERT_TRUE(WorldView_IsCreated());
    ASSERT_FALSE(WorldView_GetHost().IsStrategicViewShown());
    EXPECT_EQ(AssetLibraryRegistry::Get().FindLibrary("UILensAsset"),
              &WorldViewInternal::GetWorldViewState().lensModels.System().Models())
        << "the lens models' own library loads their entries";

    WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    state.lensModels.System().SetEntryResolver(&IconEntry, nullptr);
    state.lensModels.SetDrawParts(&IconParts, nullptr);
    AssetObjects::ArtDefSet modelArt, lensArt;
    ASSERT_TRUE(MergeDocuments({FoodModelArt()}, modelArt));
    ASSERT_TRUE(MergeDocuments({YieldLensArt()}, lensArt));
    state.lensModels.System().Configure(modelArt);
    App::LensManager& lenses = App::GameCoreUIManager::GetInstance()->GetLensManager();
    lenses.Configure(lensArt);

    // The camera looks at the map's wrap seam, so two copies of the map are drawn; the city sits
    // under the screen's centre, and it and two neighbours are seen by the player.
    LocalMachineEvent::CameraSetPositionData jump{};
    jump.m_uFlags = LocalMachineEvent::CameraSetPositionData::POSITION |
                    LocalMachineEvent::CameraSetPositionData::WORLD_POSITION |
                    LocalMachineEvent::CameraSetPositionData::JUMP;
    jump.m_fWorldX = state.lensModels.System().Layout().hexToWorld[3][0];
    m_pView->GetCamera().OnSetPosition(&jump);
    EXPECT_TRUE(Frame().empty()) << "no lens model yet";
    m_pView->UpdateCursor();
    const TZhqInt2 centre = m_pView->GetLastCursorHex();
    ASSERT_GE(centre.i, 0);
    const int32_t width = state.createInfo.mapWidth;
    const int32_t plots[3] = {centre.j * width + centre.i, centre.j * width + (centre.i + 1) % width,
                              centre.j * width + (centre.i + width - 1) % width};
    for (int32_t index : plots)
        PlotVisibilityMap::Get().SetVisibility(2, static_cast<uint32_t>(index % width) |
                                                      (static_cast<uint64_t>(index / width) << 32));

    // The city's yields are posted as the UI table posts them: placed, not yet shown.
    lenses.SetLayerHexesArea(4, 0, plots, 3, nullptr, 0, Platform::HashString("YIELD_FOOD"), 0);
    EXPECT_TRUE(Frame().empty()) << "the yield layer is still off";
    EXPECT_EQ(state.lensModels.System().InstanceCount(), 3u);

    // The yield lens switches the layer on: each map copy records its two passes, the icons in
    // the first.
    lenses.SetActive("Yields");
    const auto sets = Frame();
    EXPECT_TRUE(state.lensModels.System().IsLayerOn(4));
    const uint32_t copies = m_pView->GetRenderView().GetWrapCopyCount();
    ASSERT_GE(copies, 2u) << "the seam is in view";
    ASSERT_EQ(sets.size(), 2u * copies);
    for (uint32_t copy = 0; copy < copies; ++copy)
    {
        EXPECT_EQ(sets[2 * copy], std::vector<uint32_t>(3, kIconGeometry)) << "copy " << copy;
        EXPECT_TRUE(sets[2 * copy + 1].empty()) << "copy " << copy;
    }

    const std::vector<std::string> trace = Platform::StandInTrace::Take();
    for (const std::string& line : trace)
        EXPECT_NE(line.rfind("LensModels", 0), 0u) << line;
}
