// Two pairs in one run (run by hand, best from build/release):
//   CachedRequest   vs RapidJsonKeyLookup   a request answered from the response cache (message
//                                           to JSON, key MD5, lookup, copy out) against RapidJSON
//                                           writing the same message plus an unordered_map
//                                           lookup of its MD5
//   SaveCache2000   vs RapidJsonPretty2000  saving a 2,000-item cache (encrypted payloads, through
//                                           a temporary file) against RapidJSON's PrettyWriter
//                                           writing the same tree unencrypted
//   EncryptPayloads2000                     the AES share of the save alone
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Platform/Hash/MD5.h"
#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/CipherAesCbc.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace {

constexpr int kItems = 2000;

std::string& folder()
{
    static std::string path =
        (std::filesystem::temp_directory_path() / ("tamber-cache-bench-" + std::to_string(::getpid()))).string() + "/";
    return path;
}

tamber::CacheManager& freshCache()
{
    std::filesystem::create_directories(folder());
    auto& paths = tamber::FilepathManager::GetInstance();
    paths.init();
    paths.SetPath(tamber::FilepathManager::TYPE_PERM, folder().c_str());
    paths.SetPath(tamber::FilepathManager::TYPE_CERTS, folder().c_str());
    tamber::CacheManager& cache = tamber::CacheManager::GetInstance();
    cache.init();
    cache.clearCache();
    return cache;
}

std::string responseText(int i)
{
    return "{\"header\":{\"code\":0,\"cache\":{\"onlyFields\":{\"params\":\"key1\"},\"cacheId\":\"c\","
           "\"onlineTtl\":100000,\"offlineTtl\":100000,\"protect\":\"1\"}},\"result\":{\"name\":\"entry " +
           std::to_string(i) + "\",\"values\":[1,2,3,4,5,6,7,8],\"text\":\"" + std::string(200, 'x') + "\"}}";
}

void fill(tamber::CacheManager& cache, int count)
{
    for (int i = 0; i < count; ++i) {
        tamber::Message message("svc", "get", 1, 1001);
        message.params()->insertI64(tamber::staticstring("key1"), i);
        tamber::Container* answer = tamber::Container::fromJsonText(responseText(i).c_str());
        tamber::CacheKeys keys;
        tamber::CacheKey::keysFromRequest("svc", "", message, keys);
        cache.createItemFromServerData(message, *answer, keys);
        tamber::Container::destroy(answer);
    }
}

void CachedRequest(benchmark::State& state)
{
    tamber::CacheManager& cache = freshCache();
    fill(cache, 1);
    tamber::RestRequest* rest = tamber::HeapSingleton<tamber::RestRequest>::getInstance();
    tamber::Container info;
    rest->init(info);
    tamber::Message message("svc", "get", 1, 1001);
    message.params()->insertI64(tamber::staticstring("key1"), 0);
    tamber::Container response;
    int64_t misses = 0;
    for (auto _ : state) {
        misses += rest->Request("svc", "bench", "", message, response, false, tamber::TAMBER_REQ_CACHE_READ) != 1;
        benchmark::DoNotOptimize(response);
    }
    state.counters["misses"] = static_cast<double>(misses);
    rest->deinit();
}
BENCHMARK(CachedRequest);

void RapidJsonKeyLookup(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> items;
    const auto digestOf = [](const rapidjson::StringBuffer& text) {
        Hash::MD5 md5;
        md5.Update(text.GetString(), text.GetSize());
        md5.Final();
        char hex[33];
        Hash::MD5::ToUpperHexString(md5.GetDigest(), hex, sizeof hex);
        return std::string(hex, 32);
    };
    const auto write = [](rapidjson::StringBuffer& out) {
        rapidjson::Writer<rapidjson::StringBuffer> w(out);
        w.StartObject();
        w.Key("header");
        w.StartObject();
        w.Key("action");
        w.String("svc.get");
        w.Key("actionVersion");
        w.Int(1);
        w.Key("appContext");
        w.Int(1001);
        w.Key("appVersion");
        w.String("1.13.0.1");
        w.EndObject();
        w.Key("params");
        w.StartObject();
        w.Key("key1");
        w.Int(0);
        w.EndObject();
        w.EndObject();
    };
    rapidjson::StringBuffer first;
    write(first);
    items[digestOf(first)] = responseText(0);
    std::string copy;
    for (auto _ : state) {
        rapidjson::StringBuffer text;
        write(text);
        auto found = items.find(digestOf(text));
        copy = found != items.end() ? found->second : std::string();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(RapidJsonKeyLookup);

void SaveCache2000(benchmark::State& state)
{
    tamber::CacheManager& cache = freshCache();
    fill(cache, kItems);
    int64_t failures = 0;
    for (auto _ : state)
        failures += !cache.flushCache("bench.mzq");
    state.counters["failures"] = static_cast<double>(failures);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(SaveCache2000)->Unit(benchmark::kMillisecond);

void RapidJsonPretty2000(benchmark::State& state)
{
    tamber::CacheManager& cache = freshCache();
    fill(cache, kItems);
    tamber::string text;
    cache.tree().toJson(text, false, false);
    rapidjson::Document tree;
    tree.Parse(text.c_str(), text.size());
    const std::string path = folder() + "rapid.json";
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
        tree.Accept(writer);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(out.GetString(), 1, out.GetSize(), file);
        std::fflush(file);
        ::fsync(::fileno(file));
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(RapidJsonPretty2000)->Unit(benchmark::kMillisecond);

void EncryptPayloads2000(benchmark::State& state)
{
    tamber::cipherAesCbc cipher(tamber::cipherAesCbc::eMode_256Bits, true);
    std::string payloads[8];
    for (int i = 0; i < 8; ++i)
        payloads[i] = responseText(i);
    const char* key = tamber::getCacheKeyText();
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i) {
            cipher.init(key, static_cast<int32_t>(std::strlen(key)), tamber::getCacheSaltText(), 5);
            const std::string& text = payloads[i % 8];
            int32_t length = static_cast<int32_t>(text.size() + 1);
            uint8_t* sealed = cipher.encrypt(reinterpret_cast<const uint8_t*>(text.c_str()), length);
            benchmark::DoNotOptimize(sealed);
            tamber::freeMemory(sealed);
        }
    }
}
BENCHMARK(EncryptPayloads2000)->Unit(benchmark::kMillisecond);

} // namespace
