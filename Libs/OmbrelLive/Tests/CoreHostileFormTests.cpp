// Serialised forms arrive from the server: cut, oversized and corrupted ones must fail cleanly
// (or give a consistent container) and never read outside the buffer (run under the sanitizers).
#include "OmbrelLive/Core/Hash.h"
#include "OmbrelLive/Core/Variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace OmbrelLive;

namespace CoreHostileFormTests
{
void Put32(std::vector<uint8_t>& form, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        form[at + i] = uint8_t(value >> (8 * i));
}

std::vector<uint8_t> TwentyVariableForm()
{
    Variables vars;
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "Var" + std::to_string(i);
        if (i % 3 == 0)
            vars.AddString(name, std::string(size_t(i), 's'));
        else if (i % 3 == 1)
            vars.AddData(name, uint64_t(i) * 0x0101010101010101ull);
        else
            vars.AddBinary(name, std::vector<uint8_t>(size_t(i), uint8_t(i)));
    }
    std::vector<uint8_t> form;
    vars.Serialize(form);
    return form;
}

// The previous contents, to show that a failed rebuild loses nothing.
std::unique_ptr<Variables> Previous()
{
    auto vars = std::make_unique<Variables>();
    vars->AddString("Kept", "still here");
    return vars;
}

void ExpectKept(const Variables& vars)
{
    std::string text;
    EXPECT_EQ(vars.Count(), 1u);
    EXPECT_TRUE(vars.GetString("Kept", text).ok);
    EXPECT_EQ(text, "still here");
}

// A rebuilt container serialises again to a form that rebuilds to the same entries.
void ExpectConsistent(const Variables& vars)
{
    std::vector<uint8_t> form;
    ASSERT_TRUE(vars.Serialize(form).ok);
    EXPECT_EQ(form.size(), vars.SerializedSize());
    Variables again;
    ASSERT_TRUE(again.Deserialize(form.data(), form.size()).ok);
    ASSERT_EQ(again.Count(), vars.Count());
    auto other = again.All().begin();
    for (const auto& [hash, variable] : vars.All())
    {
        EXPECT_EQ(hash, other->first);
        EXPECT_EQ(variable.type, other->second.type);
        EXPECT_EQ(variable.data, other->second.data);
        ++other;
    }
}

// Rebuilds from an exactly sized heap copy, so the sanitizer sees any read past its end.
Result Rebuild(Variables& vars, const std::vector<uint8_t>& form, size_t length)
{
    const auto copy = std::make_unique<uint8_t[]>(length ? length : 1);
    std::memcpy(copy.get(), form.data(), length);
    return vars.Deserialize(copy.get(), length);
}

std::vector<uint8_t> Header(uint32_t count, uint32_t dataSize, size_t total)
{
    std::vector<uint8_t> form(total);
    std::memcpy(form.data(), "ovar", 4);
    Put32(form, 4, count);
    Put32(form, 8, dataSize);
    return form;
}

void PutEntry(std::vector<uint8_t>& form, size_t index, uint32_t hash, uint32_t offset, uint32_t size, int32_t code)
{
    const size_t at = 12 + 16 * index;
    Put32(form, at, hash);
    Put32(form, at + 4, offset);
    Put32(form, at + 8, size);
    Put32(form, at + 12, uint32_t(code));
}

// A container holding "Child" nested `depth` levels deep.
std::vector<uint8_t> NestedForm(int depth)
{
    auto innermost = std::make_shared<Variables>();
    innermost->AddString("Leaf", "bottom");
    for (int level = 0; level < depth; ++level)
    {
        auto outer = std::make_shared<Variables>();
        EXPECT_TRUE(outer->AddVariables("Child", innermost).ok);
        innermost = outer;
    }
    std::vector<uint8_t> form;
    innermost->Serialize(form);
    return form;
}
} // namespace CoreHostileFormTests

using namespace CoreHostileFormTests;

