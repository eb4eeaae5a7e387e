/*
 * Turns game events into changes of the shared music state and starts the music that the theme
 * cycle then continues. Initialize subscribes the handlers, which record the aurevants whose
 * themes may play and start music for the first local city or a new local player. Questions about
 * the game go through a replaceable table of functions, so the code also runs with no game
 * attached. Handlers and public entry points take the music state's lock before they change it,
 * because end-of-event callbacks use the same state.
 */
#include "Graphics/Libraries/MusicThemes.h"

#include "Audio/AudioXrefHost.h"
#include "Audio/MusicState.h"
#include "Events/EventSystem_GameCore.h"
#include "Graphics/Libraries/MusicThemesInternal.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

namespace MusicThemes
{
namespace
{
// The statement types that count as meeting the other player.
constexpr uint32_t kMeetingStatements[] = {0x411E77E0u, 0xD69A0DE2u, 0xD6B6FE21u, 0x6C01793Eu, 0x6622681Eu};
constexpr int32_t kObserverOfAll = 1000;
// Also the answer for a player ID outside the configured range, so callers need no separate check.
constexpr uint32_t kNoAurevant = 0xFFFFFFFFu;

int32_t NoPlayer()
{
    return -1;
}
bool AnyPlayerEligible(int32_t)
{
    return true;
}
int32_t NoConfigurations()
{
    return 0;
}
uint32_t NoAurevant(int32_t)
{
    return kNoAurevant;
}
bool NotHuman(int32_t)
{
    return false;
}
int32_t NoPlayerOf(int32_t)
{
    return -1;
}

bool NoGameView()
{
    return false;
}

// The initialiser is positional and must follow the member order of GameQueries. Every pointer is
// filled, which is why the calls through g_Queries have no null checks.
constexpr GameQueries kNoGame = {&NoPlayer,   &NoPlayer, &AnyPlayerEligible, &NoConfigurations,
                                 &NoAurevant, &NotHuman, &NoPlayerOf,        &NoGameView};
// Constant-initialised: set by the application at start-up, read on the main thread.
constinit GameQueries g_Queries = kNoGame;

// The event records' fixed-width fields, read by their offset in the payload.
template <typename T> T Field(const void* payload, size_t offset)
{
    // Copying the bytes avoids alignment and aliasing trouble at arbitrary offsets; T has to be
    // trivially copyable.
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof value);
    return value;
}

MusicState& StateOf(void* object)
{
    // The object is the music state that Initialize put in the delegate, which makes this cast
    // valid.
    return *static_cast<MusicState*>(object);
}

// A handler under the music state's lock: the theme cycle runs on the audio thread.
template <void (*Handler)(void*, const void*)> void Locked(void* object, const void* payload)
{
    // Held for the whole handler, so a theme ending meanwhile on the audio thread waits and never
    // sees a half-updated table.
    std::lock_guard<std::recursive_mutex> guard(StateOf(object).m_Lock);
    Handler(object, payload);
}

// Adds the aurevant of a player the local player has met, unless its theme is known already.
void AddMetAurevant(MusicState& state, int32_t other)
{
    if (!g_Queries.m_pfnIsPlayerEligible(other))
        return;
    const uint32_t aurevant = Detail::AurevantOfPlayer(other);
    const int32_t theme = LLAudio::GetAurevantAudioId(aurevant);
    if (theme == -1)
        return;
    // One entry per theme: aurevants that share their music are heard once.
    for (const auto& [known, entry] : state.m_KnownAurevants)
    {
        // The table is keyed by aurevant, so a plain lookup would miss a shared theme: if
        // aurevants A and B both have audio ID 7 and A is known, B is not added.
        if (LLAudio::GetAurevantAudioId(known) == theme)
            return;
    }
    MusicState::KnownAurevant entry;
    entry.m_iEraState = LLAudio::GetPlayerAudioEntry(other) != -1 ? state.m_Ids.m_iAncientEra : -1;
    // Nothing is played here; the theme is heard once PlayNextTheme picks it from the table.
    state.m_KnownAurevants.emplace(aurevant, entry);
}

void OnDiplomacyDeclareWar(void* object, const void* payload)
{
    const int32_t first = Field<int32_t>(payload, 8);
    const int32_t second = Field<int32_t>(payload, 12);
    const int32_t local = g_Queries.m_pfnGetLocalPlayerID();
    // Only a war that involves the local player counts as a meeting. With local player 0, first 3
    // and second 0, player 3 is added; a war between 3 and 4 changes nothing.
    if (first == local)
        AddMetAurevant(StateOf(object), second);
    else if (second == local)
        AddMetAurevant(StateOf(object), first);
}

void OnDiplomacyStatement(void* object, const void* payload)
{
    const auto& statement = static_cast<const GameCoreEvent::DiplomacyStatementPayload*>(payload)->m_Statement;
    const uint32_t kind = static_cast<uint32_t>(statement.GetStatementKind());
    if (std::find(std::begin(kMeetingStatements), std::end(kMeetingStatements), kind) == std::end(kMeetingStatements))
        return;
    const uint32_t localAurevant = Detail::AurevantOfPlayer(g_Queries.m_pfnGetLocalPlayerID());
    // The sides are told apart by aurevant: when B's is the local one the other player is A,
    // otherwise B is taken.
    const int32_t other =
        Detail::AurevantOfPlayer(statement.m_iValueB) == localAurevant ? statement.m_iValueA : statement.m_iValueB;
    AddMetAurevant(StateOf(object), other);
}

void OnLocalPlayerChanged(void* object, const void* payload)
{
    MusicState& state = StateOf(object);
    const uint32_t aurevant = Detail::AurevantOfPlayer(Field<int32_t>(payload, 4));
    // An aurevant already in the table leaves the current music running.
    if (state.m_KnownAurevants.count(aurevant))
        return;
    MusicState::KnownAurevant& entry = state.m_KnownAurevants[aurevant];
    entry.m_iEraState = LLAudio::GetPlayerAudioEntry(GetMusicPlayerID());
    // Without an audio entry for the player, the theme falls back to the ancient era so that the
    // switch below gets a usable state.
    if (entry.m_iEraState == -1)
        entry.m_iEraState = state.m_Ids.m_iAncientEra;
    // The new local player hears its own theme at once.
    LLAudio::PostEvent(state.m_iGameObject, state.m_Ids.m_iStopIngameMusic);
    // The cycle may be in a theme or in the silence between two, so both are stopped; the switches
    // are then set before the playlist event that depends on them.
    LLAudio::PostEvent(state.m_iGameObject, state.m_Ids.m_iStopSilence);
    state.SetThemeSwitches(LLAudio::GetAurevantAudioId(aurevant), entry.m_iEraState);
    LLAudio::PostEventWithCallback(state.m_iGameObject, state.m_Ids.m_iGameMusicPlaylist, LLAudio::kCallbackEndOfEvent,
                                   &Detail::ThemeEndedCallback());
    // Keeps PlayNextTheme from choosing this theme again until the round is over.
    entry.m_bPlayed = true;
}

void OnCityAddedToMap(void* object, const void* payload)
{
    MusicState& state = StateOf(object);
    const int32_t owner = Field<int16_t>(payload, 8);
    const int32_t local = g_Queries.m_pfnGetLocalPlayerID();
    // Once the flag is set, later local cities do not restart the start music.
    if (local < 0 || owner != local || state.m_bInGameMusicStarted)
        return;
    // A restored game plays its start music when its game view is entered instead.
    if (!state.m_bRestored && !state.m_bHold)
    {
        const int32_t player = GetMusicPlayerID();
        if (player != -1)
        {
            state.SetThemeSwitches(LLAudio::GetAurevantAudioId(Detail::AurevantOfPlayer(player)),
                                   LLAudio::GetPlayerAudioEntry(player));
            LLAudio::PostEventWithCallback(state.m_iGameObject, state.m_Ids.m_iGameStartMusic,
                                           LLAudio::kCallbackEndOfEvent, &Detail::ThemeEndedCallback());
            state.m_bThemePlaying = true;
        }
    }
    // Set even when nothing was played: OnGameViewEntered reads it to know that the start music is
    // due.
    state.m_bInGameMusicStarted = true;
}

void OnPlayerEraChanged(void* object, const void* payload)
{
    const uint32_t aurevant = Detail::AurevantOfPlayer(Field<int32_t>(payload, 4));
    const int32_t eraState = LLAudio::GetEraAudioId(static_cast<uint32_t>(Field<int32_t>(payload, 8)));
    // Outside the game view (while a game loads) the entry takes the era, the music stays.
    const bool local = g_Queries.m_pfnIsGameViewCurrent() && aurevant == Detail::AurevantOfPlayer(GetMusicPlayerID());
    StateOf(object).OnEraChanged(aurevant, eraState, local);
}

void OnPlayerDestroyed(void* object, const void*)
{
    StateOf(object).OnPlayerDestroyed();
}

// One row per subscription.
struct Subscription
{
    void (*m_pfnSubscribe)(Events::ListenerDelegate listener);
    void (*m_pfnUnsubscribe)(Events::ListenerDelegate listener);
    Events::ListenerDelegate::Function m_pfnHandler;
};

template <typename E> constexpr Subscription Row(Events::ListenerDelegate::Function handler)
{
    // Lambdas without captures convert to plain function pointers, which hides the event type E
    // and lets rows for different events share one array.
    return {[](Events::ListenerDelegate listener) { Events::Subscribe<E>(listener); },
            [](Events::ListenerDelegate listener) { Events::Unsubscribe<E>(listener); }, handler};
}

// Initialize and Shutdown both walk this table, so a row added here is subscribed and unsubscribed
// alike. Handlers go in wrapped in Locked, as they take no lock themselves.
constexpr Subscription kSubscriptions[] = {
    Row<GameCoreEvent::DiplomacyStatement>(&Locked<&OnDiplomacyStatement>),
    Row<GameCoreEvent::CityAddedToMap>(&Locked<&OnCityAddedToMap>),
    Row<GameCoreEvent::PlayerEraChanged>(&Locked<&OnPlayerEraChanged>),
    Row<GameCoreEvent::PlayerDestroyed>(&Locked<&OnPlayerDestroyed>),
    Row<GameCoreEvent::LocalPlayerChanged>(&Locked<&OnLocalPlayerChanged>),
    Row<GameCoreEvent::DiplomacyDeclareWar>(&Locked<&OnDiplomacyDeclareWar>),
};
} // namespace

