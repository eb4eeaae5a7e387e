/*
 * Starts the client against a fake service and checks what reaches it: startup attributes,
 * registered handler types, the order of calls and the log. CreateAndStart collects the
 * attributes, creates the client, sets the debug info, adds the handlers and then starts. The
 * instance behind OmbrelLiveClient::Get() is shared, so a later call finds the earlier one and
 * only acts if that one was never started. A user id, passed in or taken from the running store,
 * decides whether the account attributes and handlers are included. The last two tests cover the
 * helpers for language tags and machine ids, which need no client.
 */
#include "OnlineTestSupport.h"

#include "Localization/Localization.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Store/Friends.h"
#include "Store/Steam.h"

#include <cinttypes>
#include <cstdio>

using namespace OnlineTest;
using OmbrelLive::InternalAttrib;

namespace StartupTests
{
// Flattens the bag to "name:kind:value" strings in stored order, so one comparison covers names,
// kinds, values and order. A build version of 1 becomes "BuildVersion:3:1"; text is used only for
// kText, and other kinds print the uint64 member.
std::vector<std::string> Describe(const InternalAttrib& bag)
{
    std::vector<std::string> out;
    for (const InternalAttrib::Attribute& a : bag.All())
        out.push_back(a.name + ":" + std::to_string(a.kind) + ":" +
                      (a.kind == InternalAttrib::kText ? a.text : std::to_string(a.uint64)));
    return out;
}

// Listed in the order of registration, which the tests compare as a whole; sorting these numbers
// would break them.
const std::vector<int32_t> kServiceTypes = {1, 2, 3, 6, 9, 7, 8, 4, 5, 11, 16, 17, 18, 19, 22, 20};
// Registered after the service types, and only when there is a user id: 16 service types plus
// these 7 make 23.
const std::vector<int32_t> kAccountTypes = {37, 38, 39, 42, 43, 45, 46};

using StartupTest = ClientTest;

TEST_F(StartupTest, WithoutAUserTheAccountPartsAreLeftOutAndBothSuppressionsLogged)
{
    Telemetry::SetSessionHash(0x1122334455667788ull);
    // False is returned for a fresh, successful start and for a repeated one alike, so the result
    // does not tell whether the client runs. Get() and IsStarted() do.
    EXPECT_FALSE(OmbrelLiveClient::CreateAndStart(0)) << "an instance exists afterwards";
    ASSERT_NE(OmbrelLiveClient::Get(), nullptr);
    ASSERT_NE(Fake(), nullptr);
    EXPECT_TRUE(OmbrelLiveClient::Get()->IsStarted());

    // Read back from the bag, so the comparison below checks the attribute's place and kind
    // without fixing its value.
    const std::string appId = Fake()->startupAttributes.Find("OmbrelLiveID")->text;
    EXPECT_EQ(Describe(Fake()->startupAttributes),
              (std::vector<std::string>{"OmbrelLiveID:1:" + appId, "BuildVersion:3:1",
                                        "SessionID:3:" + std::to_string(0x1122334455667788ull)}));
    EXPECT_EQ(Fake()->RegisteredTypes(), kServiceTypes);
    // The busy-aware mode comes after the start.
    const std::vector<std::string>& calls = Fake()->calls;
    const auto start = std::find(calls.begin(), calls.end(), "Start");
    ASSERT_NE(start, calls.end());
    // The search begins at the "Start" entry, not at the beginning of the list; that is what
    // proves the order.
    EXPECT_NE(std::find(start, calls.end(), "MyZephSetBusyStatus 1"), calls.end());
    EXPECT_NE(Fake()->debugSink, nullptr);
    EXPECT_EQ(Fake()->debugSink->GetLevel(), 2);

    // The whole log is compared, so an added, missing or moved line fails here, including the two
    // lines about the parts left out.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Using OmbrelLive API 238142: olClient Live Build:238142\n",
                              "Suppressing myzeph startup attributes because no userID was specified\n",
                              "Creating ombrel live...\n",
                              "OmbrelLive created\n",
                              "Setting ombrel live debug info...\n",
                              "Adding ombrel live notification handlers...\n",
                              "Suppressing myzeph notification handlers because no userID was specified\n",
                              "Starting ombrel live...\n",
                              "OmbrelLive started\n",
                          }));
}

