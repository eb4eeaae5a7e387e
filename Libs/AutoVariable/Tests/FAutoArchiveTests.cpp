// The least auto-archive: its hash, display name, full and delta forms, and every reader
// refusing short or lying blocks whole.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AutoVariable/FAutoArchive.h"
#include "Platform/Allocator.h"
#include "Platform/TextHash.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// An archive of three integers 10, 20, 30.
struct Fixture
{
    // The members are all built before this body runs, so the variables exist when their addresses
    // are handed to the archive. Their positions are 0 for Food, 1 for Gold and 2 for Faith.
    explicit Fixture(uint64_t id = 0x0000000700030002ull, uint8_t priority = 2) : archive("FCityState", id, priority)
    {
        for (auto& variable : values)
            archive.AddVariable(variable);
    }
    FAutoArchive archive;
    FAutoVariableInt32 values[3] = {{"Food", 10}, {"Gold", 20}, {"Faith", 30}};
};

// Runs the given writer on a memory stream and returns a copy of the bytes, which outlives the
// stream.
template <typename Write> Bytes Written(Write write)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 256);
    write(stream);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Builds the little-endian form by hand, so the expected bytes do not depend on the writer under
// test.
void PutU32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A negative count means the true number of pairs; any other value is written as given, to build a
// delta that lies. The 64-bit type keeps 0xFFFFFFFF distinct from the default -1.
Bytes Delta(std::initializer_list<std::pair<uint32_t, int32_t>> pairs, int64_t count = -1)
{
    Bytes bytes;
    PutU32(bytes, count < 0 ? static_cast<uint32_t>(pairs.size()) : static_cast<uint32_t>(count));
    for (const auto& [index, value] : pairs)
    {
        PutU32(bytes, index);
        PutU32(bytes, static_cast<uint32_t>(value));
    }
    return bytes;
}
} // namespace

TEST(FAutoArchive, HashIsFnvOverTheVariableHashesAndDisplayNameSplitsTheId)
{
    // The id splits into 0xFFFF, 0x0001 and 0xFFFFFFFE, which read as signed are -1, 1 and -2;
    // hence "-1-1--2" below.
    Fixture f(0xFFFFFFFE0001FFFFull);
    // An integer variable's hash is its own bit pattern, so the plain values serve as the expected
    // hash words.
    const uint32_t words[] = {10, 20, 30};
    EXPECT_EQ(Platform::HashBytesFNV1a(words, sizeof words), f.archive.ComputeDataHash());
    f.values[1].Set(21);
    EXPECT_NE(Platform::HashBytesFNV1a(words, sizeof words), f.archive.ComputeDataHash());
    EXPECT_EQ("FCityState -1-1--2", f.archive.GetDisplayName());
    // With no variables there are no bytes to mix in, and FNV-1a returns its starting basis.
    EXPECT_EQ(Platform::kFnv1aBasis, FAutoArchive("Empty").ComputeDataHash());

    // More variables than fit on the stack hash the same way.
    FAutoArchive large("FLarge", 1);
    std::vector<std::unique_ptr<FAutoVariableInt32>> owned;
    std::vector<uint32_t> expected;
    for (int32_t i = 0; i < 100; ++i)
    {
        // The archive stores addresses, so each variable is allocated on its own: growth of the
        // vector moves the pointers, not the variables.
        owned.push_back(std::make_unique<FAutoVariableInt32>("V", i * 7));
        large.AddVariable(*owned.back());
        expected.push_back(static_cast<uint32_t>(i * 7));
    }
    EXPECT_EQ(Platform::HashBytesFNV1a(expected.data(), expected.size() * 4), large.ComputeDataHash());
}

