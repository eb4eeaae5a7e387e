// The API manager over a set of fake APIs: registration limits, the orders of creation,
// start, tick, stop and destruction, "client.mzq" (foreign, self-check and hostile files),
// the one-level dependency test, the tick interval, the broadcasts and a restart.
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/TimeUtility.h"
#include "TamberTestSupport.h"

namespace APIManagerTests {

namespace fs = std::filesystem;
using tamber::APIManager;

// What the fakes did, in order, as "what id" entries such as "init 2". It is shared by all FakeApi
// types, so the order between different APIs can be compared.
std::vector<std::string> g_events;
void Note(const std::string& what, int32_t id)
{
    g_events.push_back(what + " " + std::to_string(id));
}

// An API that notes each lifecycle call and keeps what the manager handed it. Every Id is a
// separate type with its own heap singleton and its own static initResult, so a case can steer one
// API without touching the others.
template <int32_t Id> class FakeApi : public tamber::APIPluggable, public tamber::HeapSingleton<FakeApi<Id>> {
public:
    FakeApi() { Note("create", Id); }
    ~FakeApi() override { Note("destroy", Id); }
    int32_t init(tamber::Container& info) override
    {
        Note("init", Id);
        seenKeys = info.size();
        tamber::string text;
        if (info.findString(tamber::staticstring("kept"), text) != tamber::Container::end())
            seenKept = text.c_str();
        // A nonzero initResult leaves the API uninitialised while its code still goes back to the
        // manager.
        initialised = initResult == 0;
        return initResult;
    }
    void deinit() override
    {
        Note("deinit", Id);
        initialised = false;
    }
    int32_t tick(int64_t, uint64_t elapsedMs) override
    {
        Note("tick", Id);
        lastElapsed = elapsedMs;
        return 0;
    }
    // A nonzero forcedStatus overrides the status after a successful init; 0 hands the question
    // back to the base class.
    int32_t getStatus() override { return forcedStatus != 0 ? forcedStatus : APIPluggable::getStatus(); }
    void onClientConfig(tamber::Container* config) override { sawConfig = config; }
    const tamber::string& getName() override { return name; }
    const tamber::string& getServiceName() override { return name; }
    int32_t getApiId() override { return Id; }

    // Static because the manager creates the instance during its own init, so a case has no object
    // to set this on beforehand. It outlives the instance and has to be put back to 0 by the case
    // that changes it.
    static inline int32_t initResult = 0;
    tamber::string name{std::string("Fake" + std::to_string(Id)).c_str()};
    // Starts at 99 so that a 0 proves init ran and was given an empty record.
    uint64_t seenKeys = 99;
    std::string seenKept;
    uint64_t lastElapsed = 0;
    int32_t forcedStatus = 0;
    tamber::Container* sawConfig = nullptr;
};

// Peeks without creating, so it gives null once the manager has destroyed the API. A case can
// therefore use it to check destruction.
template <int32_t Id> FakeApi<Id>* Api()
{
    return tamber::HeapSingleton<FakeApi<Id>>::peekInstance();
}

// Registers the fake through three captureless lambdas that add, create and destroy its singleton;
// no instance exists until the manager starts. Bit n of dependencies names the API with id n, so
// 0x102 means ids 1 and 8.
template <int32_t Id> void Register(uint32_t dependencies = 0)
{
    using Single = tamber::HeapSingleton<FakeApi<Id>>;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> tamber::APIPluggable* { return Single::CreateInstance(); }, []() { Single::destroyInstance(); }, Id,
        ("Fake" + std::to_string(Id)).c_str(), "fake", dependencies, false, true);
}

