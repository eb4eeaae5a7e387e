// The listener list and Events::DispatchEvent on a private descriptor.
#include "Events/Core/Dispatch.h"
#include "Events/Core/ListenerList.h"
#include "Events/Core/SpinWord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Events::ListenerDelegate;
using Events::ListenerList;

// A test event: a descriptor with its own list and lock, and listeners that log their name
// and may run an action.
struct Bench
{
    // Zeroed here and given its listener list by the constructor, so `List()` can be used before
    // anything has been added.
    Events::EventDescriptor m_Descriptor{};
    uint32_t m_uLock = 0;
    // One letter per listener call in call order, so a single string comparison checks both who
    // was called and when.
    std::string m_Calls;

    Bench() { Events::RegisterDescriptor(m_Descriptor, nullptr); }
    ~Bench() { Events::DestroyDescriptor(&m_Descriptor); }
    ListenerList& List() { return *m_Descriptor.m_pListeners; }

    // Returns the index of the slot the listener was put in.
    uint32_t Add(ListenerDelegate d) { return Events::AddListener(m_Descriptor, m_uLock, d); }
    // Returns 0 when the slot is unlinked at once, and 1 when a listener removes itself during its
    // own call and the slot has to wait for the dispatch to end.
    uint32_t Remove(ListenerDelegate d) { return Events::RemoveListener(&m_Descriptor, m_uLock, d); }
    // The bench itself is the payload, which is how a called listener gets back to the log and the
    // list.
    void Dispatch() { Events::DispatchEvent(this, &m_Descriptor, m_uLock); }

    // Linked slot indices from the head.
    std::vector<uint32_t> Linked()
    {
        // Follows the links and not the array order. Slots that were emptied during a dispatch but
        // not yet unlinked still appear here.
        std::vector<uint32_t> indices;
        for (uint32_t i = List().m_uHead; i != ListenerList::END; i = List().m_pSlots[i].m_uNext)
            indices.push_back(i);
        return indices;
    }
};

// The delegate keeps the address of this object. The tests therefore give their vectors the full
// size before subscribing and don't grow them afterwards.
struct Listener
{
    char m_cName = '?';
    std::function<void(Bench&)> m_Action;
    void Call(const void* payload)
    {
        auto* bench = static_cast<Bench*>(const_cast<void*>(payload));
        // Logged before the action runs, so a nested dispatch started by the action writes its
        // letters after this one.
        bench->m_Calls += m_cName;
        if (m_Action)
            m_Action(*bench);
    }
    ListenerDelegate Delegate() { return ListenerDelegate::Bind<&Listener::Call>(this); }
};

struct Case
{
    const char* m_pName;
    std::function<void(Bench&, std::vector<Listener>&)> m_Run;
    const char* m_pExpectedCalls;
};

} // namespace

