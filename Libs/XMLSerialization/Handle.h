#pragma once
// Light handles on the nodes of an XMLSerialization::Document: a handle is one pointer to a
// library node (null: invalid, every operation fails) and owns nothing. Names and values
// are (pointer, length) pairs, not NUL-terminated. Handles dangle once their document is
// cleared, reloaded or destroyed.
#include <cstdint>

#include "Types/String/Global.h"

namespace XMLSerialization
{
class Handle
{
public:
    Handle() = default;
    Handle(const Handle&) = default;
    Handle& operator=(const Handle&) = default;

    virtual bool GetName(const char*& text, uint32_t& length) const = 0;
    virtual bool GetValue(const char*& text, uint32_t& length) const = 0;
    // Copy the text into the document's pool; length 0 stores the empty text. Fail on an
    // invalid handle or a node outside any document.
    virtual bool SetName(const char* text, uint32_t length) = 0;
    virtual bool SetValue(const char* text, uint32_t length) = 0;
    virtual ~Handle() = default;

    bool IsValid() const { return m_pNode != nullptr; }
    void* GetNode() const { return m_pNode; }

    bool GetNameString(const char*& text, uint32_t& length) const;
    // NUL-terminated text; null stores the empty text.
    bool SetNameString(const char* text);
    bool SetValueString(const char* text);

    // Fail when a byte is 0x80 or above.
    bool GetValueAscii(const char*& text, uint32_t& length) const;
    bool GetNameAscii(const char*& text, uint32_t& length) const;

    // Typed reads convert the value's own bytes only, in the C locale. They fail, leaving the
    // output unchanged, on an invalid handle or a non-ASCII byte; an empty value reads as 0.
    bool ReadInt16(int16_t& out) const;   // low 16 bits of the 32-bit value
    bool ReadInt32(int32_t& out) const;   // clamped to the 32-bit range
    bool ReadUInt32(uint32_t& out) const; // low 32 bits ("-1" reads 4294967295)
    bool ReadInt64(int64_t& out) const;
    bool ReadUInt64(uint64_t& out) const;
    bool ReadFloat(float& out) const;
    bool ReadDouble(double& out) const;
    bool ReadGlobalString(String::Global& out) const;
    // 'T'/'t' true, 'F'/'f' false; else a number: positive true, 0 false, negative or empty fail.
    bool ReadBool(bool& out) const;

    // Typed writes. Floating values are written as the shortest text that reads back equal.
    bool SetValueInt(int32_t value);
    bool SetValueUInt(uint32_t value);
    bool SetValueInt64(int64_t value);
    bool SetValueUInt64(uint64_t value);
    bool SetValueFloat(float value);
    bool SetValueDouble(double value);
    bool SetValueBool(bool value);

protected:
    explicit Handle(void* node) : m_pNode(node) {}

    void* m_pNode = nullptr;
};
} // namespace XMLSerialization
