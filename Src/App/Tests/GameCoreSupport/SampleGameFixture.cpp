/*
 * Drives the sample game for in-game tests: environment variables choose the messages and the
 * observer, then the controller singleton starts the game and steps it a frame at a time. The view
 * fixture adds user options and a game view on top. Much of the state touched is process-wide, so
 * closing has to undo it before the next test.
 */
#include "SampleGameFixture.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/Simulation/SimUnitSystem.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/WorldView.h"

#include <cstdlib>
#include <fstream>

namespace GameCoreTest
{
std::string SampleMessagesFixture::FixturePath(const std::string& name)
{
    return std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/" + name;
}

void SampleMessagesFixture::PlayMessages(const std::string& path)
{
    setenv("AUREVANT_SAMPLE_MESSAGES", path.c_str(), 1);
}

void SampleMessagesFixture::PlayMessageText(const std::string& name, const std::string& messages) const
{
    const std::string path = m_Home + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on disk before its
    // path is handed on. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << messages;
    PlayMessages(path);
}

bool SampleMessagesFixture::BeginSampleGame()
{
    if (LoadSample() == nullptr)
        return false;
    GameCoreController* controller = GameCoreController::Get();
    controller->Initialize();
    controller->BeginGame();
    return true;
}

void SampleMessagesFixture::WatchAs(int player)
{
    setenv("AUREVANT_SAMPLE_OBSERVER", std::to_string(player).c_str(), 1);
}

void SampleMessagesFixture::PlayFrame()
{
    GameCoreController* controller = GameCoreController::Get();
    controller->HoldGameCoreEvents(true);
    controller->Update();
    // Publishing comes after this wait, so events the library sends while finishing the update
    // belong to this frame.
    controller->WaitForGameCoreIdle();
    controller->HoldGameCoreEvents(false);
    EventSystem_GameCore::Publish();
}

void GameViewFixture::LoadUserOptions(const std::function<void(AppHost::Config&)>& set)
{
    AppHost::Config store;
    UserConfiguration::DeclareUserOptions(store);
    // An empty std::function throws when called, and nullptr is the default argument.
    if (set)
        set(store);
    UserConfiguration::Get()->Initialize();
    UserConfiguration::Get()->LoadOptions(store);
}

void GameViewFixture::OpenGameView()
{
    m_pView = std::make_unique<App::GameViewState>();
    m_pView->SetupGameView(0, 1.0f, nullptr);
    m_pView->SetupWorldView(0, 0);
}

void GameViewFixture::CloseGameView()
{
    // Lets TearDown call this again after a test has closed the view itself. The flag is never
    // cleared, so one fixture closes once.
    if (m_bViewClosed)
        return;
    m_bViewClosed = true;
    // Does nothing when no view was opened; the shared systems below are still released.
    m_pView.reset();
    StrategicView_ReleaseGame();
    StrategicView_Shutdown();
    StrategicView::StrategicView_SetEventTarget(nullptr);
    WorldView_Unload();
    // The played game's units are the process's: a later game would tick them and post their
    // positions.
    AppSimulation::SimUnitSystem::Shutdown();
    PlotVisibilityMap::Get().Release();
    EventSystem_Serial::Discard();
}

void GameViewFixture::TearDown()
{
    CloseGameView();
    UserConfiguration::Get()->ResetForTests();
    GameCoreFixture::TearDown();
}
} // namespace GameCoreTest