// Gives each case an empty folder for the client file, an empty registrar and an empty event list.
// Assertions and log lines are captured from the start, since several cases check what init itself
// reports.
struct ApiManager : ::testing::Test {
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("tamber-apis-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        tamber::FilepathManager::GetInstance().reset();
        tamber::FilepathManager::GetInstance().init();
        tamber::FilepathManager::GetInstance().SetPath(tamber::FilepathManager::TYPE_PERM,
                                                       (folder.string() + "/").c_str());
        // The registrar is a process-wide singleton, so records left by an earlier case would
        // otherwise be started here too.
        APIManager::Registrar::getInstance().clearForTests();
        g_events.clear();
        TamberTest::captureAsserts();
        TamberTest::captureLog();
    }
    void TearDown() override
    {
        // The manager is stopped first, while the registrations, the paths and the folder it
        // worked with still exist. For a case that already stopped it, this is a second deinit.
        APIManager::GetInstance().deinit();
        APIManager::Registrar::getInstance().clearForTests();
        tamber::FilepathManager::GetInstance().reset();
        fs::remove_all(folder);
    }
    void registerThree()
    {
        // Name order differs from id order.
        Register<9>();
        Register<2>();
        Register<0>();
    }
    std::string file() { return (folder / "client.mzq").string(); }
    // The temporary stream is closed at the end of the statement, so the whole text is in the file
    // before the next init reads it.
    void writeFile(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
    // Captured lines from index from on that name the path.
    static size_t linesNaming(const std::string& path, size_t from)
    {
        const std::vector<std::string> lines = TamberTest::capturedLines();
        size_t count = 0;
        // Captured lines pile up over a case, so callers pass the line count from before a step
        // and count just what that step logged.
        for (size_t i = from; i < lines.size(); ++i)
            count += lines[i].find(path) != std::string::npos ? 1 : 0;
        return count;
    }
    std::vector<std::string> eventsOf(const std::string& kind)
    {
        std::vector<std::string> out;
        for (const std::string& event : g_events)
            if (event.rfind(kind + " ", 0) == 0)
                out.push_back(event);
        return out;
    }

    fs::path folder;
};

TEST_F(ApiManager, TwentyOneRegistrationsKeepTwentyAndAssertOnce)
{
    auto& registrar = APIManager::Registrar::getInstance();
    // Ids 0 to 20 make 21 registrations: the first 20 fill the table, and the one with id 20 is
    // refused with a single assertion.
    for (int32_t id = 0; id < 21; ++id)
        registrar.registerApi(nullptr, nullptr, nullptr, id, "Api", "api", 0, false, false);
    EXPECT_EQ(registrar.count(), 20u);
    int limitAsserts = 0;
    for (const std::string& expression : TamberTest::assertExpressions())
        limitAsserts += expression == "m_apiCount < MAX_APIS";
    EXPECT_EQ(limitAsserts, 1);
    // A name longer than 32 characters is cut, the record kept.
    registrar.registerApi(nullptr, nullptr, nullptr, 3, "0123456789012345678901234567890123456789", "s", 0, false,
                          false);
    // The table was already full, so an unchanged count shows that registering id 3 again replaces
    // its record instead of needing a new slot. The 40-character name keeps its first 32
    // characters, three runs of ten digits plus "01".
    EXPECT_EQ(registrar.count(), 20u);
    bool found = false;
    for (uint32_t i = 0; i < registrar.count(); ++i)
        if (registrar.at(i).apiId == 3) {
            found = true;
            EXPECT_EQ(std::string(registrar.at(i).name), "01234567890123456789012345678901");
        }
    EXPECT_TRUE(found);
}

TEST_F(ApiManager, OrdersOfCreationStartTickStopAndDestruction)
{
    registerThree();
    ASSERT_TRUE(APIManager::GetInstance().init());
    // Registered as 9, 2, 0 but created and initialised by rising id, so the order of registration
    // does not matter.
    EXPECT_EQ(eventsOf("create"), (std::vector<std::string>{"create 0", "create 2", "create 9"}));
    EXPECT_EQ(eventsOf("init"), (std::vector<std::string>{"init 0", "init 2", "init 9"}));
    // The time is set a second ahead of the clock, so the tick interval has passed whatever init
    // recorded as the last tick.
    APIManager::GetInstance().tickAt(tamber::Utility::getTickCount() + 1000, 0);
    EXPECT_EQ(eventsOf("tick"), (std::vector<std::string>{"tick 0", "tick 2", "tick 9"}));
    EXPECT_EQ(APIManager::GetInstance().getInitStatus(2), 0);
    APIManager::GetInstance().deinit();
    // Stopping runs in reverse, so an API with a higher id stops while the lower ones still work.
    // Destruction then goes by rising id again, after all of them have stopped.
    EXPECT_EQ(eventsOf("deinit"), (std::vector<std::string>{"deinit 9", "deinit 2", "deinit 0"}));
    EXPECT_EQ(eventsOf("destroy"), (std::vector<std::string>{"destroy 0", "destroy 2", "destroy 9"}));
    EXPECT_EQ(Api<2>(), nullptr);
}

TEST_F(ApiManager, TwoPumpsFiveMillisecondsApartTickOnce)
{
    Register<1>();
    ASSERT_TRUE(APIManager::GetInstance().init());
    // A base ahead of the real clock keeps the made-up times later than anything the manager noted
    // during init.
    const uint64_t base = tamber::Utility::getTickCount() + 1000;
    APIManager& manager = APIManager::GetInstance();
    manager.tickAt(base, 0);
    manager.tickAt(base + 5, 0);
    EXPECT_EQ(eventsOf("tick").size(), 1u);
    manager.tickAt(base + 9, 0);
    // The pump at +5 was skipped and did not move the last tick time, so the one at +9 runs and
    // reports 9 ms elapsed. Had the skipped pump counted, the elapsed time would be 4.
    EXPECT_EQ(eventsOf("tick").size(), 2u);
    EXPECT_EQ(Api<1>()->lastElapsed, 9u);
    // A clock reading behind the last tick runs nothing.
    manager.tickAt(base, 0);
    EXPECT_EQ(eventsOf("tick").size(), 2u);
}

TEST_F(ApiManager, ForeignVersionIsResetSelfCheckKeptEmptyRecordsNotSaved)
{
    registerThree();
    // The Fake2 record is well formed and would be handed over if the version were accepted, so
    // seeing zero keys proves that the version alone discards the whole file.
    writeFile(R"({"version": {"api": "1.12.0.9"}, "Fake2": {"kept": "old"}})");
    ASSERT_TRUE(APIManager::GetInstance().init());
    EXPECT_EQ(Api<2>()->seenKeys, 0u);
    APIManager::GetInstance().saveClientInfo();
    {
        tamber::Container saved;
        ASSERT_TRUE(saved.loadFromFile(file().c_str()));
        EXPECT_EQ(saved.size(), 1u); // the empty records of the APIs are left out
        tamber::Container* version = nullptr;
        tamber::string api;
        ASSERT_NE(saved.findContainer(tamber::staticstring("version"), version), tamber::Container::end());
        version->findString(tamber::staticstring("api"), api);
        // The save writes the current version in place of the foreign one, so the next start
        // accepts the file.
        EXPECT_STREQ(api.c_str(), "1.13.0.1");
    }
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    APIManager::GetInstance().deinit();

    // The self-check version is accepted as it stands, so this time the stored record reaches
    // init. Fake9 has no record in the file and gets an empty one.
    writeFile(R"({"version": {"api": "kunit"}, "Fake2": {"kept": "old"}})");
    ASSERT_TRUE(APIManager::GetInstance().init());
    EXPECT_EQ(Api<2>()->seenKept, "old");
    EXPECT_EQ(Api<9>()->seenKeys, 0u);

    // A record replaced through the manager is saved at once.
    tamber::Container* mine = tamber::Container::create();
    mine->insertString(tamber::staticstring("kept"), "new");
    // On success the manager takes the container over, which is why mine is not destroyed here,
    // unlike the refused stray below.
    EXPECT_TRUE(APIManager::GetInstance().setClientInfo(2, mine));
    tamber::Container* stray = tamber::Container::create();
    EXPECT_FALSE(APIManager::GetInstance().setClientInfo(5, stray)); // no such API: still the caller's
    tamber::Container::destroy(stray);
    // No saveClientInfo call comes between, so finding the new value shows that setClientInfo
    // wrote the file itself.
    EXPECT_NE(TamberTest::readFile(file()).find("\"new\""), std::string::npos);
    EXPECT_EQ(TamberTest::readFile(file()).find("Fake9"), std::string::npos);
}

TEST_F(ApiManager, HostileClientFilesStartAfresh)
{
    Register<2>();
    // Version and record are both valid here, so each row below fails because of its one change.
    const std::string good = R"({"version": {"api": "1.13.0.1"}, "Fake2": {"kept": "old"}})";
    const char* const unreadable = "holds no readable JSON text";
    const char* const foreign = "is of another version or malformed; starting afresh";
    // Two kinds of refusal. Text that does not parse to an object gets the unreadable line; an
    // object whose version or record has the wrong shape gets the foreign one. The row that is not
    // JSON passes its length of 11, because a plain C string would end at its leading zero byte.
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } files[] = {
        {"cut", good.substr(0, good.size() / 2), unreadable},
        {"not JSON", std::string("\x00\xff\xfe garbage", 11), unreadable},
        {"version a number", R"({"version": 7, "Fake2": {"kept": "old"}})", foreign},
        {"version an array", R"({"version": ["1.13.0.1"], "Fake2": {"kept": "old"}})", foreign},
        {"record a string", R"({"version": {"api": "1.13.0.1"}, "Fake2": "old"})", foreign},
        {"top level an array", R"([{"version": {"api": "1.13.0.1"}}])", unreadable},
    };
    for (const auto& row : files) {
        writeFile(row.text);
        const size_t before = TamberTest::capturedLines().size();
        ASSERT_TRUE(APIManager::GetInstance().init()) << row.name;
        ASSERT_EQ(linesNaming(file(), before), 1u) << row.name << ": one line says why the file was not taken";
        EXPECT_NE(TamberTest::capturedLines().back().find(row.line), std::string::npos) << row.name;
        EXPECT_EQ(Api<2>()->seenKeys, 0u) << row.name;
        // Init must leave a refused file as it was; its content is replaced only by the save that
        // follows.
        EXPECT_EQ(TamberTest::readFile(file()), row.text) << row.name << ": nothing written yet";
        APIManager::GetInstance().saveClientInfo();
        tamber::Container reread;
        EXPECT_TRUE(reread.loadFromFile(file().c_str())) << row.name;
        APIManager::GetInstance().deinit();
    }

