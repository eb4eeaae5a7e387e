#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/PoolAllocator.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Startup/StaticObjects.h"
#include "Tamber/Session/Session.h"

namespace {

using tamber::StaticObjects;

bool Registered(tamber::LinkedPoolAllocator* pool)
{
    for (auto* at = tamber::PoolAllocatorManager::GetInstance().allocators; at != nullptr; at = at->next)
        if (at == pool)
            return true;
    return false;
}

TEST(StaticObjects, TwentyOneMapNodePoolsRegisteredWithTheManager)
{
    StaticObjects::registerMapNodePools();
    uint64_t count = 0;
    const StaticObjects::MapNodePool* rows = StaticObjects::mapNodePools(count);
    ASSERT_EQ(count, 21u);
    const uint64_t sizes[] = {56, 64, 40, 56, 56, 88, 168, 64, 56, 64, 80, 80, 72, 56, 64, 40, 40, 88, 240, 240, 328};
    for (uint64_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].map);
        EXPECT_EQ(rows[i].blockBytes, sizes[i]);
        auto& pool = static_cast<tamber::PoolAllocatorBase&>(rows[i].pool());
        EXPECT_TRUE(Registered(&pool));
        // The first node allocation brings the first page; the block is the node's size. A pool
        // that earlier cases used hands out its freed blocks in any order: its page size tells.
        const bool fresh = pool.pageCount == 0;
        void* first = pool.allocate();
        void* second = pool.allocate();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_GE(pool.pageCount, 1u);
        EXPECT_EQ(pool.pageBytes(), 24 + 16 * (rows[i].blockBytes + 8));
        if (fresh) {
            EXPECT_EQ(static_cast<uint64_t>(static_cast<char*>(second) - static_cast<char*>(first)),
                      rows[i].blockBytes + 8);
        }
        // Raw blocks: no node was built in them, so none is destroyed on the way back.
        pool.PoolAllocatorBase::deallocate(second);
        pool.PoolAllocatorBase::deallocate(first);
        for (uint64_t j = 0; j < i; ++j)
            EXPECT_NE(&rows[j].pool(), &rows[i].pool()); // each map has a pool of its own
    }
}

TEST(StaticObjects, SingletonLocksAreReadyBeforeAnyInitialiser)
{
    uint64_t count = 0;
    const StaticObjects::SingletonLock* locks = StaticObjects::singletonLocks(count);
    ASSERT_EQ(count, 8u);
    const char* const apis[] = {"PlayerStats", "AnonymousDOB", "OAuth",  "Strings",
                                "Application", "News",         "Player", "StorageAPI"};
    for (uint64_t i = 0; i < count; ++i) {
        EXPECT_STREQ(locks[i].api, apis[i]);
        tamber::CriticalSection& lock = locks[i].lock();
        EXPECT_TRUE(lock.isInitialised());
        EXPECT_TRUE(lock.lock());
        EXPECT_TRUE(lock.unlock());
    }
}

TEST(CommandTables, RowsAndTheirNames)
{
    const char* const session[] = {"Heartbeat",   "Portvane",      "StartSession",
                                   "StopSession", "UpdatePlayers", "GetSessionInfo"};
    const char* const stats[] = {"QueueStats",       "FlushQueue",    "FlushReset",     "FlushLocalOnlyQueue",
                                 "getServerConfig",  "getValues",     "resetValues",    "adminCreateGroup",
                                 "adminUpdateGroup", "adminGetGroup", "adminFindGroup", "adminRemoveGroup"};
    static_assert(std::size(tamber::Session::kCommands) == 6);
    static_assert(std::size(tamber::PlayerStats::kCommands) == 12);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tamber::Session::kCommands[i].id, i);
        EXPECT_STREQ(tamber::Session::kCommands[i].name, session[i]);
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(tamber::PlayerStats::kCommands[i].id, i);
        EXPECT_STREQ(tamber::PlayerStats::kCommands[i].name, stats[i]);
        EXPECT_NE(tamber::PlayerStats::kCommands[i].handler, nullptr);
    }
}

TEST(StaticObjects, ThePlaceholderIsNoContainersEntry)
{
    tamber::ContainerNode& placeholder = StaticObjects::placeholderNode();
    EXPECT_EQ(&tamber::Container::nullNode(), &placeholder);
    EXPECT_TRUE(placeholder.isOfType(tamber::Container::T_Undefined));
    EXPECT_EQ(placeholder.m_pendingParent, nullptr);
    placeholder.setI64(5);
    EXPECT_TRUE(tamber::Container::nullNode().isOfType(tamber::Container::T_Undefined)); // reset on hand-out
}

// Frees of the one block the child process watches are announced on stderr.
void* g_watched = nullptr;
void AnnouncingFree(void* block)
{
    if (block != nullptr && block == g_watched)
        std::fputs("placeholder value released\n", stderr);
    std::free(block);
}

void* PlainAllocate(uint64_t size)
{
    return std::malloc(size);
}

void HoldAContainerInThePlaceholderAndExit()
{
    tamber::setMemoryFunctions(&PlainAllocate, &AnnouncingFree);
    tamber::Container* child = tamber::Container::create();
    if (child == nullptr)
        std::_Exit(2);
    g_watched = child;
    StaticObjects::placeholderNode().setContainer(child);
    std::exit(0);
}

TEST(StaticObjects, ThePlaceholderReleasesAHeldValueAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HoldAContainerInThePlaceholderAndExit(), ::testing::ExitedWithCode(0), "placeholder value released");
}

} // namespace
