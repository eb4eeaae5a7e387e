/*
 * Adds the system name, the kernel release and a hashed device id to a container, each only when
 * no string member of that name exists. The id is built from the first machine-id file that yields
 * text; when a step fails, an empty string travels back and the member is left out.
 */
#include "Tamber/Framework/DeviceFacts.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <openssl/evp.h>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {

namespace {

// "/etc/machine-id" holds one line of 32 hex digits; empty when it cannot be read.
string machineId()
{
    string id;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        FILE* file = std::fopen(path, "r");
        if (file == nullptr)
            continue;
        char line[128] = {};
        const bool read = std::fgets(line, sizeof(line), file) != nullptr;
        std::fclose(file);
        // Cuts the line ending off; a blank first line then counts as unread and the next path is
        // tried.
        line[std::strcspn(line, "\r\n")] = '\0';
        if (read && line[0] != '\0') {
            id = line;
            break;
        }
    }
    return id;
}

bool hasString(Container& info, const char* name)
{
    // Only a string counts as present; a member of another type does not.
    return info.find(staticstring(name), Container::T_String) != Container::end();
}

} // namespace

string deviceIdOf(const char* machineId, const char* appPublicId)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The slash keeps the parts apart: "ab" with "c" hashes "ab/c", while "a" with "bc" hashes
    // "a/bc".
    const char* const parts[] = {machineId != nullptr ? machineId : "", "/", appPublicId != nullptr ? appPublicId : ""};
    bool hashed = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    for (const char* part : parts)
        hashed = hashed && EVP_DigestUpdate(context, part, std::strlen(part)) == 1;
    // One failed step skips the rest, and the text stays empty.
    hashed = hashed && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    string text;
    if (hashed)
        Utility::lowerHex(digest, length, text);
    return text;
}

void fillDeviceFacts(Container& info, const char* appPublicId)
{
    if (!hasString(info, "systemId"))
        info.insertString(staticstring("systemId"), "Linux");
    utsname system = {};
    if (!hasString(info, "consoleSoftwareVersion") && ::uname(&system) == 0)
        info.insertString(staticstring("consoleSoftwareVersion"), system.release);
    const string machine = machineId();
    if (!hasString(info, "deviceId") && !machine.empty()) {
        const string id = deviceIdOf(machine.c_str(), appPublicId);
        if (!id.empty())
            info.insertString(staticstring("deviceId"), id.c_str());
    }
}

} // namespace tamber
