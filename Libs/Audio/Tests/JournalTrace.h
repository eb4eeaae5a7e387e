#pragma once
// Test support for code that reaches the sound engine through the layer: starts the layer over
// the kit with no sound content, and copies the kit's journal lines as they are written into
// the stand-in trace, so a test reads the engine's calls in order with the other trace lines:
//   "LLAudio PostEvent <event id> on <object>" (" with callback" when the post asked for one)
//   "LLAudio RegisterGameObject <object>", "LLAudio UnregisterGameObject <object>"
//   "LLAudio SetSwitch <group> <state> on <object>", "LLAudio SetState <group> <state>"
//   "LLAudio SetRTPCValue <parameter> <value>"
//   "AudioSoundbanks LoadTextTable <group name>", "AudioSoundbanks UnloadBankGroup <group name>"
// Ids read back as the numbers the layer's GetIDFromString gives (Id below).
#include "Audio/LLAudio.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "SoundEngine/BankFormat.h"
#include "SoundEngine/SoundEngine.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace AudioJournalTrace
{
// The text of a "key":value field of a journal line (without quotes or brackets); "" when none.
inline std::string Field(const std::string& line, const char* key)
{
    const std::string quoted = std::string("\"") + key + "\":";
    const size_t at = line.find(quoted);
    if (at == std::string::npos)
        return {};
    size_t from = at + quoted.size();
    char close = ',';
    if (line[from] == '"' || line[from] == '[')
    {
        close = line[from] == '"' ? '"' : ']';
        ++from;
    }
    const size_t to = line.find_first_of(close == ',' ? ",}" : std::string(1, close), from);
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

inline std::vector<std::string> Ids(const std::string& line)
{
    std::vector<std::string> ids;
    const std::string list = Field(line, "ids");
    for (size_t at = 0; !list.empty() && at <= list.size();)
    {
        const size_t comma = list.find(',', at);
        ids.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return ids;
}

// The trace line of a journal line; "" for the calls the trace leaves out.
inline std::string TraceLine(const std::string& line)
{
    const std::string call = Field(line, "call");
    const std::string object = Field(line, "object");
    const std::vector<std::string> ids = Ids(line);
    if (call == "SoundEngine::PostEvent" && ids.size() == 3)
        return "PostEvent " + ids[0] + " on " + object + (ids[1] != "0" ? " with callback" : "");
    if (call == "SoundEngine::RegisterGameObj")
        return "RegisterGameObject " + object;
    if (call == "SoundEngine::UnregisterGameObj")
        return "UnregisterGameObject " + object;
    if (call == "SoundEngine::SetSwitch" && ids.size() == 2)
        return "SetSwitch " + ids[0] + " " + ids[1] + " on " + object;
    if (call == "SoundEngine::SetState" && ids.size() == 2)
        return "SetState " + ids[0] + " " + ids[1];
    if (call == "SoundEngine::SetRTPCValue" && ids.size() == 1)
    {
        const std::string values = Field(line, "values");
        return "SetRTPCValue " + ids[0] + " " + values.substr(0, values.find(','));
    }
    if (call == "AudioSoundbanks::LoadTextTable" || call == "AudioSoundbanks::UnloadBankGroup")
        return call.substr(call.find("::") + 2) + " " + Field(line, "text");
    return {};
}

inline void ToTrace(const std::string& line)
{
    const std::string text = TraceLine(line);
    if (!text.empty())
        Platform::StandInTrace::Record(text.rfind("LoadTextTable", 0) == 0 || text.rfind("UnloadBankGroup", 0) == 0
                                           ? "AudioSoundbanks"
                                           : "LLAudio",
                                       text.c_str());
}

inline bool NoFiles(const char16_t*, char16_t*, uint32_t)
{
    return false;
}

// Mirrors the journal into the trace (for a run that starts the layer itself) or stops it.
inline void Mirror(bool on)
{
    SoundEngine::Test::SetJournalListener(on ? &ToTrace : nullptr);
    SoundEngine::Test::KeepJournal(on);
}

// Starts the layer (game objects count from 1 again) and mirrors the journal into the trace.
inline void Start()
{
    LLAudio::Term();
    const int32_t noPlugins[] = {LLAudio::kPluginListEnd};
    LLAudio::Init(0xA00000, 0x400000, noPlugins, &NoFiles);
    Mirror(true);
}

inline void Stop()
{
    Mirror(false);
    LLAudio::Term();
}

// One event of a bank: {id, duration in ms, flags, tone in Hz (a stop event: the id it stops)}.
struct BankRow
{
    uint32_t id, durationMs, flags, tone;
};

// Loads a bank of those events through a file the layer reads; true when the layer loaded it.
inline bool LoadRows(const std::vector<BankRow>& rows)
{
    static uint32_t serial = 0;
    std::string bytes = "VSB1";
    const auto put = [&bytes](uint32_t word) {
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>(word >> (8 * b));
    };
    put(1);
    put(0xB0000000u + ++serial);
    put(static_cast<uint32_t>(rows.size()));
    for (const BankRow& row : rows)
    {
        put(row.id);
        put(row.durationMs);
        put(row.flags);
        put(row.tone);
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("journal-trace-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".bnk");
    std::ofstream(file, std::ios::binary) << bytes;
    const uint32_t bankId = LLAudio::LoadBankFromFile(Platform::Utf8ToUtf16(file.string()).c_str());
    std::filesystem::remove(file);
    return bankId != LLAudio::kInvalidId;
}

// The named events, each playing durationMs with the tone (0: none).
inline bool LoadEvents(std::initializer_list<const char*> names, uint32_t durationMs, uint32_t toneHz = 0)
{
    std::vector<BankRow> rows;
    for (const char* name : names)
        rows.push_back({LLAudio::GetIDFromString(name), durationMs, 0, toneHz});
    return LoadRows(rows);
}

// Per pair {play, stop}: play loops with the tone until stop is posted on its game object.
inline bool LoadLoopsWithStops(std::initializer_list<std::pair<const char*, const char*>> pairs, uint32_t toneHz)
{
    std::vector<BankRow> rows;
    for (const auto& [play, stop] : pairs)
    {
        rows.push_back({LLAudio::GetIDFromString(play), 0, SoundEngine::kBankEventLoop, toneHz});
        rows.push_back(
            {LLAudio::GetIDFromString(stop), 0, SoundEngine::kBankEventStop, LLAudio::GetIDFromString(play)});
    }
    return LoadRows(rows);
}

// The id the layer gives a name while on, as the trace prints it.
inline std::string Id(const char* name)
{
    return std::to_string(AK::SoundEngine::GetIDFromString(name));
}
} // namespace AudioJournalTrace
