// The answer to the account service's legal documents: all accepted, or all declined.
#include "App/Online/OmbrelLiveClient.h"

#include "App/Online/OnlineLog.h"

#include <algorithm>

// One answer is allowed per logon: m_bLegalResponded blocks a second one until ClearLogonFlags
// resets it. The client must be busy here, whereas starting a logon needs it idle.
bool OmbrelLiveClient::CanRespondLegal() const
{
    return m_pClient && m_bLogonStarted && !m_bLegalResponded && m_pClient->MyZephIsBusy() &&
           m_pClient->MyZephIsConnected();
}

// Returns null when no question is open. The pointer leads into the member itself, so it must not
// be kept across an answer or ClearLogonFlags.
const LegalQuestion* OmbrelLiveClient::GetOpenLegalQuestion() const
{
    return m_openLegalQuestion ? &*m_openLegalQuestion : nullptr;
}

bool OmbrelLiveClient::AnswerLegal(bool accept)
{
    if (!CanRespondLegal())
        return false;
    Platform::LogPrintf(OnlineLog::kFile, accept ? "Responding to legal documents...\n"
                                                 : "Responding to legal documents with decline...\n");
    // Set before posting and kept even if the post fails, so a repeated call is refused.
    m_bLegalResponded = true;
    m_openLegalQuestion.reset();
    auto result = std::make_shared<MyZephResultLegalData>();
    for (const LegalDocument& document : m_legalDocuments)
    {
        Platform::LogPrintf(OnlineLog::kFile, accept ? "Accepting legal ID: %s\n" : "Declining legal ID: %s\n",
                            document.ID.c_str());
        if (accept)
            result->AddDocumentID(document.ID.c_str());
        else
            result->RemoveDocumentID(document.ID.c_str());
    }
    m_legalDocuments.clear();
    return PostResult(std::move(result), "MyZephResultLegalData");
}

bool OmbrelLiveClient::AcceptLegalDocuments()
{
    return AnswerLegal(true);
}

bool OmbrelLiveClient::DeclineLegalDocuments()
{
    return AnswerLegal(false);
}

// The answer is all or nothing. With documents A and B open and only A accepted, both are
// declined. True means that an answer was posted, not that the documents were accepted; unknown
// ids in the list are ignored.
bool AppOmbrelLiveClient::AcceptLegalAgreements(const std::vector<std::string>& acceptedIds)
{
    if (!CanRespondLegal())
        return false;
    for (const LegalDocument& document : GetLegalDocuments())
        if (std::find(acceptedIds.begin(), acceptedIds.end(), document.ID) == acceptedIds.end())
        {
            Platform::LogPrintf(OnlineLog::kFile,
                                "AppOmbrelLiveClient::AcceptLegalAgreements: Did not accept legal agreement %s\n",
                                document.ID.c_str());
            return DeclineLegalDocuments();
        }
    return AcceptLegalDocuments();
}
