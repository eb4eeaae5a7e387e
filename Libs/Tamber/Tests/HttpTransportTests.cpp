/*
 * Drives tamber::Rest::transfer against a local server rig and checks the result code, HTTP
 * status, response, log lines and the requests the rig recorded. The HttpTransport fixture gives a
 * case its own certificate folder and resets the transport's global state on both sides of it. A
 * case then usually places the CA bundle, scripts the rig's answers by path and sends through
 * post(). The log capture and the transport's settings are process-wide, so a case that changes a
 * limit, mode or flag puts it back. One further test checks the rig with the curl and openssl
 * command-line clients.
 */
#include "Tamber/Rest/HttpTransport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FakeServices.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"

namespace HttpTransportTests {
namespace fs = std::filesystem;
using TamberTest::FakeServices;
using TamberTest::logHas;

const char* const kAgent = "TransportTest/1";

// What one transfer gave back. The cases expect result 0 for success, -1 for an empty payload, -2
// for the error and redirect statuses tried (301, 302, 500, 503), -3 for a refused or failed
// transfer and -4 for a 400 that carries a payload.
struct Outcome {
    int32_t result = 0;
    int32_t status = 0;
    std::string response;
};

// Every case: the rig's CA as the bundle in a certificate folder of the case's own, a fresh
// handle, and short time-outs so slow-server cases end quickly.
class HttpTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null rig means its tools are absent. GTEST_SKIP returns from SetUp at once, so folder
        // is still empty when TearDown runs.
        rig = FakeServices::get();
        if (rig == nullptr)
            GTEST_SKIP() << "openssl or python3 is missing";
        // The process id and the case name keep test processes running side by side out of each
        // other's folders. What an earlier process with the same id left behind is removed before
        // the folder is created.
        folder = fs::temp_directory_path() / ("tamber-rest-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        tamber::FilepathManager::GetInstance().reset();
        tamber::FilepathManager::GetInstance().init();
        tamber::FilepathManager::GetInstance().SetPath(tamber::FilepathManager::TYPE_CERTS,
                                                       (folder.string() + "/").c_str());
        // Connections and other handle state from the previous case would distort the accept
        // counts and the once-per-handle log checks, so the transport starts afresh before the
        // time-outs are set.
        tamber::Rest::resetForTests();
        tamber::Rest::setTimeoutsForTests(2000, 3000);
        TamberTest::captureLog();
    }
    // googletest calls this even after SetUp skipped or failed, so each step has to cope with a
    // case that was never set up.
    void TearDown() override
    {
        tamber::Rest::resetForTests();
        tamber::Rest::setTimeoutsForTests(0, 0);
        tamber::FilepathManager::GetInstance().reset();
        // An empty path means SetUp skipped before it chose a folder, and there is nothing to
        // delete.
        if (!folder.empty())
            fs::remove_all(folder);
    }
    // Called by the cases rather than by SetUp, because some need the folder without a bundle. The
    // copy has to be named ca-bundle.crt for the transport to find it.
    void placeBundle() { fs::copy_file(rig->caPem(), folder / "ca-bundle.crt", fs::copy_options::overwrite_existing); }

    // Sends one POST through the transport. The trace switch and the trace path are passed on
    // separately, so a case can supply a path while tracing is off and check that the file stays
    // untouched.
    Outcome post(const std::string& url, const std::string& body = "{\"appContext\":7}", bool trace = false,
                 const std::string& tracePath = {})
    {
        Outcome outcome;
        tamber::string response;
        outcome.result = tamber::Rest::transfer(url.c_str(), body.c_str(), body.size(), response, kAgent,
                                                outcome.status, trace, !tracePath.empty(), tracePath.c_str(), false);
        // Copying by size rather than up to a terminator keeps any zero bytes in the answer, so
        // size checks on the copy hold.
        outcome.response.assign(response.c_str(), response.size());
        return outcome;
    }

    FakeServices* rig = nullptr;
    fs::path folder;
};

