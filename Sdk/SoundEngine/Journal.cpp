/*
 * Turns each journal entry into one line of JSON and passes it to a file, an in-memory list and a
 * listener. Entries reach WriteJournal directly or through JournalNote, and FormatJournalLine
 * builds the text. The Test functions switch the in-memory side on and collect its lines. All of
 * them share one sink and take its lock, so lines from different threads never interleave.
 */
#include "SoundEngine/Journal.h"

#include "SoundEngine/SoundEngine.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace SoundEngine
{
namespace
{
struct JournalSink
{
    std::mutex lock;
    // Set before the open is attempted, so a failed open is reported once and not retried.
    bool fileTried = false;
    FILE* file = nullptr;
    bool keep = false;
    std::vector<std::string> lines;
    Test::JournalListener listener = nullptr;
};

JournalSink& Sink()
{
    static JournalSink sink;
    return sink;
}

void AppendNumber(std::string& out, double value)
{
    char text[32];
    // Nine significant digits bring any float back exactly: 0.1f prints as 0.100000001. A double
    // may be rounded, as 1234567.891 becomes 1234567.89.
    std::snprintf(text, sizeof(text), "%.9g", value);
    out += text;
}

void AppendEscaped(std::string& out, const char* text)
{
    out += '"';
    for (const char* c = text; *c != '\0'; ++c)
    {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\')
        {
            out += '\\';
            out += *c;
        }
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        }
        else
            out += *c;
    }
    out += '"';
}
} // namespace

std::string FormatJournalLine(const JournalEntry& entry, double audioTimeMs)
{
    std::string line = "{\"call\":\"";
    // Copied without escaping, unlike the text field, so the name must hold no quotes, backslashes
    // or control characters.
    line += entry.call;
    line += '"';
    if (entry.hasObject)
    {
        line += ",\"object\":";
        // The "all objects" id reads better as -1 than as 2^64 - 1.
        if (entry.object == AK::AK_INVALID_GAME_OBJECT)
            line += "-1";
        else
            line += std::to_string(entry.object);
    }
    if (entry.ids.size() != 0)
    {
        line += ",\"ids\":[";
        // Empty before the first element only, so ids 7 and 9 give [7,9].
        const char* separator = "";
        for (uint64_t id : entry.ids)
        {
            line += separator;
            line += std::to_string(id);
            separator = ",";
        }
        line += ']';
    }
    if (entry.values.size() != 0)
    {
        line += ",\"values\":[";
        const char* separator = "";
        for (double value : entry.values)
        {
            line += separator;
            AppendNumber(line, value);
            separator = ",";
        }
        line += ']';
    }
    if (entry.position != nullptr)
    {
        line += ",\"position\":[";
        for (int i = 0; i < 3; ++i)
        {
            if (i != 0)
                line += ',';
            AppendNumber(line, entry.position[i]);
        }
        line += ']';
    }
    if (entry.text != nullptr)
    {
        line += ",\"text\":";
        AppendEscaped(line, entry.text);
    }
    line += ",\"time\":";
    AppendNumber(line, audioTimeMs);
    line += '}';
    return line;
}

void WriteJournal(const JournalEntry& entry, double audioTimeMs)
{
    JournalSink& sink = Sink();
    std::lock_guard<std::mutex> guard(sink.lock);
    if (!sink.fileTried)
    {
        sink.fileTried = true;
        const char* path = std::getenv("AUREVANT_AUDIO_JOURNAL");
        if (path != nullptr && *path != '\0')
        {
            sink.file = std::fopen(path, "w");
            if (sink.file == nullptr)
                std::fprintf(stderr, "Sound engine: cannot write the journal \"%s\".\n", path);
        }
    }
    // Checked after the open attempt, which decides whether there is a file; with no taker the
    // formatting is skipped.
    if (sink.file == nullptr && !sink.keep)
        return;
    std::string line = FormatJournalLine(entry, audioTimeMs);
    if (sink.file != nullptr)
    {
        std::fputs(line.c_str(), sink.file);
        std::fputc('\n', sink.file);
        // Flushed per line so that the journal survives a later crash.
        std::fflush(sink.file);
    }
    if (sink.keep)
    {
        // Runs before the move below empties the line, and with the lock held: a listener that
        // calls back into the journal would lock the same mutex twice.
        if (sink.listener != nullptr)
            sink.listener(line);
        sink.lines.push_back(std::move(line));
    }
}

void JournalNote(const char* call, std::initializer_list<uint64_t> ids, const char* text)
{
    JournalEntry entry{call};
    // Copies only a view of the caller's array, which is enough because the entry is used up
    // before this function returns.
    entry.ids = ids;
    entry.text = text;
    WriteJournal(entry, Test::AudioTimeMs());
}

namespace Test
{
void KeepJournal(bool on)
{
    JournalSink& sink = Sink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.keep = on;
    if (!on)
        sink.lines.clear();
}

std::vector<std::string> JournalLines()
{
    JournalSink& sink = Sink();
    std::lock_guard<std::mutex> guard(sink.lock);
    return sink.lines;
}

// Listeners run under the same lock, so once this returns the previous one is no longer running.
void SetJournalListener(JournalListener listener)
{
    JournalSink& sink = Sink();
    std::lock_guard<std::mutex> guard(sink.lock);
    sink.listener = listener;
}

std::vector<std::string> TakeJournal()
{
    JournalSink& sink = Sink();
    std::lock_guard<std::mutex> guard(sink.lock);
    std::vector<std::string> lines;
    // Reading and clearing happen under one lock, so no line written in between is lost.
    lines.swap(sink.lines);
    return lines;
}
} // namespace Test
} // namespace SoundEngine
