/*
 * Checks the configuration keys and their read rules from four sides. The first test compares each
 * key hash with two in-program hash functions and with a separate Python script, handing the names
 * over through a temporary file. The second fills a key registry and looks every table row up in
 * it. The last two store a cell in a fresh map, read it back through the rules and compare the
 * results with a table of cases. The tests share no state, so they can run in any order.
 */
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Context/Tests/PythonOracle.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameCore_Hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace
{
using namespace ConfigurationKeys;

TEST(ConfigurationKeys, ConstantsMatchIndependentOracleAndVariantKeyHash)
{
    // The hash of the empty name is pinned at compile time here and at run time below, so the
    // constexpr and the ordinary hash function have to agree on it.
    static_assert(GameCore::MakeHashConstexpr("") == 0xFFFFFFFFu);
    static_assert(ConfigKey::CONFIGURATION_GAME == 0x7f712264u);
    static_assert(ConfigKey::LAN == 0x0138409au && ConfigKey::GAMESTATE_PREGAME == 0xca4009deu);
    EXPECT_EQ(GameCore::MakeHash(""), 0xFFFFFFFFu);

    // mkdtemp writes the final folder name over the X characters, so the pattern has to be a
    // writable array and not a string literal.
    char pattern[] = "/tmp/aurevant6-keys-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string file = folder + "/keys.txt";
    size_t count = 0;
    const KeyRow* rows = GetKeyRows(count);
    ASSERT_GT(count, 0u);
    {
        // The stream lives in this inner block so that it is flushed and closed before the Python
        // script opens the file.
        std::ofstream out(file, std::ios::binary);
        // Each line is the name, a tab and the hash as eight hex digits with leading zeros; LAN
        // becomes "LAN", a tab and "0138409a".
        auto write = [&](const char* name, uint32_t value) {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%08x", value);
            out << name << '\t' << hex << '\n';
            EXPECT_EQ(Data::HashVariantKeyName(name), value) << name;
            EXPECT_EQ(GameCore::MakeHash(name), value) << name;
        };
        // Only the table rows go into this set. It catches two rows with the same hash, which
        // would be one and the same cell in a variant map.
        std::set<uint32_t> seen;
        for (size_t i = 0; i < count; ++i)
        {
            write(rows[i].m_pName, rows[i].m_uHash);
            EXPECT_TRUE(seen.insert(rows[i].m_uHash).second) << "two rows share " << rows[i].m_pName;
        }
        for (int slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
        {
            const PlayerRoot& root = GetPlayerRoot(slot);
            EXPECT_EQ(std::string(root.m_szName), "PLAYER_" + std::to_string(slot));
            write(root.m_szName, root.m_uHash);
        }
        const std::pair<const char*, uint32_t> values[] = {{"SINGLEPLAYER", ConfigKey::SINGLEPLAYER},
                                                           {"HOTSEAT", ConfigKey::HOTSEAT},
                                                           {"LAN", ConfigKey::LAN},
                                                           {"INTERNET", ConfigKey::INTERNET},
                                                           {"NETWORKMULTIPLAYER", ConfigKey::NETWORKMULTIPLAYER},
                                                           {"GAMESTATE_PREGAME", ConfigKey::GAMESTATE_PREGAME},
                                                           {"TURNTIMER_NONE", ConfigKey::TURNTIMER_NONE}};
        for (const auto& [name, value] : values)
            write(name, value);
    }
    // The script is found next to this source file through __FILE__, not through the folder the
    // tests happen to run in.
    const std::string here = __FILE__;
    const std::string oracle = here.substr(0, here.rfind('/')) + "/Fixtures/config_keys_oracle.py";
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(oracle) + " " + GameCoreTest::Quote(file)), 0);
    EXPECT_EQ(GetPlayerRoot(63).m_uHash, 0x7c50d389u);
    std::remove(file.c_str());
    std::remove(folder.c_str());
}

