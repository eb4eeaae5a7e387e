/*
 * Sends one HTTP request at a time through a single libcurl easy handle and reports a small result
 * code, the HTTP status and transfer statistics. transfer() drives the work: it vets the URL,
 * opens or reuses the handle, resets it, sets TLS, tracing and headers, lets perform() run the
 * request, then calls close(). These steps share g_state, so calls must not overlap. Plain http is
 * held to the local machine twice, by host name before the transfer and by socket address at
 * connect time. The callbacks run inside curl_easy_perform and steer it through their return
 * values, which perform() turns into statistics and log lines.
 */
#include "Tamber/Rest/HttpTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <curl/curl.h>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

namespace {

constexpr int32_t kLevelError = 3;
constexpr int32_t kLevelFatal = 4;

// Process-wide, as one transfer runs at a time under the caller's lock.
struct TransportState {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    FILE* traceFile = nullptr;
    // True until the first attempt to open a trace file, which truncates; later opens append, so
    // one run's transfers collect in one file.
    bool traceFirstOpen = true;
    bool bundlePathComputed = false;
    bool bundlePathUsable = false;
    char bundlePath[Rest::kBundlePathLimit + 1] = {};
    // Stays true while the bundle has not been found, so each https transfer looks again and a
    // bundle that arrives late is still picked up.
    bool bundleCheckPending = true;
    bool bundleFound = false;
    // Set at the end of the first https setup whether or not the bundle was found, which keeps the
    // missing-bundle line to one log entry.
    bool failureReported = false;
    // The REST engine's defaults until it sets its own.
    int32_t connectSeconds = 30;
    int32_t requestSeconds = 30;
    // In milliseconds. Once either test value is above 0, perform() uses both of them and ignores
    // the seconds above.
    int32_t connectMsForTests = 0;
    int32_t requestMsForTests = 0;
    // 0 means no override: writeCallback then applies Rest::kMaxResponseBytes.
    uint64_t responseLimitForTests = 0;
    curl_slist* resolveForTests = nullptr;
    // When on, close() drops the handle after each transfer, and its open connections with it.
    bool cooperative = false;
    TransferStatistics last;
};
// constinit guarantees compile-time initialisation, so the state is ready before any dynamic
// initialiser could use it.
constinit TransportState g_state;

// Where the answer goes, and whether it outgrew the limit.
struct ResponseSink {
    string* response = nullptr;
    bool overLimit = false;
};

// libcurl may call this many times per answer. Any return value other than the chunk's size makes
// it abort with a write error, so returning 0 for a non-empty chunk is how the transfer is
// stopped.
size_t writeCallback(char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<ResponseSink*>(userData);
    if (data == nullptr || sink == nullptr || sink->response == nullptr)
        return 0;
    const uint64_t bytes = uint64_t{size} * count;
    const uint64_t limit = g_state.responseLimitForTests != 0 ? g_state.responseLimitForTests : Rest::kMaxResponseBytes;
    // The subtraction cannot wrap, as the size was just checked against the limit, and no sum is
    // formed that could overflow. With a limit of 10 and 8 bytes held, a chunk of 2 fits and a
    // chunk of 3 is refused whole. Text the caller's string held beforehand counts too.
    if (sink->response->size() > limit || bytes > limit - sink->response->size()) {
        if (!sink->overLimit)
            Logger::log(kLevelError, "HTTP_ERROR: answer exceeds the %llu byte limit, transfer stopped.",
                        static_cast<unsigned long long>(limit));
        sink->overLimit = true;
        return 0;
    }
    const uint64_t before = sink->response->size();
    sink->response->appendBytes(data, bytes);
    // A buffer that could not grow ends the transfer rather than losing part of the answer.
    return sink->response->size() == before + bytes ? bytes : 0;
}

// libcurl's trace, headers and its own remarks only: bodies carry tokens.
int traceCallback(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    auto* file = static_cast<FILE*>(userData);
    if (file == nullptr)
        return 0;
    const char* prefix = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
        prefix = "* ";
        break;
    case CURLINFO_HEADER_IN:
        prefix = "< ";
        break;
    case CURLINFO_HEADER_OUT:
        prefix = "> ";
        break;
    // The remaining types are body and TLS data in both directions, which are dropped here.
    default:
        return 0;
    }
    std::fputs(prefix, file);
    // The data carries no terminating zero, so it is written by length.
    std::fwrite(data, 1, size, file);
    return 0;
}

