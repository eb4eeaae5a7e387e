#include "OmbrelLive/Core/Variables.h"

namespace OmbrelLive
{
namespace
{
constexpr size_t kMaxTable = 0x20000;
constexpr size_t kMaxTableCopy = 4095;
} // namespace

Result Variables::ReadStringTable(std::vector<uint8_t>& out, const std::shared_ptr<Variables>& variables)
{
    if (!variables)
        return Result::Format("No Vars");
    if (!variables->Has("StringTable"))
        return Result::Format("No StringTable");
    const size_t size = variables->GetSize("StringTable");
    if (size < 4 || size > kMaxTable)
        return Result::Format("Bad StringTable size");
    out.assign(size, 0);
    size_t count = size;
    return variables->GetBinary("StringTable", out.data(), count);
}

Result Variables::ReadMetadataTable(std::vector<uint8_t>& out, const std::shared_ptr<Variables>& variables)
{
    if (!variables)
        return Result::Format("No Vars");
    if (!variables->Has("MetadataTable"))
        return Result::Format("No MetadataTable");
    const size_t size = variables->GetSize("MetadataTable");
    if (size == 0 || size > kMaxTable)
        return Result::Format("Bad MetadataTable size");
    return variables->GetList("MetadataTable", out);
}

bool Variables::IsValidStringOffset(const std::vector<uint8_t>& table, uint32_t offset)
{
    return offset >= 4 && offset < table.size();
}

std::string Variables::StringAt(const std::vector<uint8_t>& table, uint32_t offset)
{
    if (!IsValidStringOffset(table, offset))
        return {};
    const auto* text = reinterpret_cast<const char*>(table.data() + offset);
    return std::string(text, ::strnlen(text, table.size() - offset));
}

const uint8_t* Variables::DataAt(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    return (offset >= 1 && offset < bytes.size()) ? bytes.data() + offset : nullptr;
}

bool Variables::CopyTableBytes(const std::vector<uint8_t>& bytes, uint32_t position, uint32_t length,
                               std::vector<uint8_t>& out)
{
    if (length < 1 || length > kMaxTableCopy || position < 2 || uint64_t(position) + length >= bytes.size())
        return false;
    out.assign(bytes.begin() + position, bytes.begin() + position + length);
    return true;
}
} // namespace OmbrelLive
