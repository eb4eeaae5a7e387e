#pragma once
// Stand-ins for the two remote-tuning listeners, replaced by the tuner: they prepare, start
// and stop without opening a socket. Calls are recorded in the stand-in trace.
class Tuner2Listener
{
public:
    static Tuner2Listener* Get();
    void Prepare();
    void InstallLuaCallbacks();
    bool Start(const char* address); // "host:port"
    void Shutdown();
    bool IsStarted() const { return m_started; }
    // Set once the tuner has been used on this game; saved games keep it. Tests set it.
    static bool IsTunerActive();
    static void SetTunerActive(bool active);

private:
    bool m_started = false;
};

class KitvaultListener
{
public:
    static KitvaultListener* Get();
    void Prepare() {}
    bool Start(const char* address);
    void Shutdown();

private:
    bool m_started = false;
};
