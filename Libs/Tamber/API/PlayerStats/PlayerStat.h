#pragma once
// One player statistic on the client: the value the service last confirmed, the local value
// with everything queued since folded in, and whether the local state still has to be sent.
// Instantiated for reals and 64-bit integers only (in PlayerStat.cpp).
#include <cstdint>

#include "Tamber/API/PlayerStats/AggregationType.h"
#include "Tamber/API/PlayerStats/PlayerStatSettings.h"
#include "Tamber/Framework/String.h"

namespace tamber {

template <typename T> class PlayerStat {
public:
    // What a map makes on first access by a new name: zeros, no name, PSAT_None.
    PlayerStat() = default;
    PlayerStat(const string& name, PlayerStatAggregationType type, T value);

    T getLocalValue() const { return m_localValue; }
    T getServerValue() const { return m_serverValue; }

    // Folds one value into the local side; the stat is dirty afterwards, changed or not.
    void queueValue(T value);
    // A value standing for count values (counted only by an average).
    void queueValueWithCount(T value, int64_t count);
    // What the service confirmed; clean exactly when local and server agree. The local value.
    T setServerValue(T value, int64_t count);
    // Takes in the service's copy of the same stat: its type and default, its local part
    // queued on top, its server part added.
    void mergeFrom(const PlayerStat& other);
    // Local and server value and count agree (a NaN never does).
    bool valuesAgree() const;

    string m_name;
    PlayerStatAggregationType m_psat = PSAT_None;
    T m_defaultValue = 0;
    int64_t m_localCount = 0;
    T m_localValue = 0;
    bool m_hasLocalValue = false;
    int64_t m_serverCount = 0;
    T m_serverValue = 0;
    bool m_hasServerValue = false;
    bool m_isDirty = false;
    bool m_isReset = false;
    PlayerStatSettings m_settings;

private:
    // The type a fold or server update uses: an unknown one is reported and read as average.
    PlayerStatAggregationType foldType() const;
};

extern template class PlayerStat<double>;
extern template class PlayerStat<int64_t>;

} // namespace tamber
