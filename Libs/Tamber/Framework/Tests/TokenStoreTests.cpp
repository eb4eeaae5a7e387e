// The token store: what each selector answers in the states that tell them apart, what is
// refused, what clearing reports, and the session tokens.
#include <string>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "TamberTestSupport.h"

namespace TokenStoreTests {

using tamber::Token;

const char* const kPlayer = "11111111111111111111111111111111";
const char* const kPlayerRefresh = "22222222222222222222222222222222";
const char* const kApp = "33333333333333333333333333333333";
const char* const kAppRefresh = "44444444444444444444444444444444";
const char* const kSessionA = "aaaaaaaaaaaaaaaaaaaaaaaa";
const char* const kSessionB = "bbbbbbbbbbbbbbbbbbbbbbbb";

int64_t Now()
{
    return tamber::Utility::getTime();
}
int64_t Later()
{
    return Now() + 3600;
}
int64_t Past()
{
    return Now() - 1;
}

struct TamberTokenStore : ::testing::Test {
    void SetUp() override
    {
        store.deinit();
        store.init();
    }
    void TearDown() override { store.deinit(); }

    // The token and the reported key, as "key=token" ("=" when nothing qualifies).
    std::string get(int32_t selector, bool checkExpiry = true)
    {
        tamber::string key("stale");
        const tamber::string token = store.getToken(selector, key, checkExpiry);
        return std::string(key.c_str()) + "=" + token.c_str();
    }

    tamber::Container* answer(const char* access, int64_t accessExpiry, const char* refresh, int64_t refreshExpiry)
    {
        made.clear(2, false);
        made.insertString(tamber::staticstring("accessToken"), access);
        made.insertI64(tamber::staticstring("expiresOn"), accessExpiry);
        made.insertString(tamber::staticstring("refreshToken"), refresh);
        made.insertI64(tamber::staticstring("refreshExpiresOn"), refreshExpiry);
        return &made;
    }

    void addSession(const char* id, const char* access, int64_t accessExpiry, const char* refresh,
                    int64_t refreshExpiry)
    {
        store.setSessionToken(*answer(access, accessExpiry, refresh, refreshExpiry), Token::TOKEN_SESSION_ACCESS, id);
    }

