/*
 * Parses the stream header, records where each frame's data begins, and then serves single frames
 * as RGBA or as separate planes. Open does the parsing and indexing and sizes m_Planes; until it
 * succeeds, ReadFrame and ReadPlanes return false. Both of them seek the one file handle and load
 * the whole frame into the shared m_Planes before producing output. Calls on one reader must
 * therefore not overlap.
 */
#include "MovieCodec/Y4mReader.h"

#include <algorithm>
#include <cstring>
#include <sys/types.h>

namespace MovieCodec
{
namespace
{
constexpr char kMagic[] = "YUV4MPEG2";
constexpr size_t kMaxHeaderLine = 1024;
constexpr size_t kMaxFrameLine = 256;

uint8_t Clamp255(int32_t value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Reads up to and including '\n'; false when there is none within `limit` bytes.
bool ReadLine(std::FILE* file, size_t limit, std::string& line)
{
    // The limit counts the newline too, so a limit of 256 allows 255 characters before it. On
    // failure `line` holds whatever was read so far.
    line.clear();
    for (size_t i = 0; i < limit; ++i)
    {
        const int c = std::fgetc(file);
        if (c == EOF)
            return false;
        if (c == '\n')
            return true;
        line.push_back(static_cast<char>(c));
    }
    return false;
}

// A decimal number of at most 9 digits filling the whole token.
bool ParseUnsigned(const char* text, size_t length, uint32_t& out)
{
    // Nine digits reach at most 999999999, which fits 32 bits, so the multiplication below cannot
    // wrap. `out` is written only on success.
    if (length == 0 || length > 9)
        return false;
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + uint32_t(text[i] - '0');
    }
    out = value;
    return true;
}
} // namespace

void ConvertToRgba(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t width, uint32_t height, Chroma chroma,
                   uint8_t* rgba)
{
    // Rounding up gives an odd last column its own chroma sample: width 5 has 3 samples, and x = 4
    // reads sample 2.
    const uint32_t chromaWidth = chroma == Chroma::Yuv420 ? (width + 1) / 2 : width;
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint8_t* yRow = y + size_t(row) * width;
        // In 4:2:0 two luma rows share one chroma row, so rows 2 and 3 both read chroma row 1. Any
        // other format counts as one sample per pixel.
        const size_t chromaRow = size_t(chroma == Chroma::Yuv420 ? row / 2 : row) * chromaWidth;
        const uint8_t* uRow = u + chromaRow;
        const uint8_t* vRow = v + chromaRow;
        uint8_t* out = rgba + size_t(row) * width * 4;
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t cx = chroma == Chroma::Yuv420 ? x / 2 : x;
            // Fixed point with 8 fraction bits; the 128 rounds before the shift. Luma 235 with
            // neutral chroma gives 298 * 219 + 128 = 65390, and 65390 >> 8 is 255. Luma 0 gives
            // -19, which is why the results are clamped.
            const int32_t c = 298 * (int32_t(yRow[x]) - 16) + 128;
            const int32_t d = int32_t(uRow[cx]) - 128;
            const int32_t e = int32_t(vRow[cx]) - 128;
            out[0] = Clamp255((c + 409 * e) >> 8);
            out[1] = Clamp255((c - 100 * d - 208 * e) >> 8);
            out[2] = Clamp255((c + 516 * d) >> 8);
            out[3] = 255;
            out += 4;
        }
    }
}

Y4mReader::~Y4mReader()
{
    Close();
}

// Can be called repeatedly, since a null handle is skipped. The parsed header and the index go
// too, so nothing of one movie reaches the next.
void Y4mReader::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_Info = StreamInfo{};
    m_uFrameBytes = 0;
    m_FrameOffsets.clear();
    m_Planes.clear();
}

