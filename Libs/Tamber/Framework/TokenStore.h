#pragma once
// The OAuth tokens the SDK signs its requests with: the player's and the application's
// access and refresh tokens, and those of each open session (the last one is current).
// Callers ask by selector (1-12, see getToken) and get the text and the key it was under.
#include <cstdint>
#include <vector>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/SharedList.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

// Expiries are seconds of Utility::getTime; a record has expired when its expiry is past.
struct TokenRecord {
    string token;
    int64_t expiry = 0;
};

struct SessionInfo {
    string id;
    TokenRecord access;
    TokenRecord refresh;
};

class Token : public StaticSingleton<Token> {
public:
    static constexpr int32_t TOKEN_PLAYER_ACCESS = 1;
    static constexpr int32_t TOKEN_PLAYER_ACCESS_OR_REFRESHABLE = 2;
    static constexpr int32_t TOKEN_PLAYER_REFRESH = 3;
    static constexpr int32_t TOKEN_APP_ACCESS = 4;
    static constexpr int32_t TOKEN_APP_ACCESS_OR_REFRESHABLE = 5;
    static constexpr int32_t TOKEN_APP_REFRESH = 6;
    static constexpr int32_t TOKEN_SESSION_ACCESS = 7;
    static constexpr int32_t TOKEN_SESSION_REFRESH = 8;
    static constexpr int32_t TOKEN_PLAYER_OR_APP = 9;
    static constexpr int32_t TOKEN_REFRESHABLE_PLAYER_OR_APP = 10;
    static constexpr int32_t TOKEN_SESSION_OR_PLAYER_OR_APP = 11;
    static constexpr int32_t TOKEN_ANY_REFRESHABLE = 12;

    static Token& getInstance() { return GetInstance(); }

    Token();
    ~Token() override { deinit(); }

    void init();
    void deinit();
    bool isInitialized() const { return m_initialized; }

    // The selector's token (empty, with key emptied, when nothing qualifies).
    string getToken(int32_t selector, string& key, bool checkExpiry);
    // Selectors 1, 3, 4 and 6 only, and only a valid id text.
    void setToken(int32_t selector, const char* token, int64_t expiry);
    // The offline sign-on's marker "OFFLINE-MODE" in place of the player's access token.
    void setOfflineMarker();
    // Whether the token was present, valid and unexpired; then removes its keys. Selector 9
    // clears all four and the sessions.
    bool clear(int32_t selector);
    // Null: the player's tokens; a valid session id: that session.
    void reset(const char* sessionId);
    // The tokens of an OAuth or session answer, stored only when both are valid and unexpired.
    void setSessionToken(Container& answer, int32_t selector, const char* sessionId);
    void setTokensFromSaved(const char* sessionId);
    void saveTokens(int32_t what);

    bool isValid(const char* tokenKey, bool checkExpiry);
    bool isSelectorValid(int32_t selector, bool checkExpiry);
    int32_t getSelectorOf(const char* token);
    int64_t getExpiry(const char* expiryKey);
    string getStringValue(const char* key);

    SessionInfo* findSession(const char* sessionId);
    SessionInfo* findSessionByAccessToken(const char* token);
    SessionInfo* findSessionByRefreshToken(const char* token);
    SessionInfo* getCurrentSession();
    bool removeSession(const char* sessionId);
    uint64_t sessionCount() const { return m_sessions.size(); }
    // Copies of the session records, in list order.
    void copySessions(std::vector<SessionInfo>& out);

    // 3 for 1-3, 6 for 4-6, 8 for 7 and 8, else 0.
    static int32_t refreshSelectorOf(int32_t selector);
    // timeKey = integer of secondsKey + now.
    static void expiresInToOn(Container& container, const char* secondsKey, const char* timeKey);
    static string getStringOrNone(Container& container, const char* key);
    static void expire(TokenRecord& record);
    static bool hasExpired(const TokenRecord& record);
    static bool isTimeExpired(int64_t time);

private:
    struct Slot;
    static const Slot* slotOf(int32_t selector);
    // Present, a valid id and, with the check, not expired.
    bool storedValid(const Slot& slot, bool checkExpiry);
    void removeSlot(const Slot& slot);
    SessionInfo* findBy(const char* text, int32_t field);

    CriticalSection m_lock;
    bool m_initialized = false;
    Container m_tokens{false, 2, false};
    Container m_saved{false, 2, false};
    tamberlist_shared<SessionInfo> m_sessions{4};
};

} // namespace tamber
