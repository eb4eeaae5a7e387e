#pragma once
// The news service's client. Built so far: its configuration (channels and time windows) read
// from the service's answer, and the window starts and tags one items request is made of.
// The API object itself (fetching, finding items, telemetry of handed-out items) comes later.
#include <cstdint>
#include <vector>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class News {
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
};

} // namespace tamber
