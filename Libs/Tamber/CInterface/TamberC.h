#ifndef TAMBER_C_H
#define TAMBER_C_H
/* The publisher SDK's flat C interface: plain C types only, usable from C and C++.
   Texts are NUL-terminated; copy-out functions stop at size - 1 and always end with NUL. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    COMMON_SUCCESS = 0,
    COMMON_FAILED = -1,
    COMMON_FAILED_INVALID_PARAMETERS = -5,
    COMMON_FAILED_API_NOT_INITIALIZED = -13,
    TELEMETRY_SUCCESS = 0,
    TELEMETRY_FAILED_INVALID_PARAMETERS = -7,
    TELEMETRY_FAILED_OUT_OF_MEMORY = -13,
    TELEMETRY_FAILED_API_NOT_INITIALIZED = -15
};

/* Folder kinds of the SDK's files; TYPE_ALL sets the other four and cannot be read. */
enum { TYPE_TEMP = 0, TYPE_LOG = 1, TYPE_PERM = 2, TYPE_CERTS = 3, TYPE_ALL = 4 };

/* Result and state names; never null. */
const char* Common_ResultName(int32_t code);
const char* Telemetry_ResultName(int32_t code);
const char* SSO_ResultName(int32_t code);
const char* Dispatch_ResultName(int32_t code);
const char* Legal_ResultName(int32_t code);
const char* Session_ResultName(int32_t code);
const char* SSO_AccountTypeName(int32_t value);
const char* SSO_LoggedInStateName(int32_t value);

typedef void (*TamberLogCallback)(const char* prefix, const char* message, void* userData);
/* The device-information callback: the application adds what it knows of its device to the
   container (integers "screenResX" and "screenResY", for example); the SDK fills the rest. */
typedef void (*TamberDeviceInfoCallback)(void* deviceInfo);

/* Lifecycle. The sign-on callback table (declared with the sign-on functions) is copied; null
   installs the default table. */
struct SSO_Callbacks;
void Common_Init(const struct SSO_Callbacks* ssoCallbacks, void* callbackUserData, TamberLogCallback logCallback,
                 void* logUserData, TamberDeviceInfoCallback* deviceInfoCallback, int32_t flags);
void Common_Shutdown(void);
void Common_Terminate(void);
int32_t Common_Dispatch(int32_t flags, int32_t* requestId, int32_t* count);
/* Answers the waiting question with the container's entries: 0 accepted, -1 refused. */
int32_t Common_SetDispatchEventCompleted(void* container);
int32_t Common_GetRequestApiType(int32_t dispatchValue);
int32_t Common_GetCommonResult(int32_t dispatchValue);
bool Common_IsInitialized(void);

/* Identity, locale and files. */
void Common_SetAppIds(const char* appPublicId, const char* appSecret);
int32_t Common_SetLocale(const char* locale);
const char* Common_GetLocale(void);
void Common_SetFirstPartyPlayerId(const char* playerId);
const char* Common_GetFirstPartyPlayerId(void);
bool Common_SetPath(int32_t type, const char* folder);
bool Common_GetFilePath(int32_t type, char* buffer, int32_t size, const char* fileName);
bool Common_SetPrecacheFileName(const char* fileName);
const char* Common_GetPrecacheFileName(void);
bool Common_SetCacheFileName(const char* fileName);
const char* Common_GetCacheFileName(void);

/* The discovery service's bootstrap URL ("https://<id>.<domain>/<path>", or plain http, which
   the transport allows only to a loopback address) in place of the built-in one and of the
   client file's; applied at Common_Init, never written to a file. Null or empty removes it;
   a malformed URL is refused and changes nothing. */
bool Common_IsBootstrapUrl(const char* url);
bool Common_SetBootstrapUrl(const char* url);