// The trace file may hold account data: created 0600.
FILE* openTraceFile(const char* path, bool truncate)
{
    // O_CLOEXEC keeps the descriptor out of programs the process may start.
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0600);
    if (descriptor < 0)
        return nullptr;
    FILE* file = ::fdopen(descriptor, truncate ? "w" : "a");
    // The stream owns the descriptor only once fdopen succeeds; until then it has to be closed by
    // hand.
    if (file == nullptr)
        ::close(descriptor);
    return file;
}

bool isLoopbackHost(const char* host)
{
    static constexpr const char kLocalSuffix[] = ".localhost";
    static constexpr const char kLocalDiscovery[] = "local.portvane";
    const size_t length = std::strlen(host);
    const size_t suffixLength = sizeof(kLocalSuffix) - 1;
    const size_t discoveryLength = sizeof(kLocalDiscovery) - 1;
    if (std::strcmp(host, "127.0.0.1") == 0 || strcasecmp(host, "localhost") == 0)
        return true;
    // Needs at least one character before the suffix: "api.localhost" has 13 characters, the
    // suffix 10, so the comparison starts at index 3. A bare ".localhost" does not match.
    if (length > suffixLength && strcasecmp(host + length - suffixLength, kLocalSuffix) == 0)
        return true;
    // The character after the 14 matched ones must end the name or start a new label, so
    // "local.portvanex" fails. Reading it stays in bounds because the match proves the host has at
    // least 14 characters.
    return strncasecmp(host, kLocalDiscovery, discoveryLength) == 0 &&
           (host[discoveryLength] == '\0' || host[discoveryLength] == '.');
}

bool isLoopbackAddress(const curl_sockaddr& address)
{
    if (address.family == AF_INET && address.addrlen >= sizeof(sockaddr_in)) {
        const auto* inet = reinterpret_cast<const sockaddr_in*>(&address.addr);
        return (ntohl(inet->sin_addr.s_addr) >> 24) == 127;
    }
    if (address.family == AF_INET6 && address.addrlen >= sizeof(sockaddr_in6)) {
        const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(&address.addr);
        // For IPv6 only ::1 qualifies; an IPv4 loopback address mapped into IPv6 does not.
        return IN6_IS_ADDR_LOOPBACK(&inet6->sin6_addr);
    }
    return false;
}

// Plain http: a local name is only a first filter, as a name can resolve anywhere. The
// address libcurl is about to connect to decides, before any byte leaves.
curl_socket_t openLoopbackSocket(void* host, curlsocktype, curl_sockaddr* address)
{
    if (address == nullptr || !isLoopbackAddress(*address)) {
        char shown[INET6_ADDRSTRLEN] = "?";
        if (address != nullptr && address->family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr, shown, sizeof(shown));
        else if (address != nullptr && address->family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr, shown,
                        sizeof(shown));
        Logger::log(kLevelError, "HTTP_ERROR: refused plain http to [%s]: it resolves to %s, not this machine.",
                    static_cast<const char*>(host), shown);
        // Tells libcurl that no socket could be made, so the attempt fails without a connection.
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The URL's scheme and host as libcurl itself reads them; false when it cannot read the URL.
bool urlParts(const char* url, string& scheme, string& host)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return false;
    // Flags of 0 mean libcurl neither guesses nor defaults a scheme, so a URL without one, such as
    // "example.com/a", is rejected.
    bool ok = curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        // Lower case lets callers compare with "https" and "http" directly. The part is libcurl's
        // allocation and is freed once copied.
        scheme = string(part).toLower();
        curl_free(part);
    } else {
        ok = false;
    }
    part = nullptr;
    if (ok && curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = string(part);
        curl_free(part);
    } else {
        ok = false;
    }
    curl_url_cleanup(parsed);
    return ok;
}

} // namespace

