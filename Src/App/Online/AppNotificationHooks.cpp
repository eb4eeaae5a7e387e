// The game's hooks of the delivered notifications: account dialogs, logged-in states, and
// the key/value and match answers as local-machine events.
#include "App/Online/MyZephUI.h"
#include "App/Online/NotificationRecord.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Online/OnlineLog.h"
#include "Events/Events_Base.h"

#include <string_view>

namespace
{
using OmbrelLive::Notification;
using namespace NotificationRecord;
constexpr int32_t kUserLoggedIn = 2;
constexpr std::string_view kConfigurationKey = "App/OmbrelLive/Configuration";
} // namespace

// Acts on the values 0, 2 and 3 and ignores the rest. The Ombrel half comes from the client's user
// state and not from the notification, the MyZeph half from the connection mode: modes 0 to 4
// count as logged in, while -1 or 5 does not.
void AppOmbrelLiveClient::OnState(NotificationHandler&, const Notification& r)
{
    if (!m_pClient || (r.value != 0 && r.value != 2 && r.value != 3))
        return;
    const int32_t mode = GetConnectionMode();
    SetAccountState(m_pClient->GetUserState() == kUserLoggedIn, mode >= 0 && mode <= 4);
}

// Changes the Ombrel half alone and passes the MyZeph half through as it is. Values other than 0
// and 2 leave both untouched.
void AppOmbrelLiveClient::OnUserState(NotificationHandler&, const Notification& r)
{
    if (r.value == 2)
        SetAccountState(true, m_bMyZephLoggedIn);
    else if (r.value == 0)
        SetAccountState(false, m_bMyZephLoggedIn);
}

// The dialog is shown even when there is no client left to log out.
void AppOmbrelLiveClient::OnConnectFailure(NotificationHandler&, const Notification&)
{
    if (m_pClient)
        m_pClient->MyZephLogout();
    ShowConnectionIssue("TXT_KEY_MYZEPH_ADDITION_OMBREL_LIVE_NOT_CONNECTED");
}

// Shows the message at once if either start-up signal has come, otherwise holds it for SetUIReady
// to show.
void AppOmbrelLiveClient::OnConnectionStatus(NotificationHandler&, const Notification& r)
{
    if (m_bLogonPreconditionMet)
    {
        MyZephUI::ShowMessageDialog(Text(r, 0), Text(r, 1), Text(r, 2), 8, true);
        return;
    }
    // A full queue gives up its oldest entry before the new one is added, so it never grows past
    // kMaxPendingMessages and the latest news survives.
    if (m_pendingMessages.size() >= kMaxPendingMessages)
    {
        m_pendingMessages.pop_front();
        Platform::LogPrintf(OnlineLog::kFile, "AppOmbrelLiveClient dropped the oldest of %zu held messages\n",
                            kMaxPendingMessages);
    }
    // The queue keeps its own shortened texts, since they are shown after this notification has
    // been handled. A text the notification lacks is held as empty.
    m_pendingMessages.push_back({Bounded(r.texts.size() > 0 ? r.texts[0] : "", kDocumentTextMax),
                                 Bounded(r.texts.size() > 1 ? r.texts[1] : "", kDocumentTextMax),
                                 Bounded(r.texts.size() > 2 ? r.texts[2] : "", kDocumentTextMax)});
}

void AppOmbrelLiveClient::OnGetLogonData(NotificationHandler&, const Notification& r)
{
    MyZephUI::ShowLoginDialog(Text(r, 0), Text(r, 1), Text(r, 2), Text(r, 3), Text(r, 4), Text(r, 5), Text(r, 6));
}

void AppOmbrelLiveClient::OnGetNewAccountData(NotificationHandler&, const Notification& r)
{
    MyZephUI::ShowNewUserDialog(Text(r, 0), Text(r, 1), Text(r, 2), Text(r, 3), Text(r, 4));
}

// The notification itself is not read. The question comes from GetOpenLegalQuestion, the same
// source SetUIReady uses to ask again on a new screen, and nothing is shown when none is open.
void AppOmbrelLiveClient::OnLegal(NotificationHandler&, const Notification&)
{
    if (const LegalQuestion* question = GetOpenLegalQuestion())
        ShowLegalQuestion(*question);
}

// A question without a title passes null, which keeps it apart from one whose title is an empty
// text.
void AppOmbrelLiveClient::ShowLegalQuestion(const LegalQuestion& question)
{
    MyZephUI::ShowLegalDialog(question.titled ? question.title.c_str() : nullptr, question.message.c_str(),
                              question.agree.c_str(), question.disagree.c_str(), GetLegalDocuments());
}

// The local logout does not wait for the player. The acknowledgement does: it is posted from
// MessageResponse once dialog 9 is answered.
void AppOmbrelLiveClient::OnLoggedOff(NotificationHandler&, const Notification& r)
{
    MyZephUI::ShowMessageDialog(Text(r, 0), Text(r, 1), Text(r, 2), 9, true);
    LocalLogout();
}

// Works in three steps: note the kind of account, carry out a link request that had to wait, then
// update the logged-in states. A secondValue outside 1 to 3 keeps the account kind known so far.
void AppOmbrelLiveClient::OnLoginStatus(NotificationHandler&, const Notification& r)
{
    if (r.secondValue == 1)
        m_bAnonymousAccount = true;
    else if (r.secondValue == 2 || r.secondValue == 3)
        m_bAnonymousAccount = false;
    if (m_bLinkRequestedWhileBusy)
    {
        // Cleared before the call, so one waiting request leads to one link attempt even if the
        // call brings another login status.
        m_bLinkRequestedWhileBusy = false;
        MyZephLinkAccount("", "", false);
    }
    const bool ombrel = m_pClient && m_pClient->GetUserState() == kUserLoggedIn;
    switch (r.value)
    {
    // Value 5 reports how a link attempt ended. It is passed on as an event and leaves the
    // logged-in states alone.
    case 5:
        if (auto event = Events::Queue<LocalMachineEvent::MyZephLinkAccountResult>())
            event->m_bValue = r.success ? 1 : 0;
        break;
    case 0:
    case 1:
    case 2:
    // For these values the success flag decides, so a failed login also clears a MyZeph state that
    // was set before.
    case 4:
        SetAccountState(ombrel, r.success);
        break;
    // Value 3 means logged out on the MyZeph side, whatever the success flag says.
    case 3:
        SetAccountState(ombrel, false);
        break;
    default:
        break;
    }
}

