#include "OmbrelLive/Core/Variables.h"

#include "OmbrelLive/Core/Hash.h"

namespace OmbrelLive
{
Variables::~Variables() = default;

const Variables::Variable* Variables::Lookup(const std::string& name) const
{
    const auto found = m_variables.find(VarName(name).Value());
    return found == m_variables.end() ? nullptr : &found->second;
}

Variables::Variable& Variables::Store(const std::string& name, int32_t type, const void* data, size_t count)
{
    Variable& variable = m_variables[VarName(name).Value()];
    variable.name = name;
    variable.type = type;
    const auto* bytes = static_cast<const uint8_t*>(data);
    variable.data.assign(bytes, bytes + count);
    return variable;
}

Result Variables::AddString(const std::string& name, const char* text)
{
    if (!text)
        return Result::Format("Var \"%s\" string is NULL, ignored.", name.c_str());
    Store(name, kString, text, ::strnlen(text, kMaxPayload)).data.push_back(0);
    return Result::kOK;
}

Result Variables::AddString(const std::string& name, const std::string& text)
{
    if (text.size() > kMaxPayload)
        return Result::Format("String variable \"%s\" is too long", name.c_str());
    Store(name, kString, text.data(), text.size()).data.push_back(0);
    return Result::kOK;
}

Result Variables::AddData(const std::string& name, const void* data, size_t count)
{
    if (name.empty())
        return Result::Format("'name' is empty");
    if (count == 0)
        return Result::Format("Var \"%s\" is 0 bytes, ignored", name.c_str());
    if (count > kMaxPayload)
        return Result::Format("Var \"%s\" is too large", name.c_str());
    if (!data)
        return Result::Format("Var \"%s\" is NULL", name.c_str());
    Store(name, kBinary, data, count);
    return Result::kOK;
}

Result Variables::AddBinary(const std::string& name, const std::vector<uint8_t>& bytes)
{
    return AddElements(name, bytes.data(), bytes.size(), 1);
}

Result Variables::AddElements(const std::string& name, const void* data, size_t count, size_t elementSize)
{
    if (count > kMaxPayload / elementSize)
        return Result::Format("Var \"%s\" is too large", name.c_str());
    Store(name, int32_t(elementSize), data, count * elementSize);
    return Result::kOK;
}

Result Variables::AddVariables(const std::string& name, const std::shared_ptr<Variables>& variables)
{
    if (!variables)
        return Result::Format("Var \"%s\" is NULL", name.c_str());
    if (variables->SerializedSize() > kMaxPayload)
        return Result::Format("Var \"%s\" is too large", name.c_str());
    std::vector<uint8_t> form;
    Result result = variables->Serialize(form);
    if (result.ok)
        Store(name, kNested, form.data(), form.size());
    return result;
}

bool Variables::Has(const std::string& name) const
{
    return Lookup(name) != nullptr;
}

const uint8_t* Variables::Find(const std::string& name) const
{
    const Variable* variable = Lookup(name);
    return variable ? variable->data.data() : nullptr;
}

int Variables::GetType(const std::string& name) const
{
    const Variable* variable = Lookup(name);
    if (!variable)
        return kNone;
    switch (variable->type)
    {
    case kString:
        return kKindString;
    case kNested:
        return kKindNested;
    case kBinary:
        return kKindBinary;
    case 0:
        return kKindZero;
    default:
        return variable->type > 0 ? kKindList : kKindZero;
    }
}

size_t Variables::GetSize(const std::string& name) const
{
    const Variable* variable = Lookup(name);
    if (!variable)
        return 0;
    const size_t size = variable->data.size();
    return (variable->type == kString && size > 0) ? size - 1 : size;
}

Result Variables::GetData(const std::string& name, void* destination, size_t count) const
{
    if (name.empty())
        return Result::Format("'name' is empty");
    if (count == 0)
        return Result::Format("Var \"%s\" is 0 bytes, ignored", name.c_str());
    if (!destination)
        return Result::Format("Var \"%s\" is NULL", name.c_str());
    const Variable* variable = Lookup(name);
    if (!variable)
        return Result::Format("Var \"%s\" was not found", name.c_str());
    if (variable->type != kBinary || variable->data.size() != count)
        return Result::Format("Var \"%s\" types do not match", name.c_str());
    std::memcpy(destination, variable->data.data(), count);
    return Result::kOK;
}

Result Variables::GetBool(const std::string& name, bool& value) const
{
    uint8_t byte = 0;
    const Result result = GetData(name, &byte, 1);
    if (result.ok)
        value = byte != 0;
    return result;
}

Result Variables::GetUInt32(const std::string& name, uint32_t& value) const
{
    return GetData(name, &value, sizeof(value));
}

Result Variables::GetUInt64(const std::string& name, uint64_t& value) const
{
    return GetData(name, &value, sizeof(value));
}

Result Variables::CheckValue(const std::string& name, size_t size) const
{
    const Variable* variable = Lookup(name);
    if (!variable)
        return Result::Format("Var \"%s\" was not found", name.c_str());
    if (variable->type == kString)
        return Result::Format("Var \"%s\" is a string!", name.c_str());
    if (variable->type == kNested)
        return Result::Format("Var \"%s\" is a Variables container", name.c_str());
    if (variable->type != kBinary || variable->data.size() != size)
        return Result::Format("Var \"%s\" size mismatch! Size:%u Requested:%u", name.c_str(),
                              unsigned(variable->data.size()), unsigned(size));
    return Result::kOK;
}

Result Variables::GetString(const std::string& name, std::string& text) const
{
    const Variable* variable = Lookup(name);
    if (!variable)
        return Result::Format("Var \"%s\" was not found", name.c_str());
    if (variable->type != kString)
        return Result::Format("Var \"%s\" is not a String Container", name.c_str());
    // Up to the first NUL: a received payload need not end in one.
    const auto* bytes = reinterpret_cast<const char*>(variable->data.data());
    text.assign(bytes, ::strnlen(bytes, variable->data.size()));
    return Result::kOK;
}

Result Variables::GetBinary(const std::string& name, void* destination, size_t& count) const
{
    const Variable* variable = Lookup(name);
    if (!variable)
        return Result::Format("Var \"%s\" was not found", name.c_str());
    const size_t size = variable->data.size();
    const size_t room = count;
    count = size;
    if (!destination)
        return Result::FormatSuccess("Size returned");
    if (room < size)
        return Result::Format("Var \"%s\" return buffer is too small", name.c_str());
    if (size > 0)
        std::memcpy(destination, variable->data.data(), size);
    return Result::kOK;
}

Result Variables::GetVariables(const std::string& name, std::shared_ptr<Variables>& out) const
{
    const Variable* variable = Lookup(name);
    if (!variable)
        return Result::Format("Var \"%s\" was not found", name.c_str());
    if (variable->type != kNested)
        return Result::Format("Var \"%s\" is not a Variables Container", name.c_str());
    if (m_nesting >= kMaxNesting)
        return Result::Format("Var \"%s\" is nested too deeply", name.c_str());
    auto nested = std::make_shared<Variables>();
    nested->m_nesting = m_nesting + 1;
    Result result = nested->Deserialize(variable->data.data(), variable->data.size());
    if (result.ok)
        out = std::move(nested);
    return result;
}

Result Variables::CheckList(const std::string& name, size_t elementSize, bool vector, const Variable*& variable) const
{
    variable = Lookup(name);
    if (!variable)
        return Result::Format("Var \"%s\" was not found", name.c_str());
    const int32_t type = variable->type;
    if (vector && type == kString)
        return Result::Format("Var \"%s\" is a string container!", name.c_str());
    if (vector && type == kNested)
        return Result::Format("Var \"%s\" is a Variables container", name.c_str());
    if (vector && type == kBinary)
        return Result::Format("Var \"%s\" is a binary container!", name.c_str());
    if (!vector && (type == kString || type == kNested || type == kBinary))
        return Result::Format("Var \"%s\" is not Not a list Container", name.c_str());
    if (type < 0 || size_t(type) != elementSize)
        return Result::Format("Var \"%s\" element size mismatch! (source=%u, dest=%u)", name.c_str(), unsigned(type),
                              unsigned(elementSize));
    return Result::kOK;
}
} // namespace OmbrelLive
