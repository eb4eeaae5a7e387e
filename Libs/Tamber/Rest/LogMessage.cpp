#include "Tamber/Rest/LogMessage.h"

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/String.h"

namespace tamber::Utility {

bool maskedJson(Container& container, string& out)
{
    Container* copy = Container::createCopy(container);
    if (copy == nullptr)
        return false;
    maskCredentials(*copy);
    const bool written = copy->toJson(out, false, true);
    Container::destroy(copy);
    return written;
}

bool logMessage(int32_t level, const char* caller, const char* label, Container& container)
{
    if (!Logger::isEnabled(level))
        return false;
    string text;
    if (!maskedJson(container, text))
        text = "(unwritable)";
    Logger::log(level, "%s:%s %s", caller != nullptr ? caller : "", label != nullptr ? label : "", text.c_str());
    return true;
}

} // namespace tamber::Utility
