/*
 * Runs the C interface from start to shut-down and compares its answers with the C++ singletons,
 * files and callbacks behind it. Most cases use one fixture, which gives each a folder of its own
 * and afterwards stops the SDK and clears the process-wide paths and names, because the singletons
 * outlive a case. Paths, file names and the service URL have to be set before Common_Init. The
 * restart suite counts pool pages and so needs a process to itself. The sign-on case receives its
 * answers through C callbacks, which record them in a global while Common_Dispatch runs.
 */
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/CInterface/ListenerBridge.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures/FamiliesHarness.h"
#include "Fixtures/LifecycleHarness.h"
#include "OmbrelLive/Core/File.h"
#include "Tamber/CInterface/CommonState.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/ResourceBank.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/PoolAllocator.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/SdkState.h"
#include "TamberTestSupport.h"

namespace CInterfaceTests {
namespace fs = std::filesystem;

// Serves as the application id and also as part of a resource name: with ".precache" appended it
// names one of the files in the built-in bank.
const char* const kAppId = "0123456789abcdef0123456789abcde1";

// A fresh folder per case, and the SDK stopped and its paths and file names cleared after it.
class CInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the case name keep test processes that run at the same time out of
        // each other's folders.
        folder = fs::temp_directory_path() / ("tamber-c-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left files behind, and some cases depend on a file not
        // being there at first.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A discovery client an earlier case made without a start would answer for this one.
        if (!tamber::Global::GetInstance().initialised)
            tamber::HeapSingleton<tamber::PortvaneClient>::destroyInstance();
    }
    void TearDown() override
    {
        // The SDK is stopped first, since it keeps its log and configuration in the folder that is
        // removed at the end.
        Common_Shutdown();
        // The named service would otherwise stay in force for the next case that starts the SDK.
        Common_SetBootstrapUrl(nullptr);
        // A later case may look at a fresh SDK state record.
        tamber::Global::GetInstance().shuttingDown = 0;
        tamber::FilepathManager::GetInstance().reset();
        // The setters accept a name only once, so the next case could not set its own unless the
        // members were cleared directly.
        tamber::CacheManager::GetInstance().m_precacheFileName.clear();
        tamber::CacheManager::GetInstance().m_cacheFileName.clear();
        fs::remove_all(folder);
    }
    // The cache folder as the bridge gives it: with its trailing separator.
    std::string cacheFolder() const { return folder.string() + "/"; }

    // A certificate authority of the case's own, made with openssl.
    std::string makeTestCa()
    {
#ifdef TAMBER_OPENSSL
        // Returns the path of the certificate, or an empty string if openssl was not configured
        // for the build or the command fails. Callers take the empty string as a reason to skip.
        const std::string pem = (folder / "test-ca.pem").string();
        // Makes a self-signed certificate on a P-256 key, unencrypted and valid for one day. Key
        // and certificate land in the case's folder and vanish with it.
        const std::string command = std::string(TAMBER_OPENSSL) +
                                    " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                    " -subj /CN=TamberTestCA -keyout '" +
                                    (folder / "test-ca.key").string() + "' -out '" + pem + "' 2>/dev/null";
        if (std::system(command.c_str()) == 0)
            return pem;
#endif
        return {};
    }

    fs::path folder;
};

// Travels through the harness as its void* user data: the PEM path goes in, and the outcome of the
// write comes back in ok.
struct BankWrite {
    std::string pem;
    bool ok = false;
};

// The lifecycle harness calls this with the cache folder at the point where the application would
// write its resources.
bool WriteBank(const char* folder, void* userData)
{
    auto* write = static_cast<BankWrite*>(userData);
    // The bank is built on the PEM of this case instead of the built-in bundle, so the written
    // file can be compared with a known source.
    const tamber::ResourceBank bank(write->pem.c_str());
    write->ok = bank.WriteNamed({"ca-bundle", std::string(kAppId) + ".precache"}, folder, true).ok;
    return write->ok;
}

// Shut-down releases every pool page; a second start in the same process builds containers,
// maps and the whole SDK again on fresh pages (the sanitizer sees any block kept across).
TEST_F(CInterface, ASecondStartAfterAShutDownRunsOnFreshPages)
{
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Common_SetAppIds(kAppId, "00112233445566778899aabbccddeeff");
        // ASSERT ends the case here, because a start without a path would write its files
        // somewhere other than the folder.
        ASSERT_TRUE(Common_SetPath(TYPE_ALL, cacheFolder().c_str()));
        Common_Init(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(Common_IsInitialized());
        EXPECT_EQ(Common_SetLocale("en-US"), COMMON_SUCCESS);
        void* container = Container_Create();
        ASSERT_NE(container, nullptr);
        // Writes key0 to key199. Reading the last one back shows that the map kept working while
        // it grew.
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(Container_SetString(container, ("key" + std::to_string(i)).c_str(), "value"), 0);
        EXPECT_STREQ(Container_GetString(container, "key199"), "value");
        Container_Free(container);
        int32_t requestId = 0;
        int32_t count = 0;
        // Nothing has been requested, so dispatching answers 4, the code for nothing to dispatch.
        EXPECT_EQ(Common_Dispatch(0, &requestId, &count), 4);
        Common_Shutdown();
        EXPECT_FALSE(Common_IsInitialized());
        // Cleared by hand between the two rounds, just as TearDown does between cases.
        tamber::Global::GetInstance().shuttingDown = 0;
    }
    // The log is read after the last shut-down, when nothing writes to it any more.
    EXPECT_NE(TamberTest::readFile((folder / "tamberC.log").string()).find("\"initialized\":\"Tamber API\""),
              std::string::npos);
}

