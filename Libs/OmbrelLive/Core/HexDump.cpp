#include "OmbrelLive/Core/LogTarget.h"

#include "OmbrelLive/Core/Util.h"

namespace OmbrelLive
{
namespace
{
void AppendHeader(std::string& out, size_t bytesPerRow, uint32_t options)
{
    const size_t width = bytesPerRow * 3 - 1;
    const size_t before = (width - 6) / 2;
    if (options & ILogTarget::HEX_OFFSETS)
        out += " Offset  ";
    out.append(before, '-');
    out += " Data ";
    out.append(width - before - 6, '-');
    out += ' ';
    if (options & ILogTarget::HEX_ASCII)
    {
        const std::string title = bytesPerRow < 16 ? " ASCII " : " ASCII Data ";
        const size_t spare = bytesPerRow - title.size();
        out.append(spare / 2, '-');
        out += title;
        out.append(spare - spare / 2, '-');
    }
    if (options & ILogTarget::HEX_NEWLINE)
        out += '\n';
}

void AppendRow(std::string& out, const uint8_t* row, size_t offset, size_t count, size_t bytesPerRow, uint32_t options)
{
    if (options & ILogTarget::HEX_OFFSETS)
        out += Util::FormatString("%08zx ", offset);
    for (size_t i = 0; i < count; ++i)
        out += Util::FormatString("%02x ", row[i]);
    if (options & ILogTarget::HEX_ASCII)
    {
        out.append((bytesPerRow - count) * 3, ' ');
        for (size_t i = 0; i < count; ++i)
            out += (row[i] >= 32 && row[i] <= 126) ? char(row[i]) : ' ';
    }
    if (options & ILogTarget::HEX_NEWLINE)
        out += '\n';
}
} // namespace

void ILogTarget::HexDump(std::string& out, const void* data, size_t length, size_t maxBytes, size_t bytesPerRow,
                         uint32_t options)
{
    out.clear();
    bytesPerRow = bytesPerRow < 8 ? 8 : bytesPerRow;
    if (options & HEX_HEADER)
        AppendHeader(out, bytesPerRow, options);
    if (!data)
    {
        if (options & HEX_HEADER)
        {
            out += (options & HEX_OFFSETS) ? " 0x-------- NULL Pointer" : "NULL Pointer";
            if (options & HEX_NEWLINE)
                out += '\n';
        }
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t total = length < maxBytes ? length : maxBytes;
    for (size_t offset = 0; offset < total; offset += bytesPerRow)
    {
        const size_t count = total - offset < bytesPerRow ? total - offset : bytesPerRow;
        AppendRow(out, bytes + offset, offset, count, bytesPerRow, options);
    }
}
} // namespace OmbrelLive
