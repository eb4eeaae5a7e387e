/*
 * Compares the gameplay key hashes with a separate Python script and with fixed values. The
 * generated names are written to a temporary file, the script answers a narrow and a wide hash for
 * each, and these are read back in the same order. The run-time, compile-time and variant-key
 * functions must all give the narrow value, so that a key hashed by one is found by another. The
 * second test needs no Python and pins a few results, some of them already while compiling.
 */
#include "GameCoreTestSupport.h"

#include "DataVariant/Data_TypedVariantManager.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Key-like names, odd lengths, and text beyond ASCII and beyond the first plane.
std::vector<std::string> GeneratedNames()
{
    // One literal is split before its final e, because a hex escape would otherwise take that
    // letter as another digit. No name may contain a line break, since the file holds one name per
    // line.
    std::vector<std::string> names = {"",
                                      "A",
                                      "TURNTIMER_NONE",
                                      "TURNTIMER_DYNAMIC",
                                      "GAME_MODE",
                                      "stone river",
                                      "Gr\xC3\xBC\xC3\x9F"
                                      "e",
                                      "\xC5\x9Dtono",
                                      "\xE6\xB2\xB3\xE6\xB5\x81",
                                      "\xF0\x9F\x8C\xB2 forest",
                                      "tab\there"};
    // Adds 1 to 13 letters and a number to the prefix, for many different lengths: i = 0 gives
    // KEY_A0 and i = 1 gives KEY_HK97.
    for (int i = 0; i < 64; ++i)
    {
        std::string name = "KEY_";
        for (int j = 0; j <= i % 13; ++j)
            name += static_cast<char>('A' + (i * 7 + j * 3) % 26);
        name += std::to_string(i * 97);
        names.push_back(name);
    }
    return names;
}

TEST(GameCoreHash, NarrowAndWideMatchIndependentOracleAndVariantKeyHash)
{
    const std::vector<std::string> names = GeneratedNames();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/aurevant6-hash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    {
        // The inner scope closes the stream, so all names are on disk before Python reads them.
        std::ofstream out(folder + "/names.txt", std::ios::binary);
        for (const std::string& name : names)
            out << name << '\n';
    }
    const std::string oracle = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/gamecore_hash_oracle.py";
    ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(oracle) + " " + GameCoreTest::Quote(folder + "/names.txt") +
                                      " > " + GameCoreTest::Quote(folder + "/hashes.txt")),
              0);
    std::ifstream in(folder + "/hashes.txt");
    for (const std::string& name : names)
    {
        std::string narrowText, wideText;
        // Pairs are matched to names by order alone. A missing pair stops the test here.
        ASSERT_TRUE(in >> narrowText >> wideText) << name;
        const uint32_t narrow = static_cast<uint32_t>(std::stoul(narrowText, nullptr, 16));
        const uint32_t wide = static_cast<uint32_t>(std::stoul(wideText, nullptr, 16));
        EXPECT_EQ(GameCore::MakeHash(name.c_str()), narrow) << name;
        EXPECT_EQ(Data::HashVariantKeyName(name.c_str()), narrow) << name;
        EXPECT_EQ(GameCore::MakeHashConstexpr(name.c_str()), narrow) << name;
        // The wide hash works on UTF-16, where the tree character takes two units.
        const std::u16string utf16 = Platform::Utf8ToUtf16(name);
        EXPECT_EQ(GameCore::MakeHashWide(utf16.c_str()), wide) << name;
    }
    std::remove((folder + "/names.txt").c_str());
    std::remove((folder + "/hashes.txt").c_str());
    // The folder goes last, since only an empty one can be removed.
    std::remove(folder.c_str());
}

TEST(GameCoreHash, KnownValuesAtRunTimeAndCompileTime)
{
    static_assert(GameCore::MakeHashConstexpr("") == 0xFFFFFFFFu);
    static_assert(GameCore::MakeHashConstexpr("TURNTIMER_NONE") == 0xA5196DABu);
    static_assert(GameCore::MakeHashConstexpr("TURNTIMER_DYNAMIC") == 0x29A4DC64u);
    EXPECT_EQ(GameCore::MakeHash(""), 0xFFFFFFFFu);
    // Null hashes like the empty text, to all bits set.
    EXPECT_EQ(GameCore::MakeHash(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(GameCore::MakeHashWide(u""), 0xFFFFFFFFu);
    EXPECT_EQ(GameCore::MakeHash("TURNTIMER_NONE"), 0xA5196DABu);
    EXPECT_EQ(GameCore::MakeHash("TURNTIMER_DYNAMIC"), 0x29A4DC64u);
}
} // namespace
