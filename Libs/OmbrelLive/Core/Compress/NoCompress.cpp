#include "OmbrelLive/Core/Compress/ICompress.h"

namespace OmbrelLive
{
namespace
{
Result Copy(std::vector<uint8_t>& output, const uint8_t* data, size_t length, const char* nullText,
            const char* emptyText)
{
    if (!data)
        return Result::Format("%s", nullText);
    if (length == 0)
        return Result::Format("%s", emptyText);
    output.assign(data, data + length);
    return Result::kOK;
}
} // namespace

Result NoCompress::Compress(std::vector<uint8_t>& output, const uint8_t* data, size_t length, uint32_t)
{
    return Copy(output, data, length, "NULL 'data' pointer", "Empty 'data' buffer");
}

Result NoCompress::Compress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input, uint32_t)
{
    output = input;
    return Result::kOK;
}

Result NoCompress::Uncompress(std::vector<uint8_t>& output, const uint8_t* compressedData, size_t length)
{
    return Copy(output, compressedData, length, "NULL 'compressedData' pointer", "Empty 'compressedData' buffer");
}

Result NoCompress::Uncompress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input)
{
    output = input;
    return Result::kOK;
}
} // namespace OmbrelLive
