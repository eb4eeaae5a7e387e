// Finding items: the call's checks, one coalesced request over the windows, the answer's
// checks, and the walk that filters, drops duplicates, pages and hands items out.
#include <set>
#include <string>

#include "Tamber/API/News/News.h"
#include "Tamber/API/News/NewsCommands.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

constexpr const char* kFindCall = "tamber::News::FindItems";
constexpr int32_t kPartialSuccess = 4;

bool childOf(Container& from, const char* key, bool array, Container*& out)
{
    out = nullptr;
    return from.findContainer(staticstring(key), out) != Container::end() && out != nullptr && out->isArray() == array;
}

bool intOf(Container& from, const char* key, int64_t& out)
{
    return from.findI64(staticstring(key), out) != Container::end();
}

bool isItemRecord(Container::Node& node)
{
    Container* item = node.isOfType(Container::Node::T_Container) ? node.AsContainer() : nullptr;
    if (item == nullptr || item->isArray())
        return false;
    string id;
    int64_t date = 0;
    Container* content = nullptr;
    return item->findString(staticstring::literal("itemId"), id) != Container::end() &&
           childOf(*item, "content", false, content) && intOf(*item, "startDate", date) &&
           intOf(*item, "endDate", date);
}

// One answer entry: its result array when it is usable, an empty window made empty, else null.
Container* checkedEntry(Container::Node& node)
{
    Container* entry = node.isOfType(Container::Node::T_Container) ? node.AsContainer() : nullptr;
    Container* header = nullptr;
    int64_t code = 0;
    if (entry == nullptr || entry->isArray() || !childOf(*entry, "header", false, header) ||
        !intOf(*header, "code", code))
        return nullptr;
    int64_t detail = 0;
    intOf(*header, "detailedCode", detail);
    if (code == 10000 && detail == 10009) {
        Container* none = Container::create();
        Container* params = Container::create();
        if (none == nullptr || params == nullptr) {
            Container::destroy(none);
            Container::destroy(params);
            return nullptr;
        }
        none->m_isArray = 1;
        params->insertI64(staticstring::literal("count"), 0);
        entry->erase(staticstring::literal("result"));
        entry->erase(staticstring::literal("params"));
        entry->insert(staticstring::literal("result"), none);
        entry->insert(staticstring::literal("params"), params);
    } else if (code != 0 || detail != 0) {
        return nullptr;
    }
    Container* items = nullptr;
    if (!childOf(*entry, "result", true, items))
        return nullptr;
    for (Container::iterator it = items->begin(); it != Container::end(); ++it)
        if (!isItemRecord(**it))
            return nullptr;
    return items;
}

// The copy handed out: no "options", "content" holding the one locale.
Container* handedOutCopy(Container& item, const string& locale)
{
    Container* copy = Container::createCopy(item);
    if (copy == nullptr)
        return nullptr;
    copy->erase(staticstring::literal("options"));
    Container* content = nullptr;
    copy->findContainer(staticstring::literal("content"), content);
    if (content != nullptr) {
        for (Container::iterator it = content->begin(); it != Container::end();)
            it = it.key() == staticstring(locale.c_str()) ? ++it : content->erase(it);
        if (content->size() != 1)
            Asserter::fail("content->size() == 1", __LINE__, __FILE__, "News: one locale per item");
    }
    return copy;
}

} // namespace

int32_t News::FindItems(int32_t requestId, uint32_t flags, int32_t startIndex, int32_t count, int64_t lookBackSeconds,
                        int32_t channelIndex, int32_t contentType, const string& locale, Container& tags,
                        Container& result, Completion callback)
{
    const int32_t refused = refusal(kFindCall);
    if (refused != 0)
        return refused;
    flags = withDefaults(flags);
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "News::FindItems(%08x): Command %d Queued", flags, requestId);
            Container* params = Container::create();
            Container* tagsCopy = Container::createCopy(tags);
            if (params == nullptr || tagsCopy == nullptr) {
                Container::destroy(params);
                Container::destroy(tagsCopy);
                return -109;
            }
            params->insertI64(staticstring::literal("contentType"), contentType);
            params->insertI64(staticstring::literal("lookBackSeconds"), lookBackSeconds);
            params->insertString(staticstring::literal("locale"), locale.c_str());
            if (params->insert(staticstring::literal("tags"), tagsCopy) == Container::end())
                Container::destroy(tagsCopy);
            params->insertInt(staticstring::literal("channelIndex"), channelIndex);
            params->insertInt(staticstring::literal("startIndex"), startIndex);
            params->insertInt(staticstring::literal("count"), count);
            return queue(NewsCommand::kFindItems, requestId, flags, params, &result, callback, true);
        }
        Logger::log(0, "News::FindItems(%08x)", flags);
    }
    const int32_t code = runFindItems(requestId, flags, startIndex, count, lookBackSeconds, channelIndex, contentType,
                                      locale, tags, result);
    return onCommandThread() ? code : deliver(NewsCommand::kFindItems, requestId, flags, code, &result, callback);
}

