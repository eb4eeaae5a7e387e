/*
 * Checks an allocator that hands out runs of 16-float blocks from buffers of 512 floats, 32 blocks
 * each, against a fake device. Allocate copies the data into a shadow in main memory, and Upload
 * later copies changed shadows to the device. Two 32-bit masks per buffer track the blocks, one
 * for the first block of each slot and one for the blocks that continue it. The fake is reached
 * through a global pointer, which must be set for as long as a manager may call the device.
 */
#include "Graphics/WorldView/Landmarks/TBufferManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace TBufferManagerTests
{
using WorldView::TBufferManager;
using WorldView::TBufferSlot;

// A recording device: buffers by handle, their uploaded memory and the calls made.
struct FakeDevice
{
    std::map<uint16_t, std::vector<float>> memory;
    std::vector<uint16_t> renewed;
    std::vector<uint16_t> released;
    // Handles start at 1 because create returns 0 to refuse a buffer.
    uint16_t next = 1;
    bool refuse = false;
};
// The device callbacks capture nothing and find the fake through this pointer.
FakeDevice* g_Device = nullptr;

WorldView::TBufferDevice Device()
{
    WorldView::TBufferDevice device;
    device.create = [](uint32_t kind, uint32_t format, uint32_t count, const char*) -> uint16_t {
        // Kind and format have to arrive just as the tests passed them to Configure.
        EXPECT_EQ(kind, 1u);
        EXPECT_EQ(format, 41u);
        if (g_Device->refuse)
            return 0;
        const uint16_t handle = g_Device->next++;
        // New memory is filled with -1, so a 0 found there later must have come from an upload.
        g_Device->memory[handle].assign(count, -1.0f);
        return handle;
    };
    // Returns the memory itself for the manager to write into, and records the handle so that
    // uploads can be counted.
    device.renew = [](uint16_t handle, uint32_t) -> uint8_t* {
        g_Device->renewed.push_back(handle);
        return reinterpret_cast<uint8_t*>(g_Device->memory[handle].data());
    };
    device.release = [](uint16_t handle) { g_Device->released.push_back(handle); };
    return device;
}

class TBufferManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Device = &device;
        manager.Configure(1, 41, Device());
    }
    // Shutdown calls release on the device, so it has to run before the pointer is cleared. A test
    // may already have shut the manager down; the buffer list is then empty.
    void TearDown() override
    {
        manager.Shutdown();
        g_Device = nullptr;
    }
    // Rising values make misplaced copies visible: Floats(20, 100) runs from 100 to 119.
    std::vector<float> Floats(int n, float first = 0.0f)
    {
        std::vector<float> values(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            values[static_cast<size_t>(i)] = first + static_cast<float>(i);
        return values;
    }
    FakeDevice device;
    TBufferManager manager;
};

// Sizes are rounded up to whole blocks, and a run must lie within one buffer. After 16 * 30 floats
// only blocks 30 and 31 are free, so 48 floats, which need three, start a second buffer.
TEST_F(TBufferManagerTest, FirstFitHandsOutBlocksAndStartsANewBufferWhenFull)
{
    // Rows: requests in order (sizes), and the expected (buffer index, start block) of each.
    struct Row
    {
        const char* name;
        std::vector<int> sizes;
        std::vector<std::pair<uint32_t, uint8_t>> expected;
    };
    std::vector<std::pair<uint32_t, uint8_t>> thirtyThree;
    for (uint8_t i = 0; i < 32; ++i)
        thirtyThree.push_back({0, i});
    thirtyThree.push_back({1, 0});
    const Row rows[] = {
        {"33 requests of 16 fill one buffer and start a second", std::vector<int>(33, 16), thirtyThree},
        {"17 floats take two blocks", {17, 1}, {{0, 0}, {0, 2}}},
        {"a request of one whole buffer", {512, 1}, {{0, 0}, {1, 0}}},
        {"a run that does not fit at the end goes to a new buffer", {16 * 30, 48}, {{0, 0}, {1, 0}}},
    };
    for (const Row& row : rows)
    {
        // A new manager for each row restarts the buffer indices at 0, but the fake device goes on
        // counting handles. That is why the handle is compared through GetBufferInfo and not with
        // a fixed number.
        TBufferManager local;
        local.Configure(1, 41, Device());
        std::vector<uint16_t> handles;
        for (size_t i = 0; i < row.sizes.size(); ++i)
        {
            const std::vector<float> data = Floats(row.sizes[i]);
            const TBufferSlot slot = local.Allocate(row.sizes[i], data.data());
            ASSERT_TRUE(slot.IsValid()) << row.name;
            EXPECT_EQ(slot.startBlock, row.expected[i].second) << row.name << " request " << i;
            EXPECT_EQ(slot.buffer, local.GetBufferInfo(row.expected[i].first).handle) << row.name << " request " << i;
            // The element offset is the start block times 16, so a slot at block 2 begins at float
            // 32.
            EXPECT_EQ(slot.FirstElement(), slot.startBlock * 16u);
        }
        local.Shutdown();
    }
}

