// The logon's questions about age and agreements: the date-of-birth dialogue and its rule,
// the age check of a new account's answers, the terms of service and the legal documents with
// their paged reading. Every answer comes from the application, so each is read defensively.
#include <cstring>
#include <string>

#include "Tamber/API/Legal/Legal.h"
#include "Tamber/Auth/LegalAcceptance.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

namespace {

// An absent key reads as an empty text, which the callers below take to mean that no value was
// given.
string textOf(Container& from, const char* key)
{
    string out;
    from.findString(staticstring(key), out);
    return out;
}

// Both bounds have to fit an int32, because the cast comes after the comparison. Within 0 and
// 1000, a value of 5000 becomes 1000 and -5 becomes 0.
int32_t clampInt(int64_t value, int64_t low, int64_t high)
{
    return static_cast<int32_t>(value < low ? low : value > high ? high : value);
}

// A plain decimal within int32 (sign allowed); false for anything else.
bool parseDecimal(const std::string& text, int64_t& out)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // An empty text or a lone sign ends here, since at least one digit has to follow. On failure
    // out keeps its old value.
    if (at >= text.size())
        return false;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        // Digits stop counting once the value reaches INT32_MAX, which keeps the int64 from
        // overflowing on long input, while the loop still checks the remaining characters.
        // 99999999999 therefore ends as 2147483647 and -99999999999 as -2147483647, but 12x34
        // fails.
        if (value < INT32_MAX)
            value = value * 10 + (text[at] - '0');
    }
    value = value > INT32_MAX ? INT32_MAX : value;
    out = negative ? -value : value;
    return true;
}

// "read,S,N" into a start and a count; false when the text is no such request.
bool readWindow(const std::string& text, int64_t& start, int64_t& count)
{
    // In "read,100,50" the commas stand at 4 and 8, which gives start 100 and count 50. "read,100"
    // fails for want of a second comma, and "read,1,2,3" fails because parseDecimal refuses "2,3".
    const size_t first = text.find(',');
    if (first == std::string::npos || text.compare(0, first, "read") != 0)
        return false;
    const size_t second = text.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    // start may already be written when the count turns out unreadable, so the two outputs mean
    // something only when the result is true.
    return parseDecimal(text.substr(first + 1, second - first - 1), start) &&
           parseDecimal(text.substr(second + 1), count);
}

// Answers that ask to read ("read,..." with at least two parts) are dropped; decisions stay.
void dropReadAnswers(Container& answers)
{
    for (Container::iterator it = answers.begin(); it != Container::end();) {
        if (it->isOfType(Container::T_String)) {
            const std::string text(it->AsString().c_str());
            // This test is looser than readWindow: the prefix and one comma suffice, so "read,5"
            // is dropped as well, although it names no complete window.
            if (text.find(',') != std::string::npos && text.compare(0, 4, "read") == 0) {
                // erase yields the element after the removed one. Going on without the increment
                // keeps that element from being skipped.
                it = answers.erase(it);
                continue;
            }
        }
        ++it;
    }
}

// ReadTOS asks this before it builds an event, so no container is created while the telemetry API
// is not initialized.
bool telemetryReady()
{
    return APIManager::GetInstance().isApiInitialized(TAMBER_API_Telemetry);
}

// Characters, not bytes: a cut never splits a UTF-8 sequence.
std::string utf8Window(const std::string& text, int64_t start, int64_t count)
{
    size_t begin = 0;
    int64_t index = 0;
    // Steps over one character: its first byte, then the continuation bytes, whose top two bits
    // are 10. In "aéb", four bytes long, start 1 and count 1 give begin 1 and end 3, which is the
    // whole é.
    auto advance = [&text](size_t at) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
        return at;
    };
    while (begin < text.size() && index < start) {
        begin = advance(begin);
        ++index;
    }
    size_t end = begin;
    for (int64_t taken = 0; end < text.size() && taken < count; ++taken)
        end = advance(end);
    // A start beyond the text leaves begin at the text's size, and a count of zero or less leaves
    // end at begin; both give an empty result.
    return text.substr(begin, end - begin);
}

} // namespace

