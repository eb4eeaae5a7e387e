#pragma once
// The application's four jobs and their three sets: "AppInitialInit" (set "AppInitWait"),
// the audio update (set "AudioUpdateWait"), the UI update (run inline, no set) and the Lua
// garbage collection (set "LuaGarbageCollectWait").
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>

namespace App
{
class Vlq6App;

class AppInitialInitJob final : public Platform::Job
{
public:
    AppInitialInitJob() { m_descriptor.name = "<Null Job Name>"; }
    void Execute(int32_t workerIndex) override;
    Vlq6App* app = nullptr;
    uint32_t systemInitFlags = 0;
};

class AudioUpdateJob final : public Platform::Job
{
public:
    AudioUpdateJob() { m_descriptor.name = "<Null Job Name>"; }
    void Execute(int32_t workerIndex) override;
    float frameTime = 0.0f;
    float scaledFrameTime = 0.0f;
};

class LuaGarbageCollectJob final : public Platform::Job
{
public:
    static constexpr uint32_t kSteps = 16;
    static constexpr int kStepSize = 5;
    LuaGarbageCollectJob() { m_descriptor.name = "<Null Job Name>"; }
    void Execute(int32_t workerIndex) override;
    std::atomic<uint32_t> attempts{0};
    std::atomic<uint32_t> completed{0};
};

struct AppJobs
{
    ~AppJobs();
    AppInitialInitJob initJob;
    Platform::JobSet initSet;
    AudioUpdateJob audioJob;
    Platform::JobSet audioSet;
    LuaGarbageCollectJob luaJob;
    Platform::JobSet luaSet;
    bool initSpawned = false;
    bool audioSpawned = false;
    bool luaSpawned = false;
    // Set by the init job when it is done with the UI: a resize before then keeps its UI
    // resolution for the first frame after, as the job reads the screen's metrics meanwhile.
    std::atomic<bool> initDone{false};
    struct PendingUIResolution
    {
        bool pending = false;
        bool fullScreen = false;
        int32_t width = 0;
        int32_t height = 0;
    } pendingUIResolution;
};
} // namespace App
