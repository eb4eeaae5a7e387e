// The online service's push of a telemetry configuration.
#include "App/Online/OmbrelLiveClient.h"

#include "App/Online/OnlineLog.h"
#include "App/Online/Telemetry/Manager.h"
#include "App/Online/Telemetry/PushedConfiguration.h"
#include "Events/Systems/LocalMachinePayloads.h"

// Drops a push silently when there is no payload, no manager or the key is no telemetry path.
// Other settings can arrive through the same call, so such a push is not logged as an error.
void AppOmbrelLiveClient::OnOmbrelLiveConfigDataPush(const void* payload)
{
    namespace OnlineTelemetry = App::OmbrelLive::Telemetry;
    const auto* push = static_cast<const LocalMachineEvent::ConfigDataPushData*>(payload);
    OnlineTelemetry::Manager* manager = OnlineTelemetry::Manager::Get();
    if (!push || !manager || !OnlineTelemetry::IsTelemetryConfigurationPath(push->m_pKey))
        return;
    // Stays null unless the loader gives a reason, hence the fallback text in the log call.
    const char* why = nullptr;
    if (!OnlineTelemetry::LoadPushedConfiguration(*manager, push->m_pData, push->m_uSize, why))
        Platform::LogPrintf(OnlineLog::kFile, "Telemetry configuration push of %u bytes not used: %s\n",
                            static_cast<unsigned>(push->m_uSize), why ? why : "unknown");
}
