#pragma once
// What the content APIs share: their registration, the handlers that carry a queued call to
// the command thread and its result back to the caller's thread, the checks a public call
// makes first, and the error header of refused parameters. Each API keeps only its own calls.
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace tamber {

class Container;

// The caller's completion: the request id, the result (low 24 bits) with the dispatcher id in
// the top 8 bits, and the results container.
using Completion = void (*)(int32_t requestId, int32_t dispatchValue, void* results);

// Call flags of the frame.
inline constexpr uint32_t kCallQueued = 0x800000;
inline constexpr uint32_t kCallCacheOnly = 0x10000000;
inline constexpr uint32_t kCallsOwnFlags = 0x8800000;

// The fixed values of one API.
struct DataServiceRow {
    int32_t apiId;
    const char* name;
    const char* serviceName;
    uint32_t dependencies;
    int32_t handlerTag;
    // The source path the header of refused parameters names.
    const char* sourcePath = "";
};

class DataServiceApi : public APIPluggable {
public:
    explicit DataServiceApi(const DataServiceRow& row);
    ~DataServiceApi() override;
    DataServiceApi(const DataServiceApi&) = delete;
    DataServiceApi& operator=(const DataServiceApi&) = delete;

    const string& getName() override { return m_name; }
    const string& getServiceName() override { return m_serviceName; }
    int32_t getApiId() override { return m_row.apiId; }

    // Records the API with the manager (add, create, destroy through the heap singleton).
    template <typename Api> static void registerWith(const DataServiceRow& row);

    // A queued call's work on the command thread: 10002 when it ran, 10001 when a parameter
    // was missing, negative for a type the API does not know (logged by the frame).
    virtual int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                               Completion callback) = 0;

    int32_t dispatchId() const { return m_dispatchId; }
    int32_t commandHandlerId() const { return m_commandHandlerId; }

protected:
    // Registers both handlers (and sets the names): 0, -109 or -111 as the frame's init says.
    int32_t initHandlers();
    // Unregisters both handlers (their queued items go with them).
    void deinitHandlers();
    // Clears the names, which read as empty from then on.
    void releaseNames();

    // The manager's readiness check, with the frame's level-2 line when it fails.
    bool usable(const char* fullName) const;
    static bool offline();
    // The SDK-wide default flags ORed in.
    static uint32_t withDefaults(uint32_t flags);
    static bool onCommandThread();

    // Queues the call for the command thread; the item owns params from then on. 101, or -109
    // when nothing could be queued (params are then deleted).
    int32_t queue(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                  Completion callback, bool busy);
    // After the work: the result to the caller at once (off the command thread), or nothing.
    int32_t deliver(int32_t type, int32_t requestId, uint32_t flags, int32_t result, Container* results,
                    Completion callback);
    // On the command thread: the result queued for the caller's thread, which it waits for.
    int32_t post(int32_t type, int32_t requestId, uint32_t flags, int32_t result, Container* results,
                 Completion callback);

    // One REST exchange with the API's service at m_restUrl; -1 with an error header when the
    // REST layer is not there.
    int32_t send(const char* caller, Container& message, Container& results, bool refreshAllowed, uint32_t options);
    // A failed exchange's result from its header (the core's mapping).
    static int32_t failureOf(Container& results, const char* caller);

    // The header of refused parameters: -3000 / -3002 and the debug fields.
    static void writeInvalidParameters(Container& results, const char* file, int32_t line);

    const DataServiceRow& m_row;

private:
    class CommandHandler : public ThreadCommand::Handler {
    public:
        explicit CommandHandler(DataServiceApi& owner) : m_owner(owner) {}
        int32_t handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out, Container* params,
                              void* userData, ThreadCommand::Callback callback) override;

    private:
        DataServiceApi& m_owner;
    };
    class DispatchHandler : public DispatchCommand::Handler {
    public:
        explicit DispatchHandler(DataServiceApi& owner) : m_owner(owner) {}
        int32_t handleEvent(int32_t state, uint32_t flags, int32_t* result, DispatchCommand* dispatcher) override;
        int32_t handleCallback(int32_t value, int32_t command, int32_t packedResult, void* userData,
                               DispatchCommand::Callback callback) override;

    private:
        DataServiceApi& m_owner;
    };

    string m_name;
    string m_serviceName;
    DispatchHandler* m_dispatchHandler = nullptr;
    CommandHandler* m_commandHandler = nullptr;
    int32_t m_dispatchId = 0;
    int32_t m_commandHandlerId = -1;
};

// The completion travels through the queues in their callback slot; it is cast back to its
// own type before it is called.
DispatchCommand::Callback toQueueCallback(Completion callback);
Completion fromQueueCallback(DispatchCommand::Callback callback);

} // namespace tamber

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

template <typename Api> void DataServiceApi::registerWith(const DataServiceRow& row)
{
    using Single = HeapSingleton<Api>;
    if (!ShouldRegisterApi(static_cast<TAMBER_API>(row.apiId)))
        return;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::CreateInstance(); }, []() { Single::destroyInstance(); }, row.apiId,
        row.name, row.serviceName, row.dependencies, false, true);
}

} // namespace tamber
