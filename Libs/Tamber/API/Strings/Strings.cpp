/*
 * Holds three records per group, all keyed by the group's name: its texts, the locale they were
 * stored under and whether they are provisional. A load answers from these records when the held
 * locale fits and the texts are not provisional; otherwise it asks the REST layer for one fallback
 * locale after another until an answer can be stored. Storing replaces the group, then built-in
 * rows fill the missing keys with their tokens expanded. When no locale succeeds, the group either
 * stays as it was or is rebuilt from the built-in table. init must run first, as it seeds "sso"
 * and the aliases.
 */
#include "Tamber/API/Strings/Strings.h"

#include <cstring>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/API/DataServiceTable.h"
#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SignedOnPlayer.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

constexpr const char* kCall = "tamber::Strings::loadStrings";

// One built-in text. Rows with token set go into the shared "tokens" group, the others into
// whichever group is being filled.
struct BuiltInRow {
    bool token;
    const char* key;
    const char* text;
};

constexpr bool TOKENS = true;
constexpr bool GROUP = false;
constexpr BuiltInRow kBuiltIn[] = {
#define BUILT_IN_STRING(group, key, text) {group, key, text},
#include "Tamber/API/Strings/BuiltInStrings.def"
#undef BUILT_IN_STRING
};
// Ties the included rows to the header's constant: adding or removing a row without changing
// kBuiltInRows stops the build.
static_assert(sizeof kBuiltIn / sizeof kBuiltIn[0] == Strings::kBuiltInRows);

// Not needed for a group to count as complete.
constexpr const char* kOptionalKeys[] = {"Status_Body_LogonSuccessAnonymous", "Status_Body_UpgradeSuccessMerged",
                                         "Free"};

staticstring keyOf(const string& text)
{
    return staticstring(text.c_str(), text.size());
}

bool precaching()
{
    const RequestSettings& common = RequestSettings::current();
    return common.precacheMode > 0;
}

string firstTwoLower(const string& text)
{
    string part = Utility::substring(text, 0, 2);
    Utility::toLower(part);
    return part;
}

} // namespace

Strings::Strings() = default;

Strings::~Strings()
{
    deinit();
}

void Strings::registerApi()
{
    DataServiceApi::registerWith<Strings>(dataServiceRow(TAMBER_API_Strings));
}

// A second call returns at once and leaves loaded texts alone.
int32_t Strings::init(Container&)
{
    if (initialised)
        return 0;
    m_name = "Strings";
    m_serviceName = "content";
    // Gives "sso" texts before any load. No locale is recorded for them, so areStringsPresent
    // still answers 0, and the provisional mark makes loadStrings go on to the service.
    fillBuiltIn("sso", true);
    // The entries that map to themselves are needed: getLocaleAlias cuts a locale it doesn't find
    // to its language, so without its own entry "zh-HK" would become "zh".
    m_localeAliases[string("zh-TW")] = "zh-HK";
    m_localeAliases[string("zh-MO")] = "zh-HK";
    m_localeAliases[string("zh-HK")] = "zh-HK";
    m_localeAliases[string("zh-SG")] = "zh-CN";
    m_localeAliases[string("zh-CN")] = "zh-CN";
    initialised = true;
    return 0;
}

// Group containers handed out by getStrings and loadStrings belong to m_strings, so callers must
// not use them after this. Names are emptied too, and init sets them again.
void Strings::deinit()
{
    if (!initialised)
        return;
    m_errorResult.clear(Container::kOwnedBySdk, false);
    m_locales.clear(Container::kOwnedBySdk, false);
    m_strings.clear(Container::kOwnedBySdk, false);
    m_provisional.clear(Container::kOwnedBySdk, false);
    m_localeAliases.clear();
    m_restUrl.clear();
    m_name.clear();
    m_serviceName.clear();
    initialised = false;
}

// Looks a group up and, if asked, adds an empty one. Null means the group is absent and create is
// false, or that making or inserting it failed.
Container* Strings::groupStrings(const string& group, bool create)
{
    Container* found = nullptr;
    if (m_strings.findContainer(keyOf(group), found) != Container::end() && found != nullptr)
        return found;
    if (!create)
        return nullptr;
    Container* made = Container::create();
    // m_strings owns the new container only once the insert succeeds; until then it has to be
    // destroyed here.
    if (made != nullptr && m_strings.insert(keyOf(group), made) == Container::end()) {
        Container::destroy(made);
        made = nullptr;
    }
    return made;
}

