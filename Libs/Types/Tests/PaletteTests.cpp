/*
 * Exercises interning: equal texts must yield the same entry pointer, and new texts get ids
 * counting up from 0. Most tests build a palette of their own, so they can assert exact ids,
 * counts and byte totals. The GlobalTest cases and the module test go through the process-wide
 * palette, whose contents depend on what ran before, so they compare pointers and ids with one
 * another instead of with fixed numbers.
 */
#include <gtest/gtest.h>

#include "Platform/Jobs/JobExports.h"
#include "Platform/TextHash.h"
#include "Types/String/Global.h"
#include "Types/String/StringPalette.h"

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using String::Global;
using String::GlobalID;
using String::PaletteEntry;
using String::StringPalette;

namespace
{

// The length excludes the terminator, because FindOrAdd takes a counted text.
const PaletteEntry* Intern(StringPalette& palette, const char* text)
{
    return palette.FindOrAdd(text, std::strlen(text));
}

// Relies on the entry layout: the id starts 16 bytes ahead of the first character, so a bare text
// pointer is enough to recover it. The memcpy reads it without assuming anything about the type or
// alignment at that address. It may be used only on texts that came from a palette.
int32_t IdBeforeText(const char* text)
{
    int32_t id;
    std::memcpy(&id, text - 16, sizeof(id));
    return id;
}

TEST(PaletteTest, SameTextTwiceAddsNothing)
{
    StringPalette palette;
    const PaletteEntry* first = Intern(palette, "UnitType");
    int32_t total = palette.GetTotal();
    // Only the first 8 characters count, so this is "UnitType" again although no terminator
    // follows them. A lookup that ran on to the terminator would add a second entry.
    const PaletteEntry* again = palette.FindOrAdd("UnitTypeXYZ", 8);
    EXPECT_EQ(again, first);
    EXPECT_EQ(palette.GetCount(), 1);
    EXPECT_EQ(palette.GetTotal(), total);
    // 8 characters plus the terminator; the second call must leave this unchanged.
    EXPECT_EQ(total, 9);
    EXPECT_STREQ(first->Text(), "UnitType");
}

TEST(PaletteTest, DistinctTextsGetDistinctEntries)
{
    // Same FNV-1a 32 hash, and prefixes of one another: each must stay its own entry.
    ASSERT_EQ(Platform::HashStringN("gwgpuzrg", 8), 0x3B574A54u);
    ASSERT_EQ(Platform::HashStringN("vuhwdrcx", 8), 0x3B574A54u);
    StringPalette palette;
    const char* texts[] = {"gwgpuzrg", "vuhwdrcx", "abc", "abcd", "ab", ""};
    std::vector<const PaletteEntry*> entries;
    for (const char* text : texts)
        entries.push_back(Intern(palette, text));
    // Runs after all six are in, so a text that was merged with its hash twin or with a prefix
    // would show up here. Ids follow insertion order: "gwgpuzrg" is 0 and the empty text, an
    // ordinary entry, is 5.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_STREQ(entries[i]->Text(), texts[i]);
        EXPECT_EQ(entries[i]->id, static_cast<int32_t>(i));
        EXPECT_EQ(IdBeforeText(entries[i]->Text()), static_cast<int32_t>(i));
        EXPECT_EQ(Intern(palette, texts[i]), entries[i]) << texts[i];
    }
    EXPECT_EQ(palette.GetCount(), 6);
}

