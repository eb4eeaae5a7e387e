/*
 * Gives each gameplay-host test its own process state and puts it back afterwards. SetUp points
 * the environment at a temporary home before it builds the application object and registers
 * events; TearDown lets go of the game context and library before it deletes that object.
 * LoadSample can run several times within a test, since it starts by dropping what the previous
 * call left. Trace and log helpers read files under the temporary home, while SinkCapture collects
 * lines in memory through globals shared by all captures.
 */
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/Vlq6App.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/UILog.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace GameCoreTest
{
// The empty u"" literal joins with the narrow literal from the macro and makes the whole path
// char16_t.
const char16_t* const kSamplePath = u"" GAMECORE_SAMPLE_PATH;
const char16_t* const kNoDestroyPath = u"" GAMECORE_SAMPLE_NO_DESTROY_PATH;
const char16_t* const kNullCreatePath = u"" GAMECORE_SAMPLE_NULL_CREATE_PATH;

namespace
{
// Cleared both before and after a test, so a value set by one test or by the calling shell doesn't
// reach the next. A test that sets a switch missing from this list has to unset it itself.
const char* const kSampleSwitches[] = {
    "AUREVANT_SAMPLE_UPDATE_MS",    "AUREVANT_SAMPLE_LOCK_MS",     "AUREVANT_SAMPLE_LOCAL_PLAYER",
    "AUREVANT_SAMPLE_OBSERVER",     "AUREVANT_SAMPLE_RUNNING",     "AUREVANT_SAMPLE_LOG_FILE",
    "AUREVANT_SAMPLE_LOG_LINES",    "AUREVANT_SAMPLE_STATE_BYTES", "AUREVANT_SAMPLE_STATE_RANDOM",
    "AUREVANT_SAMPLE_TURN",         "AUREVANT_SAMPLE_TURN_ENDING", "AUREVANT_SAMPLE_ERA",
    "AUREVANT_SAMPLE_WORLDBUILDER", "AUREVANT_SAMPLE_GAME_BUSY",   "AUREVANT_SAMPLE_MESSAGES"};

void RegisterEvents()
{
    SequenceEventSystem::RegisterEvents();
    SerialEventSystem::RegisterEvents();
    LocalMachineEventSystem::RegisterEvents();
    GameCoreEventSystem::RegisterEvents();
    g_EventSystemSerial.m_uSystemId = 22;
    g_EventSystemLocalMachine.m_uSystemId = 23;
    g_EventSystemGameCore.m_uSystemId = 24;
}

// Guards the two globals below. There is one file name and one list, so a second SinkCapture takes
// over from the first.
std::mutex g_SinkLock;
std::u16string g_SinkFile;
std::vector<std::string> g_SinkLines;

// The text is taken by its length, so it needs no terminator.
void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    std::lock_guard<std::mutex> guard(g_SinkLock);
    if (name && g_SinkFile == name)
        g_SinkLines.emplace_back(static_cast<const char*>(text), length);
}

// A file that is missing or can't be opened gives an empty list.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

void GameCoreFixture::SetUp()
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/aurevant6-gamecore-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Home = pattern;
    setenv("HOME", m_Home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    m_TracePath = m_Home + "/sample-trace.txt";
    setenv("AUREVANT_SAMPLE_TRACE", m_TracePath.c_str(), 1);
    for (const char* name : kSampleSwitches)
        unsetenv(name);
    m_pApp = new App::Vlq6App();
    // Writes into m_pApp, so the application object has to exist by now.
    SetDocumentsFolder(m_Home + "/Documents");
    RegisterEvents();
    KilnUI::UIEventSystem::ResetForTests();
    LogFileSet::ResetForTests();
    GameCoreController::Get()->SetThreadedMode(true);
    Platform::StandInTrace::Enable();
}

void GameCoreFixture::TearDown()
{
    GameCoreController* controller = GameCoreController::Get();
    controller->Shutdown();
    controller->ClearGameContext();
    GameCore::ClearGameInterfaces();
    // The context's code lives in the library, so the controller and the interfaces must have
    // dropped it before this unload.
    GameCore::UnloadGameplayDll();
    // Back to the state of a new controller: no hold, no counts, no listeners.
    controller->Initialize();
    controller->Shutdown();
    controller->SetThreadedMode(true);
    LogFileSet::ResetForTests();
    Events::DestroySystems();
    KilnUI::UIEventSystem::ResetForTests();
    Platform::StandInTrace::Disable();
    // The program's frame ends give released renderer slots back; these tests run few frames,
    // so without this the games of one run use up the renderer's lists (memory nodes first).
    Graphics::Renderer::FlushResources();
    delete m_pApp;
    m_pApp = nullptr;
    for (const char* name : kSampleSwitches)
        unsetenv(name);
    unsetenv("AUREVANT_SAMPLE_TRACE");
    // With an error code, remove_all reports a failed deletion here instead of throwing out of
    // TearDown.
    std::error_code ignored;
    fs::remove_all(m_Home, ignored);
}

// The old context and library are gone even when loading then fails. The returned pointer is
// borrowed: the local reference is released before returning, so callers must not release it
// again, nor use it after the next LoadSample or TearDown.
GameCore::GameContext* GameCoreFixture::LoadSample(const char16_t* path)
{
    GameCoreController* controller = GameCoreController::Get();
    controller->ClearGameContext();
    GameCore::UnloadGameplayDll();
    if (!GameCore::LoadGameplayDll(path))
        return nullptr;
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return nullptr;
    context->SetHostServices(GameCoreHostServices::Get());
    controller->SetGameContext(context);
    context->Release();
    return context;
}

GameCoreSample::SampleStats* GameCoreFixture::Stats(GameCore::GameContext* context)
{
    return context ? static_cast<GameCoreSample::SampleStats*>(context->Query(GameCoreSample::kSampleStatsId))
                   : nullptr;
}

std::vector<std::string> GameCoreFixture::TraceWithThreads() const
{
    return ReadLines(m_TracePath);
}

std::vector<std::string> GameCoreFixture::Trace() const
{
    std::vector<std::string> lines = ReadLines(m_TracePath);
    // A line "Update\tMain" becomes "Update". Without a tab, find gives npos and substr keeps the
    // whole line.
    for (std::string& line : lines)
        line = line.substr(0, line.find('\t'));
    return lines;
}

void GameCoreFixture::ClearTrace() const
{
    // The temporary stream empties the file on opening and closes it at once.
    std::ofstream(m_TracePath, std::ios::trunc);
}

std::string GameCoreFixture::ReadLog(const std::string& name) const
{
    std::ifstream in(m_Home + "/Documents/My Games/Aurevant VI/Logs/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void GameCoreFixture::SetDocumentsFolder(const std::string& folder)
{
    const std::u16string wide = Platform::Utf8ToUtf16(folder);
    // Strictly less, because the terminator needs a place too: an array of N units takes at most N
    // - 1.
    ASSERT_LT(wide.size(), sizeof m_pApp->m_machine.documentsFolder / sizeof(char16_t));
    std::copy(wide.begin(), wide.end(), m_pApp->m_machine.documentsFolder);
    m_pApp->m_machine.documentsFolder[wide.size()] = u'\0';
}

SinkCapture::SinkCapture(const char16_t* file)
{
    {
        // The file name and the empty list are in place before the callback is installed, so the
        // first line delivered is already filtered correctly.
        std::lock_guard<std::mutex> guard(g_SinkLock);
        g_SinkFile = file;
        g_SinkLines.clear();
    }
    EXP_SetLogEventCallback(&Capture);
}

SinkCapture::~SinkCapture()
{
    // Detached before taking the lock, which Capture also takes. The lines stay until the next
    // SinkCapture clears them.
    EXP_SetLogEventCallback(nullptr);
    std::lock_guard<std::mutex> guard(g_SinkLock);
    g_SinkFile.clear();
}

std::vector<std::string> SinkCapture::Lines() const
{
    // Returns a copy made under the lock, as Capture may be appending from another thread.
    std::lock_guard<std::mutex> guard(g_SinkLock);
    return g_SinkLines;
}

// Walks the selected half of the queue without consuming anything. Each record starts with its
// whole size and then its type. With records of 32 and 48 bytes, m_uUsed is 80 and the walk visits
// 0 and 32, then stops at 80 because no 16-byte header fits.
std::vector<std::vector<uint8_t>> LocalMachineRecords(uint32_t type)
{
    const Events::LockFreeEventQueue& queue = g_EventSystemLocalMachine.CurrentQueue();
    const Events::LockFreeHalf& half = queue.m_aHalves[queue.m_uSelector & 1];
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t at = 0; at + 16 <= half.m_uUsed;)
    {
        uint32_t header[2];
        std::memcpy(header, half.m_aArea + at, sizeof header);
        // A size below the header's own would stall the walk, at zero forever, so it ends here.
        if (header[0] < 16)
            break;
        if (header[1] == type)
            records.emplace_back(half.m_aArea + at, half.m_aArea + at + header[0]);
        at += header[0];
    }
    return records;
}
} // namespace GameCoreTest
