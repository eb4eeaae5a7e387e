/*
 * Runs the front end between Begin and End. Begin builds the root UI context, queues the main menu
 * event and starts listening; End takes the context and the listeners down again. The listeners
 * hold a raw pointer to this object, so they must be removed before it dies. A confirmed close
 * only sets a flag, which Tick turns into the quit call.
 */
#include "App/MainMenuState.h"

#include "App/AppUIManager.h"
#include "AppHost/AppHost.h"
#include "App/Audio/AudioApp.h"
#include "Events/Events_Base.h"
#include "KilnUI/Context.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "Window/Window.h"

#include <strings.h>

namespace App
{
namespace
{
void ConsoleThunk(void* object, const void* payload)
{
    static_cast<MainMenuState*>(object)->ExecuteConsoleCommand(payload);
}

// Builds the delegate the same way for both directions, so that removal names the same object and
// member as the subscription did.
template <typename E, auto Member> void ListenTo(MainMenuState* state, bool subscribe)
{
    const Events::ListenerDelegate listener = Events::ListenerDelegate::Bind<Member>(state);
    if (subscribe)
        Events::Subscribe<E>(listener);
    else
        EventSystem_LocalMachine::RemoveListener(E::kNumber, listener, &g_EventSystemLocalMachine);
}

constexpr const char* kHelpLines[] = {
    "----------------------------------------------------------------------",
    "MainMenuState CONSOLE COMMANDS",
    "----------------------------------------------------------------------",
    "   loadgame {filenamewithoutextension}",
    "   mapseed #, #, # : force a debug map seed",
    "   startgame {scenarioNumber} : start a specific single player game scenario",
    "   loadmap {filenamewithoutextension} : load a WorldBuilder map file (this does not start a game)",
};
} // namespace

// The application is reduced to a set of callbacks here; the rest of the class works through
// m_Calls, where an empty callback is skipped.
MainMenuState::MainMenuState(Vlq6App& app) : MainMenuState(FrontEndCallsOf(app))
{
}

MainMenuState::MainMenuState(FrontEndCalls calls) : m_Calls(std::move(calls))
{
}

MainMenuState::~MainMenuState()
{
    // Covers a state that is destroyed without End. After End both calls return at once.
    Listen(false);
    UnloadContext();
}

void MainMenuState::Listen(bool subscribe)
{
    // A repeated call with the same value does nothing, so no listener is added twice.
    if (m_bListening == subscribe)
        return;
    m_bListening = subscribe;
    // In the order of the table; removed in the same order.
    if (subscribe)
        Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(this, &ConsoleThunk));
    else
        Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(this, &ConsoleThunk));
    ListenTo<LocalMachineEvent::UserConfirmedClose, &MainMenuState::OnUserConfirmedClose>(this, subscribe);
    ListenTo<LocalMachineEvent::UserAcceptsUnknownDevice, &MainMenuState::OnUserAcceptsWarning>(this, subscribe);
    ListenTo<LocalMachineEvent::UserAcceptsOutdatedDriver, &MainMenuState::OnUserAcceptsWarning>(this, subscribe);
}

void MainMenuState::Begin()
{
    if (m_Calls.applyUserOptions)
        m_Calls.applyUserOptions();
    LoadFrontEnd();
    Window::ShowCursor(true);
    Events::Queue<SerialEvent::BeginMainMenu>();
    RunScript();
    AudioApp::OnMainMenuBegin();
    Listen(true);
    AppHost::SetTickInterval(kTickIntervalMs);
}

void MainMenuState::End()
{
    UnloadContext();
    AudioApp::OnMainMenuEnd();
    Listen(false);
    // The tick interval stays until the next state sets its own.
}

void MainMenuState::Tick(const GameViewFrameInfo& frame)
{
    (void)frame;
    // The flag stays set, so the request is repeated on each Tick until the state is no longer
    // ticked.
    if (m_bQuitRequested && m_Calls.requestQuit)
        m_Calls.requestQuit();
}

void MainMenuState::LoadFrontEnd()
{
    // Drops the context of an earlier load, so loading twice still leaves a single root.
    UnloadContext();
    KilnUI::ContextBase* context = AppUIManager::CreateContext();
    if (!context)
        return;
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    // Added before it is loaded, so its script finds itself among the roots.
    manager->AddRootContext(context);
    static_cast<KilnUI::LuaContext*>(context)->InitializeFromFile(kLayout);
    // Set only after the layout is loaded: while the layout's script runs, GetContext does not
    // return the new context yet.
    m_pContext = context;
    AppUIManager::SetUICursor(0);
    manager->SetClearPrimaryTarget(true);
    manager->GetTutorialManager().SetState(0);
    context->CallShowHandler();
}

void MainMenuState::UnloadContext()
{
    if (!m_pContext)
        return;
    // Without a manager only its bookkeeping is skipped; the context is still shut down and
    // destroyed.
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
    {
        manager->PopAllInterrupts();
        manager->SetClearPrimaryTarget(false);
        // Taken off the roots before it is destroyed below, or the manager would keep a pointer to
        // a dead context.
        manager->RemoveRootContext(m_pContext);
    }
    m_pContext->Shutdown();
    m_pContext->DestroyControl();
    m_pContext = nullptr;
}

void MainMenuState::ExecuteConsoleCommand(const void* consoleInput)
{
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(consoleInput);
    if (!input)
        return;
    // The comparison ignores case and covers the whole text: "HELP" prints the list, "help me"
    // does not.
    if (strncasecmp(input->m_szText, "help", sizeof input->m_szText) != 0)
        return;
    for (const char* line : kHelpLines)
        KilnUI::UILogF(nullptr, "%s", line);
}

void MainMenuState::OnUserConfirmedClose(const void* data)
{
    (void)data;
    m_bQuitRequested = true; // acted on at the next Tick, not inside the publish
}

// Accepting either warning, unknown device or outdated driver, ends here and saves the options.
void MainMenuState::OnUserAcceptsWarning(const void* data)
{
    (void)data;
    if (m_Calls.saveAppOptions)
        m_Calls.saveAppOptions();
}
} // namespace App
