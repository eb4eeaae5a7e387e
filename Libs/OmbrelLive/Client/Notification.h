#pragma once
// The records the client queues for ProcessNotifications and the results the application
// posts back. One record shape serves every type: each type reads the fields it names.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OmbrelLive
{
// The type ids the application registers.
enum NotificationType : int32_t
{
    kNotifyState = 1,
    kNotifyUserState = 2,
    kNotifyConnectFailure = 3,
    kNotifySimpleKVP = 4,
    kNotifySimpleKVPInfo = 5,
    kNotifyKVPData = 6,
    kNotifyKVPDataProgress = 7,
    kNotifyKVPDataList = 8,
    kNotifyKVPDataError = 9,
    kNotifyDataPush = 11,
    kNotifyMatchListTemplate = 16,
    kNotifyMatchList = 17,
    kNotifyMatchCreate = 18,
    kNotifyMatchJoin = 19,
    kNotifyMatchGetInfo = 20,
    kNotifyMatchStart = 22,
    kNotifyGetLogonData = 37,
    kNotifyGetNewAccountData = 38,
    kNotifyGetDOBData = 39,
    kNotifyLegal = 42,
    kNotifyConnectionStatus = 43,
    kNotifyLoggedOff = 45,
    kNotifyLoginStatus = 46,
};

struct LegalDocumentRecord
{
    std::string id;
    std::string name;
    std::string text;
    uint64_t value = 0;
};

// One key, match or pushed object of a list record.
struct NotificationEntry
{
    std::string key;
    std::string name;
    uint32_t size = 0;
    uint32_t matchId = 0;
    uint32_t value = 0;
    uint32_t createdDate = 0;
    uint32_t lastUpdate = 0;
    std::vector<uint8_t> data;
};

struct Notification
{
    int32_t type = 0;
    int32_t value = 0;       // state, user state, failure reason, result; the logon type
    int32_t secondValue = 0; // the account type
    uint64_t value64 = 0;
    uint32_t requestId = 0;
    uint32_t matchId = 0;
    uint32_t numbers[2] = {}; // the two values of a match's information
    bool success = false;
    std::vector<std::string> texts; // in the order the type names them
    std::vector<LegalDocumentRecord> documents;
    std::string key;
    uint32_t size = 0;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
    std::vector<uint8_t> data;
    std::vector<NotificationEntry> entries;
    // The count the service stated for documents or entries; -1 takes those present. A
    // stated count never reaches past the entries present.
    int64_t statedCount = -1;
};

class INotificationHandler
{
public:
    virtual ~INotificationHandler() = default;
    virtual void Notify(const Notification& record) = 0;
    virtual int32_t GetType() const = 0;
};

// A result posted back to the account bridge, read by its type id (0 logon data, 1 new-account
// data, 5 and 6 acknowledgements, 7 legal data).
class NotificationResult
{
public:
    virtual ~NotificationResult() = default;
    virtual int32_t GetType() const = 0;
    // What the bridge reads of each type; the types without the field answer these defaults.
    virtual int32_t GetResult() const { return 0; }
    virtual const char* GetEmail() const { return ""; }
    virtual const char* GetPassword() const { return ""; }
    virtual uint64_t GetCount() const { return 0; }
    virtual const char* GetDocumentID(size_t) const { return ""; }
};
} // namespace OmbrelLive