TEST(ListenerList, DispatchCases)
{
    const Case cases[] = {
        {"order A, B, C",
         [](Bench& b, std::vector<Listener>& l) {
             for (int i = 0; i < 3; ++i)
                 b.Add(l[i].Delegate());
             b.Dispatch();
         },
         "ABC"},
        {"remove B then add D takes B's slot",
         [](Bench& b, std::vector<Listener>& l) {
             for (int i = 0; i < 3; ++i)
                 b.Add(l[i].Delegate());
             EXPECT_EQ(b.Remove(l[1].Delegate()), 0u);
             // D takes the freed slot 1 but is linked at the tail. Call order follows the links,
             // so the result is ACD and not ADC.
             EXPECT_EQ(b.Add(l[3].Delegate()), 1u);
             b.Dispatch();
         },
         "ACD"},
        {"self-removal finishes, then is gone and its slot free",
         [](Bench& b, std::vector<Listener>& l) {
             b.Add(l[0].Delegate());
             b.Add(l[1].Delegate());
             b.Add(l[2].Delegate());
             // B's slot is still in use by the running walk, so the removal answers 1 and the slot
             // is freed when the dispatch ends. The first dispatch gives ABC, the second AC.
             l[1].m_Action = [&l](Bench& bench) { EXPECT_EQ(bench.Remove(l[1].Delegate()), 1u); };
             b.Dispatch();
             EXPECT_EQ(b.List().m_uFreeHead, 1u);
             EXPECT_EQ(b.List().m_uCount, 2u);
             b.Dispatch();
         },
         "ABCAC"},
        {"removing a later listener skips it",
         [](Bench& b, std::vector<Listener>& l) {
             for (int i = 0; i < 3; ++i)
                 b.Add(l[i].Delegate());
             // C's slot is emptied before the walk gets to it, so C is left out of the same
             // dispatch that removed it.
             l[0].m_Action = [&l](Bench& bench) { bench.Remove(l[2].Delegate()); };
             b.Dispatch();
         },
         "AB"},
        {"several emptied including the last two",
         [](Bench& b, std::vector<Listener>& l) {
             for (int i = 0; i < 5; ++i)
                 b.Add(l[i].Delegate());
             l[0].m_Action = [&l](Bench& bench) {
                 bench.Remove(l[1].Delegate());
                 bench.Remove(l[3].Delegate());
                 bench.Remove(l[4].Delegate());
             };
             b.Dispatch();
             EXPECT_EQ(b.List().m_uCount, 2u);
             // Slots 0 and 2 remain. This is a number of occupied slots and not the highest index
             // plus one, which would be 3.
             EXPECT_EQ(b.List().m_uSlotsInUse, 2u);
             EXPECT_EQ(b.Linked(), (std::vector<uint32_t>{0, 2}));
             // The tail was slot 4. With 3 and 4 both gone it has to move back to 2, or a later
             // add would link behind a freed slot.
             EXPECT_EQ(b.List().m_uTail, 2u);
             EXPECT_EQ(b.List().m_uFlags, 0);
         },
         "AC"},
        {"add during dispatch, doubling the array, is called in the same dispatch",
         [](Bench& b, std::vector<Listener>& l) {
             b.Add(l[0].Delegate());
             b.Add(l[1].Delegate()); // capacity 2, full
             // The array is replaced while the walk stands on B. The walk must go on through the
             // new array and read B's link after the call, or C would not be reached.
             l[1].m_Action = [&l](Bench& bench) {
                 bench.Add(l[2].Delegate());
                 EXPECT_EQ(bench.List().m_uCapacity, 4u);
             };
             b.Dispatch();
         },
         "ABC"},
        {"duplicate subscribed twice, removed once, called once",
         [](Bench& b, std::vector<Listener>& l) {
             // Nothing filters duplicates: the same delegate takes two slots and is called twice.
             // One removal takes out one of them, so the dispatches give AA and then A.
             b.Add(l[0].Delegate());
             b.Add(l[0].Delegate());
             b.Dispatch();
             b.Remove(l[0].Delegate());
             b.Dispatch();
         },
         "AAA"},
        {"nested dispatch compacts only when the outermost ends",
         [](Bench& b, std::vector<Listener>& l) {
             b.Add(l[0].Delegate());
             b.Add(l[1].Delegate());
             b.Add(l[2].Delegate());
             int depth = 0;
             // `depth` is captured by value in a mutable lambda, so the stored copy keeps counting
             // between calls and only A's first call starts the nested dispatch. The outer walk
             // logs A, the nested one A and C with B already emptied, then the outer one C: AACC.
             l[0].m_Action = [&l, depth](Bench& bench) mutable {
                 if (depth++ == 0)
                 {
                     bench.Remove(l[1].Delegate());
                     bench.Dispatch();
                     EXPECT_EQ(bench.List().m_uCount, 3u); // still waiting for the outer end
                 }
             };
             b.Dispatch();
             // With the outermost dispatch over, B's slot has been unlinked and the count drops
             // from 3 to 2.
             EXPECT_EQ(b.List().m_uCount, 2u);
         },
         "AACC"},
        {"no listeners: callbacks only", [](Bench& b, std::vector<Listener>&) { b.Dispatch(); }, ""},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // A fresh bench and five listeners named A to E for each case, so no slot, link or action
        // carries over.
        Bench bench;
        std::vector<Listener> listeners(5);
        for (int i = 0; i < 5; ++i)
            listeners[i].m_cName = char('A' + i);
        c.m_Run(bench, listeners);
        EXPECT_EQ(bench.m_Calls, c.m_pExpectedCalls);
    }
}