TEST(OmbrelLiveHostileForms, CutAndOversizedFormsFailAndKeepThePreviousContents)
{
    const std::vector<uint8_t> form = TwentyVariableForm();
    for (size_t length = 0; length < form.size(); ++length)
    {
        auto vars = Previous();
        const Result result = Rebuild(*vars, form, length);
        EXPECT_FALSE(result.ok) << length;
        EXPECT_STREQ(result.message, length < 12 ? "buffer is too small" : "Not enough data") << length;
        ExpectKept(*vars);
    }
    auto whole = Previous();
    EXPECT_TRUE(Rebuild(*whole, form, form.size()).ok);
    EXPECT_EQ(whole->Count(), 20u);

    struct Row
    {
        const char* what;
        std::vector<uint8_t> form;
        const char* message;
    };
    std::vector<uint8_t> oneMore = form;
    Put32(oneMore, 8, uint32_t(form.size() - 12 - 16 * 20 + 1));
    std::vector<uint8_t> wrapping = Header(0x10000000, 0, 12); // 12 + 16n is 12 in 32 bits
    std::vector<uint8_t> badMagic = Header(0, 0, 12);
    badMagic[0] = 'O';
    const Row rows[] = {
        {"n = 0xFFFFFFFF, 12 bytes", Header(0xFFFFFFFF, 0, 12), "Not enough data"},
        {"D = 0xFFFFFFF0", Header(1, 0xFFFFFFF0, 64), "Not enough data"}, // 28 + D is 12 in 32 bits
        {"sizes one byte more than the buffer", oneMore, "Not enough data"},
        {"table size wrapping in 32 bits", wrapping, "Not enough data"},
        {"magic", badMagic, "buffer is not valid serialized data"},
    };
    for (const Row& row : rows)
    {
        auto vars = Previous();
        const Result result = Rebuild(*vars, row.form, row.form.size());
        EXPECT_FALSE(result.ok) << row.what;
        EXPECT_EQ(result.code, -1) << row.what;
        EXPECT_STREQ(result.message, row.message) << row.what;
        ExpectKept(*vars);
    }
    auto vars = Previous();
    EXPECT_STREQ(vars->Deserialize(nullptr, 12).message, "Param 'buffer' is NULL");
    ExpectKept(*vars);
}

TEST(OmbrelLiveHostileForms, MalformedEntries)
{
    // An entry reaching past the data area is refused as a whole.
    for (const auto& [offset, size] : {std::pair<uint32_t, uint32_t>{0, 9}, {8, 1}, {0xFFFFFFFF, 2}, {2, 0xFFFFFFFF}})
    {
        std::vector<uint8_t> form = Header(2, 8, 12 + 32 + 8);
        PutEntry(form, 0, 1, 0, 4, -3);
        PutEntry(form, 1, 2, offset, size, -3);
        auto vars = Previous();
        const Result result = Rebuild(*vars, form, form.size());
        EXPECT_FALSE(result.ok);
        EXPECT_STREQ(result.message, "Bad entry") << offset << "+" << size;
        ExpectKept(*vars);
    }

    // Overlapping entries, a repeated hash and unordered hashes still give a consistent container.
    std::vector<uint8_t> overlapping = Header(4, 8, 12 + 64 + 8);
    for (size_t i = 0; i < 8; ++i)
        overlapping[12 + 64 + i] = uint8_t('a' + i);
    PutEntry(overlapping, 0, 9, 0, 8, 1);
    PutEntry(overlapping, 1, 3, 2, 4, -3);
    PutEntry(overlapping, 2, 3, 4, 4, 0);
    PutEntry(overlapping, 3, 5, 8, 0, -1);
    Variables vars;
    ASSERT_TRUE(Rebuild(vars, overlapping, overlapping.size()).ok);
    ASSERT_EQ(vars.Count(), 3u);
    EXPECT_EQ(vars.All().at(3).data, (std::vector<uint8_t>{'e', 'f', 'g', 'h'}));
    EXPECT_EQ(vars.All().at(3).type, 0);
    EXPECT_TRUE(vars.All().at(5).data.empty());
    ExpectConsistent(vars);
}