// The status may arrive as an integer or as text, since applications write it either way. False
// means that it is missing, empty or of another type, and then status keeps the caller's value.
bool SSO_API::readStatus(Container& answer, int32_t& status)
{
    Container::iterator found = answer.find(staticstring::literal("status"));
    if (found == Container::end())
        return false;
    if (found->isOfType(Container::T_Int)) {
        status = clampInt(found->AsInt64(), INT32_MIN, INT32_MAX);
        return true;
    }
    if (!found->isOfType(Container::T_String) || found->AsString().empty())
        return false;
    int64_t value = 0;
    // Text that is no number counts as status 0 but still returns true: "3" gives 3 and "abc"
    // gives 0, which the logon dialogues treat as a cancel.
    status = parseDecimal(found->AsString().c_str(), value) ? static_cast<int32_t>(value) : 0;
    return true;
}

// Returns true when the gate ends the account creation, with the cause in choice: 0 for no answer
// or a cancel, -1 for an age that verifyDOB refused. False means that the age passed, and choice
// keeps the value it came with.
bool SSO_API::GetDOB(bool invalidDate, uint32_t flags, int32_t& choice, Container& response, Container& age,
                     SSO_Listener* target)
{
    Logger::log(1, "SSO_API::Logon:GetDOB(): Get DOB from User UI.");
    // The container is both input and output of the dialogue. Clearing it first keeps a date from
    // an earlier attempt from passing as the new answer.
    age.clear(Container::kOwnedBySdk, false);
    age.insertString(staticstring::literal("flags"), std::to_string(flags).c_str());
    if (target != nullptr)
        target->GetDOBInfo(getString("AgeGate_Title").c_str(),
                           getString(invalidDate ? "AgeGate_Body_InvalidDOB" : "AgeGate_Body").c_str(),
                           getString("AgeGate_Buttons").c_str(), &age);
    // The flags we wrote are not an answer.
    Container::iterator written = age.find(staticstring::literal("flags"));
    // A listener that added nothing leaves exactly one entry, so a size of 1 with the flags
    // present is no answer. Any further entry makes it one.
    const bool onlyFlags = written != Container::end() && age.size() == 1;
    if (age.empty() || onlyFlags) {
        Logger::log(3, "SSO_API::Logon:GetDOB(): No DOB container items provided.");
        choice = 0;
        return true;
    }
    // Stays 0 when readStatus finds nothing usable, so a missing status ends like an explicit 0,
    // as a cancel, even if a date was filled in.
    int32_t status = 0;
    if (readStatus(age, status))
        Logger::log(0, "SSO_API::Logon:GetDOB(): DOB Status = %d", status);
    else
        Logger::log(3, "SSO_API::Logon:GetDOB(): Missing DOB status code");
    if (status != 0) {
        bool given = false;
        return verifyDOB(choice, response, age, given);
    }
    choice = 0;
    return true;
}

