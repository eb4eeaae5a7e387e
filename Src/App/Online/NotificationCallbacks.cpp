// The base callbacks of every delivered notification: the log line, the bookkeeping around
// the hook. Records come from the service: every text and list is read within its bounds.
#include "App/Online/NotificationRecord.h"
#include "App/Online/NotificationNames.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Online/OnlineLog.h"

#include <functional>

namespace
{
using OmbrelLive::Notification;
using namespace NotificationRecord;

void Log(const char* format, auto... args)
{
    Platform::LogPrintf(OnlineLog::kFile, format, args...);
}

std::function<void(int32_t)>& DeliveryObserverHook()
{
    static std::function<void(int32_t)> observer;
    return observer;
}
} // namespace

void NotificationRecord::ReportCutRecord(const Notification& record)
{
    const size_t present = record.type == OmbrelLive::kNotifyLegal ? record.documents.size() : record.entries.size();
    if (record.statedCount > int64_t(present))
        Log("OmbrelLiveClient notification %d states %lld entries, %zu present\n", int(record.type),
            static_cast<long long>(record.statedCount), present);
    if (record.type == OmbrelLive::kNotifyLegal && DocumentCount(record) < Clamp(record.statedCount, present))
        Log("OmbrelLiveClient LegalNotify keeps the first %zu documents\n", kMaxLegalDocuments);
}

void OmbrelLiveClient::SetDeliveryObserverForTests(std::function<void(int32_t)> observer)
{
    DeliveryObserverHook() = std::move(observer);
}

void OmbrelLiveClient::LogBeforeHook(int32_t type, const Notification& r)
{
    using namespace OmbrelLive;
    switch (type)
    {
    case kNotifyState:
        Log("OmbrelLiveClient StateNotify: %s\n", ClientStateName(r.value));
        break;
    case kNotifyUserState:
        Log("OmbrelLiveClient UserStateNotify: %s\n", UserStateName(r.value));
        break;
    case kNotifyConnectFailure:
        Log("OmbrelLiveClient ConnectFailureNotify: %s\n", ConnectFailureName(r.value));
        break;
    case kNotifySimpleKVP:
        Log("OmbrelLiveClient OnSimpleKVPNotify\n");
        break;
    case kNotifySimpleKVPInfo:
        Log("OmbrelLiveClient OnSimpleKVPInfoNotify\n");
        break;
    case kNotifyKVPData:
        Log("OmbrelLiveClient KVPDataNotify: [request=%d, key=%.*s, size=%d]\n", int(r.requestId), kLogText,
            r.key.c_str(), int(DataSize(r)));
        break;
    case kNotifyKVPDataProgress:
        Log("OmbrelLiveClient OnKVPDataProgressNotify: [request=%d, key=%.*s, bytes=%d, total=%d, %s, error=%.*s]\n",
            int(r.requestId), kLogText, r.key.c_str(), int(r.bytesDone), int(r.bytesTotal),
            r.success ? "Success" : "Failure", kLogText, Text(r, 0));
        break;
    case kNotifyKVPDataList:
        Log("OmbrelLiveClient OnKVPDataListNotify: [request=%d, objects=%d, error=%s]\n", int(r.requestId),
            int(EntryCount(r)), KVPListResultName(r.value));
        break;
    case kNotifyKVPDataError:
        Log("OmbrelLiveClient OnKVPDataErrorNotify: %s\n", KVPDataResultName(r.value));
        break;
    case kNotifyDataPush:
        Log("OmbrelLiveClient OnDataPushNotify: KeyName=%.*s, NumObjects=%d\n", kLogText, r.key.c_str(),
            int(EntryCount(r)));
        for (size_t i = 0; i < EntryCount(r); ++i)
        {
            const NotificationEntry& e = r.entries[i];
            Log("* KeyName=%.*s, Size=%d, CreatedDate=%d, LastUpdate=%d\n", kLogText, e.key.c_str(), int(e.size),
                int(e.createdDate), int(e.lastUpdate));
        }
        break;
    case kNotifyMatchListTemplate:
        Log("OmbrelLiveClient OnMatchListTemplateDataNotify: result=%s, name=%.*s\n", MatchResultName(r.value),
            kLogText, Text(r, 0));
        break;
    case kNotifyMatchList:
        Log("OmbrelLiveClient OnMatchListDataNotify: result=%s, matches=%d\n", MatchResultName(r.value),
            int(EntryCount(r)));
        if (r.value == 0)
            for (size_t i = 0; i < EntryCount(r); ++i)
                Log("* MatchID=%d\n", int(r.entries[i].matchId));
        break;
    case kNotifyMatchCreate:
        Log("OmbrelLiveClient OnMatchCreateDataNotify: result=%s\n", MatchResultName(r.value));
        break;
    case kNotifyMatchJoin:
        Log("OmbrelLiveClient OnMatchJoinNotify: result=%s\n", MatchResultName(r.value));
        break;
    case kNotifyMatchGetInfo:
        Log("OmbrelLiveClient OnMatchGetInfoNotify: result=%s, matchID=%d\n", MatchResultName(r.value), int(r.matchId));
        break;
    case kNotifyMatchStart:
        Log("OmbrelLiveClient OnMatchStartMatchNotify: result=%s\n", MatchResultName(r.value));
        break;
    case kNotifyGetLogonData:
        Log("OmbrelLiveClient GetLogonDataNotify: %.*s\n", kLogText, Text(r, 1));
        break;
    case kNotifyGetNewAccountData:
        Log("OmbrelLiveClient GetNewAccountDataNotify: %.*s\n", kLogText, Text(r, 1));
        break;
    case kNotifyGetDOBData:
        Log("OmbrelLiveClient GetDOBDataNotify: %.*s\n", kLogText, Text(r, 1));
        break;
    case kNotifyLegal:
    {
        Log("OmbrelLiveClient LegalNotify: %.*s\n", kLogText, Text(r, 1));
        m_openLegalQuestion = LegalQuestion{
            !r.texts.empty(), Bounded(Text(r, 0), kDocumentTextMax), Bounded(Text(r, 1), kDocumentTextMax),
            Bounded(Text(r, 3), kDocumentTextMax), Bounded(Text(r, 5), kDocumentTextMax)};
        m_legalDocuments.clear();
        for (size_t i = 0; i < DocumentCount(r); ++i)
        {
            const LegalDocumentRecord& d = r.documents[i];
            m_legalDocuments.push_back(
                {Bounded(d.id, kDocumentIdMax), Bounded(d.name, kDocumentIdMax), Bounded(d.text, kDocumentTextMax)});
            Log("* Document %s: %s\n", m_legalDocuments.back().ID.c_str(), m_legalDocuments.back().Name.c_str());
        }
        break;
    }
    case kNotifyConnectionStatus:
        Log("OmbrelLiveClient ConnectionStatusNotify: %.*s\n", kLogText, Text(r, 1));
        break;
    case kNotifyLoggedOff:
        Log("OmbrelLiveClient LoggedOffNotify: %.*s\n", kLogText, Text(r, 1));
        break;
    case kNotifyLoginStatus:
        Log("OmbrelLiveClient LoginStatusNotify: [type=%s, %s, account=%s]: %.*s\n", LogonTypeName(r.value),
            r.success ? "Successful" : "Failed", AccountTypeName(r.secondValue), kLogText, Text(r, 0));
        m_iLastNotificationType = type;
        m_iLastAccountType = r.secondValue;
        m_bLogonDataResponded = false;
        m_bLinkInProgress = false;
        m_bLegalResponded = false;
        m_openLegalQuestion.reset();
        break;
    default:
        break;
    }
}

