/*
 * Checks the random generator and the id builders against independent sources: the standard
 * library's mt19937, Python scripts run as separate processes, and bit layouts written out by
 * hand. A generator test seeds an MTRand, gets the same sequence from a reference, and compares
 * the two word by word. The id tests depend on a seed and a counter that outlive a single call, so
 * the order of their NewID calls is part of what they check.
 */
#include "LogCapture.h"
#include "OmbrelLive/Core/Hash.h"
#include "OmbrelLive/Core/MTRand.h"
#include "OmbrelLive/Core/UniqueId.h"
#include "OracleSupport.h"
#include "Platform/Time.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace OmbrelLive;

namespace RandomIdTests
{
// Runs the Python oracle with its output redirected into a scratch file, then parses that file as
// decimal numbers. A failed run is only recorded by EXPECT_EQ and execution goes on, so callers
// must check the size of the result before they trust a loop over it.
std::vector<uint64_t> OracleLines(const std::string& arguments, const std::string& name)
{
    OmbrelLiveTest::ScratchFolder folder(name);
    const std::string out = folder.File("out.txt");
    EXPECT_EQ(OmbrelLiveTest::RunOracle("mt_oracle.py", arguments + " > '" + out + "'"), 0);
    std::istringstream lines(OmbrelLiveTest::ReadWhole(out));
    std::vector<uint64_t> values;
    // Extraction stops at the end of the text or at the first token that is not a number, so a
    // garbled line shortens the result.
    for (uint64_t value; lines >> value;)
        values.push_back(value);
    return values;
}

// Formats a key array as one comma-separated argument: {3, 1, 4} becomes "3,1,4", with no spaces
// that would split it in the shell.
std::string Joined(const std::vector<uint32_t>& keys)
{
    std::string text;
    for (uint32_t key : keys)
        text += (text.empty() ? "" : ",") + std::to_string(key);
    return text;
}

// Pins the platform clock for a scope. The destructor releases it even when a failing ASSERT
// leaves the test early, so later tests get the real time again.
struct FixedClock
{
    explicit FixedClock(int64_t seconds) { Platform::SetFixedTimeForTests(seconds); }
    ~FixedClock() { Platform::ClearFixedTimeForTests(); }
};
} // namespace RandomIdTests

using namespace RandomIdTests;

TEST(OmbrelLiveRandom, SeedMatchesTheReference)
{
    MTRand random;
    random.Seed(5489);
    random.Reload();
    std::mt19937 reference(5489);
    EXPECT_EQ(random.Next32(), 3499211612u);
    // Drops the reference's first output, which the constant above has already covered, so both
    // generators stand at output 1 when the loop starts. A thousand outputs go past the 624-word
    // state, so regeneration is compared too.
    reference();
    for (int n = 1; n < 1000; ++n)
        ASSERT_EQ(random.Next32(), reference()) << n;
    // Without the Reload the first output is the same.
    random.Seed(5489);
    EXPECT_EQ(random.Next32(), 3499211612u);
}

TEST(OmbrelLiveRandom, SeedArrayMatchesPython)
{
    const std::vector<std::vector<uint32_t>> keySets = {{1}, {0x12345678u, 7}, {3, 1, 4, 1, 5, 9, 2, 6}};
    for (const auto& keys : keySets)
    {
        MTRand random;
        random.SeedArray(keys.data(), keys.size());
        random.Reload();
        const std::vector<uint64_t> expected = OracleLines("python " + Joined(keys) + " 1000", "ombrel-mt-python");
        // Without this check an oracle that printed nothing would make the loop below run zero
        // times and pass.
        ASSERT_EQ(expected.size(), 1000u);
        for (size_t n = 0; n < expected.size(); ++n)
            ASSERT_EQ(random.Next32(), expected[n]) << Joined(keys) << " output " << n;
    }
}

// 64-bit outputs take one word and skip two, reloading before the last word; mixed with
// 32-bit outputs and explicit reloads, across several regenerations.
TEST(OmbrelLiveRandom, Next64MatchesTheOracle)
{
    std::string steps;
    // A fixed seed gives the same mix of steps on each run. Two of the three characters are '3',
    // so about two thirds of the draws are 32-bit.
    std::mt19937 pick(64);
    for (int n = 0; n < 1500; ++n)
        steps += "336"[pick() % 3];
    // Two reloads in a row, placed in the middle of the sequence.
    steps.insert(700, "R");
    steps.insert(701, "R");
    const std::vector<uint32_t> keys = {2026, 12, 31};
    MTRand random;
    random.SeedArray(keys.data(), keys.size());
    random.Reload();
    const std::vector<uint64_t> expected = OracleLines("steps " + Joined(keys) + " " + steps, "ombrel-mt-steps");
    // Counts oracle outputs separately from steps: an 'R' prints nothing, so after both reloads
    // this index trails n by 2.
    size_t line = 0;
    for (size_t n = 0; n < steps.size(); ++n)
    {
        if (steps[n] == 'R')
        {
            random.Reload();
            continue;
        }
        ASSERT_LT(line, expected.size());
        const uint64_t ours = steps[n] == '3' ? random.Next32() : random.Next64();
        ASSERT_EQ(ours, expected[line]) << "step " << n << " (" << steps[n] << ")";
        ++line;
    }
    // Catches an oracle that printed more values than the steps consumed.
    EXPECT_EQ(line, expected.size());
}

