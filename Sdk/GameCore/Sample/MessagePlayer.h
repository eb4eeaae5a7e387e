#pragma once
// The sample library's message player: a fixture of library messages read from a text file,
// sent to the host one frame at a time, as the real library sends them from its update step.
//
// Lines (anything after '#' is a comment):
//   dirty <TYPE> <key>=<flag>          registered through host services 16 and 17
//   msg <TYPE> [<key>=<kind>:<value> ...] one message through host services 18
//   host <position> [<integer> ...]    calls that host-services position with the integers
//                                      and traces "host <position> <answer>"
//   frame                              ends the messages of one update step
// TYPE and key: 0xHHHHHHHH, or a name hashed as the host hashes names. A message key may be
// "<outer>.<inner>": the value then goes into the map held under the outer key (made on first
// use), as the library nests a combat's side results.
// kinds: b (0/1), i, u, f, s (text up to the next blank; "s:" is empty), pair (x,y), i64,
// ref (player,type,id: kind 1024, 8 bytes out of line).
// A line that does not read is skipped and traced ("player skip <line number>").
// Where the game's units stand, as the unit messages sent tell it (UNIT_ADDED_TO_MAP and
// UNIT_MOVE_COMPLETE with a unit and a location, UNIT_REMOVED_FROM_MAP with a unit), goes to the
// unit observer after each such message, and a city the game founds (CITY_ADDED_TO_MAP with a
// city and a location) to the city observer, which may send messages of its own at once, and
// a plot's visibility (PLOT_VISIBILITY_CHANGED with a location and a value) to the visibility
// observer.
#include <cstdint>
#include <string>
#include <vector>

namespace Data
{
class TypedVariantMap;
}

namespace GameCore
{
class IHostServices;
}

