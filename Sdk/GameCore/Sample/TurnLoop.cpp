/*
 * Runs the sample's turns: Start arms the loop, EndTurn marks a player as done, and each Step
 * either announces the current turn or, once the local player is marked, moves every unit and goes
 * on to the next. It holds two sets of units: the placed ones, which go into the saved record, and
 * the map units noted from messages, whose moves are told to the host. All of this state sits
 * behind one mutex. For a loaded game TakeRecord comes before Start.
 */
#include "TurnLoop.h"

#include <cstddef>
#include <cstring>

#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameContext.h"
#include "GameCore/HostServices.h"
#include "Platform/TextHash.h"
#include "SampleMapSize.h"

namespace GameCoreSample
{
namespace
{
// The library's message types and the key of their one value (the turn).
constexpr uint32_t kTurnBeginMessage = 0x21535587u;
constexpr uint32_t kTurnEndMessage = 0x66ADE3B3u;
constexpr uint32_t kValue1Key = 0xD6FCF3E4u;
// "UNIT_MOVED" with its animate flag, and "UNIT_MOVE_COMPLETE".
constexpr uint32_t kUnitMovedMessage = 0xBE121408u;
constexpr uint32_t kUnitMoveCompleteMessage = 0x6E7EF927u;
constexpr uint32_t kAnimateKey = 0x476BDA03u;

constexpr char kRecordMagic[8] = {'S', 'M', 'P', 'L', 'T', 'R', 'N', '1'};

// Saved as raw memory. The plots are x, y pairs, all units of player 0 first, then those of player
// 1. The check word has to stay last, since the hash covers everything in front of it.
struct Record
{
    char magic[8];
    int32_t turn;
    uint32_t seed;
    int32_t plots[TurnLoop::kPlayers * TurnLoop::kUnits * 2];
    uint32_t check;
};

// FNV-1a over the record up to its check word.
uint32_t CheckOf(const Record& record)
{
    return Platform::HashBytesFNV1aConstexpr(reinterpret_cast<const char*>(&record), offsetof(Record, check));
}

void SendTurnMessage(GameCore::IHostServices* host, uint32_t type, int32_t turn)
{
    Data::TypedVariantMap* map = new Data::TypedVariantMap();
    map->SetInt(kValue1Key, turn);
    // The library sends its messages while it holds the GC lock.
    host->LockGameCore();
    host->ReceiveGameMessage(type, map);
    host->UnlockGameCore();
    delete map;
}

// Serves both the start and the end of a move; only the start carries the animate flag. The map is
// freed here after the call.
void SendUnitMessage(GameCore::IHostServices* host, uint32_t type, int16_t player, int32_t id, int32_t x, int32_t y)
{
    Data::TypedVariantMap* map = new Data::TypedVariantMap();
    SetUnitReference(*map, kUnitKey, player, id);
    SetPairValue(*map, kLocationKey, x, y);
    if (type == kUnitMovedMessage)
        map->SetBool(kAnimateKey, true);
    host->LockGameCore();
    host->ReceiveGameMessage(type, map);
    host->UnlockGameCore();
    delete map;
}
} // namespace

void TurnLoop::SetSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_uSeed = seed;
}

// The caller holds m_Lock. A zero seed is replaced because xorshift never leaves zero, which would
// put every unit on the first plot of its half.
void TurnLoop::PlaceUnitsLocked()
{
    // A fixed xorshift from the seed: the same seed always gives the same plots.
    uint32_t random = m_uSeed ? m_uSeed : 0x2545F491u;
    const SampleMapSize size = GetSampleMapSize();
    for (int32_t p = 0; p < kPlayers; ++p)
        for (int32_t u = 0; u < kUnits; ++u)
        {
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            // Player 0 starts in the west half, player 1 in the east half, on the owned rows.
            const uint32_t half = static_cast<uint32_t>(size.width / 2);
            // With a width of 84 each half is 42 wide: a remainder of 10 gives x = 10 for player 0
            // and 52 for player 1.
            m_Units[p][u].x = static_cast<int32_t>(random % half) + p * static_cast<int32_t>(half);
            // The row is drawn from the bits above the lowest eight, so it does not simply follow
            // the column drawn from the same number.
            m_Units[p][u].y = static_cast<int32_t>((random >> 8) % static_cast<uint32_t>(size.OwnedRows()));
        }
}

