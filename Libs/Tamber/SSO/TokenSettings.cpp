#include "Tamber/SSO/TokenSettings.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {

namespace {

constexpr size_t kKeyBytes = 32;

bool readKey(const char* path, uint8_t (&key)[kKeyBytes])
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    size_t got = 0;
    while (got < kKeyBytes) {
        const ssize_t read = ::read(descriptor, key + got, kKeyBytes - got);
        if (read <= 0)
            break;
        got += static_cast<size_t>(read);
    }
    ::close(descriptor);
    return got == kKeyBytes;
}

// Made once: a second process racing this one finds the file already there and reads it.
bool makeKey(const char* path, uint8_t (&key)[kKeyBytes])
{
    size_t filled = 0;
    while (filled < kKeyBytes) {
        const ssize_t got = ::getrandom(key + filled, kKeyBytes - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return errno == EEXIST && readKey(path, key);
    const bool written = ::write(descriptor, key, kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed) {
        ::unlink(path);
        return false;
    }
    return true;
}

} // namespace

bool TokenSettings::sealingKeyText(string& keyText)
{
    string path(FilepathManager::GetInstance().GetPath(FilepathManager::TYPE_PERM));
    path.appendBytes(kKeyFileName, std::strlen(kKeyFileName));
    uint8_t key[kKeyBytes] = {};
    if (!readKey(path.c_str(), key) && !makeKey(path.c_str(), key)) {
        Logger::log(2, "TokenSettings: the key file [%s] can be neither read nor made; the next start signs on afresh.",
                    path.c_str());
        return false;
    }
    Utility::lowerHex(key, kKeyBytes, keyText);
    std::memset(key, 0, sizeof(key));
    return true;
}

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