    // Cut anywhere (a crash of some other writer, a full disk): read as unreadable, with one
    // line naming the file, and the reset record is what the next save writes whole.
    const size_t cuts[] = {0, 1, 2, 11, 12, 13, 31, good.size() / 2, good.size() - 2, good.size() - 1};
    // The full text is 58 characters. Length 0 is an empty file, 11 to 13 stop around the colon
    // and the opening brace of the version, 29 falls inside the version string, 31 ends right
    // after a complete version object, and 57 lacks just the last brace. Even the cuts that hold a
    // whole version must be refused.
    for (const size_t length : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        writeFile(good.substr(0, length));
        const size_t before = TamberTest::capturedLines().size();
        ASSERT_TRUE(APIManager::GetInstance().init());
        // Nothing is salvaged from the part before the cut, neither a key count nor the kept
        // value, even at length 57 where the Fake2 record is complete.
        EXPECT_EQ(Api<2>()->seenKeys, 0u);
        EXPECT_EQ(Api<2>()->seenKept, "");
        ASSERT_EQ(linesNaming(file(), before), 1u);
        EXPECT_NE(TamberTest::capturedLines().back().find(unreadable), std::string::npos);
        EXPECT_EQ(TamberTest::readFile(file()), good.substr(0, length)) << "left alone until a save";
        APIManager::GetInstance().saveClientInfo();
        tamber::Container reread;
        ASSERT_TRUE(reread.loadFromFile(file().c_str()));
        tamber::string json;
        reread.toJson(json, false, false);
        // Only the version is written: the reset left Fake2 with an empty record, and those are
        // not saved.
        EXPECT_STREQ(json.c_str(), R"({"version":{"api":"1.13.0.1"}})");
        APIManager::GetInstance().deinit();
    }
    // Over the file limit: not read at all.
    {
        // Creates an empty file and then grows it to one byte over the limit, so the case does not
        // have to write that much data.
        std::ofstream(file()).close();
        ASSERT_EQ(::truncate(file().c_str(), static_cast<off_t>(APIManager::kClientInfoFileLimit + 1)), 0);
    }
    const size_t beforeLarge = TamberTest::capturedLines().size();
    ASSERT_TRUE(APIManager::GetInstance().init());
    EXPECT_EQ(Api<2>()->seenKeys, 0u);
    EXPECT_EQ(linesNaming(file(), beforeLarge), 1u);
    EXPECT_TRUE(TamberTest::logHas("starting afresh"));