void TurnLoop::Start(bool loaded, int32_t localPlayer)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // A loaded game keeps the turn and plots TakeRecord set; placing units here would overwrite
    // them.
    if (!loaded)
    {
        m_iTurn = 1;
        PlaceUnitsLocked();
    }
    m_iLocalPlayer = localPlayer >= 0 && localPlayer < kPlayers ? localPlayer : 0;
    // Marks left from an earlier run would otherwise end the first turn at once.
    for (bool& ended : m_bEnded)
        ended = false;
    m_bRunning = true;
    // Makes the first Step send the begin message of the current turn, for a new game and a loaded
    // one alike.
    m_bAnnounce = true;
}

void TurnLoop::Stop()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bRunning = false;
    m_bAnnounce = false;
    // Map units are dropped here and not in Start, so those noted before Start are kept.
    m_iMapUnits = 0;
}

void TurnLoop::NoteUnitPlot(void* loop, const UnitPlotNote& note)
{
    static_cast<TurnLoop*>(loop)->NoteUnitPlot(note);
}

void TurnLoop::NoteUnitPlot(const UnitPlotNote& note)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    int32_t at = 0;
    // Ends at the unit's entry, or at m_iMapUnits when it has none. Player and id together
    // identify a unit.
    while (at < m_iMapUnits && !(m_MapUnits[at].player == note.player && m_MapUnits[at].id == note.id))
        ++at;
    const SampleMapSize size = GetSampleMapSize();
    const bool onMap = !note.removed && note.x >= 0 && note.x < size.width && note.y >= 0 && note.y < size.height;
    if (!onMap)
    {
        // The last entry fills the gap, so the order is not kept: removing A from A, B, C leaves
        // C, B. A unit that was never noted needs nothing.
        if (at < m_iMapUnits)
            m_MapUnits[at] = m_MapUnits[--m_iMapUnits];
        return;
    }
    if (at == m_iMapUnits)
    {
        // A full table ignores new units, while those already in it still get their new plots.
        if (m_iMapUnits == kMapUnits)
            return;
        ++m_iMapUnits;
    }
    m_MapUnits[at] = {note.player, note.id, {note.x, note.y}};
}

std::vector<UnitPlotNote> TurnLoop::MapUnits() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<UnitPlotNote> units;
    for (int32_t i = 0; i < m_iMapUnits; ++i)
        units.push_back({m_MapUnits[i].player, m_MapUnits[i].id, m_MapUnits[i].plot.x, m_MapUnits[i].plot.y, false});
    return units;
}

void TurnLoop::EndTurn(int32_t player)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // A mark made while the loop is stopped is ignored.
    if (m_bRunning && player >= 0 && player < kPlayers)
        m_bEnded[player] = true;
}