int32_t News::runFindItems(int32_t requestId, uint32_t flags, int32_t startIndex, int32_t count,
                           int64_t lookBackSeconds, int32_t channelIndex, int32_t contentType, const string& locale,
                           Container& tags, Container& result)
{
    Logger::log(0, "News(%08x): Start of FindItems...", flags);
    const int64_t now = Utility::getTime();
    result.clear(Container::kOwnedBySdk, false);
    const int64_t channels = static_cast<int64_t>(m_config.channels.size());
    if (locale.size() < 2 || channelIndex < 0 || channelIndex >= channels || startIndex < 0 ||
        startIndex >= m_config.maxItems || count < 1) {
        writeInvalidParameters(result, m_row.sourcePath, 549);
        Utility::logMessage(0, kFindCall, "Response", result);
        return -103;
    }
    const std::vector<string> normalised = normaliseTags(&tags);
    count = std::min(count, m_config.maxItems - startIndex);
    const int64_t lookBack = lookBackSeconds < 0 ? 0 : std::min(lookBackSeconds, m_config.lookBackMax);
    const Config::ChannelInfo channel = m_config.channels[static_cast<size_t>(channelIndex)];
    const std::vector<int64_t> starts = windowStarts(m_config, now, lookBack);

    Container batch;
    Container answer;
    if (const int32_t built = buildFindBatch(requestId, contentType, channel, normalised, starts, batch); built != 0)
        return built;
    std::vector<Container*> kept;
    int32_t code = starts.empty() ? -1 : sendFindBatch(flags, starts.size(), batch, answer, kept);
    if (code != 0 && code != 105) {
        result.clear(Container::kOwnedBySdk, false);
        Utility::logMessage(0, kFindCall, "Response", result);
        return code;
    }

    Container* header = Container::create();
    Container* params = Container::create();
    Container* handed = Container::create();
    if (header == nullptr || params == nullptr || handed == nullptr) {
        Container::destroy(header);
        Container::destroy(params);
        Container::destroy(handed);
        return -109;
    }
    handed->m_isArray = 1;
    result.insert(staticstring::literal("header"), header);
    result.insert(staticstring::literal("params"), params);
    result.insert(staticstring::literal("result"), handed);

    int32_t added = 0;
    if (handOutFoundItems(kept, now, lookBack, startIndex, count, channel.timeSensitive, locale, *handed, added) != 0)
        return -109;
    if (added >= 1) {
        const int32_t written = std::min(count, added);
        params->insertI64(staticstring::literal("count"), written);
        params->insertBool(staticstring::literal("hasMore"), added >= count + 1);
        Logger::log(0, "News found %d items, hasMore=%s", written, added >= count + 1 ? "true" : "false");
    } else {
        result.clear(Container::kOwnedBySdk, false);
        code = -100;
        Logger::log(0, "News could not find any items, or every item has been filtered");
    }
    Utility::logMessage(0, kFindCall, "Response", result);
    return code;
}

int32_t News::buildFindBatch(int32_t requestId, int32_t contentType, const Config::ChannelInfo& channel,
                             const std::vector<string>& tags, const std::vector<int64_t>& starts, Container& batch)
{
    Container* requests = Container::create();
    if (requests == nullptr)
        return -109;
    requests->m_isArray = 1;
    batch.insert(staticstring::literal("requests"), requests);
    for (const int64_t begin : starts) {
        Message message("news", "items.find", 2, requestId);
        message.setTokenSelector(10);
        Container* params = message.params();
        if (params == nullptr)
            return -109;
        params->insertI64(staticstring::literal("contentType"), contentType);
        params->insertString(staticstring::literal("channelId"), channel.channelId.c_str());
        if (!tags.empty()) {
            Container* list = Container::create();
            if (list != nullptr) {
                list->m_isArray = 1;
                for (const string& tag : tags)
                    list->pushBackString(tag.c_str());
                if (params->insert(staticstring::literal("tags"), list) == Container::end())
                    Container::destroy(list);
            }
        }
        params->insertI64(staticstring::literal("windowBegin"), begin);
        params->insertI64(staticstring::literal("windowEnd"), begin + m_config.cacheFrequency - 1);
        Container* copy = Container::createCopy(message);
        if (copy == nullptr || requests->pushBackContainer(copy) == Container::end()) {
            Container::destroy(copy);
            return -109;
        }
    }
    return 0;
}

