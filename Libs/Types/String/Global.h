#pragma once
// Interned names. A Global is a pointer to the palette's copy of a text: equal texts give
// equal pointers, so globals compare and copy as pointers and are never freed. A GlobalID
// is the text's 32-bit id in the palette.
#include <cstddef>
#include <cstdint>

namespace String
{

class Global
{
public:
    Global() = default;
    // A null text stores nothing.
    explicit Global(const char* text) { Set(text); }
    Global(const char* text, size_t length) { Set(text, length); }

    // False for a null text, which leaves the global empty.
    bool Set(const char* text);
    bool Set(const char* text, size_t length);
    // Formats the text and interns it whole, however long.
    bool Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* c_str() const { return m_sz; }
    bool IsEmpty() const { return m_sz == nullptr; }
    // The id stored before the interned text; -1 for an empty global.
    int32_t GetID() const;

    bool operator==(const Global& other) const { return m_sz == other.m_sz; }
    bool operator!=(const Global& other) const { return m_sz != other.m_sz; }
    // By address: an order that holds within one run only.
    bool operator<(const Global& other) const { return m_sz < other.m_sz; }

    const char* m_sz = nullptr;
};
static_assert(sizeof(Global) == sizeof(void*), "a global is one pointer");

class GlobalID
{
public:
    static constexpr int32_t kNone = -1;

    GlobalID() = default;
    explicit GlobalID(int32_t id) : m_id(id) {}

    // The id of the name, interning it; -1 and false for a null name.
    bool FromName(const char* name);
    // The text of the id; null for -1 and for ids the palette never gave out.
    const char* GetString() const { return GetString(m_id); }
    static const char* GetString(int32_t id);

    bool operator==(const GlobalID& other) const { return m_id == other.m_id; }
    bool operator!=(const GlobalID& other) const { return m_id != other.m_id; }

    int32_t m_id = kNone;
};
static_assert(sizeof(GlobalID) == 4, "an id is stored as 32 bits");

} // namespace String