// The telemetry, sign-on, session and legal families from C before any sign-on: nothing
// signed on, refusals for what lacks its parameters, and the records and memory freed by C.
TEST_F(CInterface, FamiliesHarnessAnswersAsBeforeSignOn)
{
    Common_SetAppIds(kAppId, "00112233445566778899aabbccddeeff");
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, cacheFolder().c_str()));
    TamberFamiliesReport report;
    // The zero says only that the harness ran through. What each family answered is in the report
    // and is checked one by one below.
    ASSERT_EQ(tamber_families_harness(&report), 0);
    // Telemetry takes events once discovery has brought its configuration.
    EXPECT_EQ(report.queued, TELEMETRY_FAILED_API_NOT_INITIALIZED);
    EXPECT_EQ(report.queuedTwice, TELEMETRY_FAILED_API_NOT_INITIALIZED);
    // The flush gets past the check for a started SDK and fails in telemetry itself, hence -11 and
    // not the code for an uninitialized API.
    EXPECT_EQ(report.flushed, -11);
    EXPECT_EQ(report.configVersion, TELEMETRY_SUCCESS);
    EXPECT_FALSE(report.loggedIn);
    EXPECT_EQ(report.accountType, 0);
    EXPECT_FALSE(report.refreshToken);
    EXPECT_FALSE(report.fullAccount);
    // Without a sign-on the player id is the word "undef", while the session id is an empty
    // string. Callers can't test both in the same way.
    EXPECT_STREQ(report.playerId, "undef");
    EXPECT_STREQ(report.sessionId, "");
    EXPECT_EQ(report.badSessionStart, SESSION_FAILED_INVALID_PARAMETERS);
    EXPECT_EQ(report.badSessionStop, SESSION_FAILED_INVALID_PARAMETERS);
    EXPECT_EQ(report.noManifestResult, -1);
    EXPECT_EQ(report.nullDocumentCount, -1);
    EXPECT_TRUE(report.emptyAdminFind);
    // The harness shuts down the SDK it started.
    EXPECT_FALSE(Common_IsInitialized());
}

TEST_F(CInterface, HarnessInTheBridgesOrderLeavesTheFilesInTheCacheFolder)
{
    BankWrite write{makeTestCa()};
    if (write.pem.empty())
        GTEST_SKIP() << "openssl is not installed";
    ASSERT_EQ(tamber_lifecycle_harness(cacheFolder().c_str(), &WriteBank, &write), 0);
    // Checked apart from the harness result, so a failed bank write can be told from a failed
    // start.
    EXPECT_TRUE(write.ok);
    EXPECT_FALSE(Common_IsInitialized());

    // cmp compares the two files byte for byte and ends with 0 only if they are equal. The quotes
    // keep paths with spaces in one piece.
    const std::string compare = "cmp -s '" + write.pem + "' '" + (folder / "ca-bundle.crt").string() + "'";
    EXPECT_EQ(std::system(compare.c_str()), 0) << "ca-bundle.crt differs from the configured PEM";
    const std::string precache = TamberTest::readFile((folder / "precache.mzq").string());
    // The text is compared exactly, including the leading line break and the indentation.
    EXPECT_EQ(precache, "\n{\n    \"version\":\"1.13.0.1\"\n}\n");
    const std::string log = TamberTest::readFile((folder / "tamberC.log").string());
    EXPECT_NE(log.find("\"initialized\":\"Tamber API\""), std::string::npos) << log;
    // The application secret never reaches the log.
    EXPECT_EQ(log.find("00112233445566778899aabbccddeeff"), std::string::npos);
}

TEST_F(CInterface, BuiltInBankHoldsTheCaBundleAndFourPrecacheFiles)
{
    // Built without a path, the bank serves the bundle compiled into it.
    const tamber::ResourceBank bank;
    EXPECT_STREQ(bank.GetName(), "myzephResources");
    const char* names[] = {"ca-bundle", "0123456789abcdef0123456789abcde1.precache",
                           "0123456789abcdef0123456789abcde2.precache", "0123456789abcdef0123456789abcde3.precache",
                           "0123456789abcdef0123456789abcde4.precache"};
    for (const char* name : names) {
        const auto resource = bank.Get(name);
        ASSERT_TRUE(resource) << name;
        EXPECT_TRUE(resource->IsCompressed());
        // At least two bytes have to be there before the two header bytes can be read.
        ASSERT_GE(resource->GetStoredSize(), 2u);
        // The bytes 0x78 and 0x9C open a zlib stream, so the stored data really is packed and not
        // just marked as such.
        EXPECT_EQ(resource->GetData()[0], 0x78);
        EXPECT_EQ(resource->GetData()[1], 0x9C);
        std::vector<uint8_t> plain;
        ASSERT_TRUE(bank.Extract(resource, plain).ok) << name;
        // GetSize gives the unpacked length and GetStoredSize the packed one. A buffer for the
        // contents has to follow the first.
        EXPECT_EQ(plain.size(), resource->GetSize()) << name;
    }
    EXPECT_FALSE(bank.Has("default.precache"));
    std::vector<uint8_t> bundle;
    ASSERT_TRUE(bank.Extract(bank.Get("ca-bundle"), bundle).ok);
    std::vector<uint8_t> pem;
    ASSERT_TRUE(OmbrelLive::File::Load(TAMBER_CA_BUNDLE_PEM, pem).ok);
    // Comparing inside EXPECT_TRUE keeps a failure short. EXPECT_EQ would print the bytes of the
    // two vectors.
    EXPECT_TRUE(bundle == pem) << "the built-in bundle is not the configured PEM";
}

