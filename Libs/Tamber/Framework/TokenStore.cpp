#include "Tamber/Framework/TokenStore.h"

#include <cstring>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

// The keys of one stored token of the token container.
struct Token::Slot {
    int32_t selector;
    const char* tokenKey;
    const char* expiryKey;
    const char* extraKey; // removed with them, when there is one
};

namespace {

constexpr int32_t kFieldId = 0;
constexpr int32_t kFieldAccess = 1;
constexpr int32_t kFieldRefresh = 2;

bool sameText(const string& a, const char* b)
{
    return b != nullptr && std::strcmp(a.c_str(), b) == 0;
}

} // namespace

const Token::Slot* Token::slotOf(int32_t selector)
{
    static constexpr Slot kSlots[] = {
        {1, "accessToken", "expiresOn", nullptr},
        {3, "refreshToken", "refreshExpiresOn", "refreshExpiresIn"},
        {4, "appAccessToken", "appExpiresOn", "appExpiresIn"},
        {6, "appRefreshToken", "appRefreshExpiresOn", "appRefreshExpiredIn"},
    };
    for (const Slot& slot : kSlots)
        if (slot.selector == selector)
            return &slot;
    return nullptr;
}

Token::Token() = default;

void Token::init()
{
    ScopedLock hold(m_lock);
    if (m_initialized)
        return;
    m_tokens.clear(2, false);
    m_saved.clear(2, false);
    m_sessions.clear();
    m_initialized = true;
}

void Token::deinit()
{
    ScopedLock hold(m_lock);
    if (!m_initialized)
        return;
    m_tokens.clear(2, false);
    m_saved.clear(2, false);
    m_sessions.clear();
    m_initialized = false;
}

bool Token::isTimeExpired(int64_t time)
{
    return time < Utility::getTime();
}
bool Token::hasExpired(const TokenRecord& record)
{
    return isTimeExpired(record.expiry);
}

void Token::expire(TokenRecord& record)
{
    record.expiry = Utility::getTime() - 1;
    if (!hasExpired(record))
        Asserter::fail("hasExpired()", __LINE__, "TokenStore.cpp", "%s", "");
}

int32_t Token::refreshSelectorOf(int32_t selector)
{
    if (selector >= 1 && selector <= 3)
        return 3;
    if (selector >= 4 && selector <= 6)
        return 6;
    if (selector == 7 || selector == 8)
        return 8;
    return 0;
}

bool Token::storedValid(const Slot& slot, bool checkExpiry)
{
    string text;
    if (m_tokens.findString(staticstring(slot.tokenKey), text) == Container::end() || !Utility::isValidID(text))
        return false;
    return !checkExpiry || !isTimeExpired(getExpiry(slot.expiryKey));
}

string Token::getToken(int32_t selector, string& key, bool checkExpiry)
{
    ScopedLock hold(m_lock);
    auto answer = [&](const char* tokenKey, const char* reportedKey) {
        key = reportedKey;
        return getStringValue(tokenKey);
    };
    auto session = [&](bool refresh) -> const TokenRecord* {
        const SessionInfo* current = getCurrentSession();
        if (current == nullptr)
            return nullptr;
        const TokenRecord& record = refresh ? current->refresh : current->access;
        return !record.token.empty() && (!checkExpiry || !hasExpired(record)) ? &record : nullptr;
    };
    auto refreshable = [&](int32_t access, int32_t refresh) {
        return storedValid(*slotOf(access), false) &&
               (storedValid(*slotOf(access), checkExpiry) || storedValid(*slotOf(refresh), checkExpiry));
    };
    switch (selector) {
    case 1:
    case 3:
    case 4:
    case 6:
        if (storedValid(*slotOf(selector), checkExpiry))
            return answer(slotOf(selector)->tokenKey, slotOf(selector)->tokenKey);
        break;
    case 2:
        if (refreshable(1, 3))
            return answer("accessToken", "accessToken");
        break;
    case 5:
        if (refreshable(4, 6))
            return answer("appAccessToken", "appAccessToken");
        break;
    case 7:
    case 8:
        if (const TokenRecord* record = session(selector == 8)) {
            key = selector == 8 ? "refreshToken" : "accessToken";
            return record->token;
        }
        break;
    case 9:
        if (storedValid(*slotOf(1), checkExpiry))
            return answer("accessToken", "accessToken");
        if (storedValid(*slotOf(4), checkExpiry))
            return answer("appAccessToken", "accessToken");
        break;
    case 10: {
        string found = getToken(2, key, checkExpiry);
        return found.empty() ? getToken(5, key, checkExpiry) : found;
    }
    case 11: {
        string found = getToken(7, key, checkExpiry);
        return found.empty() ? getToken(9, key, checkExpiry) : found;
    }
    case 12: {
        const SessionInfo* current = getCurrentSession();
        if (current != nullptr && !current->access.token.empty() &&
            (!checkExpiry || !hasExpired(current->access) || !hasExpired(current->refresh))) {
            key = "accessToken";
            return current->access.token;
        }
        return getToken(10, key, checkExpiry);
    }
    default:
        break;
    }
    key.clear();
    return string();
}

