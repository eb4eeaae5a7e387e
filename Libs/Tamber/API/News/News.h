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
    int32_t TriggerEvent(int32_t requestId, uint32_t flags, int32_t eventType, const string& itemId,
                         Container& result, Completion callback);

    bool configAvailable() const { return m_configAvailable; }
    const Config& config() const { return m_config; }

private:
    // Entry checks of the public calls: 0 to go on, else the result.
    int32_t refusal(const char* fullName);
    int32_t runGetServerConfig(uint32_t flags, int32_t requestId);
    int32_t runFindItems(int32_t requestId, uint32_t flags, int32_t startIndex, int32_t count, int64_t lookBackSeconds,
                         int32_t channelIndex, int32_t contentType, const string& locale, Container& tags,
                         Container& result);
    int32_t runTriggerEvent(uint32_t flags, int32_t eventType, const string& itemId, Container& result);

    Config m_config;
    // Written by a fetch on the command thread, read by callers on theirs.
    std::atomic<bool> m_configAvailable{false};
};

} // namespace tamber
