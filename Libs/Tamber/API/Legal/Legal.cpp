/*
 * Fetches legal texts and their manifest, trying one locale after another until an answer holds a
 * usable result. GetManifest and GetText share one path: check that the API is usable, queue the
 * call or go on, build the message, run tryLocales. A queued call stores its arguments in a
 * container under the keys that runCommand reads back, and the same method is then entered again
 * on the command thread. On that thread the method returns its status and runCommand posts it;
 * otherwise the method delivers the answer itself.
 */
#include "Tamber/API/Legal/Legal.h"

#include <vector>

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

const DataServiceRow Legal::kRow = dataServiceRow(TAMBER_API_Legal);

namespace {

constexpr int32_t kCommandText = 1;
constexpr int32_t kCommandManifest = 2;
// The same text as the source path in this API's table row, so the two have to be changed
// together.
constexpr const char* kSourcePath = "src\\API\\Legal\\LegalAPI";
constexpr const char* kInvalidData = "data received from the server appears to be invalid.";
constexpr const char* kManifestCall = "tamber::Legal::GetManifest";
constexpr const char* kTextCall = "tamber::Legal::GetText";

string stringParam(Container* params, const char* key)
{
    string text;
    if (params != nullptr)
        params->findString(staticstring(key), text);
    return text;
}

int32_t intParam(Container* params, const char* key)
{
    // A missing container or key reads as 0, which GetText accepts as a start or count but refuses
    // as a type.
    if (params == nullptr)
        return 0;
    Container::iterator found = params->find(staticstring(key));
    if (found == Container::end())
        return 0;
    // Numbers outside the 32-bit range are clamped, not cut: 3000000000 becomes 2147483647 and
    // cannot wrap round to a negative index or to another type.
    const int64_t value = found->toInt64();
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// What the caller sees of a failure: the last attempt's header and nothing else.
void keepHeaderOnly(Container& results)
{
    // The header is copied first because the clear below empties the container that holds it. If
    // the copy or the insert fails, results ends up empty.
    Container* header = nullptr;
    Container* kept = nullptr;
    if (results.findContainer(staticstring::literal("header"), header) != Container::end() && header != nullptr)
        kept = Container::createCopy(*header);
    results.clear(Container::kOwnedBySdk, false);
    if (kept != nullptr && results.insert(staticstring::literal("header"), kept) == Container::end())
        Container::destroy(kept);
}

bool precaching()
{
    const RequestSettings& common = RequestSettings::current();
    return common.precacheMode > 0;
}

} // namespace

Legal::Legal() : DataServiceApi(kRow)
{
}

Legal::~Legal()
{
    deinit();
}

void Legal::registerApi()
{
    registerWith<Legal>(kRow);
}

int32_t Legal::init(Container&)
{
    if (initialised)
        return 0;
    const int32_t status = initHandlers();
    // Set only on success, so after a failure init can run again and deinit does nothing.
    initialised = status == 0;
    return status;
}

void Legal::deinit()
{
    if (!initialised)
        return;
    deinitHandlers();
    releaseNames();
    initialised = false;
}

int32_t Legal::runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                          Completion callback)
{
    if (params == nullptr)
        Asserter::fail("params", __LINE__, "Legal.cpp", "%s", "");
    // The parameter readers accept a null container and then give empty strings and zeros.
    const string locale = stringParam(params, "locale");
    const string region = stringParam(params, "region");
    int32_t result = 0;
    switch (type) {
    case kCommandText:
        result = GetText(requestId, flags, locale, region, intParam(params, "type"), intParam(params, "startIndex"),
                         intParam(params, "count"), results, callback);
        break;
    case kCommandManifest:
        result = GetManifest(requestId, flags, locale, region, results, callback);
        break;
    default:
        // Nothing is posted for an unknown type.
        return -1;
    }
    return post(type, requestId, flags, result, results, callback);
}

int32_t Legal::GetManifest(int32_t requestId, uint32_t flags, const string& locale, const string& region,
                           Container* results, Completion callback)
{
    // Checked before the queue step, so an API that is not usable is reported directly and no
    // command is queued.
    if (!usable(kManifestCall))
        return -111;
    flags = withDefaults(flags);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "Legal::GetManifest(%08x): Command %d Queued", flags, requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            params->insertString(staticstring::literal("locale"), locale.c_str());
            params->insertString(staticstring::literal("region"), region.c_str());
            return queue(kCommandManifest, requestId, flags, params, results, callback, true);
        }
        Logger::log(0, "Legal::GetManifest(%08x)", flags);
    }
    // A caller may pass no results container; the attempts then write into scratch, which is
    // dropped on return. The deliver call below still gets the caller's own pointer, null
    // included.
    Container scratch;
    Container& into = results != nullptr ? *results : scratch;
    into.clear(Container::kOwnedBySdk, false);
    Logger::log(0, "Legal(%08x): Start of GetManifest...", flags);
    Message message("legalDocs", "getManifest", 1, requestId);
    message.setTokenSelector(10);
    // The locale is left out here, because tryLocales writes it into this message for each
    // attempt.
    if (message.params() != nullptr)
        message.params()->insertString(staticstring::literal("region"), region.c_str());
    Utility::logMessage(0, kManifestCall, "Message", message);
    const int32_t result = tryLocales(kManifestCall, locale, message, into, flags, true);
    return onCommandThread() ? result : deliver(kCommandManifest, requestId, flags, result, results, callback);
}

