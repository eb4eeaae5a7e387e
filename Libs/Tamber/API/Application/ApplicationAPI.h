#pragma once
// The application API: one call, FindSiblings, that asks the "apps" service for the
// applications related to the calling one. It runs at once or is queued for the command
// thread; the answer reaches the application's callback through the dispatch queue.
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace tamber {

class Container;

class Application : public APIPluggable, public HeapSingleton<Application> {
public:
    // The call flag that queues a call for the command thread.
    static constexpr uint32_t kQueuedCall = 0x800000;
    // The call flag that keeps a call to the response cache.
    static constexpr uint32_t kCacheOnlyCall = 0x10000000;
    // Dependencies: the REST layer and the sign-on API.
    static constexpr uint32_t kDependencies = 0x102;

    class CommandHandler : public ThreadCommand::Handler {
    public:
        int32_t handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out, Container* params,
                              void* userData, ThreadCommand::Callback callback) override;
    };
    class DispatchHandler : public DispatchCommand::Handler {
    public:
        int32_t handleEvent(int32_t state, uint32_t flags, int32_t* result, DispatchCommand* dispatcher) override;
    };

    Application() = default;
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static void registerApi();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    const string& getName() override;
    const string& getServiceName() override;
    int32_t getApiId() override { return TAMBER_API_Application; }

    // The results container is also the callback's user data; it receives the service's
    // answer (emptied on a service error). 101 when queued.
    int32_t FindSiblings(int32_t command, uint32_t flags, int32_t startIndex, int32_t count, int32_t appSearchType,
                         Container* results, DispatchCommand::Callback callback);

    // Tests only: the next handler creation finds no memory (-109).
    static void failNextHandlerAllocationForTests(bool dispatchHandler);

    DispatchHandler* dispatchHandler = nullptr;
    CommandHandler* commandHandler = nullptr;
    int32_t m_dispatchId = 0;
    int32_t commandHandlerIndex = -1;

private:
    int32_t runFindSiblings(int32_t command, uint32_t flags, int32_t startIndex, int32_t count, int32_t appSearchType,
                            Container& results);
    void releaseHandlers();
};

} // namespace tamber