// Asking for an unknown group adds it as an empty container; the shared empty container is
// returned only when that fails.
Container* Strings::getStrings(const staticstring& group)
{
    const string name = group.size() == 0 ? string("sso") : string(group.c_str(), group.size());
    Container* held = groupStrings(name, true);
    return held != nullptr ? held : &Container::GetEmpty();
}

bool Strings::isProvisional(const string& group)
{
    bool provisional = false;
    m_provisional.findBool(keyOf(group), provisional);
    return provisional;
}

void Strings::setProvisional(const string& group, bool provisional)
{
    m_provisional.insertBool(keyOf(group), provisional);
}

bool Strings::lockedLocale(const string& group, string& out)
{
    return m_locales.findString(keyOf(group), out) != Container::end();
}

// Drops texts and locale together, so that a locale never outlives the texts it describes. The
// provisional flag stays, and callers write it themselves.
void Strings::forgetGroup(const string& group)
{
    m_strings.erase(keyOf(group));
    m_locales.erase(keyOf(group));
}

// Looks for '$' and compares what follows with the token keys, by prefix and in the container's
// order, so the first key that fits wins. With a token "name" holding "Bo", "Hi $name!" has its
// mark at 3, head "Hi " and tail "!", and becomes "Hi Bo!". Without a "tokens" group the text
// comes back unchanged.
string Strings::expandTokens(const string& text)
{
    Container* tokens = groupStrings("tokens", false);
    string expanded = text;
    uint64_t from = 0;
    int32_t replacements = 0;
    while (true) {
        const char* start = expanded.c_str();
        const char* mark = from < expanded.size() ? std::strchr(start + from, '$') : nullptr;
        if (mark == nullptr)
            return expanded;
        const uint64_t at = static_cast<uint64_t>(mark - start);
        bool replaced = false;
        for (Container::iterator it = tokens != nullptr ? tokens->begin() : Container::end(); it != Container::end();
             ++it) {
            const staticstring& key = it.key();
            // An empty key would match after every '$', so it is passed over, as are values that
            // are not strings.
            if (key.size() == 0 || std::strncmp(mark + 1, key.c_str(), key.size()) != 0 ||
                !it->isOfType(Container::T_String))
                continue;
            // Checked before replacing: 64 replacements are made, and a 65th match returns the
            // text as it then stands, with its remaining marks.
            if (replacements == kMaxReplacements) {
                Logger::log(2, "Token expansion stopped after %d replacements: %s", kMaxReplacements, text.c_str());
                return expanded;
            }
            // start and mark point into expanded, so both parts are copied out before it is
            // reassigned, and the loop then fetches fresh pointers.
            const string head(start, at);
            const string tail(mark + 1 + key.size());
            expanded = string::format("%s%s%s", head.c_str(), it->AsString().c_str(), tail.c_str());
            ++replacements;
            replaced = true;
            break;
        }
        if (replaced) {
            // Starts over from the beginning because the inserted value may itself contain tokens.
            from = 0;
            continue;
        }
        Logger::log(2, "Unable to identify a token replacement for %s", expanded.c_str());
        // Steps past the unknown mark, which stays in the text; otherwise the same '$' would be
        // found forever. In "cost $" the mark is at 5, from becomes 6, the size, and the search
        // ends.
        from = at + 1;
    }
}

void Strings::fillBuiltIn(const string& group, bool markProvisional)
{
    if (markProvisional) {
        setProvisional(group, true);
        setProvisional("tokens", true);
    }
    // Row order matters on the first fill: a text is expanded with the tokens inserted so far, so
    // a token row must come before the rows that use it.
    for (const BuiltInRow& row : kBuiltIn) {
        Container* into = groupStrings(row.token ? string("tokens") : group, true);
        if (into == nullptr)
            continue;
        const staticstring key = staticstring::literal(row.key);
        // A string already held wins over the built-in one, which is what lets storeAnswer insert
        // the service's texts first and fill the gaps afterwards.
        if (into->find(key, Container::T_String) != Container::end())
            continue;
        into->insertString(key, expandTokens(row.text).c_str());
    }
}

// Token rows are skipped because they live in their own group, and the optional keys may be
// missing. A group that is not held is incomplete.
bool Strings::isComplete(const string& group)
{
    Container* held = groupStrings(group, false);
    if (held == nullptr)
        return false;
    for (const BuiltInRow& row : kBuiltIn) {
        if (row.token)
            continue;
        bool optional = false;
        for (const char* key : kOptionalKeys)
            optional = optional || std::strcmp(key, row.key) == 0;
        if (!optional && !held->exists(staticstring::literal(row.key)))
            return false;
    }
    return true;
}