namespace Detail
{
uint32_t AurevantOfPlayer(int32_t playerId)
{
    // Keeps IDs such as -1 or kObserverOfAll from reaching the game's query as an index.
    if (playerId < 0 || playerId >= g_Queries.m_pfnGetConfigurationCount())
        return kNoAurevant;
    return g_Queries.m_pfnGetConfigurationAurevant(playerId);
}
} // namespace Detail

void SetGameQueries(const GameQueries* queries)
{
    g_Queries = queries ? *queries : kNoGame;
}

void Initialize(uint32_t gameObject)
{
    // Drops earlier subscriptions first, so a repeated Initialize does not leave each handler
    // registered twice.
    Shutdown();
    MusicState& state = MusicState::Get();
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    state.Initialize();
    state.m_iGameObject = static_cast<int32_t>(gameObject);
    state.m_pThemeEnded = &Detail::ThemeEndedCallback();
    // Subscribing comes last, when the game object and the callback that the handlers rely on are
    // set.
    for (const Subscription& row : kSubscriptions)
        row.m_pfnSubscribe(Events::ListenerDelegate(&state, row.m_pfnHandler));
}

void Shutdown()
{
    // The delegate is rebuilt from the same state and handler pair as in Initialize; the two have
    // to match for the listener to be found.
    for (const Subscription& row : kSubscriptions)
        row.m_pfnUnsubscribe(Events::ListenerDelegate(&MusicState::Get(), row.m_pfnHandler));
}