TEST_F(HttpTransport, AnswersByStatusAndPayload)
{
    placeBundle();
    // The script is the inside of a JSON object, keyed by request path, without the outer braces.
    // A path left out, such as /echo, gets the rig's default answer with status 200.
    rig->script(R"("/ok": {"status": 200, "json": {"a": 1}},
                   "/bad": {"status": 400, "json": {"header": {"code": 1000}}},
                   "/bad-empty": {"status": 400, "body": ""},
                   "/ok-empty": {"status": 200, "body": ""},
                   "/server": {"status": 500, "json": {}},
                   "/moved": {"status": 302, "body": "x"})");
    struct Row {
        const char* path;
        int32_t result;
        int32_t status;
        const char* line;
    };
    // An empty payload decides the result before the status does: 200 and 400 both give -1 without
    // a body, while 400 with a body gives -4. The status is reported in each case, also when the
    // result is negative.
    const Row rows[] = {
        {"/ok", 0, 200, nullptr},
        {"/echo", 0, 200, nullptr},
        {"/bad", -4, 400, nullptr},
        {"/bad-empty", -1, 400, "HTTP_ERROR: No response payload"},
        {"/ok-empty", -1, 200, "HTTP_ERROR: No response payload"},
        {"/server", -2, 500, "HTTP_ERROR: 500"},
        {"/moved", -2, 302, "HTTP_ERROR: 302"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = post(rig->url(row.path));
        EXPECT_EQ(outcome.result, row.result) << row.path;
        EXPECT_EQ(outcome.status, row.status) << row.path;
        if (row.line != nullptr) {
            EXPECT_TRUE(logHas(row.line)) << row.path;
        }
    }
    // The 7 comes from post()'s default body, so this shows that the request reached the rig and
    // that its answer came back unchanged.
    EXPECT_EQ(post(rig->url("/echo")).response, R"({"header": {"code": 0, "appContext": 7}, "result": {}})");
    // Redirects are never followed.
    EXPECT_EQ(rig->requests().size(), std::size(rows) + 1);
}

TEST_F(HttpTransport, PostsTheBodyAsJsonWithTheAgentAndNoExpect)
{
    placeBundle();
    // The body comes to 10 + 200000 + 2 = 200012 bytes. libcurl may add "Expect: 100-continue" to
    // a large POST by itself, from a size that depends on its version, and a small body would not
    // exercise that.
    std::string body = "{\"token\":\"";
    body.append(200000, 'q');
    body += "\"}";
    ASSERT_EQ(post(rig->url("/big", std::string(FakeServices::kDiscoveryId) + ".localhost"), body).result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    const auto& headers = requests[0].headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Content-Type: application/json"), headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::string("User-Agent: ") + kAgent), headers.end());
    // rfind with position 0 matches only at the start of the string, which makes it a prefix test.
    for (const std::string& header : headers)
        EXPECT_NE(header.rfind("Expect", 0), 0u) << header;
    EXPECT_EQ(tamber::Rest::lastTransfer().bytesSent, body.size());
    EXPECT_FALSE(tamber::Rest::lastTransfer().failed);
}

TEST_F(HttpTransport, TlsFailuresAreTransferFailures)
{
    placeBundle();
    // The first server's certificate comes from a CA outside the bundle. The second presents a
    // trusted one that does not cover the requested name, so the chain check and the host name
    // check are each tested alone.
    std::vector<std::pair<std::string, const char*>> urls = {
        {rig->untrustedUrl("/x"), "untrusted CA"},
        {rig->url("/x", "wrong-name.localhost"), "wrong host name"},
    };
    // Only where the local OpenSSL can still serve below TLS 1.2.
    if (!rig->oldTlsUrl("/x").empty())
        urls.emplace_back(rig->oldTlsUrl("/x"), "TLS 1.1 server");
    for (const auto& [url, what] : urls) {
        EXPECT_EQ(post(url).result, -3) << what;
        EXPECT_TRUE(tamber::Rest::lastTransfer().tlsFailure) << what;
        EXPECT_TRUE(tamber::Rest::lastTransfer().failed) << what;
    }
    EXPECT_TRUE(logHas("HTTP_ERROR: Rest API Error"));
    // Verification fails during the handshake, before any HTTP is written, so the request body has
    // not left the client.
    EXPECT_TRUE(rig->requests().empty());
}

TEST_F(HttpTransport, ServerThatNeverAnswersTimesOut)
{
    placeBundle();
    tamber::Rest::setTimeoutsForTests(500, TamberTest::kStalledRequestMs);
    rig->script(R"("/slow": {"delay_ms": 4000, "json": {}})");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(post(rig->url("/slow")).result, -3);
    // The rig holds its answer for 4 seconds, so ending within 2 shows that the client's time-out
    // stopped the wait and not the server. Error 28 in the log is libcurl's code for a time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(tamber::Rest::lastTransfer().timedOut);
    EXPECT_TRUE(logHas("cURL error 28"));
}

TEST_F(HttpTransport, BrokenAnswersFailAndLeaveTheHandleUsable)
{
    placeBundle();
    // Each entry breaks a different layer: a body cut after 10 bytes, a close without an answer, a
    // missing status line, 5 bytes where 5000 were announced, a chunk size that is not
    // hexadecimal, and a header line of over a megabyte, far above what libcurl accepts.
    rig->script(R"("/cut": {"json": {"long": "abcdefghijklmnopqrstuvwxyz"}, "cut_after": 10},
                   "/closed": {"close": true},
                   "/garbage": {"raw": "NONSENSE\r\n\r\n"},
                   "/short": {"raw": "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n{\"a\":"},
                   "/chunk": {"raw": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZZ\r\nabc\r\n0\r\n\r\n"},
                   "/header": {"raw": ["HTTP/1.1 200 OK\r\nX-Long: ", {"fill": 1048576}, "\r\nContent-Length: 2\r\n\r\n{}"]})");
    for (const char* path : {"/cut", "/closed", "/garbage", "/short", "/chunk", "/header"}) {
        const Outcome outcome = post(rig->url(path));
        // Either failure code passes, because the case pins down that a broken answer is not taken
        // for success, not which of the two faults is reported.
        EXPECT_TRUE(outcome.result == -3 || outcome.result == -1) << path << " gave " << outcome.result;
        EXPECT_LE(outcome.response.size(), 5000u) << path;
        // An ordinary request after each fault shows that no half-read bytes or dead connection
        // spoil the next transfer on the same handle.
        EXPECT_EQ(post(rig->url("/after")).result, 0) << "after " << path;
    }
}

TEST_F(HttpTransport, OversizedAnswerIsCutAtTheLimit)
{
    placeBundle();
    // 16777217 is 16777216 + 1, one byte over the limit named in the log line below.
    rig->script(R"("/huge": {"generate": 16777217})");
    tamber::string response;
    int32_t status = 0;
    const char body[] = "{}";
    // Calls transfer directly because post() copies the answer into a std::string, which would
    // hide the capacity of the transport's own buffer.
    EXPECT_EQ(
        tamber::Rest::transfer(rig->url("/huge").c_str(), body, 2, response, kAgent, status, false, false, "", false),
        -3);
    EXPECT_LE(response.size(), tamber::Rest::kMaxResponseBytes);
    // A buffer that grows in steps may reserve more than it holds. Twice the limit is the most
    // accepted, so an oversized answer cannot drive memory use much further.
    EXPECT_LE(response.getCapacity(), 2 * tamber::Rest::kMaxResponseBytes);
    EXPECT_TRUE(logHas("16777216 byte limit"));
    EXPECT_EQ(post(rig->url("/after")).result, 0);
}

// The lower limit the hostile cases use holds like the SDK's: an answer of exactly the limit
// arrives whole, one byte more is refused, and the SDK's own limit is back once it is lifted.
TEST_F(HttpTransport, TheLowerTestLimitRefusesOneByteOver)
{
    placeBundle();
    const uint64_t limit = TamberTest::kTestResponseLimit;
    // The reply is a fixed literal that repeats the limit plus one. If the constant changed
    // without it, the case would no longer test the boundary, so a mismatch stops it here.
    ASSERT_EQ(std::string(TamberTest::kOverLimitReply), R"({"generate": )" + std::to_string(limit + 1) + "}");
    rig->script(R"("/at": {"generate": )" + std::to_string(limit) + R"(}, "/over": )" + TamberTest::kOverLimitReply);
    TamberTest::lowerResponseLimit();
    const Outcome at = post(rig->url("/at"));
    EXPECT_EQ(at.result, 0);
    EXPECT_EQ(at.response.size(), limit);
    const Outcome over = post(rig->url("/over"));
    EXPECT_EQ(over.result, -3);
    EXPECT_LE(over.response.size(), limit);
    EXPECT_TRUE(logHas(std::to_string(limit) + " byte limit"));
    // Zero restores the SDK's own limit. The same /over answer then arrives whole at limit + 1
    // bytes, which shows that the lowered limit alone had refused it.
    tamber::Rest::setResponseLimitForTests(0);
    const Outcome lifted = post(rig->url("/over"));
    EXPECT_EQ(lifted.result, 0);
    EXPECT_EQ(lifted.response.size(), limit + 1);
}

TEST_F(HttpTransport, PlainHttpReachesOnlyThisMachine)
{
    struct Row {
        const char* url;
        bool allowed;
    };
    const Row rows[] = {
        {"https://example.test/x", true},
        {"HTTPS://example.test/x", true},
        {"http://127.0.0.1:1/x", true},
        {"http://localhost/x", true},
        {"http://LocalHost/x", true},
        {"http://0123456789abcdef0123456789abcde1.localhost/x", true},
        {"http://local.portvane.example.test/portvane/1", true},
        {"http://local.portvane/portvane/1", true},
        {"http://example.test/x", false},
        {"http://example.test/https", false},
        {"http://localhost.example.test/x", false},
        {"http://127.0.0.1.example.test/x", false},
        {"http://local.portvanes.example.test/x", false},
        {"http://notlocalhost/x", false},
        {"http://example.test#@localhost/x", false},
        {"ftp://localhost/x", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"not a url", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tamber::Rest::isAllowedUrl(row.url), row.allowed) << row.url;

    // The table only exercises the predicate. This shows that transfer applies it too, and the
    // count of two requests further down confirms that the refused one did not arrive.
    EXPECT_EQ(post("http://example.test:" + std::to_string(rig->port()) + "/x").result, -3);
    EXPECT_TRUE(logHas("HTTP_ERROR: refused a URL that is neither https nor local."));
    EXPECT_EQ(post(rig->plainUrl("/plain")).result, 0);
    EXPECT_EQ(post(rig->plainUrl("/plain", "localhost")).result, 0);
    ASSERT_EQ(rig->requests().size(), 2u);
    EXPECT_EQ(rig->requests()[0].listener, "plain");
}

// A local discovery name is only a first filter: pinned elsewhere, it is refused before libcurl
// connects; pinned to this machine, it still reaches the plain listener.
TEST_F(HttpTransport, PlainHttpByNameConnectsOnlyToLoopbackAddresses)
{
    const std::string port = std::to_string(rig->plainPort());
    const std::string url = "http://local.portvane.example.test:" + port + "/plain";
    // Both time-outs are raised above the 3 second bound checked below. With the fixture's 2000 ms
    // first value, a connect attempt could time out and still finish inside that bound, and the
    // check would prove nothing.
    tamber::Rest::setTimeoutsForTests(4000, 4000);
    tamber::Rest::setResolveForTests(("local.portvane.example.test:" + port + ":192.0.2.7").c_str());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(post(url).result, -3);
    // Refused at once, not after a connect attempt ran into its time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(tamber::Rest::lastTransfer().timedOut);
    EXPECT_TRUE(logHas("HTTP_ERROR: refused plain http to [local.portvane.example.test]: it resolves to 192.0.2.7"));
    EXPECT_TRUE(logHas("HTTP_ERROR: Rest API Error: "));

    // libcurl caches resolved names, so the handle is dropped before the same name is pinned to
    // another address.
    tamber::Rest::resetForTests();
    tamber::Rest::setResolveForTests(("local.portvane.example.test:" + port + ":127.0.0.1").c_str());
    EXPECT_EQ(post(url).result, 0);
    ASSERT_EQ(rig->requests().size(), 1u);
    EXPECT_EQ(rig->requests()[0].listener, "plain");
}

TEST_F(HttpTransport, MissingBundleIsReportedOnceThenFound)
{
    // No bundle: libcurl's own store, which does not trust the rig, so TLS fails.
    EXPECT_EQ(post(rig->url("/x")).result, -3);
    EXPECT_TRUE(tamber::Rest::lastTransfer().tlsFailure);
    EXPECT_EQ(post(rig->url("/x")).result, -3);
    // Two transfers ran without a bundle, yet one line is expected: the failure is logged on the
    // first and not repeated.
    int32_t failures = 0;
    for (const std::string& line : TamberTest::capturedLines())
        failures += line.find("setSecureTransport: FAILURE to support cert bundle.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(logHas("cert bundle present"));

    // The bundle appears without a reset in between, so the transport has to look for it again on
    // a later transfer instead of remembering that it was missing.
    placeBundle();
    EXPECT_EQ(post(rig->url("/x")).result, 0);
    EXPECT_TRUE(logHas("setSecureTransport: cert bundle present."));
}

TEST_F(HttpTransport, BundlePathPastTheLimitIsRefusedNotCut)
{
    // A folder whose path with the file name runs past 511 characters.
    fs::path deep = folder;
    // Each pass adds 61 characters, a slash and 60 letters, so a 60-character folder ends at 60 +
    // 8 * 61 = 548. The length is built from several parts because file systems commonly cap a
    // single name at 255 characters.
    while (deep.string().size() < 520)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    // The bundle really is there, so the failure below comes from the path's length and not from a
    // missing file.
    fs::copy_file(rig->caPem(), deep / "ca-bundle.crt");
    tamber::FilepathManager::GetInstance().reset();
    tamber::FilepathManager::GetInstance().init();
    tamber::FilepathManager::GetInstance().SetPath(tamber::FilepathManager::TYPE_CERTS, (deep.string() + "/").c_str());
    EXPECT_EQ(post(rig->url("/x")).result, -3);
    EXPECT_TRUE(logHas("setSecureTransport: FAILURE to support cert bundle."));
}

TEST_F(HttpTransport, TraceFileTruncatedFirstThenAppendedAndHoldsHeadersOnly)
{
    placeBundle();
    const std::string trace = (folder / "rest.log").string();
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // transport touches the file.
    std::ofstream(trace) << "left from an earlier run\n";
    ::chmod(trace.c_str(), 0600);
    const std::string secret = "{\"token\":\"s3cr3t-token-value\"}";

    ASSERT_EQ(post(rig->url("/x"), secret, false, trace).result, 0);
    EXPECT_EQ(TamberTest::readFile(trace), "left from an earlier run\n") << "tracing off leaves the file alone";
    ASSERT_EQ(post(rig->url("/first"), secret, true, trace).result, 0);
    const std::string first = TamberTest::readFile(trace);
    EXPECT_EQ(first.find("earlier run"), std::string::npos);
    EXPECT_NE(first.find("> POST /first"), std::string::npos) << first;
    ASSERT_EQ(post(rig->url("/second"), secret, true, trace).result, 0);
    const std::string both = TamberTest::readFile(trace);
    // The file must begin with everything the first traced transfer left, so a second truncation
    // or a rewrite would fail here.
    EXPECT_EQ(both.rfind(first, 0), 0u) << "the second transfer appends";
    EXPECT_NE(both.find("> POST /second"), std::string::npos);
    EXPECT_EQ(both.find("s3cr3t-token-value"), std::string::npos) << "bodies stay out of the trace";
    // The request body sent here does not contain this word, so finding it would mean that an
    // answer had been written to the trace.
    EXPECT_EQ(both.find("appContext"), std::string::npos) << "answers stay out of the trace";
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find("s3cr3t-token-value"), std::string::npos) << line;

    // With the file gone and the transport reset, the next traced transfer has to create it, which
    // puts the mode under test in the transport's hands.
    fs::remove(trace);
    tamber::Rest::resetForTests();
    ASSERT_EQ(post(rig->url("/x"), secret, true, trace).result, 0);
    struct stat info {};
    ASSERT_EQ(::stat(trace.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HttpTransport, UnopenableTraceFileIsLoggedAndTheTransferRuns)
{
    placeBundle();
    // The parent folder does not exist, so opening fails for every user, root included, which a
    // permission bit would not ensure.
    const std::string trace = (folder / "missing" / "rest.log").string();
    EXPECT_EQ(post(rig->url("/x"), "{}", true, trace).result, 0);
    EXPECT_TRUE(logHas("Rest::setDebugging(): error opening file [" + trace + "] for write"));
}

TEST_F(HttpTransport, ConnectionIsKeptBetweenTransfersUnlessCooperative)
{
    placeBundle();
    ASSERT_EQ(post(rig->url("/a")).result, 0);
    ASSERT_EQ(post(rig->url("/b")).result, 0);
    // accepts() counts connections, not requests, so two transfers with one accept mean that the
    // second reused the first's connection.
    EXPECT_EQ(rig->accepts(), 1);

    tamber::Rest::setCooperativeRequestMode(true);
    ASSERT_EQ(post(rig->url("/c")).result, 0);
    ASSERT_EQ(post(rig->url("/d")).result, 0);
    ASSERT_EQ(post(rig->url("/e")).result, 0);
    tamber::Rest::setCooperativeRequestMode(false);
    // The first still rode the kept connection; each later one brought its own.
    EXPECT_EQ(rig->accepts(), 3);
}

} // namespace HttpTransportTests

namespace HttpTransportTests {

// The rig itself, proven by clients other than ours.
TEST(FakeServicesRig, AnswersCurlAndOpensslClients)
{
    // A plain TEST without the fixture: the SDK's transport plays no part, so a failure here
    // points at the rig or the tools and not at the transport.
    FakeServices* rig = FakeServices::get();
    if (rig == nullptr || std::system("command -v curl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl, python3 or curl is missing";
    rig->script(R"("/portvane/1": {"status": 200, "json": {"checked": true}})");
    const std::string out = rig->folder() + "/curl-out.txt";
    // The -d option makes curl send a POST. The request goes to the discovery name with the rig's
    // CA as sole authority, so the certificate has to cover that name as well.
    const std::string curl = "curl -s --max-time 5 --cacert '" + rig->caPem() + "' -d '{\"appContext\":3}' " +
                             rig->url("/portvane/1", std::string(FakeServices::kDiscoveryId) + ".localhost") + " -o '" +
                             out + "'";
    ASSERT_EQ(std::system(curl.c_str()), 0);
    EXPECT_EQ(TamberTest::readFile(out), R"({"checked": true})");
    // The verification result is read from the client's report: its exit status also depends on how the
    // server's close races the client's own end of input.
    const std::string sClient = std::string("openssl s_client -connect 127.0.0.1:") + std::to_string(rig->port()) +
                                " -servername localhost -verify_return_error -CAfile '" + rig->caPem() +
                                "' </dev/null 2>&1 | grep -q 'Verify return code: 0 (ok)'";
    EXPECT_EQ(std::system(sClient.c_str()), 0);
    // s_client completes a handshake but sends no HTTP, so curl's request is the only one
    // recorded.
    ASSERT_EQ(rig->requests().size(), 1u);
    EXPECT_EQ(rig->requests()[0].body, "{\"appContext\":3}");
}

} // namespace HttpTransportTests

namespace HttpTransportTests {

TEST_F(HttpTransport, ConnectionReuseSwitchClosesAndReopensTheHandle)
{
    placeBundle();
    ASSERT_EQ(post(rig->url("/a")).result, 0);
    EXPECT_TRUE(Common_SetConnectionReuse(false));
    EXPECT_TRUE(Common_SetConnectionReuse(true));
    ASSERT_EQ(post(rig->url("/b")).result, 0);
    // One connection for /a and a second for /b, although reuse was back on by the time /b was
    // sent.
    EXPECT_EQ(rig->accepts(), 2) << "switching reuse off dropped the kept connection";
    // Switching on again while on keeps the connection.
    EXPECT_TRUE(Common_SetConnectionReuse(true));
    ASSERT_EQ(post(rig->url("/c")).result, 0);
    EXPECT_EQ(rig->accepts(), 2);

    // Set through the C interface and read back from the transport, which shows that both work on
    // the same mode.
    Common_SetCooperativeRequestMode(1);
    EXPECT_TRUE(tamber::Rest::cooperativeRequestMode());
    Common_SetCooperativeRequestMode(0);
    EXPECT_FALSE(tamber::Rest::cooperativeRequestMode());
}

} // namespace HttpTransportTests

namespace HttpTransportTests {

// Each hostile class a service may answer with: the transfer fails once, sends once, follows
// nothing, and leaves a bounded number of lines, one of them naming the service and the class.
TEST_F(HttpTransport, HostileAnswersFailOnceWithALineNamingTheServiceAndTheClass)
{
    placeBundle();
    // The redirect target sits on the plain listener, which no row addresses directly, so a single
    // connection there would reveal a followed redirect.
    const std::string elsewhere = rig->plainUrl("/elsewhere");
    rig->script(R"("/truncated": {"json": {"long": "abcdefghijklmnopqrstuvwxyz"}, "cut_after": 10},
                   "/huge": )" +
                std::string(TamberTest::kOverLimitReply) + R"(,
                   "/stall": {"json": {}, "stall_ms": 3000},
                   "/unavailable": {"status": 503, "json": {}, "headers": {"Retry-After": "0"}},
                   "/loop": {"status": 301, "json": {}, "headers": {"Location": "/loop"}},
                   "/away": {"status": 302, "json": {}, "headers": {"Location": ")" +
                elsewhere + R"("}},
                   "/headers": {"raw": ["HTTP/1.1 200 OK\r\nX-Long: ", {"fill": 1048576}, "\r\nContent-Length: 2\r\n\r\n{}"]},
                   "/garbage": {"raw": "NONSENSE\r\n\r\n"})");
    struct Row {
        std::string url;
        const char* what; // libcurl's words, or the status
        int32_t result;
    };
    // The rows giving -2 are complete HTTP answers judged by their status. Those giving -3 are
    // transfers that libcurl itself gave up on, hence its wording in the second column.
    const std::vector<Row> rows = {
        {rig->url("/truncated"), "transfer closed", -3},
        {rig->url("/huge"), "Failure writing output", -3},
        {rig->url("/stall"), "timed out", -3},
        {rig->url("/unavailable"), "HTTP_ERROR: 503", -2},
        {rig->url("/loop"), "HTTP_ERROR: 301", -2},
        {rig->url("/away"), "HTTP_ERROR: 302", -2},
        {rig->url("/headers"), "header", -3},
        {rig->url("/garbage"), "HTTP", -3},
        {rig->untrustedUrl("/self-signed"), "SSL certificate problem", -3},
    };
    // The /huge reply is one byte over the lowered limit only. Under the SDK's own limit it would
    // arrive whole and the row would not fail.
    TamberTest::lowerResponseLimit();
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    for (const Row& row : rows) {
        // Log and request list grow over the whole loop, so both are measured before each row and
        // only what is added counts towards it.
        const size_t seen = TamberTest::capturedLines().size();
        const size_t before = rig->requests().size();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(post(row.url).result, row.result) << row.url;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << row.url;
        // The last path segment identifies the row: a URL ending in /huge gives "/huge", and the
        // search for "/huge)" then matches the bracketed URL at the end of a log line.
        const std::string path = row.url.substr(row.url.rfind('/'));
        size_t lines = 0;
        bool named = false;
        const std::vector<std::string> captured = TamberTest::capturedLines();
        for (size_t i = seen; i < captured.size(); ++i) {
            const std::string& line = captured[i];
            lines += line.find("HTTP_ERROR") != std::string::npos ? 1 : 0;
            // Both texts have to be in the same line. The service in one line and the reason in
            // another would not tell a reader which service failed in which way.
            named = named || (line.find(row.what) != std::string::npos && line.find(path + ")") != std::string::npos);
        }
        EXPECT_TRUE(named) << row.url << ": no line names the service and " << row.what;
        EXPECT_LE(lines, 2u) << row.url;
        // Sent once at most (the certificate failure sends nothing), never followed.
        EXPECT_LE(rig->requests().size(), before + 1) << row.url;
    }
    TamberTest::lowerResponseLimit(false);
    EXPECT_EQ(rig->accepts("plain"), 0) << "a redirect reached the other listener";
    EXPECT_EQ(rig->requestCount("/self-signed"), 0);
    EXPECT_EQ(rig->requestCount("/elsewhere"), 0);
}

// A stall in flight when the SDK's shut-down begins ends at once, not at its time-out.
TEST_F(HttpTransport, AStallInFlightEndsWhenTheShutDownBegins)
{
    placeBundle();
    // The time-out of 20 seconds and the rig's 8 second waits both lie far beyond the 2.5 seconds
    // allowed below, so neither can be what ends the transfer.
    tamber::Rest::setTimeoutsForTests(1000, 20000);
    rig->script(R"("/stall": {"json": {}, "stall_ms": 8000}, "/before": {"delay_ms": 8000, "json": {}})");
    for (const char* path : {"/stall", "/before"}) {
        tamber::Global::GetInstance().shuttingDown = 0;
        // post() blocks this thread, so the flag has to be raised from another one, 300 ms in,
        // when the request is already under way.
        std::thread shutDown([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            tamber::Global::GetInstance().shuttingDown = 1;
        });
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = post(rig->url(path));
        const auto took = std::chrono::steady_clock::now() - start;
        // Joining comes before the flag is cleared. Otherwise a late write from the thread could
        // set it again and stop the next transfer, and destroying a thread that was not joined
        // would end the program.
        shutDown.join();
        tamber::Global::GetInstance().shuttingDown = 0;
        EXPECT_EQ(outcome.result, -3) << path;
        EXPECT_LT(took, std::chrono::milliseconds(2500)) << path;
        EXPECT_TRUE(logHas(std::string("stopped by the shut-down (") + rig->url(path) + ")")) << path;
    }
}

} // namespace HttpTransportTests

namespace HttpTransportTests {

// Around discovery the logging is locked down (debug output off); a failed transfer is still
// written, or a discovery that fails would leave no trace.
TEST_F(HttpTransport, AFailureIsWrittenWhileTheLoggingIsLockedDown)
{
    placeBundle();
    rig->script(R"("/cut": {"json": {"long": "abcdefghijklmnopqrstuvwxyz"}, "cut_after": 10})");
    tamber::SessionSwitches* switches = TamberTest::sessionSwitches();
    ASSERT_NE(switches, nullptr);
    // The switches are shared with the rest of the process, so the old value is kept and put back
    // right after the transfer.
    const int32_t saved = switches->debugMode.load();
    switches->debugMode = 0;
    EXPECT_EQ(post(rig->url("/cut")).result, -3);
    switches->debugMode = saved;
    EXPECT_TRUE(logHas("transfer closed"));
    EXPECT_TRUE(logHas("(" + rig->url("/cut") + ")"));
}

} // namespace HttpTransportTests