TEST(ListenerList, FreeChainPrefersTheLowestFreedSlot)
{
    for (const bool fiveFirst : {true, false})
    {
        SCOPED_TRACE(fiveFirst ? "free 5 then 9" : "free 9 then 5");
        Bench bench;
        std::vector<Listener> listeners(10);
        for (auto& l : listeners)
            bench.Add(l.Delegate());
        // The ten listeners fill slots 0 to 9. Slots 5 and 9 are freed in either order, and the
        // next adds must get 5 and then 9 both times.
        bench.Remove(listeners[fiveFirst ? 5 : 9].Delegate());
        bench.Remove(listeners[fiveFirst ? 9 : 5].Delegate());
        Listener extra;
        EXPECT_EQ(bench.Add(extra.Delegate()), 5u);
        EXPECT_EQ(bench.Add(extra.Delegate()), 9u);
        // With the free slots used up, the next add takes the first slot beyond the original ten.
        EXPECT_EQ(bench.Add(extra.Delegate()), 10u);
    }
}

TEST(ListenerList, GrowsByDoubling)
{
    Bench bench;
    Listener l;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        bench.Add(l.Delegate());
        capacities.push_back(bench.List().m_uCapacity);
    }
    // The array doubles only when it is full: the third add grows it from 2 to 4, the fourth still
    // fits, and the fifth makes it 8.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8}));
}

TEST(ListenerList, CallbacksRunAroundTheListeners)
{
    Bench bench;
    Listener a;
    a.m_cName = 'A';
    bench.Add(a.Delegate());
    // The callbacks are lambdas without captures, so they reach the log through a static pointer
    // that is set before the first dispatch.
    static std::string* s_pCalls = nullptr;
    s_pCalls = &bench.m_Calls;
    Events::EventCallback pre{nullptr, [](void*, void*) { *s_pCalls += '<'; }};
    Events::EventCallback post = Events::MakeCallback([](void*) { *s_pCalls += '>'; });
    // The descriptor stores the address of the local `pre`, so `pre` must outlive the dispatches
    // that use it. The pointer is cleared again below.
    bench.m_Descriptor.m_pPreDispatch = &pre;
    ASSERT_TRUE(Events::SetPostDispatchCallback(bench.m_Descriptor, bench.m_uLock, post));
    bench.Dispatch();
    bench.m_Descriptor.m_pPreDispatch = nullptr;
    Events::ClearPostDispatchCallback(bench.m_Descriptor, bench.m_uLock);
    bench.Dispatch();
    // The first dispatch gives `<A>`. The second runs with both callbacks cleared and adds only A.
    EXPECT_EQ(bench.m_Calls, "<A>A");
}

