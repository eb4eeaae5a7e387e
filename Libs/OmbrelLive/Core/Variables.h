#pragma once
// The named-variable container that carries every message payload: variables keyed by the
// 32-bit hash of their name, each a string, binary value, list of fixed-size elements or
// nested container, with one binary serialised form ("ovar").
#include "OmbrelLive/Core/Result.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace OmbrelLive
{
class Variables
{
public:
    // Storage codes; a code above 0 is a list of elements of that many bytes.
    static constexpr int32_t kString = -1;
    static constexpr int32_t kNested = -2;
    static constexpr int32_t kBinary = -3;
    // GetType's kinds.
    enum Kind : int
    {
        kNone = 0,
        kKindString = 1,
        kKindNested = 2,
        kKindList = 3,
        kKindBinary = 4,
        kKindZero = 5,
    };
    static constexpr size_t kMaxPayload = 0x2000000;
    static constexpr size_t kHeaderSize = 12;
    static constexpr size_t kEntrySize = 16;
    // Containers rebuilt from nested forms go at most this deep below the received one.
    static constexpr int kMaxNesting = 32;

    struct Variable
    {
        std::string name; // empty when rebuilt from a serialised form
        int32_t type = 0;
        std::vector<uint8_t> data;
    };

    Variables() = default;
    virtual ~Variables();

    // Adding (a name whose hash exists replaces that variable).
    Result AddString(const std::string& name, const char* text);
    Result AddString(const std::string& name, const std::string& text);
    Result AddData(const std::string& name, const void* data, size_t count);
    template <typename T>
    requires std::is_arithmetic_v<T> Result AddData(const std::string& name, T value)
    {
        return AddData(name, &value, sizeof(value));
    }
    Result AddBinary(const std::string& name, const std::vector<uint8_t>& bytes);
    template <typename Record>
    requires std::is_trivially_copyable_v<Record> Result AddList(const std::string& name,
                                                                 const std::vector<Record>& records)
    {
        return AddElements(name, records.data(), records.size(), sizeof(Record));
    }
    template <typename Record>
    requires std::is_trivially_copyable_v<Record> Result AddList(const std::string& name,
                                                                 const std::list<Record>& records)
    {
        const std::vector<Record> flat(records.begin(), records.end());
        return AddList(name, flat);
    }
    Result AddVariables(const std::string& name, const std::shared_ptr<Variables>& variables);

    // Querying.
    bool Has(const std::string& name) const;
    const uint8_t* Find(const std::string& name) const;
    int GetType(const std::string& name) const;
    // A string's length without its NUL; 0 when there is no such variable.
    size_t GetSize(const std::string& name) const;
    size_t Count() const { return m_variables.size(); }
    const std::map<uint32_t, Variable>& All() const { return m_variables; }

    // Reading: a binary value of exactly `count` bytes.
    Result GetData(const std::string& name, void* destination, size_t count) const;
    Result GetBool(const std::string& name, bool& value) const;
    Result GetUInt32(const std::string& name, uint32_t& value) const;
    Result GetUInt64(const std::string& name, uint64_t& value) const;
    // Typed reader with its own texts for strings, containers and size mismatches.
    template <typename T>
    requires std::is_arithmetic_v<T> Result GetValue(const std::string& name, T& value)
    const
    {
        const Result checked = CheckValue(name, sizeof(T));
        if (checked.ok)
            std::memcpy(&value, Find(name), sizeof(T));
        return checked;
    }
    Result GetString(const std::string& name, std::string& text) const;
    // A null destination asks for the size; `count` always receives the payload size.
    Result GetBinary(const std::string& name, void* destination, size_t& count) const;
    // Rebuilds a nested container; `out` is set only on success.
    Result GetVariables(const std::string& name, std::shared_ptr<Variables>& out) const;
    // A list of elements of sizeof(Record) bytes; whole elements only.
    template <typename Record>
    requires std::is_trivially_copyable_v<Record> Result GetList(const std::string& name, std::vector<Record>& out)
    const
    {
        const Variable* variable = nullptr;
        const Result checked = CheckList(name, sizeof(Record), true, variable);
        if (checked.ok)
        {
            out.resize(variable->data.size() / sizeof(Record));
            if (!out.empty())
                std::memcpy(out.data(), variable->data.data(), out.size() * sizeof(Record));
        }
        return checked;
    }
    template <typename Record>
    requires std::is_trivially_copyable_v<Record> Result GetList(const std::string& name, std::list<Record>& out)
    const
    {
        const Variable* variable = nullptr;
        const Result checked = CheckList(name, sizeof(Record), false, variable);
        if (checked.ok)
        {
            out.clear();
            for (size_t at = 0; at + sizeof(Record) <= variable->data.size(); at += sizeof(Record))
            {
                Record record;
                std::memcpy(&record, variable->data.data() + at, sizeof(Record));
                out.push_back(record);
            }
        }
        return checked;
    }

    // Serialising.
    uint64_t SerializedSize() const;
    // A null buffer asks for the size.
    Result SerializeTo(void* buffer, size_t& size) const;
    Result Serialize(std::vector<uint8_t>& out) const;
    // Replaces the contents with those of a serialised form; on failure nothing changes.
    Result Deserialize(const void* buffer, size_t length);

    // The two tables of a received message.
    static Result ReadStringTable(std::vector<uint8_t>& out, const std::shared_ptr<Variables>& variables);
    static Result ReadMetadataTable(std::vector<uint8_t>& out, const std::shared_ptr<Variables>& variables);
    // The text at `offset`, stopping at the table's end when its NUL is missing.
    static std::string StringAt(const std::vector<uint8_t>& table, uint32_t offset);
    static bool IsValidStringOffset(const std::vector<uint8_t>& table, uint32_t offset);
    static const uint8_t* DataAt(const std::vector<uint8_t>& bytes, uint32_t offset);
    static bool CopyTableBytes(const std::vector<uint8_t>& bytes, uint32_t position, uint32_t length,
                               std::vector<uint8_t>& out);

private:
    const Variable* Lookup(const std::string& name) const;
    Variable& Store(const std::string& name, int32_t type, const void* data, size_t count);
    Result AddElements(const std::string& name, const void* data, size_t count, size_t elementSize);
    Result CheckValue(const std::string& name, size_t size) const;
    Result CheckList(const std::string& name, size_t elementSize, bool vector, const Variable*& variable) const;

    std::map<uint32_t, Variable> m_variables;
    // How many nested forms lie between this container and the one a message carried.
    int m_nesting = 0;
};
} // namespace OmbrelLive