/* Logging, memory, threads and flags. */
typedef void* (*TamberAllocateFunction)(uint64_t size);
typedef void (*TamberFreeFunction)(void* block);
typedef void (*TamberOutOfMemoryCallback)(uint64_t size);
/* Null restores the SDK's default sink. */
void Common_SetLogCallback(TamberLogCallback callback, void* userData);
void Common_SetLogFileKeepOpen(bool keepOpen);
bool Common_GetLogFileKeepOpen(void);
void Common_SetDebugLogging(bool on);
bool Common_GetDebugLogging(void);
/* The trace of every transfer to "rest.log" in the log folder. */
void Common_SetRestLogging(bool on);
bool Common_GetRestLogging(void);
/* Kept within the session's bounds; the logger's level in force. */
void Common_SetLogLevel(int32_t level);
int32_t Common_GetLogLevel(void);
typedef void (*TamberAssertHandler)(const char* file, const char* expression, int32_t line, const char* message);
typedef void (*TamberBreakHandler)(int32_t code, const char* message);
/* Null restores the default handler, which logs. */
void Common_SetAssertHandler(TamberAssertHandler handler);
void Common_SetBreakHandler(TamberBreakHandler handler);
/* Null functions restore malloc and free; answers the hook table. */
const void* Common_SetMemoryFunctions(TamberAllocateFunction allocate, TamberFreeFunction release);
void Common_SetOutOfMemoryCallback(TamberOutOfMemoryCallback callback);
bool Common_SetThreadAffinityMask(uint64_t mask);
uint64_t Common_GetThreadAffinityMask(void);
bool Common_SetThreadPriority(int32_t priority);
int32_t Common_GetThreadPriority(void);
/* Keeps the common flags of bits 16 to 31; answers the stored value. */
uint32_t Common_SetFlags(uint32_t flags);
/* Kinds 0, 1, 2 (both) and 4 take at least 8, kind 3 at least 5; false for other kinds. */
bool Common_SetQueueLimit(int32_t kind, int32_t limit);
/* Pre-cache building (1 to 3), its finish with the file written (-1) and normal use (0). */
void Common_SetPrecacheMode(int32_t mode, int64_t productVersion, const char* appPublicId, const char* appSecret,
                            const char* productEdition, const char* precacheProductEdition,
                            const char* precacheFilePath);
/* The library's built-in checks; true when all pass. Failures are printed to standard output. */
bool Common_RunSelfTests(void);
const char* Common_GetPlatformName(void);
/* Debug options 1, 3 to 11 and 15; false for other ids. */
bool Common_SetIntOption(int32_t option, bool value);
/* Debug values 2, 12 and 14; false for other ids. */
bool Common_SetIntOption2(int32_t option, int32_t value);
/* 6: debug mode may not be switched on; 7: not off; false for other ids. */
bool Common_GetStatusValue(int32_t which);
/* The registered API of that name (exactly, or by any case); null when none. */
void* Common_FindApi(const char* name, bool byKey);
/* Writes "client.mzq" now, or once the SDK has read it at start-up. */
void Common_WriteClientInfo(void);
/* 1,000 passes of writing a test container as JSON text and reading it back. */
bool Common_RunContainerSelfTest(void);
/* Off closes the one transfer handle (its connection and trace file); on opens it again. */
bool Common_SetConnectionReuse(bool on);
/* On: every transfer brings its own handle and connection. */
void Common_SetCooperativeRequestMode(uint8_t on);
bool Common_QueryPlatform(void);
/* Deprecated: always false. */
bool Common_GetConfigPath(void);
bool SSO_IsBusy(void);

/* The ten answers a client gives to the SDK's sign-on questions. Texts are the SDK's, valid
   during the call; the containers are the question's, and what a callback writes into them
   is the answer (or it answers later with Common_SetDispatchEventCompleted). */
typedef int32_t (*SSO_QuestionCallback)(const char* a, const char* b, const char* c, void* info, void* userData);
typedef int32_t (*SSO_LegalCallback)(const char* a, const char* b, const char* c, void* documents, void* info,
                                     void* userData);