// A write that can't read its source must fail before it opens the target, or the application
// would be left with an empty or partial bundle.
TEST_F(CInterface, FailedBankWriteKeepsTheOldBundleWhole)
{
    const std::string target = (folder / "ca-bundle.crt").string();
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(OmbrelLive::File::WriteVector(target.c_str(), old).ok);
    // Naming a file that doesn't exist is not noticed here. The error appears when the bundle is
    // written.
    const tamber::ResourceBank unreadable((folder / "missing.pem").string().c_str());
    EXPECT_FALSE(unreadable.WriteNamed({"ca-bundle"}, cacheFolder().c_str(), true).ok);
    EXPECT_EQ(TamberTest::readFile(target), "old");
}

TEST_F(CInterface, SecondInitChangesNothingAndShutdownBeforeInitIsHarmless)
{
    Common_Shutdown();
    EXPECT_FALSE(Common_IsInitialized());
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, cacheFolder().c_str()));
    // The two sets are separate objects, so the checks below can tell by address which call to
    // Common_Init took effect.
    SSO_Callbacks first = *SSO_GetDefaultCallbacks();
    SSO_Callbacks second{};
    Common_Init(&first, &first, nullptr, nullptr, nullptr, 0);
    // Every argument that could replace something differs from the first call, and all of it is
    // ignored while the SDK runs.
    Common_Init(&second, &second, nullptr, nullptr, nullptr, 7);
    EXPECT_TRUE(tamber::CInterface::callbacksInstalled());
    // The SDK keeps the caller's pointer and not a copy of the struct. The struct therefore has to
    // live until Common_Shutdown, which sets the pointer back to null.
    EXPECT_EQ(tamber::CInterface::ssoCallbacks(), &first);
    EXPECT_EQ(tamber::CInterface::ssoCallbackUserData(), &first);
    Common_Shutdown();
    EXPECT_EQ(tamber::CInterface::ssoCallbacks(), nullptr);
    EXPECT_FALSE(tamber::CInterface::callbacksInstalled());
    EXPECT_FALSE(Common_IsInitialized());
    // Stopping an SDK that is already stopped is allowed, as is stopping one that never started.
    Common_Shutdown();
}

TEST_F(CInterface, FunctionsNeedingARunningSdkRefuseBeforeInit)
{
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        int32_t (*call)();
        int32_t expected;
    };
    // The check for a running SDK comes before the check of the parameters: a null locale is
    // answered with "not initialized" here and with "invalid parameters" once the SDK runs.
    const Case cases[] = {
        {"Common_SetLocale", [] { return Common_SetLocale("en-US"); }, COMMON_FAILED_API_NOT_INITIALIZED},
        {"Common_SetLocale(null)", [] { return Common_SetLocale(nullptr); }, COMMON_FAILED_API_NOT_INITIALIZED},
        {"Telemetry_FlushQueue", [] { return Telemetry_FlushQueue(0x10000, nullptr, 0, -5, ""); },
         TELEMETRY_FAILED_API_NOT_INITIALIZED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;

    Common_Init(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Common_SetLocale(nullptr), COMMON_FAILED_INVALID_PARAMETERS);
    EXPECT_EQ(Common_SetLocale(""), COMMON_FAILED_INVALID_PARAMETERS);
    EXPECT_EQ(Common_SetLocale("fr-FR"), COMMON_SUCCESS);
    EXPECT_STREQ(Common_GetLocale(), "fr-FR");
}

TEST_F(CInterface, CopyOutFunctionsStopAtSizeMinusOneAndEndWithNul)
{
    // Paths can be set and read without starting the SDK, so this case never calls Common_Init.
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, "/cache/"));
    const std::string full = "/cache/tamberC.log"; // 18 characters
    struct Case {
        int32_t type;
        int32_t size;
        bool nullBuffer;
        bool expected;
        // For a text that doesn't fit, this is the shortened copy the caller finds, although the
        // function returned false.
        const char* written; // null: the buffer is untouched
    };
    // The size includes the closing NUL. The path has 18 characters, so 19 is the smallest size
    // that succeeds; 18 leaves 17 characters and returns false, and 1 leaves only the NUL.
    // TYPE_ALL can be set but not read, as it names no single path.
    const Case cases[] = {
        {TYPE_LOG, 19, false, true, "/cache/tamberC.log"},
        {TYPE_LOG, 18, false, false, "/cache/tamberC.lo"},
        {TYPE_LOG, 1, false, false, ""},
        {TYPE_LOG, 0, false, false, nullptr},
        {TYPE_LOG, -1, false, false, nullptr},
        {TYPE_LOG, 19, true, false, nullptr},
        {TYPE_ALL, 64, false, false, nullptr},
        {-1, 64, false, false, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The filler shows both that refused calls leave the buffer alone and that the others stop
        // in time.
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(Common_GetFilePath(c.type, c.nullBuffer ? nullptr : buffer, c.size, "tamberC.log"), c.expected)
            << c.type << "/" << c.size;
        if (c.written == nullptr) {
            EXPECT_EQ(buffer[0], '#') << c.type << "/" << c.size;
        } else {
            EXPECT_STREQ(buffer, c.written);
            // The byte just after the given size must still be the filler. The largest size
            // checked here is 19, well within the 64 bytes.
            EXPECT_EQ(buffer[c.size], '#') << "wrote past the size";
        }
    }
    char path[64];
    // Without a file name the folder is returned on its own, with its trailing separator.
    EXPECT_TRUE(Common_GetFilePath(TYPE_PERM, path, sizeof(path), nullptr));
    EXPECT_STREQ(path, "/cache/");

    // The function has no size parameter: it fills exactly 33 bytes, so a caller must supply at
    // least that many. The buffer here is larger so that byte 33 can be seen to stay untouched.
    char secret[40];
    std::memset(secret, '#', sizeof(secret));
    Common_GetPortvaneSecret(secret);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(secret[i], '\0') << i;
    EXPECT_EQ(secret[33], '#');
    Common_GetPortvaneSecret(nullptr);
}

