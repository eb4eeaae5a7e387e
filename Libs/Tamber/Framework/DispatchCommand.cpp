/*
 * Queues results, events and UI items and hands them to registered handlers when a thread pumps.
 * The add methods build a CommandItem and pass it to queueItem; processCommands pops items, finds
 * the handler by the id in the target word and runs the item's callback after it. A poster may
 * block until its item is done. The mark waitForEventHandler then settles who frees the item: both
 * sides exchange it with 0, and the one that finds 0 already there frees it. While m_eventPending
 * is set, an unrestricted pump returns without delivering.
 */
#include "Tamber/Framework/DispatchCommand.h"

#include <initializer_list>
#include <new>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/Thread.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/ThreadManager.h"

namespace tamber {
namespace {

// Indexed by item type minus 1, so the order has to follow the types 1 to 5.
constexpr uint32_t kTypeBit[5] = {kPumpResults, kPumpEvents, kPumpUi, kPumpTimedUi, kPumpReserved};

// Some but not all type bits: only those types pass.
bool FilterActive(uint32_t flags)
{
    const uint32_t bits = flags & kPumpTypeBits;
    return bits != 0 && bits != kPumpTypeBits;
}

// A filtered pump that still lets UI items through is restricted; it runs while an event is held.
bool Restricted(uint32_t flags)
{
    // FilterActive is needed here: flags without any type bit mean no filter, yet they would pass
    // the UI test alone and count as restricted.
    return FilterActive(flags) && (flags & (kPumpUi | kPumpTimedUi)) == 0;
}

bool TypePasses(uint32_t flags, int32_t type)
{
    if (type < 1 || type > 5)
        return false;
    return !FilterActive(flags) || (flags & kTypeBit[type - 1]) != 0;
}

string* CopyString(const string& source)
{
    // Built in raw memory with placement new, so it has to be destroyed through DestroyString and
    // not with delete.
    void* block = allocateWithRetry(sizeof(string));
    return block != nullptr ? new (block) string(source) : nullptr;
}

void DestroyString(string* text)
{
    if (text == nullptr)
        return;
    text->~string();
    freeMemory(text);
}

// A wait ends when the process exits or the SDK shuts down, whatever it waits for.
bool WaitAbandoned()
{
    return Global::isExiting() || Global::isShuttingDown();
}

} // namespace

// The id goes into the top byte and the low 24 bits of the result below it: id 3 with result -1
// gives 0x03FFFFFF. An id out of range is packed as 0.
int32_t packResult(int32_t id, int32_t result)
{
    const uint32_t idBits = id > 0 && id <= DISPATCH_COMMAND_MAX_DISPATCHERS ? static_cast<uint32_t>(id) : 0u;
    return static_cast<int32_t>((idBits << 24) | (static_cast<uint32_t>(result) & 0xFFFFFFu));
}

int32_t DispatchCommand::CommandItem::id() const
{
    const int32_t id = static_cast<int32_t>(target >> 24);
    // An id above the limit reads as 0, which matches no handler slot.
    return id > DISPATCH_COMMAND_MAX_DISPATCHERS ? 0 : id;
}

int32_t DispatchCommand::CommandItem::state() const
{
    // Bit 23 is the sign of the 24-bit state: 0xFFFFFF reads back as -1, and only states from 0 to
    // 0x7FFFFF come back as the positive number that was stored.
    const uint32_t low = target & 0xFFFFFFu;
    return (low & 0x800000u) != 0 ? static_cast<int32_t>(low | 0xFF000000u) : static_cast<int32_t>(low);
}

DispatchCommand::CommandItem* DispatchCommand::CommandItem::create()
{
    void* block = allocateWithRetry(sizeof(CommandItem));
    return block != nullptr ? new (block) CommandItem() : nullptr;
}

void DispatchCommand::CommandItem::release(CommandItem* item)
{
    if (item == nullptr)
        return;
    // Strings are freed up to the first null, so the list must have no gaps. Borrowed strings and
    // containers are left to the poster, and userData is never freed here.
    if (item->ownsStrings)
        for (string*& text : item->strings) {
            if (text == nullptr)
                break;
            DestroyString(text);
            text = nullptr;
        }
    if (item->ownsContainer)
        Container::destroy(item->container);
    item->~CommandItem();
    freeMemory(item);
}

int32_t DispatchCommand::Handler::handleCallback(int32_t, int32_t command, int32_t packedResult, void* userData,
                                                 Callback callback)
{
    return callback != nullptr ? callback(command, packedResult, userData) : packedResult;
}

DispatchCommand::DispatchCommand()
{
    // Made first, so it outlives the queue that logs into it.
    Logger::GetInstance();
}

DispatchCommand::~DispatchCommand()
{
    deinit();
    m_dispatchQueue.clear();
}

void DispatchCommand::init()
{
    if (initialized.load())
        return;
    dispatcherLock.init();
    stopping.store(false);
    waiting.store(false);
    currentCommand = nullptr;
    heldCommand = nullptr;
    // Set last, because the other methods test this flag before they use the state reset above.
    initialized.store(true);
}

void DispatchCommand::deinit()
{
    if (!initialized.load())
        return;
    // Blocked posters are told to stop, then given time to leave: they notice the flag after their
    // next sleep and clear waiting, which ends this loop.
    if (!Global::isExiting() && !stopping.load() && waiting.load()) {
        stopping.store(true);
        while (waiting.load() && !Global::isExiting())
            Thread::sleep(100);
    }
    // A pump holds this lock for its whole run, so teardown waits here for one on another thread
    // to finish.
    ScopedLock hold(dispatcherLock);
    for (int32_t slot = 0; slot < handlerCount; ++slot)
        removeHandlerAt(slot);
    // Reset only after the loop, since removeHandlerAt rejects slots at or beyond the count. For
    // the same reason initialized is cleared at the very end.
    handlerCount = 0;
    waiting.store(false);
    // Both pointers may name the same item; the second is then replaced by null so the item is not
    // handled twice. An item whose poster still waits is left for that poster to free.
    for (CommandItem* item : {heldCommand, currentCommand == heldCommand ? nullptr : currentCommand})
        if (item != nullptr && item->waitForEventHandler.exchange(0) == 0)
            CommandItem::release(item);
    heldCommand = nullptr;
    currentCommand = nullptr;
    // Removing the handlers has already discarded the items for their ids, so what remains belongs
    // to ids without a slot.
    if (m_dispatchQueue.size() != 0) {
        Asserter::fail("m_dispatchQueue.size() == 0", __LINE__, "DispatchCommand.cpp", "%s", "");
        CommandItem* item = nullptr;
        while (m_dispatchQueue.pop_front(item))
            if (item != nullptr && item->waitForEventHandler.exchange(0) == 0)
                CommandItem::release(item);
    }
    m_dispatchQueue.clear();
    m_eventPending.store(false);
    initialized.store(false);
}

// The id is the slot index plus 1, and 0 means failure. Registering a handler again returns its
// existing id and leaves its API type unchanged.
int32_t DispatchCommand::addHandler(Handler* handler, int32_t apiType)
{
    ScopedLock hold(dispatcherLock);
    if (!initialized.load() || handler == nullptr)
        return 0;
    for (int32_t slot = 0; slot < handlerCount; ++slot)
        if (handlers[slot].handler == handler)
            return slot + 1;
    // Slots emptied by removal are reused before the table grows.
    for (int32_t slot = 0; slot < handlerCount; ++slot)
        if (handlers[slot].handler == nullptr) {
            handlers[slot] = Slot{handler, apiType};
            return slot + 1;
        }
    // Id 16 stays addressable but is never handed out.
    if (handlerCount >= DISPATCH_COMMAND_MAX_DISPATCHERS - 1)
        return 0;
    handlers[handlerCount] = Slot{handler, apiType};
    return ++handlerCount;
}

bool DispatchCommand::removeHandler(Handler* handler)
{
    ScopedLock hold(dispatcherLock);
    if (!initialized.load() || handler == nullptr)
        return false;
    for (int32_t slot = 0; slot < handlerCount; ++slot)
        if (handlers[slot].handler == handler)
            return removeHandlerAt(slot);
    return false;
}

// The slot is emptied but handlerCount stays, so the ids of the other handlers do not shift.
// Callers may already hold the lock, which is recursive.
bool DispatchCommand::removeHandlerAt(int32_t slot)
{
    ScopedLock hold(dispatcherLock);
    if (!initialized.load() || slot < 0 || slot >= handlerCount)
        return false;
    handlers[slot] = Slot{};
    // Without this, a handler registered later in the same slot would receive items meant for the
    // old one.
    discardItemsFor(slot + 1);
    return true;
}

int32_t DispatchCommand::getApiType(int32_t id)
{
    ScopedLock hold(dispatcherLock);
    return id >= 1 && id <= handlerCount ? handlers[id - 1].apiType : 0;
}

bool DispatchCommand::hasHandler(int32_t id)
{
    ScopedLock hold(dispatcherLock);
    return id >= 1 && id <= handlerCount && handlers[id - 1].handler != nullptr;
}

void DispatchCommand::discardItemsFor(int32_t id)
{
    m_dispatchQueue.lock();
    for (auto* node = m_dispatchQueue.begin(); node != nullptr;) {
        // Read before the erase, after which the node can no longer be followed.
        auto* next = node->next;
        CommandItem* item = node->value;
        if (item != nullptr && item->id() == id) {
            m_dispatchQueue.erase(node);
            // A waiting poster frees its own item once told it is done.
            item->queued.store(false);
            // Whoever clears the wait mark second frees the item.
            if (item->waitForEventHandler.exchange(0) == 0)
                CommandItem::release(item);
        }
        node = next;
    }
    m_dispatchQueue.unlock();
}

bool DispatchCommand::checkTarget(int32_t id, int32_t state)
{
    if (id > 0 && state >= 0 && id <= DISPATCH_COMMAND_MAX_DISPATCHERS)
        return true;
    Asserter::fail("id > 0 && state >= 0 && id <= DISPATCH_COMMAND_MAX_DISPATCHERS", __LINE__, "DispatchCommand.cpp",
                   "%s", "");
    return false;
}

bool DispatchCommand::mayWait() const
{
    // Only a worker thread can wait: on the pumping thread the wait would wait for itself.
    return ThreadManager::isOfType(TT_ThreadCommand) || ThreadManager::isOfType(TT_TimerCommand);
}

bool DispatchCommand::addCommand(uint32_t callFlags, int32_t value, int32_t state, int32_t id, int32_t command,
                                 int32_t result, bool wait, void* userData, Callback callback)
{
    if (!initialized.load() || (callFlags & kCallInternal) != 0)
        return false;
    if (!checkTarget(id, state))
        return false;
    CommandItem* item = CommandItem::create();
    if (item == nullptr)
        return false;
    item->type = kResult;
    // Id 3 with state 5 gives 0x03000005; id and state take the word apart again.
    item->target = (static_cast<uint32_t>(id) << 24) | (static_cast<uint32_t>(state) & 0xFFFFFFu);
    item->value = value;
    item->command = command;
    item->result = result;
    item->userData = userData;
    item->callback = callback;
    item->hasCallback = true;
    // Results are pushed to the front, so they overtake queued events and UI items, and the newest
    // result comes out first.
    return queueItem(item, true, wait);
}

// A waiting poster stays blocked while its strings are in use, so they are borrowed; otherwise the
// item needs its own copies. At most eight are taken, ending at the first null.
void DispatchCommand::fillStrings(CommandItem& item, string** strings, bool wait)
{
    if (strings == nullptr)
        return;
    item.ownsStrings = !wait;
    // A copy that cannot be made ends the list there, so the owned strings stay null-terminated.
    for (int32_t i = 0; i < 8 && strings[i] != nullptr; ++i)
        if ((item.strings[i] = wait ? strings[i] : CopyString(*strings[i])) == nullptr)
            break;
}

// A given container belongs to the item from here on. Otherwise it is copied for a poster that
// moves on and borrowed from one that waits. If the copy fails, the item carries no container.
void DispatchCommand::fillContainer(CommandItem& item, Container* container, bool wait, bool giveContainer)
{
    if (container == nullptr)
        return;
    if (giveContainer) {
        item.container = container;
        item.ownsContainer = true;
    } else if (!wait) {
        item.container = Container::createCopy(*container);
        item.ownsContainer = item.container != nullptr;
    } else {
        item.container = container;
    }
}

bool DispatchCommand::AddEventCommand(int32_t value, int32_t state, int32_t id, int32_t level, bool wait,
                                      Container* container, string** strings, bool giveContainer)
{
    if (!initialized.load() || !checkTarget(id, state))
        return false;
    CommandItem* item = CommandItem::create();
    if (item == nullptr)
        return false;
    item->type = kEvent;
    item->target = (static_cast<uint32_t>(id) << 24) | (static_cast<uint32_t>(state) & 0xFFFFFFu);
    item->value = value;
    item->level = level;
    // The result reported if the handler writes no other; for id 3 it is packed as 0x03FFFFFF.
    item->result = -1;
    fillContainer(*item, container, wait, giveContainer);
    fillStrings(*item, strings, wait);
    return queueItem(item, false, wait);
}

bool DispatchCommand::AddUICommand(int32_t value, int32_t state, int32_t id, bool wait, Container* container,
                                   Container* secondContainer, string** strings, bool giveContainer)
{
    if (!initialized.load() || !checkTarget(id, state))
        return false;
    if (m_eventPending.load()) {
        Logger::log(2, "AddUICommand: Adding new UI while existing UI not finished");
        // Holds the poster back until the pending event is completed. The wait can also end early,
        // on shutdown or without a live command thread, and the method carries on either way.
        waitForHeldEvent();
    }
    CommandItem* item = CommandItem::create();
    if (item == nullptr)
        return false;
    item->type = kUi;
    item->target = (static_cast<uint32_t>(id) << 24) | (static_cast<uint32_t>(state) & 0xFFFFFFu);
    item->value = value;
    item->result = -1;
    // Neither copied nor owned, so the second container has to outlive the item.
    // SetDispatchEventComplete merges the application's answer into it.
    item->userData = secondContainer;
    fillContainer(*item, container, wait, giveContainer);
    fillStrings(*item, strings, wait);
    return queueItem(item, false, wait);
}

bool DispatchCommand::AddTimedUICommand(int32_t value, int32_t state, int32_t id, bool wait, string** strings,
                                        bool uiFlag, float uiTime, bool atFront)
{
    if (!initialized.load() || !checkTarget(id, state))
        return false;
    if (m_eventPending.load()) {
        Logger::log(2, "AddTimedUICommand: Adding new UI while existing UI not finished");
        waitForHeldEvent();
    }
    CommandItem* item = CommandItem::create();
    if (item == nullptr)
        return false;
    item->type = kTimedUi;
    item->target = (static_cast<uint32_t>(id) << 24) | (static_cast<uint32_t>(state) & 0xFFFFFFu);
    item->value = value;
    item->result = -1;
    item->uiFlag = uiFlag;
    item->uiTime = uiTime;
    fillStrings(*item, strings, wait);
    return queueItem(item, atFront, wait);
}

// Takes ownership of the item: each failure path releases it, so callers must not touch it
// afterwards. With wait set, the call returns only when the item is done or the wait is given up.
bool DispatchCommand::queueItem(CommandItem* item, bool atFront, bool wait)
{
    if (wait && !mayWait()) {
        Asserter::fail("tamber::ThreadManager::isOfType( tamber::TT_ThreadCommand )", __LINE__, "DispatchCommand.cpp",
                       "%s", "");
        CommandItem::release(item);
        return false;
    }
    // Both marks are set before the push, because another thread may pump the item as soon as it
    // is in the queue.
    item->queued.store(true);
    item->waitForEventHandler.store(wait ? 1 : 0);
    if (!dispatcherLock.lock()) {
        CommandItem::release(item);
        return false;
    }
    // The lock is recursive, so a handler can post from inside a running pump; a poster on another
    // thread blocks here until that pump ends.
    auto* node = atFront ? m_dispatchQueue.push_front(item) : m_dispatchQueue.push_back(item);
    dispatcherLock.unlock();
    if (node == nullptr) {
        CommandItem::release(item);
        return false;
    }
    if (!wait)
        return true;
    waitForEvent(*item);
    // Handed back: this thread frees it. Otherwise the wait mark is dropped here, and the queue
    // (or the pump that holds it) frees the item when it is done with it.
    const bool queued = item->queued.load();
    // The queued mark was read before this exchange because, once the wait is dropped, the other
    // side may free the item at any moment.
    if (item->waitForEventHandler.exchange(0) == 0)
        CommandItem::release(item);
    else if (!queued)
        Asserter::fail("!command.waitForEventHandler", __LINE__, "DispatchCommand.cpp", "%s", "");
    return true;
}

// Polls the mark at a fixed interval. It returns at once when the command thread is not alive, and
// the caller then drops its wait as if it had given up.
void DispatchCommand::waitForEvent(CommandItem& item)
{
    if (!ThreadCommand::getInstance().isAlive())
        return;
    while (item.waitForEventHandler.load() != 0) {
        waiting.store(true);
        Thread::sleep(static_cast<uint32_t>(eventWaitIntervalMs));
        if (!initialized.load() || isStopping() || !ThreadCommand::getInstance().isAlive() || WaitAbandoned()) {
            // The flag stays set until init runs after a deinit, so other waits also end after
            // their next sleep.
            stopping.store(true);
            break;
        }
    }
    // deinit watches this flag to learn that the poster has left the loop.
    waiting.store(false);
}

void DispatchCommand::waitForHeldEvent()
{
    if (!ThreadCommand::getInstance().isAlive())
        return;
    // Waits for the shared pending flag and not for one item, so any completion or pump that
    // clears it ends the loop.
    while (m_eventPending.load()) {
        waiting.store(true);
        Thread::sleep(static_cast<uint32_t>(uiWaitIntervalMs));
        if (!initialized.load() || isStopping() || !ThreadCommand::getInstance().isAlive() || WaitAbandoned()) {
            stopping.store(true);
            break;
        }
    }
    waiting.store(false);
}

bool DispatchCommand::isStopping() const
{
    return Global::isExiting() || stopping.load();
}

// Delivers items until the queue is empty, a callback has run, an event is held or a handler's
// code ends the pump. The command is that of the last item reached, or -1 for none; packedResult
// is written only when a handler was called.
int32_t DispatchCommand::processCommands(uint32_t flags, int32_t& command, int32_t& packedResult)
{
    command = -1;
    // A handler that pumps again on its own thread would get through the recursive lock; this flag
    // turns it away. Other threads return at once too, without waiting out the running pump.
    if (dispatching.load())
        return kDispatchRecursive;
    if (!initialized.load())
        return kDispatchFailed;
    ScopedLock hold(dispatcherLock);
    // Another thread may have started a pump while this one waited for the lock.
    if (dispatching.exchange(true))
        return kDispatchRecursive;
    // Only a registration made by this call is undone at the end, so one that was there before
    // survives.
    const bool registered = !ThreadManager::isOfType(TT_CurrentDispatchHandler);
    if (registered)
        ThreadManager::registerCurrentThread(TT_CurrentDispatchHandler);
    const bool restricted = Restricted(flags);
    int32_t code = kDispatchRunning;
    if (m_eventPending.load() && !restricted) {
        code = kDispatchEventHeld;
    } else {
        for (;;) {
            CommandItem* item = nullptr;
            if (!m_dispatchQueue.pop_front(item)) {
                code = kDispatchNothingToDispatch;
                m_eventPending.store(false);
                break;
            }
            currentCommand = item;
            if (item == nullptr) {
                code = kDispatchPollingContinue;
                m_eventPending.store(false);
                break;
            }
            if (!TypePasses(flags, item->type)) {
                // Put back at the front to keep the order. A filter therefore stops at the first
                // item it does not admit and does not search behind it.
                m_dispatchQueue.push_front(item);
                currentCommand = nullptr;
                code = m_eventPending.load() && !restricted ? kDispatchEventHeld : kDispatchPollingContinue;
                break;
            }
            item->queued.store(false);
            const int32_t id = item->id();
            command = item->command;
            bool delivered = false;
            // An item without a handler is not delivered and code keeps its earlier value; on the
            // first pass that is kDispatchRunning, which ends the pump.
            Handler* handler = id >= 1 && id <= handlerCount ? handlers[id - 1].handler : nullptr;
            if (handler != nullptr) {
                int32_t result = item->result;
                code = handler->handleEvent(item->state(), flags, &result, this);
                packedResult = packResult(id, result);
                item->result = result;
                if (code == kDispatchHandled && item->hasCallback) {
                    // The callback's return value replaces the result and is packed again with the
                    // id. Packing twice does no harm: 0x03000007 keeps its low 24 bits, 7, and
                    // gets id 3 back.
                    packedResult = packResult(id, handler->handleCallback(item->value, item->command, packedResult,
                                                                          item->userData, item->callback));
                    delivered = true;
                }
            }
            if (item->waitForEventHandler.load() != 0 && m_eventPending.load()) {
                // A held event keeps the item until the application completes it.
                heldCommand = item;
            } else {
                // If the poster still waits, clearing the mark wakes it and it frees the item;
                // otherwise the item is freed here.
                if (item->waitForEventHandler.exchange(0) == 0)
                    CommandItem::release(item);
                currentCommand = nullptr;
            }
            if (code == kDispatchRunning || code == kDispatchFailed) {
                m_eventPending.store(false);
                break;
            }
            // A restricted pump goes on past a held event. One callback ends any pump, since
            // command and packedResult have room for a single result.
            if ((m_eventPending.load() && !restricted) || delivered)
                break;
        }
    }
    dispatching.store(false);
    if (registered)
        ThreadManager::unregisterThread(TT_CurrentDispatchHandler);
    return code;
}

// Runs the callback directly, past the queue. It refuses on the command thread and for
// asynchronous calls.
int32_t DispatchCommand::callHandler(int32_t state, int32_t id, uint32_t callFlags, int32_t command, int32_t result,
                                     void* userData, Callback callback)
{
    if (!initialized.load() || ThreadManager::isOfType(TT_ThreadCommand) || (callFlags & kCallAsync) != 0)
        return kDispatchFailed;
    Handler* handler = nullptr;
    {
        // The lock covers only the lookup, so this method does not hold it while the callback
        // runs.
        ScopedLock hold(dispatcherLock);
        if (id >= 1 && id <= handlerCount)
            handler = handlers[id - 1].handler;
    }
    if (handler == nullptr)
        return kDispatchFailed;
    return handler->handleCallback(state, command, packResult(id, result), userData, callback);
}

// Ends the pending event: merges the answer into the item's second container, clears the flag and
// settles the held item. It returns false when nothing is pending.
bool DispatchCommand::SetDispatchEventComplete(Container& completion)
{
    if (!initialized.load())
        return false;
    Logger::log(0, "SetDispatchEventComplete(%08x)", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&completion)));
    if (!m_eventPending.load()) {
        Logger::log(3, "SetDispatchEventComplete: Failed no event waiting.");
        return false;
    }
    // A call from another thread waits here until a running pump has finished and recorded its
    // held item.
    ScopedLock hold(dispatcherLock);
    Container& empty = Container::GetEmpty();
    // Answered from inside the handler: the running pump still uses the item and drops the
    // poster's wait itself once the handler returns.
    const bool answeredInHandler = heldCommand == nullptr && currentCommand != nullptr;
    CommandItem* held = heldCommand != nullptr ? heldCommand : currentCommand;
    if (&completion != &empty && held != nullptr) {
        auto* target = static_cast<Container*>(held->userData);
        // An empty answer, the shared empty container and a merge of a container into itself are
        // all skipped.
        if (target != nullptr && target != &empty && target != &completion && !completion.empty())
            target->merge(completion, true, false);
    }
    // Lets UI posters blocked in waitForHeldEvent continue and unrestricted pumps deliver again.
    m_eventPending.store(false);
    if (answeredInHandler)
        return true;
    if (held != nullptr && held->waitForEventHandler.exchange(0) == 0)
        CommandItem::release(held); // its poster stopped waiting
    heldCommand = nullptr;
    currentCommand = nullptr;
    return true;
}

} // namespace tamber