TEST_F(TBufferManagerTest, ReleasedBlocksAreReusedAtTheSameStart)
{
    const std::vector<float> data = Floats(32);
    const TBufferSlot a = manager.Allocate(16, data.data());
    const TBufferSlot seventeen = manager.Allocate(17, data.data());
    const TBufferSlot c = manager.Allocate(16, data.data());
    EXPECT_EQ(seventeen.startBlock, 1);
    EXPECT_EQ(c.startBlock, 3);
    // Slots start at blocks 0, 1 and 3, giving 1011, and block 2 continues the 17-float slot,
    // giving 0100. Release needs the second mask to tell where a slot ends.
    EXPECT_EQ(manager.GetBufferInfo(0).used, 0b1011u);
    EXPECT_EQ(manager.GetBufferInfo(0).continuation, 0b0100u);

    // After the 17-float slot goes, 32 floats fit in its two blocks.
    manager.Release(seventeen);
    const TBufferSlot thirtyTwo = manager.Allocate(32, data.data());
    EXPECT_EQ(thirtyTwo.startBlock, 1);
    EXPECT_EQ(thirtyTwo.buffer, seventeen.buffer);

    // A slot released in the middle is handed out again for a request of its size.
    manager.Release(c);
    EXPECT_EQ(manager.Allocate(16, data.data()).startBlock, 3);
    (void)a;
}

TEST_F(TBufferManagerTest, OddRequestsKeepTheBitsOfOtherSlotsAndBuffers)
{
    const std::vector<float> big = Floats(600, 1.0f);
    // Above 512: a whole new buffer keeping the first 512 elements.
    const TBufferSlot whole = manager.Allocate(600, big.data());
    ASSERT_TRUE(whole.IsValid());
    EXPECT_EQ(manager.GetBufferInfo(0).used, 1u);
    // The slot starts at block 0 and the other 31 blocks continue it, so every bit but the lowest
    // is set.
    EXPECT_EQ(manager.GetBufferInfo(0).continuation, 0xFFFFFFFEu);
    const auto* shadow = reinterpret_cast<const float*>(whole.shadow);
    EXPECT_EQ(shadow[0], 1.0f);
    EXPECT_EQ(shadow[511], 512.0f);

    // No slot for empty or negative requests; nothing is created for them.
    EXPECT_FALSE(manager.Allocate(0, big.data()).IsValid());
    EXPECT_FALSE(manager.Allocate(-5, big.data()).IsValid());
    EXPECT_EQ(manager.GetBufferCount(), 1u);

    // The first buffer is full, so both small slots land in a second one, whose masks are saved
    // below for comparison.
    const TBufferSlot second = manager.Allocate(16, big.data());
    const TBufferSlot third = manager.Allocate(16, big.data());
    ASSERT_EQ(manager.GetBufferCount(), 2u);
    const TBufferManager::BufferInfo before = manager.GetBufferInfo(1);

    // A double release, a foreign handle and a start past the end clear nothing else.
    manager.Release(whole);
    manager.Release(whole);
    // The bad slots are copies of a live one with a single field changed, so a careless release
    // would show up in the saved masks.
    TBufferSlot foreign = second;
    foreign.buffer = 999;
    manager.Release(foreign);
    TBufferSlot pastEnd = second;
    pastEnd.startBlock = 40;
    manager.Release(pastEnd);
    // An emptied buffer stays in the list with both masks at 0.
    EXPECT_EQ(manager.GetBufferInfo(0).used, 0u);
    EXPECT_EQ(manager.GetBufferInfo(0).continuation, 0u);
    EXPECT_EQ(manager.GetBufferInfo(1).used, before.used);
    EXPECT_EQ(manager.GetBufferInfo(1).continuation, before.continuation);
    (void)third;
}

TEST_F(TBufferManagerTest, UploadCopiesEachChangedBufferOnceAndWhole)
{
    const std::vector<float> data = Floats(20, 100.0f);
    const TBufferSlot first = manager.Allocate(16, data.data());
    const TBufferSlot second = manager.Allocate(20, data.data());
    manager.Upload(0);
    // Two allocations went into the same buffer, yet it is renewed once.
    ASSERT_EQ(device.renewed, (std::vector<uint16_t>{first.buffer}));
    const std::vector<float>& uploaded = device.memory[first.buffer];
    EXPECT_EQ(uploaded[0], 100.0f);
    EXPECT_EQ(uploaded[16], 100.0f);
    // The second slot starts at float 16, so its last value is at 35 and float 36 is the first
    // unused one. A 0 there, not the device's -1, proves that the copy goes past the data.
    EXPECT_EQ(uploaded[16 + 19], 119.0f);
    EXPECT_EQ(uploaded[16 + 20], 0.0f) << "the whole shadow is copied, zeroed where unused";
    EXPECT_EQ(second.startBlock, 1);

    // Nothing changed: no upload. Releasing does not make a buffer dirty.
    manager.Upload(0);
    manager.Release(second);
    manager.Upload(0);
    EXPECT_EQ(device.renewed.size(), 1u);

    // Checked here and not left to TearDown, so that the released handles can be compared: each
    // buffer is released once.
    manager.Shutdown();
    EXPECT_EQ(device.released, (std::vector<uint16_t>{first.buffer}));
    EXPECT_EQ(manager.GetBufferCount(), 0u);
}

// When create returns 0, Allocate gives an invalid slot and no empty buffer entry is left behind.
TEST_F(TBufferManagerTest, ARefusedBufferGivesNoSlot)
{
    device.refuse = true;
    const std::vector<float> data = Floats(4);
    EXPECT_FALSE(manager.Allocate(4, data.data()).IsValid());
    EXPECT_EQ(manager.GetBufferCount(), 0u);
}
} // namespace TBufferManagerTests
