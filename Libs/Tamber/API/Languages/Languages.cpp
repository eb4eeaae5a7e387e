/*
 * Keeps the list of supported languages in step with the content service and hands it out in two
 * shapes. A list or refresh call made off the command thread is either queued or carried out at
 * once, depending on its flags; a queued one comes back through runCommand on the command thread.
 * There the list calls only return their status and runCommand posts the answer, whereas a refresh
 * posts its own. A refresh fetches the configuration, flattens it and swaps the new records in
 * under m_lock, while list building works on a copy taken under the same lock.
 */
#include "Tamber/API/Languages/Languages.h"

#include <cstring>

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

const DataServiceRow Languages::kRow = dataServiceRow(TAMBER_API_Languages);

namespace {

constexpr int32_t kCommandSupported = 1;
constexpr int32_t kCommandLegacy = 2;
constexpr int32_t kCommandRefresh = 3;
constexpr const char* kConfigsCall = "tamber::Languages::getLanguagesConfigs";

string stringOf(Container& entry, const char* key)
{
    string text;
    entry.findString(staticstring(key), text);
    return text;
}

bool contains(const string& text, const string& part)
{
    // strstr finds an empty string in every text, so an empty part is refused first; otherwise a
    // record without a default country code would pass the legacy filter.
    return !part.empty() && std::strstr(text.c_str(), part.c_str()) != nullptr;
}

// The list answer: "result" [{"locale", "nativeName"}...] and "params" → "count".
void writeList(Container& results, const std::vector<Language>& listed)
{
    // Both containers are created before anything is filled in, so a failed allocation leaves
    // results untouched. Each one belongs to this function until its insert succeeds, and is
    // destroyed here when the insert fails.
    Container* array = Container::create();
    Container* params = Container::create();
    if (array == nullptr || params == nullptr) {
        Container::destroy(array);
        Container::destroy(params);
        return;
    }
    array->m_isArray = 1;
    for (const Language& record : listed) {
        Container* item = Container::create();
        if (item == nullptr)
            continue;
        item->insertString(staticstring::literal("locale"), record.locale.c_str());
        item->insertString(staticstring::literal("nativeName"), record.name.c_str());
        if (array->pushBackContainer(item) == Container::end())
            Container::destroy(item);
    }
    // Taken from the array and not from listed, so items dropped above are not counted. It has to
    // be read before the insert below, which may end with the array destroyed.
    params->insertI64(staticstring::literal("count"), static_cast<int64_t>(array->size()));
    if (results.insert(staticstring::literal("result"), array) == Container::end())
        Container::destroy(array);
    if (results.insert(staticstring::literal("params"), params) == Container::end())
        Container::destroy(params);
}

} // namespace

Language Language::englishDefault()
{
    Language record;
    record.name = "English";
    record.nativeName = "English";
    record.code = "en";
    record.defaultCountryCode = "US";
    record.countryName = "United States";
    record.countryNativeName = "United States";
    record.locale = "en-US";
    record.isPrimary = true;
    return record;
}

Languages::Languages() : DataServiceApi(kRow)
{
    m_languages.reserve(16);
    m_locales.reserve(16);
}

Languages::~Languages()
{
    deinit();
}

void Languages::registerApi()
{
    registerWith<Languages>(kRow);
}

int32_t Languages::init(Container&)
{
    // A repeated call succeeds without running initHandlers again. When initHandlers fails the
    // flag stays false, so init can be called again and deinit does nothing.
    if (initialised)
        return 0;
    const int32_t status = initHandlers();
    if (status != 0)
        return status;
    {
        // Until this point the default language is an empty record, and the lookups would return
        // that when they find nothing.
        ScopedLock hold(m_lock);
        m_defaultLanguage = Language::englishDefault();
    }
    initialised = true;
    return 0;
}

void Languages::deinit()
{
    // The destructor calls this as well; the flag turns a second call into a no-op.
    if (!initialised)
        return;
    deinitHandlers();
    {
        ScopedLock hold(m_lock);
        m_languages = {};
        m_locales = {};
        m_defaultLanguage = Language();
    }
    releaseNames();
    initialised = false;
}

void Languages::onServiceDefsRetrieved(bool isConfigOnly)
{
    APIPluggable::onServiceDefsRetrieved(isConfigOnly);
    // A configuration-only notice starts no refresh. The one started here gets a new request id
    // and no callback.
    if (!isConfigOnly)
        refreshSupportedLanguages(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr);
}