TEST(ConfigurationKeys, RegistryNamesRegisteredKeysAndKeepsFirstName)
{
    // Registration happens in two steps, the game key names and then tables D, E and C. Rows of
    // tables G and H are in neither step, so the loop below expects their lookup to fail even when
    // the row carries a kind.
    Data::TypedVariantManager registry;
    RegisterGameKeyNames(registry);
    for (KeyTable table : {KeyTable::D, KeyTable::E, KeyTable::C})
        RegisterTable(registry, table);

    size_t count = 0;
    const KeyRow* rows = GetKeyRows(count);
    for (size_t i = 0; i < count; ++i)
    {
        const KeyRow& row = rows[i];
        const bool registered =
            row.m_uRegisteredKind != KEY_NOT_REGISTERED && row.m_eTable != KeyTable::G && row.m_eTable != KeyTable::H;
        const Data::VariantKeyInfo* info = nullptr;
        const char* name = nullptr;
        EXPECT_EQ(registry.LookupKey(row.m_uHash, &info, &name), registered) << row.m_pName;
        if (!registered)
            continue;
        // Stops the test at a missing name, since the checks after it go on to read the name and
        // the info record.
        ASSERT_NE(name, nullptr) << row.m_pName;
        EXPECT_STREQ(name, row.m_pName);
        EXPECT_EQ(info->m_eType, row.m_uRegisteredKind) << row.m_pName;
        EXPECT_EQ(info->m_uiFlags, row.m_uRegisteredFlag) << row.m_pName;
    }
    EXPECT_STREQ(registry.GetKeyName(ConfigKey::MAP_MIN_MAJOR_PLAYERS), "MAP_MIN_MAJOR_PLAYERS");
    EXPECT_STREQ(registry.GetKeyName(ConfigKey::MAP_MIN_MINOR_PLAYERS), "MAP_MIN_MINOR_PLAYERS");
    EXPECT_STREQ(registry.GetKeyName(ConfigKey::MAP_SCRIPT), "MAP_SCRIPT");
    EXPECT_STREQ(registry.GetKeyName(GetPlayerRoot(17).m_uHash), "PLAYER_17");
    // These two keys have constants but no registered name, and the registry answers null for
    // them. Hash 0, just below, does have a name.
    EXPECT_EQ(registry.GetKeyName(ConfigKey::GAME_STATE), nullptr);
    EXPECT_EQ(registry.GetKeyName(ConfigKey::PLAYER_ID), nullptr);
    EXPECT_STREQ(registry.GetKeyName(0), "CONFIGURATION_UNKNOWN");

    // A second name for a known hash, and a second registration of everything.
    registry.DeclareKey(ConfigKey::TEAM, "SIDE", 2, 0);
    // The first declaration wins: after SIDE was offered for the hash of TEAM and all names were
    // registered again, the lookup still gives TEAM.
    RegisterGameKeyNames(registry);
    EXPECT_STREQ(registry.GetKeyName(ConfigKey::TEAM), "TEAM");
}

// Stored cells of every shape a save, a peer or a script can leave under a key.
using Fill = std::function<void(Data::TypedVariantMap&, uint32_t)>;

// One stored cell and what each read rule must make of it. The rules never fail: a cell that does
// not suit a rule reads as 0, false or the fallback text.
struct ReadCase
{
    const char* what;
    Fill fill; // null: key absent
    uint32_t number;
    bool flag;
    const char* text; // text rule with fallback "fallback"
    uint64_t number64;
};

