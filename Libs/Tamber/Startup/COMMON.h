#pragma once
// The SDK's core API (id 0): its constructor registers every API with the manager, its init
// brings the shared services up (command thread, dispatch queue, timer thread, token store,
// error codes) and its deinit takes them down again, last of all the APIs. It also fills the
// request settings every call reads (the framework's record, Framework/CommonFace.h) and answers
// the connection-mode query for the rows below.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace tamber {

class Container;

class COMMON : public APIPluggable, public HeapSingleton<COMMON>, public CommonFace {
public:
    // Queues nothing: every command is answered as handled.
    class CommandHandler : public ThreadCommand::Handler {
    public:
        int32_t handleCommand(int32_t state, int32_t command, uint32_t flags, uint64_t* out, Container* params,
                              void* userData, ThreadCommand::Callback callback) override;
    };
    // State 1 ends the pass, state 2 writes a log line forwarded from a worker thread.
    class DispatchHandler : public DispatchCommand::Handler {
    public:
        int32_t handleEvent(int32_t state, uint32_t flags, int32_t* result, DispatchCommand* dispatcher) override;
    };

    // The dependency mask of the core API (the REST layer, the sign-on helpers and Legal).
    static constexpr uint32_t kDependencies = 0x80E3;

    COMMON();
    ~COMMON() override;
    COMMON(const COMMON&) = delete;
    COMMON& operator=(const COMMON&) = delete;

    // Its own registration record; the constructor calls it with the others'.
    static void registerApi();
    // Every API the SDK builds, the core first; the constructor runs it. Registering again
    // replaces a record of the same id, so it also restores a registry that was changed.
    static void registerApis();

    int32_t init(Container& clientInfo) override;
    void deinit() override;
    int32_t tick(int64_t, uint64_t) override { return 0; }
    // The client configuration's override paths, each taken only inside the application's
    // own folders; the log file follows a moved log folder. Null changes nothing.
    void onClientConfig(Container* config) override;
    const string& getName() override;
    const string& getServiceName() override;
    int32_t getApiId() override { return TAMBER_API_COMMON; }
    // Published with the instance (HeapSingleton): the rows below reach COMMON through it.
    static void publishFaces(COMMON* instance) { CommonFace::publish(instance); }

    void setAppCredentials(const char* publicId, const char* secret);
    // How the application is connected: the result code, whether the player holds a full
    // account (or agreed offline) and whether anonymous accounts are allowed.
    int32_t getConnectionMode(bool* accepted, bool* anonymous) override;
    int32_t setDispatchEventComplete(Container* container);

    // Numbered debug and tuning options; false for an unknown number, nothing changed.
    bool setDebugOption(int32_t option, bool value);
    bool setDebugValue(int32_t option, int32_t value);
    // 6: debug mode may not be switched on; 7: it may not be switched off.
    bool getOptionFlag(int32_t which);
    // 0 the dispatch queue's UI-wait step, 1 its event wait, 2 both, 3 the command thread's idle
    // sleep (at least 5 ms), 4 the timer thread's step; at least 8 ms otherwise.
    bool setLimit(int32_t which, int32_t value);

    // Full logging around start-up and discovery: each force saves what it replaces (the
    // first one only, for the two modes), each restore gives it back.
    void forceDebugMode(bool on, bool minimum, bool maximum) override;
    void forceRestLogToFile(bool on) override;
    void forceLogLevel(int32_t level) override;
    void restoreDebugMode() override;
    void restoreRestLogToFile() override;
    void restoreLogLevel() override;
    // The saved debug-mode pair: -1 and false when nothing is saved.
    void getSavedDebugMode(int32_t& mode, bool& set) const override;
    int32_t logLineDispatcher() const override { return m_logLineDispatcher.load(std::memory_order_acquire); }

    // The product edition every request reports, kept as an item of the response cache.
    const string& getProductEdition();
    bool setProductEdition(const char* edition);
    bool clearProductEdition();

    // 1 to 3 build a pre-cache (identity, edition, refresh token and cache reset, network
    // restarted); -1 writes it to the path (when given) and resets again; 0 back to normal
    // use with the pre-cache loaded. Null texts are allowed.
    void setPrecacheMode(int32_t mode, int64_t version, const char* publicId, const char* secret, const char* edition,
                         const char* precacheEdition, const char* path);
    // Each of the two waits around the network restart; tests shorten it.
    int32_t precacheRestartWaitMs = 1000;

    // Tests only: the next handler creation finds no memory (-109).
    static void failNextHandlerAllocationForTests(bool dispatchHandler);

    // The request settings are the framework's record (the rows below read it there); these
    // name its fields.
    RequestSettings& m_settings = RequestSettings::current();
    string& locale = m_settings.locale;
    string& appPublicId = m_settings.appPublicId;
    // Never logged nor written to a file.
    string& appSecret = m_settings.appSecret;
    int64_t& productVersion = m_settings.productVersion;
    string& gameVersion = m_settings.gameVersion;
    int32_t& precacheMode = m_settings.precacheMode;
    // The default call flags, ORed into every public call: bits 16 to 31 only.
    uint32_t& flags = m_settings.flags;
    string& productEdition = m_settings.productEdition;
    string& precacheProductEdition = m_settings.precacheProductEdition;

    DispatchHandler* dispatchHandler = nullptr;
    CommandHandler* commandHandler = nullptr;
    int32_t m_dispatchId = 0;
    // m_dispatchId once COMMON is initialised, for the worker threads' log lines.
    std::atomic<int32_t> m_logLineDispatcher{0};
    int32_t commandHandlerIndex = -1;
    bool debugSwitch = false;
    bool productEditionLoaded = false;
    int32_t savedDebugMode = -1;
    bool debugModeSaved = false;
    int32_t savedRestLogToFile = -1;
    bool restLogToFileSaved = false;
    // 5: nothing saved.
    int32_t savedLogLevel = 5;

    // The C interface's own settings held here.
    string firstPartyPlayerId;

private:
    void releaseHandlers();
    // Stops what init started before its handlers: the cache, tokens, timer, queue and command thread.
    void stopServices();
    void resetForPrecache(const char* publicId, const char* secret, const char* edition, const char* precacheEdition);
    void clearPlayerState();
};

} // namespace tamber
