#pragma once
// A parsed URI: scheme://[user[:password]@]host[:service][/path][?query][#fragment].
// Lenient, for addresses typed by people and tools: '\' reads as '/', a space becomes "%20",
// a missing scheme means "http".
#include <cstdint>

#include "Types/String/BasicT.h"

namespace Network
{

class Uri
{
public:
    Uri() = default;
    explicit Uri(const char* text) { Parse(text); }

    // Parses text (null counts as empty). Returns HasValidPort().
    bool Parse(const char* text);

    // False when a service was given that is not a decimal number from 0 to 65535.
    bool HasValidPort() const { return m_bPortValid; }

    String::Basic m_Full; // rebuilt from the parts
    String::Basic m_Scheme;
    String::Basic m_User;
    String::Basic m_Password;
    String::Basic m_Host;
    String::Basic m_Service; // the port as given
    String::Basic m_Path;    // from the first '/' after the authority
    String::Basic m_Query;
    String::Basic m_Fragment;
    uint16_t m_uiPort = 0; // the service, else the scheme's default, else 0

private:
    bool m_bPortValid = true;
};

} // namespace Network
