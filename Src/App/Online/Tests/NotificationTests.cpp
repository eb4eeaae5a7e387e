#include "OnlineTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace OnlineTest;

namespace NotificationTests
{
using NotificationTest = ClientTest;
using OmbrelLive::Notification;
using OmbrelLive::NotificationEntry;

size_t Exact(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

Notification Entries(int32_t type, int32_t result, std::vector<NotificationEntry> entries)
{
    Notification record = Record(type, result);
    record.entries = std::move(entries);
    return record;
}

NotificationEntry Key(const char* key, uint32_t size)
{
    NotificationEntry entry;
    entry.key = key;
    entry.size = size;
    return entry;
}

NotificationEntry Match(uint32_t id, const char* name, uint32_t value)
{
    NotificationEntry entry;
    entry.matchId = id;
    entry.name = name;
    entry.value = value;
    return entry;
}

TEST_F(NotificationTest, EachTypeWritesItsLogLine)
{
    Notification data = Record(6);
    data.requestId = 4;
    data.key = "Slot";
    data.data = {1, 2, 3};
    Notification progress = Texts(7, {"none"});
    progress.requestId = 5;
    progress.key = "Slot";
    progress.bytesDone = progress.bytesTotal = 10;
    progress.success = true;
    Notification list = Entries(8, 0, {Key("A", 3), Key("B", 4)});
    list.requestId = 6;
    Notification push = Entries(11, 0, {Key("P", 2)});
    push.key = "Some/Push";
    push.entries[0].createdDate = 7;
    push.entries[0].lastUpdate = 8;
    Notification info = Record(20, 0);
    info.matchId = 33;
    Notification login = Texts(46, {"Welcome"});
    login.value = 4;
    login.secondValue = 3;
    login.success = true;
    const struct
    {
        Notification record;
        std::vector<std::string> lines;
    } cases[] = {
        {Record(1, 4), {"OmbrelLiveClient StateNotify: WaitingForServerConnection\n"}},
        {Record(1, 9), {"OmbrelLiveClient StateNotify: Unknown State\n"}},
        {Record(2, 3), {"OmbrelLiveClient UserStateNotify: Error\n"}},
        {Record(2, -1), {"OmbrelLiveClient UserStateNotify: Unknown UserState\n"}},
        {Record(3, 9), {"OmbrelLiveClient ConnectFailureNotify: Internal Server Error\n"}},
        {Record(4), {"OmbrelLiveClient OnSimpleKVPNotify\n"}},
        {Record(5), {"OmbrelLiveClient OnSimpleKVPInfoNotify\n"}},
        {data, {"OmbrelLiveClient KVPDataNotify: [request=4, key=Slot, size=3]\n"}},
        {progress,
         {"OmbrelLiveClient OnKVPDataProgressNotify: [request=5, key=Slot, bytes=10, total=10, Success, error=none]\n",
          "Transfer completed\n"}},
        {list,
         {"OmbrelLiveClient OnKVPDataListNotify: [request=6, objects=2, error=Success]\n", "* Object A: 3 bytes\n",
          "* Object B: 4 bytes\n"}},
        {Record(9, 6), {"OmbrelLiveClient OnKVPDataErrorNotify: KeyAlreadyExists\n"}},
        {Record(9, 11), {"OmbrelLiveClient OnKVPDataErrorNotify: Unknown\n"}},
        {push,
         {"OmbrelLiveClient OnDataPushNotify: KeyName=Some/Push, NumObjects=1\n",
          "* KeyName=P, Size=2, CreatedDate=7, LastUpdate=8\n"}},
        {Texts(16, {"Alpha"}), {"OmbrelLiveClient OnMatchListTemplateDataNotify: result=Success, name=Alpha\n"}},
        {Entries(17, 0, {Match(12, "Game", 3)}),
         {"OmbrelLiveClient OnMatchListDataNotify: result=Success, matches=1\n", "* MatchID=12\n"}},
        {Record(18, 1), {"OmbrelLiveClient OnMatchCreateDataNotify: result=Failure\n"}},
        {Record(19, 0), {"OmbrelLiveClient OnMatchJoinNotify: result=Success\n"}},
        {info, {"OmbrelLiveClient OnMatchGetInfoNotify: result=Success, matchID=33\n"}},
        {Record(22, 0), {"OmbrelLiveClient OnMatchStartMatchNotify: result=Success\n"}},
        {Texts(37, {"T", "Logon please"}), {"OmbrelLiveClient GetLogonDataNotify: Logon please\n"}},
        {Texts(38, {"T", "New account"}), {"OmbrelLiveClient GetNewAccountDataNotify: New account\n"}},
        {Texts(39, {"T", "Birth date"}), {"OmbrelLiveClient GetDOBDataNotify: Birth date\n"}},
        {Texts(42, {"T", "Terms"}), {"OmbrelLiveClient LegalNotify: Terms\n"}},
        {Texts(43, {"T", "Connecting"}), {"OmbrelLiveClient ConnectionStatusNotify: Connecting\n"}},
        {Texts(45, {"T", "Bye"}), {"OmbrelLiveClient LoggedOffNotify: Bye\n"}},
        {login, {"OmbrelLiveClient LoginStatusNotify: [type=PlatformLogin, Successful, account=Platform]: Welcome\n"}},
    };
    AppOmbrelLiveClient* client = StartAccountClient();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines[0]);
        m_log.reset();
        m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
        Fake()->Queue(c.record);
        client->Update();
        const std::vector<std::string> lines = LogLines();
        auto first = std::find(lines.begin(), lines.end(), c.lines[0]);
        ASSERT_NE(first, lines.end());
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(first + i < lines.end() ? *(first + i) : "", c.lines[i]);
        EXPECT_EQ(client->GetLastNotificationType(), c.record.type);
    }
}

