#pragma once
// The client object's tests run it over the scripted client, with the event systems registered
// as start-up does and "OmbrelLive.log" captured.
#include "App/Online/OmbrelLiveClient.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Tests/EventsTestSupport.h"
#include "OmbrelLive/Tests/FakeOmbrelLive.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OnlineTest
{
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventsTest::EnsureRegistered();
        OmbrelLive::FakeOmbrelLive::Install();
        // No store user and no adapter: the user id stays 0 unless a test gives one.
        OmbrelLiveClient::SetAdapterSourceForTests([](std::vector<OmbrelLive::HostAdapterInfo>& adapters) {
            adapters.clear();
            return true;
        });
        m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
    }
    void TearDown() override
    {
        // A request a test left open is not waited for at the shut-down.
        if (Fake())
            Fake()->busyAnswers = 0;
        OmbrelLiveClient::Shutdown();
        OmbrelLive::FakeOmbrelLive::Uninstall();
        OmbrelLiveClient::SetAdapterSourceForTests(nullptr);
        OmbrelLiveClient::SetDeliveryObserverForTests(nullptr);
        AppOmbrelLiveClient::SetConnectionModeSourceForTests(nullptr);
        OmbrelLiveClient::SetTelemetryFlushForTests(nullptr);
        OmbrelLiveClient::SetShutdownWaitLimitForTests(OmbrelLiveClient::kShutdownWaitLimitMs);
        m_log.reset();
    }
    static std::shared_ptr<OmbrelLive::FakeOmbrelLive> Fake() { return OmbrelLive::FakeOmbrelLive::Latest(); }
    std::vector<std::string> LogLines() const { return m_log->Lines(); }
    size_t LogCount(const std::string& text) const { return m_log->CountContaining(text); }

    std::unique_ptr<EventsTest::LogCapture> m_log;
};

