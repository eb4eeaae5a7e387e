// The container's JSON text against RapidJSON on the same two documents, in one run:
//   Write<Doc>   toJson (compact)            vs RapidWrite<Doc>  Writer<StringBuffer>
//   Read<Doc>    parseJson (jansson + tree)  vs RapidRead<Doc>   Document::Parse
// Large: eight integers and an array of 100 strings of 8,191 letters.
// Mixed: 20 members, integers alternating with objects of short strings and integer arrays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/JsonBenchmark.h"

namespace {

using tamber::Container;

void FillLarge(Container& c)
{
    tamber::JsonBenchmark::fillLarge(c);
}

void FillMixed(Container& c)
{
    tamber::JsonBenchmark::fillMixed(c);
}

// The letters of the large document's strings, as fillLarge writes them.
std::string Letters()
{
    std::string letters(8191, ' ');
    for (size_t i = 0; i < letters.size(); ++i)
        letters[i] = static_cast<char>('a' + i % 26);
    return letters;
}

// The same document through RapidJSON's writer.
void RapidLarge(rapidjson::Writer<rapidjson::StringBuffer>& w)
{
    static const std::string letters = Letters();
    w.StartObject();
    w.Key("arrayTest");
    w.StartArray();
    for (int i = 0; i < 100; ++i)
        w.String(letters.c_str(), static_cast<rapidjson::SizeType>(letters.size()));
    w.EndArray();
    char key[32];
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(key, sizeof key, "someKey%d", i);
        w.Key(key);
        w.Int64(i * 1000);
    }
    w.EndObject();
}

void RapidMixed(rapidjson::Writer<rapidjson::StringBuffer>& w)
{
    w.StartObject();
    char key[32];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(key, sizeof key, "someKey%d", i);
        w.Key(key);
        if (i % 2 == 0) {
            w.Int64(i);
            continue;
        }
        w.StartObject();
        w.Key("name");
        w.String("abcdefghijklmno");
        w.Key("numbers");
        w.StartArray();
        for (int n = 0; n < 10; ++n)
            w.Int64(n * i);
        w.EndArray();
        w.Key("other");
        w.String("ponmlkjihgfedcb");
        w.EndObject();
    }
    w.EndObject();
}

template <void (*Fill)(Container&)> void Write(benchmark::State& state)
{
    Container c;
    Fill(c);
    for (auto _ : state) {
        tamber::string out;
        c.toJson(out, false, false);
        benchmark::DoNotOptimize(out.c_str());
    }
}

template <void (*Emit)(rapidjson::Writer<rapidjson::StringBuffer>&)> void RapidWrite(benchmark::State& state)
{
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        Emit(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
}

template <void (*Fill)(Container&)> std::string TextOf()
{
    Container c;
    Fill(c);
    tamber::string out;
    c.toJson(out, false, false);
    return out.c_str();
}

template <void (*Fill)(Container&)> void Read(benchmark::State& state)
{
    const std::string text = TextOf<Fill>();
    for (auto _ : state) {
        Container c;
        benchmark::DoNotOptimize(c.parseJson(text.c_str(), text.size()));
    }
}

template <void (*Fill)(Container&)> void RapidRead(benchmark::State& state)
{
    const std::string text = TextOf<Fill>();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
}

BENCHMARK(Write<FillLarge>)->Name("WriteLarge");
BENCHMARK(RapidWrite<RapidLarge>)->Name("RapidWriteLarge");
BENCHMARK(Write<FillMixed>)->Name("WriteMixed");
BENCHMARK(RapidWrite<RapidMixed>)->Name("RapidWriteMixed");
BENCHMARK(Read<FillLarge>)->Name("ReadLarge");
BENCHMARK(RapidRead<FillLarge>)->Name("RapidReadLarge");
BENCHMARK(Read<FillMixed>)->Name("ReadMixed");
BENCHMARK(RapidRead<FillMixed>)->Name("RapidReadMixed");

// The SDK's own run at ten rounds (its entry runs a thousand).
void BuiltIn(benchmark::State& state)
{
    for (auto _ : state)
        tamber::JsonBenchmark::run(10);
}
BENCHMARK(BuiltIn)->Name("BuiltInTenRounds")->Unit(benchmark::kMillisecond);

} // namespace
