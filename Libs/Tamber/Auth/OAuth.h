#pragma once
// The sign-on service's token endpoints: a logon by one of eight grant types puts a complete
// bearer pair into the token store, a refresh renews one kind's access token once it expired,
// and a log-off drops the player's tokens. Calls run on their caller's thread.
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Rest/TokenRefresher.h"

namespace tamber {

class Container;
struct SessionInfo;

class OAuth : public APIPluggable, public HeapSingleton<OAuth>, public TokenRefresher {
public:
    // What "params" must hold before a grant is sent.
    enum class Needs : uint8_t { Nothing, Code, RefreshToken, Email, EmailAndPassword };
    struct Grant {
        int32_t grant;
        const char* grantType;
        Needs needs;
    };
    static constexpr Grant kGrants[] = {
        {0, "authorization_code", Needs::Code},   {1, "refresh_token", Needs::RefreshToken},
        {2, "password", Needs::EmailAndPassword}, {3, "username", Needs::Email},
        {4, "platform", Needs::Nothing},          {5, "unlink", Needs::Nothing},
        {6, "platformUpgrade", Needs::Nothing},   {7, "link", Needs::EmailAndPassword},
    };
    static constexpr int32_t kGrantRefreshToken = 1;

    OAuth() = default;
    ~OAuth() override { deinit(); }

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t getStatus() override { return initialised ? 0 : 1; }
    void onClientConfig(Container* config) override;
    const string& getName() override;
    const string& getServiceName() override;
    int32_t getApiId() override { return TAMBER_API_OAuth; }
    // Published with the instance (HeapSingleton): requests renew tokens through it.
    static void publishFaces(OAuth* instance) { TokenRefresher::publish(instance); }

    // The outcome is the flattened response (header beside the answer's members) and the token
    // store; the session is that of a session-token refresh.
    void authLogon(int32_t grantType, Container& params, Container& response, int32_t appContext,
                   bool allowCachedResult, int32_t tokenSelector, const SessionInfo* session);
    // True when the kind's access token is valid afterwards.
    bool refreshAccessToken(int32_t tokenKind, const char* sessionId) override;
    void releaseAccessToken(bool deleteTokens, Container& response, int32_t appContext);

    // Kept from the configuration; no failure is told apart as a name-service time-out.
    bool m_retryOnDnsTimeout = true;

private:
    // Null for a grant outside the table.
    static const Grant* findGrant(int32_t grantType);
    static bool hasRequired(const Grant& grant, Container& params);
    // One attempt; whether another may follow.
    bool logonAttempt(const Grant& grant, Container& message, Container& response, uint32_t flags, bool refreshOnly);
};

} // namespace tamber
