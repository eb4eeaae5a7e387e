#pragma once
// The plain arithmetic of the session heartbeat: its settings and their
// ranges, the timer delays, the lengthening interval while offline, the shortened time-outs,
// the token list that one token per heartbeat walks through and the refresh window.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tamber {

class Container;

// The tokens of one holder; the selector is the token store's for the access token (1 the
// player's, 4 the application's, 7 a session's).
struct TokenPair {
    std::string accessToken;
    int64_t accessExpiry = 0;
    std::string refreshToken;
    int64_t refreshExpiry = 0;
    int32_t selector = 0;
};

struct HeartbeatToken : TokenPair {
    bool stale = true;
};

// The held tokens in heartbeat order and the index of the next one to carry.
class HeartbeatTokenList {
public:
    // Entries whose access token no pair has any more leave (the last entry moves into the
    // gap); new pairs are appended; the index follows the entries it pointed past.
    void update(const std::vector<TokenPair>& pairs);
    // The entry to carry now (the index wraps to 0 past the end), or null for an empty list.
    const HeartbeatToken* current();
    void advance() { ++index; }
    void clear()
    {
        entries.clear();
        index = 0;
    }

    std::vector<HeartbeatToken> entries;
    uint64_t index = 0;
};

// The sizes of the token list at the last five heartbeats.
struct TokenCountHistory {
    uint64_t values[5] = {};
    uint64_t next = 0;
    // Records n and answers the refresh window in seconds for that interval.
    int64_t window(uint64_t n, uint32_t interval);
};

// The timer thread reads the interval while the command thread applies an answer.
struct HeartbeatSettings {
    std::atomic<uint32_t> interval{30};
    std::atomic<uint32_t> slowInterval{60};
    std::atomic<uint32_t> maxFailures{3};
    int32_t minHBConnectTimeout = 10;
    int32_t minHBRequestTimeout = 15;
};

// The values a client configuration last set (0: none); they outlive the Session object.
struct ConfiguredHeartbeat {
    int32_t interval = 0;
    int32_t slowInterval = 0;
    int32_t maxFailures = 0;
};
ConfiguredHeartbeat& configuredHeartbeat();

namespace HeartbeatMath {

// Any integer into the range (the answers come from outside: nothing overflows).
uint32_t clampInterval(int64_t seconds);
uint32_t clampSlowInterval(int64_t seconds);
uint32_t clampMaxFailures(int64_t count);
int32_t clampConnectTimeout(int64_t seconds);
int32_t clampRequestTimeout(int64_t seconds);
// 1 s plus up to the interval plus up to one more second of jitter (from the two draws).
uint64_t firstDelayMs(uint32_t interval, uint32_t drawA, uint32_t drawB);
// The interval plus up to one second of jitter.
uint64_t nextDelayMs(uint32_t interval, uint32_t draw);
// A quarter longer, at most the slow interval.
uint32_t slower(uint32_t interval, uint32_t slowInterval);
// ceil(interval x factor) within lower and upper, in whole seconds.
int32_t shortenedTimeout(uint32_t interval, int32_t upper, float factor, int32_t lower);

} // namespace HeartbeatMath

} // namespace tamber