TEST_F(CInterface, FileNamesAreSetOnceAndOnlyBeforeInit)
{
    EXPECT_STREQ(Common_GetPrecacheFileName(), "precache.mzq");
    EXPECT_STREQ(Common_GetCacheFileName(), "cache.mzq");
    EXPECT_FALSE(Common_SetPrecacheFileName(nullptr));
    EXPECT_FALSE(Common_SetPrecacheFileName(""));
    EXPECT_TRUE(Common_SetPrecacheFileName("first.mzq"));
    // The first accepted name wins. The null and the empty name before it were refused and did not
    // use up the one chance.
    EXPECT_FALSE(Common_SetPrecacheFileName("second.mzq"));
    EXPECT_STREQ(Common_GetPrecacheFileName(), "first.mzq");

    Common_Init(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    // The cache name was never set, yet it is refused now: once the SDK has started, the default
    // stays in force.
    EXPECT_FALSE(Common_SetCacheFileName("late.mzq"));
    EXPECT_STREQ(Common_GetCacheFileName(), "cache.mzq");
}

TEST_F(CInterface, DispatchValuesAndPassesBeforeAnyDispatcher)
{
    // The top byte selects the dispatcher. 0x11000000 and the two negative values lie outside the
    // slots, and 0 is no slot. The last two carry slot numbers 0x01 and 0x10, which are in range
    // but have no handler yet.
    const int32_t values[] = {0x11000000, -1, static_cast<int32_t>(0x80000001u), 0, 0x01000000, 0x10FFFFFF};
    for (int32_t value : values) {
        EXPECT_EQ(Common_GetRequestApiType(value), 0) << std::hex << value;
        EXPECT_EQ(Common_GetCommonResult(value), -1) << std::hex << value;
    }
    // Both start at 5, so the -1 and the 0 below must have been written by a call that found
    // nothing to dispatch.
    int32_t requestId = 5;
    int32_t count = 5;
    EXPECT_EQ(Common_Dispatch(0x7FFFFFFF, &requestId, &count), 4);
    EXPECT_STREQ(Dispatch_ResultName(4), "DISPATCH_NOTHING_TO_DISPATCH");
    EXPECT_EQ(requestId, -1);
    EXPECT_EQ(count, 0);
    // Both out pointers may be null.
    EXPECT_EQ(Common_Dispatch(0, nullptr, nullptr), 4);
    EXPECT_EQ(Common_SetDispatchEventCompleted(nullptr), -1);
}

TEST_F(CInterface, InformationAndSettings)
{
    EXPECT_STREQ(Common_GetVersion(), "1.13.0.1");
    EXPECT_STREQ(Common_GetApiName(), "Tamber API");
    EXPECT_FALSE(Common_IsNetworkRunning());
    EXPECT_FALSE(Common_HasServiceDefinitions());
    EXPECT_FALSE(SSO_IsBusy());
    EXPECT_FALSE(Common_GetConfigPath());
    // Only the bits in 0x2FFF0000 can be set. The function returns the flags now in force, so a
    // caller can see which ones were dropped.
    EXPECT_EQ(Common_SetFlags(0xFFFFFFFFu), 0x2FFF0000u);
    EXPECT_EQ(Common_SetFlags(0u), 0u);
    EXPECT_TRUE(Common_SetThreadAffinityMask(0xF0F0F0F0F0ull));
    EXPECT_EQ(Common_GetThreadAffinityMask(), 0xF0F0F0F0F0ull);
    EXPECT_TRUE(Common_SetThreadPriority(2));
    EXPECT_EQ(Common_GetThreadPriority(), 2);
    // Both positions are checked, since a single check would pass if the switch already stood that
    // way.
    Common_SetDebugLogging(true);
    EXPECT_TRUE(Common_GetDebugLogging());
    Common_SetDebugLogging(false);
    EXPECT_FALSE(Common_GetDebugLogging());
    Common_SetLogFileKeepOpen(false);
    EXPECT_FALSE(Common_GetLogFileKeepOpen());
    // Ends on true, so later cases find the log file kept open.
    Common_SetLogFileKeepOpen(true);
    EXPECT_TRUE(Common_GetLogFileKeepOpen());
}

struct SeenAssert {
    std::string file, expression, message;
    int32_t line = 0;
};
// The handler is a plain C function pointer and can't capture anything, so what it sees has to go
// into a global.
SeenAssert g_seenAssert;

TEST_F(CInterface, HandlersQueueLimitsAndPlatform)
{
    Common_SetAssertHandler([](const char* file, const char* expression, int32_t line, const char* message) {
        g_seenAssert = {file, expression, message, line};
    });
    // The SDK's own handler takes expression, message, line and file, whereas the C handler takes
    // file, expression, line and message. Four distinct values would reveal two that were swapped
    // on the way.
    tamber::GetAssertHandlers().getAssertHandler()("x > 0", "why", 12, "file.cpp");
    EXPECT_EQ(g_seenAssert.file, "file.cpp");
    EXPECT_EQ(g_seenAssert.expression, "x > 0");
    EXPECT_EQ(g_seenAssert.message, "why");
    EXPECT_EQ(g_seenAssert.line, 12);
    // Null does not leave the SDK without a handler but puts its own one back.
    Common_SetAssertHandler(nullptr);
    EXPECT_EQ(tamber::GetAssertHandlers().getAssertHandler(), &tamber::Asserter::onAssert);
    Common_SetBreakHandler(nullptr);
    EXPECT_EQ(tamber::GetAssertHandlers().getBreakHandler(), &tamber::Asserter::onBreak);

    struct Limit {
        int32_t kind, limit;
        bool accepted;
    };
    // Kinds 0 to 4 exist, and a number on either side of that range is refused. The limits are
    // process-wide and stay as set, so they are put back below.
    for (const Limit& c : {Limit{0, 3, true}, Limit{1, 100, true}, Limit{2, 1, true}, Limit{3, 1, true},
                           Limit{4, 9, true}, Limit{5, 9, false}, Limit{-1, 9, false}})
        EXPECT_EQ(Common_SetQueueLimit(c.kind, c.limit), c.accepted) << c.kind;
    // The loops' own steps again for the cases after this one.
    Common_SetQueueLimit(2, 8);
    Common_SetQueueLimit(3, 5);
    Common_SetQueueLimit(4, 8);

    const TamberCallstack* stack = Common_GetCallStack();
    ASSERT_NE(stack, nullptr);
    // The count may be 0, in which case only the stack pointer itself has been checked.
    for (uint32_t i = 0; i < stack->count; ++i)
        EXPECT_NE(stack->frames[i].file, nullptr);

    // Common_Init is given the address of this variable and not its value. Being static, it
    // remains valid after the case returns and TearDown stops the SDK.
    static TamberDeviceInfoCallback statusCallback = [](void*) {};
    Common_Init(nullptr, nullptr, nullptr, nullptr, &statusCallback, 0);
    TamberDeviceInfoCallback* slot = Common_GetServiceStatusCallbackSlot();
    ASSERT_NE(slot, nullptr);
    // The values are compared, so the slot may be the caller's variable or one of the SDK's own.
    EXPECT_EQ(*slot, statusCallback);

    EXPECT_STREQ(Common_GetPlatformName(), "N/A");
    EXPECT_TRUE(Common_QueryPlatform());
}

TEST(CInterfaceBeforeInitTest, ConnectionModeAndFlushAnswerAsBeforeCommonInit)
{
    // Both start as the opposite of what is expected, so the checks prove that the call wrote
    // them.
    bool accepted = true;
    bool anonymous = false;
    EXPECT_EQ(Common_GetConnectionMode(&accepted, &anonymous), -5);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(anonymous);
    EXPECT_EQ(Common_GetConnectionMode(nullptr, nullptr), -5);

    // Only a lower limit can be checked for the id, because the counter depends on what ran
    // earlier in the process.
    uint32_t requestId = 77;
    EXPECT_EQ(Telemetry_FlushQueue(0x10000, &requestId, 0, -5, ""), TELEMETRY_FAILED_API_NOT_INITIALIZED);
    EXPECT_GE(requestId, 1001u) << "the flush took a request id all the same";
    EXPECT_EQ(Telemetry_FlushQueue(0x10000, nullptr, 0, -5, nullptr), -15);
}
// A process whose only SDK objects are the SDK's own: shut-down gives back every pool page,
// and a second start runs on fresh ones.
void StartRestartCase(const fs::path& folder)
{
    // Ids and path come before Common_Init, the same order as in the fixture cases.
    Common_SetAppIds(kAppId, "00112233445566778899aabbccddeeff");
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, (folder.string() + "/").c_str()));
    Common_Init(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(Common_IsInitialized());
}