void Reset()
{
    MusicState& state = MusicState::Get();
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    state.Reset();
}

int32_t GetMusicPlayerID()
{
    const int32_t observer = g_Queries.m_pfnGetLocalObserverID();
    // A specific observed player wins. For -1 or kObserverOfAll the loop below takes the last
    // human: with humans at indices 0 and 2 of 4, the player of index 2. With no human, the
    // observer value itself is returned.
    if (observer != kObserverOfAll && observer != -1)
        return observer;
    int32_t player = observer;
    const int32_t count = g_Queries.m_pfnGetConfigurationCount();
    for (int32_t index = 0; index < count; ++index)
    {
        if (g_Queries.m_pfnIsConfigurationHuman(index))
            player = g_Queries.m_pfnGetConfigurationPlayerID(index);
    }
    return player;
}

uint32_t GetAurevantOfPlayer(int32_t playerId)
{
    return Detail::AurevantOfPlayer(playerId);
}

void OnGameViewEntered()
{
    MusicState& state = MusicState::Get();
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    state.m_bHold = false;
    LLAudio::SetState(state.m_Ids.m_iGameViewsGroup, state.m_Ids.m_iNormalView);
    // True when a local city was added before the view was entered; otherwise OnCityAddedToMap
    // starts the music later, now that the hold is lifted.
    if (state.m_bInGameMusicStarted)
    {
        LLAudio::PostEventWithCallback(state.m_iGameObject, state.m_Ids.m_iGameStartMusic, LLAudio::kCallbackEndOfEvent,
                                       &Detail::ThemeEndedCallback());
        state.m_bThemePlaying = true;
    }
    LLAudio::PostEvent(state.m_iGameObject, state.m_Ids.m_iPlayMapAmbience);
}

void SkipTheme()
{
    MusicState& state = MusicState::Get();
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    LLAudio::PostEvent(state.m_iGameObject, state.m_Ids.m_iStopIngameMusic);
    LLAudio::PostEvent(state.m_iGameObject, state.m_Ids.m_iStopSilence);
    // PlayNextTheme takes no lock of its own and relies on the guard above.
    Detail::PlayNextTheme(state);
}
} // namespace MusicThemes
