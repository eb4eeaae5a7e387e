#include "Tamber/Framework/ErrorCodes.h"

#include <string_view>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {
namespace {

struct CodeName {
    int32_t code;
    std::string_view name;
};

constexpr CodeName kNames[] = {
    {0, "NONE"},
    {1000, "INVALID_ARGUMENT"},
    {1001, "INVALID_EMAIL_FORMAT"},
    {1002, "EMAIL_ALREADY_REGISTERED"},
    {1003, "INVALID_PLAYER_CREDENTIALS"},
    {1008, "NOT_OLD_ENOUGH"},
    {1009, "ACCOUNT_NOT_VERIFIED"},
    {1010, "ALIAS_ALREADY_TAKEN"},
    {1019, "INVALID_DOB"},
    {3000, "OAUTH2_ERROR"},
    {3011, "USER_DECLINED_TOS"},
    {3012, "USER_DECLINED_SCOPE"},
    {6000, "ACCOUNT_ERROR"},
    {6001, "ACCOUNT_EXCEEDEDMAXLOGINATTEMPTS"},
    {6002, "ACCOUNT_LOCKED"},
    {6004, "ALIAS_MISSING"},
    {6010, "ACCOUNT_BANNED"},
    {10000, "COMMON_ERROR"},
    {10001, "UNSUPPORTED_METHOD"},
    {10002, "UNSUPPORTED_CONTENT_TYPE"},
    {10003, "UNSUPPORTED_SERVICE"},
    {10004, "REQUEST_PARSE_FAILURE"},
    {10005, "INVALID_REQUEST_FORMAT"},
    {10006, "UNSUPPORTED_ACTION"},
    {10007, "ACCESS_TOKEN_EXPIRED"},
    {10008, "NOT_AUTHORIZED"},
    {10009, "RESOURCE_NOT_FOUND"},
    {10010, "RESOURCE_ALREADY_EXISTS"},
    {10011, "INVALID_PARAMS"},
    {10012, "INVALID_CONFIGURATION"},
    {10013, "DATABASE_FAILURE"},
    {10014, "CACHE_FAILURE"},
    {10015, "QUEUE_FAILURE"},
    {10016, "HTTP_FAILURE"},
    {10017, "REST_SERVICE_FAILURE"},
    {10018, "NOT_IMPLEMENTED"},
    {10019, "DISABLED"},
    {10020, "SCHEDULER_FAILURE"},
    {10021, "MISSING_PARAMS"},
    {10022, "INVALID_ARGUMENT_COMMON"},
    {10023, "HISTORY_NOT_UPDATING_LATEST"},
    {10024, "HISTORY_NO_CHANGES_FOUND"},
    {12000, "STORAGE_ERROR"},
    {12001, "STORAGE_INVALID_SCHEMA"},
    {12002, "STORAGE_INVALID_VALUES"},
    {12003, "STORAGE_CONSTRAINT"},
    {12004, "STORAGE_RESOLVER_PROBLEM"},
    {16000, "CONTENT_ERROR"},
    {16001, "CONTENT_LANGUAGE_UNSUPPORTED"},
    {16002, "CONTENT_TRANSLATION_MISSING"},
    {16003, "CONTENT_INCORRECT_CONTEXT"},
    {16004, "CONTENT_OUT_OF_DATE"},
    {16005, "CONTENT_LEGAL_DOCS_REQUIRED"},
    {17000, "SSO_ERROR"},
    {17001, "SSO_PLATFORM_ACCOUNT_ALREADY_LINKED"},
    {17002, "SSO_FULL_ACCOUNT_ALREADY_LINKED"},
    {17003, "SSO_ANONYMOUS_ACCOUNT_NOT_ALLOWED"},
    {17004, "SSO_PLATFORM_ACCOUNT_NOT_ALLOWED"},
    {17005, "SSO_FULL_ACCOUNT_NOT_ALLOWED"},
    {-1000, "CLIENT_RETRIABLE"},
    {-1001, "NO_RESPONSE"},
    {-1002, "UNKNOWN_HTTP_ERROR"},
    {-1003, "INVALID_RESPONSE"},
    {-1004, "COULDNT_CONNECT"},
    {-2000, "CLIENT_FATAL"},
    {-2001, "INVALID_TOKENS"},
    {-2002, "MESSAGE_EXCEEDS_MAX_SIZE"},
    {-2003, "INVALID_CLIENT_CONTEXT"},
    {-3000, "CLIENT_INFORMATIONAL"},
    {-3001, "MISSING_TOS_SCOPE_DOB"},
    {-3002, "INVALID_PARAMETERS"},
};

// The header, or null when it is absent or no container.
Container* FindHeader(Container& response)
{
    ContainerNode* node = *response.find(keys::k_header, Container::T_Container);
    return node != nullptr ? node->AsContainer() : nullptr;
}

Container* MakeHeader(Container& response)
{
    if (Container* header = FindHeader(response))
        return header;
    response.erase(keys::k_header); // a header of another type gives way
    Container* made = Container::create();
    if (made == nullptr)
        return nullptr;
    ContainerNode& node = response.Get(keys::k_header);
    if (&node == &Container::placeholder() || !node.setContainer(made)) {
        Container::destroy(made);
        return nullptr;
    }
    return made;
}

ContainerNode* FindField(Container& response, const staticstring& key, int32_t type)
{
    Container* header = FindHeader(response);
    return header != nullptr ? *header->find(key, type) : nullptr;
}

bool SetOrRemove(Container& header, const staticstring& key, int32_t value)
{
    if (value == 0) {
        header.erase(key);
        return true;
    }
    ContainerNode& node = header.Get(key);
    node.reset();
    return node.setI64(value);
}

bool SetText(Container& header, const staticstring& key, const char* text)
{
    ContainerNode& node = header.Get(key);
    node.reset();
    return node.setCString(text);
}

// The header's integer field, or null when it or the header is absent; malformed when either
// has another type.
ContainerNode* CodeNode(Container& response, const staticstring& key, bool& malformed)
{
    malformed = false;
    ContainerNode* header = *response.find(keys::k_header);
    if (header == nullptr)
        return nullptr;
    if (!header->isOfType(Container::T_Container) || header->AsContainer() == nullptr ||
        header->AsContainer()->isArray()) {
        malformed = true;
        return nullptr;
    }
    ContainerNode* node = *header->AsContainer()->find(key);
    malformed = node != nullptr && !node->isOfType(Container::T_Int);
    return malformed ? nullptr : node;
}

int32_t CodeField(Container& response, const staticstring& key)
{
    bool malformed = false;
    ContainerNode* node = CodeNode(response, key, malformed);
    if (malformed)
        return ErrorCodes::kMalformedCode;
    return node != nullptr ? static_cast<int32_t>(node->AsInt64()) : 0;
}

} // namespace

