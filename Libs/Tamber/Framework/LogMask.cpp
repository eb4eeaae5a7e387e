#include "Tamber/Framework/LogMask.h"

#include <cstring>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/String.h"

namespace tamber::Utility {

namespace {

const char* const kMask = "********";

// Named credentials; any key ending in one of the suffixes below counts as well.
constexpr const char* kMaskedKeys[] = {
    "token",
    "secret",
    "password",
    "authCode",
    "authorizationCode",
    "code_verifier",
    "servicePlatformTicket",
    "portvaneSecret",
    "appSecret",
    "dob",
    "sessionId",
};
constexpr const char* kMaskedSuffixes[] = {"token", "secret", "password"};

bool equalsNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return *a == *b;
}

bool endsWithNoCase(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t tail = std::strlen(suffix);
    return length >= tail && equalsNoCase(text + length - tail, suffix);
}

// "someone@example.org" becomes "********@example.org".
bool maskEmail(ContainerNode& node)
{
    const string& text = node.AsString();
    const char* at = std::strchr(text.c_str(), '@');
    if (at == nullptr || at == text.c_str())
        return false;
    string masked(kMask);
    masked.appendBytes(at, text.size() - static_cast<uint64_t>(at - text.c_str()));
    return node.setString(masked);
}

void maskTree(Container& container)
{
    for (auto position = container.begin(); position != Container::end(); ++position) {
        ContainerNode& node = **position;
        if (node.isOfType(ContainerNode::T_Container)) {
            if (Container* child = node.AsContainer())
                maskTree(*child);
            continue;
        }
        if (!container.isArray() && isMaskedKey(position.key().c_str())) {
            node.setCString(kMask);
            continue;
        }
        if (node.isOfType(ContainerNode::T_String))
            maskEmail(node);
    }
}

} // namespace

void maskCredentials(Container& container)
{
    maskTree(container);
}

string shownId(const char* id)
{
    // Enough to tell ids apart in one log, too little to present as the id.
    constexpr uint64_t kShownCharacters = 4;
    if (id == nullptr)
        return string();
    const uint64_t length = std::strlen(id);
    if (length <= kShownCharacters)
        return string(id, length);
    string shown(id, kShownCharacters);
    shown.appendBytes("...", 3);
    return shown;
}

bool isMaskedKey(const char* key)
{
    if (key == nullptr)
        return false;
    for (const char* name : kMaskedKeys)
        if (equalsNoCase(key, name))
            return true;
    for (const char* suffix : kMaskedSuffixes)
        if (endsWithNoCase(key, suffix))
            return true;
    return false;
}

} // namespace tamber::Utility
