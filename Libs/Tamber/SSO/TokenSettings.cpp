#include "Tamber/SSO/TokenSettings.h"

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TokenStore.h"

namespace tamber {

bool TokenSettings::fromContainer(Container& container)
{
    string token;
    int64_t expiresOn = 0;
    if (container.findString(staticstring::literal("refreshToken"), token) == Container::end() ||
        container.findI64(staticstring::literal("refreshExpiresOn"), expiresOn) == Container::end())
        return false;
    setToken(token.c_str(), expiresOn);
    return true;
}

bool TokenSettings::toContainer(Container& container)
{
    container.insertString(staticstring::literal("refreshToken"), m_refreshToken.c_str());
    container.insertI64(staticstring::literal("refreshExpiresOn"), m_refreshExpiresOn);
    return true;
}

void TokenSettings::setToken(const char* token, int64_t expiresOn)
{
    m_refreshToken = token != nullptr ? token : "";
    m_refreshExpiresOn = expiresOn;
    setDirty(true);
}

bool TokenSettings::isUsable() const
{
    return Utility::isValidID(m_refreshToken) && !Token::isTimeExpired(m_refreshExpiresOn);
}

} // namespace tamber