    // Good again: kept.
    APIManager::GetInstance().deinit();
    // Shows that the refusals leave nothing behind in the manager: the same process takes a good
    // file again.
    writeFile(good);
    ASSERT_TRUE(APIManager::GetInstance().init());
    EXPECT_EQ(Api<2>()->seenKept, "old");
}

TEST_F(ApiManager, DependenciesAreCheckedOneLevelDeep)
{
    // The sign-on API needs Legal, and Legal needs it back.
    Register<0>();
    Register<1>();
    // The mask works out to 0x8003, bits 0, 1 and 15, which are exactly the other three ids
    // registered here.
    Register<8>(0x80E3 & ~0xE0u); // COMMON, RestRequest and Legal of the real mask
    // Bits 1 and 8, so APIs 8 and 15 depend on each other. A check that followed dependencies of
    // dependencies would go round this pair without end.
    Register<15>(0x102);
    ASSERT_TRUE(APIManager::GetInstance().init());
    APIManager& manager = APIManager::GetInstance();
    EXPECT_TRUE(manager.isApiRegistered(8));
    EXPECT_TRUE(manager.isApiRegistered(15));
    // API 15 now reports a failure. API 8 stops counting as registered because a direct dependency
    // is unusable, yet it stays initialised, as its own state has not changed.
    Api<15>()->forcedStatus = -111;
    EXPECT_FALSE(manager.isApiRegistered(8));
    EXPECT_TRUE(manager.isApiInitialized(8));
    EXPECT_FALSE(manager.isApiRegistered(15));
    Api<15>()->forcedStatus = 0;
    EXPECT_FALSE(manager.isApiRegistered(3)); // no such entry
}

