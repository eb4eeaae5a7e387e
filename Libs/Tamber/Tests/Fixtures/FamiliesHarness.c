/* The telemetry, sign-on, session and legal families as a C caller (the account bridge) uses
   them before any sign-on: compiled as C, so the interface's header is held to C. */
#include "Tamber/CInterface/TamberC.h"

#include <string.h>

#include "FamiliesHarness.h"

int tamber_families_harness(TamberFamiliesReport* report)
{
    memset(report, 0, sizeof(*report));
    Common_Init(NULL, NULL, NULL, NULL, NULL, 0);
    if (!Common_IsInitialized())
        return 1;
    if (SSO_GetDefaultCallbacks() == NULL)
        return 2;

    void* event = Container_Create();
    if (event == NULL)
        return 3;
    Container_SetString(event, "eventName", "DeviceInfo");
    uint32_t requestId = 0;
    report->queued = Telemetry_QueueEvent(0, event, &requestId, NULL);
    report->queuedTwice = Telemetry_QueueEventPlain(0, event, &requestId);
    Container_Free(event);
    report->flushed = Telemetry_FlushQueue(0, &requestId, 0, -5, NULL);
    void* version = Container_Create();
    Container_SetString(version, "configVer", "7");
    report->configVersion = Telemetry_SetConfigVersion(version);
    Container_Free(version);

    report->loggedIn = SSO_IsLoggedIn();
    report->accountType = SSO_GetAccountType();
    report->refreshToken = SSO_HasRefreshToken();
    report->fullAccount = SSO_IsFullAccount();
    if (SSO_GetPlayerId(report->playerId, sizeof(report->playerId)) == NULL)
        return 4;
    if (SSO_GetSessionId(report->sessionId, sizeof(report->sessionId)) == NULL)
        return 5;

    int32_t sessionRequest = 0;
    report->badSessionStart =
        Session_StartSession(0, NULL, &sessionRequest, NULL, 99, NULL, NULL, NULL, NULL, SESSION_OPTION_UNLOCKED);
    report->badSessionStop = Session_StopSession(0, NULL, &sessionRequest, NULL, NULL, NULL, 0);

    int32_t legalRequest = 0;
    report->noManifestResult = Legal_RequestText(0, "en-US", "US", 1, 0, 10, NULL, &legalRequest, NULL);
    report->nullDocumentCount = Legal_CountDocuments(NULL);

    TelemetryConfigDef config;
    Telemetry_InitConfigDef(&config);
    Telemetry_FreeConfigDef(&config);
    Telemetry_FreeAdminMemory(NULL);
    report->emptyAdminFind = true;

    Common_Shutdown();
    if (Common_IsInitialized())
        return 6;
    return 0;
}
