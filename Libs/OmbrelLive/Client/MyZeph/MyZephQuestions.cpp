// The SDK's questions as the client's notifications, and the application's answers back into
// completed questions; the platform information and the busy indicator answered at once.
#include "OmbrelLive/Client/MyZeph/MyZephBridge.h"

#include "OmbrelLive/Client/MyZeph/MyZephShared.h"
#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Win32Thread.h"
#include "Tamber/CInterface/TamberC.h"

#include <algorithm>
#include <string>
#include <vector>

namespace OmbrelLive
{
using namespace MyZephShared;

namespace
{
// The labels of a buttons text "{7=Accept&1=Decline}", in order.
std::vector<std::string> ButtonLabels(const std::string& buttons)
{
    std::vector<std::string> labels;
    const size_t open = buttons.find('{');
    const size_t close = buttons.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return labels;
    const std::string inside = buttons.substr(open + 1, close - open - 1);
    size_t start = 0;
    while (start <= inside.size())
    {
        const size_t end = std::min(inside.find('&', start), inside.size());
        const std::string entry = inside.substr(start, end - start);
        const size_t equals = entry.find('=');
        labels.push_back(equals == std::string::npos ? entry : entry.substr(equals + 1));
        start = end + 1;
    }
    return labels;
}
} // namespace

bool MyZephBridge::PostResult(std::shared_ptr<NotificationResult> result)
{
    if (!result || !m_started.load())
        return false;
    switch (result->GetType())
    {
    case 0:
    case 1:
    case 5:
    case 6:
    case 7:
        break;
    default:
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_results.push_back(std::move(result));
    if (m_thread)
        m_thread->Wake();
    return true;
}

void MyZephBridge::Complete(void* container)
{
    m_openQuestion.store(0);
    if (Common_SetDispatchEventCompleted(container) != 0)
        Log(__FILE__, __LINE__, 1, "MyZephBridge: no question waited for the answer");
}

void MyZephBridge::AnswerNow()
{
    // In event mode every question waits for its completion; this one is answered already.
    Common_SetDispatchEventCompleted(nullptr);
}

void MyZephBridge::Answer(const NotificationResult& result)
{
    const int32_t open = m_openQuestion.load();
    void* answer = Container_Create();
    if (!answer)
        return;
    switch (result.GetType())
    {
    case 0: // the logon data: credentials, nothing, or a new account
        if (open != kNotifyGetLogonData)
            break;
        if (result.GetResult() == 0)
        {
            Container_SetString(answer, "status", kStatusCredentials);
            Container_SetString(answer, "email", result.GetEmail());
            Container_SetString(answer, "password", result.GetPassword());
        }
        else
            Container_SetString(answer, "status", result.GetResult() == 2 ? kStatusNewAccount : kStatusCancel);
        Complete(answer);
        break;
    case 1: // the new account's e-mail, or a cancel
        if (open != kNotifyGetNewAccountData)
            break;
        Container_SetString(answer, "status", result.GetResult() == 1 ? kStatusCreate : kStatusCancel);
        if (result.GetResult() == 1)
            Container_SetString(answer, "email", result.GetEmail());
        Complete(answer);
        break;
    case 5:
    case 6:
        if (open == kNotifyConnectionStatus || open == kNotifyLoggedOff)
            Complete(answer);
        break;
    case 7: // the documents accepted; none is a decline of them all
        if (open != kNotifyLegal)
            break;
        if (result.GetCount() == 0)
            Container_SetBool(answer, "all", 0);
        for (uint64_t i = 0; i < result.GetCount(); ++i)
            Container_SetBool(answer, result.GetDocumentID(size_t(i)), 1);
        Complete(answer);
        break;
    default:
        break;
    }
    Container_Free(answer);
}

void MyZephBridge::DeclineOpenQuestion()
{
    const int32_t open = m_openQuestion.load();
    if (open == 0)
        return;
    void* answer = Container_Create();
    if (open == kNotifyLegal)
        Container_SetBool(answer, "all", 0);
    else if (open != kNotifyConnectionStatus && open != kNotifyLoggedOff)
        Container_SetString(answer, "status", kStatusCancel);
    Complete(answer);
    Container_Free(answer);
    Log(__FILE__, __LINE__, 1, "MyZephBridge: declined the open question %d", int(open));
}

int32_t MyZephBridge::OnQuestion(int32_t type, const char* a, const char* b, const char* c, void* documents, void* info)
{
    if (type == kNotifyGetDOBData || !m_started.load())
    {
        // Nothing in the program answers it: cancelled at once, so the SDK never waits.
        Container_SetString(info, "status", kStatusCancel);
        AnswerNow();
        return 0;
    }
    Notification record;
    record.type = type;
    record.texts = {Text(a), Text(b), Text(c)};
    if (type == kNotifyLegal)
    {
        // Title, message, the buttons text, then the agree and the disagree labels (slots 3, 5).
        const std::vector<std::string> labels = ButtonLabels(Text(c));
        record.texts.resize(7);
        record.texts[3] = labels.size() > 0 ? labels[0] : "";
        record.texts[5] = labels.size() > 1 ? labels[1] : "";
    }
    if (type == kNotifyLegal && documents)
    {
        const int32_t count = Legal_CountDocuments(documents);
        for (int32_t i = 0; i < count; ++i)
        {
            void* details = Container_Create();
            Legal_GetDocumentInfo(i, documents, details);
            LegalDocumentRecord document;
            document.id = Text(Container_GetString(details, "context"));
            document.name = Text(Container_GetString(details, "title"));
            record.documents.push_back(std::move(document));
            Container_Free(details);
        }
        record.statedCount = count;
    }
    m_openQuestion.store(type);
    m_post(std::move(record));
    return 0;
}

int32_t MyZephBridge::OnNotice(int32_t type, const char* a, const char* b, const char* c)
{
    Notification record;
    record.type = type;
    record.texts = {Text(a), Text(b), Text(c)};
    m_openQuestion.store(type);
    m_post(std::move(record));
    return 0;
}

int32_t MyZephBridge::OnBusy(uint8_t busy)
{
    m_sdkBusy.store(busy != 0);
    AnswerNow();
    return 0;
}

int32_t MyZephBridge::OnPlatformInfo(void* info)
{
    // Answered here: the store player of the startup attributes and the store ticket.
    Container_SetString(info, "firstPartyPlayerId", m_settings.userId.c_str());
    Container_SetString(info, "firstPartyLocalPlayerId", m_settings.userId.c_str());
    Container_SetInt64(info, "productVersion", int64_t(m_settings.buildVersion));
    Container_SetString(info, "region", "");
    if (!m_settings.gamerTag.empty())
        Container_SetString(info, "alias", m_settings.gamerTag.c_str());
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_ticket.empty())
            Container_SetString(info, "servicePlatformTicket", m_ticket.c_str());
    }
    Container_SetString(info, "status", kStatusPlatform);
    AnswerNow();
    return 0;
}
} // namespace OmbrelLive
