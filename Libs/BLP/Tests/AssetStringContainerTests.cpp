// Asset strings and chunked containers: texts read into the read context's arena, owned
// copies, moves, chunk geometry and the cooker-ignore rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AssetTestSupport.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/AssetObjectReflection.h"
#include "Platform/TextHash.h"
#include "XMLSerialization/Serializer.h"

namespace
{
using AssetObjects::String;

// A record with a cooker-ignored string and container beside plain ones.
struct Cooked
{
    // Carries no attribute, so it is read in every mode and serves as the control for the other
    // two.
    String m_Kept;
    String m_Cooked;
    Container<AssetObjects::String> m_CookedList;
};
} // namespace

// Used at global scope, which is why the anonymous namespace is closed before it and opened again
// after it.
AUREVANT_REFLECT(Cooked, void,
                 AUREVANT_FIELD(m_Kept) AUREVANT_FIELD(m_Cooked, Reflection::Attr::CookerIgnore())
                     AUREVANT_FIELD(m_CookedList, Reflection::Attr::CookerIgnore()))

namespace
{
// Covers the ways a string field can appear: with text, with an empty text, without the attribute,
// and not at all. The field starts as "before", so a read that empties it can be told from one
// that never touches it.
TEST(AssetString, ReadFromAttributes)
{
    // The result is unused; the call is made for its side effect, ahead of the first read of a
    // reflected record.
    AssetObjects::GetArtDefSetTypeInfo();
    struct Case
    {
        const char* xml;
        const char* text;
    };
    const Case cases[] = {
        {"<p><m_Kept text=\"lamp\"/></p>", "lamp"},
        {"<p><m_Kept text=\"\"/></p>", ""},
        {"<p><m_Kept other=\"x\"/></p>", ""},
        {"<p/>", ""},
    };
    for (const Case& c : cases)
    {
        XMLSerialization::ReadContext context;
        AssetTest::Parsed in(c.xml);
        Cooked cooked;
        cooked.m_Kept.Assign("before");
        XMLSerialization::ReadObject(&cooked, Serialization::GetTypeInfo<Cooked>(), in.root, &context);
        // Picks out the one case with no field in the document. The other two empty cases have the
        // field present and must overwrite the earlier text.
        if (c.text[0] == '\0' && std::strcmp(c.xml, "<p/>") == 0)
        {
            EXPECT_STREQ(cooked.m_Kept.c_str(), "before") << c.xml; // a missing field keeps its value
            continue;
        }
        EXPECT_STREQ(cooked.m_Kept.c_str(), c.text) << c.xml;
        // A text that was read is borrowed from the context's arena, so it is valid only while
        // that context lives. An empty one takes no arena memory and points at the shared empty
        // text.
        EXPECT_FALSE(cooked.m_Kept.m_bOwned) << c.xml;
        if (c.text[0] == '\0')
            EXPECT_EQ(cooked.m_Kept.c_str(), String::EmptyText()) << c.xml;
        else
            EXPECT_TRUE(context.GetArena().Contains(cooked.m_Kept.c_str())) << c.xml;
    }
}

// Reads one document in each of three modes and then checks that a copy is independent of what was
// read.
TEST(AssetString, CopiesMovesAndModes)
{
    AssetObjects::GetArtDefSetTypeInfo();
    const char* xml = "<p><m_Kept text=\"kept\"/><m_Cooked text=\"cooked\"/>"
                      "<m_CookedList><Element text=\"a\"/></m_CookedList></p>";
    struct Case
    {
        uint32_t mode;
        bool cookedRead;
        bool copyKept;
    };
    // Mode 0 reads everything, while modes 1 and 2 leave out the cooker-ignored string and list.
    // Mode 1 differs from 2 in one more way: the plain text is there through c_str(), yet m_String
    // reports the shared empty string.
    for (const Case& c : {Case{0, true, true}, Case{1, false, false}, Case{2, false, true}})
    {
        XMLSerialization::ReadContext context(c.mode);
        AssetTest::Parsed in(xml);
        Cooked cooked;
        XMLSerialization::ReadObject(&cooked, Serialization::GetTypeInfo<Cooked>(), in.root, &context);
        EXPECT_STREQ(cooked.m_Kept.c_str(), "kept") << c.mode;
        EXPECT_EQ(cooked.m_Kept.m_String.IsSharedEmpty(), !c.copyKept) << c.mode;
        EXPECT_STREQ(cooked.m_Cooked.c_str(), c.cookedRead ? "cooked" : "") << c.mode;
        EXPECT_EQ(cooked.m_CookedList.Count(), c.cookedRead ? 1u : 0u) << c.mode;

        String copy;
        copy = cooked.m_Kept;
        // Copying a borrowed string makes an owned one with its own characters, which is how a
        // text is kept beyond the life of its context.
        EXPECT_TRUE(copy.m_bOwned);
        EXPECT_NE(copy.c_str(), cooked.m_Kept.c_str());
        EXPECT_TRUE(copy == cooked.m_Kept);
        String moved(std::move(copy));
        EXPECT_STREQ(moved.c_str(), "kept");
        EXPECT_TRUE(moved.m_bOwned);
        // The moved-from string is inspected on purpose: it must be empty and own nothing, so that
        // its characters have a single owner.
        EXPECT_EQ(copy.c_str(), String::EmptyText());
        EXPECT_FALSE(copy.m_bOwned);
    }
    String fromNull(nullptr);
    EXPECT_EQ(fromNull.c_str(), String::EmptyText());
    EXPECT_FALSE(String("Lamp") == String("lamp"));
}

// Every way a string gets its text keeps the text's hash and length beside it: readers key
// tables by that hash and part names by it without reading the text.
TEST(AssetString, HashAndLengthFollowTheText)
{
    AssetObjects::GetArtDefSetTypeInfo();
    const std::string longText(70000, 'x');
    // The bytes C3, A9 and FF are negative as signed chars, which makes a hash over unsigned bytes
    // come out different.
    const std::string highBytes = "Tor\xC3\xA9 \xFF"; // bytes past 0x7F hash sign-extended
    auto expect = [](const String& s, const std::string& text, const std::string& how) {
        EXPECT_STREQ(s.c_str(), text.c_str()) << how;
        EXPECT_EQ(s.Hash(), Platform::HashString(text.c_str())) << how;
        // Lengths below kLongText are reported exactly and longer ones as kLongText itself, so
        // that value means "at least this long" and the text must be measured.
        EXPECT_EQ(s.ShortLength(), text.size() < String::kLongText ? text.size() : String::kLongText) << how;
        EXPECT_EQ(s.IsEmpty(), text.empty()) << how;
    };
    for (const std::string& text : {std::string(), std::string("a"), std::string("Tag_HeroBuilding"), highBytes,
                                    std::string(String::kLongText - 1, 'y'), longText})
    {
        const std::string shown = text.substr(0, 20);
        String assigned(text.c_str());
        expect(assigned, text, "assigned " + shown);
        EXPECT_EQ(assigned.m_bOwned, !text.empty()) << shown;
        // A borrowed text is hashed only as far as its terminator or its length.
        String borrowed;
        // The explicit length 5 keeps the leading terminator in the string. The borrowed length
        // therefore reaches past the real end of the text, and the hash must still stop at the
        // terminator.
        std::string withTail = text + std::string("\0tail", 5);
        borrowed.AssignBorrowed(withTail.c_str(), static_cast<uint32_t>(withTail.size()), true);
        expect(borrowed, text, "borrowed " + shown);
        String cut;
        // The opposite case: the length ends inside the text and no terminator follows it.
        // "Tag_HeroBuilding" has 16 characters, so only "Tag_Hero" may be hashed. The check below
        // skips texts whose half is empty.
        cut.AssignBorrowed(text.c_str(), static_cast<uint32_t>(text.size() / 2), false);
        if (!text.empty() && text.size() / 2 > 0)
        {
            EXPECT_EQ(cut.Hash(), Platform::HashStringN(text.c_str(), text.size() / 2)) << shown;
            EXPECT_EQ(cut.ShortLength(), text.size() / 2 < String::kLongText ? text.size() / 2 : String::kLongText);
        }
        String copied(borrowed);
        expect(copied, text, "copied " + shown);
        String moved(std::move(copied));
        expect(moved, text, "moved " + shown);
        expect(copied, "", "moved from " + shown);
        // Starts with another text, so a hash or length left over from it would show after the
        // assignment.
        String assignedOver("previous text");
        assignedOver = moved;
        expect(assignedOver, text, "assigned over " + shown);
        assignedOver.Clear();
        expect(assignedOver, "", "cleared " + shown);
    }
}

// A string assigned a text inside its own keeps the text (the copy is made before the old
// text goes), and strings with equal hashes still compare their texts.
TEST(AssetString, AssignFromItsOwnTextAndCompare)
{
    String name("Tag_Culture");
    // The argument points 4 characters into the string's own buffer, just past "Tag_".
    name.Assign(name.c_str() + 4);
    EXPECT_STREQ(name.c_str(), "Culture");
    EXPECT_EQ(name.Hash(), Platform::HashString("Culture"));
    name.Assign(name.c_str());
    EXPECT_STREQ(name.c_str(), "Culture");
    EXPECT_TRUE(name == String("Culture"));
    // Has the same length as "Culture" and differs in the last letter alone, so a comparison of
    // lengths or of a prefix would wrongly call them equal.
    EXPECT_FALSE(name == String("Culturf"));
    EXPECT_FALSE(String("") == name);
    EXPECT_TRUE(String("") == String(nullptr));
}

// The string itself gives no sign of the failure, as its text looks like that of an empty
// attribute. Only the context's failed state tells the two apart, so a reader has to check it.
TEST(AssetString, FailedArenaLeavesEmptyTextAndFailsTheRead)
{
    AssetObjects::GetArtDefSetTypeInfo();
    XMLSerialization::ReadContext context;
    context.SetByteLimit(1); // no block can be had
    AssetTest::Parsed in("<p><m_Kept text=\"lamp\"/></p>");
    Cooked cooked;
    XMLSerialization::ReadObject(&cooked, Serialization::GetTypeInfo<Cooked>(), in.root, &context);
    EXPECT_EQ(cooked.m_Kept.c_str(), String::EmptyText());
    EXPECT_TRUE(context.HasFailed());
}

// Counts the chunks in use. Spare chunks hang on a separate list and are not included.
size_t ChunkCount(const AssetObjects::ChunkList& list)
{
    size_t n = 0;
    for (const AssetObjects::Chunk* c = list.first; c != nullptr; c = c->next)
        ++n;
    return n;
}

// A chunk is a 32-byte header plus its items. Pointers fill 256 bytes exactly: 28 * 8 + 32. Two
// 88-byte records take 176 + 32 = 208, and a third would need 296 and pass 256, so the chunk is
// cut to 208. An item of 300 bytes still gets a chunk to itself: 332, rounded up to 336, a
// multiple of 16.
TEST(AssetContainer, ChunkGeometry)
{
    using AssetObjects::ChunkSize;
    using AssetObjects::ItemsPerChunk;
    struct Case
    {
        uint32_t itemSize;
        uint32_t perChunk;
        uint32_t chunkSize;
    };
    const Case cases[] = {
        {8, 28, 256},                                         // value pointers
        {sizeof(AssetObjects::ArtDefDependencyData), 2, 208}, // 88-byte records
        {sizeof(AssetObjects::ArtDefCollection), 1, 160},
        {sizeof(AssetObjects::GameArtID), 4, 256},
        {sizeof(AssetObjects::String), 9, 256},
        {sizeof(AssetObjects::ConsumerDependencyData), 1, 192},
        {300, 1, 336},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ItemsPerChunk(c.itemSize), c.perChunk) << c.itemSize;
        EXPECT_EQ(ChunkSize(c.itemSize), c.chunkSize) << c.itemSize;
    }
    EXPECT_EQ(ItemsPerChunk(8, AssetObjects::kElementChunkBytes), 508u);
}

