#pragma once
// Where the discovery request goes: scheme, domain, path and the discovery id, kept apart so
// a discovery answer can move any of them and the URL is composed only from a sound set.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

inline constexpr uint64_t PORTVANE_ID_LENGTH = 32;
inline constexpr const char* PORTVANE_URL_VAL_LOCAL = "local.portvane";

class BootstrapUrl {
public:
    // The built-in scheme, domain, path and default id.
    BootstrapUrl();

    // Empty when the scheme or path is empty or the id does not qualify.
    string getUrl() const;
    // Replaces all four parts only when the text parses into an acceptable URL.
    bool setUrl(const char* text);
    void setHost(const char* host, uint64_t length);
    void setScheme(const string& scheme) { m_scheme = scheme; }
    void setPath(const string& path) { m_path = path; }
    void setPortvaneId(const string& id) { m_portvaneId = id; }

    const string& getScheme() const { return m_scheme; }
    const string& getDomain() const { return m_domain; }
    const string& getPath() const { return m_path; }
    const string& getPortvaneId() const { return m_portvaneId; }

    static bool isAcceptableId(const string& id);
    // The id and domain of a host: the domain takes the last labels, at most three, the id
    // keeps at least one.
    static void splitHost(const char* host, uint64_t length, string& id, string& domain);

private:
    string m_scheme;
    string m_domain;
    string m_path;
    string m_portvaneId;
};

} // namespace tamber
