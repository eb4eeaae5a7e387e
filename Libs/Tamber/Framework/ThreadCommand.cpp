#include "Tamber/Framework/ThreadCommand.h"

#include <new>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/ThreadManager.h"

namespace tamber {
namespace {

const char* YesNo(bool value)
{
    return value ? "true" : "false";
}

// The SSO API's state for its busy indicator.
constexpr int32_t kBusyIndicatorState = 12;

} // namespace

ThreadCommand::CommandItem::~CommandItem()
{
    if (params == nullptr)
        return;
    if ((flags & COMMON_DO_NOT_DELETE_PARAMS) != 0) {
        // The children are the caller's: taken out, not deleted.
        for (Container::iterator at = params->begin(); at != Container::end();) {
            if ((*at)->isOfType(ContainerNode::T_Container))
                at = params->erase(at, true);
            else
                ++at;
        }
    } else {
        params->setOwner(2);
    }
    Container::destroy(params);
    params = nullptr;
}

int32_t ThreadCommand::CommandItem::index() const
{
    const int32_t index = static_cast<int32_t>(target >> 24);
    return index > 16 ? -1 : index;
}

int32_t ThreadCommand::CommandItem::state() const
{
    const uint32_t low = target & 0xFFFFFFu;
    return (low & 0x800000u) != 0 ? static_cast<int32_t>(low | 0xFF000000u) : static_cast<int32_t>(low);
}

uint32_t ThreadCommand::CommandItem::makeTarget(int32_t index, int32_t state)
{
    const uint32_t indexBits = index < 0 || index > 16 ? 255u : static_cast<uint32_t>(index);
    return (indexBits << 24) | (static_cast<uint32_t>(state) & 0xFFFFFFu);
}

ThreadCommand::CommandItem* ThreadCommand::CommandItem::create()
{
    void* block = allocateWithRetry(sizeof(CommandItem));
    return block != nullptr ? new (block) CommandItem() : nullptr;
}

void ThreadCommand::CommandItem::destroy(CommandItem* item)
{
    if (item == nullptr)
        return;
    item->~CommandItem();
    freeMemory(item);
}

// What the thread uses is made first, so it is destroyed after this one has stopped the thread.
ThreadCommand::ThreadCommand()
{
    Global::GetInstance();
    Logger::GetInstance();
    DispatchCommand::GetInstance();
}

ThreadCommand::~ThreadCommand()
{
    deinit();
}

void ThreadCommand::init()
{
    if (m_initialized.load())
        return;
    // A thread left behind by an earlier stop still runs on this object: no second one.
    if (abandoned && m_isRunning.load()) {
        Logger::log(4, "ThreadCommand::init: the command thread of the last run has not ended");
        return;
    }
    handlerLock.init();
    queueLock.init();
    join();
    if (abandoned) {
        // What the thread left behind is this run's to clear.
        for (Handler*& handler : handlers)
            handler = nullptr;
        handlerCount = 0;
        CommandItem* item = nullptr;
        while (m_commandQueue.pop_front(item))
            CommandItem::destroy(item);
        m_commandQueue.clear();
    }
    m_isExiting.store(false);
    m_isStopping.store(false);
    m_isRunning.store(true);
    m_initialized.store(true);
    abandoned = false;
    if (!start(TT_ThreadCommand))
        m_isRunning.store(false);
}

bool ThreadCommand::keepRunning() const
{
    return !Global::isExiting() && !m_isExiting.load() && !DispatchCommand::GetInstance().isStopping();
}

bool ThreadCommand::isAlive() const
{
    return !Global::isExiting() && m_isRunning.load() && !m_isStopping.load() && !m_isExiting.load();
}

int32_t ThreadCommand::addHandler(Handler* handler)
{
    ScopedLock hold(handlerLock);
    if (!m_initialized.load() || handler == nullptr)
        return -1;
    for (int32_t i = 0; i < handlerCount; ++i)
        if (handlers[i] == handler)
            return i;
    for (int32_t i = 0; i < handlerCount; ++i)
        if (handlers[i] == nullptr) {
            handlers[i] = handler;
            return i;
        }
    if (handlerCount >= kMaxHandlers)
        return -1;
    handlers[handlerCount] = handler;
    return handlerCount++;
}

bool ThreadCommand::removeHandler(Handler* handler)
{
    if (!m_initialized.load() || handler == nullptr)
        return false;
    ScopedLock hold(handlerLock);
    for (int32_t i = 0; i < handlerCount; ++i)
        if (handlers[i] == handler) {
            handlers[i] = nullptr;
            discardItemsFor(i);
            return true;
        }
    return false;
}

bool ThreadCommand::removeHandlerAt(int32_t index)
{
    if (!m_initialized.load())
        return false;
    ScopedLock hold(handlerLock);
    if (index < 0 || index >= handlerCount)
        return false;
    handlers[index] = nullptr;
    discardItemsFor(index);
    return true;
}

void ThreadCommand::discardItemsFor(int32_t index)
{
    ScopedLock hold(queueLock);
    m_commandQueue.lock();
    for (auto* node = m_commandQueue.begin(); node != nullptr;) {
        auto* next = node->next;
        if (node->value != nullptr && node->value->index() == index) {
            CommandItem::destroy(node->value);
            m_commandQueue.erase(node);
        }
        node = next;
    }
    m_commandQueue.unlock();
}

bool ThreadCommand::addCommand(int32_t state, int32_t index, int32_t command, uint32_t flags, Container* params,
                               void* userData, Callback callback, bool busy, bool showBusyIndicator)
{
    if (!m_initialized.load() || m_isStopping.load()) {
        Logger::log(3, "Not adding command because m_initialized=[%s] or m_isStopping=[%s]",
                    YesNo(m_initialized.load()), YesNo(m_isStopping.load()));
        return false;
    }
    if (index < 0 || state < 0)
        Asserter::fail("id >= 0 && state >= 0", __LINE__, "ThreadCommand.cpp", "%s", "");
    if (index < 0 || state < 0 || m_isExiting.load()) {
        Logger::log(3, "Not adding command because id=[%d], m_state=[%d], m_isExiting=[%s]", index, state,
                    YesNo(m_isExiting.load()));
        return false;
    }
    CommandItem* item = CommandItem::create();
    if (item == nullptr) {
        Logger::log(3, "Not adding command because we could not allocate a CommandItem object");
        return false;
    }
    item->target = CommandItem::makeTarget(index, state);
    item->flags = flags;
    item->params = params;
    item->userData = userData;
    item->command = command;
    item->callback = callback;
    item->busy = busy;
    item->showBusyIndicator = showBusyIndicator;
    ScopedLock hold(queueLock);
    if (m_commandQueue.push_back(item) == nullptr) {
        CommandItem::destroy(item);
        return false;
    }
    return true;
}

ThreadCommand::Queue::node_t* ThreadCommand::findCommand(int32_t index, int32_t state)
{
    if (!m_initialized.load())
        return nullptr;
    const uint32_t target = CommandItem::makeTarget(index, state);
    ScopedLock hold(queueLock);
    m_commandQueue.lock();
    Queue::node_t* found = nullptr;
    for (auto* node = m_commandQueue.begin(); node != nullptr && found == nullptr; node = node->next)
        if (node->value != nullptr && node->value->target == target)
            found = node;
    m_commandQueue.unlock();
    return found;
}

bool ThreadCommand::hasBusyCommand()
{
    if (!queueLock.lock()) {
        Logger::log(3, "Breaking because we could not lock the COMMANDLOCK_QUEUE");
        return false;
    }
    bool busy = m_currentCommand != nullptr && m_currentCommand->busy;
    m_commandQueue.lock();
    for (auto* node = m_commandQueue.begin(); node != nullptr && !busy; node = node->next)
        busy = node->value != nullptr && node->value->busy;
    m_commandQueue.unlock();
    queueLock.unlock();
    return busy;
}

bool ThreadCommand::isIdle()
{
    if (!m_initialized.load())
        return true;
    if (!handlerLock.tryLock())
        return false;
    const bool empty = m_commandQueue.size() == 0;
    handlerLock.unlock();
    return empty;
}

void ThreadCommand::stop()
{
    if (!m_initialized.load() || !m_isRunning.load())
        return;
    m_isStopping.store(true);
    // The running command finishes first, but only up to the bound: a command that never
    // returns must not hang the shutdown.
    const int32_t bound = stopTimeoutMs.load();
    int32_t waited = 0;
    bool locked = false;
    while (!(locked = handlerLock.tryLock()) && waited < bound && m_isRunning.load()) {
        Thread::sleep(5);
        waited += 5;
    }
    if (locked)
        queueLock.lock();
    if (!Global::isExiting() && !m_isExiting.load() && m_isRunning.load()) {
        m_isExiting.store(true);
        while (m_isRunning.load() && !Global::isExiting() && waited < bound) {
            Thread::sleep(5);
            waited += 5;
        }
    }
    if (locked) {
        queueLock.unlock();
        handlerLock.unlock();
    }
    if (m_isRunning.load()) {
        Logger::log(4, "ThreadCommand::stop: the command thread did not end within %d ms", bound);
        abandoned = true;
        detach();
    } else {
        join();
    }
}

void ThreadCommand::deinit()
{
    if (!m_initialized.load())
        return;
    stop();
    if (abandoned) {
        // The stuck command holds the handler lock: the tables stay until the thread ends.
        m_initialized.store(false);
        return;
    }
    for (int32_t i = 0; i < kMaxHandlers; ++i)
        removeHandlerAt(i);
    ScopedLock hold(handlerLock);
    handlerCount = 0;
    for (Handler*& handler : handlers)
        handler = nullptr;
    m_sleepIntervalMs = 5;
    if (m_currentCommand != nullptr) {
        CommandItem::destroy(m_currentCommand);
        m_currentCommand = nullptr;
    }
    {
        ScopedLock queue(queueLock);
        if (m_commandQueue.size() != 0) {
            Asserter::fail("m_commandQueue.size() == 0", __LINE__, "ThreadCommand.cpp", "%s", "");
            CommandItem* item = nullptr;
            while (m_commandQueue.pop_front(item))
                CommandItem::destroy(item);
        }
        m_commandQueue.clear();
    }
    // Back to the state of a thread never started.
    m_isStopping.store(false);
    m_initialized.store(false);
}

void ThreadCommand::run()
{
    while (!Global::isExiting()) {
        if (m_isExiting.load() || DispatchCommand::GetInstance().isStopping())
            break;
        bool ran = false;
        if (handlerLock.tryLock()) {
            if (!queueLock.lock()) {
                handlerLock.unlock();
                Logger::log(3, "Breaking cause we could not lock the COMMANDLOCK_QUEUE. ");
                break;
            }
            CommandItem* item = nullptr;
            const bool taken = m_commandQueue.pop_front(item);
            // Current before the queue lock goes, so that a reader of the queue and the current
            // command never sees the item in neither.
            if (taken && item != nullptr)
                m_currentCommand = item;
            queueLock.unlock();
            if (taken && item != nullptr) {
                const int32_t index = item->index();
                const int32_t state = item->state();
                // Shown only once the sign-on API has told its dispatcher.
                if (item->showBusyIndicator && busyDispatcherId.load() > 0) {
                    static const char kEmpty[] = "";
                    string empty(kEmpty);
                    string* strings[2] = {&empty, nullptr};
                    DispatchCommand::GetInstance().AddTimedUICommand(0, kBusyIndicatorState, busyDispatcherId.load(),
                                                                     false, strings, false, 0.0f, true);
                    item->showBusyIndicator = false;
                }
                int32_t code = kThreadCommandUnhandled;
                if (index >= 0 && index < handlerCount && handlers[index] != nullptr) {
                    uint64_t out = 0;
                    code = handlers[index]->handleCommand(state, item->command, item->flags, &out, item->params,
                                                          item->userData, item->callback);
                }
                {
                    ScopedLock queue(queueLock);
                    m_currentCommand = nullptr;
                }
                CommandItem::destroy(item);
                if (code == kThreadCommandUnhandled)
                    Logger::log(3, "Unhandled Thread Command: %d, %d", index, state);
                ran = true;
            }
            handlerLock.unlock();
        }
        if (!ran && keepRunning())
            Thread::sleep(static_cast<uint32_t>(m_sleepIntervalMs));
    }
    m_isRunning.store(false);
    m_isExiting.store(true);
}

} // namespace tamber