// True means refused, with choice set to -1; false means passed, with choice untouched. dateGiven
// tells whether there was a date or an age group to judge at all, whatever the verdict.
bool SSO_API::verifyDOB(int32_t& choice, Container& response, Container& age, bool& dateGiven)
{
    dateGiven = false;
    const string dob = textOf(age, "dob");
    if (dob.empty()) {
        // Without a date an integer ageGroup decides: 2 or more passes, anything lower is refused,
        // and so is a missing group. Refusals on this path put no error codes into response,
        // unlike the date path below.
        int64_t group = 0;
        Container::iterator found = age.find(staticstring::literal("ageGroup"), Container::T_Int);
        if (found != Container::end()) {
            dateGiven = true;
            group = found->AsInt64();
            if (group > 1)
                return false;
        }
        choice = -1;
        return true;
    }
    dateGiven = true;
    // The limit from Utility is the fallback. It gives way to the threshold text only when the
    // "sso" strings are present for the current locale and that text is not empty.
    int64_t cutoff = Utility::getAgeLimitTime();
    const RequestSettings& common = RequestSettings::current();
    Strings* strings = HeapSingleton<Strings>::peekInstance();
    const string threshold = textOf(m_strings, "AgeGate_Threshold");
    if (strings != nullptr && strings->areStringsPresent(staticstring::literal("sso"), common.locale, false) == 2 &&
        !threshold.empty()) {
        Logger::log(1, "Login String Threshold: %s", threshold.c_str());
        cutoff = Utility::parseTime(threshold.c_str(), true, false);
    }
    const int64_t born = Utility::parseTime(dob.c_str(), false, false);
    // The birth time must lie at or before the cutoff: with a cutoff of 1000, a birth time of 1000
    // passes and 1001 is refused. A -1 on either side refuses too, so a date or threshold that
    // yields -1 lets nobody through.
    if (cutoff != -1 && born != -1 && cutoff >= born)
        return false;
    Logger::log(2, "SSO_API::Logon:verifyDOB: Age Gate Failed.");
    ErrorCodes::setCodes(response, 1000, 1008);
    choice = -1;
    return true;
}

// Collects the age details from two dialogues into one scratch container and lets verifyDOB judge
// that. The result and choice follow verifyDOB's rule: true with -1 is a refusal.
bool SSO_API::checkNewAccountAge(int32_t& choice, Container& response, Container& answer, Container& age,
                                 bool& dateGiven)
{
    dateGiven = false;
    Container scratch;
    if (Container::iterator group = answer.find(staticstring::literal("ageGroup"), Container::T_Int);
        group != Container::end()) {
        scratch.insertI64(staticstring::literal("ageGroup"), group->AsInt64());
        dateGiven = true;
    }
    // The date from the separate age gate wins over one typed into the account dialogue. If an
    // ageGroup is present as well, verifyDOB ignores it as long as there is a date.
    string dob = textOf(age, "dob");
    if (dob.empty())
        dob = textOf(answer, "dob");
    if (!dob.empty()) {
        scratch.insertString(staticstring::literal("dob"), dob.c_str());
        dateGiven = true;
    }
    // An account dialogue that brought neither a date nor an age group is refused without calling
    // verifyDOB, and response gets no error codes.
    if (!dateGiven) {
        choice = -1;
        return true;
    }
    bool given = false;
    return verifyDOB(choice, response, scratch, given);
}

bool SSO_API::ReadTOS(bool& asked, Container& response, Container& tosRecord, SSO_Listener* target)
{
    Logger::log(1, "SSO_API::Logon:ReadTOS(): Requesting new TOS acceptance.");
    const string context = textOf(response, "tosContext");
    bool before = false;
    tosRecord.findBool(staticstring::literal("tosAccepted"), before);
    // An earlier acceptance holds only for the same tosContext. A new context asks again, while a
    // match returns without touching asked.
    if (before && textOf(tosRecord, "tosContext") == context) {
        Logger::log(1, "SSO_API::Logon:ReadTOS(): User already agreed to this tos [%s].", context.c_str());
        return true;
    }
    Container answer;
    // GetTOSAccept serves two dialogues. True marks the terms of service here; showLegalTextWindow
    // sends false for the text of a legal document.
    answer.insertBool(staticstring::literal("isLegacy"), true);
    if (target != nullptr)
        target->GetTOSAccept(getString("TOS_Title").c_str(), textOf(response, "tosText").c_str(),
                             getString("TOS_Buttons").c_str(), &answer);
    asked = true;
    // Acceptance has to be explicit: a missing target, a missing answer, another type or a text
    // other than exactly "true" all stay a rejection.
    bool accepted = false;
    Container::iterator given = answer.find(staticstring::literal("tosAccepted"));
    if (given != Container::end()) {
        if (given->isOfType(Container::T_Bool))
            accepted = given->AsBool();
        else if (given->isOfType(Container::T_String))
            accepted = given->AsString() == string("true");
    }
    // A rejection is recorded too, together with its context. Only a record with tosAccepted true
    // passes the check above or is sent along by prepareAttempt.
    tosRecord.insertBool(staticstring::literal("tosAccepted"), accepted);
    tosRecord.insertString(staticstring::literal("tosContext"), context.c_str());
    if (telemetryReady()) {
        if (Container* event = Container::create()) {
            event->insertString(staticstring::literal("eventName"), "ToSAcceptance");
            event->insertBool(staticstring::literal("accepted"), accepted);
            event->insertString(staticstring::literal("version"), context.c_str());
            Telemetry::queueInternalEvent(event);
        }
    }
    Logger::log(1, accepted ? "SSO_API::Logon:ReadTOS(): User agreed to TOS"
                            : "SSO_API::Logon:ReadTOS(): User rejected TOS.");
    return accepted;
}

