#pragma once
// The store client, in-process and offline. It keeps the store SDK's names so the client's
// code reads as written for it: SteamAPI_Init, the callback pump SteamAPI_RunCallbacks,
// callbacks registered by id, call results bound to a call handle, and the interfaces the
// client asks for (SteamUtils, SteamApps, SteamUser; friends, controllers and user statistics
// in Friends.h, Controller.h and UserStats.h).
//
// Nothing is ever delivered outside SteamAPI_RunCallbacks: queued callbacks (tests queue
// them with Store::Test::QueueCallback) and finished calls wait for the next pump, and are
// delivered on the thread that pumps.
//
// Test switches: Store::Test functions, or AUREVANT_TEST_FAIL=store-init in the environment
// to make SteamAPI_Init fail. The current game language comes from AUREVANT_STORE_LANGUAGE
// ("english" when unset or empty).
#include <cstddef>
#include <cstdint>

using AppId_t = uint32_t;
using SteamAPICall_t = uint64_t;
using HAuthTicket = uint32_t;
constexpr HAuthTicket k_HAuthTicketInvalid = 0;
constexpr SteamAPICall_t k_uAPICallInvalid = 0;

enum EResult : int32_t
{
    k_EResultOK = 1,
    k_EResultFail = 2,
    k_EResultNoConnection = 3,
    k_EResultLimitExceeded = 25,
};

enum EAccountType : int32_t
{
    k_EAccountTypeInvalid = 0,
    k_EAccountTypeIndividual = 1,
    k_EAccountTypeGameServer = 3,
    k_EAccountTypeAnonGameServer = 4,
    k_EAccountTypeClan = 7,
    k_EAccountTypeChat = 8,
};

enum EChatSteamIDInstanceFlags : uint32_t
{
    k_EChatAccountInstanceMask = 0x00000FFF,
    k_EChatInstanceFlagClan = 0x00080000,
    k_EChatInstanceFlagLobby = 0x00040000,
    k_EChatInstanceFlagMMSLobby = 0x00020000,
};

enum ENotificationPosition : int32_t
{
    k_EPositionTopLeft = 0,
    k_EPositionTopRight = 1,
    k_EPositionBottomLeft = 2,
    k_EPositionBottomRight = 3,
};

// A 64-bit account id: account number (bits 0-31), instance (bits 32-51), account type
// (bits 52-55), universe (bits 56-63).
class CSteamID
{
public:
    constexpr CSteamID() = default;
    constexpr explicit CSteamID(uint64_t value) : m_value(value) {}
    constexpr CSteamID(uint32_t accountId, uint32_t instance, uint32_t universe, EAccountType type)
        : m_value(uint64_t(accountId) | (uint64_t(instance & 0xFFFFF) << 32) | (uint64_t(uint32_t(type) & 0xF) << 52) |
                  (uint64_t(universe & 0xFF) << 56))
    {
    }
    constexpr uint64_t ConvertToUint64() const { return m_value; }
    constexpr uint32_t GetAccountID() const { return uint32_t(m_value); }
    constexpr uint32_t GetUnAccountInstance() const { return uint32_t(m_value >> 32) & 0xFFFFF; }
    constexpr EAccountType GetEAccountType() const { return EAccountType((m_value >> 52) & 0xF); }
    constexpr uint32_t GetEUniverse() const { return uint32_t(m_value >> 56); }
    // A lobby: a chat account with the lobby flag among its instance bits.
    constexpr bool IsLobby() const
    {
        return GetEAccountType() == k_EAccountTypeChat && (GetUnAccountInstance() & k_EChatInstanceFlagLobby) != 0;
    }
    constexpr bool operator==(const CSteamID& other) const { return m_value == other.m_value; }

private:
    uint64_t m_value = 0;
};
static_assert(sizeof(CSteamID) == 8, "one 64-bit word");

// ---- Callback records (the ids are the store's).
struct SteamServersConnected_t
{
    enum
    {
        k_iCallback = 101
    };
};
struct SteamServersDisconnected_t
{
    enum
    {
        k_iCallback = 103
    };
    EResult m_eResult;
};
struct EncryptedAppTicketResponse_t
{
    enum
    {
        k_iCallback = 154
    };
    EResult m_eResult;
};
struct PersonaStateChange_t
{
    enum
    {
        k_iCallback = 304
    };
    uint64_t m_ulSteamID;
    int32_t m_nChangeFlags;
};
struct GameOverlayActivated_t
{
    enum
    {
        k_iCallback = 331
    };
    uint8_t m_bActive;
};
struct GameLobbyJoinRequested_t
{
    enum
    {
        k_iCallback = 333
    };
    CSteamID m_steamIDLobby;
    CSteamID m_steamIDFriend;
};
struct FriendRichPresenceUpdate_t
{
    enum
    {
        k_iCallback = 336
    };
    CSteamID m_steamIDFriend;
    AppId_t m_nAppID;
};
struct GameRichPresenceJoinRequested_t
{
    enum
    {
        k_iCallback = 337
    };
    CSteamID m_steamIDFriend;
    char m_rgchConnect[256];
};

// ---- Callback registrations.
class CCallbackBase
{
public:
    virtual ~CCallbackBase() = default;
    virtual void Run(void* param) = 0;
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    virtual int32_t GetCallbackSizeBytes() = 0;
    int32_t GetICallback() const { return m_iCallback; }

protected:
    int32_t m_iCallback = 0;
    bool m_registered = false;
    friend void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t id);
    friend void SteamAPI_UnregisterCallback(CCallbackBase* callback);
};