bool Y4mReader::ParseHeader(const std::string& line, std::string& error)
{
    // sizeof counts the terminating zero, hence the minus one. The magic must end the line or be
    // followed by a space, so a longer word that merely starts with it is refused.
    const size_t magicLength = sizeof(kMagic) - 1;
    if (line.compare(0, magicLength, kMagic) != 0 || (line.size() > magicLength && line[magicLength] != ' '))
    {
        error = "not a YUV4MPEG2 stream";
        return false;
    }
    // A header without an F tag keeps 30/1, and one without a C tag keeps the 4:2:0 default of
    // StreamInfo.
    m_Info = StreamInfo{};
    m_Info.rateNumerator = 30;
    m_Info.rateDenominator = 1;
    bool haveWidth = false;
    bool haveHeight = false;
    size_t at = magicLength;
    while (at < line.size())
    {
        while (at < line.size() && line[at] == ' ')
            ++at;
        size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        // Reached when the line ends in spaces. Without the break, `length` below would wrap
        // around from an empty token.
        if (end == at)
            break;
        const char tag = line[at];
        const char* value = line.data() + at + 1;
        const size_t length = end - at - 1;
        bool good = true;
        switch (tag)
        {
        case 'W':
            // Sets both flags at once. When a tag is repeated, the last value wins.
            good = haveWidth = ParseUnsigned(value, length, m_Info.width);
            break;
        case 'H':
            good = haveHeight = ParseUnsigned(value, length, m_Info.height);
            break;
        case 'F':
        {
            // For "F30000:1001" the value is 10 characters with the colon at 5, so the numerator
            // takes 5 digits and the denominator 10 - 5 - 1 = 4. A zero on either side is refused.
            const char* colon = static_cast<const char*>(std::memchr(value, ':', length));
            good = colon && ParseUnsigned(value, size_t(colon - value), m_Info.rateNumerator) &&
                   ParseUnsigned(colon + 1, length - size_t(colon - value) - 1, m_Info.rateDenominator) &&
                   m_Info.rateNumerator > 0 && m_Info.rateDenominator > 0;
            break;
        }
        case 'C':
        {
            const std::string chroma(value, length);
            // These variants differ in where the chroma samples sit, not in plane sizes, so they
            // are read alike.
            if (chroma == "420" || chroma == "420jpeg" || chroma == "420paldv" || chroma == "420mpeg2")
                m_Info.chroma = Chroma::Yuv420;
            else if (chroma == "444")
                m_Info.chroma = Chroma::Yuv444;
            else if (chroma == "444alpha")
                m_Info.chroma = Chroma::Yuv444Alpha;
            else
            {
                error = "unsupported colour space C" + chroma;
                return false;
            }
            break;
        }
        case 'X':
        {
            const std::string extension(value, length);
            // Other X extensions are ignored rather than refused.
            if (extension == "COLORRANGE=FULL")
                m_Info.fullRange = true;
            else if (extension == "COLORRANGE=LIMITED")
                m_Info.fullRange = false;
            break;
        }
        default: // interlacing, aspect and comments do not change how frames are read
            break;
        }
        if (!good)
        {
            error = std::string("bad header value ") + tag;
            return false;
        }
        at = end;
    }
    if (!haveWidth || !haveHeight || m_Info.width == 0 || m_Info.height == 0 || m_Info.width > kMaxDimension ||
        m_Info.height > kMaxDimension)
    {
        error = "missing or out-of-range frame size";
        return false;
    }
    const size_t luma = size_t(m_Info.width) * m_Info.height;
    const size_t chroma = size_t(m_Info.ChromaWidth()) * m_Info.ChromaHeight();
    // A 5 x 3 frame in 4:2:0 takes 15 + 2 * (3 * 2) = 27 bytes. Open steps from frame to frame by
    // this size.
    m_uFrameBytes = luma + 2 * chroma + (m_Info.HasAlpha() ? luma : 0);
    return true;
}

