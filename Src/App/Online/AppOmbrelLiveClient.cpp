/*
 * Connects the client object to the game's events for as long as it lives. A table of subscription
 * rows drives the constructor, the destructor and the listener count, so one new row serves all
 * three. The constructor also sets up the telemetry rules before any listener is added. DoUpdate,
 * meant to be called repeatedly, flushes telemetry while connected and turns changes of the
 * connection mode into an event. Most game events are simply passed on to the telemetry object if
 * one is installed.
 */
#include "App/Online/OmbrelLiveClient.h"

#include "App/Online/GameTelemetry.h"
#include "App/Online/OnlineLog.h"
#include "App/Online/Telemetry/BuiltInConfiguration.h"
#include "App/Online/Telemetry/Manager.h"
#include "App/Online/Telemetry/PlayerExperience.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Telemetry.h"
#include "Tamber/CInterface/TamberC.h"

namespace
{
int32_t SdkConnectionMode()
{
    return Common_GetConnectionMode(nullptr, nullptr);
}

// Every mode query in this file goes through this pointer, so a test can replace the source. It is
// never null, because the setter puts the SDK function back when given null.
int32_t (*g_connectionMode)() = &SdkConnectionMode;

// One row per subscription: how it is made, removed and found again.
struct SubscriptionRow
{
    const char* name;
    uint32_t (*subscribe)(Events::ListenerDelegate listener);
    void (*unsubscribe)(Events::ListenerDelegate listener);
    // Builds the delegate anew for each use. Removal hands over a second, equal delegate, so it
    // relies on the same object and member being bound and not on a stored handle.
    Events::ListenerDelegate (*bind)(AppOmbrelLiveClient* client);
    Events::EventDescriptor& (*descriptor)();
};

template <auto Member> Events::ListenerDelegate BindTo(AppOmbrelLiveClient* client)
{
    return Events::ListenerDelegate::Bind<Member>(client);
}

template <typename E, auto Member> constexpr SubscriptionRow Row()
{
    return {E::kName, &Events::Subscribe<E>, &Events::Unsubscribe<E>, &BindTo<Member>, &Events::DescriptorOf<E>};
}

// Has the shape of Row, but subscribes through the Telemetry functions. Its fixed name is also the
// one the constructor passes to InitializeEventSystem.
template <auto Member> constexpr SubscriptionRow TelemetryRow()
{
    return {"Tag", &Telemetry::Subscribe, &Telemetry::Unsubscribe, &BindTo<Member>,
            &Events::DescriptorOf<TelemetryEvent::Record>};
}

using C = AppOmbrelLiveClient;
// The order counts: the constructor subscribes from top to bottom, and kTelemetryRegisteredBefore
// is an index into this table. Rows added or moved near the top must keep that index at or before
// the telemetry row.
const SubscriptionRow kSubscriptions[] = {
    Row<LocalMachineEvent::BeginZephLoginProcess, &C::OnBeginZephLoginProcess>(),
    Row<LocalMachineEvent::BeginMyZephLinkAccountProcess, &C::OnBeginMyZephLinkAccountProcess>(),
    Row<SequenceEvent::AppInitComplete, &C::OnAppInitComplete>(),
    Row<SequenceEvent::PostLoadBegin, &C::OnPostLoadBegin>(),
    Row<SerialEvent::SaveComplete, &C::OnSaveComplete>(),
    TelemetryRow<&C::OnTelemetryEvent>(),
    Row<GameCoreEvent::PlayerVictory, &C::OnPlayerVictory>(),
    Row<GameCoreEvent::PantheonFounded, &C::OnPantheonFounded>(),
    Row<GameCoreEvent::ReligionFounded, &C::OnReligionFounded>(),
    Row<GameCoreEvent::BuildingBuildProgressChanged, &C::OnBuildingBuildProgressChanged>(),
    Row<GameCoreEvent::GovernmentChanged, &C::OnGovernmentChanged>(),
    Row<GameCoreEvent::TechBoostTriggered, &C::OnTechBoostTriggered>(),
    Row<GameCoreEvent::CivicBoostTriggered, &C::OnCivicBoostTriggered>(),
    Row<GameCoreEvent::UnitEnterFormation, &C::OnUnitEnterFormation>(),
    Row<GameCoreEvent::UnitPromoted, &C::OnUnitPromoted>(),
    Row<GameCoreEvent::TurnBegin, &C::OnTurnBegin>(),
    Row<LocalMachineEvent::UserConfirmedClose, &C::OnUserConfirmedClose>(),
    Row<LocalMachineEvent::ExitToMainMenu, &C::OnExitToMainMenu>(),
    Row<LocalMachineEvent::OmbrelLiveConfigDataPush, &C::OnOmbrelLiveConfigDataPush>(),
    Row<LocalMachineEvent::OptionChanged, &C::OnOptionChanged>(),
};
// The telemetry event type is registered just before this row.
constexpr size_t kTelemetryRegisteredBefore = 2;
// Kept out of the table because this listener comes and goes during the client's life, while the
// table's rows stay from construction to destruction.
const SubscriptionRow kFirstTurnEnd = Row<GameCoreEvent::TurnEnd, &C::OnFirstTurnEnd>();

// Counts the slots in use that belong to the object. An event type without a listener list gives
// 0.
uint32_t CountIn(const SubscriptionRow& row, const void* object)
{
    const Events::ListenerList* list = row.descriptor().m_pListeners;
    uint32_t count = 0;
    for (uint32_t i = 0; list && i < list->m_uSize; ++i)
        count += list->m_pSlots[i].IsInUse() && list->m_pSlots[i].m_pObject == object;
    return count;
}
} // namespace

