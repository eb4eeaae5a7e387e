// A logon attempt that the service answered "terms, legal agreements or date of birth
// missing" (-3001): the questions it asks the player before the attempt is repeated, or, for
// an answer from the cache, whether the player may go on without them.
#include "Tamber/Auth/LegalAcceptance.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

namespace {

int64_t intOf(Container& from, const char* key)
{
    int64_t out = 0;
    from.findI64(staticstring(key), out);
    return out;
}

bool boolOf(Container& from, const char* key)
{
    bool out = false;
    from.findBool(staticstring(key), out);
    return out;
}

bool hasValidAccessToken(Container& response)
{
    string token;
    return response.findString(staticstring::literal("accessToken"), token) != Container::end() && !token.empty() &&
           Token::getInstance().isValid("accessToken", true);
}

// The response lets the player on anonymously (or through the platform) when no more is agreed.
bool anonymousCapable(Container& response, uint32_t flags)
{
    const int64_t type = intOf(response, "accountType");
    const bool typeAllows = (type == 1 && (flags & TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS) == 0) || type == 2;
    return typeAllows && hasValidAccessToken(response);
}

int32_t modeResult(uint32_t flags, int32_t result)
{
    if ((flags & TAMBER_LOGON_UPGRADE) != 0)
        return 9;
    if ((flags & TAMBER_LOGON_LINK) != 0)
        return 6;
    if ((flags & TAMBER_LOGON_CREATE) != 0)
        return 8;
    return result;
}

// A cached answer asks for legal agreement: no dialogue is shown; only optional documents
// let a full logon stand, anonymous players keep a valid access token.
void cachedLegalStep(uint32_t flags, int32_t& result, Container& response, Container& legalRecord)
{
    Logger::log(1, "SSO_API::Logon:getLegalAgreementsFromResponse(): Checking if Legal Agrements are optional.");
    Container documents(true, Container::kOwnedBySdk, false);
    LegalAcceptance::copyDocumentList(response, documents);
    LegalAcceptance::pruneAcceptanceRecords(legalRecord, documents);
    Container summary;
    LegalAcceptance::readOptionalFlag(summary, documents);
    if (!boolOf(summary, "isOptional")) {
        Logger::log(3, "Logging in with cache results in TOS request");
        if ((flags & TAMBER_LOGON_NO_ANONYMOUS_ACCOUNTS) != 0) {
            Logger::log(3, "TOS request failed because NO ANONYMOUS ACCOUNTS is set and we are logging in cached.");
            Token::getInstance().reset(nullptr);
            result = -11;
        } else {
            Logger::log(3, "TOS request failed to anonymous mode because NO ANONYMOUS ACCOUNTS is set.");
            result = -11;
            if (intOf(response, "accountType") == 1)
                result = hasValidAccessToken(response) ? 5 : -11;
        }
    } else if (result == 5 && intOf(response, "accountType") != 1) {
        result = 0;
    }
}

} // namespace

SSO_API::LegalStepOutcome SSO_API::legalDocumentsStep(uint32_t flags, int32_t& result, bool& retryAsked, bool& asked,
                                                      Container& answer, Container& response, Container& legalRecord,
                                                      SSO_Listener* target)
{
    // The stored record is read into a scratch record: the logon's own stays as it is.
    const SessionStatus kept = m_sessionStatus;
    Container platformInfo;
    readLegalInfo(flags, platformInfo, answer, legalRecord);
    {
        RecordLock hold(m_recordLock);
        m_sessionStatus = kept;
    }
    bool legalAsked = false;
    bool allAccepted = false;
    bool optional = false;
    string region;
    answer.findString(staticstring::literal("region"), region);
    const bool agreed =
        ReadLegal(flags, legalAsked, allAccepted, optional, response, legalRecord, target, region, false);
    if (dialogueAbandoned())
        return kLegalAbandoned;
    asked = asked || legalAsked;
    retryAsked = agreed;
    if (legalTextUnavailable)
        return kLegalOffline;
    if (optional) {
        retryAsked = agreed && allAccepted;
        if (result == 5 && intOf(response, "accountType") != 1)
            result = 0;
    } else if (agreed && writeLegalInfo(flags, true, answer, legalRecord)) {
        saveClientSettings();
    }
    return kLegalDone;
}

SSO_API::LegalStepOutcome SSO_API::legalStep(uint32_t flags, int32_t& result, int32_t choice, int32_t& savedChoice,
                                             int32_t& retryReason, bool& retryAsked, Container& answer, Container& age,
                                             Container& response, Container& tosRecord, Container& legalRecord,
                                             SSO_Listener* target)
{
    const bool platform = (flags & TAMBER_LOGON_PLATFORM) != 0;
    if (RestRequest::isCachedResponse(response)) {
        cachedLegalStep(flags, result, response, legalRecord);
        retryAsked = false;
        return kLegalDone;
    }

    const bool hasTos = response.exists(staticstring::literal("tosContext"));
    const int32_t documentCount = LegalAcceptance::countResponseDocuments(response);
    bool dobNeeded = boolOf(response, "dobNeeded");
    if ((flags & TAMBER_LOGON_TOKEN_ONLY) != 0)
        Asserter::fail("!( flags & TAMBER_LOGON_TOKEN_ONLY )", __LINE__, __FILE__, "%s", "");
    if (!retryAsked || !(hasTos || dobNeeded || documentCount > 0))
        return kLegalDone;

    savedChoice = choice;
    bool asked = false;
    const int32_t failure = dobNeeded ? -12 : -11;
    const bool capable = anonymousCapable(response, flags);
    if (platform) {
        dobNeeded = false;
        if ((result < 0 || result == 5) && capable)
            result = modeResult(flags, result);
        else if (result < 0)
            result = failure;
    } else if (result < 0) {
        result = failure;
    }

    if ((flags & COMMON_SILENT) == 0) {
        bool gatePassed = true;
        if (dobNeeded) {
            int32_t gateChoice = choice;
            const bool failed = GetDOB(retryReason == 1008, flags, gateChoice, response, age, target);
            if (dialogueAbandoned())
                return kLegalAbandoned;
            retryReason = 0;
            asked = true;
            if (failed) {
                gatePassed = false;
                retryAsked = false;
                if (ErrorCodes::getDetailCode(response) == 1008) {
                    result = capable ? 12 : -12;
                    retryReason = 1008;
                }
            }
        }
        if (gatePassed) {
            if (hasTos) {
                bool tosAsked = false;
                retryAsked = ReadTOS(tosAsked, response, tosRecord, target);
                asked = asked || tosAsked;
                if (dialogueAbandoned())
                    return kLegalAbandoned;
            }
            if (retryAsked && documentCount > 0) {
                const LegalStepOutcome documents =
                    legalDocumentsStep(flags, result, retryAsked, asked, answer, response, legalRecord, target);
                if (documents != kLegalDone)
                    return documents;
            }
        }
        if (!retryAsked) {
            if (platform && capable)
                result = modeResult(flags, result);
            else if (result < 0)
                Token::getInstance().reset(nullptr);
        }
    }
    if (retryAsked && !asked)
        retryAsked = false;
    return kLegalDone;
}

} // namespace tamber