// Asks in rounds until the documents are decided, the player gives up or a text cannot be fetched.
// A true result says only that nothing was rejected; allAccepted tells whether the agreement is
// complete, and legalTextUnavailable whether a fetch failed.
bool SSO_API::ReadLegal(uint32_t flags, bool& asked, bool& allAccepted, bool& optional, Container& response,
                        Container& legalRecord, SSO_Listener* target, const string& region, bool offline)
{
    asked = false;
    allAccepted = false;
    optional = false;
    Logger::log(1, "SSO_API::Logon:ReadLegal(): Requesting new Legal acceptance.");
    Logger::log(1, "SSO_API::Logon:getLegalAgreementsFromResponse(): Checking if Legal Agrements are optional.");
    Container documents(true, Container::kOwnedBySdk, false);
    LegalAcceptance::copyDocumentList(response, documents);
    LegalAcceptance::pruneAcceptanceRecords(legalRecord, documents);
    Container summary;
    LegalAcceptance::readOptionalFlag(summary, documents);
    summary.findBool(staticstring::literal("isOptional"), optional);
    const string extension = optional ? textOf(summary, "optionalStringIdExtension") : string();
    const string title = getExtendedString(extension.c_str(), "Legal_Title");
    const string body = getExtendedString(extension.c_str(), "Legal_Body");
    const string buttons = getExtendedString(extension.c_str(), "Legal_Buttons");
    // readLegalDocument raises this flag when a text cannot be fetched, and the loop below stops
    // on it. It is lowered first so that an earlier logon's failure does not end this one.
    legalTextUnavailable = false;
    const RequestSettings& common = RequestSettings::current();
    const string locale = common.locale;
    Legal* legal = HeapSingleton<Legal>::peekInstance();
    bool rejected = false;
    while (!rejected) {
        if (legalTextUnavailable)
            break;
        // The pending count works on a copy: it drops accepted documents from the list.
        Container pending(true, Container::kOwnedBySdk, false);
        pending.copyFrom(documents);
        // Counted anew in each round, because reading a document may have recorded a decision
        // since the last one.
        const int32_t toAccept = LegalAcceptance::countPendingDocuments(pending, legalRecord);
        if (toAccept == 0) {
            allAccepted = true;
            break;
        }
        Container answers;
        Logger::log(1, "SSO_API::Logon:ReadLegal(): Calling game UI handler.");
        if (target != nullptr)
            target->GetLegalAccept(title.c_str(), body.c_str(), buttons.c_str(), &documents, &answers);
        Logger::log(1, "SSO_API::Logon:ReadLegal(): done calling game UI handler.");
        asked = true;
        // The sign carries the outcome: above zero is the number accepted, below zero a rejection,
        // and zero means that no decision was made, which is a cancel unless the answers ask to
        // read something.
        const int32_t accepted = LegalAcceptance::recordAnswers(answers, documents, legalRecord);
        LegalAcceptance::ReadRequestList reads;
        LegalAcceptance::collectReadRequests(answers, documents, reads);
        if (accepted > 0) {
            Logger::log(1, "SSO_API::Logon:ReadLegal(): User answered Legal with %d accepted.", accepted);
            if (accepted == toAccept)
                allAccepted = true;
        }
        if (accepted < 0) {
            Logger::log(1, "SSO_API::Logon:ReadLegal(): User rejected %d agreements.", accepted);
            if (reads.count > 0)
                Logger::log(3, "SSO_API::Logon:ReadLegal(): UI rejected and tried to read at the same time.");
            rejected = true;
            break;
        }
        if (accepted == 0 && reads.count == 0) {
            Logger::log(1, "SSO_API::Logon:ReadLegal(): User cancelled UI for agreements.");
            // A cancel is recorded as a refusal of the whole document list, so no earlier partial
            // acceptance survives it.
            LegalAcceptance::applyAnswerToAll(legalRecord, documents, false);
            Utility::logMessage(1, "tamber::SSO_API::ReadLegal", "User Cancelled UI", legalRecord);
            rejected = true;
            break;
        }
        // With nothing left to read the round is final. If 3 documents were pending and 2 were
        // accepted, the method returns true while allAccepted stays false.
        if (reads.count == 0)
            break;
        // The second bound keeps the index inside the request array, whatever count says. A
        // rejection does not cut this loop short: the other requested documents are still shown
        // before the outer loop ends.
        for (int32_t i = 0; i < reads.count && i < LegalAcceptance::ReadRequestList::kPlaces; ++i)
            if (readLegalDocument(flags, reads.requests[i], answers, documents, legalRecord, target, legal, locale,
                                  region, offline))
                rejected = true;
    }
    return !rejected;
}