// Works in two parts: the state changes under the lock, with the units copied to a local array,
// and the messages are then sent from the copies. Answers the number of messages sent, 0 when the
// loop is stopped, there is no host or the turn has not been ended.
int32_t TurnLoop::Step(GameCore::IHostServices* host)
{
    int32_t ended = -1;
    int32_t begun = -1;
    MapUnit moved[kMapUnits];
    int32_t movedCount = 0;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_bRunning || !host)
            return 0;
        if (m_bAnnounce)
        {
            // The announcement takes a whole Step. A mark set before it is not lost; the next Step
            // acts on it.
            m_bAnnounce = false;
            begun = m_iTurn;
        }
        else if (m_bEnded[m_iLocalPlayer])
        {
            // The other players have ended already: they take no time in the sample.
            ended = m_iTurn;
            // Every unit goes one plot along its row and wraps at the edge: with a width of 84, x
            // = 83 becomes 0.
            const int32_t width = GetSampleMapSize().width;
            for (auto& units : m_Units)
                for (Plot& unit : units)
                    unit.x = (unit.x + 1) % width;
            for (int32_t i = 0; i < m_iMapUnits; ++i)
            {
                m_MapUnits[i].plot.x = (m_MapUnits[i].plot.x + 1) % width;
                moved[movedCount++] = m_MapUnits[i];
            }
            // Ending turn 5 gives ended = 5 and begun = 6, both told to the host in this same
            // Step.
            ++m_iTurn;
            begun = m_iTurn;
            for (bool& mark : m_bEnded)
                mark = false;
        }
    }
    // Sent without the loop's lock: the host may call back into the library.
    int32_t sent = 0;
    // The order is the old turn's end, the moves, then the new turn's start. With three map units
    // that makes 1 + 6 + 1 = 8 messages.
    if (ended >= 0)
    {
        SendTurnMessage(host, kTurnEndMessage, ended);
        ++sent;
    }
    for (int32_t i = 0; i < movedCount; ++i)
    {
        const MapUnit& unit = moved[i];
        SendUnitMessage(host, kUnitMovedMessage, unit.player, unit.id, unit.plot.x, unit.plot.y);
        SendUnitMessage(host, kUnitMoveCompleteMessage, unit.player, unit.id, unit.plot.x, unit.plot.y);
        sent += 2;
    }
    if (begun >= 0)
    {
        SendTurnMessage(host, kTurnBeginMessage, begun);
        ++sent;
    }
    return sent;
}

bool TurnLoop::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_bRunning;
}

int32_t TurnLoop::GetTurn() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_iTurn;
}

bool TurnLoop::WriteRecord(GameCore::IStateOutput* output) const
{
    Record record{};
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::memcpy(record.magic, kRecordMagic, sizeof record.magic);
        record.turn = m_iTurn;
        record.seed = m_uSeed;
        int32_t* at = record.plots;
        for (const auto& units : m_Units)
            for (const Plot& unit : units)
            {
                *at++ = unit.x;
                *at++ = unit.y;
            }
    }
    // Computed after every other field is filled, as a later change would no longer match it.
    record.check = CheckOf(record);
    return output && output->Write(&record, sizeof record);
}

int32_t TurnLoop::ReadRecord(GameCore::IStateInput* input, SavedTurn& saved)
{
    if (!input)
        return 0;
    Record record{};
    const uint64_t got = input->Read(&record, sizeof record);
    if (got == 0)
        return 0;
    // Turns count from 1, so a lower number is refused even when the check word fits.
    if (got != sizeof record || std::memcmp(record.magic, kRecordMagic, sizeof record.magic) != 0 ||
        record.check != CheckOf(record) || record.turn < 1)
        return -1;
    const int32_t* at = record.plots;
    const SampleMapSize size = GetSampleMapSize();
    // Entry i has its x at 2i and its y at 2i + 1. The limits are the current map size, which must
    // already be the loaded game's.
    for (int32_t i = 0; i < kPlayers * kUnits; ++i)
        if (at[2 * i] < 0 || at[2 * i] >= size.width || at[2 * i + 1] < 0 || at[2 * i + 1] >= size.height)
            return -1;
    saved.turn = record.turn;
    saved.seed = record.seed;
    std::memcpy(saved.plots, record.plots, sizeof saved.plots);
    return 1;
}

void TurnLoop::TakeRecord(const SavedTurn& saved)
{
    // Walks the plots in the order WriteRecord stored them, by player and then by unit. Map units
    // and the running state are left alone.
    const int32_t* at = saved.plots;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_iTurn = saved.turn;
    m_uSeed = saved.seed;
    for (auto& units : m_Units)
        for (Plot& unit : units)
        {
            unit.x = *at++;
            unit.y = *at++;
        }
}
} // namespace GameCoreSample