TEST(OmbrelLiveHostileForms, SeededSingleByteCorruptions)
{
    const std::vector<uint8_t> form = TwentyVariableForm();
    std::mt19937 random(225);
    int accepted = 0;
    for (int round = 0; round < 500; ++round)
    {
        std::vector<uint8_t> corrupt = form;
        const size_t at = random() % corrupt.size();
        corrupt[at] = uint8_t(corrupt[at] ^ (1 + random() % 255));
        auto vars = Previous();
        if (Rebuild(*vars, corrupt, corrupt.size()).ok)
        {
            ++accepted;
            ExpectConsistent(*vars);
        }
        else
        {
            ExpectKept(*vars);
        }
    }
    // Corrupted payload bytes are still a valid form; header and table damage is not.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 500);
}

TEST(OmbrelLiveHostileForms, DeepNestingStopsAtThirtyTwoLevels)
{
    const std::vector<uint8_t> form = NestedForm(40);
    auto level = std::make_shared<Variables>();
    ASSERT_TRUE(level->Deserialize(form.data(), form.size()).ok);
    int depth = 0;
    Result result = Result::kOK;
    while (result.ok)
    {
        std::shared_ptr<Variables> next;
        result = level->GetVariables("Child", next);
        if (result.ok)
        {
            ASSERT_NE(next, nullptr);
            level = next;
            ++depth;
        }
    }
    EXPECT_EQ(depth, Variables::kMaxNesting);
    EXPECT_STREQ(result.message, "Var \"Child\" is nested too deeply");

    // 32 levels are still read to the leaf.
    const std::vector<uint8_t> allowed = NestedForm(32);
    level = std::make_shared<Variables>();
    ASSERT_TRUE(level->Deserialize(allowed.data(), allowed.size()).ok);
    for (int i = 0; i < 32; ++i)
    {
        std::shared_ptr<Variables> next;
        ASSERT_TRUE(level->GetVariables("Child", next).ok) << i;
        level = next;
    }
    std::string leaf;
    EXPECT_TRUE(level->GetString("Leaf", leaf).ok);
    EXPECT_EQ(leaf, "bottom");
}

TEST(OmbrelLiveHostileForms, StringTableWithoutItsNul)
{
    // A string table whose last text has no NUL stops at the table's end.
    auto vars = std::make_shared<Variables>();
    vars->AddBinary("StringTable", {'<', ':', '>', 0, 'o', 'k', 0, 'c', 'u', 't'});
    std::vector<uint8_t> table;
    ASSERT_TRUE(Variables::ReadStringTable(table, vars).ok);
    EXPECT_EQ(Variables::StringAt(table, 4), "ok");
    EXPECT_EQ(Variables::StringAt(table, 7), "cut");
    EXPECT_EQ(Variables::StringAt(table, 9), "t");
}

TEST(OmbrelLiveHostileForms, PartialListElements)
{
    // A received list of 12-byte elements whose payload is 25 bytes long: whole elements only.
    struct Element
    {
        uint8_t bytes[12];
    };
    Variables named;
    named.AddList("L", std::vector<Element>(3));
    named.AddString("S", "abc");
    std::vector<uint8_t> form;
    named.Serialize(form);
    // Entries: "L" (36 bytes), "S" (4 bytes) in hash order; rewrite both sizes and D.
    const bool listFirst = named.All().begin()->second.type == 12;
    const size_t listEntry = listFirst ? 0 : 1;
    const size_t textEntry = 1 - listEntry;
    std::vector<uint8_t> cut = Header(2, 25 + 3, 12 + 32 + 25 + 3);
    PutEntry(cut, listEntry, named.All().find(VarName("L").Value())->first, listFirst ? 0 : 3, 25, 12);
    PutEntry(cut, textEntry, named.All().find(VarName("S").Value())->first, listFirst ? 25 : 0, 3, -1);
    std::memcpy(cut.data() + 12 + 32 + (listFirst ? 25 : 0), "abc", 3); // no NUL
    Variables partial;
    ASSERT_TRUE(Rebuild(partial, cut, cut.size()).ok);
    std::vector<Element> elements(5);
    ASSERT_TRUE(partial.GetList("L", elements).ok);
    EXPECT_EQ(elements.size(), 2u);
    std::list<Element> listed;
    ASSERT_TRUE(partial.GetList("L", listed).ok);
    EXPECT_EQ(listed.size(), 2u);
    std::string text;
    ASSERT_TRUE(partial.GetString("S", text).ok);
    EXPECT_EQ(text, "abc");
}
