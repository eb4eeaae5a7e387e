#include "Tamber/Framework/CommonFace.h"

#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {

RequestSettings& RequestSettings::current()
{
    static RequestSettings settings;
    return settings;
}

int32_t resultFromResponse(Container& response, const char* operation)
{
    // A header or code of the wrong type is no answer at all, never a success.
    if (ErrorCodes::hasMalformedCodes(response)) {
        Logger::log(3, "%s: Invalid answer: the header or its codes have the wrong type.", operation);
        return -102;
    }
    const int32_t code = ErrorCodes::getCode(response);
    const int32_t detailed = ErrorCodes::getDetailCode(response);
    struct Rule {
        bool applies;
        const char* text;
        int32_t result;
    };
    // The first rule that applies wins: the detailed code before the general one.
    const Rule rules[] = {
        {detailed == 10006 || detailed == 10012 || detailed == 10018, "Invalid config or command", -101},
        {detailed == -2003, "Invalid context", -112},
        {detailed == 10009, "Not found", -100},
        {code == 1000 || detailed == 10011, "One or more invalid parameters", -103},
        {detailed == 10008, "Failed", -104},
        {code == 0, nullptr, -101},
        {true, "Failed", -1},
    };
    for (const Rule& rule : rules) {
        if (!rule.applies)
            continue;
        if (rule.text != nullptr)
            ErrorCodes::report(0, operation, rule.text, response);
        return rule.result;
    }
    return -1;
}

} // namespace tamber