// Adds up the pages of all registered pools by walking the manager's linked list. Entries that
// aren't derived from PoolAllocatorBase have no page count and are passed over.
uint64_t PoolPages()
{
    uint64_t pages = 0;
    for (tamber::LinkedPoolAllocator* pool = tamber::PoolAllocatorManager::GetInstance().allocators; pool != nullptr;
         pool = pool->next)
        if (auto* body = dynamic_cast<tamber::PoolAllocatorBase*>(pool))
            pages += body->pageCount;
    return pages;
}

// The shutdown mark is cleared here because these tests have no fixture whose TearDown would do
// it.
void StopRestartCase()
{
    Common_Shutdown();
    tamber::Global::GetInstance().shuttingDown = 0;
}

TEST(CInterfaceRestart, ShutDownReleasesEveryPageAndASecondStartWorks)
{
    const fs::path folder = fs::temp_directory_path() / ("tamber-restart-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    tamber::PoolAllocatorManager& pools = tamber::PoolAllocatorManager::GetInstance();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        StartRestartCase(folder);
        EXPECT_EQ(Common_SetLocale("en-US"), COMMON_SUCCESS);
        void* container = Container_Create();
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(Container_SetString(container, ("key" + std::to_string(i)).c_str(), "value"), 0);
        EXPECT_STREQ(Container_GetString(container, "key199"), "value");
        // A container still held at shut-down would keep its pages, and the counts of zero below
        // would fail.
        Container_Free(container);
        // Shows that the count works at all. Without this, a PoolPages that returned 0 every time
        // would pass the check after the stop.
        EXPECT_GT(PoolPages(), 0u);
        StopRestartCase();
        // Blocks and pages are checked separately: a pool may have no block in use and still hold
        // on to its pages.
        EXPECT_EQ(pools.blocksInUse(), 0u);
        EXPECT_EQ(PoolPages(), 0u);
    }
    fs::remove_all(folder);
}

// A container the application still holds at shut-down keeps its pages: freeing it later never
// touches released memory (the sanitizer sees it), and the next shut-down releases them.
TEST(CInterfaceRestart, AContainerHeldAcrossAShutDownStaysUsable)
{
    const fs::path folder = fs::temp_directory_path() / ("tamber-held-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    StartRestartCase(folder);
    void* held = Container_Create();
    ASSERT_EQ(Container_SetString(held, "kept", "across"), 0);
    StopRestartCase();
    // The blocks of the held container are still counted after the stop. They are what keeps its
    // pages alive.
    EXPECT_GT(tamber::PoolAllocatorManager::GetInstance().blocksInUse(), 0u);
    EXPECT_STREQ(Container_GetString(held, "kept"), "across");
    Container_Free(held);
    // Freeing the container gives back its blocks, but pages are released at shut-down. One more
    // start and stop is needed before the counts can reach zero.
    StartRestartCase(folder);
    StopRestartCase();
    EXPECT_EQ(tamber::PoolAllocatorManager::GetInstance().blocksInUse(), 0u);
    EXPECT_EQ(PoolPages(), 0u);
    fs::remove_all(folder);
}

// Each case needs a process whose pools only the SDK used.
AUREVANT_OWN_PROCESS_SUITE(CInterfaceRestart);

} // namespace CInterfaceTests

