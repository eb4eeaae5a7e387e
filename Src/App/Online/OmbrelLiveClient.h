#pragma once
// Stand-in for the online-service client, replaced by the online service integration: it
// never connects. The sign-on ticket setter keeps the ticket in memory only (never logged).
// Calls are recorded in the stand-in trace.
//
// Its key/value storage is played by a folder: without a folder root the client is not
// running, not logged on and refuses every request; with one (SetFolderRoot, or the
// AUREVANT_KEYVALUE_FOLDER environment variable at Start) each key is one file in that folder.
// Requests answer at once whether they went out; their answers come from Update, as
// local-machine events.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace OmbrelLive
{
// The fixed text the store's ticket request carries (32 hexadecimal characters), a setting
// of the build.
const char* GetTicketRequestText();
} // namespace OmbrelLive

class OmbrelLiveClient
{
public:
    static OmbrelLiveClient* Get(); // null until Start
    static void Start(bool flag);
    static void Shutdown();
    virtual ~OmbrelLiveClient() = default; // Start makes the derived client; Shutdown deletes it here

    bool IsRunning() const { return !m_root.empty(); }
    bool IsLoggedOn() const { return !m_root.empty() && m_bLoggedOn; }
    void Update();
    void SetPlatformTicket(const char* hexTicket);
    bool HasPlatformTicket() const { return !m_ticket.empty(); }

    bool KVPDataUpdate(const char* key, const void* data, uint32_t size);
    bool KVPDataRetrieve(const char* key);
    bool KVPDataRemove(const char* key);

    // Keys are 1-63 characters of letters, digits, '_' and '-', so no key is ever a path.
    static bool IsValidKey(const char* key);

    // The folder playing the storage; empty turns the storage off.
    void SetFolderRoot(const std::string& root);
    const std::string& GetFolderRoot() const { return m_root; }

    // Test hooks.
    void SetLoggedOnForTests(bool loggedOn) { m_bLoggedOn = loggedOn; }
    // Refuses the request after `accepted` more have gone out.
    void RefuseRequestForTests(uint32_t accepted = 0) { m_uRefuseIn = accepted + 1; }
    void FailNextAnswerForTests() { m_bFailNext = true; }
    void DropNextAnswerForTests() { m_bDropNext = true; }
    // Stores a key as another machine would (no request, no answer).
    bool PutKeyForTests(const char* key, const void* data, size_t size);

protected:
    enum class RequestKind : uint8_t
    {
        Update,
        Retrieve,
        Remove,
        KeyList,
    };
    bool Send(RequestKind kind, const char* key, const void* data, uint32_t size);
    virtual void OnKeyList(std::vector<std::string> keys, bool success, uint32_t requestId);

private:
    struct Request
    {
        RequestKind m_eKind;
        std::string m_Key;
        std::vector<uint8_t> m_Data;
        uint32_t m_uId;
        bool m_bFail;
    };
    void Answer(const Request& request);

    std::string m_ticket;
    std::string m_root;
    std::mutex m_Lock; // requests may be sent from the Game Core thread (saves)
    std::vector<Request> m_Requests;
    uint32_t m_uNextRequestId = 1;
    bool m_bLoggedOn = true;
    uint32_t m_uRefuseIn = 0;
    bool m_bFailNext = false;
    bool m_bDropNext = false;
};

// The client the program starts; holds the key list of the last listing.
class AppOmbrelLiveClient final : public OmbrelLiveClient
{
public:
    static AppOmbrelLiveClient* Get() { return static_cast<AppOmbrelLiveClient*>(OmbrelLiveClient::Get()); }
    // Empties keyList; its answer (OmbrelLiveKeyListResult) comes after keyList is filled.
    bool RequestKeyList();

    std::vector<std::string> keyList; // ordinal order

private:
    void OnKeyList(std::vector<std::string> keys, bool success, uint32_t requestId) override;
};