AppOmbrelLiveClient::AppOmbrelLiveClient() : OmbrelLiveClient("Vlq6")
{
    namespace OnlineTelemetry = App::OmbrelLive::Telemetry;
    // The tables are filled before the ruleset comparison of the same class is handed to the
    // manager.
    OnlineTelemetry::PlayerExperience::FillTables();
    OnlineTelemetry::Manager::Create(OnlineTelemetry::BuiltInConfiguration(),
                                     OnlineTelemetry::BuiltInConfigurationLength())
        ->SelectActiveRuleset(&OnlineTelemetry::PlayerExperience::CompareRulesets);
    for (size_t i = 0; i < std::size(kSubscriptions); ++i)
    {
        // Index 2 is the AppInitComplete row, so the telemetry event type is set up three rows
        // ahead of the telemetry row at index 5, which subscribes to it.
        if (i == kTelemetryRegisteredBefore)
            Telemetry::InitializeEventSystem("Tag");
        kSubscriptions[i].subscribe(kSubscriptions[i].bind(this));
    }
}

// The delegates hold a plain pointer to this object, so each one has to be removed before the
// object is gone. The first-turn listener is removed separately and only if it was added.
AppOmbrelLiveClient::~AppOmbrelLiveClient()
{
    for (const SubscriptionRow& row : kSubscriptions)
        row.unsubscribe(row.bind(this));
    UnsubscribeFirstTurnEnd();
}

// Gives the names in table order. The first-turn listener is not among them.
std::vector<const char*> AppOmbrelLiveClient::SubscriptionNames()
{
    std::vector<const char*> names;
    for (const SubscriptionRow& row : kSubscriptions)
        names.push_back(row.name);
    return names;
}

// Adds up the table's rows and the first-turn listener. For a client whose subscriptions all took
// hold that is 20, or 21 while the first-turn listener is on, and 0 once it is destroyed.
uint32_t AppOmbrelLiveClient::CountListenersOf(const void* object)
{
    uint32_t count = CountIn(kFirstTurnEnd, object);
    for (const SubscriptionRow& row : kSubscriptions)
        count += CountIn(row, object);
    return count;
}

