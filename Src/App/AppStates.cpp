// Vlq6App: view-state switching, the event listeners, host events and store callbacks.
#include "App/Vlq6App.h"
#include "App/AppJobs.h"

#include "App/Applet/ArxApplet.h"
#include "App/AppUI.h"
#include "App/GameViewState/GameViewState.h"
#include "App/InitScreenState.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/MainMenuState.h"
#include "App/StartupState.h"
#include "App/SteamCallbacks.h"
#include "AppHost/HostEvent.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"

#include <cstring>

namespace App
{
namespace
{
// Subscribes (or removes) one listener of the application; one table for both directions.
template <typename E, auto Member> void Listen(Vlq6App* app, bool subscribe)
{
    // The same object and member make the delegate in both directions, so the one passed to
    // Unsubscribe matches the one Subscribe was given.
    const Events::ListenerDelegate listener = Events::ListenerDelegate::Bind<Member>(app);
    if (subscribe)
        Events::Subscribe<E>(listener);
    else
        Events::Unsubscribe<E>(listener);
}

// SubscribeToEvents runs this list with true and UnsubscribeFromEvents with false, so a line added
// here is enough for both and no listener outlives the application by being left out of the
// removal.
void ListenAll(Vlq6App* app, bool subscribe)
{
    Listen<SequenceEvent::AppInitComplete, &Vlq6App::OnAppInitComplete>(app, subscribe);
    Listen<SequenceEvent::MainMenuStateDone, &Vlq6App::OnMainMenuStateDone>(app, subscribe);
    Listen<SequenceEvent::LoadScreenClose, &Vlq6App::OnLoadScreenClose>(app, subscribe);
    Listen<SequenceEvent::GameViewStateDone, &Vlq6App::OnGameViewStateDone>(app, subscribe);
    Listen<SequenceEvent::LoadGameViewStateDone, &Vlq6App::OnLoadGameViewStateDone>(app, subscribe);
    Listen<SerialEvent::StartLoadRequest, &Vlq6App::OnStartLoadRequest>(app, subscribe);
    // Console input goes through the UI glue, which binds a plain function instead of a member and
    // keeps the UI's event type out of this list.
    ListenConsoleInput(app, subscribe);
    Listen<LocalMachineEvent::UserConfirmedClose, &Vlq6App::OnUserConfirmedClose>(app, subscribe);
    Listen<LocalMachineEvent::ScreenShotRequested, &Vlq6App::OnScreenShotRequested>(app, subscribe);
    Listen<LocalMachineEvent::UIBLPHotload, &Vlq6App::OnUIBLPHotload>(app, subscribe);
    Listen<LocalMachineEvent::ArtDefHotload, &Vlq6App::OnArtDefHotload>(app, subscribe);
    Listen<LocalMachineEvent::ArtDefConsumerHotload, &Vlq6App::OnArtDefConsumerHotload>(app, subscribe);
    Listen<LocalMachineEvent::BLPHotload, &Vlq6App::OnBLPHotload>(app, subscribe);
    Listen<LocalMachineEvent::BatchedHotLoad, &Vlq6App::OnBatchedHotLoad>(app, subscribe);
    Listen<LocalMachineEvent::SteamOverlayStatusUpdated, &Vlq6App::OnSteamOverlayStatusUpdated>(app, subscribe);
}
} // namespace

// Applies the state change that the listeners only ask for by setting m_pPendingState; End and
// Begin run here and not inside those callbacks. A pending state equal to the current one is ended
// and begun again.
void Vlq6App::HandleGameStateSwap()
{
    PLATFORM_PROFILE_SCOPE("Vlq6App_HandleGameStateSwap", 1.0);
    // Quitting wins over a pending state: the current state gets its End, nothing new begins, and
    // a repeated call finds no current state and does nothing more.
    if (m_uFlags.load() & kFlagQuit)
    {
        if (m_pCurrentState)
            GetCurrentState()->End();
        m_pCurrentState = nullptr;
        return;
    }
    bool switched = false;
    // A loop, since Begin may itself ask for another state: if A's Begin requests B, A is ended
    // and B begun within this same call.
    while (m_pPendingState)
    {
        if (m_pCurrentState)
            GetCurrentState()->End();
        // Read after End has run, so a request made during End replaces the earlier one.
        m_pCurrentState = m_pPendingState;
        // Cleared before Begin; clearing it afterwards would lose a request made from inside
        // Begin.
        m_pPendingState = nullptr;
        GetCurrentState()->Begin();
        switched = true;
    }
    // One sync covers the whole chain of switches, and a call that switched nothing skips it.
    if (switched)
        RendererSyncStep();
}

bool Vlq6App::SubscribeToEvents()
{
    ListenAll(this, true);
    return true;
}

void Vlq6App::UnsubscribeFromEvents()
{
    ListenAll(this, false);
}

void Vlq6App::RequestQuit()
{
    m_uFlags |= kFlagQuit;
}

void Vlq6App::RequestQuitWithExitCode(int32_t exitCode)
{
    // The first exit code wins: exchange returns the old value, so calls with 3 and then 5 leave
    // 3. A plain RequestQuit does not claim the slot, so a code given after it is still stored.
    if (!m_bExitCodeSet.exchange(true))
        m_iExitCode = exitCode;
    m_uFlags |= kFlagQuit;
}

void Vlq6App::GoToMainMenu()
{
    m_pPendingState = m_pMainMenuState;
}

bool Vlq6App::IsInGameView() const
{
    // The null test matters: before the states exist both pointers can be null, and comparing them
    // alone would report a game view.
    if (m_pCurrentState && m_pCurrentState == m_pGameViewState)
        return true;
    // The load state already counts as the game view once its game has started, although the swap
    // to m_pGameViewState is still to come.
    return m_pCurrentState && m_pCurrentState == m_pLoadGameState && m_pLoadGameState->HasGameStarted();
}

bool Vlq6App::IsInGameOrLoading() const
{
    // Unlike IsInGameView, the load state counts here whether or not its game has started.
    return m_pCurrentState && (m_pCurrentState == m_pGameViewState || m_pCurrentState == m_pLoadGameState);
}

bool Vlq6App::IsLoadGameViewCurrent() const
{
    return m_pCurrentState && m_pCurrentState == m_pLoadGameState;
}

bool Vlq6App::IsInMainMenu() const
{
    return m_pCurrentState && m_pCurrentState == m_pMainMenuState;
}

void Vlq6App::OnAppInitComplete(const SequenceEvent::SuccessData* data)
{
    if (data && data->m_bSucceeded)
    {
        // From now on HandleEvent turns a window close into an event; until this flag is set a
        // close sets the quit flag at once.
        m_uFlags |= kFlagInitComplete;
        m_pPendingState = m_pStartupState;
    }
    else
    {
        // Missing data counts as a failed start. The queued event comes back through
        // OnUserConfirmedClose, which sets the quit flag.
        Events::Queue<LocalMachineEvent::UserConfirmedClose>();
    }
}

void Vlq6App::OnMainMenuStateDone(const SequenceEvent::StateResultData* data)
{
    // Any result other than 0, or no data, leaves the pending state as it was.
    if (data && data->m_iResult == 0)
        m_pPendingState = m_pLoadGameState;
}

void Vlq6App::OnLoadGameViewStateDone(const SequenceEvent::StateResultData* data)
{
    if (data && data->m_iResult == 0)
        m_pPendingState = m_pMainMenuState;
}

void Vlq6App::OnGameViewStateDone(const SequenceEvent::StateResultData* data)
{
    if (!data)
        return;
    // Result 0 leads to the main menu and 1 to loading another game; other results change nothing.
    if (data->m_iResult == 0)
        m_pPendingState = m_pMainMenuState;
    else if (data->m_iResult == 1)
        m_pPendingState = m_pLoadGameState;
}

void Vlq6App::OnLoadScreenClose(const void* data)
{
    (void)data;
    // A notice that arrives while another state is current is ignored, so it cannot pull the
    // program into the game view.
    if (!m_pCurrentState || m_pCurrentState != m_pLoadGameState)
        return;
    const uint32_t misc = AppHost::Config::SectionId("Misc");
    const uint32_t key = AppHost::Config::KeyId("TelemetryUploadNecessary");
    if (m_AppOptions.GetInt(misc, key) != 0)
    {
        SendGraphicsOptionsTelemetry();
        // Reset and saved after sending, so later load screens, also in a later run that reads the
        // saved options, do not send again.
        m_AppOptions.SetInt(misc, key, 0);
        SaveAppOptions();
    }
    m_pPendingState = m_pGameViewState;
}

void Vlq6App::OnStartLoadRequest(const void* data)
{
    (void)data;
    // Accepted from any state. It overwrites an earlier request, as the last one set before the
    // swap is the one used.
    m_pPendingState = m_pLoadGameState;
}

void Vlq6App::OnUserConfirmedClose(const void* data)
{
    (void)data;
    RequestQuit();
}

void Vlq6App::OnScreenShotRequested(const LocalMachineEvent::ScreenShotRequestedData* data)
{
    if (!data)
        return;
    m_Screenshot.requested = true;
    m_Screenshot.hideUI = data->m_bHideUI;
    m_Screenshot.colorKey = data->m_bColorKey;
    // At most 126 characters are kept; the name is checked when the file is written.
    const char16_t* name = data->m_Name.c_str();
    uint32_t n = 0;
    // The loop stops at kNameCapacity - 1 at the latest, which leaves room for the terminator
    // below. A null name copies nothing and gives an empty string.
    for (; name && name[n] && n < ScreenshotRequest::kNameCapacity - 1; ++n)
        m_Screenshot.name[n] = name[n];
    m_Screenshot.name[n] = u'\0';
    // If the source still has a character where copying stopped, the name was cut; a name that
    // fits exactly ends there and is not marked.
    m_Screenshot.nameTruncated = name && name[n] != u'\0';
}

void Vlq6App::OnSteamOverlayStatusUpdated(const LocalMachineEvent::FlagData* data)
{
    // Opening the overlay blocks the keyboard at once and cancels a running countdown. Closing it,
    // or missing data, only starts a countdown from 10: m_bSwallowKeyboard stays as it is here, so
    // HandleEvent goes on dropping keys until it is cleared.
    if (data && data->m_bValue)
    {
        m_bSwallowKeyboard = true;
        m_iOverlayCountdown = 0;
    }
    else
    {
        m_iOverlayCountdown = 10;
    }
}

// Offers an event in a fixed order: close, swallowed keys, the application's own cases, the
// current state, the UI, and last the key tracker. True means the event was taken and goes no
// further; a case that breaks lets the later receivers see it too.
bool Vlq6App::HandleEvent(AppHost::HostEvent& event)
{
    using AppHost::HostEventType;
    if (event.type == HostEventType::Close)
    {
        if ((m_uFlags.load() & kFlagInitComplete) && !m_bExitOnClose)
        {
            // While loading, a close is treated as already confirmed and leads straight to
            // OnUserConfirmedClose; in other states it goes out as a request.
            if (m_pCurrentState && m_pCurrentState == m_pLoadGameState)
                Events::Queue<LocalMachineEvent::UserConfirmedClose>();
            else
                Events::Queue<LocalMachineEvent::UserRequestClose>();
        }
        else
        {
            m_uFlags |= kFlagQuit;
        }
        // Set on every close path: the program ends through kFlagQuit and the state swap, where
        // the current state still gets its End, and not through the host stopping by itself.
        static_cast<AppHost::HostEventClose&>(event).keepRunning = true;
        return true;
    }
    // Placed before the switch, so Print Screen takes no screenshot while keys are swallowed, and
    // the key tracker does not see these keys either.
    if (m_bSwallowKeyboard && (event.type == HostEventType::KeyDown || event.type == HostEventType::KeyUp))
        return true;

    switch (event.type)
    {
    case HostEventType::Activated:
    case HostEventType::Deactivated:
        AudioFocus(event.type == HostEventType::Activated);
        // Cleared on gaining and on losing focus: a key released while another window has the
        // focus sends no KeyUp here and would otherwise stay down.
        m_InputBindings.GetKeyStateTracker().ClearDown();
        break;
    case HostEventType::KeyUp:
        if (static_cast<const AppHost::HostEventKeyUp&>(event).keyCode == AppHost::KEY_PRINTSCREEN)
        {
            // Queue may give no record, so the fields are filled only when there is one. The key
            // is taken either way; its KeyDown is not handled here and passes on.
            if (auto request = Events::Queue<LocalMachineEvent::ScreenShotRequested>())
            {
                request->m_bHideUI = IsUIKeyDown(AppHost::KEY_SHIFT) ? 1 : 0;
                request->m_bColorKey = 0;
            }
            return true;
        }
        break;
    case HostEventType::Resize:
    {
        const auto& resize = static_cast<const AppHost::HostEventResize&>(event);
        OnResize(resize.width, resize.height);
        break;
    }
    case HostEventType::MonitorChanged:
        Events::Queue<LocalMachineEvent::UpdateGraphicsOptions>();
        break;
    case HostEventType::ToggleFullScreen:
        // Keys reach the program once the renderer runs; a mode change needs its swap chain.
        if (m_Targets.backBuffer)
            ToggleFullScreen();
        return true;
    case HostEventType::ArxDevice:
    case HostEventType::ArxTagTap:
    case HostEventType::ArxFocus:
        ArxApplet::Get()->HandleEvent(event);
        break;
    default:
        break;
    }

    // The current state comes before the UI, so what it takes never reaches a UI control.
    if (m_pCurrentState && GetCurrentState()->HandleEvent(event))
        return true;
    // The init job builds the UI's contexts meanwhile: input reaches the UI once it has handed
    // the UI over (a window's focus change would walk the contexts it is adding).
    const bool uiBuilding = m_pJobs && m_pJobs->initSpawned && !m_pJobs->initDone.load(std::memory_order_acquire);
    // With no jobs object or no spawned init job the UI counts as ready. Events kept from it
    // during the build still reach the key tracker below.
    if (!uiBuilding && UITakesInput(event))
        return true;
    return m_InputBindings.GetKeyStateTracker().HandleEvent(event);
}

// ---- Store callbacks.

SteamCallbacks::SteamCallbacks()
    : m_Overlay(this, &SteamCallbacks::OnOverlayActivated), m_LobbyJoin(this, &SteamCallbacks::OnLobbyJoinRequested),
      m_Connected(this, &SteamCallbacks::OnServersConnected),
      m_Disconnected(this, &SteamCallbacks::OnServersDisconnected),
      m_Persona(this, &SteamCallbacks::OnPersonaStateChange),
      m_Presence(this, &SteamCallbacks::OnFriendRichPresenceUpdate),
      m_PresenceJoin(this, &SteamCallbacks::OnRichPresenceJoinRequested)
{
}

void SteamCallbacks::OnOverlayActivated(GameOverlayActivated_t* callback)
{
    // A null callback is reported as a closed overlay. The value ends up in
    // OnSteamOverlayStatusUpdated, which switches the keyboard block.
    if (auto status = Events::Queue<LocalMachineEvent::SteamOverlayStatusUpdated>())
        status->m_bValue = callback && callback->m_bActive ? 1 : 0;
}

void SteamCallbacks::OnLobbyJoinRequested(GameLobbyJoinRequested_t* callback)
{
    Vlq6App::OnLobbyJoinRequested(callback);
}

void SteamCallbacks::OnServersConnected(SteamServersConnected_t* callback)
{
    (void)callback;
    Events::Queue<LocalMachineEvent::SteamServersConnected>();
}

void SteamCallbacks::OnServersDisconnected(SteamServersDisconnected_t* callback)
{
    (void)callback;
    Events::Queue<LocalMachineEvent::SteamServersDisconnected>();
}

void SteamCallbacks::OnPersonaStateChange(PersonaStateChange_t* callback)
{
    (void)callback;
    Events::Queue<LocalMachineEvent::SteamFriendsStatusUpdated>();
}

void SteamCallbacks::OnFriendRichPresenceUpdate(FriendRichPresenceUpdate_t* callback)
{
    (void)callback;
    Events::Queue<LocalMachineEvent::SteamFriendsPresenceUpdated>();
}

void SteamCallbacks::OnRichPresenceJoinRequested(GameRichPresenceJoinRequested_t* callback)
{
    Vlq6App::OnRichPresenceJoinRequested(callback);
}

void Vlq6App::OnLobbyJoinRequested(GameLobbyJoinRequested_t* callback)
{
    // An id that is not of the lobby type is dropped before any invite is queued.
    if (!callback || !callback->m_steamIDLobby.IsLobby())
        return;
    if (auto invite = Events::Queue<SerialEvent::MultiplayerGameInvite>())
    {
        invite->m_uLobbyID = callback->m_steamIDLobby.ConvertToUint64();
        invite->m_uFriendID = callback->m_steamIDFriend.ConvertToUint64();
    }
}

// Accepts the prefix followed by decimal digits and nothing else: "+connect_lobby 12x" fails at
// the x. lobbyId is 0 whenever the result is false.
bool Vlq6App::ParseConnectLobby(const char* text, uint64_t& lobbyId)
{
    static constexpr char kPrefix[] = "+connect_lobby ";
    // sizeof counts the terminator, so 16 - 1 gives the 15 characters to compare, the trailing
    // space included.
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    constexpr size_t kCapacity = sizeof(GameRichPresenceJoinRequested_t::m_rgchConnect);
    lobbyId = 0;
    if (!text)
        return false;
    // The bound keeps the scan inside the callback's array even if the text fills it without a
    // terminator.
    const size_t length = strnlen(text, kCapacity);
    // The length test comes first: it rejects a prefix with no digits after it and keeps memcmp
    // within the text.
    if (length <= kPrefixLength || std::memcmp(text, kPrefix, kPrefixLength) != 0)
        return false;
    const size_t digits = length - kPrefixLength;
    // The largest 64-bit value, 18446744073709551615, has 20 digits. Leading zeros count as well,
    // so a longer padded number is refused.
    if (digits > 20)
        return false;
    uint64_t value = 0;
    for (size_t i = kPrefixLength; i < length; ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, as an overflow would wrap silently. With value
        // 1844674407370955161, digit 5 passes and gives exactly UINT64_MAX, while digit 6 lowers
        // the limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    if (!CSteamID(value).IsLobby())
        return false;
    lobbyId = value;
    return true;
}

void Vlq6App::OnRichPresenceJoinRequested(GameRichPresenceJoinRequested_t* callback)
{
    if (!callback)
        return;
    uint64_t lobby = 0;
    if (!ParseConnectLobby(callback->m_rgchConnect, lobby))
    {
        // The text comes from a remote friend: only a well-formed lobby id is acted on.
        Platform::LogLinePrintf(u"Network.log", " Ignored a join request without a valid lobby id.\r\n");
        return;
    }
    // Queues the same invite event as a direct lobby join, so listeners need not tell the two
    // apart. The lobby comes from the text, the friend from the callback's own field.
    if (auto invite = Events::Queue<SerialEvent::MultiplayerGameInvite>())
    {
        invite->m_uLobbyID = lobby;
        invite->m_uFriendID = callback->m_steamIDFriend.ConvertToUint64();
    }
}
} // namespace App