typedef int32_t (*SSO_NoticeCallback)(const char* a, const char* b, const char* c, void* userData);
typedef int32_t (*SSO_BusyCallback)(const char* a, uint8_t busy, float progress, void* userData);
typedef int32_t (*SSO_PlatformCallback)(void* info, void* userData);
typedef struct SSO_Callbacks {
    SSO_QuestionCallback GetMenuChoice;
    SSO_QuestionCallback GetLogonInfo;
    SSO_QuestionCallback GetDOBInfo;
    SSO_QuestionCallback GetNewAccountInfo;
    SSO_QuestionCallback GetTOSAccept;
    SSO_LegalCallback GetLegalAccept;
    SSO_NoticeCallback ConnectionStatus;
    SSO_NoticeCallback LoggedOff;
    SSO_BusyCallback SetBusyStatus;
    SSO_PlatformCallback GetPlatformInfo;
} SSO_Callbacks;
/* Ten callbacks that do nothing. */
const SSO_Callbacks* SSO_GetDefaultCallbacks(void);
/* Copies the table (a null table changes none of them) and takes the user data. */
void SSO_SetCallbacks(const SSO_Callbacks* callbacks, void* userData);
/* The signed-on player's id ("undef" before any logon) into buffer: at most size - 1
   characters, the rest of the buffer zero; a null buffer or size 0 is left untouched.
   Returns buffer. */
char* SSO_GetPlayerId(char* buffer, uint32_t size);
/* The member keyed by the index in decimal of a JSON object, copied as SSO_GetPlayerId
   copies (an empty text when absent or not a text); null for a null text or buffer or size 0. */
char* SSO_LookupJsonText(const char* json, int32_t index, char* buffer, uint32_t size);
char* SSO_LookupJsonText2(const char* json, int32_t index, char* buffer, uint32_t size);

/* Languages. The callback gets the request id, the dispatch value and the result container. */
typedef void (*TamberRequestCallback)(int32_t requestId, int32_t dispatchValue, void* container);
/* Network, log-off, menu and UI test: each takes a request id into the optional out int. The
   start is queued (-13 before Common_Init); with a callback it receives a new result container
   that the client frees. The stop answers at once. */
int32_t SSO_StartNetwork(uint32_t flags, int32_t* requestId, TamberRequestCallback callback);
int32_t SSO_StopNetwork(void);
/* The logon (params: the results container; null is the shared empty one) and the offline
   terms check (params: the login info; the callback gets a new result container that the
   client frees). SSO results. */
int32_t SSO_Logon(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback);
int32_t SSO_CheckOfflineTOS(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback);
int32_t SSO_Logoff(uint32_t flags, int32_t* requestId, TamberRequestCallback callback);
int32_t SSO_Menu(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback);
int32_t SSO_UITest(uint32_t flags);
/* The sign-on strings of a locale (null: "en-US"), which becomes the SDK's locale; queued when
   the flags ask. Presence: 100 loaded but not current, 0 current, else -1 (SSO numbering). */
int32_t SSO_LoadStrings(uint32_t flags, const char* locale, int32_t* requestId, TamberRequestCallback callback);
int32_t SSO_AreStringsPresent(const char* locale);
/* A loaded string into buffer when it fits whole with its NUL, else an empty text; null for a
   null name or buffer or size 0. */
char* SSO_GetString(const char* name, char* buffer, uint32_t size);
/* The state of the current logon. */
bool SSO_IsLoggedIn(void);
int32_t SSO_GetAccountType(void);
char* SSO_GetSessionId(char* buffer, uint32_t size);
char* SSO_GetFullAccountId(char* buffer, uint32_t size);
bool SSO_CanUpgradeAccount(void);
bool SSO_HasRefreshToken(void);
bool SSO_IsFullAccount(void);
/* The SSO result of a sign-on, session or telemetry dispatch value, else -1. */
int32_t SSO_GetSSOResult(int32_t dispatchValue);
/* Fills the container from the built-in list at once and calls the callback (when given). */
int32_t Languages_GetDefault(void* result, int32_t* requestId, TamberRequestCallback callback);
/* The built-in list's JSON text. */
const char* Languages_DefaultListText(void);
/* Text that does not parse leaves "locale" "en-US" and "NativeName" "unknown". */
void Languages_ParseLanguageInfo(const char* text, void* container);
/* The supported languages ("result" [{"locale", "nativeName"}], "params" {"count"}) into params,
   plain or one locale per language; the request id is drawn for the call. */