TEST(ConfigurationKeys, ReadRulesOverEveryStoredShape)
{
    // The 64-bit rows separate the rules. 0x500000009 reads 9 as a number, its low half, and whole
    // as number64. 0x100000000 has a low half of 0 and so reads 0 as a number, yet its flag is
    // true because the flag rule looks at all 64 bits. Int -2 keeps its 32 bits and is not
    // sign-extended: number64 is 0xFFFFFFFE.
    const ReadCase cases[] = {
        {"absent", nullptr, 0, false, "fallback", 0},
        {"Bool true", [](auto& m, uint32_t k) { m.SetBool(k, true); }, 1, true, "fallback", 1},
        {"Bool false", [](auto& m, uint32_t k) { m.SetBool(k, false); }, 0, false, "fallback", 0},
        {"Int -2", [](auto& m, uint32_t k) { m.SetInt(k, -2); }, 0xFFFFFFFEu, true, "fallback", 0xFFFFFFFEu},
        {"UInt 7", [](auto& m, uint32_t k) { m.SetUInt(k, 7); }, 7, true, "fallback", 7},
        {"UInt64 high and low", [](auto& m, uint32_t k) { m.SetUInt64(k, 0x500000009ull); }, 9, true, "fallback",
         0x500000009ull},
        {"Int64 high only", [](auto& m, uint32_t k) { m.SetInt64(k, 0x100000000ll); }, 0, true, "fallback",
         0x100000000ull},
        {"Float", [](auto& m, uint32_t k) { m.SetFloat(k, 2.5f); }, 0, false, "fallback", 0},
        {"text", [](auto& m, uint32_t k) { m.SetString(k, "stone"); }, 0, false, "stone", 0},
        {"empty text", [](auto& m, uint32_t k) { m.SetString(k, ""); }, 0, false, "", 0},
        {"wide text", [](auto& m, uint32_t k) { m.SetString16(k, u"stone"); }, 0, false, "fallback", 0},
        {"unterminated text", [](auto& m, uint32_t k) { m.SetData(k, Data::dvt_char8, "abc", 1, 3, Data::VF_Owned); },
         0, false, "fallback", 0},
        {"nested map", [](auto& m, uint32_t k) { m.SetMap(k, new Data::TypedVariantMap()); }, 0, false, "fallback", 0},
    };
    const uint32_t key = ConfigKey::GAME_NAME;
    for (const ReadCase& c : cases)
    {
        Data::TypedVariantMap map;
        if (c.fill)
            c.fill(map, key);
        const Data::TypedVariant& cell = map.FindOrNone(key);
        // Present means stored, whatever the value: Bool false and the empty text count as
        // present, and only the case without a fill does not.
        EXPECT_EQ(IsPresent(cell), c.fill != nullptr) << c.what;
        EXPECT_EQ(ReadNumber(cell), c.number) << c.what;
        EXPECT_EQ(ReadFlag(cell), c.flag) << c.what;
        EXPECT_STREQ(ReadText(cell, "fallback"), c.text) << c.what;
        EXPECT_EQ(ReadNumber64(cell), c.number64) << c.what;
    }
}

TEST(ConfigurationKeys, WideOrNarrowNeverOverrunsTheBuffer)
{
    // 300 characters and a terminator would fit the 1024-byte buffer of the case that uses this
    // name, so the refusal expected there comes from the reader's own conversion room and not from
    // the caller's size.
    const std::string longName(300, 'x');
    struct Case
    {
        const char* what;
        Fill fill;
        size_t size;
        bool ok;
        // The size counts the terminator: "abc" needs 4 bytes and fits in 4, while "abcd" needs 5
        // and is refused whole, not cut. The wide name has 8 characters but takes 9 bytes in
        // UTF-8, because the u-umlaut becomes two.
        std::string result;
    } cases[] = {
        {"narrow", [](auto& m, uint32_t k) { m.SetString(k, "Coast.lua"); }, 64, true, "Coast.lua"},
        {"wide", [](auto& m, uint32_t k) { m.SetString16(k, u"Gr\u00fcn.lua"); }, 64, true, "Gr\xC3\xBCn.lua"},
        {"exact fit", [](auto& m, uint32_t k) { m.SetString(k, "abc"); }, 4, true, "abc"},
        {"one short", [](auto& m, uint32_t k) { m.SetString(k, "abcd"); }, 4, false, ""},
        {"wide longer than conversion room",
         [&](auto& m, uint32_t k) {
             const std::u16string wide(longName.begin(), longName.end());
             m.SetString16(k, wide.c_str());
         },
         1024, false, ""},
        {"unpaired surrogate",
         [](auto& m, uint32_t k) {
             // 0xD800 is the first half of a surrogate pair, and here the terminator follows it
             // instead of the second half. It has no UTF-8 form, so the whole text is refused,
             // including the valid letter before it.
             const char16_t bad[] = {u'a', char16_t(0xD800), 0};
             m.SetString16(k, bad);
         },
         64, false, ""},
        {"number", [](auto& m, uint32_t k) { m.SetUInt(k, 3); }, 64, false, ""},
        {"absent", nullptr, 64, false, ""},
    };
    for (const Case& c : cases)
    {
        Data::TypedVariantMap map;
        if (c.fill)
            c.fill(map, ConfigKey::MAP_SCRIPT);
        // Exactly the given size on the heap, so ASan sees any write past it.
        std::unique_ptr<char[]> buffer(new char[c.size]);
        // The filler shows whether a refused read still writes a terminator at the start. A buffer
        // left alone would hold only '#' and could not compare equal to the empty result.
        std::memset(buffer.get(), '#', c.size);
        EXPECT_EQ(ReadWideOrNarrow(map.FindOrNone(ConfigKey::MAP_SCRIPT), buffer.get(), c.size), c.ok) << c.what;
        EXPECT_EQ(std::string(buffer.get()), c.result) << c.what;
    }
}
} // namespace
