// The discovery client as one of the API manager's entries.
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Portvane/PortvaneDefaults.h"
#include "Tamber/Framework/Singleton.h"

namespace tamber {

namespace {

constexpr uint32_t kDependencies = 3;

const string& nameText()
{
    static const string name("PortvaneClient");
    return name;
}

const string& serviceNameText()
{
    static const string name("portvane");
    return name;
}

void AddRequested(const char* serviceName)
{
    if (PortvaneClient* client = HeapSingleton<PortvaneClient>::peekInstance())
        client->addRequestedService(serviceName);
}

// The API manager's discovery loop reaches the client through these.
int32_t RetrieveThroughSingleton(int32_t& state)
{
    PortvaneClient* client = HeapSingleton<PortvaneClient>::peekInstance();
    return client != nullptr ? client->retrieveServiceDefs(state) : -1;
}

int32_t RetryDelayOfSingleton()
{
    const PortvaneClient* client = HeapSingleton<PortvaneClient>::peekInstance();
    return client != nullptr ? client->m_sleepDuration : 0;
}

APIManagerListener* ListenerOfSingleton()
{
    return HeapSingleton<PortvaneClient>::peekInstance();
}

} // namespace

PortvaneClient::PortvaneClient()
{
    APIManager::setDiscoveryRunner({&RetrieveThroughSingleton, &RetryDelayOfSingleton, &ListenerOfSingleton});
}

void PortvaneClient::GetDeviceInfo(Container& info)
{
    if (deviceInfoCallback == nullptr) {
        Logger::log(4, "PortvaneClient::GetDeviceInfo() is being called without a callback initialized.");
        return;
    }
    deviceInfoCallback(&info);
}

void PortvaneClient::registerApi()
{
    using Single = HeapSingleton<PortvaneClient>;
    if (!ShouldRegisterApi(TAMBER_API_PortvaneClient))
        return;
    APIManager::Registrar::getInstance().registerApi(
        [](const APIManager::Registration& record) { APIManager::GetInstance().addApi(Single::getInstance(), record); },
        []() -> APIPluggable* { return Single::getInstance(); }, []() { Single::destroyInstance(); },
        TAMBER_API_PortvaneClient, "PortvaneClient", "portvane", kDependencies, false, true);
}

int32_t PortvaneClient::init(Container& clientInfo)
{
    if (initialised)
        return 0;
    loadClientConfig(&clientInfo);
    // Only the singleton hears the registrar's names.
    if (HeapSingleton<PortvaneClient>::peekInstance() == this)
        APIManager::Registrar::getInstance().registerServices(&AddRequested);
    resetServiceDefs(true);
    m_state = kStateOffline;
    listenerState = kStateOffline;
    initialised = true;
    return 0;
}

void PortvaneClient::deinit()
{
    if (initialised) {
        Container::destroy(m_clientConfig);
        m_clientConfig = nullptr;
        resetServiceDefs(true);
        m_requestedServiceNames.clear(Container::kOwnedBySdk, false);
        {
            ScopedLock hold(m_lock);
            m_overrides.clear(Container::kOwnedBySdk, false);
        }
        m_state = kStateIdle;
        listenerState = 0;
        m_restUrl.clear();
        initialised = false;
    }
    ScopedLock hold(m_lock);
    Container::destroy(m_discoveryEvent);
    m_discoveryEvent = nullptr;
}

void PortvaneClient::onServiceDefsRetrieved(bool isConfigOnly)
{
    if (m_serverDefsWereCached && isConfigOnly != m_serverDefsWereCached)
        Asserter::fail("!m_serverDefsWereCached || isConfigOnly == m_serverDefsWereCached", __LINE__,
                       "PortvaneLifecycle.cpp", "%s", "");
    if (isConfigOnly && m_state > kStateOffline) {
        Asserter::fail("!isConfigOnly || ( m_state <= kStateOffline )", __LINE__, "PortvaneLifecycle.cpp", "%s", "");
        m_state = kStateOffline;
    }
}

void PortvaneClient::selectBuiltInId(bool alternate)
{
    m_bootstrapUrl.setPortvaneId(string(alternate ? PortvaneDefaults::kAlternateId : PortvaneDefaults::kDefaultId));
    if (!BootstrapUrl::isAcceptableId(m_bootstrapUrl.getPortvaneId()))
        Asserter::fail("portvaneId.length( ) == PORTVANE_ID_LENGTH || portvaneId == PORTVANE_URL_VAL_LOCAL", __LINE__,
                       "PortvaneLifecycle.cpp", "%s", "");
}

const string& PortvaneClient::getName()
{
    return nameText();
}

const string& PortvaneClient::getServiceName()
{
    return serviceNameText();
}

} // namespace tamber
