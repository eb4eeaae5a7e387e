// A cache hit among 1,000 entries against computing the MD5 key of the same 8 KiB text alone:
// the hit (key, the reader lock, a newest-first search that reaches the oldest entry) should
// cost at most twice the key.
#include "ShaderCompiler/Hlsl/ShaderCache.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kEntries = 1000;

std::string EightKiBText()
{
    std::string text = "float4 main(float4 p : SV_Position) : SV_Target { return p; }\n";
    while (text.size() < 8192 - 32)
        text += "// padding that keeps the text at eight kibibytes\n";
    return text;
}

struct FilledCache
{
    VYK::ShaderCache cache;
    std::string text = EightKiBText();

    FilledCache()
    {
        cache.Init("");
        // The measured text first, so the newest-first search passes every other entry.
        Compile(text);
        for (int i = 1; i < kEntries; ++i)
            Compile("float4 main() : SV_Target { return " + std::to_string(i) + "; }");
    }
    ~FilledCache() { cache.Shutdown(nullptr); }

    ID3DBlob* Compile(const std::string& source)
    {
        ID3DBlob* code = nullptr;
        VYK::ShaderCache::Compile(&cache, source.c_str(), source.size() + 1, nullptr, "main", "ps_5_0", 0, 0, &code,
                                  nullptr);
        return code;
    }
};

FilledCache& Cache()
{
    static FilledCache cache;
    return cache;
}

void BM_CacheHitAmongAThousand(benchmark::State& state)
{
    FilledCache& filled = Cache();
    for (auto _ : state)
        benchmark::DoNotOptimize(filled.Compile(filled.text));
}
BENCHMARK(BM_CacheHitAmongAThousand);

void BM_KeyOfTheSameText(benchmark::State& state)
{
    const std::string text = EightKiBText();
    uint8_t digest[16];
    for (auto _ : state)
    {
        VYK::ShaderCache::MakeKey(text.c_str(), text.size() + 1, nullptr, "main", "ps_5_0", 0, 0, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_KeyOfTheSameText);
} // namespace