// 0 (105 for a partial answer) with each window's items in kept, else the result.
int32_t News::sendFindBatch(uint32_t flags, size_t windows, Container& batch, Container& answer,
                            std::vector<Container*>& kept)
{
    batch.insertI64(staticstring::literal("count"), static_cast<int64_t>(windows));
    Logger::logContainer(0, batch, 0);
    RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
    const int32_t sent = rest != nullptr ? rest->coaRequest(getServiceName(), kFindCall, m_restUrl, batch, answer, true,
                                                            (flags & kCallCacheOnly) != 0 ? 1 : 17)
                                         : -1;
    Logger::logContainer(0, answer, 0);
    Container* responses = nullptr;
    if (sent <= -2)
        return failureOf(answer, kFindCall);
    if (!childOf(answer, "responses", true, responses) || responses->size() != windows) {
        Asserter::fail("responseArray->isArray() && responseArray->size() == requestArray.size()", __LINE__, __FILE__,
                       "News: one answer per window");
        return -102;
    }
    for (Container::iterator it = responses->begin(); it != Container::end(); ++it) {
        Container* items = checkedEntry(**it);
        if (items == nullptr)
            return -102;
        kept.push_back(items);
    }
    if (sent < 0)
        return -1;
    return sent == kPartialSuccess ? 105 : 0;
}

// The live items of the locale (and those ended within the look-back, unless time-sensitive),
// each once, from startIndex on; one more than count tells that there are more. Each handed out
// item is told to telemetry. 0, or -109.
int32_t News::handOutFoundItems(const std::vector<Container*>& kept, int64_t now, int64_t lookBack, int32_t startIndex,
                                int32_t count, bool timeSensitiveChannel, const string& locale, Container& handed,
                                int32_t& added)
{
    int32_t position = 0;
    bool done = false;
    std::set<std::string> seen;
    const staticstring localeKey(locale.c_str());
    for (Container* items : kept) {
        for (Container::iterator it = items->begin(); it != Container::end() && !done; ++it) {
            Container& item = *(*it)->AsContainer();
            int64_t startDate = 0;
            int64_t endDate = 0;
            intOf(item, "startDate", startDate);
            intOf(item, "endDate", endDate);
            if (startDate > now)
                continue;
            Container* content = nullptr;
            Container* localised = nullptr;
            item.findContainer(staticstring::literal("content"), content);
            if (content == nullptr || content->findContainer(localeKey, localised) == Container::end() ||
                localised == nullptr)
                continue;
            bool timeSensitive = timeSensitiveChannel;
            Container* options = nullptr;
            if (childOf(item, "options", false, options))
                options->findBool(staticstring::literal("timeSensitive"), timeSensitive);
            const bool current = endDate >= now;
            const bool recentlyEnded = endDate < now && endDate >= now - lookBack && !timeSensitive;
            if (!current && !recentlyEnded)
                continue;
            string id;
            item.findString(staticstring::literal("itemId"), id);
            if (seen.count(id.c_str()) != 0)
                continue;
            if (position < startIndex) {
                ++position;
                continue;
            }
            if (added >= count) {
                done = true;
                ++added;
                ++position;
                break;
            }
            Container* copy = handedOutCopy(item, locale);
            if (copy == nullptr)
                return -109;
            seen.insert(id.c_str());
            if (handed.pushBackContainer(copy) == Container::end())
                Container::destroy(copy);
            Container* event = Container::create();
            if (event == nullptr)
                return -109;
            event->insertString(staticstring::literal("eventName"), "NewsPublished");
            event->insertString(staticstring::literal("itemId"), id.c_str());
            const int32_t queued = Telemetry::queueInternalEvent(event);
            Logger::log(0, "News::FindItems: queueSimpleInternalEvent('%s', '%s') => result=%d", "NewsPublished",
                        id.c_str(), queued);
            if (queued < 0)
                Logger::log(2, "News::FindItems: Failed to queue telemetry event %s (result=%d)", "NewsPublished",
                            queued);
            ++added;
            ++position;
        }
        if (done)
            break;
    }
    return 0;
}

} // namespace tamber