TEST_F(NotificationTest, KeyValueAndMatchHooksRaiseTheirEvents)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    EventRecorder events;
    const auto deliver = [&](Notification record) {
        Fake()->Queue(std::move(record));
        client->Update();
        return events.Take();
    };
    using Events = std::vector<std::string>;

    Notification data = Record(6);
    data.key = "K";
    data.data = {9, 9};
    data.requestId = 3;
    EXPECT_EQ(deliver(data), (Events{"78:K:2:3"}));
    Notification error = Record(9, 7);
    error.requestId = 4;
    EXPECT_EQ(deliver(error), (Events{"79:7:4"}));

    Notification progress = Record(7);
    progress.requestId = 5;
    progress.success = true;
    progress.bytesDone = 4;
    progress.bytesTotal = 8;
    EXPECT_EQ(deliver(progress), Events{}) << "incomplete";
    progress.bytesDone = 8;
    EXPECT_EQ(deliver(progress), (Events{"80:5"}));
    progress.success = false;
    EXPECT_EQ(deliver(progress), Events{}) << "failed";

    EXPECT_EQ(deliver(Entries(8, 0, {Key("A", 1), Key("B", 2)})), (Events{"77:1"}));
    const std::vector<KeyListEntry> listed{{"A", 1}, {"B", 2}};
    EXPECT_EQ(client->keyList, listed);
    m_log.reset();
    m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
    EXPECT_EQ(deliver(Entries(8, 2, {Key("C", 3)})), (Events{"77:0"}));
    EXPECT_EQ(client->keyList, listed) << "a failed list keeps the keys";
    EXPECT_EQ(LogCount("* Object"), 0u);

    Notification push = Entries(11, 0, {Key("X", 0), Key("Y", 0)});
    push.entries[0].data = {1, 2, 3};
    push.key = "Elsewhere/OmbrelLive/Configuration";
    EXPECT_EQ(deliver(push), Events{}) << "a foreign key raises nothing";
    push.key = "App/OmbrelLive/Configuration/Telemetry";
    EXPECT_EQ(deliver(push), (Events{"81:X:3", "81:Y:0"}));

    EXPECT_EQ(deliver(Entries(17, 0, {Match(5, "One", 1), Match(6, "Two", 2)})), (Events{"83"}));
    ASSERT_EQ(client->cloudGames.size(), 2u);
    EXPECT_EQ(client->cloudGames[1].name, "Two");
    EXPECT_EQ(deliver(Entries(17, 1, {Match(5, "One", 1)})), (Events{"83"}));
    EXPECT_TRUE(client->cloudGames.empty());

    Notification join = Record(19, 0);
    join.matchId = 12;
    EXPECT_EQ(deliver(join), (Events{"82:12:1"}));
    join.value = 3;
    EXPECT_EQ(deliver(join), (Events{"82:12:0"}));

    Notification info = Texts(20, {"first", "second", "counted"});
    info.matchId = 40;
    info.numbers[0] = 7;
    info.numbers[1] = 8;
    info.value = 1;
    EXPECT_EQ(deliver(info), Events{});
    EXPECT_TRUE(client->matchInfos.empty()) << "a failed information leaves the table";
    info.value = 0;
    EXPECT_EQ(deliver(info), (Events{"84"}));
    ASSERT_EQ(client->matchInfos.count(40), 1u);
    EXPECT_EQ(client->matchInfos[40].counted, "counted");
    EXPECT_EQ(client->matchInfos[40].valueB, 8u);
}

