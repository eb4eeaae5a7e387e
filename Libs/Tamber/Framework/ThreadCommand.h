#pragma once
// The command thread: API calls made asynchronously become items that this one thread runs in
// queue order through the owning API's handler. It polls its queue; nothing signals it.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/SharedList.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/Thread.h"

namespace tamber {

class Container;

// Child containers of the params belong to the caller.
inline constexpr uint32_t COMMON_DO_NOT_DELETE_PARAMS = 0x2000000;
// A handler's answer for a state it does not handle.
inline constexpr int32_t kThreadCommandUnhandled = 10001;

class ThreadCommand : public StaticSingleton<ThreadCommand>, public Thread {
public:
    using Callback = int32_t (*)(int32_t command, int32_t packedResult, void* userData);
    static constexpr int32_t kMaxHandlers = 16;
    // How long stop waits for a running command before it leaves the thread to end by itself.
    static constexpr int32_t kStopTimeoutMs = 10000;
    // Tests shorten the bound; 0 or less restores it.
    void setStopTimeout(int32_t milliseconds) { stopTimeoutMs.store(milliseconds > 0 ? milliseconds : kStopTimeoutMs); }

    class CommandItem {
    public:
        virtual ~CommandItem();
        // Handler index, -1 when above 16.
        int32_t index() const;
        int32_t state() const;
        static uint32_t makeTarget(int32_t index, int32_t state);
        static CommandItem* create();
        static void destroy(CommandItem* item);

        uint32_t target = 0;
        uint32_t flags = 0;
        Container* params = nullptr;
        void* userData = nullptr;
        int32_t command = -1;
        Callback callback = nullptr;
        bool showBusyIndicator = false;
        bool busy = true;
    };

    class Handler {
    public:
        virtual int32_t handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out, Container* params,
                                      void* userData, Callback callback) = 0;
        virtual ~Handler() = default;
    };

    using Queue = tamberlist_shared<CommandItem*>;

    static ThreadCommand& getInstance() { return GetInstance(); }

    ThreadCommand();
    ~ThreadCommand() override;

    void init();
    void deinit();
    void stop();
    bool isInitialized() const { return m_initialized.load(); }

    int32_t addHandler(Handler* handler);
    bool removeHandler(Handler* handler);
    bool removeHandlerAt(int32_t index);

    // A queued item owns params from then on; a refused call leaves them with the caller.
    bool addCommand(int32_t state, int32_t index, int32_t command, uint32_t flags, Container* params, void* userData,
                    Callback callback, bool busy, bool showBusyIndicator);
    Queue::node_t* findCommand(int32_t index, int32_t state);
    bool hasBusyCommand();
    // Nothing queued and nothing running (the loop holds the handler lock while it runs one).
    bool isIdle();
    bool isAlive() const;
    bool isRunning() const { return m_isRunning.load(); }
    uint64_t queuedCount() { return m_commandQueue.size(); }
    // The dispatcher id of the sign-on API, which shows the busy indicator.
    void setBusyDispatcherId(int32_t id) { busyDispatcherId.store(id); }

    void run() override;

    // The idle sleep of the command loop.
    void setSleepIntervalMs(int32_t ms) { m_sleepIntervalMs = ms; }
    int32_t getSleepIntervalMs() const { return m_sleepIntervalMs.load(); }

private:
    void discardItemsFor(int32_t index);
    bool keepRunning() const;

    std::atomic<bool> m_initialized{false};
    int32_t handlerCount = 0;
    std::atomic<bool> m_isExiting{false};
    std::atomic<bool> m_isRunning{false};
    std::atomic<bool> m_isStopping{false};
    std::atomic<int32_t> m_sleepIntervalMs{5};
    CommandItem* m_currentCommand = nullptr;
    Queue m_commandQueue{8};
    Handler* handlers[kMaxHandlers] = {};
    CriticalSection handlerLock;
    CriticalSection queueLock;
    std::atomic<int32_t> busyDispatcherId{0};
    // The thread outlived stop's bound: it is left to end by itself and never joined.
    bool abandoned = false;
    std::atomic<int32_t> stopTimeoutMs{kStopTimeoutMs};
};

} // namespace tamber
