// The endpoint lookup (run by hand, best from build/release):
//   ServiceEndpoint20   vs UnorderedMapEndpoint20   getServiceEndpoint over 20 definitions with
//                                                   actions and 5 overrides, against an
//                                                   unordered_map holding the composed URLs
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Tamber/Framework/Container.h"
#include "Tamber/Portvane/PortvaneClient.h"

namespace {

constexpr int kServices = 20;

std::string serviceName(int index)
{
    return "service" + std::to_string(index);
}

std::string definitions()
{
    std::string json = "[";
    for (int index = 0; index < kServices; ++index) {
        json += std::string(index > 0 ? "," : "") + "{\"serviceName\": \"" + serviceName(index) +
                "\", \"serviceInstances\": [{\"protocol\": \"https\", \"host\": \"h" + std::to_string(index) +
                ".example.test\", \"baseUri\": \"/v1\", \"actions\": [{\"name\": \"find\", \"uri\": \"/find\"}, "
                "{\"name\": \"get\", \"uri\": \"/get\"}]}]}";
    }
    return json + "]";
}

struct Query {
    std::string service;
    const char* action;
};

std::vector<Query> queries()
{
    std::vector<Query> made;
    for (int index = 0; index < kServices; ++index) {
        made.push_back({serviceName(index), nullptr});
        made.push_back({serviceName(index), "find"});
    }
    return made;
}

void ServiceEndpoint20(benchmark::State& state)
{
    tamber::PortvaneClient client;
    tamber::Container* config = tamber::Container::create();
    for (int index = 0; index < kServices; index += 4)
        config->insertString(tamber::staticstring(("Override_" + serviceName(index) + "_get").c_str()), "https://o/");
    client.loadClientConfig(config);
    tamber::Container::destroy(config);
    client.setServiceDefs(tamber::Container::fromJsonText(definitions().c_str()));
    std::vector<std::pair<tamber::string, const char*>> asked;
    for (const Query& query : queries())
        asked.emplace_back(tamber::string(query.service.c_str()), query.action);
    for (auto _ : state)
        for (const auto& [service, action] : asked)
            benchmark::DoNotOptimize(client.getServiceEndpoint(service, action));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(asked.size()));
}
BENCHMARK(ServiceEndpoint20);

void UnorderedMapEndpoint20(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> urls;
    for (int index = 0; index < kServices; ++index) {
        const std::string base = "https://h" + std::to_string(index) + ".example.test/v1";
        urls[serviceName(index)] = base;
        urls[serviceName(index) + "_find"] = base + "/find";
    }
    std::vector<std::string> keys;
    for (const Query& query : queries())
        keys.push_back(query.action != nullptr ? query.service + "_" + query.action : query.service);
    for (auto _ : state)
        for (const std::string& key : keys) {
            auto found = urls.find(key);
            std::string url = found != urls.end() ? found->second : std::string();
            benchmark::DoNotOptimize(url);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(UnorderedMapEndpoint20);

} // namespace
