// The seats of a game: counts and searches over the 64 player slots in slot order, changing
// the number of participants, freeing a seat and team names.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "Localization/Localization.h"

namespace
{
// Used as the bound for indexing m_Players, whose size is written out as 64 below, so it must not
// exceed that.
constexpr int32_t kSlots = ConfigKey::kPlayerSlots;
constexpr uint32_t kFullLevel = GameCore::MakeHashConstexpr("AUREVANT_LEVEL_FULL_VLQ");

template <typename Test> int32_t CountSlots(const std::array<PlayerConfiguration, 64>& players, Test test)
{
    int32_t count = 0;
    for (const PlayerConfiguration& player : players)
        if (test(player))
            ++count;
    return count;
}

// Gives the lowest matching slot, or -1 if none matches. GetFirstUnlockedSlot reports the same
// case as kSlots, so the two results must not be tested alike.
template <typename Test> int32_t FirstSlot(const std::array<PlayerConfiguration, 64>& players, Test test)
{
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (test(players[size_t(slot)]))
            return slot;
    return -1;
}
} // namespace

int32_t GameCoreConfiguration::GetAIPlayerCount() const
{
    return CountSlots(m_Players, [](const PlayerConfiguration& p) { return p.IsAI(); });
}

int32_t GameCoreConfiguration::GetAvailablePlayerCount() const
{
    return CountSlots(m_Players, [](const PlayerConfiguration& p) { return p.IsAvailable(); });
}

int32_t GameCoreConfiguration::GetHiddenPlayerCount() const
{
    return CountSlots(m_Players, [](const PlayerConfiguration& p) { return p.IsHidden(); });
}

int32_t GameCoreConfiguration::GetHumanPlayerCount() const
{
    return CountSlots(m_Players, [](const PlayerConfiguration& p) { return p.IsHuman(); });
}

int32_t GameCoreConfiguration::GetInUsePlayerCount() const
{
    return CountSlots(m_Players, [](const PlayerConfiguration& p) { return p.IsInUse(); });
}

int32_t GameCoreConfiguration::GetObserverCount() const
{
    return CountSlots(m_Players, [](const PlayerConfiguration& p) { return p.IsObserver(); });
}

int32_t GameCoreConfiguration::GetFirstAvailablePlayer() const
{
    return FirstSlot(m_Players, [](const PlayerConfiguration& p) { return p.IsAvailable(); });
}

// Looks at the pause wish alone, whatever the status of the slot. It can therefore name a slot
// while PlayersWantPause, which also asks for SS_TAKEN, returns false.
int32_t GameCoreConfiguration::GetPausePlayer() const
{
    return FirstSlot(m_Players, [](const PlayerConfiguration& p) { return p.GetWantsPause(); });
}

// Slots out of range give false, so the -1 of GetPausePlayer can be passed straight in.
bool GameCoreConfiguration::WantsPause(int32_t slot) const
{
    return slot >= 0 && slot < kSlots && m_Players[size_t(slot)].GetWantsPause();
}

bool GameCoreConfiguration::PlayersWantPause() const
{
    return FirstSlot(m_Players, [](const PlayerConfiguration& p) {
               return p.GetSlotStatus() == SS_TAKEN && p.GetWantsPause();
           }) != -1;
}

// A negative start counts as 0. Returning kSlots when nothing is found lets RemovePlayer continue
// from the result plus 1 without a special case.
int32_t GameCoreConfiguration::GetFirstUnlockedSlot(int32_t from) const
{
    for (int32_t slot = from < 0 ? 0 : from; slot < kSlots; ++slot)
        if (!m_Players[size_t(slot)].IsLocked())
            return slot;
    return kSlots;
}

// Each flag set to true adds a condition; with all three false this counts every participant.
int32_t GameCoreConfiguration::GetParticipatingPlayerCount(bool fullOnly, bool aliveOnly, bool unlockedOnly) const
{
    return CountSlots(m_Players, [=](const PlayerConfiguration& p) {
        return p.IsParticipant() && (!fullOnly || p.GetAurevantLevelTypeID() == kFullLevel) &&
               (!aliveOnly || p.IsAlive()) && (!unlockedOnly || !p.IsLocked());
    });
}

int32_t GameCoreConfiguration::GetTeamPlayerCount(int32_t team, bool humansOnly) const
{
    return CountSlots(m_Players, [=](const PlayerConfiguration& p) {
        return p.IsParticipant() && p.GetTeam() == team && (!humansOnly || p.GetSlotStatus() == SS_TAKEN);
    });
}

// Before the start, this is the map's maximum less the closed seats and the locked occupied ones.
// With a maximum of 10, one closed seat among slots 0 to 9 and two locked computer players it
// gives 7. Seats held by unlocked players count as open.
int32_t GameCoreConfiguration::GetOpenSlotCount() const
{
    if (IsGameStarted())
        return GetParticipatingPlayerCount(true, true, true);
    // The map's maximum is a stored number; a huge one still counts in 64 bits.
    const int64_t maximum = int64_t(m_Map.GetMaxMajorPlayers());
    int64_t closed = 0;
    int64_t lockedOccupied = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        const PlayerConfiguration& player = m_Players[size_t(slot)];
        const int32_t status = player.GetSlotStatus();
        // A closed seat at or beyond the maximum was never part of it, so it is not subtracted:
        // with a maximum of 10, a closed slot 12 changes nothing.
        if (status == SS_CLOSED && slot < maximum)
            ++closed;
        if ((status == SS_COMPUTER || status == SS_TAKEN) && player.IsLocked())
            ++lockedOccupied;
    }
    const int64_t open = maximum - lockedOccupied - closed;
    return open > INT32_MAX ? INT32_MAX : int32_t(open);
}

