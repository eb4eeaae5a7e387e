// One pair in one run (run by hand, best from build/release), both against the loopback fake
// over the kept connection:
//   BatchOfFifty    vs FiftySingles   fifty "events.insert" messages in one coaRequest, and the
// same fifty messages each sent with Request. The Python server's own time is in both.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "FakeServices.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace {

using tamber::Container;
constexpr int kMessages = 50;

tamber::RestRequest* PrepareEngine(benchmark::State& state, std::string& url)
{
    TamberTest::FakeServices* rig = TamberTest::FakeServices::get();
    if (rig == nullptr) {
        state.SkipWithError("openssl or python3 is missing");
        return nullptr;
    }
    std::filesystem::copy_file(rig->caPem(), rig->folder() + "/ca-bundle.crt",
                               std::filesystem::copy_options::overwrite_existing);
    auto& paths = tamber::FilepathManager::GetInstance();
    paths.init();
    for (auto type :
         {tamber::FilepathManager::TYPE_CERTS, tamber::FilepathManager::TYPE_LOG, tamber::FilepathManager::TYPE_PERM})
        paths.SetPath(type, (rig->folder() + "/").c_str());
    tamber::Rest::resetForTests();
    tamber::Token::getInstance().init();
    tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                                          tamber::Utility::getTime() + 3600);
    tamber::CacheManager::GetInstance().init();
    tamber::RestRequest* rest = tamber::HeapSingleton<tamber::RestRequest>::getInstance();
    Container info;
    rest->init(info);
    rest->m_isPortvaneOnline = true;
    // The batch answer: fifty entries without contexts, so each is accepted as it stands.
    std::string entries;
    for (int i = 0; i < kMessages; ++i)
        entries += std::string(i > 0 ? "," : "") + "{\"header\": {\"code\": 0}, \"result\": {}}";
    rig->script("\"/batch\": {\"json\": {\"count\": " + std::to_string(kMessages) + ", \"responses\": [" + entries +
                "]}}, \"/single\": {\"json\": {\"header\": {\"code\": 0}, \"result\": {}}}");
    url = rig->url("");
    return rest;
}

void Finish(tamber::RestRequest* rest)
{
    rest->deinit();
    tamber::CacheManager::GetInstance().deinit();
    tamber::Rest::resetForTests();
}

void AddEvent(tamber::Message& message, int i)
{
    message.setTokenSelector(tamber::Token::TOKEN_REFRESHABLE_PLAYER_OR_APP);
    Container* values = Container::create();
    Container* event = Container::create();
    event->insertString(tamber::staticstring("eventName"), "BenchEvent");
    event->insertI64(tamber::staticstring("index"), i);
    values->pushBackContainer(event);
    message.insert(tamber::keys::k_values, values);
}

void BatchOfFifty(benchmark::State& state)
{
    std::string url;
    tamber::RestRequest* rest = PrepareEngine(state, url);
    if (rest == nullptr)
        return;
    int64_t failures = 0;
    for (auto _ : state) {
        Container batch;
        Container* requests = Container::create();
        for (int i = 0; i < kMessages; ++i) {
            tamber::Message message("events", "insert", 1, 5000 + i);
            AddEvent(message, i);
            requests->pushBackContainer(Container::createCopy(message));
        }
        batch.insert(tamber::keys::k_requests, requests);
        batch.insertI64(tamber::keys::k_count, kMessages);
        Container response;
        failures += rest->coaRequest("telemetry", "Bench", (url + "/batch").c_str(), batch, response, true, 0x50) != 0;
    }
    Finish(rest);
    if (failures != 0)
        state.SkipWithError("a batch failed");
}
BENCHMARK(BatchOfFifty)->Unit(benchmark::kMillisecond);

void FiftySingles(benchmark::State& state)
{
    std::string url;
    tamber::RestRequest* rest = PrepareEngine(state, url);
    if (rest == nullptr)
        return;
    int64_t failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            tamber::Message message("events", "insert", 1, 5000 + i);
            AddEvent(message, i);
            Container response;
            failures +=
                rest->Request("telemetry", "Bench", (url + "/single").c_str(), message, response, true, 0x50) != 0;
        }
    }
    Finish(rest);
    if (failures != 0)
        state.SkipWithError("a request failed");
}
BENCHMARK(FiftySingles)->Unit(benchmark::kMillisecond);

} // namespace
