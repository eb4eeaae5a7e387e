#include "Tamber/API/News/News.h"

#include <algorithm>
#include <cstring>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {

namespace {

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
