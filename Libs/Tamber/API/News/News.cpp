#include "Tamber/API/News/News.h"

#include <algorithm>
#include <cstring>

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/News/NewsCommands.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

const DataServiceRow News::kRow = dataServiceRow(TAMBER_API_News);

namespace {

constexpr const char* kFetchCall = "tamber::News::_getServerConfigs";
constexpr const char* kTriggerCall = "tamber::News::TriggerEvent";
constexpr const char* kEventNames[] = {"NewsRead"};
// Flags of the fetch the SDK starts itself: at init on the caller's thread, later queued.
constexpr uint32_t kInitFetchFlags = 0x18000000;

bool readInt(Container& from, const char* key, int64_t& out)
{
    return from.findI64(staticstring(key), out) != Container::end();
}

bool readText(Container& from, const char* key, string& out)
{
    return from.findString(staticstring(key), out) != Container::end();
}

// floor to a multiple of width, the remainder keeping t's sign; below 0 gives 0.
int64_t windowFloor(int64_t t, int64_t width)
{
    const int64_t floored = t - t % width;
    return floored < 0 ? 0 : floored;
}

bool readChannel(Container::Node& node, const News::Config& config, News::Config::ChannelInfo& channel)
{
    Container* object = node.isOfType(Container::Node::T_Container) ? node.AsContainer() : nullptr;
    if (object == nullptr || object->isArray())
        return false;
    if (!readText(*object, "name", channel.name) || !readText(*object, "channelId", channel.channelId))
        return false;
    channel.onlineTtl = config.onlineTtl;
    channel.offlineTtl = config.offlineTtl;
    Container* options = nullptr;
    if (object->findContainer(staticstring::literal("options"), options) != Container::end() && options != nullptr) {
        options->findBool(staticstring::literal("timeSensitive"), channel.timeSensitive);
        readInt(*options, "onlineTtl", channel.onlineTtl);
        readInt(*options, "offlineTtl", channel.offlineTtl);
    }
    return true;
}

bool windowsAreSafe(const News::Config& config)
{
    if (config.cacheFrequency <= 0 || config.lookBackMax < 0 || config.lookAheadMax < 0)
        return false;
    int64_t reach = 0;
    if (__builtin_add_overflow(config.lookBackMax, config.lookAheadMax, &reach))
        return false;
    return reach / config.cacheFrequency + 2 <= News::kMaxWindows;
}

} // namespace

int32_t News::parseConfig(Container& result, Config& out)
{
    Config parsed;
    int64_t maxItems = 0;
    Container* channelMap = nullptr;
    const bool typed = readInt(result, "onlineTtl", parsed.onlineTtl) &&
                       readInt(result, "offlineTtl", parsed.offlineTtl) &&
                       readInt(result, "cacheFrequency", parsed.cacheFrequency) &&
                       readInt(result, "lookAheadMax", parsed.lookAheadMax) &&
                       readInt(result, "lookBackMax", parsed.lookBackMax) && readInt(result, "maxItems", maxItems) &&
                       result.findContainer(staticstring::literal("channelMap"), channelMap) != Container::end() &&
                       channelMap != nullptr && channelMap->isArray() && !channelMap->empty();
    if (!typed)
        return -102;
    // The server sends 64 bits; the low 32 are the count.
    parsed.maxItems = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(maxItems)));
    for (Container::iterator it = channelMap->begin(); it != Container::end(); ++it) {
        Config::ChannelInfo channel;
        if (!readChannel(**it, parsed, channel))
            return -102;
        parsed.channels.push_back(channel);
    }
    if (!windowsAreSafe(parsed)) {
        Logger::log(2, "News: configuration refused: window width %lld, look-back %lld, look-ahead %lld",
                    static_cast<long long>(parsed.cacheFrequency), static_cast<long long>(parsed.lookBackMax),
                    static_cast<long long>(parsed.lookAheadMax));
        return -102;
    }
    out = std::move(parsed);
    return 0;
}

