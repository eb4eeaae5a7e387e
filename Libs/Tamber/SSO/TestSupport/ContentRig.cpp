#include "ContentRig.h"

#include <unistd.h>

#include "TamberTestSupport.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"

namespace ContentTest {

namespace fs = std::filesystem;
using tamber::APIManager;

std::string reply(const std::string& result, const std::string& headerMembers)
{
    return "{\"json\": {\"header\": {" + headerMembers + "}, \"params\": {\"count\": 1}, \"result\": " + result + "}}";
}

std::string cachedReply(const std::string& result)
{
    return reply(result, "\"code\": 0, \"cache\": {\"onlyFields\": {\"params\": \"group,locale,region\"}, "
                         "\"onlineTtl\": 1000, \"offlineTtl\": 1000, \"cacheId\": \"c1\"}");
}

void ContentRig::SetUp()
{
    rig = fakeServices.open("content");
    if (rig == nullptr)
        GTEST_SKIP() << "openssl or python3 is missing";
    folder = fakeServices.path();
    TamberTest::FakeServiceFolder::startCase();
    tamber::ThreadCommand::getInstance().init();
    tamber::DispatchCommand::GetInstance().init();
    tamber::RestRequest* rest = TamberTest::FakeServiceFolder::startRequestEngine();
    tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
    session->heartbeatErrorCount = 0;
    session->restLogToFile = 1;

    APIManager& manager = APIManager::GetInstance();
    manager.clearEntriesForTests();
    APIManager::Registration record;
    record.apiId = tamber::TAMBER_API_COMMON;
    manager.addApi(&core, record);
    record.apiId = tamber::TAMBER_API_RestRequest;
    manager.addApi(rest, record);
    record.apiId = tamber::TAMBER_API_SSO_API;
    manager.addApi(&signOn, record);
}

void ContentRig::add(tamber::APIPluggable& api, uint32_t dependencies, const std::string& path)
{
    tamber::Container info;
    api.init(info);
    api.m_restUrl = url(path).c_str();
    APIManager::Registration record;
    record.apiId = api.getApiId();
    record.dependencies = dependencies;
    APIManager::GetInstance().addApi(&api, record);
    added.push_back(&api);
}

bool ContentRig::pumpUntil(const std::function<bool()>& done)
{
    return TamberTest::waitUntil([&] {
        int32_t command = 0;
        int32_t packed = 0;
        tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
        return done();
    });
}

void ContentRig::TearDown()
{
    if (rig == nullptr)
        return;
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        (*it)->deinit();
    APIManager::GetInstance().clearEntriesForTests();
    tamber::ThreadCommand::getInstance().deinit();
    tamber::DispatchCommand::GetInstance().deinit();
    tamber::HeapSingleton<tamber::RestRequest>::getInstance()->deinit();
    tamber::HeapSingleton<tamber::Session>::getInstance()->restLogToFile = 0;
    tamber::CacheManager::GetInstance().deinit();
    tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
    fakeServices.close();
}

} // namespace ContentTest