// The id table starts at 256 slots and doubles when full, so 600 names force it through 512 to
// 1024.
TEST(PaletteTest, IdTableGrowsAndEveryIdStillResolves)
{
    StringPalette palette;
    std::vector<const char*> texts;
    for (int i = 0; i < 600; ++i)
    {
        std::string name = "Name" + std::to_string(i);
        const PaletteEntry* entry = Intern(palette, name.c_str());
        ASSERT_EQ(entry->id, i);
        texts.push_back(entry->Text());
        // Id 255 takes the last of the 256 slots, and growth must wait for the next name.
        if (i == 255)
        {
            EXPECT_EQ(palette.GetIdCapacity(), 256);
        }
        // Id 256 is the first that does not fit, so the table has just doubled.
        if (i == 256)
        {
            EXPECT_EQ(palette.GetIdCapacity(), 512);
        }
    }
    EXPECT_EQ(palette.GetIdCapacity(), 1024);
    // Compares pointers, not characters: texts handed out before either growth must still be at
    // the same address.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(palette.GetByID(i), texts[i]);
    // Id 600 lies inside the capacity of 1024 but was never given out, so the lookup has to yield
    // null for unused slots as well as for negative ids.
    EXPECT_EQ(palette.GetByID(600), nullptr);
    EXPECT_EQ(palette.GetByID(-1), nullptr);
    EXPECT_EQ(palette.GetByID(INT32_MIN), nullptr);
}

TEST(PaletteTest, HugeTextsAndClear)
{
    StringPalette palette;
    std::string huge(0x180000, 'h'); // above one block: gets a block of its own
    std::string large(0xF0000, 'l');
    const PaletteEntry* small = Intern(palette, "small");
    const PaletteEntry* big = palette.FindOrAdd(huge.data(), huge.size());
    const PaletteEntry* next = palette.FindOrAdd(large.data(), large.size());
    EXPECT_EQ(std::strlen(big->Text()), huge.size());
    EXPECT_EQ(std::strlen(next->Text()), large.size());
    EXPECT_EQ(Intern(palette, "small"), small);
    // Each text counts with its terminator: "small" gives 6, and the repeated lookup above adds
    // nothing.
    EXPECT_EQ(palette.GetTotal(), static_cast<int32_t>(6 + huge.size() + 1 + large.size() + 1));
    palette.Clear();
    EXPECT_EQ(palette.GetCount(), 0);
    EXPECT_EQ(palette.GetIdCapacity(), 0);
    EXPECT_EQ(palette.GetByID(0), nullptr);
    // Numbering starts over after Clear. The entries obtained earlier are not read past that call.
    EXPECT_EQ(Intern(palette, "again")->id, 0);
}

// Eight threads race to add the same 100,000 names. The result must be as if each name had been
// added once.
TEST(PaletteTest, ThreadsInterningTheSameNamesAgree)
{
    constexpr int kNames = 100000;
    constexpr int kThreads = 8;
    std::vector<std::string> names(kNames);
    for (int i = 0; i < kNames; ++i)
        names[i] = "Thread.Name." + std::to_string(i);

    StringPalette palette;
    // One row per thread, sized before the threads start, so each thread writes its own slots and
    // the test needs no lock.
    std::vector<std::vector<const PaletteEntry*>> seen(kThreads, std::vector<const PaletteEntry*>(kNames));
    std::vector<std::thread> threads;
    // Steps coprime to the name count, so every thread visits every name in its own order.
    const int steps[kThreads] = {1, 3, 7, 9, 11, 13, 17, 19};
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Different starting points as well as different steps: thread 0 begins at name 0 and
            // goes up by 1, thread 1 begins at 12345 and goes up by 3.
            long position = t * 12345;
            for (int i = 0; i < kNames; ++i)
            {
                int n = static_cast<int>((position + static_cast<long>(i) * steps[t]) % kNames);
                seen[t][n] = palette.FindOrAdd(names[n].data(), names[n].size());
            }
        });
    }
    // The rows are read without locking below, which is valid only once every writer has finished.
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(palette.GetCount(), kNames);
    std::vector<int> idUses(kNames, 0);
    for (int n = 0; n < kNames; ++n)
    {
        const PaletteEntry* entry = seen[0][n];
        // A name added twice by a race would give two threads different pointers with equal text,
        // so the pointers are compared.
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][n], entry) << names[n];
        ASSERT_STREQ(entry->Text(), names[n].c_str());
        ASSERT_GE(entry->id, 0);
        ASSERT_LT(entry->id, kNames);
        idUses[entry->id] += 1;
        ASSERT_EQ(palette.GetByID(entry->id), entry->Text());
    }
    // With 100,000 names and ids confined to 0 through 99,999, one use each means that no id was
    // skipped or shared.
    for (int id = 0; id < kNames; ++id)
        ASSERT_EQ(idUses[id], 1) << id;
}