// The account and key/value events as text, in the order they reached their listeners:
// "75:1", "77:1", "78:key:size:request", "79:code:request", "80:request", "81:key:size",
// "82:match:success", "83", "84".
class EventRecorder
{
public:
    EventRecorder()
    {
        using namespace LocalMachineEvent;
        EventSystem_LocalMachine::Publish(); // what earlier tests left queued
        Events::Subscribe<MyZephLinkAccountResult, &EventRecorder::On74>(this);
        Events::Subscribe<MyZephActivate, &EventRecorder::On75>(this);
        Events::Subscribe<OmbrelLiveActivate, &EventRecorder::On76>(this);
        Events::Subscribe<OmbrelLiveKeyListResult, &EventRecorder::On77>(this);
        Events::Subscribe<OmbrelLiveKeyDataResult, &EventRecorder::On78>(this);
        Events::Subscribe<OmbrelLiveKeyDataError, &EventRecorder::On79>(this);
        Events::Subscribe<OmbrelLiveKeyDataTransferResult, &EventRecorder::On80>(this);
        Events::Subscribe<OmbrelLiveConfigDataPush, &EventRecorder::On81>(this);
        Events::Subscribe<CloudGameJoinResponse, &EventRecorder::On82>(this);
        Events::Subscribe<CloudGameListUpdated, &EventRecorder::On83>(this);
        Events::Subscribe<CloudGameInfoUpdated, &EventRecorder::On84>(this);
    }
    ~EventRecorder()
    {
        using namespace LocalMachineEvent;
        using D = Events::ListenerDelegate;
        Events::Unsubscribe<MyZephLinkAccountResult>(D::Bind<&EventRecorder::On74>(this));
        Events::Unsubscribe<MyZephActivate>(D::Bind<&EventRecorder::On75>(this));
        Events::Unsubscribe<OmbrelLiveActivate>(D::Bind<&EventRecorder::On76>(this));
        Events::Unsubscribe<OmbrelLiveKeyListResult>(D::Bind<&EventRecorder::On77>(this));
        Events::Unsubscribe<OmbrelLiveKeyDataResult>(D::Bind<&EventRecorder::On78>(this));
        Events::Unsubscribe<OmbrelLiveKeyDataError>(D::Bind<&EventRecorder::On79>(this));
        Events::Unsubscribe<OmbrelLiveKeyDataTransferResult>(D::Bind<&EventRecorder::On80>(this));
        Events::Unsubscribe<OmbrelLiveConfigDataPush>(D::Bind<&EventRecorder::On81>(this));
        Events::Unsubscribe<CloudGameJoinResponse>(D::Bind<&EventRecorder::On82>(this));
        Events::Unsubscribe<CloudGameListUpdated>(D::Bind<&EventRecorder::On83>(this));
        Events::Unsubscribe<CloudGameInfoUpdated>(D::Bind<&EventRecorder::On84>(this));
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Publishes the queued ones first.
    std::vector<std::string> Take()
    {
        EventSystem_LocalMachine::Publish();
        return std::exchange(events, {});
    }
    std::vector<std::string> events;
    // The raw payloads of the events raised at once, for layout checks.
    std::map<int, std::string> raw;

private:
    static std::string N(uint64_t v) { return std::to_string(v); }
    static const uint8_t* B(const void* p) { return static_cast<const uint8_t*>(p); }
    void On74(const void* p) { events.push_back("74:" + N(B(p)[0])); }
    void On75(const void* p) { events.push_back("75:" + N(B(p)[0])); }
    void On76(const void* p) { events.push_back("76:" + N(B(p)[0])); }
    template <typename T> void Keep(int number, const T* d)
    {
        raw[number].assign(reinterpret_cast<const char*>(d), sizeof *d);
    }
    void On77(const LocalMachineEvent::KeyListResultData* d)
    {
        Keep(77, d);
        events.push_back("77:" + N(d->m_bSuccess));
    }
    void On78(const LocalMachineEvent::KeyDataResultData* d)
    {
        Keep(78, d);
        events.push_back("78:" + std::string(d->m_pKey) + ":" + N(d->m_uSize) + ":" + N(d->m_uRequestId));
    }
    void On79(const LocalMachineEvent::KeyDataErrorData* d)
    {
        Keep(79, d);
        events.push_back("79:" + N(uint32_t(d->m_iErrorFlags)) + ":" + N(d->m_uValue));
    }
    void On80(const LocalMachineEvent::KeyListResultData* d)
    {
        Keep(80, d);
        events.push_back("80:" + N(d->m_uValue));
    }
    void On81(const LocalMachineEvent::ConfigDataPushData* d)
    {
        Keep(81, d);
        events.push_back("81:" + std::string(d->m_pKey) + ":" + N(d->m_uSize));
    }
    void On82(const LocalMachineEvent::CloudGameJoinResponseData* d)
    {
        Keep(82, d);
        events.push_back("82:" + N(d->m_uResponse) + ":" + N(d->m_bSucceeded));
    }
    void On83(const void*) { events.push_back("83"); }
    void On84(const void*) { events.push_back("84"); }
};

inline OmbrelLive::Notification Record(int32_t type, int32_t value = 0)
{
    OmbrelLive::Notification record;
    record.type = type;
    record.value = value;
    return record;
}

inline OmbrelLive::Notification Texts(int32_t type, std::vector<std::string> texts)
{
    OmbrelLive::Notification record = Record(type);
    record.texts = std::move(texts);
    return record;
}

// A client object over a fake whose account bridge exists, is connected and accepts every
// command and result.
inline AppOmbrelLiveClient* StartAccountClient()
{
    if (auto previous = OmbrelLive::FakeOmbrelLive::Latest())
        previous->busyAnswers = 0;
    OmbrelLiveClient::Shutdown();
    OmbrelLiveClient::CreateAndStart(0x42);
    auto fake = OmbrelLive::FakeOmbrelLive::Latest();
    for (const char* name : {"MyZephIsConnected", "MyZephLogin", "MyZephLinkAccount", "MyZephUnLinkAccount",
                             "MyZephUpgradeAccount", "PostNotificationResult"})
        fake->answers[name] = 1;
    fake->connected = true;
    fake->userState = 2;
    return AppOmbrelLiveClient::Get();
}

inline size_t CallCount(const OmbrelLive::FakeOmbrelLive& fake, const std::string& call)
{
    size_t count = 0;
    for (const std::string& made : fake.calls)
        count += made == call;
    return count;
}
} // namespace OnlineTest
