// Hosting a saved game: the request waits for the main menu when made elsewhere, and a saved
// game whose header cannot be read ends the pending load with a failure and its log line.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/Tests/FaceFakes.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/Network/NetworkManager.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace SavedGameHostingTests
{
// Counts how often ExitToMainMenu is delivered, so a test can tell a load that has to leave for
// the menu from one that is handled where it stands.
struct Seen
{
    int32_t exitsToMainMenu = 0;
    void OnExit(const void*) { ++exitsToMainMenu; }
};

class SavedGameHosting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run side by side out of each
        // other's saves.
        m_folder = std::filesystem::temp_directory_path() / ("saved-game-hosting-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        m_app.documents = m_folder.u16string();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        // The event types are registered above before this subscription is made, and the
        // subscription stands before the manager exists, so no exit the manager asks for can go
        // uncounted.
        Events::Subscribe<LocalMachineEvent::ExitToMainMenu, &Seen::OnExit>(&m_seen);
        GameCoreConfiguration::Get()->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        m_manager = NetworkManager::Create();
        m_manager->Initialize();
        m_manager->RegisterCallbacks();
    }
    // Takes down the manager first, then the event systems it registered callbacks with. m_seen
    // needs no Unsubscribe call here because the fixture's members outlive this body, so the
    // listener object is still valid while the systems are destroyed.
    void TearDown() override
    {
        NetworkManager::Destroy();
        Events::DestroySystems();
        GameCoreSerializer::Reset();
        // The error_code overload of remove_all reports a failure instead of throwing, so a folder
        // that cannot be removed does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    static SaveRequest LocalSave()
    {
        SaveRequest request;
        request.m_iType = SAVE_TYPE_HOTSEAT;
        request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
        return request;
    }
    // Plays the arrival at the main menu. The flag is set before the event goes out, so handlers
    // that ask already find the application there. Serial events are published first and
    // local-machine events after them, which also delivers what the serial handlers queued for
    // that system.
    void BeginMainMenu()
    {
        m_app.inMainMenu = true;
        Events::Queue<SerialEvent::BeginMainMenu>();
        EventSystem_Serial::Publish();
        EventSystem_LocalMachine::Publish();
    }

    std::filesystem::path m_folder;
    FaceFakes::FakeApplicationServices m_app;
    NetworkManager* m_manager = nullptr;
    Seen m_seen;
};

TEST_F(SavedGameHosting, LoadOutsideTheMainMenuWaitsForItThenFailsOnAMissingHeader)
{
    // One capture spans the whole test, so each count below is a running total and not the count
    // since the last step.
    NetTest::LogCapture logs;
    // OK means here that the request was accepted. The save does not exist, and that comes to
    // light when the header is read at the menu.
    EXPECT_EQ(m_manager->LoadGame(u"Missing River", LocalSave(), 1), NETRESULT_OK);
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_seen.exitsToMainMenu, 1);
    EXPECT_TRUE(m_manager->HasPendingLoad());
    EXPECT_FALSE(m_manager->IsInSession());
    EXPECT_EQ(logs.CountContaining(" Transitioning to the main menu for a multiplayer load game.\r\n"), 1u);

    // Reaching the menu uses up the pending load even though it fails.
    BeginMainMenu();
    EXPECT_FALSE(m_manager->HasPendingLoad());
    EXPECT_FALSE(m_manager->IsInSession());
    EXPECT_EQ(logs.CountContaining(" Multiplayer Load Game Failed. Failed to fetch header information for save "
                                   "game file. Filename: Missing River\r\n"),
              1u);
    // Nothing is left to process at the next main menu.
    BeginMainMenu();
    // Two menus have been reached by now, and a total of 1 shows that the second one started no
    // load.
    EXPECT_EQ(logs.CountContaining(" Processing load,"), 1u);
}

// At the main menu the request is processed at once and answers its result.
TEST_F(SavedGameHosting, AtTheMainMenuTheLoadIsProcessedAtOnce)
{
    // Just the flag is set and no BeginMainMenu event is sent, so any result must come from the
    // LoadGame call itself.
    m_app.inMainMenu = true;
    {
        // A file in the save folder that is not a whole saved game.
        const std::u16string path = GameCoreSerializer::BuildSaveFolder(LocalSave(), true) + u"/" +
                                    GameCoreSerializer::BuildSaveFileName(u"not-a-save", LocalSave());
        // The enclosing block closes the stream before the cases run, so the bytes are on file
        // when LoadGame looks for them.
        std::ofstream damaged(std::filesystem::path(path), std::ios::binary);
        ASSERT_TRUE(damaged);
        damaged << "VLQ6 but nothing after it";
    }
    struct Case
    {
        const char16_t* name;
        int32_t serverType;
        int32_t result;
    };
    const Case cases[] = {
        {u"Missing River", 1, NETRESULT_FAILED},
        {u"Missing River", 5, NETRESULT_FAILED}, // hot-seat makes no lobby, the header still fails
        {u"not-a-save", 1, NETRESULT_FAILED},
        {u"Missing River", 9, NETRESULT_FAILED}, // not a server type
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.serverType);
        // A new capture for each row makes the expected count of 1 apply to that row alone.
        NetTest::LogCapture logs;
        EXPECT_EQ(m_manager->LoadGame(c.name, LocalSave(), c.serverType), c.result);
        EXPECT_FALSE(m_manager->HasPendingLoad());
        EXPECT_FALSE(m_manager->IsInSession());
        EXPECT_EQ(m_seen.exitsToMainMenu, 0);
        EXPECT_EQ(logs.CountContaining(" Multiplayer Load Game Failed."), 1u);
        // Leaves after each row so that the next one does not start from this row's state.
        NetworkManager::LeaveGame();
    }
}
} // namespace SavedGameHostingTests
