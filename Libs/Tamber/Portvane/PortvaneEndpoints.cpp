// The endpoint lookup and the discovery client's own client configuration.
#include <cstring>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Rest/HttpTransport.h"

namespace tamber {

namespace {

constexpr int32_t kPortvaneApiId = 2;
constexpr const char kOverridePrefix[] = "Override_";
constexpr uint64_t kOverridePrefixLength = sizeof(kOverridePrefix) - 1;

const char* const kTimeoutKeys[4] = {"portvaneConnectTimeout", "portvaneRequestTimeout", "portvaneSleepDuration",
                                     "portvaneOperationTimeout"};

// The string at the key, or null when absent or not a string.
const string* StringAt(Container& container, const char* key)
{
    Container::iterator found = container.find(staticstring(key), Container::T_String);
    return found != Container::end() && found->hasValue() ? &found->AsString() : nullptr;
}

bool IntAt(Container& container, const char* key, int64_t& out)
{
    Container::iterator found = container.find(staticstring(key), Container::T_Int);
    if (found == Container::end() || !found->hasValue())
        return false;
    out = found->AsInt64();
    return true;
}

bool Equals(const string* text, const char* wanted)
{
    return std::strcmp(text != nullptr ? text->c_str() : "", wanted) == 0;
}

// The composed URL of an instance, empty when protocol, host or base URI is missing, or when
// it is not https and its host is not one the transport reaches in clear: tokens never leave
// the machine unencrypted.
string InstanceEndpoint(const string& serviceName, Container& instance, const char* action)
{
    const string* protocol = StringAt(instance, "protocol");
    const string* host = StringAt(instance, "host");
    const string* baseUri = StringAt(instance, "baseUri");
    if (protocol == nullptr || protocol->empty() || host == nullptr || host->empty() || baseUri == nullptr ||
        baseUri->empty())
        return string();
    string endpoint = string::format("%s://%s%s", protocol->c_str(), host->c_str(), baseUri->c_str());
    if (!(*protocol == string("https")) && !Rest::isAllowedUrl(endpoint.c_str())) {
        Logger::log(3, "PortvaneClient::getServiceEndpoint: service %s passed over: not https", serviceName.c_str());
        return string();
    }
    Container* actions = nullptr;
    if (action == nullptr || instance.findContainer(staticstring("actions"), actions) == Container::end() ||
        actions == nullptr || !actions->isArray())
        return endpoint;
    for (Container::iterator it = actions->begin(); it != Container::end(); ++it) {
        Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (entry == nullptr || !Equals(StringAt(*entry, "name"), action))
            continue;
        if (const string* uri = StringAt(*entry, "uri"); uri != nullptr && !uri->empty())
            endpoint.appendBytes(uri->c_str(), uri->size());
        break;
    }
    return endpoint;
}

bool DebugLogging()
{
    const SessionSwitches* session = SessionSwitches::peek();
    return session != nullptr && session->debugMode.load() == 1;
}

} // namespace

PortvaneClient::~PortvaneClient()
{
    PortvaneClient::deinit();
    Container::destroy(m_serviceDefs);
    Container::destroy(m_pendingServiceDefs);
    Container::destroy(m_discoveryEvent);
    Container::destroy(m_clientConfig);
}

string PortvaneClient::getServiceEndpoint(const string& serviceName, const char* action)
{
    const char* wantedAction = action != nullptr ? action : "";
    string endpoint;
    {
        ScopedLock hold(m_lock);
        for (Container::iterator it = m_overrides.begin(); it != Container::end(); ++it) {
            Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
            if (entry == nullptr || !Equals(StringAt(*entry, "serviceName"), serviceName.c_str()) ||
                !Equals(StringAt(*entry, "action"), wantedAction))
                continue;
            const string* url = StringAt(*entry, "url");
            return url != nullptr ? *url : string();
        }
        if (m_serviceDefs != nullptr && m_serviceDefs->isArray()) {
            for (Container::iterator it = m_serviceDefs->begin(); it != Container::end() && endpoint.empty(); ++it) {
                Container* service = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
                if (service == nullptr || !Equals(StringAt(*service, "serviceName"), serviceName.c_str()))
                    continue;
                Container* instances = nullptr;
                if (service->findContainer(staticstring("serviceInstances"), instances) == Container::end() ||
                    instances == nullptr || !instances->isArray() || instances->empty())
                    continue;
                Container::iterator first = instances->begin();
                Container* instance = first->isOfType(Container::T_Container) ? first->AsContainer() : nullptr;
                if (instance != nullptr)
                    endpoint = InstanceEndpoint(serviceName, *instance, action);
            }
        }
    }
    if (m_verboseLoggingAllowed && DebugLogging()) {
        if (action != nullptr)
            Logger::log(0, "PortvaneClient::getServiceEndpoint: service %s (action %s) => %s", serviceName.c_str(),
                        action, endpoint.c_str());
        else
            Logger::log(0, "PortvaneClient::getServiceEndpoint: service %s => %s", serviceName.c_str(),
                        endpoint.c_str());
    }
    return endpoint;
}

void PortvaneClient::loadClientConfig(const Container* config)
{
    Container* copy = config != nullptr ? Container::createCopy(*config) : Container::create();
    Container::destroy(m_clientConfig);
    m_clientConfig = copy;
    if (m_clientConfig != nullptr)
        applyClientConfig(*m_clientConfig);
}

void PortvaneClient::applyClientConfig(Container& config)
{
    int64_t value = 0;
    // A zero connection or request time-out would mean no time-out at all: kept as it was.
    if (IntAt(config, kTimeoutKeys[0], value) && value != 0)
        m_connectTimeout = static_cast<int32_t>(value);
    if (IntAt(config, kTimeoutKeys[1], value) && value != 0)
        m_requestTimeout = static_cast<int32_t>(value);
    if (IntAt(config, kTimeoutKeys[2], value))
        m_sleepDuration = static_cast<int32_t>(value);
    if (IntAt(config, kTimeoutKeys[3], value))
        m_operationTimeout = static_cast<int32_t>(value);
    if (const string* url = StringAt(config, "portvane_url"))
        m_bootstrapUrl.setUrl(url->c_str());

    ScopedLock hold(m_lock);
    m_overrides.clear(Container::kOwnedBySdk, false);
    for (Container::iterator it = config.begin(); it != Container::end(); ++it) {
        const staticstring& key = it.key();
        const char* text = key.c_str();
        if (std::strncmp(text, kOverridePrefix, kOverridePrefixLength) != 0 || !it->isOfType(Container::T_String))
            continue;
        Container* entry = Container::create();
        if (entry == nullptr)
            continue;
        // The service name runs to the next "_"; whatever follows it is the action.
        const char* name = text + kOverridePrefixLength;
        const char* separator = std::strchr(name, '_');
        if (separator != nullptr) {
            entry->insertString(staticstring("action"), separator + 1);
            entry->insertString(staticstring("serviceName"),
                                string(name, static_cast<uint64_t>(separator - name)).c_str());
        } else {
            entry->insertString(staticstring("serviceName"), name);
        }
        entry->insertString(staticstring("url"), it->AsString().c_str());
        if (m_overrides.pushBackContainer(entry) == Container::end())
            Container::destroy(entry);
    }
}

void PortvaneClient::onClientConfig(Container* config)
{
    if (config == nullptr)
        return;
    int32_t* const fields[4] = {&m_connectTimeout, &m_requestTimeout, &m_sleepDuration, &m_operationTimeout};
    bool anyPresent = false;
    for (int index = 0; index < 4; ++index) {
        int64_t value = 0;
        if (IntAt(*config, kTimeoutKeys[index], value)) {
            *fields[index] = static_cast<int32_t>(value);
            anyPresent = true;
        }
    }
    if (anyPresent)
        storeClientConfig();
}

void PortvaneClient::storeClientConfig()
{
    if (m_clientConfig == nullptr && (m_clientConfig = Container::create()) == nullptr)
        return;
    {
        ScopedLock hold(m_lock);
        for (Container::iterator it = m_overrides.begin(); it != Container::end(); ++it) {
            Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
            const string* url = entry != nullptr ? StringAt(*entry, "url") : nullptr;
            if (url == nullptr)
                continue;
            string key = string::format(
                "%s%s", kOverridePrefix,
                StringAt(*entry, "serviceName") != nullptr ? StringAt(*entry, "serviceName")->c_str() : "");
            if (const string* action = StringAt(*entry, "action"))
                key = string::format("%s_%s", key.c_str(), action->c_str());
            m_clientConfig->insertString(staticstring(key.c_str()), url->c_str());
        }
    }
    const int32_t values[4] = {m_connectTimeout, m_requestTimeout, m_sleepDuration, m_operationTimeout};
    for (int index = 0; index < 4; ++index)
        m_clientConfig->insertInt(staticstring(kTimeoutKeys[index]), values[index]);
    // The manager owns the container it accepts; this client goes on with a copy.
    if (APIManager::GetInstance().setClientInfo(kPortvaneApiId, m_clientConfig))
        m_clientConfig = Container::createCopy(*m_clientConfig);
}

void PortvaneClient::setServiceDefs(Container* services)
{
    ScopedLock hold(m_lock);
    Container::destroy(m_serviceDefs);
    m_serviceDefs = services;
}

} // namespace tamber