TEST(OmbrelLiveRandom, RangeAndBadArrays)
{
    MTRand random;
    // An empty range yields 0, not its lower bound of 5.
    EXPECT_EQ(random.Range(5, 5), 0u);
    for (int n = 0; n < 2000; ++n)
        ASSERT_LT(random.Range(0, 256), 256u);
    EXPECT_GE(random.Range(10, 12), 10u);

    OmbrelLiveTest::LogCapture log;
    MTRand fallback;
    // Two kinds of bad input: a null pointer with a non-zero count here, and below a valid pointer
    // with a zero count. Both must log the warning and then behave like a generator seeded with
    // kDefaultSeed.
    fallback.SeedArray(nullptr, 3);
    const uint32_t zero[1] = {0};
    MTRand empty;
    empty.SeedArray(zero, 0);
    EXPECT_EQ(log->Count("MTRand - Invalid parameters 'seedArray' ignored, using kDefaultSeed"), 2u);
    MTRand plain;
    plain.Seed(MTRand::kDefaultSeed);
    const uint32_t first = plain.Next32();
    EXPECT_EQ(fallback.Next32(), first);
    EXPECT_EQ(empty.Next32(), first);
}

TEST(OmbrelLiveUniqueId, SeedByteAndLayouts)
{
    FixedClock clock(1767225600); // 2026-01-01 00:00:00 UTC
    SetIDSeed(255);
    // The seed byte is the seed modulo 255, not its low byte: 255 gives 0 and 256 gives 1.
    EXPECT_EQ(GetIDSeedByte(), 0u);
    SetIDSeed(256);
    EXPECT_EQ(GetIDSeedByte(), 1u);
    const uint64_t seed = 0x0123456789ABCDEFull;
    SetIDSeed(seed);
    // 256 leaves remainder 1 modulo 255, so the byte sum can stand in for the seed: the bytes add
    // up to 960, and 960 - 3 * 255 = 195.
    const uint32_t seedByte = uint32_t(seed % 255);

    const uint64_t first = NewID64();
    const uint64_t second = NewID64();
    // The 64-bit layout from the bottom: 24 bits of seconds, 24 bits of counter, and the seed byte
    // in the top 8 bits.
    EXPECT_EQ(first & 0xFFFFFF, uint64_t(1767225600) & 0xFFFFFF);
    EXPECT_EQ(first & 0xFFFFFF, second & 0xFFFFFF) << "the same second";
    EXPECT_EQ(((second >> 24) & 0xFFFFFF) - ((first >> 24) & 0xFFFFFF), 1u) << "counter bits differ";
    EXPECT_EQ(first >> 56, seedByte);
    EXPECT_EQ(second >> 56, seedByte);

    const UniqueId128 mid = NewID128();
    EXPECT_EQ(uint32_t(mid.words[0]), 1767225600u);
    // The seed straddles two words: its low half 0x89ABCDEF is the top of word 0 and its high half
    // 0x01234567 the bottom of word 1. The left shift discards the counter bits above it.
    EXPECT_EQ(mid.words[0] >> 32 | mid.words[1] << 32, seed);
    // The counter is shared by the id widths, so this id takes the value after `second`. Masking
    // the sum as well keeps the comparison right when 0xFFFF wraps to 0.
    EXPECT_EQ((mid.words[1] >> 32) & 0xFFFF, (((second >> 24) & 0xFFFF) + 1) & 0xFFFF);

    const UniqueId256 wide = NewID256();
    // The widest id stores milliseconds, where the other two store seconds.
    EXPECT_EQ(wide.words[0], uint64_t(1767225600) * 1000);
    EXPECT_EQ(wide.words[1], seed);
    // Plus 2, because the 128-bit id took the value in between.
    EXPECT_EQ(uint32_t(wide.words[2]), uint32_t(((second >> 24) & 0xFFFFFF) + 2));
    SetIDSeed(0);
}

// Word 3 of a 256-bit id against the FNV-1a 64 of the Python hash oracle.
TEST(OmbrelLiveUniqueId, Word3IsFnvOfTheFirst24Bytes)
{
    const UniqueId256 id = NewID256();
    std::string hex;
    for (int word = 0; word < 3; ++word)
        for (int n = 0; n < 8; ++n)
        {
            char pair[3];
            // Emits each word's lowest byte first, the order in which a little-endian machine
            // holds it in memory and in which FromData reads it below.
            std::snprintf(pair, sizeof(pair), "%02x", unsigned(uint8_t(id.words[word] >> (8 * n))));
            hex += pair;
        }
    OmbrelLiveTest::ScratchFolder folder("ombrel-id-fnv");
    const std::string out = folder.File("fnv.txt");
    // The program contains no single quote, so it can be passed to the shell inside a pair of
    // them. The mask keeps Python's unbounded integers to 64 bits.
    const std::string program = "import sys\nh=0xcbf29ce484222325\nfor b in bytes.fromhex(sys.argv[1]):\n"
                                "    h=((h^b)*0x100000001b3)&0xFFFFFFFFFFFFFFFF\nprint(h)\n";
    const std::string command = "python3 -c '" + program + "' " + hex + " > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(std::stoull(OmbrelLiveTest::ReadWhole(out)), id.words[3]);
    // Hashes 24 bytes, words 0 to 2; word 3 holds the hash itself and must stay out.
    EXPECT_EQ(Hash64::FromData(&id, 24).Value(), id.words[3]);
}
