// The UI object model: memory blocks, object caches, UI strings, the UI lock and the
// control tree.
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/InstanceMap.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Core/UIString.h"
#include "KilnUI/Lua/TypeDescriptor.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Platform/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using KilnUI::CacheId;
using KilnUI::ControlBase;

// Resets the class caches around each test, so the tests can state counts of created, used and
// recycled objects as plain numbers. Controls come from Make; one that no parent owns is either
// passed to Keep or destroyed by the test itself.
class UIObjectModel : public ::testing::Test
{
protected:
    void SetUp() override { KilnUI::ResetClassCachesForTests(); }
    // Kept controls are destroyed before the caches they return to are reset. A control passed to
    // Keep must not carry OWNED_BY_PARENT under a parent that is destroyed as well, or it would be
    // destroyed twice.
    void TearDown() override
    {
        for (ControlBase* control : m_Controls)
            control->DestroyControl();
        m_Controls.clear();
        KilnUI::ResetClassCachesForTests();
    }

    // The caller has to arrange the end of the control: through Keep, through an owning parent or
    // by DestroyControl. Without an id, SetID is not called at all.
    ControlBase* Make(const char* id = nullptr, uint32_t flags = 0)
    {
        ControlBase* control = ControlBase::Create();
        EXPECT_NE(control, nullptr);
        if (id)
            control->SetID(id);
        control->SetFlags(flags);
        return control;
    }
    // Destroyed by the fixture.
    ControlBase* Keep(ControlBase* control)
    {
        m_Controls.push_back(control);
        return control;
    }

    std::vector<ControlBase*> m_Controls;
};

// Joins the children's IDs in list order, with "?" for a child that has none. With one-letter IDs,
// "dc" means d comes first and c second.
std::string ChildIds(const ControlBase* parent)
{
    std::string ids;
    for (int32_t i = 0; i < parent->GetNumChildren(); ++i)
    {
        const char* id = parent->GetChildAt(i)->GetID();
        ids += id ? id : "?";
    }
    return ids;
}

KilnUI::UIObjectCache& Cache(CacheId id)
{
    return KilnUI::GetClassCache(id);
}
} // namespace

