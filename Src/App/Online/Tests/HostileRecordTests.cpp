/*
 * Feeds the client records whose counts, sizes, texts, keys or types do not fit their contents,
 * and checks the log, the state kept and the events raised. The first test is a table: each case
 * gets a fresh log and client, its records are queued, and one Update delivers them before the
 * case's own check runs. The other tests show that failed answers leave earlier data in place and
 * that a large valid value arrives complete.
 */
#include "OnlineTestSupport.h"

#include <filesystem>

using namespace OnlineTest;

namespace HostileRecordTests
{
using HostileRecordTest = ClientTest;
using OmbrelLive::Notification;

// Cut, oversized and malformed records from the service: each gives its log line, keeps what
// the client held and reads nothing beyond what the record holds.
TEST_F(HostileRecordTest, RecordsFromTheServiceAreReadWithinTheirBounds)
{
    const std::string huge(64 * 1024, 'x'); // no NUL inside the texts' bounds
    struct Case
    {
        const char* name;
        std::vector<Notification> records;
        std::vector<std::string> logged;
        // A plain function pointer, so the checks must be lambdas without captures; all they need
        // comes in through the two parameters.
        void (*check)(AppOmbrelLiveClient& client, const std::vector<std::string>& events);
    };
    // Builds a legal record whose real number of documents and stated count are chosen separately,
    // so that the two can disagree.
    auto legal = [](size_t documents, int64_t stated) {
        Notification record = Texts(42, {"Terms", "Agree please"});
        for (size_t i = 0; i < documents; ++i)
            record.documents.push_back({"L" + std::to_string(i), "N", "T", 0});
        record.statedCount = stated;
        return record;
    };
    // Holds two keys whatever it states. The smaller number wins: stating 4 keeps 2 and logs the
    // mismatch, stating 1 keeps 1.
    auto keys = [](int64_t stated) {
        Notification record = Record(8, 0);
        record.entries.resize(2);
        record.entries[0].key = "A";
        record.entries[1].key = "B";
        record.statedCount = stated;
        return record;
    };
    // Every text field is oversized at once. The expected log line shows the first being cut to
    // 4096 characters.
    Notification longTexts = Texts(37, {huge, huge, huge, huge, huge, huge, huge});
    Notification longStatus = Texts(43, {huge, huge, huge});
    Notification wrongType = Record(999);
    Notification shortData = Record(6);
    shortData.key = "K";
    // States 1000 bytes but carries 3. Both the log line and the event must report 3.
    shortData.size = 1000;
    shortData.data = {1, 2, 3};
    Notification wrongPush = Record(11);
    // Differs from the accepted key below in its ending: it is logged as a push but must raise no
    // event.
    wrongPush.key = "App/OmbrelLive/Config";
    wrongPush.entries.resize(1);
    Notification cutPush = Record(11);
    cutPush.key = "App/OmbrelLive/Configuration";
    cutPush.entries.resize(1);
    // Three objects stated, one present: the mismatch is logged and the push still raises its
    // event.
    cutPush.statedCount = 3;
    const Case cases[] = {
        {"a legal count of 5 with 2 documents",
         {legal(2, 5)},
         {"OmbrelLiveClient notification 42 states 5 entries, 2 present\n"},
         [](AppOmbrelLiveClient& client, const std::vector<std::string>&) {
             // Five were stated, but only the two documents present may be kept.
             EXPECT_EQ(client.GetLegalDocuments().size(), 2u);
         }},
        {"a legal record of 20 documents",
         {legal(20, -1)},
         {"OmbrelLiveClient LegalNotify keeps the first 16 documents\n"},
         [](AppOmbrelLiveClient& client, const std::vector<std::string>&) {
             EXPECT_EQ(client.GetLegalDocuments().size(), 16u);
         }},
        {"a key list with fewer keys than stated",
         {keys(4)},
         {"OmbrelLiveClient notification 8 states 4 entries, 2 present\n",
          "OmbrelLiveClient OnKVPDataListNotify: [request=0, objects=2, error=Success]\n"},
         [](AppOmbrelLiveClient& client, const std::vector<std::string>& events) {
             EXPECT_EQ(client.keyList.size(), 2u);
             // The shortened list still raises its event, exactly once.
             EXPECT_EQ(events, (std::vector<std::string>{"77:1"}));
         }},
        {"a key list that names a count below its keys",
         {keys(1)},
         {"OmbrelLiveClient OnKVPDataListNotify: [request=0, objects=1, error=Success]\n"},
         [](AppOmbrelLiveClient& client, const std::vector<std::string>&) { EXPECT_EQ(client.keyList.size(), 1u); }},
        {"64 KiB texts",
         {longTexts, longStatus},
         {"OmbrelLiveClient GetLogonDataNotify: " + huge.substr(0, 4096) + "\n"},
         [](AppOmbrelLiveClient& client, const std::vector<std::string>&) {
             EXPECT_EQ(client.GetPendingMessageCount(), 1u);
         }},
        {"null texts",
         {Record(37), Record(42), Record(43), Record(45), Record(46), Record(20, 0)},
         {"OmbrelLiveClient GetLogonDataNotify: \n", "OmbrelLiveClient LegalNotify: \n",
          "OmbrelLiveClient LoginStatusNotify: [type=Login, Failed, account=Unknown]: \n"},
         [](AppOmbrelLiveClient& client, const std::vector<std::string>&) {
             // Checked before the lookup below, because operator[] would itself insert an empty
             // entry and let that check pass.
             ASSERT_EQ(client.matchInfos.count(0), 1u);
             EXPECT_TRUE(client.matchInfos[0].first.empty());
         }},
        {"type 999 twice",
         {wrongType, wrongType},
         {"OmbrelLiveClient ignored a notification of unknown type 999\n"},
         [](AppOmbrelLiveClient& client, const std::vector<std::string>&) {
             // An ignored type must not be remembered as the last notification.
             EXPECT_NE(client.GetLastNotificationType(), 999);
         }},
        {"a data size beyond its data",
         {shortData},
         {"OmbrelLiveClient KVPDataNotify: [request=0, key=K, size=3]\n"},
         [](AppOmbrelLiveClient&, const std::vector<std::string>& events) {
             EXPECT_EQ(events, (std::vector<std::string>{"78:K:3:0"}));
         }},
        {"a pushed key of the wrong form",
         {wrongPush},
         {"OmbrelLiveClient OnDataPushNotify: KeyName=App/OmbrelLive/Config, NumObjects=1\n"},
         [](AppOmbrelLiveClient&, const std::vector<std::string>& events) { EXPECT_TRUE(events.empty()); }},
        {"a push stating more objects than it holds",
         {cutPush},
         {"OmbrelLiveClient notification 11 states 3 entries, 1 present\n"},
         [](AppOmbrelLiveClient&, const std::vector<std::string>& events) {
             EXPECT_EQ(events, (std::vector<std::string>{"81::0"}));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The old capture is destroyed before the next is built. Assigning directly would
        // construct the new one first, and two captures of the same log would overlap.
        m_log.reset();
        m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
        AppOmbrelLiveClient* client = StartAccountClient();
        // Created anew for each case, so events of an earlier case cannot be counted here.
        EventRecorder events;
        for (const Notification& record : c.records)
        {
            // The unknown type goes to the handler of type 1, as a confused client would hand it.
            if (record.type == 999)
                Fake()->HandlerFor(1)->Notify(record);
            else
                Fake()->Queue(record);
        }
        // Delivers the queued records. Type 999 was already handled by the direct Notify above.
        client->Update();
        const std::vector<std::string> lines = LogLines();
        // Each line must appear exactly once, which is how the repeated type 999 is shown to be
        // logged a single time. Other lines are allowed. The cut to 120 characters keeps the
        // 4096-character text out of failure messages.
        for (const std::string& line : c.logged)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line.substr(0, 120);
        c.check(*client, events.Take());
    }
}

TEST_F(HostileRecordTest, AFailedListOrLegalAnswerKeepsWhatWasHeld)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    Notification good = Record(8, 0);
    good.entries.resize(1);
    good.entries[0].key = "Kept";
    Fake()->Queue(good);
    // An answer with error 3 that still carries five entries and states 100: none of them may
    // replace the key held from the good answer.
    Notification failed = Record(8, 3);
    failed.entries.resize(5);
    failed.statedCount = 100;
    Fake()->Queue(failed);
    client->Update();
    // Stops the test on a wrong size, as the next line reads the first element.
    ASSERT_EQ(client->keyList.size(), 1u);
    EXPECT_EQ(client->keyList[0].key, "Kept");

    // A legal answer refused before any post leaves the documents for the real answer.
    client->SetLogonStarted(true);
    Notification legal = Texts(42, {"T", "M"});
    legal.documents.push_back({"A", "N", "T", 0});
    Fake()->Queue(legal);
    client->Update();
    EXPECT_FALSE(client->AcceptLegalAgreements({"A"})) << "the bridge is not waiting";
    EXPECT_EQ(client->GetLegalDocuments().size(), 1u);
    // The refusal happens before anything is sent to the service.
    EXPECT_TRUE(Fake()->posted.empty());
}

TEST_F(HostileRecordTest, AOneMebibyteValueFromTheKeyValueModeArrivesWhole)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    const std::string root = ::testing::TempDir() + "/hostile_keyvalue";
    // Removed at the start as well as at the end, because a failed ASSERT returns before the last
    // line and would leave files for the next run.
    std::filesystem::remove_all(root);
    Fake()->SetKeyValueRoot(root);
    // 1 << 20 is 1048576 bytes, the size the event below must report.
    const std::vector<uint8_t> value(1 << 20, 0xAB);
    ASSERT_TRUE(Fake()->PutKey("Big", value.data(), value.size()));
    EventRecorder events;
    ASSERT_TRUE(client->KVPDataRetrieve("Big"));
    // A key that climbs out of the root is refused at the call, so the single event below belongs
    // to the valid key.
    EXPECT_FALSE(client->KVPDataRetrieve("../Big"));
    client->Update();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"78:Big:1048576:1"}));
    std::filesystem::remove_all(root);
}
} // namespace HostileRecordTests