int32_t ErrorCodes::getCode(Container& response)
{
    return CodeField(response, keys::k_code);
}

int32_t ErrorCodes::getDetailCode(Container& response)
{
    return CodeField(response, keys::k_detailedCode);
}

bool ErrorCodes::hasMalformedCodes(Container& response)
{
    bool code = false;
    bool detail = false;
    CodeNode(response, keys::k_code, code);
    CodeNode(response, keys::k_detailedCode, detail);
    return code || detail;
}

string ErrorCodes::getDebugMessage(Container& response)
{
    ContainerNode* node = FindField(response, keys::k_debugMessage, Container::T_String);
    return node != nullptr ? node->AsString() : string();
}

bool ErrorCodes::isWarning(Container& response)
{
    ContainerNode* node = FindField(response, keys::k_isWarning, Container::T_Bool);
    return node != nullptr && node->AsBool();
}

const char* ErrorCodes::getName(int32_t code)
{
    for (const CodeName& row : kNames)
        if (row.code == code)
            return row.name.data();
    return "UNKNOWN";
}

bool ErrorCodes::setCodes(Container& response, int32_t code, int32_t detailedCode)
{
    Container* header = MakeHeader(response);
    if (header == nullptr)
        return false;
    const bool codeSet = SetOrRemove(*header, keys::k_code, code);
    return SetOrRemove(*header, keys::k_detailedCode, detailedCode) && codeSet;
}

bool ErrorCodes::setDebugInfo(Container& response, const char* message, const char* file, int32_t line)
{
    Container* header = MakeHeader(response);
    if (header == nullptr)
        return false;
    bool stored = true;
    if (message != nullptr)
        stored = SetText(*header, keys::k_debugMessage, message) && stored;
    if (file != nullptr)
        stored = SetText(*header, keys::k_debugFile, file) && stored;
    if (line != -1)
        stored = SetText(*header, keys::k_debugLine, string::format("%d", line).c_str()) && stored;
    return stored;
}

bool ErrorCodes::setError(Container& response, int32_t code, int32_t detailedCode, const char* message,
                          const char* file, int32_t line)
{
    response.clear(Container::kOwnedBySdk, true);
    const bool codes = setCodes(response, code, detailedCode);
    return setDebugInfo(response, message, file, line) && codes;
}

bool ErrorCodes::saveCodes(Container& response)
{
    struct Copy {
        const staticstring& from;
        const staticstring& to;
        int32_t type;
    };
    const Copy copies[] = {
        {keys::k_code, keys::k_savedCode, Container::T_Int},
        {keys::k_detailedCode, keys::k_savedDetailedCode, Container::T_Int},
        {keys::k_debugMessage, keys::k_savedDebugMessage, Container::T_String},
        {keys::k_debugFile, keys::k_savedDebugFile, Container::T_String},
        {keys::k_debugLine, keys::k_savedDebugLine, Container::T_Int},
    };
    Container* header = MakeHeader(response);
    if (header == nullptr)
        return false;
    bool stored = true;
    for (const Copy& copy : copies) {
        ContainerNode* node = *header->find(copy.from, copy.type);
        if (node == nullptr)
            continue;
        ContainerNode& target = header->Get(copy.to);
        target.reset();
        stored =
            (copy.type == Container::T_Int ? target.setI64(node->AsInt64()) : target.setString(node->AsString())) &&
            stored;
    }
    return stored;
}

bool ErrorCodes::report(int32_t level, const char* context, const char* message, Container& response)
{
    const int32_t code = getCode(response);
    if (!Logger::isEnabled(level) || code == 0)
        return false;
    const int32_t detailed = getDetailCode(response);
    const string debugMessage = getDebugMessage(response);
    if (context == nullptr)
        context = "";
    if (message == nullptr)
        message = "";
    if (!debugMessage.empty())
        Logger::log(level, "%s: Error Reported: %s (%d) / %s (%d) - %s: %s", context, getName(code), code,
                    getName(detailed), detailed, debugMessage.c_str(), message);
    else
        Logger::log(level, "%s: Error Reported: %s (%d) / %s (%d): %s", context, getName(code), code, getName(detailed),
                    detailed, message);
    return true;
}

} // namespace tamber