namespace CInterfaceTests {

TEST_F(CInterface, LogLevelIsKeptWithinTheSessionsBoundsAndRestLoggingIsItsSwitch)
{
    const struct {
        int32_t set;
        // The level is clamped to the range 0 to 4, so 9 becomes 4 and -3 becomes 0. The setter
        // reports nothing, and the value in force has to be read back.
        int32_t inForce;
    } rows[] = {{2, 2}, {4, 4}, {9, 4}, {-3, 0}, {0, 0}};
    for (const auto& row : rows) {
        Common_SetLogLevel(row.set);
        EXPECT_EQ(Common_GetLogLevel(), row.inForce) << row.set;
    }
    for (const bool on : {true, false}) {
        Common_SetRestLogging(on);
        EXPECT_EQ(Common_GetRestLogging(), on);
    }
}

TEST_F(CInterface, NumberedOptionsReachTheirSwitchesAndUnknownOnesChangeNothing)
{
    // getInstance creates these objects if need be, so the options can be tested without starting
    // the SDK.
    tamber::COMMON* common = tamber::HeapSingleton<tamber::COMMON>::getInstance();
    tamber::Telemetry* telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
    tamber::PortvaneClient* discovery = tamber::HeapSingleton<tamber::PortvaneClient>::getInstance();
    tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
    tamber::RestRequest* rest = tamber::HeapSingleton<tamber::RestRequest>::getInstance();
    ASSERT_TRUE(common && telemetry && discovery && session && rest);

    // Each row ties an option number to the member it must change. whenOn is the member's value
    // when the option is switched on, which leaves room for an option that works the other way
    // round.
    const struct {
        int32_t option;
        bool* target;
        bool whenOn;
    } switches[] = {
        {1, &common->debugSwitch, true},
        {5, &discovery->debugNoForceNetwork, true},
        {6, &discovery->debugNoForceNetworkOnce, true},
        {7, &discovery->alternateBuiltInId, true},
        {8, &discovery->debugForceAtCapacity, true},
        {9, &discovery->debugForceFailedWhiteList, true},
        {10, &discovery->debugForceBanned, true},
        {11, &session->forceHeartbeatFailure, true},
    };
    for (const auto& row : switches) {
        // Switching on and then off proves that the option reaches the member and leaves it off
        // for the cases that follow.
        for (const bool value : {true, false}) {
            EXPECT_TRUE(Common_SetIntOption(row.option, value)) << row.option;
            EXPECT_EQ(*row.target, value == row.whenOn) << row.option << " " << value;
        }
    }
    // Option 3 switches the telemetry limits off, option 4 its verbose intake on.
    for (const bool value : {true, false}) {
        EXPECT_TRUE(Common_SetIntOption(3, value));
        EXPECT_EQ(telemetry->limitsEnabled(), !value);
        EXPECT_TRUE(Common_SetIntOption(4, value));
        EXPECT_EQ(telemetry->logEventQueueing(), value);
    }
    EXPECT_TRUE(discovery->debugOnceArmed);
    EXPECT_TRUE(Common_SetIntOption(15, true));
    // Numbers without a switch are refused. 2, 12 and 14 are among them, although the calls that
    // take a number accept exactly those.
    for (const int32_t unknown : {0, 2, 12, 13, 14, 16, -1})
        EXPECT_FALSE(Common_SetIntOption(unknown, true)) << unknown;

    // These options carry a number instead of a switch and have a numbering of their own: here 2,
    // 12 and 14 are valid and 3 and 11 are not.
    EXPECT_TRUE(Common_SetIntOption2(2, 3));
    EXPECT_EQ(rest->m_selfCheckMode, 3);
    EXPECT_TRUE(Common_SetIntOption2(12, 40));
    EXPECT_EQ(session->forcedFailurePeriod, 40);
    EXPECT_TRUE(Common_SetIntOption2(14, 1));
    for (const int32_t unknown : {0, 1, 3, 11, 13, 15})
        EXPECT_FALSE(Common_SetIntOption2(unknown, 1)) << unknown;

    // Statuses 6 and 7 are both true with the maximum off and the minimum on, and both false the
    // other way round. Status 5 is checked in the second state only.
    session->debugModeMax = false;
    session->debugModeMin = true;
    EXPECT_TRUE(Common_GetStatusValue(6));
    EXPECT_TRUE(Common_GetStatusValue(7));
    session->debugModeMax = true;
    session->debugModeMin = false;
    EXPECT_FALSE(Common_GetStatusValue(6));
    EXPECT_FALSE(Common_GetStatusValue(7));
    EXPECT_FALSE(Common_GetStatusValue(5));
    // The singletons live on after this case, so the members that would affect later requests are
    // put back by hand.
    rest->m_selfCheckMode = 0;
    session->forcedFailurePeriod = 0;
    discovery->debugOnceArmed = false;
}

TEST_F(CInterface, TheConnectionModeReadBeforeInitMakesNoSdkObject)
{
    using tamber::HeapSingleton;
    // The application reads it every frame, from the start: it only ever peeks.
    const bool commonBefore = HeapSingleton<tamber::COMMON>::peekInstance() != nullptr;
    // Earlier cases in the same process may have made these objects. The test therefore compares
    // before with after instead of expecting null.
    const bool restBefore = HeapSingleton<tamber::RestRequest>::peekInstance() != nullptr;
    const bool discoveryBefore = HeapSingleton<tamber::PortvaneClient>::peekInstance() != nullptr;
    const bool signOnBefore = HeapSingleton<tamber::SSO_API>::peekInstance() != nullptr;
    bool accepted = true;
    bool anonymous = false;
    const int32_t mode = Common_GetConnectionMode(&accepted, &anonymous);
    EXPECT_EQ(HeapSingleton<tamber::COMMON>::peekInstance() != nullptr, commonBefore);
    EXPECT_EQ(HeapSingleton<tamber::RestRequest>::peekInstance() != nullptr, restBefore);
    EXPECT_EQ(HeapSingleton<tamber::PortvaneClient>::peekInstance() != nullptr, discoveryBefore);
    EXPECT_EQ(HeapSingleton<tamber::SSO_API>::peekInstance() != nullptr, signOnBefore);
    // The exact answer is known only if there was no COMMON object at the start. Otherwise it
    // depends on the state an earlier case left.
    if (!commonBefore) {
        EXPECT_EQ(mode, -5);
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(anonymous);
    }
}

TEST_F(CInterface, TheNamedServiceReplacesTheClientFilesAndIsWrittenNowhere)
{
    // The host has to begin with an id in hex digits, which is why "nothex" is refused below. The
    // two addresses differ in id and host, so each can be found in the file by its own text.
    const std::string named = "https://0123456789abcdef0123456789abcde1.localhost:4443/portvane/1";
    const std::string kept = "https://0123456789abcdef0123456789abcde2.elsewhere.example/portvane/1";
    {
        // The block closes the stream, so the file is complete before Common_Init reads it.
        std::ofstream client(folder / "client.mzq");
        client << R"({"PortvaneClient": {"portvane_url": ")" << kept << R"("}, "version": {"api": "1.13.0.1"}})";
    }
    EXPECT_FALSE(Common_SetBootstrapUrl("https://nothex.localhost/portvane/1")) << "a malformed URL is refused";
    // The refused URL before it has no effect on this one. It must be set before Common_Init,
    // where the discovery client picks its address.
    ASSERT_TRUE(Common_SetBootstrapUrl(named.c_str()));
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, cacheFolder().c_str()));
    Common_Init(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    tamber::PortvaneClient* discovery = tamber::HeapSingleton<tamber::PortvaneClient>::peekInstance();
    ASSERT_NE(discovery, nullptr);
    EXPECT_STREQ(discovery->m_bootstrapUrl.getUrl().c_str(), named.c_str());
    // Both ways of writing the configuration are used, and the shut-down follows. None of them may
    // put the named address into the file.
    discovery->storeClientConfig();
    Common_WriteClientInfo();
    Common_Shutdown();
    const std::string written = TamberTest::readFile((folder / "client.mzq").string());
    EXPECT_EQ(written.find("localhost:4443"), std::string::npos) << written;
    // Checking only that the named address is absent would also pass for an empty file.
    EXPECT_NE(written.find(kept), std::string::npos) << "the file's own address stays: " << written;

    // Removed, the next start goes where the file says.
    ASSERT_TRUE(Common_SetBootstrapUrl(nullptr));
    // The path is given again for the second start, since the SDK was shut down in between.
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, cacheFolder().c_str()));
    Common_Init(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    discovery = tamber::HeapSingleton<tamber::PortvaneClient>::peekInstance();
    ASSERT_NE(discovery, nullptr);
    EXPECT_STREQ(discovery->m_bootstrapUrl.getUrl().c_str(), kept.c_str());
}