int32_t Languages::runCommand(int32_t type, int32_t requestId, uint32_t flags, Container*, Container* results,
                              Completion callback)
{
    int32_t result = 0;
    switch (type) {
    case kCommandSupported:
        result = GetSupportedLanguages(flags, requestId, callback, results);
        break;
    case kCommandLegacy:
        result = GetLegacySupportedLanguages(flags, requestId, callback, results);
        break;
    case kCommandRefresh:
        // The refresh delivers its own answer, which it releases afterwards.
        return runRefresh(flags, requestId, callback);
    // An unknown type returns before post, so no answer is posted for it.
    default:
        return -1;
    }
    // Reached by the two list commands only. On the command thread they return just a status, so
    // their answer is posted here.
    return post(type, requestId, flags, result, results, callback);
}

int32_t Languages::GetSupportedLanguages(uint32_t flags, int32_t requestId, Completion callback, Container* results)
{
    return buildList(kCommandSupported, "GetSupportedLanguages(%08x): Command %d Queued", "GetSupportedLanguages(%08x)",
                     flags, requestId, callback, results, false);
}

int32_t Languages::GetLegacySupportedLanguages(uint32_t flags, int32_t requestId, Completion callback,
                                               Container* results)
{
    return buildList(kCommandLegacy, "GetLegacySupportedLanguages(%08x): Command %d Queued",
                     "GetLegacySupportedLanguages(%08x)", flags, requestId, callback, results, true);
}

int32_t Languages::buildList(int32_t type, const char* queuedLine, const char* directLine, uint32_t flags,
                             int32_t requestId, Completion callback, Container* results, bool legacy)
{
    flags = withDefaults(flags);
    // Off the command thread a queued call ends inside this block, and the type given to queue
    // selects the method again in runCommand. That second pass finds onCommandThread true, skips
    // the block and builds the list.
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, queuedLine, flags, requestId);
            return queue(type, requestId, flags, nullptr, results, callback, false);
        }
        Logger::log(0, directLine, flags);
    }
    if (results != nullptr) {
        // This copy is made under the lock, so the filtering runs unlocked and a refresh in the
        // meantime does not disturb the loop.
        std::vector<Language> all = records();
        std::vector<Language> listed;
        std::vector<string> names;
        for (Language& record : all) {
            if (legacy) {
                // The legacy list takes, for each name, the first record whose locale contains the
                // default country code. For English with default "US" and the locales "en-GB" and
                // "en-US", the first fails the test and the second is listed; later English
                // records are skipped as seen. A name is noted only on acceptance, so a rejected
                // record does not block a later match.
                bool seen = false;
                for (const string& name : names)
                    seen = seen || name == record.name;
                if (seen || !contains(record.locale, record.defaultCountryCode))
                    continue;
                names.push_back(record.name);
            }
            listed.push_back(record);
        }
        writeList(*results, listed);
    }
    // runCommand posts the answer after this returns; delivering here as well would answer the
    // call twice.
    if (onCommandThread())
        return 0;
    return deliver(type, requestId, flags, 0, results, callback);
}

int32_t Languages::refreshSupportedLanguages(uint32_t flags, int32_t requestId, Completion callback)
{
    flags = withDefaults(flags);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "GetSupportedLanguages(%08x): Command %d Queued", flags, requestId);
            // No results container is passed, because runRefresh collects the answer in one of its
            // own.
            return queue(kCommandRefresh, requestId, flags, nullptr, nullptr, callback, true);
        }
        Logger::log(0, "GetSupportedLanguages(%08x)", flags);
    }
    return runRefresh(flags, requestId, callback);
}

int32_t Languages::runRefresh(uint32_t flags, int32_t requestId, Completion callback)
{
    Container answer;
    int32_t result = getLanguagesConfigs(flags, requestId, answer);
    // A failed exchange keeps its own code and does not reach applyConfiguration; -102 marks an
    // exchange that worked but gave an unusable answer. Either way the earlier records stay.
    if (result >= 0 && !applyConfiguration(answer))
        result = -102;
    if (onCommandThread()) {
        // The answer lives on this stack: the pump has handled it before post returns.
        post(kCommandRefresh, requestId, flags, result, &answer, callback);
        return 10002;
    }
    return deliver(kCommandRefresh, requestId, flags, result, &answer, callback);
}

