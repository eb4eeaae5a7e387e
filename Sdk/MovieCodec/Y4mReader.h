#pragma once
// Reads YUV4MPEG2 movies: the stream header is checked against the file before any frame is
// read (a header that promises more bytes than the file holds is refused), frames are found
// by an index built at open time and converted to RGBA8 on request.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace MovieCodec
{
enum class Chroma : uint8_t
{
    Yuv420,
    Yuv444,
    Yuv444Alpha, // a fourth, full-size alpha plane after Cr
};

struct StreamInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 0;
    Chroma chroma = Chroma::Yuv420;
    bool fullRange = false; // "XCOLORRANGE=FULL"; studio range otherwise
    uint32_t ChromaWidth() const { return chroma == Chroma::Yuv420 ? (width + 1) / 2 : width; }
    uint32_t ChromaHeight() const { return chroma == Chroma::Yuv420 ? (height + 1) / 2 : height; }
    bool HasAlpha() const { return chroma == Chroma::Yuv444Alpha; }
};

// Where ReadPlanes puts one frame: Y, Cb, Cr (as stored) and A, each row `pitch` bytes apart.
// A null alpha plane skips the stream's alpha. A target may hold less than its plane: at most
// rowBytes of each row and `rows` rows (0: all of them).
struct PlaneTargets
{
    uint8_t* planes[4] = {};
    uint32_t pitches[4] = {};
    uint32_t rowBytes[4] = {};
    uint32_t rows[4] = {};
};

// Larger frames are refused (keeps every size computation far from overflow).
constexpr uint32_t kMaxDimension = 8192;

// Limited-range BT.601 to RGBA8 (alpha 255). u and v hold one sample per 2 x 2 block for
// 4:2:0 (rounded up at odd sizes) or one per pixel for 4:4:4.
void ConvertToRgba(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t width, uint32_t height, Chroma chroma,
                   uint8_t* rgba);

class Y4mReader
{
public:
    Y4mReader() = default;
    ~Y4mReader();
    Y4mReader(const Y4mReader&) = delete;
    Y4mReader& operator=(const Y4mReader&) = delete;

    // False, with the reason in `error`, for a missing file, a malformed or unsupported header,
    // a frame header that is not "FRAME", or frame data that the file does not hold.
    bool Open(const char* path, std::string& error);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }
    const StreamInfo& GetInfo() const { return m_Info; }
    // Bytes of one RGBA8 frame.
    size_t GetRgbaSize() const { return size_t(m_Info.width) * m_Info.height * 4; }
    // Frame `index` (0-based) into `rgba` (GetRgbaSize bytes); false past the end or on a read
    // error.
    bool ReadFrame(uint32_t index, uint8_t* rgba);
    // Frame `index` plane by plane into the targets (each pitch at least the bytes it takes of
    // a row); false past the end, on a short read, or for a pitch too small.
    bool ReadPlanes(uint32_t index, const PlaneTargets& targets);

private:
    bool ParseHeader(const std::string& line, std::string& error);

    std::FILE* m_pFile = nullptr;
    StreamInfo m_Info;
    size_t m_uFrameBytes = 0;
    std::vector<uint64_t> m_FrameOffsets; // the first plane byte of each frame
    std::vector<uint8_t> m_Planes;
};
} // namespace MovieCodec
