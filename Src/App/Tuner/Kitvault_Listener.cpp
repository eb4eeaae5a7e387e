/*
 * Serves the hot-load service's text requests, "COMMAND:rest", on top of the shared listener base.
 * Starting takes the asset roots first, so the hot loader has them before a request can arrive.
 * Each request is answered by filling the reply in place, and a hot load runs to its end before
 * its answer is chosen.
 */
#include "App/Tuner/Kitvault_Listener.h"

#include <cstring>
#include <string_view>

#include "App/Tuner/Tuner2Listener.h"
#include "Platform/Log.h"

KitvaultListener::KitvaultListener() : TunerListenerBase("Kitvault")
{
}

KitvaultListener* KitvaultListener::Get()
{
    // Never destroyed: shut down explicitly while the network layer is still up.
    static KitvaultListener* const listener = new KitvaultListener;
    return listener;
}

void KitvaultListener::Start(const char* address)
{
    if (IsListening())
        return;
    m_HotLoader.SetAssetRootsFromCatalogs();
    TunerListenerBase::Start(address);
}

void KitvaultListener::Shutdown()
{
    // A repeated shutdown ends here and does not log the workspaces again.
    if (!IsListening())
        return;
    m_HotLoader.LeaveWorkspaces();
    TunerListenerBase::Shutdown();
}

// False only for CLOSE. A text without a colon or with an unknown command leaves the reply empty
// and returns true.
bool KitvaultListener::HandleRequest(TunerMessage& request, TunerMessage& reply)
{
    const char* text = reinterpret_cast<const char*>(request.GetPayload());
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return true;
    const std::string_view command(text, size_t(colon - text));
    const char* rest = colon + 1;
    if (command == "APP")
    {
        AppendAppInfo(reply);
        Platform::LogLinePrintf(u"KitvaultTuner.log", " Received App Info query request.\r\n");
    }
    else if (command == "CLOSE")
    {
        CloseByRequest();
        Platform::LogLinePrintf(u"KitvaultTuner.log", " Received close request.\r\n");
        return false;
    }
    else if (command == "HOTLOAD")
    {
        Platform::LogLinePrintf(u"KitvaultTuner.log", " Received Hotload request: '%s'.\r\n", rest);
        reply.AppendString(m_HotLoader.ProcessRequest(rest) ? "HotLoad complete." : "HotLoad refused.");
    }
    return true;
}
