/*
 * Checks that the command list pool hands out preallocated lists, creates more on demand up to a
 * fixed limit, and reuses what is given back. Lists are pooled by node and type, and a test must
 * return what it acquired before the next round can reuse it.
 */
#include "GraphicsTestSupport.h"
#include "QueueFixture.h"

namespace
{
using Graphics::CmdList;
using Graphics::CmdListPool;

class CmdListPoolTest : public RendererNodeTest
{
protected:
    static std::vector<CmdList*> AcquireMany(uint32_t count, uint32_t type)
    {
        std::vector<CmdList*> lists;
        for (uint32_t i = 0; i < count; ++i)
        {
            CmdList* list = CmdListPool::Acquire(0, type);
            EXPECT_NE(list, nullptr) << i;
            lists.push_back(list);
        }
        return lists;
    }
    static void ReleaseAll(const std::vector<CmdList*>& lists)
    {
        for (CmdList* list : lists)
            CmdListPool::Release(list);
    }
};

TEST_F(CmdListPoolTest, AListBeyondThePreallocatedOnesIsMadeOnceThenReused)
{
    ASSERT_TRUE(CmdListPool::Preallocate(m_device, 1, 1024, 256));
    EXPECT_EQ(CmdListPool::GetFreeCount(0, D3D12_COMMAND_LIST_TYPE_COMPUTE), 256u);
    GraphicsTest::RendererLogCapture log;
    // One more than the 1024 preallocated direct lists, so exactly one is created and logged.
    std::vector<CmdList*> frame = AcquireMany(1025, D3D12_COMMAND_LIST_TYPE_DIRECT);
    EXPECT_EQ(log.CountContaining("Allocating new pooled CmdList."), 1u);
    EXPECT_EQ(CmdListPool::GetCreatedCount(0, D3D12_COMMAND_LIST_TYPE_DIRECT), 1025u);
    CmdList* first = frame.front();
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->queueType, uint32_t(D3D12_COMMAND_LIST_TYPE_DIRECT));
    ReleaseAll(frame);

    frame = AcquireMany(1025, D3D12_COMMAND_LIST_TYPE_DIRECT); // the next frame
    // Still one line and 1025 lists: the extra list went back to the pool and served this round.
    EXPECT_EQ(log.CountContaining("Allocating new pooled CmdList."), 1u);
    EXPECT_EQ(CmdListPool::GetCreatedCount(0, D3D12_COMMAND_LIST_TYPE_DIRECT), 1025u);
    ReleaseAll(frame);

    // Types other than direct and compute: null, and nothing said.
    EXPECT_EQ(CmdListPool::Acquire(0, D3D12_COMMAND_LIST_TYPE_COPY), nullptr);
    EXPECT_EQ(CmdListPool::Acquire(0, 1), nullptr);
    // Still the single line from the first round, so the two refused types logged nothing.
    EXPECT_EQ(log.Lines().size(), 1u);
    // A list of another type given back is left alone.
    CmdList stray;
    stray.queueType = D3D12_COMMAND_LIST_TYPE_COPY;
    CmdListPool::Release(&stray);
    EXPECT_EQ(stray.state, CmdList::kReset);
    EXPECT_EQ(CmdListPool::GetFreeCount(0, D3D12_COMMAND_LIST_TYPE_COPY), 0u);
}

TEST_F(CmdListPoolTest, ThePoolStopsAtItsLimitAndKeepsReusingWhatItMade)
{
    // Nothing is preallocated, so each list up to the limit is created on demand.
    ASSERT_TRUE(CmdListPool::Preallocate(m_device, 1, 0, 0));
    std::vector<CmdList*> all = AcquireMany(CmdListPool::kMaxLists, D3D12_COMMAND_LIST_TYPE_COMPUTE);
    GraphicsTest::RendererLogCapture log;
    EXPECT_EQ(CmdListPool::Acquire(0, D3D12_COMMAND_LIST_TYPE_COMPUTE), nullptr);
    EXPECT_EQ(log.CountContaining("ERROR: CmdList pool limit reached"), 1u);
    CmdListPool::Release(all.back());
    // The released list is the only free one, so it must come back. The vector then again matches
    // the lists in use, and ReleaseAll returns each once.
    EXPECT_EQ(CmdListPool::Acquire(0, D3D12_COMMAND_LIST_TYPE_COMPUTE), all.back());
    ReleaseAll(all);
    EXPECT_TRUE(CmdListPool::Shutdown());
    EXPECT_EQ(CmdListPool::GetFreeCount(0, D3D12_COMMAND_LIST_TYPE_COMPUTE), 0u);
    // The record can still be read after Shutdown, but no longer holds a created list.
    EXPECT_FALSE(all.front()->IsCreated());
}
} // namespace