TEST_F(UIObjectModel, CachesMemoryAndStrings)
{
    // Every cache exists with its own name and has handed out nothing.
    const char* const names[] = {"ControlBase",     "ControlChildList", "UIMaskInfo",
                                 "UIQuad",          "UIString8092",     "PlatformControl",
                                 "ColorBoxControl", "DLLContext",       "TextureBarControl::InternalAnimControl"};
    ASSERT_EQ(KilnUI::kNumClassCaches, 54u);
    std::vector<std::string> all;
    for (uint32_t i = 0; i < KilnUI::kNumClassCaches; ++i)
    {
        const KilnUI::UIObjectCache* cache = KilnUI::GetClassCacheAt(i);
        all.emplace_back(cache->GetName());
        // The counts are unsigned, so a sum of 0 stands for three zeros.
        EXPECT_EQ(cache->GetNumCreated() + cache->GetNumInUse() + cache->GetNumRecycled(), 0u) << cache->GetName();
    }
    for (const char* name : names)
        EXPECT_EQ(std::count(all.begin(), all.end(), name), 1) << name;
    EXPECT_NE(&Cache(CacheId::PlatformControl), &Cache(CacheId::ColorBoxControl));
    // Valid indexes run from 0 to 53; the first one past the end gives null.
    EXPECT_EQ(KilnUI::GetClassCacheAt(54), nullptr);
    EXPECT_EQ(KilnUI::KilnUI_UIManager::GetNumCacheObjects(), 0u) << "nothing registers a cache by itself";

    // A destroyed control is the next one handed out; created stays, in use comes back.
    ControlBase* first = Make();
    ControlBase* second = Make();
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumCreated(), 2u);
    // Destroyed in this order so that first is the last one returned, and so the one that Make
    // gets next.
    second->DestroyControl();
    first->DestroyControl();
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumInUse(), 0u);
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumRecycled(), 2u);
    ControlBase* again = Keep(Make());
    EXPECT_EQ(again, first) << "the last one returned comes first";
    // Still 2, because the third Make took a recycled control instead of creating one.
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumCreated(), 2u);
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumInUse(), 1u);
    // Make called SetFlags(0) on this control, and POOLED is still set: a caller's flags do not
    // clear it.
    EXPECT_TRUE(again->GetFlags() & ControlBase::POOLED);
    EXPECT_EQ(again->GetAlpha(), 1.0f) << "constructed afresh";

    // String classes.
    struct Case
    {
        size_t length;
        uint32_t capacity; // 0: null
    };
    // The pairs lie on the edges of the classes: 32 still fits the class of 32 while 33 moves up
    // to 64, and 8092 is the largest length served while 8093 gives null.
    const Case cases[] = {{0, 32},      {32, 32},     {33, 64},  {1000, 1024},
                          {4097, 8092}, {8092, 8092}, {8093, 0}, {100000, 0}};
    for (const Case& c : cases)
    {
        KilnUI::UIStringBase* string = KilnUI::AllocateString(c.length);
        if (!c.capacity)
        {
            EXPECT_EQ(string, nullptr) << c.length;
            continue;
        }
        ASSERT_NE(string, nullptr) << c.length;
        EXPECT_EQ(string->GetCapacity(), c.capacity);
        EXPECT_EQ(string->GetLength(), 0u);
        EXPECT_EQ(string->GetKind(), KilnUI::UIStringBase::kPooledKind);
        EXPECT_EQ(string->Assign("abc", 3), 3u);
        EXPECT_STREQ(string->GetText(), "abc");
        string->Release();
    }
    // Two cases, 4097 and 8092, used this class, yet only one string was created: the first was
    // released before the second was asked for.
    EXPECT_EQ(Cache(CacheId::UIString8092).GetNumRecycled(), 1u);
    // A length of 5000 also falls into the class of 8092, so this is the string that last held
    // "abc".
    KilnUI::UIStringBase* reused = KilnUI::AllocateString(5000);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->GetText()[0], 0) << "a reused string is cleared";
    reused->Release();

    // Blocks: a request that no block has room for opens a new 4 MiB block; the older block
    // keeps its room for small objects. A request larger than a block gives null.
    KilnUI::MemBlockArray& blocks = KilnUI::GetMemBlocks();
    // The numbers below start from a single block, which the controls and strings above have
    // already opened.
    ASSERT_EQ(blocks.m_uCount, 1u);
    const uint32_t room = blocks.m_pData[0].remaining;
    // One byte more than the first block has left, so the request cannot go there.
    void* big = KilnUI::FindBlock(room + 1, 0);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(blocks.m_uCount, 2u);
    EXPECT_EQ(blocks.m_pData[1].size, KilnUI::kDefaultMemBlockSize);
    EXPECT_EQ(blocks.m_pData[0].remaining, room);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
    uint8_t* cursor = blocks.m_pData[0].cursor;
    EXPECT_EQ(KilnUI::FindBlock(7, 0), cursor) << "small objects still go to the first block";
    // Sizes are rounded up to 16, so a request for 7 bytes takes 16 from the block.
    EXPECT_EQ(blocks.m_pData[0].remaining, room - 16);
    EXPECT_EQ(KilnUI::FindBlock(KilnUI::kDefaultMemBlockSize + 1, 0), nullptr);
    // In 32-bit arithmetic, rounding this size up to 16 wraps around to 0, which would look like a
    // request that fits. It has to give null like any other size above a block.
    EXPECT_EQ(KilnUI::FindBlock(0xFFFFFFFFu, 0), nullptr);
    EXPECT_EQ(blocks.m_uCount, 2u) << "a request no block could hold opens none";
    EXPECT_EQ(KilnUI::KilnUI_UIManager::NumMemBlocks(), 2u);
    // Blocks beyond the four inline records spill to the heap and stay in order.
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(KilnUI::FindBlock(KilnUI::kDefaultMemBlockSize, 0), nullptr);
    // Each request for a full block needs an untouched one, so four requests add four blocks to
    // the two already open.
    EXPECT_EQ(blocks.m_uCount, 6u);
    // The big request of room + 1 bytes was rounded up to room + 16; with 4096 left, for example,
    // 4097 becomes 4112. That the second record still shows this proves it was carried over intact
    // when the records moved to the heap.
    EXPECT_EQ(blocks.m_pData[1].remaining, KilnUI::kDefaultMemBlockSize - (room + 16));
}