TEST_F(ApiManager, AFailedInitKeepsItsEntryAndItsCode)
{
    Register<0>();
    Register<1>(0x1);
    // Set before the manager starts, because init reads it while the instance is being brought up.
    FakeApi<0>::initResult = -109;
    ASSERT_TRUE(APIManager::GetInstance().init());
    // Set back at once, since the static value would otherwise make API 0 fail in later cases as
    // well.
    FakeApi<0>::initResult = 0;
    EXPECT_EQ(APIManager::GetInstance().getInitStatus(0), -109);
    EXPECT_FALSE(APIManager::GetInstance().isApiRegistered(0));
    // Its own init succeeded; it is refused because bit 0 of its mask names the API that failed.
    EXPECT_FALSE(APIManager::GetInstance().isApiRegistered(1));
    // A failed API keeps its place, which is what lets getInitStatus report -109 instead of
    // treating it as unknown.
    EXPECT_EQ(APIManager::GetInstance().entryCount(), 2u);
}

TEST_F(ApiManager, BroadcastsReachEveryApi)
{
    registerThree();
    ASSERT_TRUE(APIManager::GetInstance().init());
    APIManager& manager = APIManager::GetInstance();
    // Filled by hand so that the broadcast has something to clear.
    Api<2>()->m_restUrl = "https://example.invalid/";
    manager.notifyServiceDefsRetrieved(true);
    EXPECT_TRUE(Api<2>()->m_restUrl.empty());
    const size_t before = TamberTest::assertExpressions().size();
    manager.notifyPortvaneOnline();
    // All three APIs have an empty REST address at this point, so each raises one assertion and
    // the count grows by 3.
    EXPECT_EQ(TamberTest::assertExpressions().size(), before + 3);
    EXPECT_EQ(TamberTest::assertExpressions().back(), "!m_restUrl.empty()");

    tamber::Container* config = tamber::Container::create();
    manager.setClientConfig(config);
    EXPECT_EQ(Api<9>()->sawConfig, config);
    manager.setClientConfig(nullptr); // the kept one again
    EXPECT_EQ(Api<0>()->sawConfig, config);
}

TEST_F(ApiManager, ARestartGivesNoApiASecondEntry)
{
    registerThree();
    ASSERT_TRUE(APIManager::GetInstance().init());
    APIManager::GetInstance().deinit();
    // The registrar still holds the three records from the first start, so the count must stay at
    // 3 and not become 6.
    registerThree(); // the next start's registration round
    EXPECT_EQ(APIManager::Registrar::getInstance().count(), 3u);
    // Drops the events of the first start, so the three init events counted below belong to the
    // second one.
    g_events.clear();
    ASSERT_TRUE(APIManager::GetInstance().init());
    EXPECT_EQ(APIManager::GetInstance().entryCount(), 3u);
    EXPECT_EQ(eventsOf("init").size(), 3u);
}

} // namespace APIManagerTests
