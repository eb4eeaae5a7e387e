/*
 * Drives the client through frames and shutdowns against a fake account service. Tests queue
 * notifications or telemetry records, call Update or Shutdown, then compare what reached the
 * hooks, listeners, log and fake. Queued notifications are handled inside Update, so a test that
 * needs an open legal request has to run a frame before shutting down. Hooks taken as plain
 * function pointers report through globals, which the tests reset themselves.
 */
#include "OnlineTestSupport.h"

#include "Events/Systems/EventSystem_Telemetry.h"
#include "Platform/Telemetry/EventRecord.h"

#include <chrono>
#include <cstdio>

using namespace OnlineTest;

namespace FrameAndShutdownTests
{
using FrameTest = ClientTest;
using ShutdownTest = ClientTest;

// Counts the telemetry records that reach their listeners.
struct TelemetryListener
{
    int records = 0;
    void OnRecord(const void*) { ++records; }
    // The delegate is bound to this object's address, so the listener must stay in place until its
    // destructor binds the same pair again to unsubscribe.
    TelemetryListener() { Telemetry::Subscribe(Events::ListenerDelegate::Bind<&TelemetryListener::OnRecord>(this)); }
    ~TelemetryListener() { Telemetry::Unsubscribe(Events::ListenerDelegate::Bind<&TelemetryListener::OnRecord>(this)); }
};

void QueueTelemetryRecord()
{
    // Static, so the record outlives this call: it is published later, by Update or Shutdown.
    static Telemetry::EventRecord record{};
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_TRUE(Telemetry::PushRecord(record));
}

struct ActivateListener
{
    std::vector<int> payloads;
    // Reads the first byte of the payload: 1 for connected, 0 for disconnected.
    void OnActivate(const void* payload) { payloads.push_back(*static_cast<const uint8_t*>(payload)); }
    ActivateListener() { Events::Subscribe<LocalMachineEvent::MyZephActivate, &ActivateListener::OnActivate>(this); }
    ~ActivateListener()
    {
        Events::Unsubscribe<LocalMachineEvent::MyZephActivate>(
            Events::ListenerDelegate::Bind<&ActivateListener::OnActivate>(this));
    }
};

// Global because the mode source is a plain function without context.
int32_t g_mode = -5;
int32_t Mode()
{
    return g_mode;
}

TEST_F(FrameTest, NotificationsReachTheHooksOnlyInsideUpdateInArrivalOrder)
{
    OmbrelLiveClient::CreateAndStart(0x42);
    std::vector<int32_t> delivered;
    OmbrelLiveClient::SetDeliveryObserverForTests([&](int32_t type) { delivered.push_back(type); });
    // Deliberately not in numeric order, so that a match proves arrival order and not sorting.
    for (int32_t type : {3, 1, 46, 2, 8, 20})
        Fake()->Queue(Record(type));
    Fake()->Queue(Record(99)); // no handler: dropped
    EXPECT_TRUE(delivered.empty()) << "nothing before the frame";
    OmbrelLiveClient::Get()->Update();
    EXPECT_EQ(delivered, (std::vector<int32_t>{3, 1, 46, 2, 8, 20}));
    // Type 99 was queued last, yet 20 remains: a dropped notification does not count as the last
    // one.
    EXPECT_EQ(OmbrelLiveClient::Get()->GetLastNotificationType(), 20);
    OmbrelLiveClient::Get()->Update();
    EXPECT_EQ(delivered.size(), 6u) << "each delivered once";
}

TEST_F(FrameTest, ANotificationAfterTheObjectIsGoneDoesNothing)
{
    OmbrelLiveClient::CreateAndStart(0x42);
    // This reference keeps the handler alive past Shutdown, so that it can be called once the
    // client is gone.
    std::shared_ptr<OmbrelLive::INotificationHandler> handler = Fake()->HandlerFor(1);
    ASSERT_NE(handler, nullptr);
    int delivered = 0;
    OmbrelLiveClient::SetDeliveryObserverForTests([&](int32_t) { ++delivered; });
    handler->Notify(Record(1));
    // A direct Notify delivers at once; it is the fake's queue that waits for Update.
    EXPECT_EQ(delivered, 1);
    OmbrelLiveClient::Shutdown();
    ASSERT_EQ(OmbrelLiveClient::Get(), nullptr);
    handler->Notify(Record(1));
    EXPECT_EQ(delivered, 1) << "the handler's weak reference finds nothing";
    // Every registration went with the object.
    size_t removed = 0;
    for (const std::string& call : Fake()->calls)
        removed += call.rfind("RemoveNotification", 0) == 0;
    EXPECT_EQ(removed, 23u);
}

TEST_F(FrameTest, TelemetryIsPublishedOnlyWhileConnected)
{
    OmbrelLiveClient::CreateAndStart(0);
    TelemetryListener listener;
    QueueTelemetryRecord();
    OmbrelLiveClient::Get()->Update();
    EXPECT_EQ(listener.records, 0) << "disconnected: the record waits";
    Fake()->connected = true;
    // The same record is still queued and goes out in the first connected frame.
    OmbrelLiveClient::Get()->Update();
    EXPECT_EQ(listener.records, 1);
}

TEST_F(FrameTest, AChangeOfTheSdkConnectionIsLoggedAndRaisedAtOnce)
{
    g_mode = -5;
    AppOmbrelLiveClient::SetConnectionModeSourceForTests(&Mode);
    OmbrelLiveClient::CreateAndStart(0);
    ActivateListener listener;
    AppOmbrelLiveClient* object = OmbrelLiveClient::Get();
    struct Step
    {
        int32_t mode;
        std::vector<int> raised; // all so far
        size_t connectedLines;
        size_t disconnectedLines;
    };
    // Expectations are running totals. Modes -5 and 2 count as disconnected, so nothing is raised;
    // 3 connects and raises 1; going to 4 and back to 3 stays connected and adds nothing; 0
    // disconnects and raises 0.
    const Step steps[] = {
        {-5, {}, 0, 0}, {2, {}, 0, 0}, {3, {1}, 1, 0}, {4, {1}, 1, 0}, {3, {1}, 1, 0}, {0, {1, 0}, 1, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mode);
        g_mode = step.mode;
        object->Update();
        EXPECT_EQ(listener.payloads, step.raised);
        EXPECT_EQ(LogCount("AppOmbrelLiveClient::DoUpdate - Tamber has become connected\n"), step.connectedLines);
        EXPECT_EQ(LogCount("AppOmbrelLiveClient::DoUpdate - Tamber has become disconnected\n"), step.disconnectedLines);
    }
}

std::vector<std::string> g_flushes;
int32_t RecordFlush(uint32_t flags, uint32_t* requestId, uint64_t value, int32_t bufferId, const char* text)
{
    // Flattens the arguments into one string to compare. The request id is shown only as null or
    // not, and a null text reads differently from an empty one.
    char call[96];
    std::snprintf(call, sizeof call, "%#x %s %llu %d '%s'", unsigned(flags), requestId ? "id" : "null",
                  static_cast<unsigned long long>(value), int(bufferId), text ? text : "(null)");
    g_flushes.push_back(call);
    return 0;
}

TEST_F(ShutdownTest, PublishesAndFlushesTheLastTelemetryOnlyWhenConnected)
{
    OmbrelLiveClient::SetTelemetryFlushForTests(&RecordFlush);
    for (bool connected : {false, true})
    {
        SCOPED_TRACE(connected);
        g_flushes.clear();
        OmbrelLiveClient::CreateAndStart(0);
        Fake()->connected = connected;
        // Still subscribed while Shutdown runs, since it leaves scope only at the end of the
        // round.
        TelemetryListener listener;
        QueueTelemetryRecord();
        // No Update comes before this, so any record the listener counts was published by the
        // shutdown itself.
        OmbrelLiveClient::Shutdown();
        EXPECT_EQ(OmbrelLiveClient::Get(), nullptr);
        EXPECT_EQ(listener.records, connected ? 1 : 0);
        // One flush with flags 0x10000, no request id, value 0, buffer -5 and an empty, non-null
        // text; none at all when disconnected.
        EXPECT_EQ(g_flushes, connected ? std::vector<std::string>{"0x10000 null 0 -5 ''"} : std::vector<std::string>{});
        Telemetry::FlushEvents(); // the record left by the disconnected round
    }
    // The hook is not tied to one client, as it served both rounds, so it is removed by hand.
    OmbrelLiveClient::SetTelemetryFlushForTests(nullptr);
}

TEST_F(ShutdownTest, AnOpenLegalRequestIsDeclinedAndTheIdleServiceAwaited)
{
    OmbrelLiveClient::CreateAndStart(0x42);
    // Shared ownership keeps the fake readable after Shutdown has ended the client.
    std::shared_ptr<OmbrelLive::FakeOmbrelLive> fake = Fake();
    fake->Queue(Record(42));
    OmbrelLiveClient::Get()->Update();
    // Makes the post succeed. Without an answer set it counts as refused, which
    // ARefusedDeclineIsLoggedOnceAndNothingAwaited relies on.
    fake->answers["PostNotificationResult"] = 1;
    fake->busyAnswers = 4; // busy at the check and for three polls
    OmbrelLiveClient::Shutdown();
    ASSERT_EQ(fake->posted.size(), 1u);
    // Gives null for a result of another class, which the next line turns into a failure.
    auto* legal = dynamic_cast<MyZephResultLegalData*>(fake->posted[0].get());
    ASSERT_NE(legal, nullptr);
    EXPECT_EQ(legal->GetType(), 7);
    EXPECT_EQ(legal->GetCount(), 0u) << "every document declined";
    EXPECT_EQ(fake->busyAnswers, 0) << "waited until idle";
    EXPECT_EQ(LogCount("PostNotificationResult MyZephResultLegalData successful\n"), 1u);
    // Written once although three polls found the service busy.
    EXPECT_EQ(LogCount("Shutdown sleeping...\n"), 1u);
    EXPECT_EQ(LogCount("Shutdown stopped waiting"), 0u);
}

TEST_F(ShutdownTest, AServiceThatStaysBusyIsLeftAfterTheLimit)
{
    OmbrelLiveClient::SetShutdownWaitLimitForTests(200);
    OmbrelLiveClient::CreateAndStart(0x42);
    std::shared_ptr<OmbrelLive::FakeOmbrelLive> fake = Fake();
    fake->Queue(Record(42));
    OmbrelLiveClient::Get()->Update();
    fake->answers["PostNotificationResult"] = 1;
    // Never runs out, so that only the 200 ms limit can end the wait.
    fake->busyAnswers = -1;
    const auto begin = std::chrono::steady_clock::now();
    OmbrelLiveClient::Shutdown();
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    // A loose upper bound leaves room for a slow machine while still catching a wait that ignores
    // the limit.
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_EQ(LogCount("Shutdown stopped waiting for the account service after 200 ms\n"), 1u);
    // However often the service answers busy, each of the two lines is written once.
    EXPECT_EQ(LogCount("PostNotificationResult MyZephResultLegalData successful\n"), 1u);
    EXPECT_EQ(LogCount("Shutdown sleeping...\n"), 1u);
}

TEST_F(ShutdownTest, ARefusedDeclineIsLoggedOnceAndNothingAwaited)
{
    OmbrelLiveClient::CreateAndStart(0x42);
    std::shared_ptr<OmbrelLive::FakeOmbrelLive> fake = Fake();
    fake->Queue(Record(42));
    OmbrelLiveClient::Get()->Update();
    // Busy for good: had the refused decline been awaited, the sleeping line would appear.
    fake->busyAnswers = -1;
    OmbrelLiveClient::Shutdown();
    EXPECT_EQ(fake->posted.size(), 1u);
    EXPECT_EQ(LogCount("PostNotificationResult MyZephResultLegalData failed\n"), 1u);
    EXPECT_EQ(LogCount("Shutdown sleeping"), 0u);
}

TEST_F(ShutdownTest, NoLegalDeclineWithoutAnOpenRequestOrWhenIdle)
{
    // Each case lacks one of the two conditions for a decline: in the first the legal request is
    // open but the service idle, in the second the service is busy but the last notification was
    // of another type.
    const std::pair<int32_t, int32_t> cases[] = {{42, 0}, {46, -1}};
    for (const auto& [lastType, busy] : cases)
    {
        OmbrelLiveClient::CreateAndStart(0x42);
        std::shared_ptr<OmbrelLive::FakeOmbrelLive> fake = Fake();
        fake->Queue(Record(lastType));
        OmbrelLiveClient::Get()->Update();
        fake->busyAnswers = busy;
        OmbrelLiveClient::Shutdown();
        EXPECT_TRUE(fake->posted.empty()) << lastType << " " << busy;
    }
}
} // namespace FrameAndShutdownTests
