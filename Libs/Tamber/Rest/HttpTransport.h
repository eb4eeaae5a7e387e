#pragma once
// The SDK's one HTTP transport: posts a request's JSON text (or issues a GET) over one kept
// libcurl handle, verifying the server against the bundle in the certificate folder. Callers
// serialise transfers (the REST engine's lock); the transport takes no lock of its own.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

// What the last transfer did, as the REST engine's statistics take it.
struct TransferStatistics {
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t elapsedMs = 0;
    bool failed = false;
    bool tlsFailure = false;
    bool timedOut = false;
};

class Rest {
public:
    // An answer past this size aborts the transfer: a hostile server cannot fill memory.
    static constexpr uint64_t kMaxResponseBytes = uint64_t{16} * 1024 * 1024;
    static constexpr uint64_t kBundlePathLimit = 511;

    // Results: 0 status 200, -4 status 400 with a body, -1 no body, -2 another status,
    // -3 the transfer itself failed (or was refused before it began).
    static int32_t transfer(const char* url, const char* body, uint64_t bodyLength, string& response,
                            const char* userAgent, int32_t& httpStatus, bool trace, bool traceToFile,
                            const char* tracePath, bool get);
    static bool perform(const char* url, const char* body, uint64_t bodyLength, string& response, int32_t& httpStatus,
                        bool get);
    static bool setHeaders(bool noExpect, bool json);
    static void setSecureTransport(const char* url);
    static void setDebugging(bool traceToFile, bool trace, const char* tracePath);
    // Forced, or in cooperative request mode, the handle (and its connection) goes.
    static void close(bool force);
    static bool open();

    // Plain http only to a local name (a local discovery host included); the transfer then
    // connects only to a loopback address.
    static bool isAllowedUrl(const char* url);
    // The URL as log lines name the service: scheme, host, port and path, no query or user part.
    static string shownUrl(const char* url);

    // The REST engine's settings the transfer reads.
    static void setTimeouts(int32_t connectSeconds, int32_t requestSeconds);
    static void setCooperativeRequestMode(bool on);
    static bool cooperativeRequestMode();
    static const TransferStatistics& lastTransfer();

    // Tests only: millisecond time-outs in place of the seconds above (0 0 goes back).
    static void setTimeoutsForTests(int32_t connectMs, int32_t requestMs);
    // Tests only: a lower answer limit in place of kMaxResponseBytes (0 goes back), so that an
    // oversized answer need not be sixteen MiB long.
    static void setResponseLimitForTests(uint64_t bytes);
    // Tests only: one "host:port:address" entry that pins a name (libcurl's resolve list); null drops it.
    static void setResolveForTests(const char* entry);
    // Tests only: the handle closed and the process-wide bundle and trace flags as at start.
    static void resetForTests();
};

} // namespace tamber
