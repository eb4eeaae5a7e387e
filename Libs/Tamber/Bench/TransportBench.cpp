// One pair in one run (run by hand, best from build/release), both against the loopback fake:
//   PostKeptConnection  vs PostFreshHandle   one small JSON POST over HTTPS
// The first reuses the transport's handle and its connection; the second closes the handle
// after each transfer (cooperative request mode), so every request pays a new TLS handshake.
// The Python server's own time is in both.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "FakeServices.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Rest/HttpTransport.h"

namespace {

bool PrepareRig(benchmark::State& state)
{
    TamberTest::FakeServices* rig = TamberTest::FakeServices::get();
    if (rig == nullptr) {
        state.SkipWithError("openssl or python3 is missing");
        return false;
    }
    std::filesystem::copy_file(rig->caPem(), rig->folder() + "/ca-bundle.crt",
                               std::filesystem::copy_options::overwrite_existing);
    tamber::FilepathManager::GetInstance().init();
    tamber::FilepathManager::GetInstance().SetPath(tamber::FilepathManager::TYPE_CERTS, (rig->folder() + "/").c_str());
    tamber::Rest::resetForTests();
    return true;
}

void Post(benchmark::State& state, bool cooperative)
{
    if (!PrepareRig(state))
        return;
    tamber::Rest::setCooperativeRequestMode(cooperative);
    const std::string url = TamberTest::FakeServices::get()->url("/bench");
    const char body[] = "{\"appContext\":1,\"payload\":{\"a\":1}}";
    int64_t failures = 0;
    for (auto _ : state) {
        tamber::string response;
        int32_t status = 0;
        failures += tamber::Rest::transfer(url.c_str(), body, sizeof(body) - 1, response, "Bench/1", status, false,
                                           false, "", false) != 0;
        benchmark::DoNotOptimize(response.c_str());
    }
    tamber::Rest::resetForTests();
    if (failures != 0)
        state.SkipWithError("a transfer failed");
}

void PostKeptConnection(benchmark::State& state)
{
    Post(state, false);
}
BENCHMARK(PostKeptConnection)->Unit(benchmark::kMicrosecond);

void PostFreshHandle(benchmark::State& state)
{
    Post(state, true);
}
BENCHMARK(PostFreshHandle)->Unit(benchmark::kMicrosecond);

} // namespace