TEST_F(NotificationTest, RequestWrappersRefuseEmptyKeysAndDataWithoutACall)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    Fake()->answers["QueueDataOperation"] = 9;
    Fake()->answers["QueueDataEnumerate"] = 10;
    const char data[] = "abc";
    EXPECT_FALSE(client->KVPDataUpdate("", data, 3));
    EXPECT_FALSE(client->KVPDataUpdate(nullptr, data, 3));
    EXPECT_FALSE(client->KVPDataUpdate("K", data, 0));
    EXPECT_FALSE(client->KVPDataUpdate("K", nullptr, 3));
    EXPECT_FALSE(client->KVPDataRetrieve(""));
    EXPECT_FALSE(client->KVPDataRemove(nullptr));
    EXPECT_EQ(CallCount(*Fake(), "QueueDataOperation Vlq6 K 1 0 3"), 0u);
    EXPECT_TRUE(Fake()->calls.end() ==
                std::find_if(Fake()->calls.begin(), Fake()->calls.end(),
                             [](const std::string& call) { return call.rfind("QueueData", 0) == 0; }));

    EXPECT_TRUE(client->KVPDataUpdate("K", data, 3));
    EXPECT_TRUE(client->KVPDataRetrieve("K"));
    EXPECT_TRUE(client->KVPDataRemove("K"));
    client->keyList = {{"old", 1}};
    EXPECT_TRUE(client->RequestKeyList());
    EXPECT_TRUE(client->keyList.empty());
    EXPECT_EQ(Fake()->calls.back(), "QueueDataEnumerate Vlq6 0");
    EXPECT_EQ(LogCount("KVPData update success, requestID = 9\n"), 1u);
    EXPECT_EQ(LogCount("KVPDataGetEntries success, requestID = 10\n"), 1u);

    Fake()->answers["MatchJoin"] = 1;
    EXPECT_TRUE(client->MatchJoin(77));
    EXPECT_FALSE(client->MatchList());
    EXPECT_FALSE(client->MatchCreate());
    EXPECT_EQ(LogCount("MatchList failed\n"), 1u);
    EXPECT_EQ(CallCount(*Fake(), "MatchCreate Alpha"), 1u);
    EXPECT_EQ(CallCount(*Fake(), "MatchList 1"), 1u);

    Fake()->connected = false;
    EXPECT_FALSE(client->RequestKeyList());
}

// The event records as the online service lays them out, read back with Python's struct.
TEST_F(NotificationTest, EventPayloadsHaveTheServicesLayout)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    EventRecorder events;
    Notification data = Record(6);
    data.key = "K";
    data.data = {1, 2, 3, 4, 5};
    data.requestId = 0x1234;
    Notification error = Record(9, 7);
    error.requestId = 0x55;
    Notification progress = Record(7);
    progress.success = true;
    progress.requestId = 0x66;
    Notification join = Record(19, 0);
    join.matchId = 0xABCDEF;
    Notification push = Entries(11, 0, {Key("X", 0)});
    push.key = "App/OmbrelLive/Configuration";
    push.entries[0].data = {7, 7};
    for (const Notification& record : {data, error, progress, join, push, Entries(8, 0, {})})
        Fake()->Queue(record);
    client->Update();
    events.Take();
    ASSERT_EQ(events.raw.size(), 6u);

    const std::string folder = ::testing::TempDir() + "/online_payloads";
    std::filesystem::create_directories(folder);
    // number, struct format, expected values (pointers are not compared: -1).
    const struct
    {
        int number;
        const char* format;
        const char* values;
    } layouts[] = {
        {77, "<BxxxI", "1,0"},   {78, "<QQIIB", "-1,-1,5,4660,1"},  {79, "<BxxxiI", "0,7,85"},
        {80, "<BxxxI", "1,102"}, {81, "<QQIxxxxQB", "-1,-1,2,0,1"}, {82, "<IB", "11259375,1"},
    };
    std::string script = "import struct, sys\nok = True\n";
    for (const auto& layout : layouts)
    {
        const std::string file = folder + "/" + std::to_string(layout.number) + ".bin";
        std::ofstream(file, std::ios::binary) << events.raw[layout.number];
        script += "data = open('" + file +
                  "', 'rb').read()\n"
                  "fields = struct.unpack_from('" +
                  layout.format +
                  "', data)\n"
                  "want = [" +
                  layout.values +
                  "]\n"
                  "ok = ok and len(data) >= struct.calcsize('" +
                  std::string(layout.format) +
                  "')\n"
                  "ok = ok and all(w == -1 or f == w for f, w in zip(fields, want))\n"
                  "print(" +
                  std::to_string(layout.number) + ", fields)\n";
    }
    script += "sys.exit(0 if ok else 1)\n";
    const std::string scriptFile = folder + "/layout.py";
    std::ofstream(scriptFile) << script;
    EXPECT_EQ(std::system(("python3 '" + scriptFile + "' > '" + folder + "/out.txt' 2>&1").c_str()), 0);
}
} // namespace NotificationTests
