/*
 * Folds queued values into one statistic by its aggregation type and reconciles them with what the
 * service confirms. Queueing changes only the local side and leaves the stat dirty. A confirmation
 * replaces the server side, keeps the local part that goes beyond it, and derives the dirty flag
 * by comparing the two sides. Sums and averages do this by arithmetic on the difference, minimum
 * and maximum by comparison.
 */
#include "Tamber/API/PlayerStats/PlayerStat.h"

#include <cmath>
#include <type_traits>

#include "Tamber/Framework/Asserter.h"

namespace tamber {

namespace {

template <typename T> bool isNan(T value)
{
    // Integers have no NaN, so std::isnan is not even instantiated for them.
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(value);
    else
        return false;
}

// Integer sums wrap as the service's own 64-bit arithmetic would, instead of overflowing;
// received values are outside data.
template <typename T> T plus(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a + b;
    else
        return static_cast<T>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

template <typename T> T minus(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a - b;
    else
        return static_cast<T>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

} // namespace

template <typename T>
PlayerStat<T>::PlayerStat(const string& name, PlayerStatAggregationType type, T value)
    : m_name(name), m_psat(type), m_defaultValue(value), m_localValue(value), m_serverValue(value)
{
}

template <typename T> PlayerStatAggregationType PlayerStat<T>::foldType() const
{
    if (m_psat >= PSAT_None && m_psat <= PSAT_Average)
        return m_psat;
    // m_psat keeps its unknown value, so each later fold reports it again.
    Asserter::fail("m_psat == PSAT_Average", __LINE__, __FILE__, "%s", "");
    return PSAT_Average;
}

template <typename T> void PlayerStat<T>::queueValue(T value)
{
    switch (foldType()) {
    case PSAT_None:
        m_localValue = value;
        break;
    case PSAT_Min:
        // The first value replaces the default whatever its size: with default 0, queueing 5 gives
        // 5, not 0. After that a NaN loses the comparison and is ignored.
        if (!m_hasLocalValue || value < m_localValue)
            m_localValue = value;
        break;
    case PSAT_Max:
        if (!m_hasLocalValue || value > m_localValue)
            m_localValue = value;
        break;
    case PSAT_Sum:
        m_localValue = plus(m_localValue, value);
        break;
    case PSAT_Average:
        // An average is held as sum and count, never divided here: queueing 4 and 6 onto zeros
        // gives 10 and 2.
        m_localValue = plus(m_localValue, value);
        m_localCount = plus<int64_t>(m_localCount, 1);
        break;
    }
    m_hasLocalValue = true;
    m_isDirty = true;
}

template <typename T> void PlayerStat<T>::queueValueWithCount(T value, int64_t count)
{
    if (m_psat != PSAT_Average) {
        queueValue(value);
        return;
    }
    m_localValue = plus(m_localValue, value);
    m_localCount = plus(m_localCount, count);
    m_hasLocalValue = true;
    m_isDirty = true;
}

template <typename T> T PlayerStat<T>::setServerValue(T value, int64_t count)
{
    const bool eitherNan = isNan(m_localValue) || isNan(value);
    switch (foldType()) {
    case PSAT_None:
        m_localValue = value;
        break;
    case PSAT_Min:
        // A smaller local value outlives the confirmation: local 3 against a confirmed 5 stays 3
        // and the stat stays dirty. With a NaN on either side an existing local value is kept too.
        if (!(m_hasLocalValue && (m_localValue < value || eitherNan)))
            m_localValue = value;
        break;
    case PSAT_Max:
        if (!(m_hasLocalValue && (value < m_localValue || eitherNan)))
            m_localValue = value;
        break;
    case PSAT_Sum:
        // Only the part queued since the last confirmation is carried over: local 13 over server
        // 10, confirmed as 12, gives 13 - 10 + 12 = 15, still dirty. m_serverValue must therefore
        // keep its old value until after the switch.
        m_localValue = plus(minus(m_localValue, m_serverValue), value);
        break;
    case PSAT_Average:
        m_localValue = plus(minus(m_localValue, m_serverValue), value);
        m_localCount = plus(minus(m_localCount, m_serverCount), count);
        m_serverCount = count;
        break;
    }
    m_serverValue = value;
    m_hasLocalValue = true;
    m_hasServerValue = true;
    m_isDirty = !valuesAgree();
    return m_localValue;
}

template <typename T> void PlayerStat<T>::mergeFrom(const PlayerStat& other)
{
    // The type is taken over first because queueValue below folds by it.
    m_psat = other.m_psat;
    if (m_psat == PSAT_Average) {
        m_localValue = plus(m_localValue, other.m_localValue);
        m_localCount = plus(m_localCount, other.m_localCount);
        m_hasLocalValue = true;
        m_isDirty = true;
    } else {
        queueValue(other.m_localValue);
    }
    // Kept as the service defines it: the server side adds up whatever the type.
    m_serverValue = plus(m_serverValue, other.m_serverValue);
    m_serverCount = plus(m_serverCount, other.m_serverCount);
    m_hasServerValue = true;
    m_defaultValue = other.m_defaultValue;
}

template <typename T> bool PlayerStat<T>::valuesAgree() const
{
    // Real equality: a NaN on either side is unequal.
    return m_localValue == m_serverValue && m_localCount == m_serverCount;
}

template class PlayerStat<double>;
template class PlayerStat<int64_t>;

} // namespace tamber
