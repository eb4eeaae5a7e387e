#include "Tamber/API/PlayerStats/ValueCountPair.h"

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"

namespace tamber::playerstats {

bool ValueCountPair::fromContainer(Container& container)
{
    m_isValid = false;
    m_hasCount = false;
    Container::iterator value = container.find(staticstring::literal("value"));
    if (value == Container::end()) {
        Logger::log(2, "Invalid, missing %s in Container passed to PlayerStats::ValueCountPair::fromContainer",
                    "value");
        return false;
    }
    if (value->isOfType(Container::T_Int)) {
        m_value.integer = value->toInt64();
        m_isReal = false;
    } else if (value->isOfType(Container::T_Real)) {
        m_value.real = value->toDouble();
        m_isReal = true;
    } else {
        Logger::log(2, "Invalid, invalid Container passed to PlayerStats::ValueCountPair::fromContainer, type=[%d]",
                    value->getType());
        return false;
    }
    Container::iterator count = container.find(staticstring::literal("count"));
    if (count != Container::end()) {
        if (count->isOfType(Container::T_Int)) {
            m_count = count->toInt64();
            m_hasCount = true;
        } else {
            Logger::log(2,
                        "Invalid, Count passed to PlayerStats::ValueCountPair::fromContainer is of type=[%d] instead "
                        "of Container::T_Int - Accepting stat, but ignoring Count",
                        count->getType());
        }
    }
    m_isValid = true;
    return true;
}

} // namespace tamber::playerstats