void Token::setToken(int32_t selector, const char* token, int64_t expiry)
{
    if (selector == 7 || selector == 8) {
        Asserter::fail("always", __LINE__, "TokenStore.cpp", "%s", "");
        return;
    }
    const Slot* slot = slotOf(selector);
    if (slot == nullptr || !Utility::isValidID(token))
        return;
    ScopedLock hold(m_lock);
    m_tokens.erase(staticstring(slot->tokenKey));
    m_tokens.erase(staticstring(slot->expiryKey));
    m_tokens.insertString(staticstring(slot->tokenKey), token);
    m_tokens.insertI64(staticstring(slot->expiryKey), expiry);
}

void Token::removeSlot(const Slot& slot)
{
    m_tokens.erase(staticstring(slot.tokenKey));
    m_tokens.erase(staticstring(slot.expiryKey));
    if (slot.extraKey != nullptr)
        m_tokens.erase(staticstring(slot.extraKey));
}

bool Token::clear(int32_t selector)
{
    if (selector == 7 || selector == 8) {
        Asserter::fail("always", __LINE__, "TokenStore.cpp", "%s", "");
        return false;
    }
    ScopedLock hold(m_lock);
    if (selector == 9) {
        bool held = false;
        for (int32_t each : {1, 4, 3, 6})
            held = clear(each) || held;
        held = !m_sessions.empty() || held;
        m_sessions.clear();
        return held;
    }
    const Slot* slot = slotOf(selector);
    if (slot == nullptr)
        return false;
    const bool held = storedValid(*slot, true);
    removeSlot(*slot);
    return held;
}

void Token::reset(const char* sessionId)
{
    if (sessionId == nullptr) {
        clear(1);
        clear(3);
    } else if (Utility::isValidID(sessionId)) {
        removeSession(sessionId);
    }
}

void Token::setSessionToken(Container& answer, int32_t selector, const char* sessionId)
{
    ScopedLock hold(m_lock);
    if (sessionId != nullptr && !Utility::isValidID(sessionId))
        sessionId = nullptr;
    if (sessionId == nullptr) {
        clear(selector);
        if (refreshSelectorOf(selector) != selector)
            clear(refreshSelectorOf(selector));
    }
    string access;
    string refresh;
    int64_t accessExpiry = 0;
    int64_t refreshExpiry = 0;
    const bool complete = answer.findString(staticstring("accessToken"), access) != Container::end() &&
                          answer.findI64(staticstring("expiresOn"), accessExpiry) != Container::end() &&
                          answer.findString(staticstring("refreshToken"), refresh) != Container::end() &&
                          answer.findI64(staticstring("refreshExpiresOn"), refreshExpiry) != Container::end();
    if (!complete || !Utility::isValidID(access) || isTimeExpired(accessExpiry) || !Utility::isValidID(refresh) ||
        isTimeExpired(refreshExpiry))
        return;
    if (sessionId == nullptr) {
        setToken(selector, access.c_str(), accessExpiry);
        setToken(refreshSelectorOf(selector), refresh.c_str(), refreshExpiry);
        return;
    }
    if (selector != TOKEN_SESSION_ACCESS)
        Asserter::fail("selector == TOKEN_SESSION_ACCESS", __LINE__, "TokenStore.cpp", "%s", "");
    const SessionInfo entry{sessionId, {access, accessExpiry}, {refresh, refreshExpiry}};
    if (SessionInfo* existing = findSession(sessionId))
        *existing = entry;
    else
        m_sessions.push_back(entry);
}

void Token::setOfflineMarker()
{
    ScopedLock hold(m_lock);
    m_tokens.erase(staticstring("accessToken"));
    m_tokens.insertString(staticstring("accessToken"), "OFFLINE-MODE");
}

