#pragma once
// The one road to the publisher's services. An API builds a message, names its service and
// endpoint, and Request does the rest under the REST lock: puts the access token in, answers
// from the response cache when the flags allow, refuses when the network may not be used,
// posts the JSON, judges the answer, refreshes the token once when the service asks, stores
// the answer or falls back on a cached one. Every failure also lands in the response header.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;
struct CacheKeys;

// How a request may use the cache and the network.
enum : uint32_t {
    TAMBER_REQ_CACHE_READ = 0x001,
    TAMBER_REQ_CACHE_FALLBACK = 0x002,
    TAMBER_REQ_CACHE_STALE = 0x004,
    TAMBER_REQ_FORCE_NETWORK = 0x008,
    TAMBER_REQ_NETWORK = 0x010,
    TAMBER_REQ_NO_SESSION_TRACKING = 0x020,
    TAMBER_REQ_NO_CACHE_STORE = 0x040,
    TAMBER_REQ_NO_CACHE_ERRORS = 0x080,
    TAMBER_REQ_HTTP_GET = 0x100,
};

// Sums since the telemetry service last read them.
struct RequestStatistics {
    int64_t totalTime = 0;
    int64_t uploadSize = 0;
    int64_t downloadSize = 0;
    int64_t bandwidthUp = 0;
    int64_t bandwidthDown = 0;
    int32_t numRequests = 0;
    int32_t numErrors = 0;
    int32_t numTimeouts = 0;
    int32_t numSSLErrors = 0;
};

class RestRequest : public APIPluggable, public HeapSingleton<RestRequest> {
public:
    // 4 MiB less 256: a longer message is refused before any transfer.
    static constexpr uint64_t kMaxMessageBytes = 4194048;

    RestRequest() { m_lock.init(); }
    ~RestRequest() override;

    static void registerApi();

    // Results: 0 answered, 1 from the cache, 2 warning, 3 cached warning; -1 not sent or not
    // delivered, -2 no payload, -3 HTTP status, -4 service error, -5 cached error, -7 token
    // refresh failed, -8 too large, -9 not JSON, -10 wrong context.
    int32_t Request(const string& serviceName, const char* caller, const string& endpoint, Container& message,
                    Container& response, bool refreshAllowed, uint32_t flags);
    static bool isCachedResponse(Container& response);
    // Several messages to one service in one transfer: batch {"count", "requests"}, answer
    // {"responses", "count"} in the batch's order. Results: 1 all from the cache, 4 some
    // answers failed, -1 invalid batch or every answer failed, -7 refresh failed, -8 too
    // large, -9 not a batch answer, -11 refused or not matching what was sent.
    int32_t coaRequest(const string& serviceName, const char* caller, const string& endpoint, Container& batch,
                       Container& response, bool refreshAllowed, uint32_t flags);

    void recordTransfer(uint64_t sent, uint64_t received, uint64_t elapsedMs, bool failed, bool tlsFailure,
                        bool timedOut);
    // False while a request holds the lock (it does not wait) or before init; else the sums, zeroed.
    bool getStatistics(RequestStatistics& out);

    void setConnectTimeout(int32_t seconds);
    void setRequestTimeout(int32_t seconds);
    // Off closes the transport (its handle, header list and trace file); on opens it again.
    bool setNetworkEnabled(bool enabled);
    // Each transfer then brings its own handle and connection.
    void setCooperativeRequestMode(bool on);

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t getStatus() override { return initialised ? 0 : 1; }
    void onPortvaneOnline() override;
    void onPortvaneOffline() override;
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    void onClientConfig(Container* config) override;
    const string& getName() override;
    const string& getServiceName() override;
    int32_t getApiId() override { return TAMBER_API_RestRequest; }

    CriticalSection& lock() { return m_lock; }

    // Read by the connection-mode query on any thread.
    std::atomic<bool> m_isPortvaneOnline{false};
    bool m_transportSuspended = false;
    bool m_cooperativeRequestMode = false;
    string m_language;
    // The heartbeat shortens both around its request while other threads may be sending.
    std::atomic<int32_t> m_connectTimeout{30};
    int32_t m_minConnectTimeout = 10;
    int32_t m_defaultConnectTimeout = 30;
    std::atomic<int32_t> m_requestTimeout{30};
    int32_t m_minRequestTimeout = 15;
    int32_t m_defaultRequestTimeout = 30;
    // Set through the core API's debug value 2: a canned body replaces each answer.
    int32_t m_selfCheckMode = 0;

private:
    struct Pass;
    struct Coalesced;

    bool resolveTokens(Container& message, Pass& pass);
    bool cacheAnswers(const string& serviceName, Container& message, Container& response, Pass& pass);
    bool reachable(const string& serviceName, const string& endpoint, Container& response, Pass& pass);
    bool checkTokens(Container& header, Pass& pass);
    bool refreshWithRetry(Container& header, Pass& pass, Container& response);
    int32_t send(const char* caller, const string& endpoint, Container& message, Container& response, Pass& pass);
    bool evaluateResponse(Container& response, Pass& pass);
    void finishWithCache(const string& serviceName, Container& message, Container& response, Pass& pass);
    bool substitute(Pass& pass);

    CriticalSection m_lock;
    RequestStatistics m_statistics;
};

} // namespace tamber