int32_t Languages_GetSupported(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback);
int32_t Languages_GetLegacySupported(uint32_t flags, void* params, int32_t* requestId, TamberRequestCallback callback);
/* Asks the service for the languages configuration; the answer is not kept. */
void Languages_GetConfigs(uint32_t flags);
void DefaultGetDeviceInfoCB(void* deviceInfo);

/* The calling thread's stack, innermost frame first (frames with a source line only); the
   record is the SDK's and the next capture overwrites it. */
typedef struct TamberCallstackFrame {
    char* function;
    uint64_t displacement;
    char* file;
    uint32_t line;
} TamberCallstackFrame;
typedef struct TamberCallstack {
    TamberCallstackFrame* frames;
    uint32_t count;
} TamberCallstack;
const TamberCallstack* Common_GetCallStack(void);

/* Information and status. */
const char* Common_GetVersion(void);
const char* Common_GetApiName(void);
/* The SDK's overall status, -5 to 4 (each out byte nullable). */
int32_t Common_GetConnectionMode(bool* accepted, bool* anonymous);
bool Common_IsNetworkRunning(void);
bool Common_HasServiceDefinitions(void);
/* The discovery client's device-info callback slot (the fifth argument of Common_Init). */
TamberDeviceInfoCallback* Common_GetServiceStatusCallbackSlot(void);
/* The buffer holds at least 33 bytes. */
void Common_GetPortvaneSecret(char* buffer);

/* Rich text: segments of marked-up text. The text must outlive the handle. */
typedef struct TextParserSegment {
    void* parser;
    int32_t kind; /* 0 text, 1 link, 2 image */
    int32_t red, green, blue;
    uint64_t flags; /* 1 italic, 2 bold */
    int32_t size;
    const char* face;
    const char* text;
    const char* url;
    uint8_t end;
    uint8_t done;
    int32_t errorCode;
    int64_t errorPosition;
    const char* errorExcerpt;
} TextParserSegment;

TextParserSegment* TextParser_Create(const char* text, size_t length);
/* True when nothing more follows (last segment, end, error or a null handle). */
bool TextParser_Next(TextParserSegment* handle);
void TextParser_Destroy(TextParserSegment** handle);

/* Containers: opaque SDK value trees, addressed by key (objects) or index (arrays).
   Setters answer CONTAINER_STORED, CONTAINER_REFUSED (null argument, empty key or text, a
   value not acceptable), CONTAINER_NEGATIVE_INDEX or CONTAINER_BINARY_TOO_LARGE. */
