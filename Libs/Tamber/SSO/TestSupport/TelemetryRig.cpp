#include "TelemetryRig.h"

#include "Platform/Time.h"
#include "TamberTestSupport.h"
#include "Tamber/API/DataServiceTable.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Random.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace TelemetryTest {

using tamber::APIManager;
using tamber::Container;

std::string answer(const std::string& name, const std::string& properties, const std::string& groups,
                   int64_t serverTime)
{
    return R"({"result": [{"configDefId": "cfg-)" + name + R"(", "name": ")" + name + R"(", "properties": )" +
           properties + R"(, "serverTime": )" + std::to_string(serverTime) + R"(, "eventDefGroups": [)" + groups +
           "]}]}";
}

std::string group(const char* id, const std::string& definitions, int64_t version)
{
    return R"({"eventDefGroupId": ")" + std::string(id) + R"(", "status": 0, "version": )" + std::to_string(version) +
           R"(, "eventDefs": [)" + definitions + "]}";
}

Container* event(const char* name, size_t padding)
{
    Container* made = Container::create();
    if (name != nullptr)
        made->insertString(tamber::staticstring::literal("eventName"), name);
    made->insertI64(tamber::staticstring::literal("turn"), 12);
    if (padding > 0)
        made->insertString(tamber::staticstring::literal("pad"), std::string(padding, 'x').c_str());
    return made;
}

void TelemetryRig::SetUp()
{
    TamberTest::captureLog();
    TamberTest::captureAsserts();
    Platform::SetFixedTimeForTests(kClock);
    tamber::Random::seed(20270101);
    tamber::ThreadCommand::getInstance().init();
    tamber::DispatchCommand::GetInstance().init();
    APIManager& manager = APIManager::GetInstance();
    manager.clearEntriesForTests();
    APIManager::Registration record;
    for (ContentTest::ReadyApi* ready : {&core, &rest, &signOn}) {
        record.apiId = ready->getApiId();
        manager.addApi(ready, record);
    }
    telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
    ASSERT_NE(telemetry, nullptr);
    telemetry->deinit();
    telemetry->resetForTests();
    Container info;
    ASSERT_EQ(telemetry->init(info), 0);
    record.apiId = tamber::TAMBER_API_Telemetry;
    record.dependencies = tamber::dataServiceRow(tamber::TAMBER_API_Telemetry).dependencies;
    manager.addApi(telemetry, record);
}

void TelemetryRig::TearDown()
{
    tamber::ThreadCommand::getInstance().deinit();
    tamber::DispatchCommand::GetInstance().deinit();
    if (telemetry != nullptr) {
        telemetry->deinit();
        telemetry->resetForTests();
    }
    APIManager::GetInstance().clearEntriesForTests();
    Platform::ClearFixedTimeForTests();
}

int32_t TelemetryRig::apply(const std::string& json)
{
    Container response;
    if (!response.parseJson(json.c_str())) {
        ADD_FAILURE() << "not JSON: " << json;
        return -999;
    }
    return telemetry->_processServerConfig(response);
}

int32_t TelemetryRig::queue(const char* name, const char* session, size_t padding)
{
    const tamber::string key(session != nullptr ? session : "");
    return telemetry->QueueEvent(event(name, padding), 0, 0, session != nullptr ? &key : nullptr);
}

size_t TelemetryRig::filed(int32_t buffer, const char* session, int64_t priority)
{
    tamber::ScopedLock hold(telemetry->lock());
    auto& queue = telemetry->buffer(buffer).m_queue;
    auto bySession = queue.find(tamber::string(session));
    if (bySession == queue.end())
        return 0;
    auto byPriority = bySession->second.find(priority);
    return byPriority == bySession->second.end() ? 0 : byPriority->second.size();
}

} // namespace TelemetryTest