bool SteamAPI_Init();
void SteamAPI_Shutdown();
// Delivers everything queued since the last pump, in order, on the calling thread.
void SteamAPI_RunCallbacks();
void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t id);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);

// ---- Crash reports (StoreCrash.cpp). Safe on the crash reporter thread: no locks, no heap.
// Keeps a copy of the comment for the next crash record (at most 8,192 bytes; null clears).
void SteamAPI_SetMiniDumpComment(const char* comment);
// Writes the store's crash record "<dump folder>/<executable name>.store.dmp" (mode 0600),
// the dump folder being the crash dumps' own: a header line, the exception code, the build
// id and the comment.
void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId);

// A member function called for every callback of P's id, registered at construction.
template <class T, class P> class CCallback final : public CCallbackBase
{
public:
    using Func = void (T::*)(P*);
    CCallback(T* object, Func function) : m_object(object), m_function(function)
    {
        SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    ~CCallback() override { SteamAPI_UnregisterCallback(this); }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;

    void Run(void* param) override { (m_object->*m_function)(static_cast<P*>(param)); }
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
    int32_t GetCallbackSizeBytes() override { return int32_t(sizeof(P)); }

private:
    T* m_object;
    Func m_function;
};

// A member function called once when the bound call finishes.
template <class T, class P> class CCallResult final : public CCallbackBase
{
public:
    using Func = void (T::*)(P*, bool ioFailure);
    CCallResult() { m_iCallback = P::k_iCallback; }
    ~CCallResult() override { Cancel(); }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;

    void Set(SteamAPICall_t call, T* object, Func function)
    {
        Cancel();
        m_call = call;
        m_object = object;
        m_function = function;
        if (call != k_uAPICallInvalid)
            SteamAPI_RegisterCallResult(this, call);
    }
    bool IsActive() const { return m_call != k_uAPICallInvalid; }
    void Cancel()
    {
        if (m_call != k_uAPICallInvalid)
        {
            SteamAPI_UnregisterCallResult(this, m_call);
            m_call = k_uAPICallInvalid;
        }
    }

    void Run(void* param) override { (m_object->*m_function)(static_cast<P*>(param), false); }
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override
    {
        if (call != m_call)
            return;
        m_call = k_uAPICallInvalid; // one delivery per call
        (m_object->*m_function)(static_cast<P*>(param), ioFailure);
    }
    int32_t GetCallbackSizeBytes() override { return int32_t(sizeof(P)); }

private:
    SteamAPICall_t m_call = k_uAPICallInvalid;
    T* m_object = nullptr;
    Func m_function = nullptr;
};

// ---- Interfaces (null before SteamAPI_Init succeeded and after SteamAPI_Shutdown).
class ISteamUtils
{
public:
    AppId_t GetAppID();
    void SetOverlayNotificationPosition(ENotificationPosition position);
    bool IsOverlayEnabled();
};

class ISteamApps
{
public:
    // The store's language for the game, lower-case English name ("english", "german").
    const char* GetCurrentGameLanguage();
};

class ISteamUser
{
public:
    // From AUREVANT_STORE_USER ("name:account number"), so two processes are two users.
    CSteamID GetSteamID();
    // Asks for an encrypted ticket carrying the data (at most 1,024 bytes); the answer is
    // EncryptedAppTicketResponse_t at the next pump. k_uAPICallInvalid when refused.
    SteamAPICall_t RequestEncryptedAppTicket(const void* data, int32_t size);
    // Copies the ticket of the last successful answer. False when there is none or the
    // buffer is too small (ticketSize then holds the size needed).
    bool GetEncryptedAppTicket(void* ticket, int32_t maxTicket, uint32_t* ticketSize);
    // Connected to the lobby service (AUREVANT_STORE_SERVICE).
    bool BLoggedOn();
    // A ticket the lobby service issued for this user, copied into the buffer; 0 when
    // there is no service or the buffer is too small.
    HAuthTicket GetAuthSessionTicket(void* ticket, int32_t maxTicket, uint32_t* ticketSize);
    void CancelAuthTicket(HAuthTicket ticket);
};

ISteamUtils* SteamUtils();
ISteamApps* SteamApps();
ISteamUser* SteamUser();

namespace Store
{
constexpr AppId_t kDefaultAppId = 1; // the stand-in store's own id

namespace Test
{
// SteamAPI_Init fails while set (also AUREVANT_TEST_FAIL=store-init).
void SetInitFails(bool fails);
// Queues a callback of that id with a copy of the payload for the next pump.
void QueueCallback(int32_t id, const void* payload, size_t size);
// The result the next ticket requests answer with (k_EResultOK by default), and whether
// they report an I/O failure.
void SetTicketResult(EResult result, bool ioFailure);
// The bytes every successful ticket answer carries.
const uint8_t* GetTestTicket(uint32_t* size);
// The data of the last ticket request.
size_t GetLastTicketRequest(uint8_t* out, size_t capacity);
void SetAppId(AppId_t id);
ENotificationPosition GetOverlayNotificationPosition();
int32_t GetRegisteredCallbackCount();
// Back to the state before the first SteamAPI_Init (switches, queue, registrations kept);
// the workshop (Store/Ugc.h) forgets its root, downloads and switches.
void Reset();
} // namespace Test
} // namespace Store