// Strips what may carry secrets before a URL reaches the log: user, password, query and fragment
// go, while scheme, host, port and path stay. A path ending in "/login?token=abc#top" is shown
// ending in "/login". A URL that cannot be parsed is shown as "?".
string Rest::shownUrl(const char* url)
{
    string shown("?");
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return shown;
    if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
        curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
        curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
        curl_url_set(parsed, CURLUPART_QUERY, nullptr, 0);
        curl_url_set(parsed, CURLUPART_FRAGMENT, nullptr, 0);
        char* part = nullptr;
        if (curl_url_get(parsed, CURLUPART_URL, &part, 0) == CURLUE_OK) {
            shown = string(part);
            curl_free(part);
        }
    }
    curl_url_cleanup(parsed);
    return shown;
}

namespace {

// A transfer in flight when the SDK's shut-down begins ends there: a stalled service must not
// keep the command thread past its stop bound.
int stopOnShutdown(void* stopped, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    if (!Global::isExiting() && !Global::isShuttingDown())
        return 0;
    *static_cast<bool*>(stopped) = true;
    return 1;
}

bool isSecureUrl(const char* url)
{
    string scheme;
    string host;
    return url != nullptr && urlParts(url, scheme, host) && scheme == string("https");
}

void computeBundlePath()
{
    // Set before the length check so that a refusal is remembered as well and the path is not
    // worked out again.
    g_state.bundlePathComputed = true;
    const string& folder = FilepathManager::GetInstance().GetPath(FilepathManager::TYPE_CERTS);
    static constexpr const char kBundleName[] = "ca-bundle.crt";
    // A longer path is refused, never cut: a cut one could name another file.
    if (folder.size() + sizeof(kBundleName) - 1 > Rest::kBundlePathLimit) {
        g_state.bundlePathUsable = false;
        return;
    }
    std::memcpy(g_state.bundlePath, folder.c_str(), folder.size());
    // Copies the name with its terminating zero. No separator is inserted, so the folder must end
    // in one.
    std::memcpy(g_state.bundlePath + folder.size(), kBundleName, sizeof(kBundleName));
    g_state.bundlePathUsable = true;
}

// Takes libcurl result codes, not HTTP statuses. It feeds the tlsFailure statistic and does not
// change what transfer() returns.
bool isTlsFailure(long code)
{
    switch (code) {
    case 35:
    case 58:
    case 59:
    case 60:
    case 77:
    case 80:
    case 82:
        return true;
    default:
        return false;
    }
}

} // namespace

// Creates the handle on first use and afterwards returns true with the existing one, which keeps
// its connections for reuse.
bool Rest::open()
{
    if (g_state.handle == nullptr)
        g_state.handle = curl_easy_init();
    return g_state.handle != nullptr;
}

// Without force and outside cooperative mode the handle survives, so the next transfer can reuse a
// live connection. The header list and the trace file are released in every case.
void Rest::close(bool force)
{
    // The handle goes first, while the header list and trace file it refers to still exist.
    if ((force || g_state.cooperative) && g_state.handle != nullptr) {
        curl_easy_cleanup(g_state.handle);
        g_state.handle = nullptr;
    }
    if (g_state.headers != nullptr) {
        curl_slist_free_all(g_state.headers);
        g_state.headers = nullptr;
    }
    if (g_state.traceFile != nullptr) {
        // A surviving handle still points at the trace stream, so it is detached before the stream
        // is closed.
        if (g_state.handle != nullptr) {
            curl_easy_setopt(g_state.handle, CURLOPT_DEBUGFUNCTION, nullptr);
            curl_easy_setopt(g_state.handle, CURLOPT_DEBUGDATA, nullptr);
            curl_easy_setopt(g_state.handle, CURLOPT_STDERR, nullptr);
        }
        std::fclose(g_state.traceFile);
        g_state.traceFile = nullptr;
    }
}

