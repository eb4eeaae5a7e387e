#pragma once
// Test support for the application's audio: the catalogue started over no sound content (so
// it is ready and every sound plays nothing), the camera game object (object 1), and the
// engine's journal mirrored into the stand-in trace (Audio/Tests/JournalTrace.h).
#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioMusic.h"
#include "App/Audio/AudioOptions.h"
#include "App/Audio/AudioSoundbanks.h"
#include "App/Audio/GameSoundTriggers.h"
#include "Audio/Tests/JournalTrace.h"

namespace AudioAppTest
{
inline void Stop()
{
    AudioMiner::Shutdown();
    AudioSoundbanks::Stop();
    LLAudio::Term();
    AudioJournalTrace::Mirror(false);
    AudioMusic::Test::Reset();
    GameSoundTriggers::Test::Reset();
    AudioOptions::Test::Reset();
    AudioMiner::SetClipDistance(0);
}

inline void Start()
{
    Stop();
    AudioJournalTrace::Mirror(true);
    AudioSoundbanks::Start();
    AudioMiner::Init();
}
} // namespace AudioAppTest
