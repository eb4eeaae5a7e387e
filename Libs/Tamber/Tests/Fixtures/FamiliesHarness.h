#ifndef TAMBER_FAMILIES_HARNESS_H
#define TAMBER_FAMILIES_HARNESS_H
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the telemetry, sign-on, session and legal families answered before any sign-on. */
typedef struct TamberFamiliesReport {
    int32_t queued;        /* Telemetry_QueueEvent */
    int32_t queuedTwice;   /* the same container queued again: the queue kept a copy */
    int32_t flushed;       /* Telemetry_FlushQueue of every buffer */
    int32_t configVersion; /* Telemetry_SetConfigVersion */
    bool loggedIn;
    int32_t accountType;
    bool refreshToken;
    bool fullAccount;
    char playerId[64];
    char sessionId[80];
    int32_t badSessionStart;   /* Session_StartSession of a custom type without its label */
    int32_t badSessionStop;    /* Session_StopSession without a session id */
    int32_t noManifestResult;  /* Legal_RequestText without a result container */
    int32_t nullDocumentCount; /* Legal_CountDocuments(NULL) */
    bool emptyAdminFind;       /* Telemetry_FreeAdminMemory takes null and a record's texts */
} TamberFamiliesReport;

/* Drives the families through the C interface in the account bridge's order on an SDK the
   caller has set up (paths, ids) but not started: init, the calls, shutdown. Returns 0 when
   every step could run, else the number of the first that could not. */
int tamber_families_harness(TamberFamiliesReport* report);

#ifdef __cplusplus
}
#endif

#endif
