// The key/value and match requests: thin wrappers whose answers come back as notifications.
#include "App/Online/OmbrelLiveClient.h"

#include "App/Online/OnlineLog.h"

namespace
{
enum DataOperation : int32_t
{
    kUpdate = 1,
    kRemove = 2,
    kRetrieve = 3,
};

bool HasKey(const char* key)
{
    return key && *key;
}
} // namespace

// Turns a request id into the wrappers' result: 0 means the request was refused, any other value
// that it was accepted. success is used as the format string, so it must take exactly one int, as
// in "requestID = %d"; null, which the match requests pass, logs nothing on success.
bool OmbrelLiveClient::LogRequest(uint32_t requestId, const char* success, const char* failure)
{
    if (requestId == 0)
    {
        Platform::LogPrintf(OnlineLog::kFile, "%s", failure);
        return false;
    }
    if (success)
        Platform::LogPrintf(OnlineLog::kFile, success, int(requestId));
    return true;
}

bool OmbrelLiveClient::KVPDataRetrieve(const char* key)
{
    // A null or empty key is turned away before it reaches the client and, unlike a refused
    // request, leaves no log line.
    if (!m_pClient || !HasKey(key))
        return false;
    return LogRequest(m_pClient->QueueDataOperation(m_projectName.c_str(), key, kRetrieve, 0, nullptr, 0),
                      "KVPData retrieve success, requestID = %d\n", "KVPData retrieve failed\n");
}

bool OmbrelLiveClient::KVPDataRemove(const char* key)
{
    if (!m_pClient || !HasKey(key))
        return false;
    return LogRequest(m_pClient->QueueDataOperation(m_projectName.c_str(), key, kRemove, 0, nullptr, 0),
                      "KVPData remove success, requestID = %d\n", "KVPData remove failed\n");
}

bool OmbrelLiveClient::KVPDataUpdate(const char* key, const void* data, uint32_t size)
{
    // Null data or a size of 0 is refused here, so an entry cannot be emptied this way;
    // KVPDataRemove is the call that drops a key.
    if (!m_pClient || !HasKey(key) || !data || size == 0)
        return false;
    return LogRequest(m_pClient->QueueDataOperation(m_projectName.c_str(), key, kUpdate, 0, data, size),
                      "KVPData update success, requestID = %d\n", "KVPData update failed\n");
}

bool OmbrelLiveClient::KVPDataGetEntries()
{
    if (!m_pClient)
        return false;
    return LogRequest(m_pClient->QueueDataEnumerate(m_projectName.c_str(), 0),
                      "KVPDataGetEntries success, requestID = %d\n", "KVPDataGetEntries failed\n");
}

bool OmbrelLiveClient::MatchList()
{
    return m_pClient && LogRequest(m_pClient->MatchList(1), nullptr, "MatchList failed\n");
}

bool OmbrelLiveClient::MatchListTemplate()
{
    return m_pClient && LogRequest(m_pClient->MatchListTemplate(), nullptr, "MatchListTemplate failed\n");
}

bool OmbrelLiveClient::MatchCreate()
{
    if (!m_pClient)
        return false;
    OmbrelLive::Attributes attributes = OmbrelLive::Attributes::Create();
    // The id is kept in a local so the bag can be destroyed before the result is judged; returning
    // straight from the call would leave the bag undestroyed.
    const uint32_t id = m_pClient->MatchCreate("Alpha", attributes.Bag());
    attributes.Destroy();
    return LogRequest(id, nullptr, "MatchCreate failed\n");
}

bool OmbrelLiveClient::MatchJoin(uint32_t matchId)
{
    // The && stops at a null client, so the result is false with nothing logged, as in the other
    // one-line match calls. The failure text appears only when the client itself returns 0.
    return m_pClient && LogRequest(m_pClient->MatchJoin(matchId), nullptr, "MatchJoin failed\n");
}

bool OmbrelLiveClient::MatchGetInfo(uint32_t matchId)
{
    return m_pClient && LogRequest(m_pClient->MatchGetInfo(matchId), nullptr, "MatchGetInfo failed\n");
}

bool OmbrelLiveClient::MatchStartMatch(uint32_t matchId)
{
    return m_pClient && LogRequest(m_pClient->MatchStartMatch(matchId), nullptr, "MatchStartMatch failed\n");
}
