#pragma once
// The remote tuning tool's listener (port 4318). Every request whose text holds ':' marks
// the run as tuned; the command set answers what it knows, anything else gets an empty reply
// with the request's tag.
#include "App/Tuner/TunerListenerBase.h"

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

    // Tests: a listener of their own (the process-wide one is Get()).
    Tuner2Listener();

protected:
    bool HandleRequest(TunerMessage& request, TunerMessage& reply) override;
};