TEST(FAutoArchive, ChangesAreTrackedUntilCommitted)
{
    Fixture f;
    // Marked in the order 2, 0, 0, but reported as 0, 2: the positions come out ascending and
    // without repeats.
    f.values[2].Set(31);
    f.values[0].Set(11);
    f.values[0].Set(12);
    f.values[1].Set(20); // the same value is no change
    EXPECT_EQ((std::vector<uint32_t>{0, 2}), f.archive.GetChangedVariableIndices());
    // Setting 11 and then 12 leaves the committed value at 10 until CommitChanges takes over the
    // latest one.
    EXPECT_EQ(10, f.values[0].GetCommitted());
    f.archive.CommitChanges();
    EXPECT_TRUE(f.archive.GetChangedVariableIndices().empty());
    EXPECT_EQ(12, f.values[0].GetCommitted());
    EXPECT_EQ(31, f.values[2].GetCommitted());
}

TEST(FAutoArchive, FullFormRoundTripsAndNamesItsIdentity)
{
    Fixture host;
    host.values[1].Set(-5);
    const Bytes full = Written([&](auto& s) { EXPECT_TRUE(host.archive.WriteFull(s)); });
    // 8 bytes of id, 1 of priority, 4 of name length, 10 for "FCityState" and 12 for three values
    // make 35.
    ASSERT_EQ(8u + 1 + 4 + 10 + 12, full.size());

    Serialization::PackageMemoryStream identityStream(full.data(), full.size());
    FAutoArchiveIdentity identity;
    ASSERT_TRUE(FAutoArchive::ReadIdentity(identityStream, identity));
    EXPECT_EQ("FCityState 2-3-7", identity.GetDisplayName());
    EXPECT_EQ(2, identity.m_uiPriority);

    struct Listener : FAutoArchiveListener
    {
        void OnBeforeFullRead(FAutoArchive&) override { calls += "before "; }
        void OnAfterFullRead(FAutoArchive&) override { calls += "after"; }
        std::string calls;
    } listener;
    // Starts with priority 0 so that the 2 seen after the read can only have come from the block.
    Fixture client(0x0000000700030002ull, 0);
    client.archive.SetListener(&listener);
    Serialization::PackageMemoryStream stream(full.data(), full.size());
    ASSERT_TRUE(client.archive.ReadFull(stream, full.size()));
    EXPECT_EQ(-5, client.values[1].Get());
    EXPECT_EQ(2, client.archive.GetPriority());
    // Fails if ReadFull stores the values without refreshing the cached hashes, since the data
    // hash is built from those alone.
    EXPECT_EQ(host.archive.ComputeDataHash(), client.archive.ComputeDataHash()) << "the hash follows the read";
    EXPECT_EQ("before after", listener.calls);
}