// Accepts https to any host and http to local names; other schemes, a null URL and an unreadable
// one are refused.
bool Rest::isAllowedUrl(const char* url)
{
    string scheme;
    string host;
    if (url == nullptr || !urlParts(url, scheme, host))
        return false;
    if (scheme == string("https"))
        return true;
    return scheme == string("http") && isLoopbackHost(host.c_str());
}

bool Rest::setHeaders(bool noExpect, bool json)
{
    if (g_state.handle == nullptr)
        return true;
    bool added = true;
    const auto append = [&added](const char* header) {
        // A failed append leaves the list as it was.
        if (curl_slist* grown = curl_slist_append(g_state.headers, header))
            g_state.headers = grown;
        else
            added = false;
    };
    // A header name with nothing after the colon tells libcurl to leave that header out. Without
    // it, larger POSTs could announce "Expect: 100-continue" and wait for the server before
    // sending the body.
    if (noExpect)
        append("Expect:");
    if (json)
        append("Content-Type:application/json");
    // libcurl keeps the pointer and does not copy the list, so the list must live until the
    // transfer is over; close() frees it.
    if (curl_easy_setopt(g_state.handle, CURLOPT_HTTPHEADER, g_state.headers) != CURLE_OK) {
        Asserter::failNoExpression(__LINE__, __FILE__, "%s", "");
        return false;
    }
    return added;
}

void Rest::setSecureTransport(const char* url)
{
    // Plain http has no TLS to configure, so its options and the bundle lookup are skipped.
    if (url == nullptr || url[0] == '\0' || !isSecureUrl(url))
        return;
    CURL* handle = g_state.handle;
    // TLS 1.2 at least; the peer and its host name are always checked.
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!g_state.bundlePathComputed)
        computeBundlePath();
    if (g_state.bundleCheckPending && g_state.bundlePathUsable) {
        if (FILE* bundle = std::fopen(g_state.bundlePath, "rb")) {
            std::fclose(bundle);
            g_state.bundleFound = true;
            g_state.bundleCheckPending = false;
            Logger::log(-1, "setSecureTransport: cert bundle present.");
        }
    }
    if (g_state.bundleFound) {
        // Clearing the directory leaves the bundle file as the source of trusted certificates,
        // without libcurl's default folder beside it.
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(handle, CURLOPT_CAINFO, g_state.bundlePath);
    } else if (!g_state.failureReported) {
        // libcurl's own store (the system bundle) stays in force.
        Logger::log(-1, "setSecureTransport: FAILURE to support cert bundle.");
    }
    g_state.failureReported = true;
    // Turns off TLS session reuse, so each new connection makes a full handshake.
    curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
}

void Rest::setDebugging(bool traceToFile, bool trace, const char* tracePath)
{
    CURL* handle = g_state.handle;
    curl_easy_setopt(handle, CURLOPT_STDERR, nullptr);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    // Verbose output was switched off just above, so an untraced transfer ends here with nothing
    // to undo.
    if (!trace)
        return;
    if (traceToFile && tracePath != nullptr) {
        if (g_state.traceFile == nullptr) {
            const bool truncate = g_state.traceFirstOpen;
            // Cleared before the open, so the attempt counts even if it fails.
            g_state.traceFirstOpen = false;
            g_state.traceFile = openTraceFile(tracePath, truncate);
            if (g_state.traceFile == nullptr) {
                // Saved at once, because the logging calls may change errno.
                const int error = errno;
                Logger::log(kLevelError, "Rest::setDebugging(): error opening file [%s] for write %d [%s].", tracePath,
                            error, std::strerror(error));
            }
        }
    }
    // With no trace file, because none was asked for or it would not open, no callback is set and
    // libcurl writes its trace to stderr.
    if (g_state.traceFile != nullptr) {
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &traceCallback);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, g_state.traceFile);
    }
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
}

