// Wonder movies from the events: start, stop and restart, with the camera and reveal posts
// and the hold on the game-core record that keeps the movie going.
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/Log.h"

#include <atomic>

using namespace WorldViewInternal;
using namespace WorldViewEvents;

namespace
{
// The camera's zoom when the movie started, restored when it stops.
float g_fMovieZoom = 0.0f;
constexpr uint32_t kCameraPositionAndZoom = 3;
constexpr float kMovieThreshold = 0.5f;

// Raises or lowers the hold count of the record being dispatched with that sequence number.
void ChangeHold(uint32_t sequence, int32_t delta)
{
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, sequence);
    if (!key)
        return;
    std::atomic_ref<int32_t> holds(key->m_iHoldCount);
    // A count never goes below 0.
    int32_t seen = holds.load(std::memory_order_acquire);
    while (seen + delta >= 0 && !holds.compare_exchange_weak(seen, seen + delta, std::memory_order_acq_rel))
    {
    }
}

// A full queue drops the post.
void PostCameraPosition(uint64_t plotKey, float zoom)
{
    if (auto post = Events::Queue<LocalMachineEvent::Camera_SetPosition>())
    {
        post->m_uFlags = kCameraPositionAndZoom;
        post->m_iHexX = PlotKeyX(plotKey);
        post->m_iHexY = PlotKeyY(plotKey);
        post->m_fZoom = zoom;
    }
}

// The reveal's lighting set over the art's blend time; the hour stays where it is.
void MoveToMoviePreset(WorldViewState& state, uint32_t preset, float blendTime)
{
    state.timeOfDay.StartTransition(preset, state.timeOfDay.GetTime(), {0, blendTime, 0});
}

template <typename E> void PostSignal()
{
    auto post = Events::Queue<E>();
    (void)post;
}

// The reveal's set from its movie: the lighting it moves to and the art's blend time.
void TakeRevealLighting(WorldViewWonderMovies& movies)
{
    const WonderMovies::WonderMovie* reveal = movies.system.GetRevealMovie();
    movies.timeOfDayPreset = reveal ? reveal->GetTimeOfDayLighting() : 0u;
    movies.blendTime = movies.art.GetTimeOfDayTransitionDuration();
    movies.restoreTime = movies.blendTime;
}

// The reveal slot takes the plot's movie; false when the plot has none or it cannot play.
bool BeginReveal(WorldViewWonderMovies& movies, uint32_t worker, uint64_t city, uint64_t plotKey, uint32_t sequence)
{
    if (!movies.system.BeginReveal(worker, plotKey, 0))
        return false;
    movies.playing = true;
    movies.city = city;
    movies.plotKey = plotKey;
    movies.sequence = sequence;
    movies.elapsed = 0.0f;
    movies.cameraFrames = 0;
    movies.endReached = false;
    TakeRevealLighting(movies);
    return true;
}

void EndReveal(WorldViewWonderMovies& movies)
{
    movies.system.EndReveal();
    movies.playing = false;
}
} // namespace

void WorldView_StartWonderMovie(uint32_t worker, uint64_t city, uint64_t plotKey, uint32_t sequenceNumber)
{
    WorldViewState& state = GetWorldViewState();
    WorldViewWonderMovies& movies = state.wonderMovies;
    if (movies.IsPlaying())
        WorldView_StopWonderMovie(worker);
    const WorldViewHost& host = WorldView_GetHost();
    if (!host.HasGameView() || host.GetGameViewStateValue() != 0)
    {
        Platform::LogLinePrintf(u"Renderer.log",
                                " Wonder movie: not started at plot (%d, %d): no game view to show it\r\n",
                                PlotKeyX(plotKey), PlotKeyY(plotKey));
        return;
    }
    if (!BeginReveal(movies, worker, city, plotKey, sequenceNumber))
    {
        Platform::LogLinePrintf(u"Renderer.log",
                                " Wonder movie: not started at plot (%d, %d): no movie there that can play\r\n",
                                PlotKeyX(plotKey), PlotKeyY(plotKey));
        return;
    }
    Platform::LogLinePrintf(u"Renderer.log", " Wonder movie: started at plot (%d, %d) of city %llu\r\n",
                            PlotKeyX(plotKey), PlotKeyY(plotKey), static_cast<unsigned long long>(city));
    ++movies.revealsStarted;
    ChangeHold(sequenceNumber, +1);
    GameCamera* camera = state.shared.camera;
    if (!camera)
        return;
    g_fMovieZoom = camera->GetRequestedZoom();
    PostCameraPosition(plotKey, 0.0f);
    PostSignal<LocalMachineEvent::BeginWonderReveal>();
    if (movies.timeOfDayPreset != 0)
    {
        movies.revealThreshold = kMovieThreshold;
        MoveToMoviePreset(state, movies.timeOfDayPreset, movies.blendTime);
    }
}

void WorldView_StopWonderMovie(uint32_t worker)
{
    (void)worker;
    WorldViewState& state = GetWorldViewState();
    const WorldViewHost& host = WorldView_GetHost();
    GameCamera* camera = state.shared.camera;
    if (host.HasGameView() && camera && camera->IsLocked())
        camera->Unlock();
    WorldViewWonderMovies& movies = state.wonderMovies;
    if (!movies.IsPlaying())
        return;
    state.timeOfDay.ReturnToAmbient({0, movies.restoreTime, 0});
    const uint64_t plotKey = movies.plotKey;
    const uint32_t sequence = movies.sequence;
    Platform::LogLinePrintf(u"Renderer.log", " Wonder movie: ended at plot (%d, %d) after %.2f s\r\n",
                            PlotKeyX(plotKey), PlotKeyY(plotKey), double(movies.elapsed));
    EndReveal(movies);
    ChangeHold(sequence, -1);
    if (host.HasGameView() && camera)
    {
        PostCameraPosition(plotKey, g_fMovieZoom);
        // Once a reveal: it was posted already if the reveal played to its end.
        if (!movies.endReached)
            PostSignal<LocalMachineEvent::EndWonderReveal>();
    }
}

void WorldView_NoteWonderRevealEnd()
{
    WorldViewWonderMovies& movies = GetWorldViewState().wonderMovies;
    const WonderMovies::WonderMovie* reveal = movies.RevealMovie();
    if (!reveal || movies.endReached)
        return;
    movies.endReached = true;
    Platform::LogLinePrintf(u"Renderer.log",
                            " Wonder movie: the reveal at plot (%d, %d) played to its end, %.2f s; its camera placed"
                            " in %u frames\r\n",
                            PlotKeyX(movies.plotKey), PlotKeyY(movies.plotKey), double(reveal->GetDuration()),
                            movies.cameraFrames);
    if (WorldView_GetHost().HasGameView() && GetWorldViewState().shared.camera)
        PostSignal<LocalMachineEvent::EndWonderReveal>();
}

void WorldView_RestartWonderMovie(uint32_t worker)
{
    WorldViewState& state = GetWorldViewState();
    WorldViewWonderMovies& movies = state.wonderMovies;
    if (!movies.IsPlaying())
        return;
    const uint64_t plotKey = movies.plotKey;
    const uint64_t city = movies.city;
    const uint32_t sequence = movies.sequence;
    EndReveal(movies);
    // The hold on the game-core record and the camera stay as they are.
    if (BeginReveal(movies, worker, city, plotKey, sequence) && movies.timeOfDayPreset != 0)
    {
        movies.revealThreshold = 0.0f;
        MoveToMoviePreset(state, movies.timeOfDayPreset, movies.blendTime);
    }
}