std::vector<int64_t> News::windowStarts(const Config& config, int64_t now, int64_t lookBackSeconds)
{
    std::vector<int64_t> starts;
    if (!windowsAreSafe(config))
        return starts;
    const int64_t lookBack = lookBackSeconds < 0 ? 0 : std::min(lookBackSeconds, config.lookBackMax);
    int64_t from = 0;
    int64_t to = 0;
    if (__builtin_sub_overflow(now, lookBack, &from) || __builtin_add_overflow(now, config.lookAheadMax, &to))
        return starts;
    const int64_t last = windowFloor(to, config.cacheFrequency);
    for (int64_t begin = windowFloor(from, config.cacheFrequency);
         begin <= last && static_cast<int64_t>(starts.size()) < kMaxWindows; begin += config.cacheFrequency) {
        starts.push_back(begin);
        if (begin > INT64_MAX - config.cacheFrequency)
            break;
    }
    return starts;
}

std::vector<string> News::normaliseTags(Container* tags)
{
    std::vector<string> normalised;
    if (tags == nullptr || !tags->isArray())
        return normalised;
    for (Container::iterator it = tags->begin(); it != Container::end(); ++it)
        if ((*it)->isOfType(Container::Node::T_String))
            normalised.push_back((*it)->AsString().toLower());
    std::sort(normalised.begin(), normalised.end(), [](const string& a, const string& b) {
        const size_t shorter = std::min<size_t>(a.size(), b.size());
        const int order = std::memcmp(a.c_str(), b.c_str(), shorter);
        return order != 0 ? order < 0 : a.size() < b.size();
    });
    return normalised;
}

} // namespace tamber

namespace tamber {

News::News() : DataServiceApi(kRow)
{
}

News::~News()
{
    deinit();
}

void News::registerApi()
{
    registerWith<News>(kRow);
}

int32_t News::init(Container&)
{
    if (initialised)
        return 0;
    const int32_t status = initHandlers();
    if (status != 0)
        return status;
    initialised = true;
    getServerConfig(kInitFetchFlags, Context::GetInstance().nextRequestId(), nullptr);
    return 0;
}

void News::deinit()
{
    if (!initialised)
        return;
    deinitHandlers();
    m_configAvailable = false;
    releaseNames();
    initialised = false;
}

void News::onServiceDefsRetrieved(bool isConfigOnly)
{
    APIPluggable::onServiceDefsRetrieved(isConfigOnly);
    const RequestSettings& common = RequestSettings::current();
    const bool precaching = common.precacheMode >= 1;
    if (!isConfigOnly && !precaching)
        getServerConfig(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr);
}

int32_t News::refusal(const char* fullName)
{
    if (!usable(fullName))
        return -111;
    if (!m_configAvailable)
        return -111;
    if (offline())
        return -107;
    return 0;
}

int32_t News::runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                         Completion callback)
{
    if (type == NewsCommand::kGetServerConfig) {
        const int32_t result = runGetServerConfig(flags, requestId);
        return post(type, requestId, flags, result, nullptr, callback);
    }
    if (adminRow(type) != nullptr)
        return runAdminCommand(type, requestId, flags, params, results, callback);
    if (type != NewsCommand::kFindItems && type != NewsCommand::kTriggerEvent)
        return -1;
    if (params == nullptr || results == nullptr) {
        Asserter::fail("params", __LINE__, __FILE__, "News: a queued call without its params");
        return kThreadCommandUnhandled;
    }
    int64_t number = 0;
    string text;
    params->findString(staticstring::literal("itemId"), text);
    int32_t result = 0;
    if (type == NewsCommand::kTriggerEvent) {
        params->findI64(staticstring::literal("eventType"), number);
        result = runTriggerEvent(flags, static_cast<int32_t>(number), text, *results);
    } else {
        const auto read32 = [&](const char* key) {
            int64_t value = 0;
            params->findI64(staticstring(key), value);
            return static_cast<int32_t>(value);
        };
        int64_t lookBack = 0;
        params->findI64(staticstring::literal("lookBackSeconds"), lookBack);
        params->findString(staticstring::literal("locale"), text);
        Container* tags = nullptr;
        params->findContainer(staticstring::literal("tags"), tags);
        result = runFindItems(requestId, flags, read32("startIndex"), read32("count"), lookBack, read32("channelIndex"),
                              read32("contentType"), text, tags != nullptr ? *tags : Container::GetEmpty(), *results);
    }
    return post(type, requestId, flags, result, results, callback);
}

