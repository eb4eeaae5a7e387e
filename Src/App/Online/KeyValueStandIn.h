#pragma once
// Stand-in for the key/value requests of the online client, replaced by the logon and
// notifications work: the null client refuses every request, so cloud saves are played by a
// folder. Without a folder root the storage is not running, not logged on and refuses every
// request; with one (SetFolderRoot, or the AUREVANT_KEYVALUE_FOLDER environment variable when
// the client object is made) each key is one file in that folder. Requests answer at once
// whether they went out; their answers come from the client object's frame, as local-machine
// events.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class KeyValueStandIn
{
public:
    virtual ~KeyValueStandIn() = default;

    bool IsRunning() const { return !m_root.empty(); }
    bool IsLoggedOn() const { return !m_root.empty() && m_bLoggedOn; }

    bool KVPDataUpdate(const char* key, const void* data, uint32_t size);
    bool KVPDataRetrieve(const char* key);
    bool KVPDataRemove(const char* key);
    // Empties keyList; its answer (OmbrelLiveKeyListResult) comes after keyList is filled.
    bool RequestKeyList();

    std::vector<std::string> keyList; // ordinal order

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
    // Answers the requests sent so far; answers may send new ones, which wait for the next call.
    void AnswerKeyValueRequests();

private:
    enum class RequestKind : uint8_t
    {
        Update,
        Retrieve,
        Remove,
        KeyList,
    };
    struct Request
    {
        RequestKind m_eKind;
        std::string m_Key;
        std::vector<uint8_t> m_Data;
        uint32_t m_uId;
        bool m_bFail;
    };
    bool Send(RequestKind kind, const char* key, const void* data, uint32_t size);
    void Answer(const Request& request);
    void OnKeyList(std::vector<std::string> keys, bool success, uint32_t requestId);

    std::string m_root;
    std::mutex m_Lock; // requests may be sent from the Game Core thread (saves)
    std::vector<Request> m_Requests;
    uint32_t m_uNextRequestId = 1;
    bool m_bLoggedOn = true;
    uint32_t m_uRefuseIn = 0;
    bool m_bFailNext = false;
    bool m_bDropNext = false;
};
