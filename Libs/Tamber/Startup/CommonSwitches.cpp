// The switches of the whole library held by the core API: limits of the worker loops, the
// temporary full logging around start-up and discovery, the product edition every request
// reports and the pre-cache mode that fills a pre-cache file for shipping.
#include <chrono>
#include <thread>

#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"

namespace tamber {

namespace {

// What the last building mode found in force, for the finish to give back. One pair for the
// whole process.
bool g_rememberedDebugOn = false;
int32_t g_rememberedLogLevel = 0;

// The object-cache entry of the sign-on API's stored refresh token.
const char kTokenSettingsName[] = "SSO::TokenSettings";

Session* session()
{
    return HeapSingleton<Session>::getInstance();
}

// The session's debug mode within its limits.
void setSessionDebugMode(int32_t mode)
{
    Session* state = session();
    if (state == nullptr)
        return;
    if (state->debugModeMin && !state->debugModeMax)
        state->debugModeMin = state->debugModeMax;
    const bool on = mode == 1;
    if (on && !state->debugModeMax)
        state->debugMode = 0;
    else if (!on && state->debugModeMin)
        state->debugMode = 1;
    else
        state->debugMode = mode;
}

// The request the product edition's cache item is keyed by: service "global", no player.
Container* productEditionRequest()
{
    Container* request = Container::create();
    Container* header = Container::create();
    if (request == nullptr || header == nullptr || request->insert(keys::k_header, header) == Container::end()) {
        Container::destroy(header);
        Container::destroy(request);
        return nullptr;
    }
    header->insertString(keys::k_action, "productEdition");
    header->insertI64(keys::k_actionVersion, 1);
    header->insertI64(keys::k_appContext, 0);
    header->insertI64(keys::k_tokenSelector, 2);
    return request;
}

void sleepMs(int32_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

bool COMMON::setLimit(int32_t which, int32_t value)
{
    const int32_t atLeast8 = value < 8 ? 8 : value;
    DispatchCommand& queue = DispatchCommand::GetInstance();
    switch (which) {
    case 0:
        queue.setUiWaitIntervalMs(atLeast8);
        return true;
    case 1:
        queue.setEventWaitIntervalMs(atLeast8);
        return true;
    case 2:
        queue.setUiWaitIntervalMs(atLeast8);
        queue.setEventWaitIntervalMs(atLeast8);
        return true;
    case 3:
        ThreadCommand::getInstance().setSleepIntervalMs(value < 5 ? 5 : value);
        return true;
    case 4:
        TimerCommand::setSleepIntervalMs(atLeast8);
        return true;
    default:
        return false;
    }
}

void COMMON::forceDebugMode(bool on, bool minimum, bool maximum)
{
    Session* state = session();
    if (state == nullptr)
        return;
    if (!debugModeSaved && savedDebugMode == -1) {
        savedDebugMode = state->debugMode.load();
        debugModeSaved = true;
    }
    state->debugModeMin = minimum;
    state->debugModeMax = maximum;
    setSessionDebugMode(on ? 1 : 0);
}

void COMMON::forceRestLogToFile(bool on)
{
    Session* state = session();
    if (state == nullptr)
        return;
    if (!restLogToFileSaved && savedRestLogToFile == -1) {
        savedRestLogToFile = state->restLogToFile.load();
        restLogToFileSaved = true;
    }
    state->restLogToFile = on ? 1 : 0;
}

void COMMON::forceLogLevel(int32_t level)
{
    savedLogLevel = Logger::getThreshold();
    if (Session* state = session())
        state->setLogLevel(level);
}

void COMMON::restoreDebugMode()
{
    if (savedDebugMode == -1 && !debugModeSaved)
        return;
    setSessionDebugMode(savedDebugMode < 0 ? 0 : savedDebugMode);
    savedDebugMode = -1;
    debugModeSaved = false;
}

void COMMON::restoreRestLogToFile()
{
    if (savedRestLogToFile == -1 && !restLogToFileSaved)
        return;
    if (Session* state = session())
        state->restLogToFile = savedRestLogToFile == 1 ? 1 : 0;
    savedRestLogToFile = -1;
    restLogToFileSaved = false;
}

void COMMON::restoreLogLevel()
{
    if (savedLogLevel < 0 || savedLogLevel > 4)
        return;
    if (Session* state = session())
        state->setLogLevel(savedLogLevel);
    savedLogLevel = 5;
}

void COMMON::getSavedDebugMode(int32_t& mode, bool& set) const
{
    mode = savedDebugMode;
    set = debugModeSaved;
}

const string& COMMON::getProductEdition()
{
    if (productEditionLoaded)
        return productEdition;
    productEdition.clear();
    Container* request = productEditionRequest();
    if (request == nullptr)
        return productEdition;
    CacheManager& cache = CacheManager::GetInstance();
    {
        ScopedLock hold(cache.lock());
        CacheKeys keys;
        Container* cached = nullptr;
        if (Container* item = cache.findItem("global", "", *request, keys);
            item != nullptr && item->findContainer(keys::k_cachedResponse, cached) != Container::end())
            cached->findString(keys::k_title, productEdition);
    }
    Container::destroy(request);
    productEditionLoaded = true;
    return productEdition;
}

bool COMMON::setProductEdition(const char* edition)
{
    const string text(edition != nullptr ? edition : "");
    Container* request = productEditionRequest();
    if (request == nullptr)
        return false;
    CacheManager& cache = CacheManager::GetInstance();
    bool stored = false;
    {
        ScopedLock hold(cache.lock());
        CacheKeys keys;
        Container* cached = nullptr;
        Container* item = cache.findItem("global", "", *request, keys);
        if (item != nullptr && item->findContainer(keys::k_cachedResponse, cached) != Container::end()) {
            stored = cached->insertString(keys::k_title, text.c_str()) != Container::end();
            if (stored)
                cache.markDirty();
        } else if (CacheKey::keysFromRequest("global", "", *request, keys)) {
            Container data;
            data.insertString(keys::k_title, text.c_str());
            stored = cache.createItemFromClientData(*request, data, -1, -1, "", true, true, keys);
        }
    }
    Container::destroy(request);
    if (stored) {
        productEdition = text;
        productEditionLoaded = true;
    }
    return stored;
}

bool COMMON::clearProductEdition()
{
    Container* request = productEditionRequest();
    if (request == nullptr)
        return false;
    CacheKeys keys;
    const bool deleted = CacheManager::GetInstance().deleteItem("global", "", *request, keys);
    Container::destroy(request);
    // Also when there was no item (a cleared cache): the text it stood for is gone with it.
    productEditionLoaded = false;
    productEdition.clear();
    return deleted;
}

// The stored refresh token goes from the token store and from the object cache, and the cache
// is emptied: nothing of the player who built the pre-cache is left to be written.
void COMMON::clearPlayerState()
{
    Token::getInstance().clear(Token::TOKEN_PLAYER_REFRESH);
    CacheManager& cache = CacheManager::GetInstance();
    bool dropped = false;
    {
        ScopedLock hold(cache.lock());
        dropped = cache.objectCache().erase(staticstring(kTokenSettingsName));
    }
    if (PlayerStats* stats = HeapSingleton<PlayerStats>::peekInstance())
        stats->onLoggedOff();
    cache.clearCache();
    // The cache file on disk must not keep the token either.
    if (dropped && cache.isInitialized()) {
        cache.markDirty();
        cache.saveCache("");
    }
}

void COMMON::resetForPrecache(const char* publicId, const char* secret, const char* edition,
                              const char* precacheEdition)
{
    Session* state = session();
    if (state != nullptr && state->sessionHeartbeatsOn) {
        Logger::log(1, "Heartbeats have been turned off.");
        state->sessionHeartbeatsOn = false;
    }
    if (publicId != nullptr && secret != nullptr)
        setAppCredentials(publicId, secret);
    clearPlayerState();
    if (edition != nullptr)
        setProductEdition(edition);
    else
        clearProductEdition();
    precacheProductEdition = string(precacheEdition != nullptr ? precacheEdition : "");
    Logger::log(-1, "setPrecacheMode::Resetting portvane.");
    PortvaneClient* discovery = HeapSingleton<PortvaneClient>::getInstance();
    const bool started = discovery != nullptr && discovery->networkState == 1;
    SSO_API* sso = HeapSingleton<SSO_API>::getInstance();
    if (sso != nullptr)
        sso->stopNetwork();
    sleepMs(precacheRestartWaitMs);
    if (started && sso != nullptr)
        sso->startNetwork(Context::GetInstance().nextRequestId(), 0, nullptr, nullptr);
    sleepMs(precacheRestartWaitMs);
}

void COMMON::setPrecacheMode(int32_t mode, int64_t version, const char* publicId, const char* secret,
                             const char* edition, const char* precacheEdition, const char* path)
{
    productVersion = version;
    precacheMode = mode == -1 ? 0 : mode;
    const auto restoreLogging = [] {
        setSessionDebugMode(g_rememberedDebugOn ? 1 : 0);
        if (Session* state = session())
            state->setLogLevel(g_rememberedLogLevel);
    };
    switch (mode) {
    case -1: {
        CacheManager& cache = CacheManager::GetInstance();
        if (path != nullptr && path[0] != '\0' && !cache.savePrecache(path, nullptr))
            Logger::log(-1, "savePrecache('%s') failed.", path);
        clearPlayerState();
        restoreLogging();
        break;
    }
    case 0: {
        resetForPrecache(publicId, secret, edition, precacheEdition);
        CacheManager::GetInstance().loadPrecache("");
        Session* state = session();
        if (state != nullptr && !state->sessionHeartbeatsOn) {
            Logger::log(1, "Heartbeats have been turned on.");
            state->sessionHeartbeatsOn = true;
        }
        restoreLogging();
        break;
    }
    case 1:
    case 2:
    case 3: {
        Session* state = session();
        g_rememberedDebugOn = state != nullptr && state->debugMode.load() == 1;
        g_rememberedLogLevel = Logger::getThreshold();
        resetForPrecache(publicId, secret, edition, precacheEdition);
        if (state != nullptr) {
            state->setLogLevel(4);
            setSessionDebugMode(0);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace tamber
