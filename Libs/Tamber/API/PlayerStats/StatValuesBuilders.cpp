#include "Tamber/API/PlayerStats/PlayerStats.h"

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"

namespace tamber {

namespace {

bool named(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// The stat's {"value", "count"} container under its group, made as needed; null when a
// container could not be had.
Container* statContainer(Container* values, const char* groupName, const char* statName)
{
    Container* group = PlayerStats::getOrCreateSubContainer(values, groupName);
    return group != nullptr ? PlayerStats::getOrCreateSubContainer(group, statName) : nullptr;
}

} // namespace

Container* PlayerStats::getOrCreateSubContainer(Container* parent, const char* name)
{
    if (parent == nullptr || name == nullptr) {
        Asserter::fail("masterContainer && subContainerName", __LINE__, __FILE__, "%s", "");
        return nullptr;
    }
    const staticstring key(name);
    Container* child = nullptr;
    if (parent->findContainer(key, child) != Container::end() && child != nullptr)
        return child;
    child = Container::create();
    if (child == nullptr)
        return nullptr;
    // A value of another type under the name gives way to the container.
    parent->erase(key);
    if (parent->insert(key, child) == Container::end()) {
        Container::destroy(child);
        return nullptr;
    }
    return child;
}

int32_t PlayerStats::addStatGroup(Container* values, const char* groupName)
{
    if (!named(groupName))
        return -103;
    return getOrCreateSubContainer(values, groupName) != nullptr ? 0 : -109;
}

int32_t PlayerStats::addStatValue(Container* values, const char* groupName, const char* statName, double value)
{
    if (values == nullptr || !named(groupName) || !named(statName))
        return -103;
    Container* stat = statContainer(values, groupName, statName);
    if (stat == nullptr)
        return -109;
    stat->insertDouble(staticstring::literal("value"), value);
    return 0;
}

int32_t PlayerStats::addStatValue(Container* values, const char* groupName, const char* statName, double value,
                                  int64_t count)
{
    const int32_t result = addStatValue(values, groupName, statName, value);
    if (result != 0)
        return result;
    Container* stat = statContainer(values, groupName, statName);
    if (stat == nullptr)
        return -109;
    stat->insertI64(staticstring::literal("count"), count);
    return 0;
}

int32_t PlayerStats::addStatValue(Container* values, const char* groupName, const char* statName, int64_t value)
{
    if (values == nullptr || !named(groupName) || !named(statName))
        return -103;
    Container* stat = statContainer(values, groupName, statName);
    if (stat == nullptr)
        return -109;
    stat->insertI64(staticstring::literal("value"), value);
    return 0;
}

} // namespace tamber
