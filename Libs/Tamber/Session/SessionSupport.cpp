#include "Tamber/Session/SessionSupport.h"

#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

std::vector<std::string> splitIds(const std::string& list)
{
    std::vector<std::string> ids;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const size_t end = comma == std::string::npos ? list.size() : comma;
        if (end > start)
            ids.push_back(list.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ids;
}

bool readSuccess(Container& result)
{
    Container::iterator found = result.find(staticstring("success"));
    if (found == Container::end() || !found->hasValue())
        return false;
    if (found->isOfType(ContainerNode::T_Bool))
        return found->AsBool();
    if (found->isOfType(ContainerNode::T_Int))
        return found->AsInt64() != 0;
    return false;
}

std::string maskedEmail(const std::string& email)
{
    if (email.empty())
        return email;
    const size_t at = email.find('@');
    if (at == std::string::npos)
        return email.substr(0, 1) + "***";
    return email.substr(0, 1) + "***" + email.substr(at);
}

int32_t sendSessionRequest(const char* caller, const string& endpoint, Container& message, Container& response,
                           uint32_t options)
{
    RestRequest* rest = HeapSingleton<RestRequest>::getInstance();
    if (rest == nullptr) {
        ErrorCodes::setCodes(response, -1000, -1001);
        return -1;
    }
    static const string service("sessions");
    return rest->Request(service, caller, endpoint, message, response, true, options);
}

} // namespace tamber