TEST_F(CInterface, FindApiAndWriteClientInfoUseTheManagersRegistry)
{
    EXPECT_EQ(Common_FindApi("COMMON", true), nullptr) << "nothing is registered before init";
    // Asked for before init, written once the SDK has read the file.
    Common_WriteClientInfo();
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, cacheFolder().c_str()));
    Common_Init(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    void* common = tamber::HeapSingleton<tamber::COMMON>::peekInstance();
    ASSERT_NE(common, nullptr);
    // The second argument asks for an exact match of upper and lower case. With false, "common"
    // finds COMMON as well; with true it finds nothing.
    EXPECT_EQ(Common_FindApi("COMMON", true), common);
    EXPECT_EQ(Common_FindApi("common", false), common);
    EXPECT_EQ(Common_FindApi("common", true), nullptr);
    EXPECT_EQ(Common_FindApi("Telemetry", false), tamber::HeapSingleton<tamber::Telemetry>::peekInstance())
        << "the telemetry API registers with the others";
    // A null name is answered with null, like a name that isn't registered.
    EXPECT_EQ(Common_FindApi(nullptr, false), nullptr);

    const std::string file = (folder / "client.mzq").string();
    tamber::Container written;
    ASSERT_TRUE(written.loadFromFile(file.c_str())) << "the deferred write ran at start-up";
    // The file from the start-up write is removed, so loading it again proves that the second call
    // wrote a new one.
    fs::remove(file);
    // While the SDK runs the file is written during the call, whereas the request made before init
    // had to wait for the start.
    Common_WriteClientInfo();
    ASSERT_TRUE(written.loadFromFile(file.c_str()));
    tamber::Container* version = nullptr;
    ASSERT_NE(written.findContainer(tamber::staticstring("version"), version), tamber::Container::end());
    tamber::string api;
    ASSERT_NE(version->findString(tamber::staticstring("api"), api), tamber::Container::end());
    EXPECT_STREQ(api.c_str(), "1.13.0.1");
}

TEST_F(CInterface, ContainerSelfTestPasses)
{
    EXPECT_TRUE(Common_RunContainerSelfTest());
}

// What the callbacks saw. questions counts the calls to the client's six callbacks together, and
// the other fields describe the last completion.
struct SignOnSeen {
    int32_t questions = 0;
    int32_t completions = 0;
    int32_t requestId = 0;
    int32_t value = 0;
    void* container = nullptr;
};
SignOnSeen g_signOn;

