#include "Network/Uri.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Platform/CString.h"

namespace Network
{
namespace
{

struct DefaultPort
{
    const char* scheme;
    uint16_t port;
};
constexpr DefaultPort kDefaultPorts[] = {
    {"http", 80},  {"https", 443}, {"ftp", 21},   {"mailto", 25},
    {"imap", 143}, {"telnet", 23}, {"news", 119}, {"nntp", 119},
};

void Set(String::Basic& target, std::string_view text)
{
    target.Assign(text.data(), static_cast<uint32_t>(text.size()));
}

// Decimal 0..65535 only: no sign, no blanks, no trailing characters.
bool ParsePort(std::string_view text, uint16_t& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

bool Uri::Parse(const char* text)
{
    std::string copy;
    if (text != nullptr)
        for (const char* p = text; *p != 0; ++p)
        {
            if (*p == '\\')
                copy += '/';
            else if (*p == ' ')
                copy += "%20";
            else
                copy += *p;
        }
    std::string_view rest(copy);

    std::string_view fragment, query, scheme = "http", user, password, host, service, path;
    if (size_t hash = rest.find('#'); hash != std::string_view::npos)
    {
        fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (size_t question = rest.find('?'); question != std::string_view::npos)
    {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (size_t marker = rest.find("://"); marker != std::string_view::npos)
    {
        scheme = rest.substr(0, marker);
        rest = rest.substr(marker + 3);
    }
    // The authority ends at the first '/'; an '@' inside the path is part of the path.
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos)
        path = rest.substr(slash);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    {
        std::string_view info = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = info.find(':');
        user = info.substr(0, colon);
        if (colon != std::string_view::npos)
            password = info.substr(colon + 1);
    }
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos)
        service = authority.substr(colon + 1);

    Set(m_Scheme, scheme);
    Set(m_User, user);
    Set(m_Password, password);
    Set(m_Host, host);
    Set(m_Service, service);
    Set(m_Path, path);
    Set(m_Query, query);
    Set(m_Fragment, fragment);

    m_bPortValid = true;
    if (!service.empty())
    {
        m_bPortValid = ParsePort(service, m_uiPort);
    }
    else
    {
        for (const DefaultPort& entry : kDefaultPorts)
            if (m_Scheme.Length() == std::strlen(entry.scheme) &&
                Platform::_stricmp(m_Scheme.c_str(), entry.scheme) == 0)
            {
                m_uiPort = entry.port;
                break;
            }
    }

    std::string full(scheme);
    full += "://";
    if (!user.empty())
    {
        full += user;
        if (!password.empty())
        {
            full += ':';
            full += password;
        }
        full += '@';
    }
    full += host;
    if (!service.empty())
    {
        full += ':';
        full += service;
    }
    full += path;
    if (!query.empty())
    {
        full += '?';
        full += query;
    }
    if (!fragment.empty())
    {
        full += '#';
        full += fragment;
    }
    Set(m_Full, full);
    return m_bPortValid;
}

} // namespace Network