// The flag keeps this to one listener however often it is called, so a single
// UnsubscribeFirstTurnEnd removes it completely.
void AppOmbrelLiveClient::SubscribeFirstTurnEnd()
{
    if (m_bFirstTurnListener)
        return;
    kFirstTurnEnd.subscribe(kFirstTurnEnd.bind(this));
    m_bFirstTurnListener = true;
}

void AppOmbrelLiveClient::UnsubscribeFirstTurnEnd()
{
    if (!m_bFirstTurnListener)
        return;
    kFirstTurnEnd.unsubscribe(kFirstTurnEnd.bind(this));
    m_bFirstTurnListener = false;
}

void AppOmbrelLiveClient::SetConnectionModeSourceForTests(int32_t (*source)())
{
    g_connectionMode = source ? source : &SdkConnectionMode;
}

// Raises MyZephActivate on a change and not on every call. Modes 3 and 4 both count as connected:
// going from 2 to 3 raises it with 1, from 3 to 4 raises nothing, and from 4 to 0 raises it with
// 0.
void AppOmbrelLiveClient::DoUpdate()
{
    if (m_pClient && m_pClient->IsConnected())
        Telemetry::FlushEvents();
    const int32_t mode = g_connectionMode();
    const bool connected = mode == 3 || mode == 4;
    if (connected != m_bTamberConnected)
    {
        Platform::LogPrintf(OnlineLog::kFile, "AppOmbrelLiveClient::DoUpdate - Tamber has become %s\n",
                            connected ? "connected" : "disconnected");
        // Stored before the event is raised, so a listener that leads back here does not see the
        // same change again.
        m_bTamberConnected = connected;
        LocalMachineEvent::FlagData payload{uint8_t(connected ? 1 : 0)};
        Events::Raise<LocalMachineEvent::MyZephActivate>(payload);
    }
}

int32_t AppOmbrelLiveClient::GetConnectionMode()
{
    return g_connectionMode();
}

// Asks the source afresh, so the answer can be ahead of m_bTamberConnected, which is as old as the
// last DoUpdate.
bool AppOmbrelLiveClient::IsTamberModeConnected()
{
    const int32_t mode = g_connectionMode();
    return mode == 3 || mode == 4;
}

// Each listener hands its payload on while the game-telemetry face is installed.
#define APP_ONLINE_FORWARD(Name)                                                                                       \
    void AppOmbrelLiveClient::Name(const void* payload)                                                                \
    {                                                                                                                  \
        if (GameTelemetry* telemetry = GameTelemetry::Get())                                                           \
            telemetry->Name(payload);                                                                                  \
    }
// Each line defines a whole method: this one becomes OnPostLoadBegin, which calls the method of
// the same name on the telemetry object. The name must therefore exist in both classes. Without a
// telemetry object the event is dropped, and the payload is passed on unread.
APP_ONLINE_FORWARD(OnPostLoadBegin)
APP_ONLINE_FORWARD(OnSaveComplete)
APP_ONLINE_FORWARD(OnPlayerVictory)
APP_ONLINE_FORWARD(OnPantheonFounded)
APP_ONLINE_FORWARD(OnReligionFounded)
APP_ONLINE_FORWARD(OnBuildingBuildProgressChanged)
APP_ONLINE_FORWARD(OnGovernmentChanged)
APP_ONLINE_FORWARD(OnTechBoostTriggered)
APP_ONLINE_FORWARD(OnCivicBoostTriggered)
APP_ONLINE_FORWARD(OnUnitEnterFormation)
APP_ONLINE_FORWARD(OnUnitPromoted)
APP_ONLINE_FORWARD(OnTurnBegin)
APP_ONLINE_FORWARD(OnUserConfirmedClose)
APP_ONLINE_FORWARD(OnExitToMainMenu)
APP_ONLINE_FORWARD(OnOptionChanged)
APP_ONLINE_FORWARD(OnFirstTurnEnd)
#undef APP_ONLINE_FORWARD