int32_t News::getServerConfig(uint32_t flags, int32_t requestId, Completion callback)
{
    if (!APIManager::GetInstance().isApiRegistered(m_row.apiId))
        return -111;
    if (offline())
        return -107;
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "News::getServerConfig(%08x): Command %d Queued", flags, requestId);
            return queue(NewsCommand::kGetServerConfig, requestId, flags, nullptr, nullptr, callback, true);
        }
        Logger::log(0, "News::getServerConfig(%08x)", flags);
    }
    const int32_t result = runGetServerConfig(flags, requestId);
    return onCommandThread() ? result
                             : deliver(NewsCommand::kGetServerConfig, requestId, flags, result, nullptr, callback);
}

int32_t News::runGetServerConfig(uint32_t flags, int32_t requestId)
{
    Logger::log(0, "News(%08x): Start of getServerConfig...", flags);
    Message message("news", "configs.generate", 1, requestId);
    message.setTokenSelector(12);
    Utility::logMessage(0, kFetchCall, "Message", message);
    Container response;
    int32_t result = send(kFetchCall, message, response, true, 17) < 0 ? -1 : 0;
    Utility::logMessage(0, "tamber::News::getServerConfig", "Response", response);
    Container* header = nullptr;
    int64_t code = 0;
    if (result == 0 && response.findContainer(staticstring::literal("header"), header) != Container::end() &&
        header != nullptr && header->findI64(staticstring::literal("code"), code) != Container::end() && code != 0)
        result = -1;
    if (result == 0) {
        Container* answer = nullptr;
        if (response.findContainer(staticstring::literal("result"), answer) == Container::end() || answer == nullptr)
            result = -102;
        else
            result = parseConfig(*answer, m_config);
        if (result == 0)
            m_configAvailable = true;
    }
    Logger::log(0, "News::getServerConfig: Configuration parsed result=%d (m_configAvailable=%s)", result,
                m_configAvailable ? "true" : "false");
    return result;
}

int32_t News::TriggerEvent(int32_t requestId, uint32_t flags, int32_t eventType, const string& itemId,
                           Container& result, Completion callback)
{
    const int32_t refused = refusal(kTriggerCall);
    if (refused != 0)
        return refused;
    flags = withDefaults(flags);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "News::TriggerEvent(%08x): Command %d Queued", flags, requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            params->insertI64(staticstring::literal("eventType"), eventType);
            params->insertString(staticstring::literal("itemId"), itemId.c_str());
            return queue(NewsCommand::kTriggerEvent, requestId, flags, params, &result, callback, false);
        }
        Logger::log(0, "News::TriggerEvent(%08x)", flags);
    }
    const int32_t code = runTriggerEvent(flags, eventType, itemId, result);
    return onCommandThread() ? code : deliver(NewsCommand::kTriggerEvent, requestId, flags, code, &result, callback);
}

int32_t News::runTriggerEvent(uint32_t flags, int32_t eventType, const string& itemId, Container& result)
{
    constexpr int32_t kEventCount = static_cast<int32_t>(sizeof(kEventNames) / sizeof(kEventNames[0]));
    if (eventType < 0 || eventType >= kEventCount || itemId.empty()) {
        result.clear(Container::kOwnedBySdk, false);
        writeInvalidParameters(result, m_row.sourcePath, 993);
        Utility::logMessage(0, kTriggerCall, "Response", result);
        return -103;
    }
    Logger::log(0, "News(%08x): Start of TriggerEvent...", flags);
    result.clear(Container::kOwnedBySdk, false);
    const char* name = kEventNames[eventType];
    Logger::log(0, "News::TriggerEvent: Queuing telemetry event %s (itemId=%s)", name, itemId.c_str());
    Container* event = Container::create();
    if (event == nullptr)
        return -109;
    event->insertString(staticstring::literal("eventName"), name);
    event->insertString(staticstring::literal("itemId"), itemId.c_str());
    const int32_t queued = Telemetry::queueInternalEvent(event);
    int32_t code = 0;
    if (queued < 0) {
        Logger::log(3, "News::TriggerEvent: Failed to queue telemetry event %s (result=%d)", name, queued);
        code = -1;
    }
    Logger::log(0, "News::TriggerEvent: queueSimpleInternalEvent('%s', '%s') => result=%d", name, itemId.c_str(),
                queued);
    return code;
}

} // namespace tamber
