#include "Tamber/Portvane/BootstrapUrl.h"

#include <cstring>

#include "Tamber/Portvane/PortvaneDefaults.h"

namespace tamber {

BootstrapUrl::BootstrapUrl()
    : m_scheme(PortvaneDefaults::kScheme), m_domain(PortvaneDefaults::kServiceDomain), m_path(PortvaneDefaults::kPath),
      m_portvaneId(PortvaneDefaults::kDefaultId)
{
}

bool BootstrapUrl::isAcceptableId(const string& id)
{
    return id.size() == PORTVANE_ID_LENGTH || std::strcmp(id.c_str(), PORTVANE_URL_VAL_LOCAL) == 0;
}

string BootstrapUrl::getUrl() const
{
    if (m_scheme.empty() || m_path.empty() || !isAcceptableId(m_portvaneId))
        return string();
    if (m_domain.empty())
        return string::format("%s://%s/%s", m_scheme.c_str(), m_portvaneId.c_str(), m_path.c_str());
    return string::format("%s://%s.%s/%s", m_scheme.c_str(), m_portvaneId.c_str(), m_domain.c_str(), m_path.c_str());
}

void BootstrapUrl::splitHost(const char* host, uint64_t length, string& id, string& domain)
{
    // The last three dots, searched from the end.
    int64_t dots[3] = {-1, -1, -1};
    int found = 0;
    for (int64_t at = static_cast<int64_t>(length) - 1; at >= 0 && found < 3; --at) {
        if (host[at] == '.')
            dots[found++] = at;
    }
    if (found == 3 && dots[2] == 0)
        found = 2; // a leading dot is no label boundary for the id
    if (found == 0) {
        id.assign(host, length);
        domain.clear();
        return;
    }
    const uint64_t cut = static_cast<uint64_t>(dots[found - 1]);
    uint64_t domainEnd = length;
    if (found == 3 && domainEnd > cut + 1 && host[domainEnd - 1] == '/')
        --domainEnd;
    id.assign(host, cut);
    domain.assign(host + cut + 1, domainEnd - cut - 1);
}

void BootstrapUrl::setHost(const char* host, uint64_t length)
{
    splitHost(host, length, m_portvaneId, m_domain);
}

bool BootstrapUrl::setUrl(const char* text)
{
    if (text == nullptr)
        return false;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || std::strlen(colon + 1) < 4)
        return false;
    const char* hostStart = colon + 3;
    const char* slash = std::strchr(hostStart, '/');
    if (slash == nullptr)
        return false;
    string scheme(text, static_cast<uint64_t>(colon - text));
    string id;
    string domain;
    splitHost(hostStart, static_cast<uint64_t>(slash - hostStart), id, domain);
    string path(slash + 1);
    if (scheme.empty() || path.empty() || !isAcceptableId(id))
        return false;
    m_scheme = scheme;
    m_domain = domain;
    m_path = path;
    m_portvaneId = id;
    return true;
}

} // namespace tamber