TEST(GlobalTest, InternsThroughTheProcessPalette)
{
    // All three spell "Constitution": b from a temporary string at another address, c by cutting
    // "Constitutions" to 12 characters. The temporary is gone before the comparisons, so the
    // interned text cannot depend on it.
    Global a("Constitution"), b(std::string("Constitution").c_str()), c("Constitutions", 12);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.c_str(), StringPalette::Get()->FindOrAdd("Constitution", 12)->Text());
    EXPECT_EQ(a.GetID(), IdBeforeText(a.c_str()));
    EXPECT_EQ(GlobalID::GetString(a.GetID()), a.c_str());

    Global none(nullptr);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetID(), -1);
    Global reset("Something");
    // Reports failure but still drops the old text, so a caller that ignores the result does not
    // keep "Something".
    EXPECT_FALSE(reset.Set(nullptr));
    EXPECT_TRUE(reset.IsEmpty());
}

TEST(GlobalTest, GlobalIdOfNullAndNone)
{
    GlobalID id;
    // A failed lookup leaves -1, which GetString turns into null, as it does for an id far past
    // the last one.
    EXPECT_FALSE(id.FromName(nullptr));
    EXPECT_EQ(id.m_id, -1);
    EXPECT_EQ(GlobalID::GetString(-1), nullptr);
    EXPECT_EQ(id.GetString(), nullptr);
    EXPECT_EQ(GlobalID::GetString(INT32_MAX), nullptr);

    EXPECT_TRUE(id.FromName("Leader"));
    EXPECT_STREQ(id.GetString(), "Leader");
    EXPECT_EQ(id.GetString(), Global("Leader").c_str());
}

TEST(GlobalTest, FormatInternsLongTextsWhole)
{
    // Lengths on both sides of 1024 bytes: 1023 characters fill that size exactly with the
    // terminator, while 1024 and 2000 exceed it. None may be cut.
    for (size_t length : {size_t(10), size_t(1023), size_t(1024), size_t(2000)})
    {
        std::string text(length, 'f');
        text[0] = 'F';
        Global formatted;
        ASSERT_TRUE(formatted.Format("%s", text.c_str()));
        EXPECT_EQ(std::strlen(formatted.c_str()), length);
        EXPECT_EQ(formatted, Global(text.c_str())) << length;
    }
    Global numbered;
    EXPECT_TRUE(numbered.Format("Slot%d_%s", 7, "A"));
    EXPECT_STREQ(numbered.c_str(), "Slot7_A");
}

TEST(PaletteExportsTest, ModuleImportsResolveAndShareThePalette)
{
    // Links the job manager's exports in, as the program does.
    const void* const* jobExports = Platform::JobManager::GetExportTable();
    // RTLD_NOW resolves the module's undefined functions during the load, so a missing export
    // fails here with a message and not at the first call.
    void* module = dlopen(TYPES_PALETTE_EXPORTS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto imports = reinterpret_cast<const void* const* (*)(int*)>(dlsym(module, "PaletteModuleImports"));
    auto intern = reinterpret_cast<const char* (*)(const char*)>(dlsym(module, "PaletteModuleIntern"));
    ASSERT_NE(imports, nullptr);
    ASSERT_NE(intern, nullptr);

    int count = 0;
    const void* const* table = imports(&count);
    // Slot 0 is the palette getter and the job manager's exports follow in table order, hence the
    // shift by one in the loop below.
    ASSERT_EQ(count, 1 + Platform::JobManager::kExportCount);
    EXPECT_EQ(table[0], reinterpret_cast<const void*>(&EXP_GetStringPalette));
    for (int i = 0; i < Platform::JobManager::kExportCount; ++i)
        EXPECT_EQ(table[1 + i], jobExports[i]) << i;

    EXPECT_EQ(EXP_GetStringPalette(), StringPalette::Get());
    // Equal pointers, not merely equal texts, prove that the module interned into the program's
    // palette.
    EXPECT_EQ(intern("SharedAcrossModules"), Global("SharedAcrossModules").c_str());
    dlclose(module);
}

} // namespace
