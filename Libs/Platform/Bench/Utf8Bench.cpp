// UTF-8 <-> UTF-16 conversion against glibc's iconv on the same mixed text.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "Platform/Utf.h"

namespace
{
// About 64 KiB of text in the proportions of localized game text: mostly ASCII markup and
// words, with accented Latin, Cyrillic, CJK and some emoji.
const std::string& MixedText()
{
    static const std::string text = [] {
        // Some literals are split after a hex escape because the following "e" is itself a hex
        // digit and would be read as part of the escape.
        const char* pieces[] = {
            "[ICON_Gold] Production ",
            "+3 ",
            "Ville fortifi\xC3\xA9"
            "e ",
            "Stra\xC3\x9F"
            "e ",
            "\xD0\x93\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4 ",
            "\xE5\x9F\x8E\xE5\xB8\x82\xE5\xBB\xBA\xE8\xAE\xBE ",
            "\xF0\x9F\x8F\xB0 ",
            "turn ",
            "(Science) ",
            "\xE3\x83\x86\xE3\x82\xAF\xE3\x83\x8E ",
            "a longer run of plain ASCII words in a sentence. ",
        };
        std::string s;
        unsigned seed = 12345;
        // Adds whole pieces only, so the text ends at or slightly past 64 KiB and never in the
        // middle of a character.
        while (s.size() < 64 * 1024)
        {
            // A linear congruential step with a fixed seed, wrapping at 32 bits, so the text is
            // identical in every run. The index comes from the upper bits because the low bits of
            // such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            s += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
        }
        return s;
    }();
    return text;
}

const std::u16string& MixedText16()
{
    static const std::u16string text = Platform::Utf8ToUtf16(MixedText());
    return text;
}

void BM_Utf8ToUtf16_Platform(benchmark::State& state)
{
    const std::string& text = MixedText();
    // One unit per input byte is always enough: sequences of 1 to 3 bytes become one unit and
    // 4-byte sequences become two. The extra unit is for a terminator.
    std::vector<char16_t> out(text.size() + 1);
    size_t length = 0;
    for (auto _ : state)
    {
        Platform::ConvertString(out.data(), out.size(), text.data(), text.size(), &length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16_Platform);

void BM_Utf8ToUtf16_SizeQuery(benchmark::State& state)
{
    const std::string& text = MixedText();
    size_t length = 0;
    for (auto _ : state)
    {
        // With no destination buffer, length is the only result, so that is what DoNotOptimize has
        // to keep alive.
        Platform::ConvertString(static_cast<char16_t*>(nullptr), 0, text.data(), text.size(), &length);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16_SizeQuery);

void BM_Utf8ToUtf16_Iconv(benchmark::State& state)
{
    const std::string& text = MixedText();
    std::vector<char16_t> out(text.size() + 1);
    // Naming the byte order matches char16_t on a little-endian machine and keeps iconv from
    // writing a byte order mark.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state)
    {
        // Returns the descriptor to its initial state, so no pass depends on the one before.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances both pointers and counts both sizes down, so all four are set up afresh
        // for every pass.
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* o = reinterpret_cast<char*>(out.data());
        // iconv counts bytes, not UTF-16 units.
        size_t outLeft = out.size() * sizeof(char16_t);
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16_Iconv);

void BM_Utf16ToUtf8_Platform(benchmark::State& state)
{
    const std::u16string& text = MixedText16();
    // Three bytes per unit is the worst case: a single unit needs at most 3, and a surrogate pair
    // needs 4 for its two units.
    std::vector<char> out(text.size() * 3 + 1);
    size_t length = 0;
    for (auto _ : state)
    {
        Platform::ConvertString(out.data(), out.size(), text.data(), text.size(), &length);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the UTF-8 size although the input is UTF-16, so the rates of both directions refer to
    // the same number of bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedText().size()));
}
BENCHMARK(BM_Utf16ToUtf8_Platform);

void BM_Utf16ToUtf8_Iconv(benchmark::State& state)
{
    const std::u16string& text = MixedText16();
    std::vector<char> out(text.size() * 3 + 1);
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a non-const input pointer but does not write through it, so the cast leaves
        // the shared text unchanged.
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
        size_t inLeft = text.size() * sizeof(char16_t);
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedText().size()));
}
BENCHMARK(BM_Utf16ToUtf8_Iconv);
} // namespace