enum { CONTAINER_STORED = 0, CONTAINER_REFUSED = 1, CONTAINER_NEGATIVE_INDEX = 2, CONTAINER_BINARY_TOO_LARGE = 3 };
/* Container_GetType's codes. */
enum {
    CONTAINER_TYPE_NONE = 0,
    CONTAINER_TYPE_BOOL = 1,
    CONTAINER_TYPE_INT64 = 2,
    CONTAINER_TYPE_DOUBLE = 3,
    CONTAINER_TYPE_STRING = 4,
    CONTAINER_TYPE_CONTAINER = 5,
    CONTAINER_TYPE_BINARY = 6
};
/* Made by the caller: freed by Container_Free unless handed over to a parent. */
void* Container_Create(void);
void* Container_CreateArray(void);
void* Container_Copy(void* container);
void* Container_Clone(void* container);
void* Container_Clone2(void* container);
void* Container_Clone3(void* container);
/* Only containers of the caller's or the SDK's ownership; others and null are left alone. */
void Container_Free(void* container);
void Container_Delete(void* container);
void Container_Clear(void* container);
void Container_Clear2(void* container);
/* Formats at most 2047 characters into a node that is unset or a text; false otherwise. */
bool Container_SetText(void* node, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
bool Container_IsEmpty(void* container);
bool Container_IsEmpty2(void* container);
int32_t Container_GetCount(void* container);
int32_t Container_Remove(void* container, const char* key);
int32_t Container_RemoveAt(void* container, int32_t index);
int32_t Container_GetType(void* container, const char* key);
/* 0 when the text is one object (one array); otherwise 1 and the container left empty. */
int32_t Container_ParseJson(void* container, const char* text);
int32_t Container_ParseJsonArray(void* container, const char* text);
/* Missing values answer null, false, -1 or -1.0; texts and children stay the container's. */
const char* Container_GetString(void* container, const char* key);
bool Container_GetBool(void* container, const char* key);
int64_t Container_GetInt64(void* container, const char* key);
double Container_GetDouble(void* container, const char* key);
/* The size is written only when the bytes are found. */
const void* Container_GetBinary(void* container, const char* key, uint64_t* size);
void* Container_GetContainer(void* container, const char* key);
void* Container_GetContainer2(void* container, const char* key);
const char* Container_GetStringAt(void* container, int32_t index);
bool Container_GetBoolAt(void* container, int32_t index);
int64_t Container_GetInt64At(void* container, int32_t index);
double Container_GetDoubleAt(void* container, int32_t index);
void* Container_GetContainerAt(void* container, int32_t index);
void* Container_GetContainerAt2(void* container, int32_t index);
int32_t Container_SetString(void* container, const char* key, const char* text);
/* The value's low byte is the bool. */
int32_t Container_SetBool(void* container, const char* key, int32_t value);
int32_t Container_SetInt64(void* container, const char* key, int64_t value);
int32_t Container_SetDouble(void* container, const char* key, double value);
int32_t Container_SetBinary(void* container, const char* key, const void* bytes, uint64_t size);
/* A true transfer hands the child to the SDK (freed with the parent); false leaves it the caller's. */
int32_t Container_SetContainer(void* container, const char* key, void* child, uint8_t transfer);
int32_t Container_SetContainer2(void* container, const char* key, void* child, uint8_t transfer);
int32_t Container_SetStringAt(void* container, int32_t index, const char* text);
int32_t Container_SetBoolAt(void* container, int32_t index, int32_t value);
int32_t Container_SetInt64At(void* container, int32_t index, int64_t value);
int32_t Container_SetDoubleAt(void* container, int32_t index, double value);
int32_t Container_SetContainerAt(void* container, int32_t index, void* child, uint8_t transfer);
int32_t Container_SetContainerAt2(void* container, int32_t index, void* child, uint8_t transfer);
/* Fills, writes and reads back the SDK's two JSON documents rounds times (1,000 when not
   positive) and logs the times at level 1; checks nothing. */
void Container_RunJsonBenchmark(int32_t rounds);

/* Legal documents: types 1 to 6. -1 without a result container (no request id taken). */
int32_t Legal_RequestText(uint32_t flags, const char* locale, const char* region, int32_t type, int32_t startIndex,
                          int32_t count, void* result, int32_t* requestId, TamberRequestCallback callback);
/* A null locale asks for "en-US". */
int32_t Legal_RequestManifest(uint32_t flags, const char* locale, const char* region, void* result, int32_t* requestId,
                              TamberRequestCallback callback);
/* The legal result a dispatch value carries; -1 unless its slot is a legal handler. */
int32_t Legal_GetLegalResult(int32_t dispatchValue);
/* The valid documents of a manifest's document array; -1 for null. */
int32_t Legal_CountDocuments(void* documents);
/* "context", "title", "totalSize", "type" and "mustRead" of the document at the index. */
void Legal_GetDocumentInfo(int32_t index, void* documents, void* out);

/* Sessions. Session ids are lower-case hexadecimal texts of at most 64 characters. */
enum { SESSION_SUCCESS = 0, SESSION_FAILED_INVALID_PARAMETERS = -7, SESSION_FAILED_OUT_OF_MEMORY = -13 };
/* Start options: unlocked, join only. */
enum { SESSION_OPTION_UNLOCKED = 2, SESSION_OPTION_JOIN_ONLY = 4 };
/* Type 99 is a custom type and needs its label. */
int32_t Session_StartSession(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                             int32_t sessionType, const char* customTypeLabel, const char* metaData,
                             const char* sessionId, const char* members, uint32_t options);
/* Flushes every telemetry buffer for the session first. */
int32_t Session_StopSession(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                            const char* sessionId, const char* metaData, uint8_t revokeNow);
/* These two take their request id before checking the session id. */
int32_t Session_UpdateMembers(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                              const char* sessionId, const char* addMembers, const char* removeMembers,
                              uint8_t revokeNow);
int32_t Session_RequestInfo(uint32_t flags, void* result, int32_t* requestId, TamberRequestCallback callback,
                            const char* sessionId);
/* The session result a dispatch value carries; -1 unless its slot is a session handler. */
int32_t Session_GetSessionResult(int32_t dispatchValue);

/* Session responses as records (null when a required value is missing). Id fields always end
   with NUL: ids of 33 characters or more are cut to 32. */
#define SESSION_ID_FIELD_SIZE 33
typedef struct SessionMember {
    char playerPublicId[SESSION_ID_FIELD_SIZE];
    uint8_t active;
} SessionMember;
typedef struct SessionStartInfo {
    char sessionId[SESSION_ID_FIELD_SIZE];
    char* sessionType;
    uint8_t newSession;
    uint8_t newMember;
} SessionStartInfo;
typedef struct SessionUpdateInfo {
    char sessionId[SESSION_ID_FIELD_SIZE];
    SessionMember* members;
    int64_t memberCount;
    int64_t addedMembers;
    int64_t removedMembers;
} SessionUpdateInfo;
typedef struct SessionHostInfo {
    char sessionId[SESSION_ID_FIELD_SIZE];
    SessionMember* members;
    int64_t memberCount;
    char* sessionType;
    uint8_t locked;
} SessionHostInfo;
typedef struct SessionStopInfo {
    uint8_t success;
    uint8_t membersRevoked;
    uint8_t membersUpdated;
} SessionStopInfo;
SessionStartInfo* Session_ParseStartResponse(void* response);
SessionUpdateInfo* Session_ParseUpdateResponse(void* response);
SessionHostInfo* parseSessionHostInfoFromResponse(void* response);
SessionStopInfo* Session_ParseStopResponse(void* response);
void Session_FreeStartInfo(SessionStartInfo* info);
void Session_FreeUpdateInfo(SessionUpdateInfo* info);
void Session_FreeHostInfo(SessionHostInfo* info);
void Session_FreeStopInfo(SessionStopInfo* info);

/* Telemetry. Each call takes a request id (written through requestId when given) and answers
   a TELEMETRY result. The queue keeps a copy of the event: the container stays the caller's. */
int32_t Telemetry_QueueEvent(uint32_t flags, void* event, uint32_t* requestId, const char* sessionId);
int32_t Telemetry_QueueEventPlain(uint32_t flags, void* event, uint32_t* requestId);
/* Buffer -5 flushes all three event buffers; TELEMETRY_FAILED_API_NOT_INITIALIZED while the
   telemetry API is not added. */
int32_t Telemetry_FlushQueue(uint32_t flags, uint32_t* requestId, uint64_t value, int32_t bufferId, const char* text);
/* Takes the "configVer" text when the container holds one; always TELEMETRY_SUCCESS. */
int32_t Telemetry_SetConfigVersion(void* container);
/* The telemetry result a dispatch value carries; -1 unless its slot is a telemetry handler. */
int32_t Telemetry_GetTelemetryResult(int32_t dispatchValue);

/* Administration records. Texts the interface fills come from the SDK's memory functions and
   go back through the record's free function, which also frees its containers. */
typedef struct TelemetryEventDefTemplate {
    char* appGroupId;
    char* eventDefTemplateId;
    char* parentEventDefTemplateId;
    char* name;
    void* schema;
} TelemetryEventDefTemplate;
void Telemetry_InitEventDefTemplate(TelemetryEventDefTemplate* record);
void Telemetry_FreeEventDefTemplate(TelemetryEventDefTemplate* record);

/* Flags of a configuration's properties. */
enum { TELEMETRY_FLUSH_AT_QUEUE_SIZE = 1, TELEMETRY_FLUSH_AT_QUEUE_MEM_SIZE = 2, TELEMETRY_SEND_PERIODIC_EVENTS = 4 };
typedef struct TelemetryEventDefGroupConfigDef {
    char* eventDefGroupId;
    double percentSampled;
    int64_t priority;
} TelemetryEventDefGroupConfigDef;
/* The server keeps the two byte counts in 32 bits: only their low 32 bits are sent. */
typedef struct TelemetryConfigDef {
    char* configDefId;
    char* name;
    uint64_t flushAtQueueMemSizeBytes;
    int32_t flushAtQueueSize;
    int32_t periodicEventIntervalSeconds;
    int32_t flags;
    uint64_t maxBufferBytes;
    TelemetryEventDefGroupConfigDef* groups;
    int64_t groupCount;
    int64_t priority;
    void* criteria;
} TelemetryConfigDef;
typedef struct TelemetryEventDef {
    char* appGroupId;
    char* eventDefId;
    char* eventDefTemplateId;
    char* eventDefGroupId;
    char* name;
    void* schema;
} TelemetryEventDef;
typedef struct TelemetryEventDefGroup {
    char* appGroupId;
    char* eventDefGroupId;
    char* name;
    int32_t version;
} TelemetryEventDefGroup;
typedef struct TelemetryGeneratedConfig {
    char* text;
    void* config;
} TelemetryGeneratedConfig;
void Telemetry_InitConfigDef(TelemetryConfigDef* record);
void Telemetry_InitEventDef(TelemetryEventDef* record);
void Telemetry_InitEventDefGroup(TelemetryEventDefGroup* record);
void Telemetry_InitGroupConfigDef(TelemetryEventDefGroupConfigDef* record);
void Telemetry_InitGeneratedConfig(TelemetryGeneratedConfig* record);
void Telemetry_FreeConfigDef(TelemetryConfigDef* record);
void Telemetry_FreeEventDef(TelemetryEventDef* record);
void Telemetry_FreeEventDefGroup(TelemetryEventDefGroup* record);
void Telemetry_FreeGroupConfigDef(TelemetryEventDefGroupConfigDef* record);
void Telemetry_FreeGeneratedConfig(TelemetryGeneratedConfig* record);

/* Administration: ids are lower-case hexadecimal texts. A created id and the arrays of the
   find functions come from the SDK's memory functions: each goes back through
   Telemetry_FreeAdminMemory (each record of an array freed with its free function first). */
#define TAMBER_TELEMETRY_ADMIN(Kind, Kinds, Record)                                                                    \
    int32_t Telemetry_Create##Kind(const Record* record, char** createdId);                                            \
    int32_t Telemetry_Delete##Kind(const char* id, Record* deleted);                                                   \
    int32_t Telemetry_Find##Kinds(void* query, Record** records, int64_t* count);                                      \
    int32_t Telemetry_Get##Kind(const char* id, Record* record);                                                       \
    int32_t Telemetry_Update##Kind(const char* id, const Record* record);
TAMBER_TELEMETRY_ADMIN(Config, Configs, TelemetryConfigDef)
TAMBER_TELEMETRY_ADMIN(EventDef, EventDefs, TelemetryEventDef)
TAMBER_TELEMETRY_ADMIN(EventDefGroup, EventDefGroups, TelemetryEventDefGroup)
TAMBER_TELEMETRY_ADMIN(EventDefTemplate, EventDefTemplates, TelemetryEventDefTemplate)
#undef TAMBER_TELEMETRY_ADMIN
int32_t Telemetry_GenerateConfig(TelemetryGeneratedConfig* record);
/* -1 without a container. */
int32_t Telemetry_SetServerConfig(void* config);
int32_t Telemetry_SetAdminAppPublicId(const char* appPublicId);
int32_t Telemetry_ClearAdminAppPublicId(void);
/* Frees a created id or a find function's array; null is ignored. */
void Telemetry_FreeAdminMemory(void* block);

#ifdef __cplusplus
}
#endif

#endif