TEST(FAutoArchive, ShortOrLyingFullBlocksChangeNothing)
{
    Fixture host;
    // Food comes first in the block, so a reader that stored values while still checking would
    // leave 99 in the client.
    host.values[0].Set(99);
    const Bytes full = Written([&](auto& s) { host.archive.WriteFull(s); });
    Bytes lyingName = full;
    // Bytes 9 to 12 hold the type-name length, after the 8-byte id and the priority byte. The
    // value set here is far above kMaxTypeNameBytes.
    lyingName[9] = 0xFF, lyingName[10] = 0xFF, lyingName[11] = 0xFF, lyingName[12] = 0xFF;
    const struct
    {
        const char* name;
        Bytes bytes;
        // Kept apart from the byte count for the last case, where all 35 bytes are present but the
        // stated length is 31. The cut at 10 bytes ends inside the name length.
        uint64_t length;
    } cases[] = {
        {"empty", {}, 0},
        {"identity cut", Bytes(full.begin(), full.begin() + 10), 10},
        {"last value cut", Bytes(full.begin(), full.end() - 1), full.size() - 1},
        {"type-name length 0xFFFFFFFF", lyingName, lyingName.size()},
        {"block longer than its length", full, full.size() - 4},
    };
    for (const auto& c : cases)
    {
        Fixture client;
        Serialization::PackageMemoryStream stream(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(client.archive.ReadFull(stream, c.length)) << c.name;
        EXPECT_EQ(10, client.values[0].Get()) << c.name;
        EXPECT_EQ(30, client.values[2].Get()) << c.name;
    }
}

TEST(FAutoArchive, DeltaCarriesChangedAndRequestedVariables)
{
    Fixture host;
    host.values[2].Set(33);
    // Filled beforehand so that the check below shows WriteDelta emptying the list.
    FAutoCallStackList stacks = {{"left", "over"}};
    // Position 2 is both changed and requested but is written once; position 0 is sent although it
    // has not changed.
    const Bytes delta = Written([&](auto& s) { EXPECT_TRUE(host.archive.WriteDelta(s, stacks, {0, 2, 7})); });
    EXPECT_EQ(Delta({{0, 10}, {2, 33}}), delta) << "index 7 lies past the list";
    EXPECT_TRUE(stacks.empty());

    Fixture client;
    // Gold is not in the delta, so this change is not reported as a difference. It serves to show
    // what ApplyDelta does with pending changes.
    client.values[1].Set(25); // pending change of the client's own
    Serialization::PackageMemoryStream find(delta.data(), delta.size());
    std::vector<FAutoVariable*> desynced;
    ASSERT_TRUE(client.archive.FindDesyncedVariables(find, desynced));
    // Food travels in the delta too, but both sides hold 10, so only Faith (30 against 33) is
    // listed.
    ASSERT_EQ(1u, desynced.size());
    EXPECT_EQ(&client.values[2], desynced[0]);
    EXPECT_EQ("AutoVariable Faith differs: local=30 host=33 [a | b]", desynced[0]->DescribeDifference({{"a", "b"}}));

    // The search has consumed its stream, so applying needs a new one over the same bytes.
    Serialization::PackageMemoryStream apply(delta.data(), delta.size());
    ASSERT_TRUE(client.archive.ApplyDelta(apply, desynced));
    EXPECT_EQ(33, client.values[2].Get());
    EXPECT_EQ(25, client.values[1].GetCommitted()) << "pending changes are committed first";
    // Gold's mark went with the commit, so only the variable just read in is left.
    EXPECT_EQ((std::vector<uint32_t>{2}), client.archive.GetChangedVariableIndices());
}

TEST(FAutoArchive, MalformedDeltasAreRefusedWhole)
{
    Bytes cut = Delta({{0, 1}, {1, 2}});
    // Leaves 19 of 20 bytes: the count and the first pair are whole, and the second value lacks
    // its last byte.
    cut.pop_back();
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no count", {}},
        {"count 0xFFFFFFFF", Delta({{0, 1}}, 0xFFFFFFFFu)},
        {"last value cut", cut},
        {"index past the list", Delta({{0, 1}, {3, 2}})},
    };
    for (const auto& c : cases)
    {
        Fixture client;
        std::vector<FAutoVariable*> desynced;
        Serialization::PackageMemoryStream find(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(client.archive.FindDesyncedVariables(find, desynced)) << c.name;
        EXPECT_TRUE(desynced.empty()) << c.name;
        // Food is listed as wanted, so its value would become 1 if pairs were applied before the
        // whole delta had been checked.
        const std::vector<FAutoVariable*> all = {&client.values[0], &client.values[1]};
        Serialization::PackageMemoryStream apply(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(client.archive.ApplyDelta(apply, all)) << c.name;
        EXPECT_EQ(10, client.values[0].Get()) << c.name;
        EXPECT_TRUE(client.archive.GetChangedVariableIndices().empty()) << c.name;
    }
}

TEST(FAutoVariable, ChangeDelegateAndForcingFlag)
{
    Fixture f;
    int heard = 0;
    // Adds the index of the variable to the counter behind the user pointer, so the single call
    // for position 1 gives 1 and proves that both arguments arrive.
    f.values[1].SetChangeDelegate([](void* user, FAutoVariable& v) { *static_cast<int*>(user) += v.GetIndex(); },
                                  &heard);
    f.values[1].NotifyChanged();
    f.values[0].NotifyChanged(); // no delegate: nothing
    EXPECT_EQ(1, heard);
    EXPECT_FALSE(f.values[1].ForcesFullSnapshot());
    f.values[1].SetForcesFullSnapshot(true);
    EXPECT_TRUE(f.values[1].ForcesFullSnapshot());
}
