#pragma once
// The queue that carries results, events, UI requests and worker-thread log lines from any
// thread to the application's thread. The application pumps it; each pump hands items to the
// handler of the API they are addressed to and ends after the first application callback.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/SharedList.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

class Container;
class string;

inline constexpr int32_t DISPATCH_COMMAND_MAX_DISPATCHERS = 16;

// Pump codes.
inline constexpr int32_t kDispatchNothingToDispatch = 10001;
inline constexpr int32_t kDispatchEventHeld = 10002;
inline constexpr int32_t kDispatchPollingContinue = 10003;
inline constexpr int32_t kDispatchRunning = 10004;
inline constexpr int32_t kDispatchRecursive = 10005;
inline constexpr int32_t kDispatchFailed = 10006;
inline constexpr int32_t kDispatchHandled = 10007;

// Pump flag bits selecting item types (some but not all set: only those types pass).
inline constexpr uint32_t kPumpResults = 0x2000;
inline constexpr uint32_t kPumpEvents = 0x4000;
inline constexpr uint32_t kPumpUi = 0x8000;
inline constexpr uint32_t kPumpTimedUi = 0x10000;
inline constexpr uint32_t kPumpReserved = 0x20000;
inline constexpr uint32_t kPumpTypeBits = 0x3E000;
// Calls the SDK makes for itself: their results are not delivered.
inline constexpr uint32_t kCallInternal = 0x8000000;
// Asynchronous calls deliver through the queue, never by a direct callback.
inline constexpr uint32_t kCallAsync = 0x800000;

// ((id, 0 above 16) << 24) | (result & 0xFFFFFF).
int32_t packResult(int32_t id, int32_t result);

class DispatchCommand : public StaticSingleton<DispatchCommand> {
public:
    using Callback = int32_t (*)(int32_t command, int32_t packedResult, void* userData);

    enum ItemType : int32_t { kResult = 1, kEvent = 2, kUi = 3, kTimedUi = 4 };

    struct CommandItem {
        uint32_t target = 0xFFFFFFFFu;
        int32_t value = -1;
        Container* container = nullptr;
        void* userData = nullptr;
        bool uiFlag = false;
        float uiTime = 0.0f;
        string* strings[8] = {};
        int32_t result = 0;
        std::atomic<int32_t> waitForEventHandler{0};
        bool ownsContainer = false;
        bool ownsStrings = false;
        int32_t command = -1;
        Callback callback = nullptr;
        bool hasCallback = false;
        std::atomic<bool> queued{false};
        int32_t level = 0;
        int32_t type = 0;

        // Dispatcher id, 0 when above 16.
        int32_t id() const;
        // The state as a signed 24-bit value.
        int32_t state() const;
        static CommandItem* create();
        // Frees the owned strings and container, then the item.
        static void release(CommandItem* item);
    };

    class Handler {
    public:
        virtual ~Handler() = default;
        // kDispatchHandled when the event was handled; result may be changed.
        virtual int32_t handleEvent(int32_t state, uint32_t flags, int32_t* result, DispatchCommand* dispatcher) = 0;
        // Calls the application's callback, or returns the packed result when there is none.
        virtual int32_t handleCallback(int32_t value, int32_t command, int32_t packedResult, void* userData,
                                       Callback callback);
    };

    DispatchCommand();
    ~DispatchCommand() override;

    void init();
    void deinit();
    bool isInitialized() const { return initialized.load(); }

    int32_t addHandler(Handler* handler, int32_t apiType);
    bool removeHandler(Handler* handler);
    bool removeHandlerAt(int32_t slot);
    int32_t getApiType(int32_t id);
    // Whether dispatcher id (1 to the handler count) holds a handler.
    bool hasHandler(int32_t id);
    int32_t getHandlerCount() const { return handlerCount; }

    // A result item of a public call, queued ahead of every other item.
    bool addCommand(uint32_t callFlags, int32_t value, int32_t state, int32_t id, int32_t command, int32_t result,
                    bool wait, void* userData, Callback callback);
    bool AddEventCommand(int32_t value, int32_t state, int32_t id, int32_t level, bool wait, Container* container,
                         string** strings, bool giveContainer);
    bool AddUICommand(int32_t value, int32_t state, int32_t id, bool wait, Container* container,
                      Container* secondContainer, string** strings, bool giveContainer);
    bool AddTimedUICommand(int32_t value, int32_t state, int32_t id, bool wait, string** strings, bool uiFlag,
                           float uiTime, bool atFront);

    // One pump: returns a pump code and, through the arguments, the command number and the
    // packed result of what was delivered.
    int32_t processCommands(uint32_t flags, int32_t& command, int32_t& packedResult);
    // The handler's callback run at once on this thread; kDispatchFailed when it may not be.
    int32_t callHandler(int32_t state, int32_t id, uint32_t callFlags, int32_t command, int32_t result, void* userData,
                        Callback callback);
    // Ends a held event, merging the completion's entries into the held item's container.
    bool SetDispatchEventComplete(Container& completion);
    bool isStopping() const;
    bool isEventPending() const { return m_eventPending.load(); }
    void setEventPending(bool pending) { m_eventPending.store(pending); }
    // The item being dispatched; handlers read it during handleEvent.
    CommandItem* getCurrentCommand() const { return currentCommand; }
    uint64_t queuedCount() { return m_dispatchQueue.size(); }

    // The sleep steps of the waits for a pending UI event and for an event to complete.
    void setUiWaitIntervalMs(int32_t ms) { uiWaitIntervalMs = ms; }
    void setEventWaitIntervalMs(int32_t ms) { eventWaitIntervalMs = ms; }
    int32_t getUiWaitIntervalMs() const { return uiWaitIntervalMs.load(); }
    // True while a pump hands items to their handlers.
    bool isDispatching() const { return dispatching.load(); }
    int32_t getEventWaitIntervalMs() const { return eventWaitIntervalMs.load(); }

private:
    bool queueItem(CommandItem* item, bool atFront, bool wait);
    bool checkTarget(int32_t id, int32_t state);
    void fillStrings(CommandItem& item, string** strings, bool wait);
    void fillContainer(CommandItem& item, Container* container, bool wait, bool giveContainer);
    void waitForEvent(CommandItem& item);
    void waitForHeldEvent();
    bool mayWait() const;
    void discardItemsFor(int32_t id);

    struct Slot {
        Handler* handler = nullptr;
        int32_t apiType = 0;
    };

    CriticalSection dispatcherLock;
    std::atomic<bool> initialized{true};
    std::atomic<bool> stopping{false};
    std::atomic<bool> waiting{false};
    std::atomic<int32_t> uiWaitIntervalMs{8};
    std::atomic<int32_t> eventWaitIntervalMs{8};
    std::atomic<bool> m_eventPending{false};
    std::atomic<bool> dispatching{false};
    int32_t handlerCount = 0;
    tamberlist_shared<CommandItem*> m_dispatchQueue{8};
    Slot handlers[DISPATCH_COMMAND_MAX_DISPATCHERS];
    CommandItem* currentCommand = nullptr;
    // The item of a held event: restricted pumps go on with other items meanwhile.
    CommandItem* heldCommand = nullptr;
};

} // namespace tamber
