#pragma once
// The remote tuning tool's listener (port 4318). Every request whose text holds ':' marks
// the run as tuned; the command set answers what it knows, anything else gets an empty reply
// with the request's tag.
#include <string>
#include <vector>

#include "App/Tuner/TunerListenerBase.h"

// The APP reply: the 32-byte name block, then the full path of the debug folder.
void AppendAppInfo(TunerMessage& reply);

class Tuner2Listener : public TunerListenerBase
{
public:
    static Tuner2Listener* Get();

    // Start-up steps kept for the order of start-up.
    void Prepare();
    void InstallLuaCallbacks();

    static bool IsPeerConnected();
    static void SetTunerActive(bool active);
    static bool IsTunerActive();

    // A tracker's current value as text; an empty string when it has none.
    using TrackerCallback = std::string (*)(void* userData);
    // Appends a tracker; its index is its position. The program registers none.
    void AddTracker(const char* name, void* userData, TrackerCallback callback);

    // Tests: a listener of their own (the process-wide one is Get()).
    Tuner2Listener();

protected:
    bool HandleRequest(TunerMessage& request, TunerMessage& reply) override;
    // Sends every active tracker's value once per frame.
    void AfterRequests() override;

private:
    friend struct Tuner2Commands;

    struct Tracker
    {
        char name[32];
        void* userData;
        TrackerCallback callback;
    };
    struct ActiveTracker
    {
        uint32_t index;
        int32_t tag;
    };
    std::vector<Tracker> m_Trackers;
    std::vector<ActiveTracker> m_ActiveTrackers;  // head first
    // Names of the announced Lua states, by state index (none are announced yet).
    std::vector<std::string> m_StateNames;
};
