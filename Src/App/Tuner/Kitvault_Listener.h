#pragma once
// The asset hot-load service's listener (port 4319).
#include "App/Tuner/TunerListenerBase.h"

class KitvaultListener : public TunerListenerBase
{
public:
    static KitvaultListener* Get();
    void Prepare() {}

    // Tests: a listener of their own (the process-wide one is Get()).
    KitvaultListener();

protected:
    bool HandleRequest(TunerMessage& request, TunerMessage& reply) override;
};