// A bare language matches any region of it, in both directions: held "en" serves "en-US" and held
// "en-US" serves "en", but held "en-GB" does not serve "en-US". Expects a normalised locale, as
// loadStrings passes.
bool Strings::matchesHeld(const string& held, const string& locale)
{
    if (held == locale)
        return true;
    if (held.size() == 2 && held == Utility::substring(locale, 0, 2))
        return true;
    return locale.size() == 2 && held.size() > 2 && firstTwoLower(held) == locale;
}

Container* Strings::loadStrings(int32_t requestId, uint32_t flags, const string& group, const string& rawLocale,
                                bool force)
{
    const string locale = normaliseLocale(rawLocale);
    string key;
    const bool hasToken = !Token::getInstance().getToken(5, key, true).empty();
    Message message("strings", "get", 1, requestId);
    if (hasToken) {
        message.setTokenSelector(5);
    } else {
        const RequestSettings& common = RequestSettings::current();
        message.setAppCredentials(common.appPublicId.c_str(), common.appSecret.c_str(), nullptr);
    }
    if (message.params() != nullptr)
        message.params()->insertString(staticstring::literal("group"), group.c_str());

    // Tests the lengths as the caller gave them. The error result is one shared member, so the
    // next refused call overwrites what this one returned.
    if (group.size() < 3 || rawLocale.size() < 2) {
        Utility::logMessage(0, kCall, "Message", message);
        m_errorResult.clear(Container::kOwnedBySdk, false);
        ErrorCodes::setCodes(m_errorResult, -3000, -3002);
        ErrorCodes::setDebugInfo(m_errorResult, "Some or all of the parameters are invalid.",
                                 "src\\API\\Strings\\GetStrings", 491);
        Utility::logMessage(0, kCall, "Response", m_errorResult);
        return &m_errorResult;
    }

    string held;
    // Provisional texts do not count as held, so a group on built-in or provisional texts is asked
    // for again on each load. force skips only this shortcut.
    if (!force && lockedLocale(group, held) && matchesHeld(held, locale) && !isProvisional(group)) {
        Container* cached = groupStrings(group, true);
        if (cached != nullptr) {
            Utility::logMessage(0, kCall, "Cached", *cached);
            return cached;
        }
    }

    std::vector<string> localeList;
    buildFallbackLocales(locale, localeList);
    if (precaching() && localeList.size() != 1)
        Asserter::fail("localeList.size() == 1", __LINE__, "Strings.cpp", "%s", "");
    uint32_t options = (flags & kCallCacheOnly) != 0 ? 0x87 : 0x97;
    // When precaching, the list is the requested locale alone, tried up to three times; otherwise
    // each fallback locale gets one try.
    const int32_t attempts = precaching() ? 3 : 1;

    Container results;
    bool loaded = false;
    for (uint64_t index = 0; index < localeList.size() && !loaded; ++index) {
        const string& attemptLocale = localeList[index];
        for (int32_t attempt = 0; attempt < attempts && !loaded; ++attempt) {
            // Empties what a failed try left behind, so that storeAnswer and the logged error
            // codes see only the current answer.
            results.clear(Container::kOwnedBySdk, false);
            if (message.params() != nullptr)
                message.params()->insertString(staticstring::literal("locale"), attemptLocale.c_str());
            Utility::logMessage(0, kCall, "Message", message);
            RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
            const int32_t sent =
                rest != nullptr ? rest->Request(m_serviceName, kCall, m_restUrl, message, results, true, options) : -1;
            // A non-negative result is not enough: an answer without a usable "result" also counts
            // as failed and moves on to the next try.
            if (sent >= 0 && storeAnswer(group, attemptLocale, results, sent)) {
                loaded = true;
                // The same two results that storeAnswer marks provisional; only other answers are
                // filed in the cache under their language.
                if (sent == 1 || sent == 3) {
                    Logger::log(1, "loadStrings: %d/%d [%s] success)", static_cast<int32_t>(index),
                                static_cast<int32_t>(localeList.size()), attemptLocale.c_str());
                } else {
                    if (Container* stored = groupStrings(group, false))
                        Utility::logMessage(0, kCall, "Response", *stored);
                    updateCachedLocale(message, results);
                }
                break;
            }
            Logger::log(3, "loadStrings: %d/%d [%s] failed due (%d / %d)", static_cast<int32_t>(index),
                        static_cast<int32_t>(localeList.size()), attemptLocale.c_str(), ErrorCodes::getCode(results),
                        ErrorCodes::getDetailCode(results));
        }
        // Later locales only from the cache: one request per load reaches the service.
        options = 5;
    }

    // After a failed load a group is kept only if it is provisional and complete. Otherwise it is
    // dropped and rebuilt from the table under "en", so areStringsPresent then answers 1 for
    // "en-US".
    if (!loaded && !(isProvisional(group) && isComplete(group))) {
        Logger::log(3, "loadStrings: initializing with built in english");
        forgetGroup(group);
        setProvisional(group, false);
        m_locales.insertString(keyOf(group), "en");
        fillBuiltIn(group, true);
    }
    Container* stored = groupStrings(group, true);
    return stored != nullptr ? stored : &m_errorResult;
}