TEST(ListenerList, RemovalFromAnotherThreadWhileIdleUnlinksAtOnce)
{
    Bench bench;
    std::vector<Listener> listeners(3);
    for (auto& l : listeners)
        bench.Add(l.Delegate());
    // Starts at a value the checks don't expect, so the 0 below must have been written by the
    // thread.
    uint32_t result = 99;
    // The thread is joined at once, so the removal overlaps no dispatch and `result` can be read
    // without further synchronisation.
    std::thread([&] { result = bench.Remove(listeners[1].Delegate()); }).join();
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(bench.Linked(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(bench.List().m_uFreeHead, 1u);
}

// A thread subscribing while the list is dispatched waits for the dispatch to end, so the
// slot array never moves under the walk (run under the sanitizers).
TEST(ListenerList, SubscribingFromAnotherThreadDuringDispatchIsSafe)
{
    Bench bench;
    Listener first;
    bench.Add(first.Delegate());
    std::atomic<bool> done{false};
    // Sized before the thread starts, because the delegates point at the elements.
    std::vector<Listener> added(1000);
    std::thread subscriber([&] {
        for (auto& l : added)
            bench.Add(l.Delegate());
        done = true;
    });
    int dispatches = 0;
    // At least ten dispatches run even if the subscriber finishes early.
    while (!done || dispatches < 10)
    {
        bench.Dispatch();
        ++dispatches;
    }
    subscriber.join();
    // How many calls the overlapping dispatches made depends on timing, so the log is emptied and
    // one quiet dispatch is counted: the first listener plus 1000 added ones.
    bench.m_Calls.clear();
    bench.Dispatch();
    EXPECT_EQ(bench.m_Calls.size(), 1001u);
}

// A removal that must not wait (its caller may hold a lock a listener of the running
// dispatch waits for) empties the slot during another thread's dispatch; the slot leaves
// when that dispatch ends. While idle it unlinks at once.
TEST(ListenerList, RemovalWithoutWaitingLeavesWithAnotherThreadsDispatch)
{
    Bench bench;
    std::vector<Listener> listeners(3);
    listeners[0].m_cName = 'A';
    listeners[1].m_cName = 'B';
    listeners[2].m_cName = 'C';
    std::atomic<bool> inside{false}, release{false};
    // A reports that it is running and then spins, which holds the other thread's dispatch open
    // until `release` is set. The checks in between therefore don't depend on timing.
    listeners[0].m_Action = [&](Bench&) {
        inside = true;
        while (!release)
            std::this_thread::yield();
    };
    for (auto& l : listeners)
        bench.Add(l.Delegate());

    std::thread dispatcher([&] { bench.Dispatch(); });
    while (!inside)
        std::this_thread::yield();
    EXPECT_TRUE(Events::IsDispatching(&bench.m_Descriptor, bench.m_uLock));
    // True means the slot has to wait for the running dispatch. False, as further down, means
    // nothing is left waiting: the slot was unlinked at once or the listener wasn't found.
    EXPECT_TRUE(Events::RemoveListenerNoWait(&bench.m_Descriptor, bench.m_uLock, listeners[1].Delegate()));
    EXPECT_TRUE(bench.List().m_pSlots[1].IsEmptied());
    // The emptied slot stays linked so that the walk standing on slot 0 can still follow its links
    // through slot 1 to slot 2.
    EXPECT_EQ(bench.Linked(), (std::vector<uint32_t>{0, 1, 2}));
    // Has to come before the join, as A does not return until it sees this.
    release = true;
    dispatcher.join();
    EXPECT_EQ(bench.m_Calls, "AC");
    EXPECT_EQ(bench.Linked(), (std::vector<uint32_t>{0, 2}));
    EXPECT_FALSE(Events::IsDispatching(&bench.m_Descriptor, bench.m_uLock));

    listeners[0].m_Action = nullptr;
    EXPECT_FALSE(Events::RemoveListenerNoWait(&bench.m_Descriptor, bench.m_uLock, listeners[2].Delegate()));
    // The second removal of the same listener finds nothing and gives false as well.
    EXPECT_FALSE(Events::RemoveListenerNoWait(&bench.m_Descriptor, bench.m_uLock, listeners[2].Delegate()));
    EXPECT_EQ(bench.Linked(), (std::vector<uint32_t>{0}));
}

TEST(ListenerList, AddingWithoutWaitingJoinsAfterAnotherThreadsDispatch)
{
    Bench bench;
    std::vector<Listener> listeners(4);
    for (int i = 0; i < 4; ++i)
        listeners[i].m_cName = char('A' + i);
    std::atomic<bool> inside{false}, release{false};
    listeners[0].m_Action = [&](Bench&) {
        inside = true;
        while (!release)
            std::this_thread::yield();
    };
    bench.Add(listeners[0].Delegate());

    std::thread dispatcher([&] { bench.Dispatch(); });
    while (!inside)
        std::this_thread::yield();
    // Queued behind the running dispatch, in order; one queued add is taken back.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Events::AddListenerNoWait(&bench.m_Descriptor, bench.m_uLock, listeners[i].Delegate()));
    // C is still only queued, so it is dropped from the pending adds and no slot has to wait.
    EXPECT_FALSE(Events::RemoveListenerNoWait(&bench.m_Descriptor, bench.m_uLock, listeners[2].Delegate()));
    EXPECT_EQ(bench.Linked(), (std::vector<uint32_t>{0}));
    release = true;
    dispatcher.join();
    EXPECT_EQ(bench.m_Calls, "A");
    // B and D are linked when the dispatch ends, in the order they were queued. With C withdrawn
    // they take slots 1 and 2.
    EXPECT_EQ(bench.Linked(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(bench.List().m_pPendingAdds, nullptr);
    listeners[0].m_Action = nullptr;
    bench.Dispatch();
    // The first A comes from the dispatch that was held open, and ABD from this one.
    EXPECT_EQ(bench.m_Calls, "AABD");

    // Idle, or from the dispatching thread itself: linked at once (called in that dispatch).
    listeners[1].m_Action = [&](Bench& b) {
        EXPECT_TRUE(Events::AddListenerNoWait(&b.m_Descriptor, b.m_uLock, listeners[2].Delegate()));
    };
    bench.m_Calls.clear();
    bench.Dispatch();
    // B adds C while D is still ahead of the walk. C is linked behind D and called last in the
    // same dispatch.
    EXPECT_EQ(bench.m_Calls, "ABDC");
    EXPECT_FALSE(Events::AddListenerNoWait(nullptr, bench.m_uLock, listeners[2].Delegate()));
}

TEST(ListenerList, AQueuedAddLeftAtDestructionIsFreed)
{
    // ASan reports the node if the list forgets it.
    Bench bench;
    Listener a;
    // Makes the list look as if another thread were dispatching: a depth above 0 and a thread id
    // that differs from this one. The add is therefore queued instead of linked.
    bench.List().m_uDispatchDepth = 1;
    bench.List().m_uDispatchThread = Events::CurrentThreadId() + 1;
    EXPECT_TRUE(Events::AddListenerNoWait(&bench.m_Descriptor, bench.m_uLock, a.Delegate()));
    EXPECT_NE(bench.List().m_pPendingAdds, nullptr);
    // Puts the list back to idle while the add is still queued, so the bench's destructor is what
    // has to free it.
    bench.List().m_uDispatchDepth = 0;
}

TEST(ListenerList, LinkAfterCases)
{
    constexpr uint32_t kEnd = ListenerList::END;
    constexpr uint32_t kInUse = Events::ListenerSlot::kInUse;
    struct LinkCase
    {
        const char* name;
        uint32_t slot, after;
        // next and previous-with-flag of slots 0..2 afterwards
        uint32_t next[3];
        // One word holds both the previous index and the in-use flag, so linking must replace the
        // index bits and leave the flag bit alone.
        uint32_t previous[3];
    };
    // Before each case: slot 0 -> slot 1 linked, both in use; slot 2 fresh, in use; slot 1's
    // flag is left clear to show that the flags are kept as they are.
    const LinkCase cases[] = {
        {"after the end marker: a one-slot chain", 2, kEnd, {1, kEnd, kEnd}, {kInUse | kEnd, 0, kInUse | kEnd}},
        {"after the tail", 2, 1, {1, 2, kEnd}, {kInUse | kEnd, 0, kInUse | 1}},
        {"between two slots", 2, 0, {2, kEnd, 1}, {kInUse | kEnd, 2, kInUse | 0}},
    };
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Events::ListenerSlot slots[3] = {};
        slots[0] = {1, kInUse | kEnd, nullptr, nullptr};
        slots[1] = {kEnd, 0, nullptr, nullptr};
        // Slot 2 starts with the meaningless links 7 and 5, so a link that is not overwritten
        // shows up in the comparison.
        slots[2] = {7, kInUse | 5, nullptr, nullptr};
        ListenerList list{};
        list.Initialize();
        list.m_pSlots = slots;
        // Linking slot 2 after slot 0 turns 0 -> 1 into 0 -> 2 -> 1. Slot 1's previous becomes 2
        // with its flag still clear, and slot 2's becomes 0 with its flag still set.
        list.LinkAfter(c.slot, c.after);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(slots[i].m_uNext, c.next[i]) << i;
            EXPECT_EQ(slots[i].m_uPreviousAndInUse, c.previous[i]) << i;
        }
        // The list's own head and tail are the caller's.
        EXPECT_EQ(list.m_uHead, kEnd);
        EXPECT_EQ(list.m_uTail, kEnd);
        // The array lives on the stack and was only lent to the list, so it is taken away before
        // the list is destroyed.
        list.m_pSlots = nullptr;
    }
}
