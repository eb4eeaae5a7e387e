/*
 * Keeps a group's statistics in two ordered maps, one for reals and one for integers, and converts
 * them to and from an array of containers. Reading takes name, operation and numeric type from an
 * element, builds the stat and files it in the matching map; writing emits the same keys. Merging
 * folds the service's queue into this one and drops stats the service no longer has, except
 * user-defined ones. Lookups and walks reorganise the trees, so even a source passed as const is
 * changed inside and needs its owner's lock.
 */
#include "Tamber/API/PlayerStats/PlayerStatQueue.h"

#include <cmath>
#include <type_traits>

#include "Platform/NumberConversion.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"

namespace tamber {

template class map<string, PlayerStat<double>>;
template class map<string, PlayerStat<int64_t>>;

} // namespace tamber

namespace tamber::playerstats {

namespace {

// A stored or received number of the stat's kind; an integer stat never takes a raw cast of
// a real (NaN gives 0, huge values clamp).
template <typename T> T readNumber(Container::Node& node)
{
    if constexpr (std::is_floating_point_v<T>)
        return node.toDouble();
    else
        return node.isOfType(Container::T_Real) ? Platform::ClampToInt64(node.toDouble()) : node.toInt64();
}

template <typename T> constexpr const char* numericTypeOf()
{
    return std::is_floating_point_v<T> ? "double" : "long";
}

template <typename T> bool putNumber(Container& into, const char* key, T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return into.insertDouble(staticstring(key), value) != Container::end();
    else
        return into.insertI64(staticstring(key), value) != Container::end();
}

template <typename T> bool pushNumber(Container& into, T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return into.pushBackDouble(value) != Container::end();
    else
        return into.pushBackI64(value) != Container::end();
}

// An average's value and count as a two-element array under the key.
template <typename T> bool putPair(Container& into, const char* key, T value, int64_t count)
{
    Container* pair = Container::create();
    if (pair == nullptr)
        return false;
    pushNumber(*pair, value);
    pair->pushBackI64(count);
    // The pair belongs to the target only once the insert succeeds; until then it has to be
    // destroyed here.
    if (into.insert(staticstring(key), pair) == Container::end()) {
        Container::destroy(pair);
        return false;
    }
    return true;
}

template <typename T> bool writeStat(PlayerStat<T>& stat, Container& target)
{
    // The element stays this function's own until pushBackContainer takes it, so each early exit
    // before that destroys it.
    Container* element = Container::create();
    if (element == nullptr)
        return false;
    element->insertString(staticstring::literal("name"), stat.m_name.c_str());
    element->insertString(staticstring::literal("operation"), aggregationTypeToString(stat.m_psat));
    element->insertString(staticstring::literal("numericType"), numericTypeOf<T>());
    putNumber(*element, "defaultValue", stat.m_defaultValue);
    // Only an average can clear this, when one of its pairs could not be made or inserted; the
    // element is then dropped instead of being stored without its values.
    bool whole = true;
    if (stat.m_psat == PSAT_Average) {
        whole = putPair(*element, "localValue", stat.m_localValue, stat.m_localCount) &&
                putPair(*element, "serverValue", stat.m_serverValue, stat.m_serverCount);
    } else {
        putNumber(*element, "localValue", stat.m_localValue);
        putNumber(*element, "serverValue", stat.m_serverValue);
    }
    if (!whole) {
        Container::destroy(element);
        return false;
    }
    element->insertBool(staticstring::literal("isDirty"), stat.m_isDirty);
    element->insertBool(staticstring::literal("isReset"), stat.m_isReset);
    // A clean stat must have equal values on both sides. A breach is reported, but the stat is
    // still written as it is. A NaN is unequal to itself, so a clean stat holding one is reported
    // too.
    if (!stat.m_isDirty && stat.getLocalValue() != stat.getServerValue()) {
        Logger::log(
            0, "PlayerStats::PlayerStatQueue::_toContainer: Invalid Values: %s [%s], localValue:%f, serverValue:%f",
            stat.m_name.c_str(), "clean", static_cast<double>(stat.getLocalValue()),
            static_cast<double>(stat.getServerValue()));
        Asserter::fail("stat.getLocalValue() == stat.getServerValue()", __LINE__, __FILE__, "%s", "");
    }
    // The settings go into the stat's own element beside its other keys, not into a nested
    // container, so they must be written before the element is handed over.
    const bool settings = stat.m_settings.toContainer(*element);
    if (target.pushBackContainer(element) == Container::end()) {
        Container::destroy(element);
        return false;
    }
    return settings;
}

// Reads a value and its count from a two-element array. Anything else gives false and leaves both
// outputs untouched.
template <typename T> bool readTwo(Container::Node& node, T& value, int64_t& count)
{
    Container* pair = node.isOfType(Container::T_Container) ? node.AsContainer() : nullptr;
    if (pair == nullptr || pair->size() != 2)
        return false;
    Container::iterator first = pair->begin();
    Container::iterator second = first;
    ++second;
    value = readNumber<T>(**first);
    // The count goes through the integer reader, so one that arrives as the real 3.0 is read as 3.
    count = readNumber<int64_t>(**second);
    return true;
}

bool isNumber(Container::Node& node)
{
    return node.isOfType(Container::T_Real) || node.isOfType(Container::T_Int);
}

// Fills a stat that already carries its name, type and default. If either value key is missing,
// both sides stay at the default and the stat counts as having neither a local nor a server value.
template <typename T> bool readGeneric(PlayerStat<T>& stat, Container& element)
{
    Container::iterator local = element.find(staticstring::literal("localValue"));
    Container::iterator server = element.find(staticstring::literal("serverValue"));
    if (local != Container::end() && server != Container::end()) {
        if (stat.m_psat == PSAT_Average) {
            T localValue = 0;
            T serverValue = 0;
            int64_t localCount = 0;
            int64_t serverCount = 0;
            // Both pairs are read into temporaries first, so a malformed server pair cannot leave
            // a new local value beside an old server one.
            if (readTwo(**local, localValue, localCount) && readTwo(**server, serverValue, serverCount)) {
                stat.m_localValue = localValue;
                stat.m_localCount = localCount;
                stat.m_serverValue = serverValue;
                stat.m_serverCount = serverCount;
                stat.m_hasLocalValue = stat.m_hasServerValue = true;
            } else {
                Logger::log(2,
                            "PlayerStatQueue::fromContainer: Reading values for stat [%s] with type PSAT_Average but "
                            "was not given values in the appropriate format.",
                            stat.m_name.c_str());
            }
        } else if (isNumber(**local) && isNumber(**server)) {
            stat.m_localValue = readNumber<T>(**local);
            stat.m_serverValue = readNumber<T>(**server);
            // Only averages count. Zero on both sides lets valuesAgree decide by the values alone.
            stat.m_localCount = stat.m_serverCount = 0;
            stat.m_hasLocalValue = stat.m_hasServerValue = true;
        } else {
            Logger::log(2,
                        "PlayerStatQueue::fromContainer: Reading values for stat [%s] with type PSAT=[%d] but was "
                        "not given values in the appropriate format.",
                        stat.m_name.c_str(), static_cast<int32_t>(stat.m_psat));
        }
    }
    stat.m_isReset = false;
    element.findBool(staticstring::literal("isReset"), stat.m_isReset);
    bool dirty = false;
    // An element without the flag loads as clean, and the check below is skipped for it: only a
    // stored false claims that the values agree.
    const bool stored = element.findBool(staticstring::literal("isDirty"), dirty) != Container::end();
    stat.m_isDirty = dirty;
    if (stored && !dirty && stat.getLocalValue() != stat.getServerValue()) {
        Logger::log(0,
                    "PlayerStats::PlayerStatQueue::_fromContainerGeneric: Invalid Values: %s [%s], localValue:%f, "
                    "serverValue:%f",
                    stat.m_name.c_str(), "clean", static_cast<double>(stat.getLocalValue()),
                    static_cast<double>(stat.getServerValue()));
        Asserter::fail("ps.getLocalValue() == ps.getServerValue()", __LINE__, __FILE__, "%s", "");
    }
    return stat.m_settings.fromContainer(element);
}

template <typename T>
bool readStat(map<string, PlayerStat<T>>& stats, const string& name, PlayerStatAggregationType type, Container& element)
{
    Container::iterator found = element.find(staticstring::literal("defaultValue"));
    // Without a default value the stat starts at 0. Otherwise local and server value start at the
    // default too, until readGeneric finds stored ones.
    const T initial = found != Container::end() ? readNumber<T>(**found) : T(0);
    PlayerStat<T> stat(name, type, initial);
    const bool read = readGeneric(stat, element);
    // The stat is stored even when its settings refused. A later element of the same name and kind
    // replaces the earlier one.
    stats.insertOrAssign(name, stat);
    return read;
}

template <typename T> void copyMap(map<string, PlayerStat<T>>& to, map<string, PlayerStat<T>>& from)
{
    // The two maps must be different objects, since clearing first would empty the source as well;
    // operator= rules that out by its self check.
    to.Clear();
    for (auto* node = from.begin(); node != nullptr; node = map<string, PlayerStat<T>>::next(node))
        to.insertOrAssign(node->key, node->value);
}

// Brings mine in line with the other map. If mine holds a, b and a user-defined c, and other holds
// a and d, the result is a merged, c kept, d copied and b erased. A merged stat keeps its own
// settings, while a copied one brings the other's.
template <typename T> void mergeMap(map<string, PlayerStat<T>>& mine, map<string, PlayerStat<T>>& other)
{
    using Map = map<string, PlayerStat<T>>;
    for (auto* node = other.begin(); node != nullptr; node = Map::next(node)) {
        if (auto* held = mine.find(node->key, true))
            held->value.mergeFrom(node->value);
        else
            mine.insertOrAssign(node->key, node->value);
    }
    // Erasing splays the tree, so the walk starts again after each removal.
    bool erased = true;
    while (erased) {
        erased = false;
        for (auto* node = mine.begin(); node != nullptr; node = Map::next(node)) {
            // A user-defined stat has no counterpart in the service's definition, so its absence
            // there is no reason to drop it.
            if (!node->value.m_settings.isUserDefined && other.find(node->key, true) == nullptr) {
                // The name is copied because the erase destroys the node that holds the key.
                const string name = node->key;
                mine.erase(name);
                erased = true;
                break;
            }
        }
    }
}

template <typename T> bool anyDirty(map<string, PlayerStat<T>>& stats)
{
    for (auto* node = stats.begin(); node != nullptr; node = map<string, PlayerStat<T>>::next(node))
        if (node->value.m_isDirty)
            return true;
    return false;
}

} // namespace

PlayerStatQueue::PlayerStatQueue(const PlayerStatQueue& other) : IContainable(other)
{
    *this = other;
}

PlayerStatQueue& PlayerStatQueue::operator=(const PlayerStatQueue& other)
{
    // Assigning a queue to itself would clear its maps before they were copied.
    if (this == &other)
        return *this;
    // A walk splays the source's trees; what they hold does not change.
    PlayerStatQueue& source = const_cast<PlayerStatQueue&>(other);
    copyMap(m_realStats, source.m_realStats);
    copyMap(m_integerStats, source.m_integerStats);
    m_groupId = other.m_groupId;
    return *this;
}

bool PlayerStatQueue::fromContainer(Container& container)
{
    // Old stats go before anything is checked, so after a failure the maps hold only what was read
    // from this array.
    m_realStats.Clear();
    m_integerStats.Clear();
    bool result = true;
    for (Container::iterator it = container.begin(); it != Container::end(); ++it) {
        Container* element = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (element == nullptr) {
            Logger::log(2, "Can't make sense of PlayerStat value. Failing.");
            return false;
        }
        string name;
        if (element->findString(staticstring::literal("name"), name) == Container::end()) {
            Logger::log(2, "Could not deserialize PlayerStat value, missing name, ignoring");
            // An element without a name or an operation is left out, but does not turn the result
            // false.
            continue;
        }
        string operation;
        if (element->findString(staticstring::literal("operation"), operation) == Container::end()) {
            Logger::log(2, "PlayerStat operation missing for name=[%s], ignoring", name.c_str());
            continue;
        }
        string numericType;
        // An integer stat needs the exact type "long"; a missing or unknown type is logged and
        // read as real.
        bool integer = false;
        if (element->findString(staticstring::literal("numericType"), numericType) == Container::end())
            Logger::log(2, "PlayerStat %s missing for name=[%s]. Assuming real.", "numericType", name.c_str());
        else if (numericType == string("long"))
            integer = true;
        else if (!(numericType == string("double")))
            Logger::log(2, "PlayerStat numericType unhandled for name=[%s]. Type=[%s]. Assuming real.", name.c_str(),
                        numericType.c_str());
        const PlayerStatAggregationType type = aggregationTypeFromString(operation);
        const bool read =
            integer ? readStat(m_integerStats, name, type, *element) : readStat(m_realStats, name, type, *element);
        // The element is read before the results are combined, so one refusal does not keep later
        // stats from being loaded.
        result = result && read;
    }
    return result;
}

bool PlayerStatQueue::toContainer(Container& container)
{
    // Earlier content is removed first, so a failure further down leaves only the stats written up
    // to then.
    container.clear(Container::kOwnedBySdk, false);
    bool result = true;
    for (auto* node = m_integerStats.begin(); node != nullptr; node = IntegerMap::next(node)) {
        if (!writeStat(node->value, container))
            return false;
    }
    for (auto* node = m_realStats.begin(); node != nullptr; node = RealMap::next(node)) {
        if (!writeStat(node->value, container))
            return false;
    }
    return result;
}

bool PlayerStatQueue::hasStat(const string& name)
{
    return findReal(name) != nullptr || findInteger(name) != nullptr;
}

bool PlayerStatQueue::addUserDefinedStat(const string& name)
{
    if (findReal(name) != nullptr)
        return false;
    PlayerStat<double> stat(name, PSAT_Sum, 0.0);
    // This mark lets the stat survive a merge with a service queue that does not know its name.
    stat.m_settings.isUserDefined = true;
    return m_realStats.insertOrAssign(name, stat) != nullptr;
}

bool PlayerStatQueue::setServerValue(const string& name, double value, int64_t count)
{
    if (PlayerStat<double>* stat = findReal(name)) {
        stat->setServerValue(value, count);
        return true;
    }
    if (PlayerStat<int64_t>* stat = findInteger(name)) {
        // An integer stat confirmed with 2.9 takes 2, and a value beyond the 64-bit range takes
        // the nearest limit.
        stat->setServerValue(Platform::ClampToInt64(value), count);
        return true;
    }
    return false;
}

bool PlayerStatQueue::mergeFrom(const PlayerStatQueue& other)
{
    // The source is both walked and searched during the merge, which splays its trees, hence the
    // cast. The group id of this queue is not touched.
    PlayerStatQueue& source = const_cast<PlayerStatQueue&>(other);
    mergeMap(m_integerStats, source.m_integerStats);
    mergeMap(m_realStats, source.m_realStats);
    return true;
}

bool PlayerStatQueue::hasDirtyStats()
{
    return anyDirty(m_realStats) || anyDirty(m_integerStats);
}

// The pointer reaches into the map's node, so it must not be used after the stat is erased or the
// map cleared, as a merge, an assignment or fromContainer may do.
PlayerStat<double>* PlayerStatQueue::findReal(const string& name)
{
    auto* node = m_realStats.find(name, true);
    return node != nullptr ? &node->value : nullptr;
}

PlayerStat<int64_t>* PlayerStatQueue::findInteger(const string& name)
{
    auto* node = m_integerStats.find(name, true);
    return node != nullptr ? &node->value : nullptr;
}

} // namespace tamber::playerstats