bool Rest::perform(const char* url, const char* body, uint64_t bodyLength, string& response, int32_t& httpStatus,
                   bool get)
{
    CURL* handle = g_state.handle;
    const uint64_t start = Utility::getTickCount();
    curl_easy_setopt(handle, CURLOPT_URL, url);
    if (get) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so it must stay valid until the transfer ends. The empty
        // string stands in for null because a null pointer would make libcurl read the body from
        // its read callback.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body != nullptr ? body : "");
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body != nullptr ? bodyLength : 0));
    }
    char curlError[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);
    bool stopped = false;
    // Progress reporting is off by default in libcurl, and stopOnShutdown would never be called
    // without this.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &stopOnShutdown);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stopped);
    ResponseSink sink{&response};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, 30L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, 30L);
    // One test value is enough to switch both limits to milliseconds. With 200 and 0, connecting
    // may take 200 ms and the transfer as a whole has no limit, since libcurl reads a total
    // timeout of 0 as none.
    if (g_state.connectMsForTests > 0 || g_state.requestMsForTests > 0) {
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_state.connectMsForTests));
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(g_state.requestMsForTests));
    } else {
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(g_state.connectSeconds));
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(g_state.requestSeconds));
    }

    const CURLcode code = curl_easy_perform(handle);
    // The buffer is a local array, so the handle must let go of it before this method returns. Its
    // text can still be read below.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_off_t received = 0;
    curl_off_t sent = 0;
    curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &sent);
    const uint64_t end = Utility::getTickCount();

    long curlCode = code;
    long status = 0;
    const CURLcode statusCode = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (statusCode != CURLE_OK && curlCode == CURLE_OK)
        curlCode = statusCode;
    // Stays 0 when no response arrived.
    httpStatus = static_cast<int32_t>(status);
    TransferStatistics& stats = g_state.last;
    stats.bytesSent = static_cast<uint64_t>(sent);
    stats.bytesReceived = static_cast<uint64_t>(received);
    stats.elapsedMs = end >= start ? end - start : 0;
    // Status 400 does not count as a failure here, matching transfer(), which hands its answer to
    // the caller.
    stats.failed = code != CURLE_OK || statusCode != CURLE_OK || (status != 200 && status != 400);
    stats.tlsFailure = isTlsFailure(curlCode);
    stats.timedOut = curlCode == CURLE_OPERATION_TIMEDOUT;
    if (code != CURLE_OK) {
        Logger::log(-1, "cURL error %d", static_cast<int>(code));
        // libcurl's own words say what went wrong; the URL names the service.
        if (stopped)
            Logger::logFailure(kLevelError, "HTTP_ERROR: Rest API Error: stopped by the shut-down (%s)",
                               Rest::shownUrl(url).c_str());
        else
            Logger::logFailure(kLevelFatal, "HTTP_ERROR: Rest API Error: %s (%s)",
                               curlError[0] != '\0' ? curlError : curl_easy_strerror(code),
                               Rest::shownUrl(url).c_str());
    }
    // Tells only whether the transfer completed; a completed one with status 500 also returns
    // true, and transfer() judges the status.
    return code == CURLE_OK;
}