std::string GameCoreConfiguration::GetTeamName(int32_t team) const
{
    if (team == -1)
        return Localization::Lookup("LOC_MULTIPLAYER_DEFAULT_NO_TEAM_NAME").toUTF8();
    Localization::String text = Localization::Lookup("LOC_MULTIPLAYER_DEFAULT_TEAM_NAME");
    text.PushArgument(int64_t(team));
    return text.toUTF8();
}

// Returns the change as a signed number: seats filled count up, seats reset count down. Going from
// 6 participants to 8 fills two seats and returns 2. When suitable seats run out, the change is
// smaller than requested.
int32_t GameCoreConfiguration::SetParticipatingPlayerCount(int32_t count)
{
    const int32_t participants = GetParticipatingPlayerCount(false, false, false);
    int32_t result = 0;
    // In 64 bits: a count far below 0 must not wrap the surplus.
    if (participants < count)
    {
        int64_t need = int64_t(count) - participants;
        // Available seats are filled first, from the lowest slot up. The second loop runs only for
        // what is still needed and takes any seat without a participant.
        for (int32_t slot = 0; slot < kSlots && need > 0; ++slot)
        {
            PlayerConfiguration& player = m_Players[size_t(slot)];
            if (player.IsAvailable())
            {
                player.SetSlotStatus(SS_COMPUTER);
                player.SetDefaults();
                --need;
                ++result;
            }
        }
        for (int32_t slot = 0; slot < kSlots && need > 0; ++slot)
        {
            PlayerConfiguration& player = m_Players[size_t(slot)];
            if (!player.IsParticipant())
            {
                player.SetSlotStatus(SS_COMPUTER);
                player.SetDefaults();
                --need;
                ++result;
            }
        }
    }
    else if (count < participants)
    {
        int64_t surplus = int64_t(participants) - count;
        // Seats are given up from the highest slot down, which leaves the low slots in place;
        // available seats go before computer players.
        for (int32_t slot = kSlots - 1; slot >= 0 && surplus > 0; --slot)
        {
            PlayerConfiguration& player = m_Players[size_t(slot)];
            if (player.IsAvailable())
            {
                player.Reset();
                --surplus;
                --result;
            }
        }
        for (int32_t slot = kSlots - 1; slot >= 0 && surplus > 0; --slot)
        {
            PlayerConfiguration& player = m_Players[size_t(slot)];
            // Only visible, unlocked computer players are reset here. A seat with status SS_TAKEN
            // is passed over, even if the surplus is not used up.
            if (player.GetSlotStatus() == SS_COMPUTER && !player.IsLocked() && !player.IsHidden())
            {
                player.Reset();
                --surplus;
                --result;
            }
        }
    }
    // Runs even when the count did not change, and reopens closed seats below it. A count of 0 or
    // less reopens none, and one above 64 stops at the last slot.
    for (int32_t slot = 0; slot < kSlots && slot < count; ++slot)
    {
        PlayerConfiguration& player = m_Players[size_t(slot)];
        if (player.GetSlotStatus() == SS_CLOSED)
            player.SetSlotStatus(SS_OPEN);
    }
    return result;
}

// Fails only for a slot that is out of range or locked. For an unlocked seat without a participant
// it still returns true and, if asked, closes the gap.
bool GameCoreConfiguration::RemovePlayer(int32_t slot, bool compact)
{
    if (slot < 0 || slot >= kSlots || m_Players[size_t(slot)].IsLocked())
        return false;
    if (m_Players[size_t(slot)].IsParticipant())
        m_Players[size_t(slot)].SetSlotStatus(SS_OPEN);
    if (!compact)
        return true;
    // i is the gap and j the next unlocked seat after it. If slot 2 is freed while 3 is locked,
    // slot 4 moves into 2, then 4 becomes the gap and 5 the next candidate. Locked seats never
    // move, and the loop ends at the first candidate that is no possible participant.
    int32_t i = GetFirstUnlockedSlot(slot);
    int32_t j = GetFirstUnlockedSlot(i + 1);
    while (j < kSlots && m_Players[size_t(j)].IsPossibleParticipant())
    {
        m_Players[size_t(i)] = m_Players[size_t(j)];
        // Has to follow the copy: the source seat would otherwise hold the same player twice, and
        // it is the gap for the next round.
        m_Players[size_t(j)].SetSlotStatus(SS_OPEN);
        i = GetFirstUnlockedSlot(i + 1);
        j = GetFirstUnlockedSlot(i + 1);
    }
    return true;
}

void GameCoreConfiguration::ClearReadyFlags()
{
    for (PlayerConfiguration& player : m_Players)
        player.SetReady(false);
}
