/*
 * Turns SubRip text into cues measured in movie frames and tells a listener when the shown cue
 * changes. Load reads the file and passes its bytes to LoadText, which drops a malformed cue and
 * carries on with the next lines. Update then looks up the cue for each frame, starting after the
 * one found last. m_pCurrent points into m_Cues, so the cues must not be changed or moved while it
 * is set.
 */
#include "Movie/MovieSubtitles.h"

#include "Platform/NumberConversion.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace
{
// Times at or past 2^31 ms are refused, so that no frame computation can wrap.
constexpr uint64_t kMaxTimeMs = 0x7FFFFFFFu;

// Codes 9 to 13 include the carriage return, so files with CRLF line ends read the same as those
// with LF.
bool IsTrimmed(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The text one line at a time, each trimmed; a line past kMaxLineBytes reports itself as too long.
class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_Text(text) {}
    bool AtEnd() const { return m_uAt >= m_Text.size(); }
    std::string_view Next(bool& tooLong)
    {
        const size_t end = std::min(m_Text.find('\n', m_uAt), m_Text.size());
        std::string_view line = m_Text.substr(m_uAt, end - m_uAt);
        // Steps past the newline. After a last line without one this lands one past the size,
        // which AtEnd accepts; Next must not be called then, because substr would throw.
        m_uAt = end + 1;
        while (!line.empty() && IsTrimmed(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && IsTrimmed(line.back()))
            line.remove_suffix(1);
        tooLong = line.size() > MovieSubtitleTrack::kMaxLineBytes;
        return line;
    }

private:
    std::string_view m_Text;
    size_t m_uAt = 0;
};

// Decimal digits at `at` into value; false for none or past 32 bits.
bool ReadNumber(std::string_view text, size_t& at, uint64_t& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        value = value * 10 + uint64_t(text[at] - '0');
        // Checked after each digit, so value stays far below the 64-bit limit however many digits
        // follow.
        if (value > 0xFFFFFFFFu)
            return false;
        ++at;
    }
    return at > start;
}

// "h:m:s,ms" at `at`, spaces before it allowed; false when malformed or at or past 2^31 ms.
bool ReadTime(std::string_view text, size_t& at, uint32_t& milliseconds)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    uint64_t parts[4];
    const char separators[3] = {':', ':', ','};
    for (int i = 0; i < 4; ++i)
    {
        if (!ReadNumber(text, at, parts[i]))
            return false;
        if (i < 3)
        {
            if (at >= text.size() || text[at] != separators[i])
                return false;
            ++at;
        }
    }
    // "00:01:02,500" gives ((0 * 60 + 1) * 60 + 2) * 1000 + 500 = 62500. Each part fits 32 bits,
    // so the sum cannot overflow 64. Minutes or seconds above 59 are not refused but simply add
    // up.
    const uint64_t total = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3];
    if (total >= kMaxTimeMs)
        return false;
    milliseconds = static_cast<uint32_t>(total);
    return true;
}

bool ReadTimeLine(std::string_view line, uint32_t& start, uint32_t& end)
{
    size_t at = 0;
    if (!ReadTime(line, at, start))
        return false;
    // Anything between the first time and the arrow is skipped, and whatever follows the second
    // time is ignored.
    const size_t arrow = line.find("-->", at);
    if (arrow == std::string_view::npos)
        return false;
    at = arrow + 3;
    return ReadTime(line, at, end);
}

// Milliseconds to a frame number in single precision, truncated; false when it leaves 32 bits.
bool ToFrame(uint32_t milliseconds, float framesPerMillisecond, uint32_t& frame)
{
    // At 40 ms per frame the factor is 0.025, so 1500 ms gives 37.5 and becomes frame 37.
    const float value = float(milliseconds) * framesPerMillisecond;
    const int64_t whole = Platform::TruncateToInt64(value);
    if (!std::isfinite(value) || whole < 0 || whole > int64_t(0xFFFFFFFFu))
        return false;
    frame = static_cast<uint32_t>(whole);
    return true;
}

// Removes every group from `open` to the next `close` inclusive; an open character without
// its close stays, with the rest of the text, as plain text.
void RemoveGroups(std::string& text, char open, char close)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size())
    {
        // "<i>Hi</i> <3" becomes "Hi <3": both tags go, and the last "<" has no close, so the rest
        // is copied as it stands.
        const size_t begin = text.find(open, at);
        const size_t finish = begin == std::string::npos ? std::string::npos : text.find(close, begin + 1);
        if (finish == std::string::npos)
        {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, begin - at);
        at = finish + 1;
    }
    text = std::move(out);
}
} // namespace

bool MovieSubtitleTrack::Load(const char* path, float millisecondsPerFrame, MovieSubtitleListener listener)
{
    *this = MovieSubtitleTrack{};
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    std::string bytes;
    char chunk[16384];
    size_t read = 0;
    bool fits = true;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        // Tested before the append, so bytes never grows past the limit; a file of exactly
        // kMaxFileBytes is accepted.
        if (bytes.size() + read > kMaxFileBytes)
        {
            fits = false;
            break;
        }
        bytes.append(chunk, read);
    }
    // fread returns 0 both at the end and on an error, so the error flag tells them apart; it has
    // to be read before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (!fits || failed)
        return false;
    LoadText(bytes, millisecondsPerFrame, listener);
    return true;
}