TEST_F(UIObjectModel, TouchingADestroyedControlFailsUnderTheSanitizer)
{
#if defined(__SANITIZE_ADDRESS__)
    // In this style the death test runs the test program anew for the checked statement instead of
    // going on from a bare fork, which matters once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the parent's caches do not change. The volatile
    // variable keeps the read from being optimised away. The expected report is the one for
    // poisoned memory and not for freed memory, because a destroyed control stays in its cache.
    EXPECT_DEATH(
        {
            ControlBase* control = Make();
            control->DestroyControl();
            volatile float alpha = control->GetAlpha();
            (void)alpha;
        },
        "use-after-poison");
#else
    GTEST_SKIP() << "needs AddressSanitizer";
#endif
}

TEST_F(UIObjectModel, UILockOwnerAndOrder)
{
    KilnUI::KilnUI_UIManager manager;
    // The same thread takes the lock twice, so the count rises to 2 and two releases are needed
    // before the owner goes back to 0.
    manager.GetLock();
    manager.GetLock();
    EXPECT_EQ(KilnUI::GetUILockCount(), 2);
    const int32_t self = static_cast<int32_t>(Platform::GetCurrentThreadId());
    EXPECT_EQ(KilnUI::GetUILockOwner(), self);
    // A release from a thread that does not own the lock must change neither count nor owner.
    std::thread other([] { KilnUI::ReleaseUILock(); });
    other.join();
    EXPECT_EQ(KilnUI::GetUILockCount(), 2) << "only the owner releases";
    EXPECT_EQ(KilnUI::GetUILockOwner(), self);
    manager.ReleaseLock();
    manager.ReleaseLock();
    EXPECT_EQ(KilnUI::GetUILockOwner(), 0);
    bool taken = false;
    std::thread taker([&] {
        KilnUI::ScopedUILock lock;
        taken = true;
    });
    // The join orders the thread's write before the read below, so a plain bool is enough.
    taker.join();
    EXPECT_TRUE(taken) << "a released lock can be taken by another thread";

    {
        // The owner may take the Lua lock and re-enter the UI lock.
        KilnUI::ScopedUILock ui;
        // UI lock first and Lua lock second is the order that all threads must keep.
        LuaSystem::ScopedLock lua;
        KilnUI::ScopedUILock again;
    }

    // The owner is the taking thread's own id: in another thread, and in a forked child (whose
    // id differs from the parent thread's, which has taken the lock before).
    bool ownId = false;
    std::thread owner([&] {
        KilnUI::ScopedUILock lock;
        ownId = KilnUI::GetUILockOwner() == static_cast<int32_t>(Platform::GetCurrentThreadId());
    });
    owner.join();
    EXPECT_TRUE(ownId);
    // The lock has to be free at this point, since the child gets only the forking thread and
    // nobody there could release it for another one. The join above makes sure of that.
    const pid_t child = fork();
    if (child == 0)
    {
        KilnUI::GetUILock();
        const bool own = KilnUI::GetUILockOwner() == static_cast<int32_t>(Platform::GetCurrentThreadId());
        KilnUI::ReleaseUILock();
        // Leaves by _exit, so the child neither runs the rest of the tests nor the parent's exit
        // handlers. An exit code of 0 means that both checks held.
        _exit(own && KilnUI::GetUILockOwner() == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child locks under its own id";

    // Asked for while the Lua lock is held (a script reached the UI), the UI lock still comes
    // first: no deadlock against a thread that holds the UI lock and waits for the Lua lock.
    std::atomic<bool> holding{false};
    std::thread uiFirst([&] {
        KilnUI::ScopedUILock ui;
        holding = true;
        // Keeps the UI lock for a moment, so that the main thread has time to take the Lua lock
        // and ask for the UI lock before this thread wants the Lua lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        LuaSystem::ScopedLock lua;
    });
    while (!holding)
        std::this_thread::yield();
    // Taken twice on purpose: GetUILock has to give up both levels to let the other thread in, and
    // must take both back.
    LuaSystem::Lock();
    LuaSystem::Lock();
    // If the other thread holds the UI lock, this call waits with the Lua lock given up. The other
    // thread can then take the Lua lock, finish and free both, after which this thread gets the UI
    // lock first and its two Lua levels second. Giving up only one level would leave both threads
    // waiting for ever.
    KilnUI::GetUILock();
    EXPECT_EQ(KilnUI::GetUILockOwner(), self);
    EXPECT_TRUE(LuaSystem::IsHeldByThisThread());
    LuaSystem::Unlock();
    EXPECT_TRUE(LuaSystem::IsHeldByThisThread()) << "both levels were taken back";
    KilnUI::ReleaseUILock();
    LuaSystem::Unlock();
    uiFirst.join();
    EXPECT_EQ(KilnUI::GetUILockOwner(), 0);
}

// A child placed under a new parent leaves its old parent's list: a tree shares no child, and
// destroying both parents destroys it once.
TEST_F(UIObjectModel, MovedChildLeavesItsOldParent)
{
    struct Case
    {
        // The name labels failures, and the function makes the move. The lambdas capture nothing,
        // so they convert to plain function pointers.
        const char* name;
        void (*move)(ControlBase* child, ControlBase* to);
    };
    const Case cases[] = {
        {"AddChildAtIndex", [](ControlBase* child, ControlBase* to) { to->AddChildAtIndex(child, 0); }},
        {"AddChildAtIndex past the end", [](ControlBase* child, ControlBase* to) { to->AddChildAtIndex(child, 9); }},
        {"AddChild", [](ControlBase* child, ControlBase* to) { to->AddChild(child); }},
        {"ChangeParent", [](ControlBase* child, ControlBase* to) { child->ChangeParent(to); }},
    };
    for (const Case& c : cases)
    {
        ControlBase* from = Make("from");
        ControlBase* to = Make("to");
        // Owned by its parent, so a child left in both lists would be destroyed by both parents
        // below.
        ControlBase* child = Make("c", ControlBase::OWNED_BY_PARENT);
        from->AddChild(Make("a", ControlBase::OWNED_BY_PARENT));
        from->AddChild(child);
        to->AddChild(Make("x", ControlBase::OWNED_BY_PARENT));
        c.move(child, to);
        EXPECT_EQ(ChildIds(from), "a") << c.name;
        EXPECT_EQ(child->GetParent(), to) << c.name;
        // Checks only that c is in the list, because its place depends on the way it was added.
        EXPECT_EQ(ChildIds(to).find('c') == std::string::npos, false) << c.name;
        from->DestroyControl();
        to->DestroyControl();
    }
    // Added twice to the same parent, a child stands in the list once, at the end.
    ControlBase* parent = Keep(Make("p"));
    ControlBase* child = Keep(Make("c"));
    parent->AddChild(child);
    parent->AddChild(Keep(Make("d")));
    // The list was "cd". Adding c again first takes it out and then appends it, giving "dc" and
    // not "cdc".
    parent->AddChild(child);
    EXPECT_EQ(ChildIds(parent), "dc");
}

TEST_F(UIObjectModel, DestroyingOwnsOnlyLayoutChildrenAndMuxHides)
{
    ControlBase* parent = Make("p");
    ControlBase* owned = Make("owned", ControlBase::OWNED_BY_PARENT);
    ControlBase* attached = Keep(Make("attached"));
    ControlBase* ownedGrandchild = Make("deep", ControlBase::OWNED_BY_PARENT);
    owned->AddChild(ownedGrandchild);
    parent->AddChild(owned);
    parent->AddChild(attached);

    // With null every child is hidden; with a child, that one is shown and the others stay hidden.
    parent->RequestMux(nullptr);
    EXPECT_TRUE(owned->IsHidden());
    EXPECT_TRUE(attached->IsHidden());
    parent->RequestMux(attached);
    EXPECT_TRUE(owned->IsHidden());
    EXPECT_FALSE(attached->IsHidden());

    // The four are p, owned, deep and attached. DestroyAllChildren takes owned, which takes deep
    // with it, and leaves p and attached.
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumInUse(), 4u);
    parent->DestroyAllChildren();
    EXPECT_EQ(parent->GetNumChildren(), 0);
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumInUse(), 2u) << "owned and its child are gone";
    EXPECT_EQ(attached->GetParent(), nullptr);

    ControlBase* owned2 = Make("owned2", ControlBase::OWNED_BY_PARENT);
    parent->AddChild(owned2);
    parent->AddChild(attached);
    parent->DestroyChild(attached);
    // In use are p, attached and owned2. DestroyControl on p then takes owned2 along and leaves
    // attached alone, which the fixture destroys.
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumInUse(), 3u) << "a child without the flag is only removed";
    parent->DestroyControl();
    EXPECT_EQ(Cache(CacheId::ControlBase).GetNumInUse(), 1u) << "the parent takes its layout children along";
    EXPECT_STREQ(attached->GetID(), "attached");

    // IDs and tooltips longer than a UI string leave the control without one.
    const std::string longText(10000, 'x');
    attached->SetID(longText.c_str());
    // The earlier ID "attached" is gone too: a text that does not fit clears the ID instead of
    // keeping the old one.
    EXPECT_EQ(attached->GetID(), nullptr);
    // 8091 characters and the terminator make 8092, the capacity of the largest string class.
    attached->SetToolTipString(std::string(8091, 'y').c_str());
    EXPECT_EQ(std::strlen(attached->GetToolTipString()), 8091u);
    // An empty text removes the tooltip, so the getter gives null and not "".
    attached->SetToolTipString("");
    EXPECT_EQ(attached->GetToolTipString(), nullptr);
}

