#pragma once
// The client object's tests run it over the scripted client, with the event systems registered
// as start-up does and "OmbrelLive.log" captured.
#include "App/Online/OmbrelLiveClient.h"
#include "Events/Tests/EventsTestSupport.h"
#include "OmbrelLive/Tests/FakeOmbrelLive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
        OmbrelLiveClient::SetAdapterSourceForTests(
            [](std::vector<OmbrelLive::HostAdapterInfo>& adapters)
            {
                adapters.clear();
                return true;
            });
        m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
    }
    void TearDown() override
    {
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

inline OmbrelLive::Notification Record(int32_t type, int32_t value = 0)
{
    OmbrelLive::Notification record;
    record.type = type;
    record.value = value;
    return record;
}
} // namespace OnlineTest
