// The SDK-wide logging switches: the logger writes lines other than "always" ones only while
// debug mode is on, the transport traces to "rest.log" only while REST logging to file is on
// as well, and the log level. The client configuration sets their ranges; the setters keep
// the values inside them, while the configuration itself writes the two modes directly.
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionSupport.h"

namespace tamber {

namespace {

constexpr int32_t kLowestLevel = 0;
constexpr int32_t kHighestLevel = 4;

bool inLevelRange(int64_t level)
{
    return level >= kLowestLevel && level <= kHighestLevel;
}

// The three cases of a mode setter: within the limits it takes the value, above the maximum
// it is off, below the minimum it is on. Whether the value was taken as given.
bool limitedMode(uint64_t value, bool& minimum, bool maximum, int32_t& mode)
{
    if (minimum > maximum)
        minimum = maximum;
    const bool on = static_cast<uint32_t>(value) == 1;
    if (on >= minimum && on <= maximum) {
        mode = static_cast<int32_t>(static_cast<uint32_t>(value));
        return true;
    }
    mode = on ? 0 : 1;
    return false;
}

} // namespace

bool Session::setLogLevel(int32_t level)
{
    if (logLevelMin > logLevelMax)
        logLevelMin = logLevelMax;
    Logger::setThreshold(level < logLevelMin ? logLevelMin : (level > logLevelMax ? logLevelMax : level));
    return true;
}

bool Session::setDebugMode(uint64_t value)
{
    int32_t mode = 0;
    const bool taken = limitedMode(value, debugModeMin, debugModeMax, mode);
    const bool turningOff = taken ? static_cast<uint32_t>(value) != 1 : mode == 0;
    if (turningOff && Logger::getThreshold() < configuredLogLevel)
        setLogLevel(configuredLogLevel);
    debugMode = mode;
    if (taken)
        debugModeSet = (value >> 32) != 0;
    return true;
}

bool Session::setRestLogToFileMode(uint64_t value)
{
    int32_t mode = 0;
    if (limitedMode(value, restLogToFileModeMin, restLogToFileModeMax, mode))
        restLogToFileSet = (value >> 32) != 0;
    restLogToFile = mode;
    return true;
}

void Session::setDebugModeLimits(bool min, bool max)
{
    debugModeMin = min;
    debugModeMax = max;
}

void Session::setLoggingLockdown(bool locked)
{
    logLevelMin = locked ? kHighestLevel : kLowestLevel;
    logLevelMax = kHighestLevel;
    debugModeMin = false;
    debugModeMax = !locked;
    restLogToFileModeMin = false;
    restLogToFileModeMax = !locked;
    debugMode = debugModeMax ? 1 : 0;
    restLogToFile = restLogToFileModeMax ? 1 : 0;
    setLogLevel(logLevelMax);
}

void Session::onClientConfig(Container* config)
{
    if (config == nullptr) {
        setLoggingLockdown(false);
        setLogLevel(kHighestLevel);
        return;
    }
    logLevelMin = kLowestLevel;
    logLevelMax = kHighestLevel;
    debugModeMin = false;
    debugModeMax = true;
    restLogToFileModeMin = false;
    restLogToFileModeMax = true;
    debugMode = 1;
    restLogToFile = restLogToFileModeMax ? 1 : 0;
    setLogLevel(logLevelMax);
    RequestSettings& common = RequestSettings::current();
    if (common.precacheMode >= 1) {
        Logger::log(-1, "Session: Building pre-cache, allow full logging controls...");
        debugMode = 1;
        configuredLogLevel = 0;
        setLogLevel(0);
    } else {
        int64_t number = 0;
        bool flag = false;
        if (config->findI64(staticstring("logLevelMin"), number) != Container::end() && inLevelRange(number))
            logLevelMin = static_cast<int32_t>(number);
        if (config->findI64(staticstring("logLevelMax"), number) != Container::end())
            logLevelMax = inLevelRange(number) ? static_cast<int32_t>(number) : logLevelMin;
        if (config->findBool(staticstring("debugModeMin"), flag) != Container::end())
            debugModeMin = flag;
        if (config->findBool(staticstring("debugModeMax"), flag) != Container::end())
            debugModeMax = flag;
        if (config->findBool(staticstring("restLogToFileModeMin"), flag) != Container::end())
            restLogToFileModeMin = flag;
        if (config->findBool(staticstring("restLogToFileModeMax"), flag) != Container::end())
            restLogToFileModeMax = flag;
        if (config->findBool(staticstring("debugMode"), flag) != Container::end())
            debugMode = flag ? 1 : 0;
        if (config->findI64(staticstring("logLevel"), number) != Container::end()) {
            configuredLogLevel = inLevelRange(number) ? static_cast<int32_t>(number) : Logger::getThreshold();
            setLogLevel(configuredLogLevel);
        }
        if (config->findBool(staticstring("restLogToFileMode"), flag) != Container::end())
            restLogToFile = flag ? 1 : 0;
    }
    Logger::log(-1, "Session::onClientConfig(): debugMode: %d, restLogToFileMode: %d, LogLevel: %d",
                debugMode.load() == 1 ? 1 : 0, restLogToFile.load() == 1 ? 1 : 0, Logger::getThreshold());
    appHasHeartbeat = readBool(*config, "appHasHeartbeat", true);
    if (hasKey(*config, "minHBConnectTimeout"))
        settings.minHBConnectTimeout = HeartbeatMath::clampConnectTimeout(readInt(*config, "minHBConnectTimeout", 0));
    if (hasKey(*config, "minHBRequestTimeout"))
        settings.minHBRequestTimeout = HeartbeatMath::clampRequestTimeout(readInt(*config, "minHBRequestTimeout", 0));
    autoCacheLogin = readBool(*config, "autoCacheLogin", false);
    applyHeartbeatSettings(config, true);
}

} // namespace tamber