void OmbrelLiveClient::LogAfterHook(int32_t type, const Notification& r)
{
    using namespace OmbrelLive;
    switch (type)
    {
    case kNotifyConnectFailure:
        m_bLogonStarted = false;
        m_bLegalResponded = false;
        m_bLinkInProgress = false;
        m_openLegalQuestion.reset();
        break;
    case kNotifyKVPDataProgress:
        if (r.success && r.bytesDone == r.bytesTotal)
            Log("Transfer completed\n");
        break;
    case kNotifyKVPDataList:
        if (r.value == 0)
            for (size_t i = 0; i < EntryCount(r); ++i)
                Log("* Object %.*s: %d bytes\n", kLogText, r.entries[i].key.c_str(), int(r.entries[i].size));
        break;
    case kNotifyGetLogonData:
        m_bLogonDataResponded = false;
        break;
    default:
        break;
    }
}

void OmbrelLiveClient::Deliver(NotificationHandler& handler, const Notification& record, NotificationHandler::Hook hook)
{
    const int32_t type = handler.GetType();
    if (record.type != type)
    {
        // A record the handler was not made for: said once per type, never read.
        if (m_reportedUnknownTypes.insert(record.type).second)
            Log("OmbrelLiveClient ignored a notification of unknown type %d\n", int(record.type));
        return;
    }
    ReportCutRecord(record);
    LogBeforeHook(type, record);
    if (DeliveryObserverHook())
        DeliveryObserverHook()(type);
    if (hook)
        (this->*hook)(handler, record);
    LogAfterHook(type, record);
    m_iLastNotificationType = type;
}