    Token& store = Token::getInstance();
    tamber::Container made;
};

TEST_F(TamberTokenStore, SelectorsAnswerByStateAndExpiry)
{
    const std::string none = "=";
    // Player access expired a second ago: only without the check.
    store.setToken(1, kPlayer, Past());
    EXPECT_EQ(get(1), none);
    EXPECT_EQ(get(1, false), std::string("accessToken=") + kPlayer);
    // ... but a usable refresh token lets selector 2 hand it out.
    EXPECT_EQ(get(2), none);
    store.setToken(3, kPlayerRefresh, Later());
    EXPECT_EQ(get(2), std::string("accessToken=") + kPlayer);
    EXPECT_EQ(get(3), std::string("refreshToken=") + kPlayerRefresh);

    // No player token, a usable application token: 9 and 10 report different keys.
    store.clear(1);
    store.clear(3);
    store.setToken(4, kApp, Later());
    const struct {
        int32_t selector;
        std::string expected;
    } rows[] = {
        {9, std::string("accessToken=") + kApp},
        {10, std::string("appAccessToken=") + kApp},
        {4, std::string("appAccessToken=") + kApp},
        {5, std::string("appAccessToken=") + kApp},
        {6, none},
        {7, none},
        {8, none},
        {11, std::string("accessToken=") + kApp},
        {12, std::string("appAccessToken=") + kApp},
        {0, none},
        {13, none},
    };
    for (const auto& row : rows)
        EXPECT_EQ(get(row.selector), row.expected) << row.selector;
}

TEST_F(TamberTokenStore, SetTokenRefusesWhatIsNotAnId)
{
    TamberTest::captureAsserts();
    const char* refused[] = {"OFFLINE-MODE", "1111111111111111111111111111111A", "", "1111"};
    for (const char* text : refused) {
        store.setToken(1, text, Later());
        EXPECT_EQ(get(1, false), "=") << text;
        EXPECT_EQ(store.getSelectorOf(text), 0) << text;
    }
    const size_t before = TamberTest::assertExpressions().size();
    store.setToken(7, kPlayer, Later());
    store.setToken(8, kPlayer, Later());
    EXPECT_FALSE(store.clear(7));
    ASSERT_EQ(TamberTest::assertExpressions().size(), before + 3);
    EXPECT_EQ(TamberTest::assertExpressions().back(), "always");
    EXPECT_EQ(store.sessionCount(), 0u);
}

TEST_F(TamberTokenStore, SessionTokensComeFromTheLastSession)
{
    addSession(kSessionA, "a0a0a0a0a0a0a0a0a0a0a0a0", Later(), "a1a1a1a1a1a1a1a1a1a1a1a1", Later());
    addSession(kSessionB, "b0b0b0b0b0b0b0b0b0b0b0b0", Later(), "b1b1b1b1b1b1b1b1b1b1b1b1", Later());
    EXPECT_EQ(store.sessionCount(), 2u);
    EXPECT_EQ(get(7), "accessToken=b0b0b0b0b0b0b0b0b0b0b0b0");
    EXPECT_EQ(get(8), "refreshToken=b1b1b1b1b1b1b1b1b1b1b1b1");
    EXPECT_EQ(store.getSelectorOf("b1b1b1b1b1b1b1b1b1b1b1b1"), 8);
    EXPECT_EQ(store.getSelectorOf("a0a0a0a0a0a0a0a0a0a0a0a0"), 7);
    EXPECT_EQ(store.getSelectorOf(""), 0);

    // The same id replaces its entry; a replaced session id stays where it was.
    addSession(kSessionA, "a2a2a2a2a2a2a2a2a2a2a2a2", Later(), "a3a3a3a3a3a3a3a3a3a3a3a3", Later());
    EXPECT_EQ(store.sessionCount(), 2u);
    EXPECT_STREQ(store.findSession(kSessionA)->access.token.c_str(), "a2a2a2a2a2a2a2a2a2a2a2a2");
    EXPECT_EQ(get(7), "accessToken=b0b0b0b0b0b0b0b0b0b0b0b0");

    // An expired access token with a valid refresh token: 12 still answers, 7 and 11 not.
    Token::expire(store.getCurrentSession()->access);
    EXPECT_EQ(get(12), "accessToken=b0b0b0b0b0b0b0b0b0b0b0b0");
    EXPECT_EQ(get(7), "=");
    EXPECT_EQ(get(7, false), "accessToken=b0b0b0b0b0b0b0b0b0b0b0b0");
    EXPECT_EQ(get(11), "=");

    store.reset(kSessionB);
    EXPECT_EQ(get(7), "accessToken=a2a2a2a2a2a2a2a2a2a2a2a2");
    store.reset("not-an-id");
    EXPECT_EQ(store.sessionCount(), 1u);
}

TEST_F(TamberTokenStore, AnswersStoreOnlyCompleteUnexpiredPairs)
{
    store.setToken(1, kPlayer, Later());
    store.setToken(3, kPlayerRefresh, Later());
    // Refresh token expired, no session id: nothing stored, the player's tokens cleared anyway.
    store.setSessionToken(*answer(kApp, Later(), kAppRefresh, Past()), 1, nullptr);
    EXPECT_EQ(get(1, false), "=");
    EXPECT_EQ(get(3, false), "=");
    // A session id that is not an id counts as none: the pair goes to the player's slots.
    store.setSessionToken(*answer(kApp, Later(), kAppRefresh, Later()), 1, "SESSION");
    EXPECT_EQ(get(1), std::string("accessToken=") + kApp);
    EXPECT_EQ(get(3), std::string("refreshToken=") + kAppRefresh);
    EXPECT_EQ(store.sessionCount(), 0u);

    // Saved tokens come back after the store was cleared.
    store.saveTokens(1);
    store.clear(9);
    EXPECT_EQ(get(1), "=");
    store.setTokensFromSaved(nullptr);
    EXPECT_EQ(get(1), std::string("accessToken=") + kApp);
    EXPECT_TRUE(store.isValid("accessToken", true));
    EXPECT_TRUE(store.isSelectorValid(9, true));
    EXPECT_FALSE(store.isValid("appAccessToken", false));
}

TEST_F(TamberTokenStore, ClearReportsWhatItHeld)
{
    EXPECT_FALSE(store.clear(9));
    addSession(kSessionA, "a0a0a0a0a0a0a0a0a0a0a0a0", Later(), "a1a1a1a1a1a1a1a1a1a1a1a1", Later());
    EXPECT_TRUE(store.clear(9));
    EXPECT_EQ(store.sessionCount(), 0u);

    store.setToken(4, kApp, Past());
    EXPECT_FALSE(store.clear(4)); // expired: held nothing usable, removed all the same
    EXPECT_EQ(get(4, false), "=");
    store.setToken(6, kAppRefresh, Later());
    EXPECT_TRUE(store.clear(6));
    EXPECT_FALSE(store.clear(6));
    EXPECT_FALSE(store.clear(2));

    // The server's seconds become an expiry time.
    tamber::Container& tokens = made;
    tokens.clear(2, false);
    tokens.insertI64(tamber::staticstring("expiresIn"), 60);
    Token::expiresInToOn(tokens, "expiresIn", "expiresOn");
    int64_t on = 0;
    ASSERT_NE(tokens.findI64(tamber::staticstring("expiresOn"), on), tamber::Container::end());
    EXPECT_GE(on, Now() + 59);
    EXPECT_LE(on, Now() + 60);
    EXPECT_STREQ(Token::getStringOrNone(tokens, "absent").c_str(), "none");
}

} // namespace TokenStoreTests