// The payload points into the notification's own key and data, so a listener must copy whatever it
// wants to keep.
void AppOmbrelLiveClient::OnKVPData(NotificationHandler&, const Notification& r)
{
    LocalMachineEvent::KeyDataResultData payload{};
    payload.m_pKey = r.key.c_str();
    payload.m_pData = r.data.data();
    payload.m_uSize = DataSize(r);
    payload.m_uRequestId = r.requestId;
    payload.m_bSuccess = 1;
    Events::Raise<LocalMachineEvent::OmbrelLiveKeyDataResult>(payload);
}

void AppOmbrelLiveClient::OnKVPDataError(NotificationHandler&, const Notification& r)
{
    // Queue can return null, and the fields are then skipped. The payload holds numbers and no
    // pointers, so nothing in it depends on the notification when the event is delivered later.
    if (auto event = Events::Queue<LocalMachineEvent::OmbrelLiveKeyDataError>())
    {
        event->m_bSuccess = 0;
        event->m_iErrorFlags = r.value;
        event->m_uValue = r.requestId;
    }
}

void AppOmbrelLiveClient::OnKVPDataProgress(NotificationHandler&, const Notification& r)
{
    // Just the final report counts. With 512 of 2048 bytes done nothing is queued, with 2048 of
    // 2048 the transfer result goes out.
    if (!r.success || r.bytesDone != r.bytesTotal)
        return;
    if (auto event = Events::Queue<LocalMachineEvent::OmbrelLiveKeyDataTransferResult>())
    {
        event->m_bSuccess = 1;
        event->m_uValue = r.requestId;
    }
}

// Appends to the list that RequestKeyList emptied. A failed answer adds nothing but still queues
// the event with success 0, so a waiting listener learns that the request has ended.
void AppOmbrelLiveClient::OnKVPDataList(NotificationHandler&, const Notification& r)
{
    if (r.value == 0)
        for (size_t i = 0; i < EntryCount(r); ++i)
            keyList.push_back({r.entries[i].key, r.entries[i].size});
    if (auto event = Events::Queue<LocalMachineEvent::OmbrelLiveKeyListResult>())
    {
        event->m_bSuccess = r.value == 0 ? 1 : 0;
        event->m_uValue = r.requestId;
    }
}

void AppOmbrelLiveClient::OnDataPush(NotificationHandler&, const Notification& r)
{
    // Compares the start of the key, so longer keys with this beginning pass too. A key shorter
    // than the prefix yields a shorter piece and is turned away.
    if (std::string_view(r.key).substr(0, kConfigurationKey.size()) != kConfigurationKey)
        return;
    // Each entry becomes an event of its own, with pointers into that entry that last as long as
    // the notification does.
    for (size_t i = 0; i < EntryCount(r); ++i)
    {
        const OmbrelLive::NotificationEntry& entry = r.entries[i];
        LocalMachineEvent::ConfigDataPushData payload{};
        payload.m_pKey = entry.key.c_str();
        payload.m_pData = entry.data.data();
        payload.m_uSize = EntrySize(entry);
        payload.m_uZero = 0;
        payload.m_bSuccess = 1;
        Events::Raise<LocalMachineEvent::OmbrelLiveConfigDataPush>(payload);
    }
}

// Replaces the list instead of adding to it. After a failed answer the list is empty, and the
// event still goes out so that the display can follow.
void AppOmbrelLiveClient::OnMatchListData(NotificationHandler&, const Notification& r)
{
    cloudGames.clear();
    if (r.value == 0)
        for (size_t i = 0; i < EntryCount(r); ++i)
            cloudGames.push_back({r.entries[i].name, r.entries[i].matchId, r.entries[i].value});
    Events::Queue<LocalMachineEvent::CloudGameListUpdated>();
}

void AppOmbrelLiveClient::OnMatchJoin(NotificationHandler&, const Notification& r)
{
    if (auto event = Events::Queue<LocalMachineEvent::CloudGameJoinResponse>())
    {
        // The match id is filled in for a refused join as well, so the listener can tell which
        // match the answer belongs to.
        event->m_uResponse = r.matchId;
        event->m_bSucceeded = r.value == 0 ? 1 : 0;
    }
}

void AppOmbrelLiveClient::OnMatchGetInfo(NotificationHandler&, const Notification& r)
{
    if (r.value != 0)
        return;
    // Creates the record on the first answer for this match and overwrites it on later ones. A
    // failed answer has returned above, so it neither adds an empty record nor spoils a good one.
    CloudGameInfo& info = matchInfos[r.matchId];
    info.first = Bounded(r.texts.size() > 0 ? r.texts[0] : "", kDocumentTextMax);
    info.second = Bounded(r.texts.size() > 1 ? r.texts[1] : "", kDocumentTextMax);
    info.counted = r.texts.size() > 2 ? r.texts[2].substr(0, kDocumentTextMax) : "";
    info.valueA = r.numbers[0];
    info.valueB = r.numbers[1];
    Events::Queue<LocalMachineEvent::CloudGameInfoUpdated>();
}
