#include "OmbrelLive/Core/Compress/ICompress.h"

#include <zlib.h>

#include <cstdio>
#include <limits>

namespace OmbrelLive
{
namespace
{
Result ZlibError(int code)
{
    return Result::Format("Zlib Error: %s", ZlibCompress::ErrorName(code));
}

constexpr bool FitsULong(size_t value)
{
    return value <= std::numeric_limits<uLong>::max();
}
} // namespace

ZlibCompress::ZlibCompress()
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s Flags=0x%08lx", zlibVersion(),
                  static_cast<unsigned long>(zlibCompileFlags()));
    m_name = text;
}

const char* ZlibCompress::ErrorName(int code)
{
    switch (code)
    {
    case Z_OK:
        return "Z_OK";
    case Z_STREAM_END:
        return "Z_STREAM_END";
    case Z_NEED_DICT:
        return "Z_NEED_DICT";
    case Z_ERRNO:
        return "Z_ERRNO (file error)";
    case Z_STREAM_ERROR:
        return "Z_STREAM_ERROR";
    case Z_DATA_ERROR:
        return "Z_DATA_ERROR";
    case Z_MEM_ERROR:
        return "Z_MEM_ERROR (insufficient memory)";
    case Z_BUF_ERROR:
        return "Z_BUF_ERROR";
    case Z_VERSION_ERROR:
        return "Z_VERSION_ERROR (incompatible version)";
    default:
        return "Unknown ZLib Error Code";
    }
}

int ZlibCompress::ZlibLevel(uint32_t level)
{
    if (level == 0)
        return Z_NO_COMPRESSION;
    if (level >= 2 && level <= 9)
        return int(level) - 1;
    return Z_DEFAULT_COMPRESSION;
}

Result ZlibCompress::Compress(std::vector<uint8_t>& output, const uint8_t* data, size_t length, uint32_t level)
{
    if (!data || length == 0)
        return Result::Format("Nothing to Compress");
    // compressBound in size_t, not the 32-bit length + 512 + length / 10 that wraps.
    if (!FitsULong(length))
        return ZlibError(Z_BUF_ERROR);
    uLong room = compressBound(uLong(length));
    std::vector<uint8_t> scratch(room);
    const int status = compress2(scratch.data(), &room, data, uLong(length), ZlibLevel(level));
    if (status != Z_OK)
        return ZlibError(status);
    scratch.resize(room);
    output.swap(scratch);
    return Result::kOK;
}

Result ZlibCompress::Compress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input, uint32_t level)
{
    return Compress(output, input.data(), input.size(), level);
}

Result ZlibCompress::Uncompress(std::vector<uint8_t>& output, const uint8_t* compressedData, size_t length)
{
    if (!compressedData)
        return Result::Format("Nothing to Uncompress");
    if (length == 0)
        return Result::Format("The decompress buffer is empty");
    if (output.size() > kMaxUncompressedSize)
        return Result::Format("Zlib Error: Z_MEM_ERROR");
    if (!FitsULong(length))
        return ZlibError(Z_BUF_ERROR);
    uLongf produced = uLongf(output.size());
    // An empty output still gets a valid pointer, so zlib reports the buffer error itself.
    uint8_t spare = 0;
    Bytef* target = output.empty() ? &spare : output.data();
    const int status = uncompress(target, &produced, compressedData, uLong(length));
    if (status != Z_OK)
        return ZlibError(status);
    output.resize(produced);
    return Result::kOK;
}

Result ZlibCompress::Uncompress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input)
{
    return Uncompress(output, input.data(), input.size());
}
} // namespace OmbrelLive