// Returns 0 for status 200 with an answer, -4 for 400 with an answer, -1 for either with an empty
// one, -2 for any other status, and -3 when the URL is refused, the handle cannot be made or the
// transfer fails. The answer is appended to response, which is not cleared first.
int32_t Rest::transfer(const char* url, const char* body, uint64_t bodyLength, string& response, const char* userAgent,
                       int32_t& httpStatus, bool trace, bool traceToFile, const char* tracePath, bool get)
{
    if (g_state.headers != nullptr) {
        curl_slist_free_all(g_state.headers);
        g_state.headers = nullptr;
    }
    httpStatus = 0;
    // Tokens ride in the body: plain http reaches the machine itself only.
    string scheme;
    string host;
    if (!isAllowedUrl(url) || !urlParts(url, scheme, host)) {
        Logger::log(kLevelError, "HTTP_ERROR: refused a URL that is neither https nor local.");
        // Clears the previous transfer's figures, so lastTransfer() does not report them for a
        // request that never went out.
        g_state.last = TransferStatistics{};
        g_state.last.failed = true;
        return -3;
    }
    if (!open()) {
        Logger::log(kLevelError, "HTTP_ERROR: Rest init failed.");
        return -3;
    }
    CURL* handle = g_state.handle;
    // Every option is set again below; live connections survive the reset.
    curl_easy_reset(handle);
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    // With redirects off, a 302 is an ordinary status that ends as -2 below.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_USERPWD, nullptr);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(handle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    if (scheme == string("http")) {
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openLoopbackSocket);
        // Passes a pointer into the local host string, which outlives the perform() call below.
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, const_cast<char*>(host.c_str()));
    }
    if (g_state.resolveForTests != nullptr)
        curl_easy_setopt(handle, CURLOPT_RESOLVE, g_state.resolveForTests);
    setSecureTransport(url);
    setDebugging(traceToFile, trace, tracePath);
    if (!setHeaders(true, true))
        Logger::log(kLevelError, "HTTP_ERROR: Could not add header");
    response.reserve(response.size() + 4095);

    int32_t result = 0;
    if (!perform(url, body, bodyLength, response, httpStatus, get)) {
        result = -3;
    } else if (httpStatus != 200 && httpStatus != 400) {
        // Not followed, whatever a redirect or a Retry-After asks: the callers' schedules hold.
        Logger::logFailure(kLevelError, "HTTP_ERROR: %d (%s)", httpStatus, Rest::shownUrl(url).c_str());
        // The body of such an answer stays in response for the caller, although the result is an
        // error.
        result = -2;
    } else if (response.empty()) {
        Logger::logFailure(kLevelError, "HTTP_ERROR: No response payload (%s)", Rest::shownUrl(url).c_str());
        result = -1;
    } else {
        result = httpStatus == 200 ? 0 : -4;
    }
    close(false);
    return result;
}

// Values are in seconds and take effect at the next transfer, when perform() reads them.
void Rest::setTimeouts(int32_t connectSeconds, int32_t requestSeconds)
{
    g_state.connectSeconds = connectSeconds;
    g_state.requestSeconds = requestSeconds;
}

void Rest::setCooperativeRequestMode(bool on)
{
    g_state.cooperative = on;
}

bool Rest::cooperativeRequestMode()
{
    return g_state.cooperative;
}

// The reference points into the shared state, so the next transfer overwrites what it shows; copy
// it to keep the figures.
const TransferStatistics& Rest::lastTransfer()
{
    return g_state.last;
}

void Rest::setTimeoutsForTests(int32_t connectMs, int32_t requestMs)
{
    g_state.connectMsForTests = connectMs;
    g_state.requestMsForTests = requestMs;
}

void Rest::setResponseLimitForTests(uint64_t bytes)
{
    g_state.responseLimitForTests = bytes;
}

// Replaces the earlier entry, so at most one is in force; null removes it. The list is owned here
// and handed to libcurl by transfer().
void Rest::setResolveForTests(const char* entry)
{
    curl_slist_free_all(g_state.resolveForTests);
    g_state.resolveForTests = entry != nullptr ? curl_slist_append(nullptr, entry) : nullptr;
}

void Rest::resetForTests()
{
    // Handle, headers, trace file and resolve list must be released before the state is
    // overwritten, or their pointers would be lost.
    close(true);
    setResolveForTests(nullptr);
    const int32_t connectMs = g_state.connectMsForTests;
    const int32_t requestMs = g_state.requestMsForTests;
    const uint64_t responseLimit = g_state.responseLimitForTests;
    // Everything returns to its defaults, including the 30 second timeouts, the bundle lookup and
    // the truncating first trace open. The test timeouts and response limit are put back
    // afterwards, while the resolve entry is not.
    g_state = TransportState{};
    g_state.connectMsForTests = connectMs;
    g_state.requestMsForTests = requestMs;
    g_state.responseLimitForTests = responseLimit;
}

} // namespace tamber