TEST_F(StartupTest, AUserAddsTheFiveAccountAttributesAndTheSevenAccountHandlers)
{
    OmbrelLiveClient::CreateAndStart(0xABC123, 0);
    ASSERT_NE(Fake(), nullptr);
    const std::vector<std::string> attributes = Describe(Fake()->startupAttributes);
    ASSERT_EQ(attributes.size(), 8u);
    const char* names[] = {"OmbrelLiveID", "BuildVersion", "SessionID", "myZephClientID",
                           "myZephSecret", "myZephLocal",  "UserID",    "GamerTag"};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(Fake()->startupAttributes.All()[i].name, names[i]);
    EXPECT_EQ(Fake()->startupAttributes.Find("myZephClientID")->text, OmbrelLiveClient::GetAccountClientID());
    EXPECT_EQ(Fake()->startupAttributes.Find("myZephSecret")->text.size(), 32u);
    // The number is sent as lower-case hexadecimal text without a prefix: 0xABC123 becomes
    // "abc123".
    EXPECT_EQ(Fake()->startupAttributes.Find("UserID")->text, "abc123");
    const Localization::Language* language = Localization::GetCurrentLanguage();
    // There may be no current language. LanguageTag accepts the null pointer and falls back to
    // "en-US".
    EXPECT_EQ(Fake()->startupAttributes.Find("myZephLocal")->text,
              OmbrelLiveClient::LanguageTag(language ? language->GetType() : nullptr));
    EXPECT_EQ(Fake()->startupAttributes.Find("GamerTag")->text, "");
    // The account types must follow the service types, so the expected list is built by appending.
    std::vector<int32_t> all = kServiceTypes;
    all.insert(all.end(), kAccountTypes.begin(), kAccountTypes.end());
    EXPECT_EQ(Fake()->RegisteredTypes(), all);
    EXPECT_EQ(LogCount("Suppressing"), 0u);

    // The ids and the secret are settings that never reach the log; nor does the ticket.
    EXPECT_TRUE(OmbrelLiveClient::SetServicePlatformTicket("00ab7f"));
    EXPECT_EQ(Fake()->ticket, "00ab7f");
    for (const std::string& line : LogLines())
    {
        EXPECT_EQ(line.find(Fake()->startupAttributes.Find("myZephSecret")->text), std::string::npos) << line;
        EXPECT_EQ(line.find(Fake()->startupAttributes.Find("OmbrelLiveID")->text), std::string::npos) << line;
        EXPECT_EQ(line.find("00ab7f"), std::string::npos) << line;
    }
}

TEST_F(StartupTest, TheStoreUserAndPersonaNameAreTakenWhenTheStoreRuns)
{
    // The store has to run and the persona has to be set before CreateAndStart, since the id and
    // name are read while the startup attributes are put together. Passing 0 as the user lets the
    // store's id be used.
    ASSERT_TRUE(SteamAPI_Init());
    const CSteamID self = SteamUser()->GetSteamID();
    Store::Test::SetPersona(self, "Ilse", k_EPersonaStateOnline);
    OmbrelLiveClient::CreateAndStart(0);
    // A 64-bit number needs at most 16 hexadecimal digits, plus the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%" PRIx64, self.ConvertToUint64());
    ASSERT_NE(Fake(), nullptr);
    EXPECT_EQ(Fake()->startupAttributes.Find("UserID")->text, hex);
    EXPECT_EQ(Fake()->startupAttributes.Find("GamerTag")->text, "Ilse");
    // The store and its persona are global, so they are taken down here; tests that start without
    // a user depend on finding none.
    SteamAPI_Shutdown();
    Store::Test::Reset();
}

TEST_F(StartupTest, BuildVersionsZeroAndOneAreSentAsOne)
{
    // Only 0 is changed, to 1. The last value does not fit a signed 32-bit integer and shows that
    // the version stays unsigned on its way to the 64-bit attribute.
    const std::pair<uint32_t, uint64_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {4000000000u, 4000000000u}};
    for (const auto& [given, sent] : cases)
    {
        OmbrelLiveClient::CreateAndStart(0, given);
        ASSERT_NE(Fake(), nullptr);
        EXPECT_EQ(Fake()->startupAttributes.Find("BuildVersion")->uint64, sent) << given;
        // Without the shutdown the next CreateAndStart would find a started instance and do
        // nothing, leaving the previous version in the attributes.
        OmbrelLiveClient::Shutdown();
    }
}

TEST_F(StartupTest, ASecondStartAfterAGoodOneChangesNothing)
{
    OmbrelLiveClient::CreateAndStart(0);
    // Holding the shared pointer keeps this fake alive, so a second client could not appear at the
    // same address and pass as the first.
    const std::shared_ptr<OmbrelLive::FakeOmbrelLive> first = Fake();
    AppOmbrelLiveClient* object = OmbrelLiveClient::Get();
    const std::vector<std::string> calls = first->calls;
    const size_t lines = LogLines().size();
    EXPECT_FALSE(OmbrelLiveClient::CreateAndStart(0));
    EXPECT_EQ(OmbrelLiveClient::Get(), object);
    EXPECT_EQ(Fake(), first) << "no second client";
    EXPECT_EQ(first->calls, calls) << "nothing sent";
    EXPECT_EQ(LogLines().size(), lines);
}

