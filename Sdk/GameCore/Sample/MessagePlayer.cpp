/*
 * Replays a text script of game messages into a host, one frame at a time. Load parses the file
 * into m_aLines and rewinds the cursor m_uNext; RegisterDirtyKeys passes the dirty lines to the
 * host, and PlayFrame walks the script, turning message lines into variant maps and host lines
 * into direct calls. Names are hashed while parsing, so message types and keys are compared as
 * 32-bit numbers from then on. Around each delivery the Note methods pick known messages out of
 * the parsed line and report them to whichever observers are set. SendStandingMessage rebuilds a
 * message from the compact record that NoteStanding gives out.
 */
#include "MessagePlayer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/HostServices.h"
#include "GameCore/LogFiles.h"

namespace GameCoreSample
{
namespace
{
// The library's own kind for a component reference held out of line.
constexpr uint16_t kReferenceKind = 1024;
// Used both to write unit references and, in NoteUnitPlot, to recognise them, so the two sides
// must keep the same value.
constexpr uint16_t kComponentUnit = 1;

// Copied into the map as raw bytes, so field order and widths are part of the format: two 16-bit
// fields, then one 32-bit field, with no padding.
struct Reference
{
    int16_t player;
    uint16_t type;
    int32_t id;
};
// Fails the build if a changed field or padding alters the size that SetReference hands over.
static_assert(sizeof(Reference) == 8);

// SetData gets the address of the caller's Reference, which is often a temporary, so the cell must
// not go on pointing at it; VF_Owned is passed for the stored data.
void SetReference(Data::TypedVariantMap& map, uint32_t key, const Reference& reference)
{
    map.SetData(key, kReferenceKind, &reference, sizeof reference, 1, Data::VF_Owned);
}

// The unit messages the observer hears of: "UNIT_ADDED_TO_MAP", "UNIT_MOVE_COMPLETE" and
// "UNIT_REMOVED_FROM_MAP" by their name hashes.
constexpr uint32_t kUnitAddedMessage = 0xB8515A41u;
constexpr uint32_t kUnitMoveCompleteMessage = 0x6E7EF927u;
constexpr uint32_t kUnitRemovedMessage = 0xD8ADFD71u;
// "ROUTE_ADDED_TO_MAP" and the key of its route type ("ROUTE_TYPE").
constexpr uint32_t kRouteAddedMessage = 0x5D0F4014u;
constexpr uint32_t kRouteTypeKey = 0x143A9B68u;
// "PLOT_VISIBILITY_CHANGED" and the key of its visibility.
constexpr uint32_t kPlotVisibilityMessage = 0x827289E6u;
constexpr uint32_t kVisibilityValueKey = 0xD6FCF3E4u;

// The messages whose effect stands after them: "ROUTE_ADDED_TO_MAP", "RESOURCE_ADDED_TO_MAP",
// "BUILDING_ADDED_TO_MAP", "BUILDING_VISIBILITY_CHANGED" (a building shown stays shown) and
// "UNIT_VISIBILITY_CHANGED".
bool IsStandingType(uint32_t type)
{
    // Built once, on the first call. Each length counts the characters without the closing zero; a
    // wrong length gives another hash and the message would no longer match.
    static const uint32_t kinds[] = {kRouteAddedMessage, HashName("RESOURCE_ADDED_TO_MAP", 21),
                                     HashName("BUILDING_ADDED_TO_MAP", 21), HashName("BUILDING_VISIBILITY_CHANGED", 27),
                                     HashName("UNIT_VISIBILITY_CHANGED", 23)};
    for (uint32_t kind : kinds)
        if (type == kind)
            return true;
    return false;
}

// Parses the whole text as one integer within low..high and leaves *value untouched on failure.
// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, while "010" is octal and
// gives 8.
bool ReadInteger(const std::string& text, int64_t low, int64_t high, int64_t* value)
{
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const bool negative = text[0] == '-';
    // Hex words above INT64_MAX are not needed; unsigned values come in as int64.
    const long long parsed = std::strtoll(text.c_str(), &end, 0);
    // A lone "-" or trailing letters as in "12ab" leave end on a character other than the closing
    // zero and are refused.
    if (errno != 0 || !end || *end != 0 || (negative && parsed > 0))
        return false;
    if (parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// Accepts a ready hash written in hex or a name to be hashed. Only the 0x prefix marks a number:
// "12" is hashed as a two-character name, and "0xZZ" fails instead of being taken as a name.
bool ReadName(const std::string& text, uint32_t* hash)
{
    if (text.empty())
        return false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        int64_t value = 0;
        if (!ReadInteger(text, 0, 0xFFFFFFFFll, &value))
            return false;
        *hash = static_cast<uint32_t>(value);
        return true;
    }
    *hash = HashName(text.data(), text.size());
    return true;
}

// "a,b,c" into up to count integers; false unless exactly count.
bool ReadList(const std::string& text, int64_t* values, int count, int64_t low, int64_t high)
{
    size_t start = 0;
    for (int i = 0; i < count; ++i)
    {
        const size_t comma = text.find(',', start);
        const bool last = i + 1 == count;
        // The last item must have no comma after it and every earlier one must have one. With
        // count 2, "3" fails at the first item, "3,4,5" at the second, and "3,4" passes. Items
        // read before a failure stay in values, so callers must drop them.
        if (last != (comma == std::string::npos))
            return false;
        if (!ReadInteger(text.substr(start, last ? std::string::npos : comma - start), low, high, &values[i]))
            return false;
        start = comma + 1;
    }
    return true;
}
} // namespace

void SetPairValue(Data::TypedVariantMap& map, uint32_t key, int32_t x, int32_t y)
{
    // A fresh cell: a repeated key must not write over an owned array.
    map.Remove(key);
    Data::TypedVariant& cell = map.GetOrAdd(key, Data::dvt_PairInt32, 0);
    // The pair lives inside the cell's own payload, x in the first four bytes and y in the next
    // four.
    const int32_t pair[2] = {x, y};
    std::memcpy(cell.m_Value.m_Payload.m_aBytes, pair, sizeof pair);
}

void SetUnitReference(Data::TypedVariantMap& map, uint32_t key, int16_t player, int32_t id)
{
    SetReference(map, key, Reference{player, kComponentUnit, id});
}

void SetComponentReference(Data::TypedVariantMap& map, uint32_t key, int16_t player, uint16_t type, int32_t id)
{
    SetReference(map, key, Reference{player, type, id});
}

// The context goes back to the observer unchanged, so it must stay valid while the observer is
// set. A null observer turns the reports off; the other setters here work the same way.
void MessagePlayer::SetRouteObserver(RouteObserver observer, void* context)
{
    m_pfnRouteObserver = observer;
    m_pRouteObserverContext = context;
}

// Reports a route only if the line has a top-level location pair. A missing route type is reported
// as 0, and if a key is repeated the last matching entry wins.
void MessagePlayer::NoteRoute(const Line& line) const
{
    if (!m_pfnRouteObserver || line.m_uType != kRouteAddedMessage)
        return;
    const Entry* plot = nullptr;
    RouteNote note{0, 0, 0};
    for (const Entry& entry : line.m_aEntries)
    {
        // An entry inside an inner map may carry the same key hash with another meaning, so only
        // top-level entries count.
        if (entry.m_bNested)
            continue;
        if (entry.m_uKey == kLocationKey && entry.m_eKind == ValueKind::Pair)
            plot = &entry;
        else if (entry.m_uKey == kRouteTypeKey && entry.m_eKind == ValueKind::Int)
            note.type = static_cast<int32_t>(entry.m_aNumbers[0]);
    }
    if (!plot)
        return;
    note.x = static_cast<int32_t>(plot->m_aNumbers[0]);
    note.y = static_cast<int32_t>(plot->m_aNumbers[1]);
    m_pfnRouteObserver(m_pRouteObserverContext, note);
}

void MessagePlayer::SetCityObserver(CityObserver observer, void* context)
{
    m_pfnCityObserver = observer;
    m_pCityObserverContext = context;
}

// Needs both a city reference and a location. Reference numbers are player, component type and id,
// in that order, so a reference to another component type under the same key is passed over. The
// host is handed on so that the observer can call it.
void MessagePlayer::NoteCity(GameCore::IHostServices* host, const Line& line) const
{
    if (!m_pfnCityObserver || line.m_uType != kCityAddedMessage)
        return;
    const Entry* city = nullptr;
    const Entry* plot = nullptr;
    for (const Entry& entry : line.m_aEntries)
    {
        if (entry.m_bNested)
            continue;
        if (entry.m_uKey == kCityKey && entry.m_eKind == ValueKind::Reference &&
            entry.m_aNumbers[1] == kCityComponentType)
            city = &entry;
        else if (entry.m_uKey == kLocationKey && entry.m_eKind == ValueKind::Pair)
            plot = &entry;
    }
    if (!city || !plot)
        return;
    const CityNote note{static_cast<int16_t>(city->m_aNumbers[0]), static_cast<int32_t>(city->m_aNumbers[2]),
                        static_cast<int32_t>(plot->m_aNumbers[0]), static_cast<int32_t>(plot->m_aNumbers[1])};
    m_pfnCityObserver(m_pCityObserverContext, host, note);
}

void MessagePlayer::SetStandingObserver(StandingObserver observer, void* context)
{
    m_pfnStandingObserver = observer;
    m_pStandingObserverContext = context;
}

// Turns a line into a fixed-size record, all or nothing: one nested entry, one value of another
// kind, or one value more than kMaxValues drops the whole line, so a partial message is never
// reported.
void MessagePlayer::NoteStanding(const Line& line) const
{
    if (!m_pfnStandingObserver || !IsStandingType(line.m_uType))
        return;
    StandingMessage message{line.m_uType, 0, {}};
    for (const Entry& entry : line.m_aEntries)
    {
        int32_t kind = -1;
        if (entry.m_eKind == ValueKind::Int)
            kind = 0;
        else if (entry.m_eKind == ValueKind::Pair)
            kind = 1;
        else if (entry.m_eKind == ValueKind::Reference)
            kind = 2;
        // Only what a record holds: a line with other values is not kept.
        if (entry.m_bNested || kind < 0 || message.count == StandingMessage::kMaxValues)
            return;
        StandingValue& value = message.values[message.count++];
        value.key = entry.m_uKey;
        value.kind = kind;
        // Int, pair and reference values were held to 32 bits by ReadEntry, so the casts lose
        // nothing. Numbers a kind does not use are 0.
        for (int i = 0; i < 3; ++i)
            value.numbers[i] = static_cast<int32_t>(entry.m_aNumbers[i]);
    }
    m_pfnStandingObserver(m_pStandingObserverContext, message);
}

// The inverse of NoteStanding: kinds 0, 1 and 2 become an int, a pair and a reference again. It
// goes straight to the host, so no observer hears of it and the message is not recorded a second
// time.
void SendStandingMessage(GameCore::IHostServices* host, const StandingMessage& message)
{
    if (!host)
        return;
    Data::TypedVariantMap* map = new Data::TypedVariantMap();
    // The second bound keeps the loop inside the values array even if a record arrives with too
    // large a count.
    for (uint32_t i = 0; i < message.count && i < StandingMessage::kMaxValues; ++i)
    {
        const StandingValue& value = message.values[i];
        if (value.kind == 0)
            map->SetInt(value.key, value.numbers[0]);
        else if (value.kind == 1)
            SetPairValue(*map, value.key, value.numbers[0], value.numbers[1]);
        else if (value.kind == 2)
            SetReference(*map, value.key,
                         Reference{static_cast<int16_t>(value.numbers[0]), static_cast<uint16_t>(value.numbers[1]),
                                   value.numbers[2]});
    }
    host->LockGameCore();
    host->ReceiveGameMessage(message.type, map);
    host->UnlockGameCore();
    // The map remains this function's to free, and is freed only after ReceiveGameMessage has
    // returned.
    delete map;
}

void MessagePlayer::SetVisibilityObserver(VisibilityObserver observer, void* context)
{
    m_pfnVisibilityObserver = observer;
    m_pVisibilityObserverContext = context;
}

// Both the location and the visibility value must be present, and the value must be written with
// kind i; the same number given as u is not matched.
void MessagePlayer::NoteVisibility(const Line& line) const
{
    if (!m_pfnVisibilityObserver || line.m_uType != kPlotVisibilityMessage)
        return;
    const Entry* plot = nullptr;
    const Entry* value = nullptr;
    for (const Entry& entry : line.m_aEntries)
    {
        if (entry.m_bNested)
            continue;
        if (entry.m_uKey == kLocationKey && entry.m_eKind == ValueKind::Pair)
            plot = &entry;
        else if (entry.m_uKey == kVisibilityValueKey && entry.m_eKind == ValueKind::Int)
            value = &entry;
    }
    if (plot && value)
        m_pfnVisibilityObserver(m_pVisibilityObserverContext, static_cast<int32_t>(plot->m_aNumbers[0]),
                                static_cast<int32_t>(plot->m_aNumbers[1]), static_cast<int32_t>(value->m_aNumbers[0]));
}

void MessagePlayer::SetUnitObserver(UnitPlotObserver observer, void* context)
{
    m_pfnUnitObserver = observer;
    m_pUnitObserverContext = context;
}

// Additions and completed moves need a unit and a location. A removal needs only the unit and is
// reported at -1,-1, even when its line carries a location.
void MessagePlayer::NoteUnitPlot(const Line& line) const
{
    const bool removed = line.m_uType == kUnitRemovedMessage;
    if (!m_pfnUnitObserver ||
        !(removed || line.m_uType == kUnitAddedMessage || line.m_uType == kUnitMoveCompleteMessage))
        return;
    const Entry* unit = nullptr;
    const Entry* plot = nullptr;
    for (const Entry& entry : line.m_aEntries)
    {
        if (entry.m_bNested)
            continue;
        if (entry.m_uKey == kUnitKey && entry.m_eKind == ValueKind::Reference && entry.m_aNumbers[1] == kComponentUnit)
            unit = &entry;
        else if (entry.m_uKey == kLocationKey && entry.m_eKind == ValueKind::Pair)
            plot = &entry;
    }
    if (!unit || (!removed && !plot))
        return;
    UnitPlotNote note{static_cast<int16_t>(unit->m_aNumbers[0]), static_cast<int32_t>(unit->m_aNumbers[2]), -1, -1,
                      removed};
    if (!removed)
    {
        note.x = static_cast<int32_t>(plot->m_aNumbers[0]);
        note.y = static_cast<int32_t>(plot->m_aNumbers[1]);
    }
    m_pfnUnitObserver(m_pUnitObserverContext, note);
}

// Bitwise CRC-32 with the reflected polynomial, starting from all ones but without the usual final
// inversion, so results differ from a standard CRC-32 routine. An empty name gives 0xFFFFFFFF.
uint32_t HashName(const char* text, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= static_cast<uint8_t>(text[i]);
        // 0 minus the low bit is either 0 or all ones, so the polynomial is mixed in only when the
        // bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// Splits key=kind:value, where the key may be outer.inner. "A.B=pair:3,4" gives outer key A, key
// B, kind Pair and numbers 3 and 4. On failure the entry may be half filled and must be discarded.
bool MessagePlayer::ReadEntry(const std::string& token, Entry& entry)
{
    const size_t equals = token.find('=');
    // The colon is looked for only after the equals sign, and the first one ends the kind, so a
    // text value may itself hold both signs: "K=s:a:b=c" stores "a:b=c".
    const size_t colon = equals == std::string::npos ? std::string::npos : token.find(':', equals);
    if (colon == std::string::npos)
        return false;
    const std::string key = token.substr(0, equals);
    // Only the first dot splits the key, so "A.B.C" means key "B.C" within "A"; nesting is one
    // level deep.
    const size_t dot = key.find('.');
    entry.m_bNested = dot != std::string::npos;
    entry.m_uOuterKey = 0;
    if (entry.m_bNested)
    {
        if (!ReadName(key.substr(0, dot), &entry.m_uOuterKey) || !ReadName(key.substr(dot + 1), &entry.m_uKey))
            return false;
    }
    else if (!ReadName(key, &entry.m_uKey))
        return false;
    const std::string kind = token.substr(equals + 1, colon - equals - 1);
    const std::string value = token.substr(colon + 1);
    int64_t* numbers = entry.m_aNumbers;
    numbers[0] = numbers[1] = numbers[2] = 0;
    if (kind == "b")
    {
        entry.m_eKind = ValueKind::Bool;
        return ReadInteger(value, 0, 1, &numbers[0]);
    }
    if (kind == "i")
    {
        entry.m_eKind = ValueKind::Int;
        return ReadInteger(value, INT32_MIN, INT32_MAX, &numbers[0]);
    }
    if (kind == "u")
    {
        entry.m_eKind = ValueKind::UInt;
        return ReadInteger(value, 0, UINT32_MAX, &numbers[0]);
    }
    if (kind == "i64")
    {
        entry.m_eKind = ValueKind::Int64;
        return ReadInteger(value, INT64_MIN, INT64_MAX, &numbers[0]);
    }
    if (kind == "f")
    {
        entry.m_eKind = ValueKind::Float;
        char* end = nullptr;
        entry.m_fValue = std::strtof(value.c_str(), &end);
        // strtof accepts an empty string without moving end off the closing zero, hence the
        // separate empty test.
        return !value.empty() && end && *end == 0;
    }
    if (kind == "s")
    {
        entry.m_eKind = ValueKind::Text;
        entry.m_Text = value;
        return true;
    }
    if (kind == "pair")
    {
        entry.m_eKind = ValueKind::Pair;
        return ReadList(value, numbers, 2, INT32_MIN, INT32_MAX);
    }
    if (kind == "ref")
    {
        entry.m_eKind = ValueKind::Reference;
        // The list is read with 32-bit limits, then player and type are held to their narrower
        // fields. "40000,1,5" is refused because 40000 does not fit an int16_t player.
        return ReadList(value, numbers, 3, INT32_MIN, INT32_MAX) && numbers[0] >= INT16_MIN &&
               numbers[0] <= INT16_MAX && numbers[1] >= 0 && numbers[1] <= UINT16_MAX;
    }
    return false;
}

// Returns false only when the file cannot be opened, and by then the previous script is already
// gone. A malformed line is traced by number and left out, and the rest still loads. The trace
// pointer is kept for PlayFrame, so it must stay callable after this returns.
bool MessagePlayer::Load(const char* path, void (*trace)(const char*))
{
    m_aLines.clear();
    m_uNext = 0;
    m_pfnTrace = trace;
    std::ifstream in(path);
    if (!in)
        return false;
    int32_t number = 0;
    for (std::string text; std::getline(in, text);)
    {
        // Counted before blank and comment lines are skipped, so a traced number matches the line
        // in the file.
        ++number;
        // Without a '#', find gives npos and the whole line is kept. The cut comes before any
        // parsing, so a text value cannot contain '#', nor a space, since words are split on
        // whitespace.
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        std::string command;
        if (!(words >> command))
            continue;
        Line line{LineKind::Frame, 0, 0, {}, {}};
        bool ok = true;
        // Succeeds only if no further word follows, so "frame 2" is rejected.
        if (command == "frame")
            ok = !(words >> command);
        else if (command == "host")
        {
            line.m_eKind = LineKind::Host;
            int64_t position = 0;
            std::string token;
            ok = (words >> token) && ReadInteger(token, 0, 36, &position);
            line.m_uType = static_cast<uint32_t>(position);
            for (int64_t value = 0; ok && (words >> token);)
            {
                // The range spans signed and unsigned 32-bit values, because CallHost casts each
                // argument to the type its call takes.
                ok = ReadInteger(token, INT32_MIN, UINT32_MAX, &value);
                line.m_aArguments.push_back(value);
            }
        }
        else if (command == "dirty" || command == "msg")
        {
            std::string type;
            ok = (words >> type) && ReadName(type, &line.m_uType);
            line.m_eKind = command == "dirty" ? LineKind::Dirty : LineKind::Message;
            for (std::string token; ok && (words >> token);)
            {
                Entry entry{};
                if (line.m_eKind == LineKind::Message)
                {
                    ok = ReadEntry(token, entry);
                    line.m_aEntries.push_back(std::move(entry));
                    continue;
                }
                // dirty: exactly one key=flag
                const size_t equals = token.find('=');
                int64_t flag = 0;
                // The empty test runs before this entry is added, so a second key fails the line.
                ok = line.m_aEntries.empty() && equals != std::string::npos &&
                     ReadName(token.substr(0, equals), &entry.m_uKey) &&
                     ReadInteger(token.substr(equals + 1), 0, UINT32_MAX, &flag);
                line.m_uFlag = static_cast<uint32_t>(flag);
                line.m_aEntries.push_back(std::move(entry));
            }
            // A message may have no entries and is then sent with an empty map. A dirty line must
            // have its one key, which RegisterDirtyKeys reads by index without checking.
            ok = ok && (line.m_eKind == LineKind::Message || line.m_aEntries.size() == 1);
        }
        else
            ok = false;
        if (!ok)
        {
            if (m_pfnTrace)
            {
                char note[40];
                std::snprintf(note, sizeof note, "player skip %d", int(number));
                m_pfnTrace(note);
            }
            continue;
        }
        m_aLines.push_back(std::move(line));
    }
    return true;
}

// Covers the dirty lines of the whole script at once, whatever frame they stand in, and does not
// move the play cursor. Call it after Load; PlayFrame passes over these lines.
void MessagePlayer::RegisterDirtyKeys(GameCore::IHostServices* host) const
{
    if (!host)
        return;
    for (const Line& line : m_aLines)
    {
        if (line.m_eKind != LineKind::Dirty)
            continue;
        host->RegisterDirtyMessageType(line.m_uType);
        host->SetDirtyKey(line.m_uType, line.m_aEntries[0].m_uKey, line.m_uFlag);
    }
}

// Writes under the entry's own key only; the caller has already picked the outer or inner map. The
// narrowing casts rely on the ranges checked in ReadEntry.
void MessagePlayer::SetEntry(Data::TypedVariantMap& map, const Entry& entry)
{
    const int64_t* numbers = entry.m_aNumbers;
    switch (entry.m_eKind)
    {
    case ValueKind::Bool:
        map.SetBool(entry.m_uKey, numbers[0] != 0);
        break;
    case ValueKind::Int:
        map.SetInt(entry.m_uKey, static_cast<int32_t>(numbers[0]));
        break;
    case ValueKind::UInt:
        map.SetUInt(entry.m_uKey, static_cast<uint32_t>(numbers[0]));
        break;
    case ValueKind::Int64:
        map.SetInt64(entry.m_uKey, numbers[0]);
        break;
    case ValueKind::Float:
        map.SetFloat(entry.m_uKey, entry.m_fValue);
        break;
    case ValueKind::Text:
        map.SetString(entry.m_uKey, entry.m_Text.c_str());
        break;
    case ValueKind::Pair:
        SetPairValue(map, entry.m_uKey, static_cast<int32_t>(numbers[0]), static_cast<int32_t>(numbers[1]));
        break;
    case ValueKind::Reference:
        SetReference(map, entry.m_uKey,
                     Reference{static_cast<int16_t>(numbers[0]), static_cast<uint16_t>(numbers[1]),
                               static_cast<int32_t>(numbers[2])});
        break;
    }
}

// Plays up to and including the next frame line and returns the number of messages sent. For msg,
// msg, frame, msg the calls return 2, 1 and then 0. A frame without messages also returns 0, so 0
// does not prove that the script has ended. With a null host nothing is consumed.
int32_t MessagePlayer::PlayFrame(GameCore::IHostServices* host, void (*afterEach)())
{
    int32_t sent = 0;
    while (host && m_uNext < m_aLines.size())
    {
        // A reference into m_aLines that the Note calls below still read, so an observer must not
        // call Load on this player.
        const Line& line = m_aLines[m_uNext++];
        if (line.m_eKind == LineKind::Frame)
            break;
        if (line.m_eKind == LineKind::Host)
        {
            // The call is made whether or not a trace is set, since some positions act on the
            // host, such as taking or releasing the lock.
            const std::string answer =
                "host " + std::to_string(line.m_uType) + " " + CallHost(host, line.m_uType, line.m_aArguments);
            if (m_pfnTrace)
                m_pfnTrace(answer.c_str());
            continue;
        }
        if (line.m_eKind != LineKind::Message)
            continue;
        // Skipped city messages do not reach the host, the observers or afterEach, and are not
        // counted. Only the added message triggers the replacement callback; the visibility
        // message is dropped silently.
        if (m_bSkipCities && (line.m_uType == kCityAddedMessage || line.m_uType == kCityVisibilityMessage))
        {
            if (line.m_uType == kCityAddedMessage && m_pfnSkippedCity)
                m_pfnSkippedCity(m_pSkippedCityContext, host);
            continue;
        }
        // The map and its values come from the host's own variant types.
        Data::TypedVariantMap* map = new Data::TypedVariantMap();
        for (const Entry& entry : line.m_aEntries)
        {
            if (!entry.m_bNested)
            {
                SetEntry(*map, entry);
                continue;
            }
            Data::TypedVariant* outer = map->Find(entry.m_uOuterKey);
            // Entries apply in order. "A.B=i:1 A.C=i:2" puts both values in one inner map, while
            // in "A=i:5 A.B=i:1" the plain value 5 is removed and replaced by a map.
            if (!outer || outer->GetType() != Data::dvt_TypedVariantMap)
            {
                map->Remove(entry.m_uOuterKey);
                outer = map->SetMap(entry.m_uOuterKey, new Data::TypedVariantMap());
            }
            if (Data::TypedVariantMap* inner = outer ? outer->AsTypedVariantMap() : nullptr)
                SetEntry(*inner, entry);
        }
        // The route observer hears of the message before the host receives it; the observers below
        // run after delivery and after the matching unlock.
        NoteRoute(line);
        // The library sends its messages while it holds the GC lock.
        host->LockGameCore();
        host->ReceiveGameMessage(line.m_uType, map);
        host->UnlockGameCore();
        delete map;
        NoteUnitPlot(line);
        NoteCity(host, line);
        NoteVisibility(line);
        NoteStanding(line);
        if (afterEach)
            afterEach();
        ++sent;
    }
    return sent;
}
// Runs one host call by its position and gives the answer as text for the trace. Load admits
// positions 0 to 36, but those without a case here make no call and answer "unsupported".
std::string MessagePlayer::CallHost(GameCore::IHostServices* host, uint32_t position,
                                    const std::vector<int64_t>& arguments)
{
    // Arguments left off the script line read as 0.
    auto argument = [&](size_t i) { return i < arguments.size() ? arguments[i] : 0; };
    auto yes = [](bool value) { return std::string(value ? "1" : "0"); };
    // Quotes keep a returned string "null" apart from a null pointer.
    auto text = [](const char* value) { return value ? std::string("\"") + value + "\"" : std::string("null"); };
    switch (position)
    {
    case 2:
        return host->GetScriptSystem() ? "object" : "null";
    case 3:
    {
        GameCore::ILogFileSet* set = host->GetLogFileSet();
        // The set answers the common base identity at its own position 0.
        const bool base = set && set->Query(GameCore::kBaseInterfaceId) == set;
        // Release is called only when Query returned the set itself, to balance the reference that
        // the query gave.
        if (base)
            set->Release();
        return base ? "set" : "null";
    }
    case 4:
        return host->GetAchievements() ? "object" : "null";
    case 5:
        return yes(host->IsGameCoreLockedByCurrentThread());
    case 6:
        // Positions 6, 7 and 8 carry over from line to line: a lock taken by 7, or by an 8 that
        // answered 1, is held until the script releases it with 6.
        host->UnlockGameCore();
        return "done";
    case 7:
        host->LockGameCore();
        return "done";
    case 8:
        return yes(host->TryLockGameCore());
    case 9:
        return yes(host->IsGameCoreThreadActive());
    case 10:
        return yes(host->IsGameCoreBusy());
    case 11:
        return yes(host->RequestTurnUnready(static_cast<int32_t>(argument(0)), static_cast<uint32_t>(argument(1)),
                                            static_cast<int32_t>(argument(2))));
    case 13:
        return std::to_string(host->Unused13());
    case 15:
        return std::to_string(host->Unused15());
    case 19:
        return std::to_string(host->Unused19());
    case 23:
        return std::to_string(host->Unused23());
    case 24:
        return std::to_string(host->GetLocalNetworkPlayerId());
    case 26:
        // Printed as unsigned, so an answer of -1 appears as 4294967295.
        return std::to_string(static_cast<uint32_t>(host->Echo(static_cast<int32_t>(argument(0)))));
    case 27:
        return text(host->GetPlayerColorTypeName(static_cast<uint32_t>(argument(0))));
    case 28:
        return host->GetGameSyncManager() ? "object" : "null";
    case 29:
        return host->GetAutoArchiveFactory() ? "object" : "null";
    case 30:
        host->Acknowledge(static_cast<uint32_t>(argument(0)));
        return "done";
    case 31:
        return yes(host->IsPresentationBlocked());
    case 34:
        return text(host->GetGameplayDatabaseUri());
    default:
        return "unsupported";
    }
}
} // namespace GameCoreSample
