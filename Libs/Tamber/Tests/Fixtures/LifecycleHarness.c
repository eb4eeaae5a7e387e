/* Drives the SDK's C interface in the account bridge's order, as a C caller does. Returns 0
   when every step answered as expected, else the number of the first failing step. */
#include "Tamber/CInterface/TamberC.h"

#include <string.h>

#include "LifecycleHarness.h"

static int g_logLines = 0;

static void CountLogLine(const char* prefix, const char* message, void* userData)
{
    (void)prefix;
    (void)message;
    (void)userData;
    ++g_logLines;
}

int tamber_lifecycle_harness(const char* cacheFolder, TamberBankWriter writeBank, void* userData)
{
    const char* version = Common_GetVersion();
    if (version == NULL || strcmp(version, "1.13.0.1") != 0)
        return 1;
    if (!writeBank(cacheFolder, userData))
        return 2;
    Common_SetAppIds("0123456789abcdef0123456789abcde1", "00112233445566778899aabbccddeeff");
    if (!Common_SetPath(TYPE_ALL, cacheFolder))
        return 3;
    Common_SetFirstPartyPlayerId("76561190000000001");
    if (strcmp(Common_GetFirstPartyPlayerId(), "76561190000000001") != 0)
        return 4;
    Common_Init(NULL, NULL, CountLogLine, NULL, NULL, 0);
    if (!Common_IsInitialized())
        return 5;
    if (Common_SetLocale("en-US") != COMMON_SUCCESS || strcmp(Common_GetLocale(), "en-US") != 0)
        return 6;
    for (int pass = 0; pass < 3; ++pass) {
        int32_t requestId = 0;
        int32_t count = 7;
        if (Common_Dispatch(0, &requestId, &count) != 4 || requestId != -1 || count != 0)
            return 7;
    }
    Common_Shutdown();
    if (Common_IsInitialized())
        return 8;
    Common_Terminate();
    return 0;
}
