#include "Tamber/Framework/JsonBenchmark.h"

#include <chrono>
#include <cstdio>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"

namespace tamber::JsonBenchmark {
namespace {

constexpr uint64_t kLetters = 8191;

staticstring Numbered(int32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "someKey%d", number);
    return staticstring(text);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Measure(const char* name, void (*fill)(Container&), int32_t rounds)
{
    Container document;
    auto start = std::chrono::steady_clock::now();
    for (int32_t round = 0; round < rounds; ++round) {
        document.clear(Container::kOwnedBySdk, false);
        fill(document);
    }
    const double filled = MillisecondsSince(start);

    string text;
    start = std::chrono::steady_clock::now();
    for (int32_t round = 0; round < rounds; ++round) {
        text.clear();
        document.toJson(text, false, false);
    }
    const double written = MillisecondsSince(start);

    Container back;
    start = std::chrono::steady_clock::now();
    const bool read = back.parseJson(text.c_str(), text.size());
    const double parsed = MillisecondsSince(start);

    Logger::log(1, "JsonBenchmark: %s: %d fills %.3f ms, %d writes of %llu bytes %.3f ms, read back %s in %.3f ms",
                name, rounds, filled, rounds, static_cast<unsigned long long>(text.size()), written,
                read ? "whole" : "refused", parsed);
}

} // namespace

void fillLarge(Container& into)
{
    for (int32_t i = 1; i <= 8; ++i)
        into.insertI64(Numbered(i), i * 1000);
    Container* array = Container::create();
    if (array == nullptr)
        return;
    string letters;
    if (!letters.Resize(kLetters, false)) {
        Container::destroy(array);
        return;
    }
    for (uint64_t i = 0; i < kLetters; ++i)
        const_cast<char*>(letters.c_str())[i] = static_cast<char>('a' + i % 26);
    for (int32_t i = 0; i < 100; ++i)
        array->pushBackString(letters.c_str());
    if (into.insert(staticstring("arrayTest"), array) == Container::end())
        Container::destroy(array);
}

void fillMixed(Container& into)
{
    for (int32_t i = 0; i < 20; ++i) {
        if (i % 2 == 0) {
            into.insertI64(Numbered(i), i);
            continue;
        }
        Container* child = Container::create();
        if (child == nullptr)
            return;
        child->insertString(staticstring("name"), "abcdefghijklmno");
        child->insertString(staticstring("other"), "ponmlkjihgfedcb");
        if (Container* numbers = Container::create()) {
            for (int32_t n = 0; n < 10; ++n)
                numbers->pushBackI64(n * i);
            if (child->insert(staticstring("numbers"), numbers) == Container::end())
                Container::destroy(numbers);
        }
        if (into.insert(Numbered(i), child) == Container::end())
            Container::destroy(child);
    }
}

bool selfTest(int32_t passes)
{
    Container document;
    fillMixed(document);
    if (document.size() != 20)
        return false;
    for (int32_t pass = 0; pass < passes; ++pass) {
        string text;
        string again;
        Container back;
        if (!document.toJson(text, false, false) || !back.parseJson(text.c_str(), text.size()) ||
            !back.toJson(again, false, false) || !(again == text))
            return false;
    }
    return true;
}

void run(int32_t rounds)
{
    Measure("large", &fillLarge, rounds);
    Measure("mixed", &fillMixed, rounds);
}

} // namespace tamber::JsonBenchmark
