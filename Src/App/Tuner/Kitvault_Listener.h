#pragma once
// The asset hot-load service's listener (port 4319): APP, CLOSE and HOTLOAD.
#include "App/Tuner/Kitvault_HotLoader.h"
#include "App/Tuner/TunerListenerBase.h"

class KitvaultListener : public TunerListenerBase
{
public:
    static KitvaultListener* Get();
    void Prepare() {}

    // Also takes the asset roots from the file catalogs.
    void Start(const char* address);
    // Names the recorded workspaces in the log, then shuts the connection down.
    void Shutdown();

    KitvaultHotLoader& GetHotLoader() { return m_HotLoader; }

    // Tests: a listener of their own (the process-wide one is Get()).
    KitvaultListener();

protected:
    bool HandleRequest(TunerMessage& request, TunerMessage& reply) override;

private:
    KitvaultHotLoader m_HotLoader;
};