// Shows one document page by page until the player decides or goes back. True means rejected; an
// unreadable text and "ok" both return false without recording a decision.
bool SSO_API::readLegalDocument(uint32_t flags, LegalAcceptance::ReadRequest& read, Container& answers,
                                Container& documents, Container& legalRecord, SSO_Listener* target, Legal* legal,
                                const string& locale, const string& region, bool offline)
{
    bool rejected = false;
    bool again = true;
    while (again) {
        again = false;
        Container text;
        // Online, the service is asked for the requested page alone. Offline, the whole text is
        // fetched from index 0, and showLegalTextWindow cuts the page out of it.
        const int32_t start = offline ? 0 : read.startIndex;
        const int32_t count = offline ? read.totalSize : read.count;
        const int32_t got = legal != nullptr
                                ? legal->GetText(Context::GetInstance().nextRequestId(), flags & 0xFFFF0000u, locale,
                                                 region, read.type, start, count, &text, nullptr)
                                : -1;
        Container* result = nullptr;
        text.findContainer(staticstring::literal("result"), result);
        // A missing Legal instance takes this path as well, through the -1 above. It is not a
        // rejection: the flag ends ReadLegal's loop at its next check.
        if (got < 0) {
            Logger::log(3, "SSO_API::Logon:ReadLegal(): Legal::GetText(): Count not read legal text, "
                           "switching to CheckOfflineTOS()");
            legalTextUnavailable = true;
            break;
        }
        string docTitle;
        string docBody;
        // A reply without a title or a body is reported to the player unless the logon is silent.
        // The document stays undecided, so ReadLegal's next round can ask about it again.
        if (result == nullptr || result->findString(staticstring::literal("title"), docTitle) == Container::end() ||
            result->findString(staticstring::literal("body"), docBody) == Container::end()) {
            Logger::log(3, "SSO_API::Logon:ReadLegal(): Legal::GetText(): Count not read legal text.");
            if ((flags & COMMON_SILENT) == 0)
                if (SSO_Listener* status = target)
                    status->ConnectionStatus(getString("Status_Title").c_str(),
                                             getString("Status_Body_Offline").c_str(),
                                             getString("Status_Buttons").c_str());
            dropReadAnswers(answers);
            break;
        }
        Container window;
        showLegalTextWindow(read, text, docTitle, docBody, start, count, offline, target, window);
        // Starts as a rejection, so a window closed without an answer, or with a text other than
        // "ok", "true" or a page request, refuses the document.
        bool decision = false;
        Container::iterator given = window.find(staticstring::literal("tosAccepted"));
        if (given != Container::end() && given->isOfType(Container::T_String)) {
            const std::string said(given->AsString().c_str());
            int64_t newStart = 0;
            int64_t newCount = 0;
            if (said == "ok") {
                Logger::log(1, "SSO_API::Logon:ReadLegal(): User clicked OK on Legal Text.");
                // OK only closes the text. Nothing is recorded, and the agreement dialogue comes
                // back for the actual decision.
                dropReadAnswers(answers);
                break;
            }
            if (readWindow(said, newStart, newCount)) {
                // The requested page is fitted into the document, count first and start after it.
                // With a total of 1000, "read,950,100" becomes count 100 and start 900, and
                // "read,0,5000" becomes count 1000 and start 0.
                const int64_t total = read.totalSize < 0 ? 0 : read.totalSize;
                read.count = clampInt(newCount, 0, total);
                const int64_t last = total - read.count;
                read.startIndex = clampInt(newStart, 0, last > 0 ? last : 0);
                again = true;
                continue;
            }
            decision = said == "true";
        } else if (given != Container::end() && given->isOfType(Container::T_Bool)) {
            decision = given->AsBool();
        }
        LegalAcceptance::setDocumentAcceptance(decision, read.context, documents, legalRecord);
        Utility::logMessage(0, "tamber::SSO_API::ReadLegal", "User agreed or disagreed to an Item", legalRecord);
        if (decision) {
            Logger::log(1, "SSO_API::Logon:ReadLegal(): User answered Legal Text with true.");
        } else {
            Logger::log(1, "SSO_API::Logon:ReadLegal(): User rejected Legal Text Read.");
            rejected = true;
        }
    }
    return rejected;
}