// Counts the question and answers 0. The comma operator does the counting first and then yields
// the 0 as the return value.
int32_t CountQuestion(const char*, const char*, const char*, void*, void*)
{
    return ++g_signOn.questions, 0;
}
// The same for the callbacks that only inform the client, which have one parameter fewer. Both
// kinds share one counter.
int32_t CountNotice(const char*, const char*, const char*, void*)
{
    return ++g_signOn.questions, 0;
}
// Keeps the container without freeing it. It is the receiver's to release, which the test does
// once it has looked at it.
void SignOnDone(int32_t requestId, int32_t value, void* container)
{
    g_signOn.completions++;
    g_signOn.requestId = requestId;
    g_signOn.value = value;
    g_signOn.container = container;
}

// The callbacks run only inside Common_Dispatch, so merely waiting would never end. Each attempt
// dispatches first and checks the condition afterwards.
bool DispatchUntil(const std::function<bool()>& done)
{
    return TamberTest::waitUntil([&] {
        Common_Dispatch(0, nullptr, nullptr);
        return done();
    });
}

// The network, log-off and UI test calls reach the sign-on API, and its questions reach the
// client's callbacks while it dispatches.
TEST_F(CInterface, SignOnCallsReachTheSignOnApi)
{
    EXPECT_EQ(SSO_StartNetwork(0, nullptr, &SignOnDone), -13) << "before Common_Init";
    ASSERT_TRUE(Common_SetPath(TYPE_ALL, cacheFolder().c_str()));
    // Starts from the defaults so that every member is filled, then replaces the six that the UI
    // test is expected to reach.
    SSO_Callbacks callbacks = *SSO_GetDefaultCallbacks();
    callbacks.GetMenuChoice = &CountQuestion;
    callbacks.GetLogonInfo = &CountQuestion;
    callbacks.GetNewAccountInfo = &CountQuestion;
    callbacks.GetTOSAccept = &CountQuestion;
    callbacks.LoggedOff = &CountNotice;
    callbacks.ConnectionStatus = &CountNotice;
    Common_Init(&callbacks, nullptr, nullptr, nullptr, nullptr, 0);
    // The record is global, so anything counted earlier is cleared before the first request.
    g_signOn = {};

    tamber::HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState = 1;
    int32_t requestId = 0;
    // The return value tells only how the request was taken. Its outcome arrives later through
    // SignOnDone, during a dispatch.
    EXPECT_EQ(SSO_StartNetwork(0, &requestId, &SignOnDone), tamber::ConvertCPPCommonResultToCAPI(101));
    ASSERT_TRUE(DispatchUntil([] { return g_signOn.completions == 1; }));
    EXPECT_EQ(g_signOn.requestId, requestId);
    // The value handed to the callback is a dispatch value with the slot in its top byte. It must
    // go through SSO_GetSSOResult before it can be read as a result.
    EXPECT_EQ(SSO_GetSSOResult(g_signOn.value), 0);
    EXPECT_NE(g_signOn.container, nullptr);
    Container_Free(g_signOn.container);

    EXPECT_EQ(SSO_UITest(0x800000), tamber::ConvertCPPSSOResultToCAPI(101));
    // Six calls in total, as many as there are replaced callbacks.
    ASSERT_TRUE(DispatchUntil([] { return g_signOn.questions == 6; }));

    EXPECT_FALSE(SSO_IsLoggedIn());
    EXPECT_EQ(SSO_GetAccountType(), 0);
    EXPECT_FALSE(SSO_IsFullAccount());
    char buffer[8] = "xxxxxxx";
    // The buffer is filled with x beforehand, so the empty string shows that the function wrote
    // its NUL.
    EXPECT_STREQ(SSO_GetSessionId(buffer, sizeof buffer), "");
    EXPECT_EQ(SSO_Logoff(0, &requestId, &SignOnDone), tamber::ConvertCPPSSOResultToCAPI(1));
    EXPECT_EQ(SSO_GetSSOResult(g_signOn.value), tamber::ConvertCPPSSOResultToCAPI(1));
    // 0x7F is far beyond the slots, so there is no handler to interpret the value and the answer
    // is -1.
    EXPECT_EQ(SSO_GetSSOResult(0x7F000001), -1);

    tamber::Container strings;
    strings.insertString(tamber::staticstring("Menu_Title"), "Menu");
    // The text is put in directly, so the lookup can be tested without any data from the service.
    tamber::HeapSingleton<tamber::SSO_API>::getInstance()->setStrings(strings);
    char small[5] = "xxxx";
    EXPECT_STREQ(SSO_GetString("Menu_Title", small, sizeof small), "") << "4 characters need 6 bytes here";
    char roomy[6];
    // Six bytes suffice for the 4 characters of "Menu". With five the text is not shortened, as
    // the path function does, but left out altogether.
    EXPECT_STREQ(SSO_GetString("Menu_Title", roomy, sizeof roomy), "Menu");
    EXPECT_STREQ(SSO_GetString("Missing", roomy, sizeof roomy), "");
    // Null is returned for a call that can't be carried out, such as a null name or a size of 0.
    // An unknown name or a buffer that is too small gives an empty string instead.
    EXPECT_EQ(SSO_GetString(nullptr, roomy, sizeof roomy), nullptr);
    EXPECT_EQ(SSO_GetString("Menu_Title", roomy, 0), nullptr);

    EXPECT_EQ(SSO_StopNetwork(), tamber::ConvertCPPCommonResultToCAPI(0));
    // The network is already stopped by the call before, so the second stop reports the converted
    // -1.
    EXPECT_EQ(SSO_StopNetwork(), tamber::ConvertCPPCommonResultToCAPI(-1));
}

} // namespace CInterfaceTests
