#pragma once
// Creates the registered APIs in id order, initialises them with their records of
// "client.mzq", keeps their status, answers whether an API and its dependencies are ready,
// ticks them from the pump and broadcasts discovery, sign-on and configuration events.
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

// What the API manager asks of the discovery client.
class APIManagerListener {
public:
    // The application adds its device facts to the container (the device-info callback).
    virtual void GetDeviceInfo(Container& info) = 0;

protected:
    ~APIManagerListener() = default;
};

class APIManager : public StaticSingleton<APIManager> {
public:
    static constexpr uint32_t MAX_APIS = 20;
    // Beyond it "client.mzq" counts as unreadable.
    static constexpr uint64_t kClientInfoFileLimit = 64ull << 20;

    struct Registration;
    using AddFn = void (*)(const Registration& record);
    using CreateFn = APIPluggable* (*)();
    using DestroyFn = void (*)();

    struct Registration {
        char name[33] = {};
        char serviceName[33] = {};
        uint32_t dependencies = UINT32_MAX;
        int32_t apiId = -1;
        int32_t sortKey = 0;
        AddFn addFn = nullptr;
        CreateFn createFn = nullptr;
        DestroyFn destroyFn = nullptr;
        bool initEarly = false;
        bool requestsService = false;
    };

    class Registrar : public StaticSingleton<Registrar> {
    public:
        static Registrar& getInstance() { return GetInstance(); }
        // A registration of an id already held replaces its record, so a new round after a
        // shutdown gives no API a second entry.
        void registerApi(AddFn addFn, CreateFn createFn, DestroyFn destroyFn, int32_t apiId, const char* name,
                         const char* serviceName, uint32_t dependencies, bool initEarly, bool requestsService);
        // Sorted by id, then each record's addFn.
        void createApis();
        void destroyApis();
        // The service names to hand to discovery, in id order without repeats.
        void registerServices(void (*add)(const char* serviceName));
        uint32_t count() const { return m_apiCount; }
        const Registration& at(uint32_t index) const { return m_records[index]; }
        // Tests start from an empty table.
        void clearForTests() { m_apiCount = 0; }

    private:
        Registration m_records[MAX_APIS];
        uint32_t m_apiCount = 0;
    };

    struct APIEntry {
        string name;
        string serviceName;
        int32_t apiId = -1;
        int32_t order = 0;
        int32_t initEarly = 0;
        APIPluggable* api = nullptr;
        uint32_t dependencies = 0;
        // -1 before init ran and after deinit, else what init returned.
        int32_t initStatus = -1;
    };

    APIManager();
    ~APIManager() override;

    bool init();
    void deinit();
    bool isInitialized() const { return m_initialised; }
    void addApi(APIPluggable* api, const Registration& record);
    APIPluggable* lookup(int32_t apiId);
    // By its exact name, or without regard to case; null when none (or nothing registered).
    APIPluggable* findApi(const char* name, bool byKey);
    bool isApiRegistered(int32_t apiId);
    bool isApiInitialized(int32_t apiId);
    // The entry's "initStatus" (-1 before init and after deinit), -1 for no entry.
    int32_t getInitStatus(int32_t apiId);
    uint32_t entryCount() const { return m_entryCount; }

    void tick();
    // The same with a given clock (milliseconds and seconds).
    void tickAt(uint64_t tickMs, int64_t nowSeconds);

    Container* getClientInfo(const char* name, bool create);
    bool setClientInfo(int32_t apiId, Container* container);
    void saveClientInfo();
    // Where "client.mzq" lives: the persistent folder and the file name.
    static string clientInfoPath();

    void setClientConfig(Container* config);
    void notifyPortvaneOnline();
    void notifyPortvaneOffline();
    // Discovery with up to that many attempts (three while a pre-cache is built), then every
    // API's onPortvaneOnline when the services came back. The result of the last attempt; its
    // discovery state goes to the out argument when given.
    int32_t retrieveServiceDefsAndNotify(int32_t attempts, int32_t* finalState = nullptr);
    // The discovery client sits above this row and fills these in when it is made.
    struct DiscoveryRunner {
        int32_t (*retrieve)(int32_t& state) = nullptr;
        int32_t (*retryDelaySeconds)() = nullptr;
        // The application's device facts through the discovery client's device-info callback.
        APIManagerListener* (*listener)() = nullptr;
    };
    static void setDiscoveryRunner(DiscoveryRunner runner);
    void notifyServiceDefsRetrieved(bool isConfigOnly);
    void notifyLoggedOn(bool isCached);
    void notifyLoggedOff();
    void notifyFailedLogon();

    Container& serviceDiscoveryInfo() { return m_discoveryInfo; }
    // The device facts "DeviceInfo" reports, filled once before the first sign-on of a start
    // (what the application put in stays).
    Container& deviceInfo() { return m_deviceInfo; }

    // Tests that add entries by hand start and end with none (nothing is deinitialised).
    void clearEntriesForTests()
    {
        for (APIEntry& entry : m_entries)
            entry = APIEntry{};
        for (APIPluggable*& api : m_apis)
            api = nullptr;
        m_entryCount = 0;
    }

private:
    void initApis();
    void initApi(APIEntry& entry);
    void loadClientInfo();
    template <typename Call> void forEachApi(Call call);

    bool m_initialised = false;
    uint64_t m_lastTick = 0;
    bool m_clientInfoLoaded = false;
    bool m_savePending = false;
    APIEntry m_entries[MAX_APIS];
    uint32_t m_entryCount = 0;
    Container m_clientInfo{false, 2, false};
    Container m_discoveryInfo{false, 2, false};
    Container m_deviceInfo{false, 2, false};
    bool m_deviceInfoFilled = false;
    Container* m_clientConfig = nullptr;
    CriticalSection m_lock;
    APIPluggable* m_apis[TAMBER_API_COUNT] = {};
};

} // namespace tamber