namespace GameCoreSample
{
// The message keys of a unit and of its plot.
constexpr uint32_t kUnitKey = 0xF0548BB7u;
constexpr uint32_t kLocationKey = 0x8C468E3Cu;
// "CITY_ADDED_TO_MAP" and "CITY_VISIBILITY_CHANGED", the city key and the city component type.
constexpr uint32_t kCityAddedMessage = 0xFA5B1159u;
constexpr uint32_t kCityVisibilityMessage = 0x1D355E83u;
constexpr uint32_t kCityKey = 0x23739F42u;
constexpr uint16_t kCityComponentType = 2;

// A unit the game was told of: where it stands, or that it left the map.
struct UnitPlotNote
{
    int16_t player;
    int32_t id;
    int32_t x;
    int32_t y;
    bool removed;
};
using UnitPlotObserver = void (*)(void* context, const UnitPlotNote& note);

// A city the game founded and its plot.
struct CityNote
{
    int16_t player;
    int32_t id;
    int32_t x;
    int32_t y;
};
using CityObserver = void (*)(void* context, GameCore::IHostServices* host, const CityNote& note);
// A route the game lays on a plot, and its gameplay route type.
struct RouteNote
{
    int32_t x;
    int32_t y;
    int32_t type;
};
using RouteObserver = void (*)(void* context, const RouteNote& note);

// A message whose effect stands on the map after it (a route, a resource or a building laid on a
// plot, a unit's visibility), kept so a saved game can tell it again: its integer, pair and
// reference values (kind 0, 1, 2; a pair is x, y; a reference player, type, id).
struct StandingValue
{
    uint32_t key;
    int32_t kind;
    int32_t numbers[3];
};
struct StandingMessage
{
    static constexpr uint32_t kMaxValues = 4;
    uint32_t type;
    uint32_t count;
    StandingValue values[kMaxValues];
};
using StandingObserver = void (*)(void* context, const StandingMessage& message);
// Sends a kept message to the host under the GC lock.
void SendStandingMessage(GameCore::IHostServices* host, const StandingMessage& message);

// A plot-visibility message: the plot and the visibility it tells (0, 1 or 2).
using VisibilityObserver = void (*)(void* context, int32_t x, int32_t y, int32_t value);

// Values as the library sends them: a plot pair, and a unit reference held out of line.
void SetPairValue(Data::TypedVariantMap& map, uint32_t key, int32_t x, int32_t y);
void SetUnitReference(Data::TypedVariantMap& map, uint32_t key, int16_t player, int32_t id);
void SetComponentReference(Data::TypedVariantMap& map, uint32_t key, int16_t player, uint16_t type, int32_t id);

class MessagePlayer
{
public:
    // Reads the fixture; false (and nothing to play) when the file cannot be opened.
    bool Load(const char* path, void (*trace)(const char*));
    // Host services 16 and 17 for every "dirty" line, in file order.
    void RegisterDirtyKeys(GameCore::IHostServices* host) const;
    // Sends the messages up to the next "frame" line; each under the GC lock, afterEach (when
    // given) called after each. Returns how many.
    int32_t PlayFrame(GameCore::IHostServices* host, void (*afterEach)() = nullptr);
    bool IsEmpty() const { return m_aLines.empty(); }
    // Every line played (or none to play).
    bool IsDone() const { return m_uNext >= m_aLines.size(); }
    void SetUnitObserver(UnitPlotObserver observer, void* context);
    void SetCityObserver(CityObserver observer, void* context);
    // Told of a ROUTE_ADDED_TO_MAP with a location before it is sent, so the host's queries of
    // the plot find the route.
    void SetRouteObserver(RouteObserver observer, void* context);
    void SetVisibilityObserver(VisibilityObserver observer, void* context);
    // Told of every standing message sent (StandingMessage).
    void SetStandingObserver(StandingObserver observer, void* context);
    // A loaded game takes its cities from its saved state: the fixture's city messages
    // (CITY_ADDED_TO_MAP, CITY_VISIBILITY_CHANGED) are then left out, and where a city was
    // founded the hook is called instead (the saved cities are told there, in the place the
    // game told them).
    using SkippedCityHook = void (*)(void* context, GameCore::IHostServices* host);
    void SkipCities(bool skip) { m_bSkipCities = skip; }
    void SetSkippedCityHook(SkippedCityHook hook, void* context)
    {
        m_pfnSkippedCity = hook;
        m_pSkippedCityContext = context;
    }

private:
    enum class ValueKind : uint8_t
    {
        Bool,
        Int,
        UInt,
        Float,
        Text,
        Pair,
        Int64,
        Reference,
    };
    struct Entry
    {
        uint32_t m_uKey;
        uint32_t m_uOuterKey; // with m_bNested: the key of the map that holds the value
        bool m_bNested;
        ValueKind m_eKind;
        int64_t m_aNumbers[3]; // pair: x, y; reference: player, type, id
        float m_fValue;
        std::string m_Text;
    };
    static bool ReadEntry(const std::string& token, Entry& entry);
    static void SetEntry(Data::TypedVariantMap& map, const Entry& entry);
    enum class LineKind : uint8_t
    {
        Dirty,
        Message,
        Frame,
        Host,
    };
    // "host" lines: the answer as trace text.
    static std::string CallHost(GameCore::IHostServices* host, uint32_t position,
                                const std::vector<int64_t>& arguments);
    struct Line
    {
        LineKind m_eKind;
        uint32_t m_uType;
        uint32_t m_uFlag; // dirty lines
        std::vector<Entry> m_aEntries;
        std::vector<int64_t> m_aArguments; // host lines
    };

    // The unit observer's note of a message line, when it tells one.
    void NoteUnitPlot(const Line& line) const;
    // The city observer's note of a founded city, when the line tells one.
    void NoteCity(GameCore::IHostServices* host, const Line& line) const;
    void NoteRoute(const Line& line) const;
    void NoteVisibility(const Line& line) const;
    void NoteStanding(const Line& line) const;

    std::vector<Line> m_aLines;
    size_t m_uNext = 0;
    bool m_bSkipCities = false;
    SkippedCityHook m_pfnSkippedCity = nullptr;
    void* m_pSkippedCityContext = nullptr;
    void (*m_pfnTrace)(const char*) = nullptr;
    UnitPlotObserver m_pfnUnitObserver = nullptr;
    void* m_pUnitObserverContext = nullptr;
    CityObserver m_pfnCityObserver = nullptr;
    void* m_pCityObserverContext = nullptr;
    RouteObserver m_pfnRouteObserver = nullptr;
    void* m_pRouteObserverContext = nullptr;
    VisibilityObserver m_pfnVisibilityObserver = nullptr;
    void* m_pVisibilityObserverContext = nullptr;
    StandingObserver m_pfnStandingObserver = nullptr;
    void* m_pStandingObserverContext = nullptr;
};

// The host's name hash (CRC-32 without the final inversion).
uint32_t HashName(const char* text, size_t length);
} // namespace GameCoreSample