TEST(AssetContainer, AppendIterateAndRemove)
{
    Container<AssetObjects::Value> pointers;
    // One more than the 28 pointers a chunk holds, so the last one opens a second chunk.
    AssetObjects::FloatValue values[29];
    for (auto& v : values)
        *pointers.Append() = &v;
    EXPECT_EQ(pointers.Count(), 29u);
    EXPECT_EQ(ChunkCount(pointers.m_Items), 2u);
    EXPECT_EQ(pointers.m_Items.lastCount, 1u);
    int index = 0;
    pointers.ForEach([&](AssetObjects::Value* v) { EXPECT_EQ(v, &values[index++]); });
    EXPECT_EQ(index, 29);

    // Removing the lone item of the last chunk returns that chunk to the spares.
    pointers.m_Items.RemoveBySwap(pointers.At(28), sizeof(void*));
    EXPECT_EQ(ChunkCount(pointers.m_Items), 1u);
    EXPECT_NE(pointers.m_Items.spare, nullptr);
    // The first chunk is the last one again and is full, so its count goes back to 28 and not to
    // 0.
    EXPECT_EQ(pointers.m_Items.lastCount, 28u);
    *pointers.Append() = &values[0];
    // The next append takes the spare back, so adding and removing around a chunk boundary does
    // not use up arena memory each time.
    EXPECT_EQ(pointers.m_Items.spare, nullptr);
    EXPECT_EQ(pointers.Count(), 29u);
    pointers.m_Items.Forget(); // the values are the test's
    // Comes after Forget because the chunks lie in this arena: once it is released, the list must
    // no longer refer to them.
    pointers.m_Arena.Release();

    Container<AssetObjects::ArtDefDependencyData> records;
    for (int i = 0; i < 5; ++i)
        records.Append()->ArtDefPath.Assign(std::to_string(i).c_str());
    // Two records fit in a chunk, so five fill them as 2, 2 and 1.
    EXPECT_EQ(ChunkCount(records.m_Items), 3u);
    std::string order;
    records.ForEach([&](const AssetObjects::ArtDefDependencyData& r) { order += r.ArtDefPath.c_str(); });
    EXPECT_EQ(order, "01234");
    // Own chunks come 16-aligned from 1 KiB blocks.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(records.m_Items.first) % 16, 0u);
    // Three chunks of 208 bytes take 624, so they share one block and the capacity stays at a
    // single block's size.
    EXPECT_EQ(records.m_Arena.capacity, 1024u);
}
} // namespace