int32_t Languages::getLanguagesConfigs(uint32_t flags, int32_t requestId, Container& results)
{
    if (!usable(kConfigsCall))
        return -1;
    Logger::log(0, "SSO(%08x): Start of GetSupportedLanguages...", flags);
    Message message("languages", "get", 1, requestId);
    string key;
    // Only the presence of a token is used here: the message refers to it through the same
    // selector, 10, and key is not read afterwards.
    const bool hasToken = !Token::getInstance().getToken(10, key, true).empty();
    const RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
    // Without an initialised RestRequest whose m_isPortvaneOnline is set, neither the token
    // selector nor the application credentials are put on the message.
    if (rest != nullptr && rest->initialised && rest->m_isPortvaneOnline) {
        const RequestSettings& common = RequestSettings::current();
        if (hasToken)
            message.setTokenSelector(10);
        else
            message.setAppCredentials(common.appPublicId.c_str(), common.appSecret.c_str(), nullptr);
    }
    Utility::logMessage(0, kConfigsCall, "Message", message);
    // The two values differ only in bit 0x10, which is left out for a cache-only call (0x97 - 0x10
    // = 0x87).
    const uint32_t options = (flags & kCallCacheOnly) != 0 ? 0x87 : 0x97;
    const int32_t sent = send(kConfigsCall, message, results, false, options);
    Utility::logMessage(0, kConfigsCall, "Response", results);
    // Any non-negative outcome of send is reported as 0.
    return sent < 0 ? failureOf(results, kConfigsCall) : 0;
}

bool Languages::applyConfiguration(Container& answer)
{
    Container* params = nullptr;
    Container* result = nullptr;
    int64_t count = 0;
    // "count" has to be present, but its value is not compared with the number of entries. An
    // empty "result" object is still accepted and leaves both lists empty.
    if (answer.findContainer(staticstring::literal("params"), params) == Container::end() || params == nullptr ||
        params->isArray() || params->findI64(staticstring::literal("count"), count) == Container::end() ||
        answer.findContainer(staticstring::literal("result"), result) == Container::end() || result == nullptr ||
        result->isArray())
        return false;
    // Filled without the lock, so readers keep getting the old records until the swap at the end.
    std::vector<Language> rebuilt;
    rebuilt.reserve(16);
    for (Container::iterator it = result->begin(); it != Container::end(); ++it) {
        Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (entry == nullptr)
            continue;
        Container* countries = nullptr;
        Container* natives = nullptr;
        const string nativeName = stringOf(*entry, "NativeName");
        const string code = stringOf(*entry, "Code");
        // An incomplete entry costs only that language; the loop goes on with the others.
        if (entry->findContainer(staticstring::literal("Countries"), countries) == Container::end() ||
            entry->findContainer(staticstring::literal("CountriesNative"), natives) == Container::end() ||
            countries == nullptr || natives == nullptr || countries->isArray() || natives->isArray()) {
            Logger::log(2, "Country: %s(%s) is missing %s or %s keys. Ignoring.", nativeName.c_str(), code.c_str(),
                        "Countries", "CountriesNative");
            continue;
        }
        Language base;
        base.name = stringOf(*entry, "Name");
        base.nativeName = nativeName;
        base.code = code;
        base.defaultCountryCode = stringOf(*entry, "DefaultCountryCode");
        base.fallbackLocale = stringOf(*entry, "FallbackLocale");
        // The flag belongs to the language, so each of its country records inherits it, and
        // findPrimaryByCode returns whichever of them was added first.
        entry->findBool(staticstring::literal("IsPrimary"), base.isPrimary);
        for (Container::iterator country = countries->begin(); country != Container::end(); ++country) {
            // Code "en" with the country keys "US" and "GB" gives two records, "en-US" and
            // "en-GB". A country whose value is not a string still gives a record, with
            // countryName left empty.
            Language record = base;
            const staticstring& countryCode = country.key();
            if (country->isOfType(Container::T_String))
                record.countryName = country->AsString();
            natives->findString(countryCode, record.countryNativeName);
            record.locale = string::format("%s-%s", code.c_str(), countryCode.c_str());
            rebuilt.push_back(record);
        }
    }
    // Both lists change under one hold of the lock, so they agree whenever it is free. Because
    // rebuilt was declared before hold, the lock is released first and the old records are freed
    // after that.
    ScopedLock hold(m_lock);
    m_languages.swap(rebuilt);
    m_locales.clear();
    for (const Language& record : m_languages)
        m_locales.push_back(record.locale);
    return true;
}

} // namespace tamber