void MovieSubtitleTrack::LoadText(std::string_view text, float millisecondsPerFrame, MovieSubtitleListener listener)
{
    *this = MovieSubtitleTrack{};
    m_Listener = listener;
    // Written as a negated comparison so that NaN is refused too. The track then has no cues and
    // Update does nothing.
    if (!(millisecondsPerFrame > 0.0f) || !std::isfinite(millisecondsPerFrame))
        return;
    const float framesPerMillisecond = 1.0f / millisecondsPerFrame;
    // Left in place, the UTF-8 byte order mark would make the first number line unreadable and
    // lose the first cue.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    LineReader lines(text);
    bool tooLong = false;
    while (!lines.AtEnd())
    {
        // The number line; blank lines between cues are passed over.
        std::string_view number = lines.Next(tooLong);
        if (number.empty() && !tooLong)
            continue;
        size_t at = 0;
        uint64_t ignored = 0;
        if (tooLong || !ReadNumber(number, at, ignored) || at != number.size())
            continue;
        uint32_t start = 0, end = 0;
        MovieSubtitleCue cue;
        // A cue that covers no whole frame is dropped: at 40 ms per frame, 1000 to 1030 ms gives
        // frames 25 and 25. After any failure here the loop goes on with the next line, looking
        // for another number line.
        if (lines.AtEnd() || !ReadTimeLine(lines.Next(tooLong), start, end) || tooLong ||
            !ToFrame(start, framesPerMillisecond, cue.firstFrame) ||
            !ToFrame(end, framesPerMillisecond, cue.endFrame) || cue.endFrame <= cue.firstFrame)
            continue;
        bool malformed = false;
        // The text runs to a blank line or the end. An overlong line only marks the cue, so its
        // remaining lines are still consumed and not mistaken for the start of another cue.
        for (bool first = true; !lines.AtEnd(); first = false)
        {
            const std::string_view line = lines.Next(tooLong);
            malformed |= tooLong;
            if (line.empty() && !tooLong)
                break;
            if (!first)
                cue.text += "[NEWLINE]";
            if (!tooLong)
                cue.text.append(line);
        }
        if (malformed || cue.text.empty())
            continue;
        // Runs on the joined text, so a group may open on one line and close on a later one; a
        // "[NEWLINE]" inside it goes as well.
        RemoveGroups(cue.text, '<', '>');
        RemoveGroups(cue.text, '{', '}');
        m_Cues.push_back(std::move(cue));
    }
    // Pointing at the last cue makes the first search in Update begin at index 0.
    m_uLastFound = m_Cues.empty() ? 0 : m_Cues.size() - 1;
    m_pCurrent = nullptr;
}

void MovieSubtitleTrack::Update(uint32_t frame)
{
    if (m_Cues.empty() || !m_Listener.IsSet())
        return;
    const size_t count = m_Cues.size();
    for (size_t k = 1; k <= count; ++k)
    {
        // In normal playback the next cue is tried first. The search wraps round and ends with the
        // cue found last, so a jump backwards still finds its cue.
        const size_t index = (m_uLastFound + k) % count;
        const MovieSubtitleCue& cue = m_Cues[index];
        // While the current cue still covers the frame only a cue starting after it takes over,
        // so two overlapping cues do not alternate frame by frame.
        const bool currentCovers = m_pCurrent && m_pCurrent->firstFrame <= frame && frame < m_pCurrent->endFrame;
        // With cue A on frames 10 to 49 and B on 30 to 39, B takes over at 30 and A cannot return
        // while B covers the frame, as 10 is not greater than 30. At 40 B has ended and A is
        // announced again.
        if (&cue != m_pCurrent && cue.firstFrame <= frame && frame < cue.endFrame &&
            (!currentCovers || cue.firstFrame > m_pCurrent->firstFrame))
        {
            m_uLastFound = index;
            m_pCurrent = &cue;
            if (m_Listener.function)
                m_Listener.function(m_Listener.object, cue.text.c_str(), this, frame);
            return;
        }
    }
    // Reached when no other cue takes over. The listener gets null once, since clearing m_pCurrent
    // stops a repeat; a cue that follows directly replaces the old one without this call.
    if (m_pCurrent && (frame < m_pCurrent->firstFrame || frame >= m_pCurrent->endFrame))
    {
        m_pCurrent = nullptr;
        if (m_Listener.function)
            m_Listener.function(m_Listener.object, nullptr, this, frame);
    }
}

void MovieSubtitleTrack::Reset()
{
    if (m_Cues.empty())
        return;
    // The listener is not called here. With no current cue, Update treats a covering cue as new
    // even if it was the one shown before the wrap.
    m_pCurrent = nullptr;
    m_uLastFound = m_Cues.size() - 1;
}