TEST_F(StartupTest, AClientThatCannotBeMadeLeavesEveryWrapperFalse)
{
    // With true, no client can be made: the instance exists afterwards but GetClient() is null.
    OmbrelLive::FakeOmbrelLive::Install(true);
    OmbrelLiveClient::CreateAndStart(0);
    AppOmbrelLiveClient* object = OmbrelLiveClient::Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(LogLines().back(), "OmbrelLive API failed to initialize\n");
    EXPECT_EQ(object->GetClient(), nullptr);
    EXPECT_FALSE(object->IsStarted());
    EXPECT_FALSE(OmbrelLiveClient::SetServicePlatformTicket("00"));
    // These three are called directly to show that they return quietly without a client. The count
    // of 0 below shows that SetDebugInfo stops before it logs.
    object->Update();
    object->SetDebugInfo();
    object->AddNotificationHandlers();
    EXPECT_EQ(LogCount("Setting ombrel live"), 0u);

    // A created but unstarted instance retries the start.
    OmbrelLive::FakeOmbrelLive::Install();
    OmbrelLiveClient::CreateAndStart(0);
    // The retry reuses the existing instance, so pointers obtained before it stay valid.
    EXPECT_EQ(OmbrelLiveClient::Get(), object);
    EXPECT_TRUE(object->IsStarted());
    EXPECT_EQ(LogLines().back(), "OmbrelLive started\n");
}

TEST_F(StartupTest, AFailedStartIsOnlyLogged)
{
    OmbrelLive::FakeOmbrelLive::Install();
    // The fake's next client refuses Start.
    OmbrelLive::SetClientFactoryForTests([](const InternalAttrib& attributes) {
        auto fake = std::make_shared<OmbrelLive::FakeOmbrelLive>(attributes);
        fake->answers["Start"] = 0;
        return fake;
    });
    OmbrelLiveClient::CreateAndStart(0);
    ASSERT_NE(OmbrelLiveClient::Get(), nullptr);
    // IsStarted() is true although the service refused, so it means that a start was tried, not
    // that it worked. Only the log tells the difference.
    EXPECT_TRUE(OmbrelLiveClient::Get()->IsStarted());
    EXPECT_NE(OmbrelLiveClient::Get()->GetClient(), nullptr);
    EXPECT_EQ(LogLines().back(), "OmbrelLive failed to start\n");
}

TEST(LanguageTagTest, UnderscoresBecomeDashesAndTheMiddlePartGoes)
{
    // The first and last parts are kept and joined with a dash, whatever lies between:
    // "zh_Hant_TW" gives "zh-TW" and "a_b_c_d" gives "a-d". A single part stays as it is, and null
    // or empty text gives "en-US".
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR", "pt-BR"}, {"sr-Latn-RS", "sr-RS"}, {"zh_Hant_TW", "zh-TW"}, {"en", "en"},
        {"en-US", "en-US"}, {nullptr, "en-US"},      {"", "en-US"},           {"a_b_c_d", "a-d"},
    };
    for (const auto& [type, tag] : cases)
        EXPECT_EQ(OmbrelLiveClient::LanguageTag(type), tag) << (type ? type : "(null)");
}

TEST(MachineUserIdTest, TheFirstAdapterWithAnIPv4AddressAndANonZeroAddressCounts)
{
    // Only the presence of an IPv4 entry matters to these cases, so one fixed address serves for
    // them.
    auto adapter = [](std::initializer_list<uint8_t> bytes, bool ipv4) {
        OmbrelLive::HostAdapterInfo info;
        std::copy(bytes.begin(), bytes.end(), info.physicalAddress);
        if (ipv4)
            info.ipv4Addresses.push_back(0x0A000001);
        return info;
    };
    // With no adapter to choose from the id is 0, so 0 means that none was found.
    EXPECT_EQ(OmbrelLiveClient::MachineUserId({}), 0u);
    // The first adapter has no IPv4 address and the second has only zero bytes, so the third is
    // taken and the fourth is ignored. Its six bytes are packed with the first one highest, which
    // turns 00 1A 2B 3C 4D 5E into 0x001A2B3C4D5E.
    EXPECT_EQ(OmbrelLiveClient::MachineUserId({adapter({1, 2, 3, 4, 5, 6}, false), adapter({0, 0, 0, 0, 0, 0}, true),
                                               adapter({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true),
                                               adapter({9, 9, 9, 9, 9, 9}, true)}),
              0x001A2B3C4D5Eull);
}
} // namespace StartupTests