bool Strings::storeAnswer(const string& group, const string& locale, Container& results, int32_t restResult)
{
    Container* result = nullptr;
    // Texts by key: an array is no answer.
    if (results.findContainer(staticstring::literal("result"), result) == Container::end() || result == nullptr ||
        result->isArray())
        return false;
    // Copied because results belongs to the caller and is cleared between tries. The copy comes
    // before forgetGroup, so a failed copy leaves the old texts in place.
    Container* copy = Container::createCopy(*result);
    if (copy == nullptr)
        return false;
    forgetGroup(group);
    // Records the locale that was tried, not the one requested: if "fr-CA" is answered at "fr",
    // the next "fr-CA" load matches the held group, but if it is answered at "en-US", the next
    // load asks again.
    m_locales.insertString(keyOf(group), locale.c_str());
    if (m_strings.insert(keyOf(group), copy) == Container::end()) {
        Container::destroy(copy);
        return false;
    }
    setProvisional(group, restResult == 1 || restResult == 3);
    fillBuiltIn(group, false);
    return true;
}

// A fresh answer names the locale it is in: the cached item is filed under its language too.
void Strings::updateCachedLocale(Container& message, Container& results)
{
    Container* result = nullptr;
    string answered;
    if (results.findContainer(staticstring::literal("result"), result) == Container::end() || result == nullptr ||
        result->findString(staticstring::literal("locale"), answered) == Container::end())
        return;
    // The copy carries the language of the answer, "en" for "en-US", while message keeps the
    // locale that was asked for, which findItem needs to locate the existing item.
    Container* copy = Container::createCopy(message);
    if (copy == nullptr)
        return;
    Container* params = nullptr;
    if (copy->findContainer(staticstring::literal("params"), params) != Container::end() && params != nullptr)
        params->insertString(staticstring::literal("locale"), Utility::substring(answered, 0, 2).c_str());
    const SignedOnPlayer* player = SignedOnPlayer::peek();
    const string playerId = player != nullptr ? player->signedOnPlayerId() : string();
    CacheKeys keys;
    CacheManager& cache = CacheManager::GetInstance();
    if (Container* item = cache.findItem(m_serviceName.c_str(), playerId.c_str(), message, keys))
        cache.updateItem(*item, *copy, results, keys);
    Container::destroy(copy);
}

// Compares the locale as given, without normalising it, and does not turn an empty group into
// "sso" as getStrings does.
int32_t Strings::areStringsPresent(const staticstring& group, const string& locale, bool acceptPartial)
{
    const string name(group.c_str(), group.size());
    string held;
    if (!lockedLocale(name, held))
        return 0;
    bool match = false;
    // Held texts for a bare language serve every region of it, whatever acceptPartial says.
    if (held.size() == 2 && locale.size() > 2) {
        match = held == Utility::substring(locale, 0, 2);
    } else if (locale.size() == 2 && held.size() > 2) {
        const string heldLanguage = Utility::substring(held, 0, 2);
        // With "en-US" held and "en" asked for, acceptPartial decides. Without it the lengths
        // differ, so the comparison fails and the answer is 0, although matchesHeld would accept
        // the pair.
        if (acceptPartial) {
            match = locale == heldLanguage;
        } else {
            if (locale == heldLanguage)
                Logger::log(1, "areStringsPresent::Skipping partial match %s != %s", locale.c_str(), held.c_str());
            match = locale == held;
        }
    } else {
        match = locale == held;
    }
    if (!match)
        return 0;
    return isProvisional(name) ? 1 : 2;
}

} // namespace tamber