void Token::setTokensFromSaved(const char* sessionId)
{
    ScopedLock hold(m_lock);
    setSessionToken(m_saved, sessionId != nullptr ? TOKEN_SESSION_ACCESS : TOKEN_PLAYER_ACCESS, sessionId);
}

void Token::saveTokens(int32_t what)
{
    if (what != 1)
        return;
    ScopedLock hold(m_lock);
    m_saved.clear(2, false);
    m_saved.copyFrom(m_tokens);
}

bool Token::isValid(const char* tokenKey, bool checkExpiry)
{
    if (tokenKey == nullptr)
        return false;
    ScopedLock hold(m_lock);
    for (int32_t selector : {1, 3, 4, 6}) {
        const Slot& slot = *slotOf(selector);
        if (std::strcmp(slot.tokenKey, tokenKey) == 0)
            return storedValid(slot, checkExpiry);
    }
    // A key without an expiry of its own never expires.
    string text;
    return m_tokens.findString(staticstring(tokenKey), text) != Container::end() && Utility::isValidID(text);
}

bool Token::isSelectorValid(int32_t selector, bool checkExpiry)
{
    string key;
    getToken(selector, key, true);
    return !key.empty() && isValid(key.c_str(), checkExpiry);
}

int32_t Token::getSelectorOf(const char* token)
{
    if (token == nullptr || token[0] == '\0')
        return 0;
    string key;
    for (int32_t selector : {1, 4, 3, 6})
        if (sameText(getToken(selector, key, false), token))
            return selector;
    if (findSessionByAccessToken(token) != nullptr)
        return TOKEN_SESSION_ACCESS;
    if (findSessionByRefreshToken(token) != nullptr)
        return TOKEN_SESSION_REFRESH;
    return 0;
}

int64_t Token::getExpiry(const char* expiryKey)
{
    ScopedLock hold(m_lock);
    int64_t expiry = 0;
    m_tokens.findI64(staticstring(expiryKey), expiry);
    return expiry;
}

string Token::getStringValue(const char* key)
{
    ScopedLock hold(m_lock);
    string text;
    m_tokens.findString(staticstring(key), text);
    return text;
}

string Token::getStringOrNone(Container& container, const char* key)
{
    string text;
    if (key == nullptr || container.findString(staticstring(key), text) == Container::end())
        return string("none");
    return text;
}

void Token::expiresInToOn(Container& container, const char* secondsKey, const char* timeKey)
{
    Container::iterator seconds = container.find(staticstring(secondsKey));
    const int64_t in = seconds != Container::end() ? seconds->toInt64() : 0;
    container.erase(staticstring(timeKey));
    container.insertI64(staticstring(timeKey), in + Utility::getTime());
}

SessionInfo* Token::findBy(const char* text, int32_t field)
{
    if (text == nullptr)
        return nullptr;
    m_sessions.lock();
    SessionInfo* found = nullptr;
    for (auto* node = m_sessions.begin(); node != nullptr && found == nullptr; node = node->next) {
        const string& value = field == kFieldId       ? node->value.id
                              : field == kFieldAccess ? node->value.access.token
                                                      : node->value.refresh.token;
        if (sameText(value, text))
            found = &node->value;
    }
    m_sessions.unlock();
    return found;
}

SessionInfo* Token::findSession(const char* sessionId)
{
    return findBy(sessionId, kFieldId);
}
SessionInfo* Token::findSessionByAccessToken(const char* token)
{
    return findBy(token, kFieldAccess);
}
SessionInfo* Token::findSessionByRefreshToken(const char* token)
{
    return findBy(token, kFieldRefresh);
}

SessionInfo* Token::getCurrentSession()
{
    m_sessions.lock();
    auto* node = m_sessions.begin();
    while (node != nullptr && node->next != nullptr)
        node = node->next;
    m_sessions.unlock();
    return node != nullptr ? &node->value : nullptr;
}

void Token::copySessions(std::vector<SessionInfo>& out)
{
    m_sessions.lock();
    for (auto* node = m_sessions.begin(); node != nullptr; node = node->next)
        out.push_back(node->value);
    m_sessions.unlock();
}

bool Token::removeSession(const char* sessionId)
{
    if (sessionId == nullptr)
        return false;
    m_sessions.lock();
    auto* node = m_sessions.begin();
    while (node != nullptr && !sameText(node->value.id, sessionId))
        node = node->next;
    if (node != nullptr)
        m_sessions.erase(node);
    m_sessions.unlock();
    return node != nullptr;
}

} // namespace tamber