bool Y4mReader::Open(const char* path, std::string& error)
{
    // Drops the previous movie first, so a failed Open leaves the reader closed rather than on the
    // old file.
    Close();
    m_pFile = path ? std::fopen(path, "rb") : nullptr;
    if (!m_pFile)
    {
        error = "cannot open file";
        return false;
    }
    std::string line;
    if (!ReadLine(m_pFile, kMaxHeaderLine, line))
    {
        error = "truncated stream header";
        Close();
        return false;
    }
    if (!ParseHeader(line, error))
    {
        Close();
        return false;
    }
    if (fseeko(m_pFile, 0, SEEK_END) != 0)
    {
        error = "cannot seek";
        Close();
        return false;
    }
    const uint64_t fileSize = uint64_t(ftello(m_pFile));
    // The added 1 is the newline that ReadLine consumed but did not store. The loop reads only the
    // frame header lines and steps over the plane data.
    uint64_t at = line.size() + 1;
    while (at < fileSize)
    {
        // Parameters may follow "FRAME" after a space and are ignored.
        if (fseeko(m_pFile, off_t(at), SEEK_SET) != 0 || !ReadLine(m_pFile, kMaxFrameLine, line) ||
            line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' '))
        {
            error = "bad frame header at frame " + std::to_string(m_FrameOffsets.size());
            Close();
            return false;
        }
        at += line.size() + 1;
        // A last frame cut short refuses the whole movie instead of being dropped.
        if (fileSize - at < m_uFrameBytes)
        {
            error = "frame " + std::to_string(m_FrameOffsets.size()) + " is truncated";
            Close();
            return false;
        }
        m_FrameOffsets.push_back(at);
        at += m_uFrameBytes;
    }
    if (m_FrameOffsets.empty() || m_FrameOffsets.size() > 0xFFFFFFFFu)
    {
        error = "no frames";
        Close();
        return false;
    }
    m_Info.frameCount = static_cast<uint32_t>(m_FrameOffsets.size());
    m_Planes.resize(m_uFrameBytes);
    return true;
}

bool Y4mReader::ReadFrame(uint32_t index, uint8_t* rgba)
{
    if (!m_pFile || index >= m_FrameOffsets.size() || !rgba)
        return false;
    // A failed or short read returns before the conversion, so `rgba` keeps its old content.
    if (fseeko(m_pFile, off_t(m_FrameOffsets[index]), SEEK_SET) != 0 ||
        std::fread(m_Planes.data(), 1, m_uFrameBytes, m_pFile) != m_uFrameBytes)
        return false;
    const size_t luma = size_t(m_Info.width) * m_Info.height;
    const size_t chroma = size_t(m_Info.ChromaWidth()) * m_Info.ChromaHeight();
    // The first three planes of an alpha stream are laid out as 4:4:4. Its alpha plane is loaded
    // but not used here: the output alpha is 255.
    ConvertToRgba(m_Planes.data(), m_Planes.data() + luma, m_Planes.data() + luma + chroma, m_Info.width, m_Info.height,
                  m_Info.HasAlpha() ? Chroma::Yuv444 : m_Info.chroma, rgba);
    return true;
}

bool Y4mReader::ReadPlanes(uint32_t index, const PlaneTargets& targets)
{
    if (!m_pFile || index >= m_FrameOffsets.size())
        return false;
    const uint32_t widths[4] = {m_Info.width, m_Info.ChromaWidth(), m_Info.ChromaWidth(), m_Info.width};
    const uint32_t heights[4] = {m_Info.height, m_Info.ChromaHeight(), m_Info.ChromaHeight(), m_Info.height};
    const int planeCount = m_Info.HasAlpha() ? 4 : 3;
    uint32_t rowBytes[4] = {};
    uint32_t rows[4] = {};
    for (int p = 0; p < planeCount; ++p)
    {
        // Zero means the whole plane and larger values are cut to it: for a plane 1920 wide, 1000
        // stays 1000 and 4000 becomes 1920.
        rowBytes[p] = targets.rowBytes[p] ? std::min(targets.rowBytes[p], widths[p]) : widths[p];
        rows[p] = targets.rows[p] ? std::min(targets.rows[p], heights[p]) : heights[p];
        // The first three targets are required; alpha is checked only when it is given. This runs
        // before the read, so a refused call writes to no target.
        if ((p < 3 || targets.planes[p]) && (!targets.planes[p] || targets.pitches[p] < rowBytes[p]))
            return false;
    }
    if (fseeko(m_pFile, off_t(m_FrameOffsets[index]), SEEK_SET) != 0 ||
        std::fread(m_Planes.data(), 1, m_uFrameBytes, m_pFile) != m_uFrameBytes)
        return false;
    const uint8_t* source = m_Planes.data();
    for (int p = 0; p < planeCount; ++p)
    {
        for (uint32_t row = 0; targets.planes[p] && row < rows[p]; ++row)
            std::memcpy(targets.planes[p] + size_t(row) * targets.pitches[p], source + size_t(row) * widths[p],
                        rowBytes[p]);
        // Moves on by the full stored plane, even when the copy was trimmed or skipped; otherwise
        // the next plane would start at the wrong byte.
        source += size_t(widths[p]) * heights[p];
    }
    return true;
}
} // namespace MovieCodec