void SSO_API::showLegalTextWindow(const LegalAcceptance::ReadRequest& read, Container& text, const string& docTitle,
                                  const string& docBody, int32_t start, int32_t count, bool offline,
                                  SSO_Listener* target, Container& window)
{
    // By default the window reports what was requested; the branches below replace these numbers
    // when better ones are known.
    int64_t shownCount = count;
    int64_t shownStart = start;
    int64_t shownTotal = read.totalSize;
    std::string shownBody(docBody.c_str());
    if (offline && read.count < read.totalSize) {
        // The cache holds the whole text: cut the window the player asked for.
        shownBody = utf8Window(shownBody, read.startIndex, read.count > 0 ? read.count - 1 : 0);
        shownCount = read.count;
        shownStart = read.startIndex;
    }
    Container* params = nullptr;
    int64_t c = 0, s = 0, t = 0;
    // The service's own numbers are taken only when count, startIndex and totalSize are all there.
    // A partial set is ignored, so values from two sources never mix.
    if (!offline && text.findContainer(staticstring::literal("params"), params) != Container::end() &&
        params != nullptr && params->findI64(staticstring::literal("count"), c) != Container::end() &&
        params->findI64(staticstring::literal("startIndex"), s) != Container::end() &&
        params->findI64(staticstring::literal("totalSize"), t) != Container::end()) {
        shownCount = c;
        shownStart = s;
        shownTotal = t;
    }
    // The same container carries the page position to the application and its tosAccepted answer
    // back to readLegalDocument.
    window.insertI64(staticstring::literal("count"), shownCount);
    window.insertI64(staticstring::literal("startIndex"), shownStart);
    window.insertI64(staticstring::literal("totalSize"), shownTotal);
    window.insertBool(staticstring::literal("isLegacy"), false);
    if (target != nullptr)
        target->GetTOSAccept(docTitle.c_str(), shownBody.c_str(), getString("LegalText_Buttons").c_str(), &window);
}

} // namespace tamber
