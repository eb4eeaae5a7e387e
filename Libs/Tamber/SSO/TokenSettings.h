#pragma once
// The refresh token kept between runs: an object of the response cache's object cache, so it
// lives encrypted in the cache file and nowhere else, sealed with a random key of this user's
// own ("token.key", 0600, beside the cache file) rather than one built into the program.
#include <cstdint>

#include "Tamber/Cache/ObjectCache.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class TokenSettings final : public CachableObject {
public:
    static constexpr const char* kName = "SSO::TokenSettings";

    // Needs both a "refreshToken" text and a "refreshExpiresOn" integer; marks the object dirty.
    bool fromContainer(Container& container) override;
    bool toContainer(Container& container) override;
    // The per-user key, read from its file at each load and save, made (32 bytes from getrandom)
    // on first use; false, with one line, when the file can be neither read nor made.
    bool sealingKeyText(string& keyText) override;
    bool hasOwnKey() const override { return true; }
    static constexpr const char* kKeyFileName = "token.key";

    void setToken(const char* token, int64_t expiresOn);
    void clear() { setToken("", 0); }
    const string& refreshToken() const { return m_refreshToken; }
    int64_t refreshExpiresOn() const { return m_refreshExpiresOn; }
    // A token id that has not expired.
    bool isUsable() const;

private:
    string m_refreshToken;
    int64_t m_refreshExpiresOn = 0;
};

} // namespace tamber
