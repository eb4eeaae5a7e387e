#pragma once
// The news service's client: its configuration (channels and time windows) fetched from the
// service, the current and recently ended items of one channel and locale found over those
// windows in one coalesced request, and telemetry of the items handed out and read.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class News : public DataServiceApi, public HeapSingleton<News> {
public:
    struct Config {
        struct ChannelInfo {
            string channelId;
            string name;
            bool timeSensitive = false;
            int64_t onlineTtl = 0;
            int64_t offlineTtl = 0;
        };
        int32_t maxItems = 0;
        int64_t cacheFrequency = 0;
        int64_t lookBackMax = 0;
        int64_t lookAheadMax = 0;
        int64_t onlineTtl = 0;
        int64_t offlineTtl = 0;
        std::vector<ChannelInfo> channels;
    };

    // The most windows one items request may hold; a configuration needing more is refused.
    static constexpr int64_t kMaxWindows = 1024;

    // The service's configuration "result" into out, replaced only on success: 0, or -102 for a
    // missing or mistyped key, an empty channel list, or window values that could not be walked
    // safely (a width of 0 or less, negative reaches, too many windows, 64-bit overflow).
    static int32_t parseConfig(Container& result, Config& out);
    // The window starts from floor(now - lookBack) to floor(now + lookAheadMax), each a multiple
    // of the width; the look-back is clamped to 0 .. lookBackMax. Empty when the sums overflow.
    static std::vector<int64_t> windowStarts(const Config& config, int64_t now, int64_t lookBackSeconds);
    // The string elements of an array, lower-cased (ASCII) and sorted by byte; others dropped.
    static std::vector<string> normaliseTags(Container* tags);

    static const DataServiceRow kRow;

    News();
    ~News() override;

    static void registerApi();

    // Registers the handlers, then fetches the configuration once (its result is not the init's).
    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t getStatus() override { return initialised ? 0 : -2; }
    // Outside pre-cache mode a full set of definitions fetches the configuration again.
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                       Completion callback) override;

    // Fetches and parses "configs.generate": 101 queued, 0 parsed, -1 failed, -102 malformed
    // (the configuration held before stays), -107 offline, -111 not usable.
    int32_t getServerConfig(uint32_t flags, int32_t requestId, Completion callback);
    // The items of one channel and locale, paged by startIndex and count: 101 queued, 0, 105
    // some windows failed, -100 none left, -102 a malformed answer, -103 invalid parameters.
    int32_t FindItems(int32_t requestId, uint32_t flags, int32_t startIndex, int32_t count, int64_t lookBackSeconds,
                      int32_t channelIndex, int32_t contentType, const string& locale, Container& tags,
                      Container& result, Completion callback);
    // Reports an item as read (event type 0): 101 queued, 0, -1 refused by telemetry, -103.
    int32_t TriggerEvent(int32_t requestId, uint32_t flags, int32_t eventType, const string& itemId, Container& result,
                         Completion callback);

    // The administration calls: the caller's params container is the message, sent with the
    // SDK's header for the exchange only; the service's answer lands in result. 0, 101 queued,
    // -1 refused by the service, -107 offline, -109, -111 not usable, or the REST failure.
    using AdminCall = int32_t (News::*)(uint32_t flags, int32_t requestId, Container& params, Container& result,
                                        Completion callback);
    int32_t CreateNewsItem(uint32_t flags, int32_t requestId, Container& params, Container& result,
                           Completion callback);
    int32_t GetNewsItem(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t UpdateNewsItem(uint32_t flags, int32_t requestId, Container& params, Container& result,
                           Completion callback);
    int32_t DeleteNewsItem(uint32_t flags, int32_t requestId, Container& params, Container& result,
                           Completion callback);
    int32_t FindNewsItems(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t CreateChannel(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t GetChannel(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t UpdateChannel(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t DeleteChannel(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t FindChannels(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t CreateConfig(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t GetConfig(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t UpdateConfig(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t DeleteConfig(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t FindConfigs(uint32_t flags, int32_t requestId, Container& params, Container& result, Completion callback);
    int32_t adminPassThrough(const char* action, int32_t actionVersion, int32_t commandType, uint32_t flags,
                             int32_t requestId, Container& params, Container& result, Completion callback);

    // One administration call: its command type, action and public call.
    struct AdminRow {
        int32_t commandType;
        const char* action;
        AdminCall call;
    };
    static const AdminRow kAdminRows[15];
    // The row of a command type; null outside 4 .. 18.
    static const AdminRow* adminRow(int32_t commandType);

    bool configAvailable() const { return m_configAvailable; }
    const Config& config() const { return m_config; }

private:
    // Entry checks of the public calls: 0 to go on, else the result.
    int32_t refusal(const char* fullName);
    int32_t runGetServerConfig(uint32_t flags, int32_t requestId);
    int32_t runFindItems(int32_t requestId, uint32_t flags, int32_t startIndex, int32_t count, int64_t lookBackSeconds,
                         int32_t channelIndex, int32_t contentType, const string& locale, Container& tags,
                         Container& result);
    // The steps of a find: one request per cache window, the batch sent and checked, and the
    // items of the locale handed out from the startIndex on.
    int32_t buildFindBatch(int32_t requestId, int32_t contentType, const Config::ChannelInfo& channel,
                           const std::vector<string>& tags, const std::vector<int64_t>& starts, Container& batch);
    int32_t sendFindBatch(uint32_t flags, size_t windows, Container& batch, Container& answer,
                          std::vector<Container*>& kept);
    int32_t handOutFoundItems(const std::vector<Container*>& kept, int64_t now, int64_t lookBack, int32_t startIndex,
                              int32_t count, bool timeSensitiveChannel, const string& locale, Container& handed,
                              int32_t& added);
    int32_t runTriggerEvent(uint32_t flags, int32_t eventType, const string& itemId, Container& result);
    // A queued administration call on the command thread.
    int32_t runAdminCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                            Completion callback);

    Config m_config;
    // Written by a fetch on the command thread, read by callers on theirs.
    std::atomic<bool> m_configAvailable{false};
};

} // namespace tamber