namespace
{
// A static list, because the log callback is a plain function that can carry no state of its own.
std::vector<std::string>& UILogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

void CaptureUILog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string(name) == u"UserInterface.log")
        UILogLines().emplace_back(static_cast<const char*>(text), length);
}

// Fills the thunk slots of the descriptor entries below. The test only counts entries and never
// calls it; 0 is the number of results a Lua C function reports.
int NoThunk(lua_State*)
{
    return 0;
}
} // namespace

TEST_F(UIObjectModel, LimitsAreLoggedNotOverrun)
{
    // The list is static and may still hold lines from an earlier run of the test.
    UILogLines().clear();
    EXP_SetLogEventCallback(&CaptureUILog);

    // A descriptor keeps 128 methods; the 129th is dropped with one line.
    static TypeExposures::TypeDescriptor s_descriptor{};
    TypeExposures::SetTypeName(s_descriptor, "Crowded");
    EXPECT_STREQ(s_descriptor.m_szConstTypeName, "const Crowded");
    // All 129 entries have the same name. Equal names are neither merged nor refused, so only the
    // limit stops the count at 128.
    for (int i = 0; i < 129; ++i)
        TypeExposures::AddEntry(s_descriptor, {"Method", -1, &NoThunk, &NoThunk, 0});
    EXPECT_EQ(s_descriptor.m_uNumEntries, 128u);

    // An ID longer than the largest UI string leaves none, with its length in the log.
    ControlBase* control = Keep(Make("kept"));
    control->SetID(std::string(10000, 'x').c_str());
    EXPECT_EQ(control->GetID(), nullptr);

    // Removed before the ASSERT, so a failure there cannot leave the capture installed for later
    // tests.
    EXP_SetLogEventCallback(nullptr);
    // One line for each limit, in the order they were reached; the 128 entries that fitted logged
    // nothing here.
    ASSERT_EQ(UILogLines().size(), 2u);
    EXPECT_NE(UILogLines()[0].find("Crowded: method Method dropped"), std::string::npos) << UILogLines()[0];
    EXPECT_NE(UILogLines()[1].find("ID of 10000 characters"), std::string::npos) << UILogLines()[1];
}