int32_t Legal::GetText(int32_t requestId, uint32_t flags, const string& locale, const string& region, int32_t type,
                       int32_t startIndex, int32_t count, Container* results, Completion callback)
{
    if (!usable(kTextCall))
        return -111;
    flags = withDefaults(flags);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "Legal::GetText(%08x): Command %d Queued", flags, requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            // runCommand reads these five keys by name, so a key renamed here has to be renamed
            // there too. The numbers go in as 64-bit values and come back through intParam.
            params->insertString(staticstring::literal("locale"), locale.c_str());
            params->insertString(staticstring::literal("region"), region.c_str());
            params->insertI64(staticstring::literal("type"), type);
            params->insertI64(staticstring::literal("startIndex"), startIndex);
            params->insertI64(staticstring::literal("count"), count);
            return queue(kCommandText, requestId, flags, params, results, callback, true);
        }
        Logger::log(0, "Legal::GetText(%08x)", flags);
    }
    Container scratch;
    Container& into = results != nullptr ? *results : scratch;
    into.clear(Container::kOwnedBySdk, false);
    Logger::log(0, "Legal(%08x): Start of GetText...", flags);
    Message message("legalDocs", "getText", 1, requestId);
    message.setTokenSelector(10);
    if (Container* params = message.params()) {
        params->insertString(staticstring::literal("region"), region.c_str());
        params->insertI64(staticstring::literal("startIndex"), startIndex);
        params->insertI64(staticstring::literal("count"), count);
        params->insertI64(staticstring::literal("type"), type);
    }
    // Checked only after the queue step, so a call with a negative count can still be queued, and
    // its -103 then comes with the posted answer. Zero is allowed for both startIndex and count.
    const bool valid = !locale.empty() && startIndex >= 0 && count >= 0 && isValidType(type);
    Utility::logMessage(0, kTextCall, "Message", message);
    int32_t result = -103;
    // Refused parameters do not reach tryLocales, so no request is sent for them; the error is
    // written into the results instead.
    if (!valid) {
        writeInvalidParameters(into, kSourcePath, 1201);
        Utility::logMessage(0, kTextCall, "Response", into);
    } else {
        result = tryLocales(kTextCall, locale, message, into, flags, false);
    }
    return onCommandThread() ? result : deliver(kCommandText, requestId, flags, result, results, callback);
}

int32_t Legal::tryLocales(const char* call, const string& locale, Message& message, Container& results, uint32_t flags,
                          bool manifest)
{
    // Without a Strings instance the list stays empty, the loop does not run and the call ends
    // with -1.
    std::vector<string> localeList;
    if (Strings* strings = HeapSingleton<Strings>::getInstance())
        strings->buildFallbackLocales(locale, localeList);
    if (manifest && precaching() && localeList.size() != 1)
        Asserter::fail("numLocales == 1", __LINE__, "Legal.cpp", "%s", "");
    uint32_t options = (flags & kCallCacheOnly) != 0 ? 0x87 : 0x97;
    int32_t result = -1;
    const int32_t total = static_cast<int32_t>(localeList.size());
    for (int32_t i = 0; i < total; ++i) {
        // Emptied before each attempt, so entries of a failed answer are not mistaken for part of
        // the next one.
        results.clear(Container::kOwnedBySdk, false);
        if (message.params() != nullptr)
            message.params()->insertString(staticstring::literal("locale"), localeList[i].c_str());
        const int32_t sent = send(call, message, results, true, options);
        Container* answer = nullptr;
        // A successful send is not enough: an answer whose "result" is missing, null or an array
        // counts as a failure, and the next locale is tried.
        if (sent >= 0 && results.findContainer(staticstring::literal("result"), answer) != Container::end() &&
            answer != nullptr && !answer->isArray()) {
            result = 0;
            break;
        }
        if (manifest)
            Logger::log(3, "APICall: %d/%d [%s] failed due (%d / %d)", i, total, localeList[i].c_str(),
                        ErrorCodes::getCode(results), ErrorCodes::getDetailCode(results));
        // A manifest gets these codes on its last attempt, a text only when there was a single
        // locale. With three locales the manifest sets them at i = 2, while a text keeps what its
        // last attempt left in results.
        if (manifest ? i == total - 1 : total == 1) {
            ErrorCodes::setCodes(results, -1000, -1003);
            ErrorCodes::setDebugInfo(results, kInvalidData, kSourcePath, manifest ? 1405 : 1237);
        }
        // From the second attempt on this fixed value replaces the one derived from flags, so the
        // cache-only flag makes a difference to the first attempt only.
        options = 0x05;
    }
    // Logged before the failure is trimmed, since afterwards only the header is left.
    Utility::logMessage(0, call, "Response", results);
    if (result != 0)
        keepHeaderOnly(results);
    return result;
}

} // namespace tamber
